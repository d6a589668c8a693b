/*
 * Chooses the paste keystroke for an application from its desktop-file id. The id itself is
 * checked against a list of classic X terminals; failing that, its desktop entry is found and
 * parsed for the program it starts and its categories. The answer is kept in a table for the life
 * of the process, so the disk is read at most once per id.
 */
#include "TerminalEmulators.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

namespace Quillet {

namespace {

struct EntryFacts {
    bool terminal = false;
    QString program; // the file name of the program in Exec
};

EntryFacts readEntry(const QString& path)
{
    // A file that cannot be opened leaves these defaults, which lead to Ctrl+V.
    EntryFacts facts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return facts;
    bool inMainGroup = false;
    // Desktop entries are small; a bound keeps a strange file from costing much.
    for (int lines = 0; !file.atEnd() && lines < 2000; ++lines) {
        const QByteArray line = file.readLine(4096).trimmed();
        // Other groups, such as desktop actions, can have their own Exec line, which must not
        // replace the main one.
        if (line.startsWith('['))
            inMainGroup = line == "[Desktop Entry]";
        else if (inMainGroup && line.startsWith("Categories="))
            facts.terminal = line.mid(11).split(';').contains("TerminalEmulator");
        else if (inMainGroup && line.startsWith("Exec="))
            facts.program =
                QFileInfo(QString::fromUtf8(line.mid(5)).section(u' ', 0, 0).remove(u'"')).fileName();
    }
    return facts;
}

// Terminals without a clipboard paste key, by program name and by window class (lower case).
bool pastesWithShiftInsert(const QString& name)
{
    static const QStringList names{
        QStringLiteral("xterm"),      QStringLiteral("uxterm"),       QStringLiteral("lxterm"),
        QStringLiteral("koi8rxterm"), QStringLiteral("debian-xterm"), QStringLiteral("debian-uxterm"),
        QStringLiteral("rxvt"),       QStringLiteral("urxvt"),        QStringLiteral("urxvtc"),
        QStringLiteral("urxvtcd"),    QStringLiteral("rxvt-unicode"), QStringLiteral("urxvt-tabbed"),
    };
    return names.contains(name.toLower());
}

PasteKeystroke lookUp(const QString& desktopFileId)
{
    if (pastesWithShiftInsert(desktopFileId))
        return PasteKeystroke::ShiftInsert;
    const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation,
                                                desktopFileId + QStringLiteral(".desktop"));
    if (path.isEmpty())
        return PasteKeystroke::CtrlV;
    const EntryFacts facts = readEntry(path);
    // Comes before the category, since an entry for xterm may also list TerminalEmulator and would
    // otherwise get Ctrl+Shift+V.
    if (pastesWithShiftInsert(facts.program))
        return PasteKeystroke::ShiftInsert;
    return facts.terminal ? PasteKeystroke::CtrlShiftV : PasteKeystroke::CtrlV;
}

} // namespace

PasteKeystroke pasteKeystrokeFor(const QString& desktopFileId)
{
    static QHash<QString, PasteKeystroke> known;
    // An empty id or one with a slash gets the default without touching the disk or the table.
    if (desktopFileId.isEmpty() || desktopFileId.contains(u'/'))
        return PasteKeystroke::CtrlV;
    const auto it = known.constFind(desktopFileId);
    if (it != known.cend())
        return *it;
    const PasteKeystroke keystroke = lookUp(desktopFileId);
    known.insert(desktopFileId, keystroke);
    return keystroke;
}

} // namespace Quillet

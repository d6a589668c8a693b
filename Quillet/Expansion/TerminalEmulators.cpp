#include "TerminalEmulators.h"

#include <QFile>
#include <QHash>
#include <QStandardPaths>

namespace Quillet {

namespace {

bool entrySaysTerminal(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    bool inMainGroup = false;
    // Desktop entries are small; a bound keeps a strange file from costing much.
    for (int lines = 0; !file.atEnd() && lines < 2000; ++lines) {
        const QByteArray line = file.readLine(4096).trimmed();
        if (line.startsWith('['))
            inMainGroup = line == "[Desktop Entry]";
        else if (inMainGroup && line.startsWith("Categories="))
            return line.mid(11).split(';').contains("TerminalEmulator");
    }
    return false;
}

} // namespace

bool isTerminalEmulator(const QString& desktopFileId)
{
    static QHash<QString, bool> known;
    if (desktopFileId.isEmpty() || desktopFileId.contains(u'/'))
        return false;
    const auto it = known.constFind(desktopFileId);
    if (it != known.cend())
        return *it;
    const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation,
                                                desktopFileId + QStringLiteral(".desktop"));
    const bool terminal = !path.isEmpty() && entrySaysTerminal(path);
    known.insert(desktopFileId, terminal);
    return terminal;
}

} // namespace Quillet

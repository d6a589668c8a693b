/*
 * Turns starting at login on and off by writing or deleting one desktop entry in the user's
 * autostart folder. The static functions prepare the Exec value: execCommand() decides between the
 * bare program name and a full path, and quotedExecArgument() makes the choice fit for the file.
 * The constructor takes that finished value, and setEnabled() writes it unchanged. No enabled flag
 * is held in memory; the file's existence is the state.
 */
#include "LoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>

namespace Platform {

// Works in two passes because a reader undoes them in the opposite order: string escapes first,
// then the quoting. One backslash in the argument therefore ends up as four, two from quoting and
// each of those doubled again. A percent sign alone causes no quotes, so 50% becomes 50%%.
QString AutostartLoginItem::quotedExecArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const bool quote = std::any_of(argument.cbegin(), argument.cend(),
                                   [](QChar c) { return reserved.contains(c) || c == u'\r'; });
    QString quoted;
    if (quote)
        quoted += u'"';
    for (const QChar c : argument) {
        if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            quoted += u'\\';
        quoted += c;
        if (c == u'%')
            quoted += u'%'; // a field code otherwise
    }
    if (quote)
        quoted += u'"';
    // The value is a string too, whose own escapes apply before the quoting is read.
    QString escaped;
    for (const QChar c : std::as_const(quoted)) {
        switch (c.unicode()) {
        case '\\':
            escaped += QStringLiteral("\\\\");
            break;
        case '\n':
            escaped += QStringLiteral("\\n");
            break;
        case '\t':
            escaped += QStringLiteral("\\t");
            break;
        case '\r':
            escaped += QStringLiteral("\\r");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString AutostartLoginItem::execCommand(const QString& programName, const QString& runningProgram,
                                        const QString& foundOnPath)
{
    // A program run from its build folder is not on PATH; its name would start nothing.
    const QString running = QFileInfo(runningProgram).canonicalFilePath();
    // Both paths are compared with symbolic links resolved, so a link on PATH that leads to the
    // running program counts as the same program.
    if (runningProgram.isEmpty() ||
        (!foundOnPath.isEmpty() && QFileInfo(foundOnPath).canonicalFilePath() == running))
        return quotedExecArgument(programName);
    // canonicalFilePath() is empty when the file does not exist; the absolute path is then the
    // best that is left.
    return quotedExecArgument(running.isEmpty() ? QFileInfo(runningProgram).absoluteFilePath() : running);
}

QString AutostartLoginItem::execCommandForRunningProgram(const QString& programName)
{
    return execCommand(programName, QCoreApplication::applicationFilePath(),
                       QStandardPaths::findExecutable(programName));
}

AutostartLoginItem::AutostartLoginItem(QString desktopFileId, QString command)
    : m_desktopFileId(std::move(desktopFileId)), m_command(std::move(command))
{
}

// Empty when no configuration location is known; callers must test for that before using the path.
QString AutostartLoginItem::entryPath() const
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config.isEmpty() ? QString()
                            : QDir(config).filePath(QStringLiteral("autostart/") + m_desktopFileId +
                                                    QStringLiteral(".desktop"));
}

bool AutostartLoginItem::isEnabled() const
{
    const QString path = entryPath();
    // Only the presence of the file counts; its contents are not read.
    return !path.isEmpty() && QFile::exists(path);
}

Status AutostartLoginItem::setEnabled(bool enabled)
{
    const QString path = entryPath();
    if (path.isEmpty())
        return Status::failure(QStringLiteral("There is no configuration folder for the autostart entry."));
    if (!enabled) {
        // An entry that is already gone counts as success, so disabling twice is harmless.
        if (QFile::exists(path) && !QFile::remove(path))
            return Status::failure(QStringLiteral("The autostart entry could not be removed: ") + path);
        return Status::success();
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return Status::failure(QStringLiteral("The autostart folder could not be made."));
    // The text goes to a temporary file that replaces the entry at commit(), so a failure on the
    // way leaves an earlier entry intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(file.errorString());
    // The command is inserted as it stands and must be escaped already, since a raw line break
    // would start a new line in the entry. A failed write is reported by commit() below.
    file.write("[Desktop Entry]\nType=Application\nName=Quillet\nExec=" + m_command.toUtf8() +
               "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    if (!file.commit())
        return Status::failure(file.errorString());
    return Status::success();
}

} // namespace Platform

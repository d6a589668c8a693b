/*
 * Hands snippets out as clipboard files, as e-mail attachments or to the exporter. Copying and
 * mailing both start at exportedFiles, which writes one file per snippet and gives back either a
 * path for each or nothing at all, so neither goes ahead with part of the snippets. Exporting
 * writes nothing here: it only sets state on the navigation model. Failures go to the prompter,
 * and the callers just see false.
 */
#include "SnippetShare.h"

#include "Platform/Log.h"
#include "Platform/Pasteboard/Pasteboard.h"
#include "Quillet/ImportExport/SnippetExportFile.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "SnippetActionPrompter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace Quillet {

namespace {
// A free function has no class context for translation, so the context is named here. It must
// match the one in the translation catalogues.
QString tr(const char* text)
{
    return QCoreApplication::translate("SnippetShare", text);
}
} // namespace

SnippetShare::Runner SnippetShare::detachedProcessRunner()
{
    return [](const QString& program, const QStringList& arguments, QString* error) {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        // Gives the program an empty standard input instead of the one this application was
        // started with.
        process.setStandardInputFile(QProcess::nullDevice());
        // The detached process lives on after the local QProcess is destroyed, so nothing has to
        // be kept for it.
        if (process.startDetached())
            return true;
        if (error)
            *error = process.errorString();
        return false;
    };
}

SnippetShare::SnippetShare(NavigationModel& navigation, Platform::Pasteboard& pasteboard,
                           SnippetActionPrompter& prompter, Runner runner)
    : m_navigation(navigation), m_pasteboard(pasteboard), m_prompter(prompter), m_runner(std::move(runner))
{
}

QStringList SnippetShare::exportedFiles(const QList<JtSnippet*>& snippets)
{
    QStringList files;
    for (JtSnippet* snippet : snippets) {
        if (!snippet)
            continue;
        const QString path = SnippetExportFile::titledFileURL(*snippet).toLocalFile();
        // One failure gives up the paths gathered so far: if the second of three snippets fails,
        // the result is empty, not one path. Null entries are skipped beforehand and do not count
        // as failures.
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            m_prompter.tell(tr("The snippet file could not be written."),
                            tr("There is no private folder for temporary files, or it is full."));
            return {};
        }
        files.append(path);
    }
    return files;
}

bool SnippetShare::copyAsFile(const QList<JtSnippet*>& snippets)
{
    const QStringList files = exportedFiles(snippets);
    // Also reached for an empty list or one of null entries, in which case the user has been told
    // nothing.
    if (files.isEmpty())
        return false;
    QByteArray uriList;
    QByteArray copiedFiles("copy");
    for (const QString& file : files) {
        const QByteArray url = QUrl::fromLocalFile(file).toEncoded();
        uriList += url + "\r\n";
        copiedFiles += '\n' + url;
    }
    Platform::PasteboardItem item;
    item.setData(QStringLiteral("text/uri-list"), uriList);
    // What GNOME's and other file managers read to paste copied files.
    item.setData(QStringLiteral("x-special/gnome-copied-files"), copiedFiles);
    int writtenAt = 0;
    const Platform::Status status = m_pasteboard.write(item, Platform::Pasteboard::Marker::None, &writtenAt);
    if (!status) {
        m_prompter.tell(tr("The snippet files could not be copied."), status.error);
        return false;
    }
    return true;
}

void SnippetShare::exportSnippets(const QSet<JtSnippet*>& snippets)
{
    if (snippets.isEmpty())
        return;
    // The set is stored before the flag is raised, so code that reacts to the flag already finds
    // the snippets.
    m_navigation.setSnippetsToExport(snippets);
    m_navigation.setExportingSnippets(true);
}

QStringList SnippetShare::emailArguments(const QStringList& files)
{
    QStringList arguments;
    // Option and path are separate arguments, so a path with spaces needs no quoting. Two files
    // give four arguments.
    for (const QString& file : files)
        arguments << QStringLiteral("--attach") << file;
    return arguments;
}

bool SnippetShare::sendByEmail(const QList<JtSnippet*>& snippets)
{
    const QStringList files = exportedFiles(snippets);
    if (files.isEmpty())
        return false;
    QString error;
    // True means that the program was started, not that a message was sent.
    if (m_runner(emailProgram, emailArguments(files), &error))
        return true;
    Platform::Log::write(QStringLiteral("ERROR: #mailst - ") + emailProgram + QStringLiteral(": ") + error);
    m_prompter.tell(tr("The e-mail program could not be started."),
                    tr("Sending snippets by e-mail needs \"xdg-email\" (package xdg-utils): ") + error);
    return false;
}

} // namespace Quillet

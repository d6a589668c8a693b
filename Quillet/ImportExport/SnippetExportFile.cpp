/*
 * Writes a snippet to disk on demand and answers with file URLs. fileURL() encodes the record into
 * a file named by uuid, and titledFileURL() copies that file under a readable name, so the snippet
 * is encoded at one place only. The URLs are remembered in the snippet itself and count only while
 * their file exists. Failed writes are logged and still give a URL; an empty URL means that no
 * export folder could be had.
 */
#include "SnippetExportFile.h"

#include "Platform/Log.h"
#include "Platform/Paths.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/PersistenceController.h"
#include "SnippetFileRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace Quillet {

namespace {

constexpr qsizetype cleanedTitleLength = 26;

// The characters a URL path may hold unescaped.
bool isUrlPathCharacter(char32_t c)
{
    // Letters and digits are compared by range, so accented letters and other scripts fail here
    // and, being above 0x7F, in the return below too. That test also keeps the cast to char from
    // cutting a larger code point down to a listed one.
    if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9'))
        return true;
    return c < 0x80 && QByteArrayView("!$&'()*+,-./:;=@_~").contains(char(c));
}

// A stored uuid names a file only in the canonical form; anything else could reach outside
// the folder or collide.
bool isCanonicalUuid(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return form.match(text).hasMatch();
}

// Replaces whatever is at the path (a symbolic link is removed, never followed) in one step.
bool writeAtomically(const QString& path, const QByteArray& bytes, QString& error)
{
    // Both tests are needed: exists() follows a link and is false for one whose target is gone,
    // while isSymLink() still sees it.
    if (QFileInfo(path).isSymLink() || QFileInfo::exists(path))
        QFile::remove(path); // a failure shows in the write below
    QSaveFile file(path);
    // QSaveFile fills a temporary file and puts it in place only at commit(). After a short write
    // commit() is not reached, and the temporary file is dropped when the object goes.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

void logFailure(const char* tag, const QString& error, const QString& path)
{
    Platform::Log::write(QString::fromLatin1(tag) + error + QStringLiteral(" - path:") + path);
}

// The name part of the snippet's files: its uuid when canonical, else a fresh one.
QString fileStem(JtSnippet& snippet)
{
    // Without a canonical uuid the name differs from call to call. Callers must therefore hold on
    // to the path they built and not ask for the stem again.
    const QString uuid = snippet.uuid();
    return isCanonicalUuid(uuid) ? uuid : PersistenceController::newUuidText();
}

} // namespace

QString SnippetExportFile::exportFolderPath()
{
    const QString runtime = Platform::Paths::runtimeFolder();
    if (runtime.isEmpty())
        return {};
    const QString folder = runtime + QStringLiteral("/quillet");
    return Platform::Paths::ensurePrivateFolder(folder) ? folder : QString();
}

QString SnippetExportFile::cleanedTitle(const QString& title)
{
    QString text = title;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // One pass over the text, without looking again at what it put in: three spaces become one,
    // but four become two. It runs after the line feeds are turned, so three of those shrink as
    // well.
    text.replace(QStringLiteral("   "), QStringLiteral(" "));
    QString kept;
    // "Café 1/2.b" becomes "Caf 12b". Dropping "/" and "." keeps a title from naming another
    // folder or adding a suffix. Everything kept is ASCII, so the narrowing cast loses nothing.
    for (char32_t c : text.toUcs4())
        if ((c == U' ' || isUrlPathCharacter(c)) && c != U'.' && c != U'/')
            kept.append(QChar(char16_t(c)));
    return kept.left(cleanedTitleLength);
}

QUrl SnippetExportFile::fileURL(JtSnippet& snippet)
{
    // A remembered URL is not enough, since the runtime folder may have been emptied meanwhile;
    // then the file is written anew.
    if (snippet.fileURL() && QFileInfo::exists(snippet.fileURL()->toLocalFile()))
        return *snippet.fileURL();
    const QString folder = exportFolderPath();
    if (folder.isEmpty()) {
        // Without the folder the path would start at the root of the file system.
        Platform::Log::write(QStringLiteral("ERROR: #rfgjho - No export folder can be used"));
        return {};
    }
    const QString path = folder + QLatin1Char('/') + fileStem(snippet) + QLatin1Char('.') + extension;
    const QUrl url = QUrl::fromLocalFile(path);
    const auto encoded = SnippetFileRecord::encodeXml(snippet);
    QString error;
    if (!encoded) {
        logFailure("ERROR: #rfgjho - ", encoded.error(), path);
        return url; // not kept: the next request tries again
    }
    if (!writeAtomically(path, encoded.value(), error)) {
        logFailure("ERROR: #rfgjho - ", error, path);
        return url;
    }
    snippet.fileURL() = url;
    return url;
}

QUrl SnippetExportFile::titledFileURL(JtSnippet& snippet)
{
    if (snippet.titledFileURL() && QFileInfo::exists(snippet.titledFileURL()->toLocalFile()))
        return *snippet.titledFileURL();
    // Also writes the uuid file if needed. If that write failed, the path is still returned but
    // may have no file behind it; the open below then logs the failure.
    const QString source = fileURL(snippet).toLocalFile();
    if (source.isEmpty()) {
        Platform::Log::write(QStringLiteral("ERROR: #dghksz - No export folder can be used"));
        return {};
    }
    const QFileInfo sourceInfo(source);
    // For a source "quillet/U.quillet" the copy goes to "quillet/U/Title.quillet", beside the
    // original and in a folder named by its stem.
    const QString folder = sourceInfo.absolutePath() + QLatin1Char('/') + sourceInfo.completeBaseName();
    const QString path =
        folder + QLatin1Char('/') + cleanedTitle(snippet.title()) + QLatin1Char('.') + extension;
    const QUrl url = QUrl::fromLocalFile(path);
    QString error;
    QFile original(source);
    if (!Platform::Paths::ensurePrivateFolder(folder)) {
        logFailure("ERROR: #dghksz - ", QStringLiteral("The folder cannot be used"), path);
    } else if (!original.open(QIODevice::ReadOnly)) {
        logFailure("ERROR: #dghksz - ", original.errorString(), path);
    } else if (!writeAtomically(path, original.readAll(), error)) {
        logFailure("ERROR: #dghksz - ", error, path);
    }
    // Kept even after a failure, unlike in fileURL(). The check for the file at the top makes the
    // next request try again if nothing was written.
    snippet.titledFileURL() = url;
    return url;
}

QIcon SnippetExportFile::exportFileIcon()
{
    // Looked up at the first call and shared from then on; the generic text icon stands in where
    // the theme has none for snippets.
    static const QIcon icon = QIcon::fromTheme(QStringLiteral("application-x-quillet"),
                                               QIcon::fromTheme(QStringLiteral("text-x-generic")));
    return icon;
}

} // namespace Quillet

/*
 * Turns command-line arguments into absolute paths and filters such paths down to snippet files
 * that may be imported. A refused path is logged with its reason and skipped, without stopping the
 * rest.
 */
#include "OpenedFiles.h"

#include "Platform/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace Quillet {

namespace {

const QStringList& snippetFileExtensions()
{
    // Written in lower case, because the suffix is lowered before the comparison.
    static const QStringList extensions{QStringLiteral("quillet"), QStringLiteral("csv"),
                                        QStringLiteral("textexpander"), QStringLiteral("textexpanderbackup"),
                                        QStringLiteral("typeit4me")};
    return extensions;
}

void refuse(const QString& path, const char* reason)
{
    Platform::Log::write(QStringLiteral("WARNING: #opnfile - Refused an opened file (") +
                         QLatin1String(reason) + QStringLiteral("): ") + path);
}

} // namespace

QStringList OpenedFiles::accepted(const QStringList& paths)
{
    QStringList kept;
    for (const QString& path : paths) {
        if (!QDir::isAbsolutePath(path)) {
            refuse(path, "not an absolute path");
            continue;
        }
        // Resolves symbolic links and is empty for a missing file. The checks below therefore
        // judge the link's target, its extension included.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        const QFileInfo file(canonical);
        if (canonical.isEmpty() || !file.isFile()) {
            refuse(path, "not a regular file");
            continue;
        }
        if (!snippetFileExtensions().contains(file.suffix().toLower())) {
            refuse(path, "not a snippet file");
            continue;
        }
        // A file of exactly 67,108,864 bytes still passes.
        if (file.size() > maximumFileSize) {
            refuse(path, "too large");
            continue;
        }
        // Two links to one file give the same canonical path and are kept once.
        if (!kept.contains(canonical))
            kept.append(canonical);
    }
    return kept;
}

QStringList OpenedFiles::absolutePaths(const QStringList& arguments, const QString& workingFolder)
{
    QStringList paths;
    const QDir folder(workingFolder);
    for (const QString& argument : arguments) {
        if (argument.startsWith(QStringLiteral("file:"))) {
            const QUrl url(argument);
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
            continue;
        }
        // From /home/me/docs, "../a.csv" becomes /home/me/a.csv; an absolute argument keeps its
        // place. The file need not exist yet.
        paths.append(QDir::cleanPath(folder.absoluteFilePath(argument)));
    }
    return paths;
}

} // namespace Quillet

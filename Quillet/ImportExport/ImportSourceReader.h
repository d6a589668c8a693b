#pragma once

#include "Platform/PropertyList/PropertyList.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Quillet {

// The records of one group of an import: those of a file go to the import's target folder,
// those of a backup's group file to the folder named after the group.
struct ImportGroup {
    std::optional<QString> folderTitle;
    QList<Platform::PropertyList> records;
};

// What one file or backup folder of an import holds, read without touching the library.
struct ImportSource {
    enum class Kind { SnippetFile, TextExpander, TypeIt4Me, Backup, Csv, Unsupported };
    QString path;
    Kind kind = Kind::Unsupported;
    QList<ImportGroup> groups;
    // Why files or records were left out, for the user.
    QStringList problems;
};

// Reads the import sources. Thread-safe: runs off the main thread. Every file read is capped at
// 64 MiB; extensions are matched whatever their letter case.
class ImportSourceReader {
public:
    static constexpr qint64 maximumFileSize = 64 * 1024 * 1024;

    static ImportSource::Kind kindOf(const QString& path);
    static ImportSource read(const QString& path);

    // The records of a file's bytes, for every kind but backup folders and CSV.
    static ImportSource fromBytes(QByteArrayView bytes, ImportSource::Kind kind, const QString& name);
    // The top-level dictionary of a property-list file, or why there is none.
    static Platform::Outcome<Platform::PropertyList> readPropertyList(const QString& path);
    static Platform::Outcome<Platform::PropertyList> parsePropertyList(QByteArrayView bytes, const QString& name);
    // At most 64 MiB of a regular file.
    static Platform::Outcome<QByteArray> readFile(const QString& path);
    // The dictionaries of the array under `key`; an entry that is no dictionary is skipped
    // alone and told in `problems`.
    static QList<Platform::PropertyList> recordsUnder(const Platform::PropertyList& container, const QString& key,
                                                      const QString& fileName, QStringList& problems);
};

} // namespace Quillet

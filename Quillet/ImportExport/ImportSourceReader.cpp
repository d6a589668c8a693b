/*
 * Turns import files and backup folders into groups of property-list dictionaries, leaving the
 * library alone. read() picks a road by file suffix: single files go through readFile() and
 * fromBytes(), a backup folder is walked file by file, and CSV is only labelled. Both reading
 * roads meet in parsePropertyList() and recordsUnder(), so bad files and bad entries are treated
 * alike. Nothing stops at a failure: each one becomes a sentence in the source's problems, beside
 * whatever groups could still be read. No state is kept between calls.
 */
#include "ImportSourceReader.h"

#include "Platform/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Quillet {

namespace {

using Platform::PropertyList;

// The translation context is spelled out because neither these free functions nor
// ImportSourceReader is a QObject with a tr() of its own.
QString tr(const char* text) { return QCoreApplication::translate("ImportSourceReader", text); }

// Handles the collections that keep their snippets in one array under a known key. The group gets
// no folder title, which sends its records to the import's target. An empty array still adds a
// group, just one without records.
void readContainer(ImportSource& source, const PropertyList& top, const QString& key, const QString& name)
{
    if (!top.value(key).isArray()) {
        source.problems.append(tr("“%1” holds no snippets.").arg(name));
        return;
    }
    source.groups.append({std::nullopt, ImportSourceReader::recordsUnder(top, key, name, source.problems)});
}

void readBackup(ImportSource& source)
{
    const QDir folder(source.path);
    if (!folder.exists()) {
        Platform::Log::write(QStringLiteral("Error while enumerating files ") + source.path);
        source.problems.append(tr("The backup folder “%1” cannot be read.").arg(folder.dirName()));
        return;
    }
    // Regular files only, by their own name: neither links nor folders named like a group.
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    // One bad group file costs only itself: every failure below notes a problem and goes on to the
    // next file. The mark "group_" may stand anywhere in the name, and files without it are passed
    // over silently.
    for (const QFileInfo& entry : entries) {
        if (!entry.fileName().contains(QStringLiteral("group_")) || entry.isSymLink())
            continue;
        const auto group = ImportSourceReader::readPropertyList(entry.filePath());
        if (!group) {
            source.problems.append(group.error());
            continue;
        }
        // Both parts are needed: the name becomes the folder title, and the array supplies the
        // records. The title comes from inside the file, while problems quote the file's own name,
        // which is what the user can find on disk.
        const auto name = group->value(QStringLiteral("name")).toString();
        if (!name || !group->value(QStringLiteral("snippetPlists")).isArray()) {
            source.problems.append(tr("“%1” is no group of snippets.").arg(entry.fileName()));
            continue;
        }
        source.groups.append(
            {*name, ImportSourceReader::recordsUnder(group.value(), QStringLiteral("snippetPlists"), entry.fileName(),
                                                     source.problems)});
    }
}

} // namespace

ImportSource::Kind ImportSourceReader::kindOf(const QString& path)
{
    // Only the part after the last dot counts, so "work.old.CSV" gives "csv". The content is not
    // looked at here; a wrongly named file fails later, in parsing.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"quillet")
        return ImportSource::Kind::SnippetFile;
    if (suffix == u"textexpander")
        return ImportSource::Kind::TextExpander;
    if (suffix == u"typeit4me")
        return ImportSource::Kind::TypeIt4Me;
    if (suffix == u"textexpanderbackup")
        return ImportSource::Kind::Backup;
    if (suffix == u"csv")
        return ImportSource::Kind::Csv;
    return ImportSource::Kind::Unsupported;
}

ImportSource ImportSourceReader::read(const QString& path)
{
    ImportSource source;
    source.path = path;
    source.kind = kindOf(path);
    switch (source.kind) {
    case ImportSource::Kind::SnippetFile:
    case ImportSource::Kind::TextExpander:
    case ImportSource::Kind::TypeIt4Me: {
        const QString name = QFileInfo(path).fileName();
        const auto bytes = readFile(path);
        if (!bytes) {
            source.problems.append(bytes.error());
            break;
        }
        // Only groups and problems are taken over. fromBytes() knows no path, so assigning the
        // whole result would wipe the one set above.
        ImportSource read = fromBytes(bytes.value(), source.kind, name);
        source.groups = std::move(read.groups);
        source.problems = std::move(read.problems);
        break;
    }
    case ImportSource::Kind::Backup:
        readBackup(source);
        break;
    // Left without groups or problems on purpose: the importer hands the path back in its report,
    // and the rows come in later as ready records.
    case ImportSource::Kind::Csv:
        break;
    case ImportSource::Kind::Unsupported:
        Platform::Log::write(QStringLiteral("WARNING: #33(dneeÖ - unsupported format: ") + QFileInfo(path).suffix());
        source.problems.append(tr("“%1” is no kind of file that can be imported.").arg(QFileInfo(path).fileName()));
        break;
    }
    return source;
}

ImportSource ImportSourceReader::fromBytes(QByteArrayView bytes, ImportSource::Kind kind, const QString& name)
{
    ImportSource source;
    source.kind = kind;
    // Parsing comes before the kind is looked at, so unreadable bytes give a problem whatever the
    // kind. A snippet file is itself one record, hence the whole dictionary goes in as a list of
    // one; the two collections have to be opened by key first.
    const auto top = parsePropertyList(bytes, name);
    if (!top) {
        source.problems.append(top.error());
        return source;
    }
    if (kind == ImportSource::Kind::SnippetFile)
        source.groups.append({std::nullopt, {top.value()}});
    else if (kind == ImportSource::Kind::TextExpander)
        readContainer(source, top.value(), QStringLiteral("snippetsTE2"), name);
    else if (kind == ImportSource::Kind::TypeIt4Me)
        readContainer(source, top.value(), QStringLiteral("Clippings"), name);
    return source;
}

Platform::Outcome<QByteArray> ImportSourceReader::readFile(const QString& path)
{
    using Result = Platform::Outcome<QByteArray>;
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    // The test for a regular file comes before open(), so that a folder or a pipe is turned down
    // without being opened; opening a pipe could block.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return Result::failure(tr("“%1” cannot be read.").arg(name));
    // One byte more than allowed is asked for, which tells a full file from an oversized one
    // without trusting a size reported earlier: 67,108,864 bytes pass, while a longer file yields
    // 67,108,865 and is refused. Memory use stays bounded either way.
    QByteArray bytes = file.read(maximumFileSize + 1);
    if (bytes.size() > maximumFileSize)
        return Result::failure(tr("“%1” is larger than 64 MiB.").arg(name));
    return bytes;
}

Platform::Outcome<PropertyList> ImportSourceReader::readPropertyList(const QString& path)
{
    const auto bytes = readFile(path);
    if (!bytes)
        return Platform::Outcome<PropertyList>::failure(bytes.error());
    return parsePropertyList(bytes.value(), QFileInfo(path).fileName());
}

Platform::Outcome<PropertyList> ImportSourceReader::parsePropertyList(QByteArrayView bytes, const QString& name)
{
    const auto parsed = PropertyList::parseDictionary(bytes);
    // Both values go into one arg() call, so a "%2" inside a file name is not mistaken for the
    // place of the error text.
    if (!parsed)
        return Platform::Outcome<PropertyList>::failure(tr("“%1” cannot be read: %2").arg(name, parsed.error()));
    return parsed;
}

QList<PropertyList> ImportSourceReader::recordsUnder(const PropertyList& container, const QString& key,
                                                     const QString& fileName, QStringList& problems)
{
    const PropertyList array = container.value(key);
    QList<PropertyList> records;
    records.reserve(array.count());
    // Order is kept, and the position told to the user counts from 1: a string at index 2 is
    // reported as entry 3, and the records around it still come through.
    for (qsizetype i = 0; i < array.count(); ++i) {
        const PropertyList entry = array.at(i);
        if (entry.isDictionary()) {
            records.append(entry);
            continue;
        }
        Platform::Log::write(QStringLiteral("WARNING: #recSkp - an import record is no dictionary; skipped"));
        problems.append(tr("Entry %1 of “%2” is no snippet and was skipped.").arg(i + 1).arg(fileName));
    }
    return records;
}

} // namespace Quillet

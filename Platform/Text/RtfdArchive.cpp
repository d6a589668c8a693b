/*
 * Converts between an attributed string and a flat RTFD archive, one block of bytes that holds RTF
 * text and its attachment files. Reading checks the structure, copies the files out and gives the
 * text to the RTF reader with a lookup into them. Writing settles the file names first, has the
 * RTF written with those names and then packs text and files together. The names are the link
 * between the two, so both sides must use the same ones. A structural error fails the whole read,
 * except inside the listing of file times.
 */
#include "Platform/Text/RtfdArchive.h"

#include "Platform/Text/RtfReader.h"
#include "Platform/Text/RtfWriter.h"

#include <QHash>
#include <QSet>

#include <cstring>

namespace Platform {

namespace {

constexpr quint32 kBlob = 1;
constexpr quint32 kFolder = 3;
// Stands where a blob's length would be and says that the real length and some padding follow.
constexpr quint32 kPadded = 0x80000000u;
const QString kListing = QStringLiteral(".");
const QString kLoneFile = QStringLiteral("..");

using Failure = Outcome<RtfdArchive>;

// The contents are a view into the parsed data, which has to outlive it.
struct Value {
    quint32 kind = 0;
    QByteArrayView contents; // a blob's bytes, or a folder's table
};

// Reads words and byte ranges from front to back. A read that does not fit returns false and
// leaves the position unchanged. The ranges are views into the original data and not copies.
class Cursor {
public:
    explicit Cursor(QByteArrayView data)
        : m_data(data)
    {
    }
    bool word(quint32& value)
    {
        if (remaining() < 4)
            return false;
        const auto* bytes = reinterpret_cast<const unsigned char*>(m_data.data() + m_pos);
        // Put together byte by byte, lowest first, so neither the machine's byte order nor
        // alignment matters: 03 00 00 00 gives 3.
        value = quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
        m_pos += 4;
        return true;
    }
    bool bytes(quint32 length, QByteArrayView& out)
    {
        // Compares with what is left before moving, so a length from the data cannot carry the
        // position past the end.
        if (remaining() < qsizetype(length))
            return false;
        out = m_data.sliced(m_pos, length);
        m_pos += length;
        return true;
    }
    qsizetype remaining() const { return m_data.size() - m_pos; }

private:
    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

void appendWord(QByteArray& out, quint32 value)
{
    const char bytes[4] = {char(value & 0xff), char((value >> 8) & 0xff), char((value >> 16) & 0xff),
                           char((value >> 24) & 0xff)};
    out.append(bytes, 4);
}

bool parseValue(QByteArrayView window, Value& value)
{
    Cursor cursor(window);
    if (!cursor.word(value.kind))
        return false;
    if (value.kind == kFolder) {
        // The rest of the window is taken as it is; the folder's table is left for checkFolder()
        // to examine.
        value.contents = window.sliced(4);
        return true;
    }
    if (value.kind != kBlob)
        return false;
    quint32 length = 0;
    if (!cursor.word(length))
        return false;
    // The padded form has the real length, the size of the padding, the padding and then the
    // contents. With 2 bytes of padding and 3 of contents the window is 4 + 4 + 4 + 4 + 2 + 3 = 21
    // bytes.
    if (length == kPadded) {
        quint32 padding = 0;
        QByteArrayView skipped;
        if (!cursor.word(length) || !cursor.word(padding) || !cursor.bytes(padding, skipped))
            return false;
    }
    // A blob must fill its window exactly: 3 bytes of contents need 4 + 4 + 3 = 11, and a longer
    // window is refused.
    return cursor.bytes(length, value.contents) && cursor.remaining() == 0;
}

// A table: count, names, sizes, then the values back to back, each in a window of its size.
struct Table {
    QList<QString> names;
    QList<QByteArrayView> windows;
};

// Returns an error text, or nothing on success; names and windows then have the same length and
// order. Bytes after the last window are not an error.
std::optional<QString> parseTable(QByteArrayView data, Table& table)
{
    Cursor cursor(data);
    quint32 count = 0;
    if (!cursor.word(count))
        return QStringLiteral("The RTFD archive is truncated.");
    // Every entry needs at least a name length and a size word.
    if (qsizetype(count) > cursor.remaining() / 8)
        return QStringLiteral("The RTFD archive names more entries than it holds.");
    // With 100 bytes after the count, at most 12 entries get this far, so the lists stay in
    // proportion to the data.
    for (quint32 i = 0; i < count; ++i) {
        quint32 length = 0;
        QByteArrayView name;
        if (!cursor.word(length) || !cursor.bytes(length, name))
            return QStringLiteral("The RTFD archive is truncated.");
        table.names.append(QString::fromUtf8(name));
    }
    // The sizes form a block between the names and the values, so they are read in full before the
    // first window can be cut.
    QList<quint32> sizes;
    for (quint32 i = 0; i < count; ++i) {
        quint32 size = 0;
        if (!cursor.word(size))
            return QStringLiteral("The RTFD archive is truncated.");
        sizes.append(size);
    }
    for (quint32 i = 0; i < count; ++i) {
        QByteArrayView window;
        if (!cursor.bytes(sizes.at(i), window))
            return QStringLiteral("The RTFD archive has an entry that does not fit its size.");
        table.windows.append(window);
    }
    return std::nullopt;
}

// Checks a folder value and every folder inside it.
std::optional<QString> checkFolder(QByteArrayView contents, int depth)
{
    // parse() starts at depth 1. The limit bounds the recursion, which deeply nested data could
    // otherwise drive until the stack runs out.
    if (depth > RtfdArchive::MaximumDepth)
        return QStringLiteral("The RTFD archive nests folders too deeply.");
    Table table;
    if (auto error = parseTable(contents, table))
        return error;
    for (const QByteArrayView window : std::as_const(table.windows)) {
        Value value;
        if (!parseValue(window, value))
            return QStringLiteral("The RTFD archive has an entry of an unknown kind.");
        if (value.kind == kFolder) {
            if (auto error = checkFolder(value.contents, depth + 1))
                return error;
        }
    }
    return std::nullopt;
}

// An entry name must be a single path component. "." is not tested, because parse() handles the
// listing before it asks.
bool isValidName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(QChar(u'\0')) && name != kLoneFile;
}

// parse() drops entries with these names, so uniqueName() must not give one to an attachment.
bool isPreferredName(const QString& name)
{
    return name == QLatin1String("__@PreferredName@__") || name == QLatin1String("__@UTF8PreferredName@__");
}

struct Record {
    quint32 modificationTime = 0;
    quint32 permissions = 0666;
};

// The listing ".": a table whose values are 16-byte records (time, permissions, kind, lone
// file). A listing that cannot be read only loses the times.
QHash<QString, Record> parseListing(QByteArrayView data)
{
    QHash<QString, Record> result;
    Table table;
    // Without a listing the data is empty and has no count word, so that case ends here too.
    if (parseTable(data, table))
        return result;
    for (qsizetype i = 0; i < table.names.size(); ++i) {
        Cursor cursor(table.windows.at(i));
        Record record;
        // The windows hold bare records with no kind word in front. A record with fewer than 8
        // bytes is left out.
        if (cursor.word(record.modificationTime) && cursor.word(record.permissions))
            result.insert(table.names.at(i), record);
    }
    return result;
}

void appendBlob(QByteArray& values, QList<quint32>& sizes, QByteArrayView contents)
{
    QByteArray value;
    appendWord(value, kBlob);
    appendWord(value, quint32(contents.size()));
    value.append(contents);
    // The size covers the kind and length words as well: 3 bytes of contents count as 11.
    sizes.append(quint32(value.size()));
    values.append(value);
}

// The sizes must match the names in number and order, and the values must be joined in that same
// order. The count word comes from the names alone.
void appendTable(QByteArray& out, const QStringList& names, const QList<quint32>& sizes, const QByteArray& values)
{
    appendWord(out, quint32(names.size()));
    for (const QString& name : names) {
        const QByteArray utf8 = name.toUtf8();
        appendWord(out, quint32(utf8.size()));
        out.append(utf8);
    }
    for (const quint32 size : sizes)
        appendWord(out, size);
    out.append(values);
}

} // namespace

bool RtfdArchive::looksLikeFlatRtfd(QByteArrayView data)
{
    // The start is "rtfd", a zero word and the folder kind 3. The length is tested first because
    // the comparison reads bytes 4 to 11.
    return data.size() >= 12 && data.startsWith("rtfd") && std::memcmp(data.data() + 4, "\0\0\0\0\3\0\0\0", 8) == 0;
}

Outcome<RtfdArchive> RtfdArchive::parse(QByteArrayView data)
{
    if (data.size() > MaximumSize)
        return Failure::failure(QStringLiteral("The RTFD archive is larger than 256 MiB."));
    if (!looksLikeFlatRtfd(data))
        return Failure::failure(QStringLiteral("The data is not a flat RTFD archive."));
    Table table;
    // The test above ensures at least 12 bytes, so the table can be cut off here.
    if (auto error = parseTable(data.sliced(12), table))
        return Failure::failure(*error);

    RtfdArchive archive;
    // -1 means that there is no listing, and serialized() then writes none.
    archive.listingPosition = -1;
    QSet<QString> seen;
    QByteArrayView listing;
    for (qsizetype i = 0; i < table.names.size(); ++i) {
        const QString& name = table.names.at(i);
        Value value;
        if (!parseValue(table.windows.at(i), value))
            return Failure::failure(QStringLiteral("The RTFD archive has an entry of an unknown kind."));
        if (value.kind == kFolder) {
            if (auto error = checkFolder(value.contents, 1))
                return Failure::failure(*error);
        }
        // Lookups and the listing find files by name, so a name must stand for one entry. The
        // special names count too.
        if (seen.contains(name))
            return Failure::failure(QStringLiteral("The RTFD archive names an entry twice."));
        seen.insert(name);
        if (name == kListing) {
            // Counts the files kept so far, so that serialized() can put the listing back between
            // the same two. Folders and other special entries do not count.
            archive.listingPosition = archive.entries.size();
            if (value.kind == kBlob)
                listing = value.contents;
        } else if (name == kLoneFile) {
            if (value.kind == kBlob)
                archive.loneFile = value.contents.toByteArray();
        } else if (!isPreferredName(name)) {
            if (!isValidName(name))
                return Failure::failure(QStringLiteral("The RTFD archive has an entry with an invalid name."));
            // Copied, so that the archive does not depend on the caller's data. Folders have been
            // checked but are not kept.
            if (value.kind == kBlob)
                archive.entries.append(Entry{name, value.contents.toByteArray()});
        }
    }
    // Done after the loop, because the listing may stand before the files that it describes.
    const QHash<QString, Record> records = parseListing(listing);
    for (Entry& entry : archive.entries) {
        const auto record = records.constFind(entry.name);
        if (record != records.constEnd()) {
            entry.modificationTime = record->modificationTime;
            entry.permissions = record->permissions;
        }
    }
    return archive;
}

QByteArray RtfdArchive::serialized() const
{
    QStringList names;
    QList<quint32> sizes;
    QByteArray values;
    // Adds the listing as one more blob. Its records are 16 bytes each: time, permissions and two
    // zero words.
    const auto appendListing = [&] {
        QStringList listed;
        QList<quint32> recordSizes;
        QByteArray recordValues;
        for (const Entry& entry : entries) {
            listed.append(entry.name);
            recordSizes.append(16);
            appendWord(recordValues, entry.modificationTime);
            appendWord(recordValues, entry.permissions);
            appendWord(recordValues, 0);
            appendWord(recordValues, 0);
        }
        QByteArray listing;
        appendTable(listing, listed, recordSizes, recordValues);
        names.append(kListing);
        appendBlob(values, sizes, listing);
    };
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // The listing goes in front of the entry at its position. With position 1 the order is
        // first file, listing, other files.
        if (i == listingPosition && !entries.isEmpty())
            appendListing();
        names.append(entries.at(i).name);
        appendBlob(values, sizes, entries.at(i).contents);
    }
    // A position at or past the end puts the listing last, as with position 1 and a single file.
    // -1 matches neither test.
    if (listingPosition >= entries.size() && !entries.isEmpty())
        appendListing();
    QByteArray out("rtfd", 4);
    appendWord(out, 0);
    appendWord(out, kFolder);
    appendTable(out, names, sizes, values);
    return out;
}

// The pointer leads into the entry list and is valid until that list changes.
const RtfdArchive::Entry* RtfdArchive::entry(const QString& name) const
{
    for (const Entry& candidate : entries) {
        if (candidate.name == name)
            return &candidate;
    }
    return nullptr;
}

} // namespace Platform

namespace Platform {

namespace {

// Names in use in the folder (whatever the platform's case rules), and for each name the next
// number to try, so that many attachments of one name cost no more than many of different names.
struct UsedNames {
    QSet<QString> names;
    QHash<QString, int> nextNumber;
};

QString uniqueName(const TextAttachment& attachment, UsedNames& used)
{
    // Leaves room for the number that may be added below.
    QString name = attachment.safeFileName().left(200);
    if (name.isEmpty()) {
        const QString extension = TextAttachment::extensionForFileType(attachment.fileType());
        name = extension.isEmpty() ? QStringLiteral("Attachment") : QStringLiteral("Attachment.") + extension;
    }
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at the very start does not begin an extension, so ".notes" becomes ".notes 2".
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    QString candidate = name;
    // The reference stays valid because the loop below adds nothing to nextNumber. Numbering
    // starts at 2: three files named "image.png" become "image.png", "image 2.png" and "image
    // 3.png".
    int& n = used.nextNumber[name.toLower()];
    if (n < 2)
        n = 2;
    while (used.names.contains(candidate.toLower()) || isPreferredName(candidate))
        candidate = stem + u' ' + QString::number(n++) + extension;
    used.names.insert(candidate.toLower());
    return candidate;
}

} // namespace

Outcome<QByteArray> RtfdArchive::write(const AttributedString& text)
{
    // The reserved names count as taken from the start, so an attachment with the text's own file
    // name gets a number.
    UsedNames used{{TextEntryName.toLower(), kListing, kLoneFile}, {}};
    QStringList names;
    QList<Entry> files;
    for (const auto& found : text.attachments()) {
        if (found.attachment.kind() == TextAttachment::Kind::Payload)
            return Outcome<QByteArray>::failure(QStringLiteral("The text holds an attachment that cannot be archived."));
        // An attachment without contents gets a name but no file. Leaving its name out would shift
        // the indexes that the RTF writer asks for.
        names.append(uniqueName(found.attachment, used));
        if (found.attachment.hasContents())
            files.append(Entry{names.last(), found.attachment.contents()});
    }
    const auto rtf = RtfWriter::write(text, [&](qsizetype index, const TextAttachment&) { return names.value(index); });
    if (!rtf)
        return Outcome<QByteArray>::failure(rtf.error());
    RtfdArchive archive;
    archive.entries.append(Entry{TextEntryName, *rtf});
    archive.entries.append(files);
    // Puts the listing right after the text.
    archive.listingPosition = 1;
    return archive.serialized();
}

Outcome<AttributedString> RtfdArchive::read(QByteArrayView data)
{
    const auto archive = parse(data);
    if (!archive)
        return Outcome<AttributedString>::failure(archive.error());
    // A lone file takes precedence over the text entry. It is read without a lookup, so its
    // attachments have no contents.
    if (archive->loneFile) {
        if (RtfReader::looksLikeRtf(*archive->loneFile))
            return RtfReader::read(*archive->loneFile);
        return Outcome<AttributedString>::failure(QStringLiteral("The RTFD archive holds a single file that is not RTF."));
    }
    const Entry* text = archive->entry(TextEntryName);
    if (!text)
        return Outcome<AttributedString>::failure(QStringLiteral("The RTFD archive has no \"TXT.rtf\"."));
    QHash<QString, QByteArray> files;
    for (const Entry& entry : archive->entries)
        files.insert(entry.name, entry.contents);
    return RtfReader::read(text->contents, [&](const QString& name) -> std::optional<QByteArray> {
        const auto found = files.constFind(name);
        // The text is in the table of files too, but it is not given out as an attachment of
        // itself.
        if (found == files.constEnd() || name == TextEntryName)
            return std::nullopt;
        return *found;
    });
}

} // namespace Platform

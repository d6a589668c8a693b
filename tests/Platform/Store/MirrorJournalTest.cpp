/*
 * Lets several MirrorFolder objects, each with its own device name, share one temporary root and
 * checks what passes between them. appendJournal writes numbered files into the device's own
 * directory and puts large byte values into a common blobs directory; readMirror returns the other
 * devices' records, the problems it met and a cursor. The cursor of one read is handed to the next
 * and decides which journals are still new. Some tests write, move or delete files by hand to
 * stand for damage and late delivery.
 */
#include "Platform/Store/MirrorFolder.h"
#include "Platform/Store/MirrorReader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointF>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Platform;

namespace {

MirrorRecord record(const char* uuid, QVariantMap attributes, qint64 wallMs, const char* device)
{
    return {QStringLiteral("Snippet"), QString::fromLatin1(uuid), std::move(attributes), false,
            {wallMs, 0, QString::fromLatin1(device)}};
}

// Keeps the order of the read, so comparing with a list also checks the order in which records
// come back.
QStringList uuids(const MirrorReadResult& read)
{
    QStringList result;
    for (const MirrorRecord& r : read.records)
        result << r.uuid;
    return result;
}

// The ASSERT leaves only this helper when the file cannot be opened, and the calling test goes on.
// The bytes are on disk once the function returns, because the QFile is closed when it goes out of
// scope.
void writeRaw(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class MirrorJournal : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString root() const { return dir.path(); }
};

TEST_F(MirrorJournal, recordsTravelWithEveryKindOfValueAndEachReadReturnsOnlyWhatIsNew)
{
    MirrorFolder a(root(), QStringLiteral("device-a"));
    MirrorFolder b(root(), QStringLiteral("device-b"));
    // Over the threshold, so the bytes go to a file in blobs and the journal only refers to them.
    const QByteArray image(MirrorRecordCodec::blobThreshold + 5, 'i');
    // Each value would show a particular loss: 1 << 50 does not fit 32 bits, the date has 123 odd
    // milliseconds, and the two bytes start with a zero, which is why their length is given. The
    // null value must come back as a key without a value, not as a missing key.
    const QVariantMap values = {
        {"title", QStringLiteral("Grüße \"quoted\"\nline")},
        {"count", qint64(1) << 50},
        {"ratio", 0.25},
        {"enabled", true},
        {"modified", QDateTime::fromMSecsSinceEpoch(1700000000123, QTimeZone::utc())},
        {"small", QByteArray("\x00\x01", 2)},
        {"image", image},
        {"note", QVariant()},
    };
    MirrorRecord removed{QStringLiteral("Category"), QStringLiteral("c1"), {}, true,
                         {20, 1, QStringLiteral("device-a")}};
    // Both records go into one journal, and the result is the number of that journal, not of
    // records.
    ASSERT_EQ(a.appendJournal({record("s1", values, 10, "device-a"), removed}).value(), 1);

    MirrorReadResult first = readMirror(b, {});
    EXPECT_TRUE(first.problems.isEmpty());
    ASSERT_EQ(first.records.size(), 2);
    EXPECT_EQ(first.records[0], record("s1", values, 10, "device-a"));
    EXPECT_EQ(first.records[1], removed);
    EXPECT_EQ(first.cursor.value(QStringLiteral("device-a")), 1);
    EXPECT_TRUE(readMirror(a, {}).records.isEmpty()); // its own records are not read back

    // The same image in a later record is stored once.
    ASSERT_EQ(a.appendJournal({record("s2", {{"image", image}}, 30, "device-a")}).value(), 2);
    EXPECT_EQ(QDir(root() + "/blobs").entryList(QDir::Files).size(), 1);
    // The cursor stands at journal 1, so only journal 2 is read.
    const MirrorReadResult second = readMirror(b, first.cursor);
    EXPECT_EQ(uuids(second), QStringList{"s2"});
    EXPECT_TRUE(readMirror(b, second.cursor).records.isEmpty());

    // Nothing but whole files under their final names.
    const QStringList files = QDir(root() + "/device-a").entryList(QDir::Files | QDir::Hidden);
    // Hidden files are listed as well, since temporary names start with a dot. The padded numbers
    // make the order by name the order of writing.
    EXPECT_EQ(files, (QStringList{"journal-000000000001.jsonl", "journal-000000000002.jsonl"}));
}

TEST_F(MirrorJournal, damagedRecordsAndFilesAreSkippedAndReported)
{
    MirrorFolder reader(root(), QStringLiteral("reader"));
    MirrorLimits small;
    small.maxRecordBytes = 200;
    small.maxJournalBytes = 4000;
    // Shares the device name with the other reader and differs only in its limits, so both read
    // the same journals of w from the start.
    MirrorFolder capped(root(), QStringLiteral("reader"), small);

    const QByteArray good = R"({"e":"Snippet","u":"ok1","c":"5-0-w","a":{"title":{"s":"T"}}})";
    const QByteArray good2 = R"({"e":"Snippet","u":"ok2","c":"6-0-w","a":{}})";
    writeRaw(root() + "/w/journal-000000000001.jsonl",
             good + "\n{not json\n" + R"({"e":"Snippet","u":"x","c":"nonsense"})" + "\n"
                 + R"({"e":"Snippet","u":"x","c":"5-0-w","a":{"t":{"i":"many"}}})" + "\n"
                 + R"({"e":"Snippet","u":"x","c":"5-0-w","a":{"t":{"h":"../../etc/passwd","n":"3"}}})"
                 + "\n" + QByteArray(300, 'x') + "\n" + good2); // no final line break
    // 5000 bytes against a cap of 4000: the file is refused as a whole.
    writeRaw(root() + "/w/journal-000000000002.jsonl", QByteArray(5000, '\n'));
    // The length is given because the zero byte would otherwise end the array after two bytes.
    writeRaw(root() + "/w/journal-000000000003.jsonl", QByteArray("\xff\xfe\x00garbage", 10));
    writeRaw(root() + "/w/.journal-000000000004.jsonl.1f.tmp", good); // a half-written file
    writeRaw(root() + "/w/notes.txt", good);
    writeRaw(root() + "/not a device/journal-000000000001.jsonl", good);

    const MirrorReadResult read = readMirror(capped, {});
    EXPECT_EQ(uuids(read), (QStringList{"ok1", "ok2"}));
    QList<int> badLines;
    for (const MirrorProblem& problem : read.problems)
        badLines << (problem.file.endsWith("01.jsonl") ? problem.line : -problem.line);
    EXPECT_EQ(badLines, (QList<int>{2, 3, 4, 5, 6, 0, -1}));
    EXPECT_EQ(read.cursor.value("w"), 3); // damaged files are not read again and again

    // Without the caps the long line is merely damaged, and the blank file is empty.
    const MirrorReadResult uncapped = readMirror(reader, {});
    EXPECT_EQ(uuids(uncapped), (QStringList{"ok1", "ok2"}));
    // Five lines of the first journal and one of the third.
    EXPECT_EQ(uncapped.problems.size(), 6);
}

TEST_F(MirrorJournal, aFileOrValueStillOnItsWayIsReadOnceItArrives)
{
    MirrorFolder a(root(), QStringLiteral("a"));
    MirrorFolder b(root(), QStringLiteral("b"));
    // Exactly the threshold, which is already enough for a blob.
    const QByteArray image(MirrorRecordCodec::blobThreshold, 'p');
    ASSERT_TRUE(a.appendJournal({record("s1", {{"title", "one"}}, 1, "a")}));
    ASSERT_TRUE(a.appendJournal({record("s2", {{"image", image}}, 2, "a")}));
    ASSERT_TRUE(a.appendJournal({record("s3", {{"title", "three"}}, 3, "a")}));

    // The engine delivered journal 3 and the second journal's record before its image.
    const QString blobs = root() + "/blobs";
    QDir(blobs).removeRecursively();
    QTemporaryDir elsewhere;
    const QString held = elsewhere.path();
    // Leaves a gap before journals 2 and 3.
    ASSERT_TRUE(QFile::rename(root() + "/a/journal-000000000001.jsonl", held + "/1"));

    MirrorReadResult waiting = readMirror(b, {});
    EXPECT_TRUE(waiting.records.isEmpty());
    // A gap stops the reading of that device. If the cursor moved on to 3, journal 1 would be
    // passed over when it arrived.
    EXPECT_EQ(waiting.cursor.value("a"), 0);

    ASSERT_TRUE(QFile::rename(held + "/1", root() + "/a/journal-000000000001.jsonl"));
    MirrorReadResult partly = readMirror(b, waiting.cursor);
    EXPECT_EQ(uuids(partly), QStringList{"s1"});
    // Journal 2 is held back at its first line because the image is not there. The cursor stays at
    // 1, and s3 has to wait too, although its journal is complete.
    ASSERT_EQ(partly.problems.size(), 1);
    EXPECT_EQ(partly.problems[0].line, 1);
    EXPECT_EQ(partly.cursor.value("a"), 1);

    ASSERT_TRUE(a.blobAccess().store(image));
    MirrorReadResult rest = readMirror(b, partly.cursor);
    EXPECT_EQ(uuids(rest), (QStringList{"s2", "s3"}));
    EXPECT_EQ(rest.records[0].attributes.value("image").toByteArray(), image);
    EXPECT_TRUE(rest.problems.isEmpty());

    // A value whose bytes do not match their hash is damaged, not awaited.
    const QString blob = blobs + u'/' + QDir(blobs).entryList(QDir::Files).value(0);
    QFile::remove(blob);
    // The size is the same as before, so only the hash can tell the bytes apart.
    writeRaw(blob, QByteArray(image.size(), 'q'));
    // Starts again from the earlier cursor, because rest.cursor is already past journal 2. This
    // time s2 is given up and the cursor moves on to 3.
    MirrorReadResult damaged = readMirror(b, partly.cursor);
    EXPECT_EQ(uuids(damaged), QStringList{"s3"});
    EXPECT_EQ(damaged.cursor.value("a"), 3);
}

TEST_F(MirrorJournal, aFailedWriteLeavesNoFileBehind)
{
    MirrorFolder a(root(), QStringLiteral("a"));
    ASSERT_TRUE(a.appendJournal({record("s1", {}, 1, "a")}));
    // A QPointF is not among the values a record can carry, so the append fails while the record
    // is being written.
    MirrorRecord unsupported = record("s2", {{"where", QPointF(1, 2)}}, 2, "a");
    EXPECT_FALSE(a.appendJournal({unsupported}).ok());
    EXPECT_FALSE(MirrorFolder(root(), QStringLiteral("../up")).appendJournal({}).ok());
    const QStringList left = QDir(root() + "/a").entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left.filter(".tmp").size(), 0);
    EXPECT_EQ(left.first(), "journal-000000000001.jsonl");
}

} // namespace

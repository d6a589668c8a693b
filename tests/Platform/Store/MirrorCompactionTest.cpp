#include "Platform/Store/MirrorFolder.h"
#include "Platform/Store/MirrorMerge.h"
#include "Platform/Store/MirrorReader.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Platform;

namespace {

// A device as the mirror sees it: its merged library, its clock and its files.
struct Device {
    Device(const QString& root, const char* id, qint64* wall)
        : folder(root, QString::fromLatin1(id)), clock(folder.deviceId(), [wall] { return ++*wall; })
    {
    }

    void change(const char* uuid, QVariantMap attributes, bool deleted = false)
    {
        MirrorRecord record{QStringLiteral("Snippet"), QString::fromLatin1(uuid),
                            std::move(attributes), deleted, clock.now()};
        ASSERT_TRUE(merge.apply(record).ok());
        ASSERT_TRUE(folder.appendJournal({record}).ok());
    }

    void pull()
    {
        MirrorReadResult read = readMirror(folder, cursor);
        EXPECT_TRUE(read.problems.isEmpty());
        for (const MirrorRecord& record : read.records) {
            clock.observe(record.clock);
            ASSERT_TRUE(merge.apply(record).ok());
        }
        cursor = read.cursor;
    }

    QMap<QString, QVariantMap> library() const
    {
        QMap<QString, QVariantMap> result;
        for (const MirrorRecord& record : merge.snapshot()) {
            const MirrorMerge::Object* object = merge.object(record.entity, record.uuid);
            if (object->isPresent())
                result.insert(record.uuid, object->values());
        }
        return result;
    }

    MirrorFolder folder;
    MirrorClock clock;
    MirrorMerge merge;
    MirrorCursor cursor;
};

QStringList filesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

TEST(MirrorCompaction, aSnapshotReplacesTheDevicesJournalsAndANewDeviceJoinsFromIt)
{
    QTemporaryDir dir;
    qint64 wall = 1000;
    Device a(dir.path(), "a", &wall);
    Device b(dir.path(), "b", &wall);
    a.change("s1", {{"title", "one"}, {"text", "first"}});
    a.change("s2", {{"title", "two"}});
    b.pull();
    b.change("s1", {{"text", "from b"}});
    a.change("s2", {}, true);
    a.change("s3", {{"title", "three"}});
    a.pull();

    ASSERT_FALSE(a.folder.writeSnapshot(a.merge.snapshot()));
    EXPECT_EQ(filesOf(dir.path() + "/a"), QStringList{"snapshot-000000000004.jsonl"});
    a.change("s3", {{"title", "three, later"}});
    EXPECT_EQ(filesOf(dir.path() + "/a"),
              (QStringList{"journal-000000000005.jsonl", "snapshot-000000000004.jsonl"}));

    // A new device starts from the snapshot plus what came after it.
    Device c(dir.path(), "c", &wall);
    c.pull();
    EXPECT_EQ(c.cursor.value("a"), 5);
    const QMap<QString, QVariantMap> expected = {
        {"s1", {{"title", "one"}, {"text", "from b"}}},
        {"s3", {{"title", "three, later"}}},
    };
    EXPECT_EQ(c.library(), expected);

    // A device that had read part of the dropped journals catches up through the snapshot.
    b.pull();
    EXPECT_EQ(b.library(), expected);

    // A second snapshot replaces the first; the deletion still holds for a device joining now.
    ASSERT_FALSE(a.folder.writeSnapshot(a.merge.snapshot()));
    EXPECT_EQ(filesOf(dir.path() + "/a"), QStringList{"snapshot-000000000005.jsonl"});
    Device d(dir.path(), "d", &wall);
    d.pull();
    EXPECT_EQ(d.library(), expected);
    const MirrorMerge::Object* removed = d.merge.object("Snippet", "s2");
    ASSERT_NE(removed, nullptr);
    EXPECT_FALSE(removed->isPresent());
}

// A snapshot handed over in parts appears whole or not at all: a part that fails leaves no file
// behind and keeps the journals it would have replaced.
TEST(MirrorCompaction, aSnapshotInPartsIsWrittenWholeOrNotAtAll)
{
    QTemporaryDir folder;
    MirrorFolder desk(folder.path(), QStringLiteral("desk"));
    const auto record = [](const char* uuid, qint64 wall) {
        return MirrorRecord{QStringLiteral("Snippet"), QString::fromLatin1(uuid),
                            {{QStringLiteral("title"), QString::fromLatin1(uuid)}}, false, {wall, 0, QStringLiteral("desk")}};
    };
    ASSERT_TRUE(desk.appendJournal({record("a", 1)}).ok());
    const StoreStatus failed = desk.writeSnapshot([&](const MirrorFolder::RecordSink& sink) -> StoreStatus {
        if (StoreStatus part = sink({record("a", 1)}))
            return part;
        return StoreError{QStringLiteral("the store went away")};
    });
    ASSERT_TRUE(failed);
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("desk"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{MirrorFolder::journalName(1)});

    ASSERT_FALSE(desk.writeSnapshot([&](const MirrorFolder::RecordSink& sink) -> StoreStatus {
        if (StoreStatus part = sink({record("a", 1)}))
            return part;
        return sink({record("b", 2)});
    }));
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("desk"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{MirrorFolder::snapshotName(1)});
    const MirrorReadResult read = readMirror(MirrorFolder(folder.path(), QStringLiteral("laptop")), {});
    EXPECT_EQ(read.records.size(), 2);
    EXPECT_TRUE(read.problems.isEmpty());
}

} // namespace

// The whole library written when the folder is chosen holds more than the device's journals: a
// reader that has read every one of them, also one read while the snapshot was being written,
// still reads it.
TEST(MirrorCompaction, aWholeLibrarySnapshotIsReadAlsoByAReaderPastEveryJournal)
{
    QTemporaryDir root;
    qint64 wall = 0;
    Device a(root.path(), "a", &wall);
    Device b(root.path(), "b", &wall);
    a.change("s1", {{QStringLiteral("title"), QStringLiteral("one")}});
    b.pull();
    const MirrorRecord known{QStringLiteral("Snippet"), QStringLiteral("s2"),
                             {{QStringLiteral("title"), QStringLiteral("two")}}, false, a.clock.now()};
    ASSERT_FALSE(a.folder.writeSnapshot(
        [&](const MirrorFolder::RecordSink& sink) { return sink({known}); }, true));
    b.pull();
    EXPECT_TRUE(b.library().contains(QStringLiteral("s2")));
    a.change("s3", {{QStringLiteral("title"), QStringLiteral("three")}});
    b.pull();
    EXPECT_TRUE(b.library().contains(QStringLiteral("s3")));
}

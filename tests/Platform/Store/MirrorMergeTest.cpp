/*
 * Checks the clock that orders changes between devices and the merge that builds objects from
 * records, field by field. Each record carries a reading of wall time, counter and device, and for
 * each field the value with the latest reading wins, whatever order the records arrive in. One
 * test proves this by feeding every order of a few records to a fresh MirrorMerge. The others
 * apply records to a single merge in sequence and look at the change that each call to apply
 * reports.
 */
#include "Platform/Store/MirrorClock.h"
#include "Platform/Store/MirrorMerge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace Platform;

namespace {

// The counter comes last here so that it can be left out, while in the clock time itself it stands
// before the device.
MirrorClockTime at(qint64 wallMs, const char* device, quint32 counter = 0)
{
    return {wallMs, counter, QString::fromLatin1(device)};
}

// The default uuid is the one valuesAfter looks up.
MirrorRecord edit(MirrorClockTime clock, QVariantMap attributes, const char* uuid = "s1")
{
    return {QStringLiteral("Snippet"), QString::fromLatin1(uuid), std::move(attributes), false,
            std::move(clock)};
}

MirrorRecord removal(MirrorClockTime clock, const char* uuid = "s1")
{
    return {QStringLiteral("Snippet"), QString::fromLatin1(uuid), {}, true, std::move(clock)};
}

TEST(MirrorClock, readingsGrowWithinAMillisecondAndAfterAFasterPeer)
{
    qint64 wall = 1000;
    // The clock reads wall through a reference, so the test moves time by assigning to it.
    MirrorClock clock(QStringLiteral("a"), [&] { return wall; });
    const MirrorClockTime first = clock.now();
    const MirrorClockTime second = clock.now();
    // wall has not moved between the two readings, so the clock itself must make the second one
    // later.
    EXPECT_LT(first, second);

    clock.observe(at(5000, "b", 7)); // the peer's clock runs ahead of ours
    const MirrorClockTime third = clock.now();
    EXPECT_GT(third, at(5000, "b", 7));
    wall = 900; // and ours jumps back
    EXPECT_GT(clock.now(), third);
    // A peer's journal may carry any counter: the readings after it still come later.
    clock.observe(at(6000, "b", std::numeric_limits<quint32>::max()));
    // No counter is higher than this one, and adding one would wrap it to 0. The device "a" also
    // sorts before "b", so only a wall part above 6000 can make the reading later.
    EXPECT_GT(clock.now(), at(6000, "b", std::numeric_limits<quint32>::max()));

    // The device name contains the separator itself, so only the first two dashes of the text may
    // split it.
    const auto parsed = MirrorClockTime::fromString(at(12, "d-e-f", 3).toString());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, at(12, "d-e-f", 3));
    // In turn: nothing at all, one part, no device, a wall time that is not a number, an empty
    // device and a negative wall time.
    for (const char* bad : {"", "12", "12-3", "x-3-d", "12-3-", "-1-0-d"})
        EXPECT_FALSE(MirrorClockTime::fromString(QString::fromLatin1(bad))) << bad;
}

// One row of the table. The records may stand in any order, as the test sorts them, but their
// clock readings must differ from each other.
struct MergeCase {
    const char* name;
    QList<MirrorRecord> records;
    bool present;
    QVariantMap values; // when present
};

// Merges into a new MirrorMerge on each call, so no order profits from an earlier one. An object
// that was never seen and one that is deleted both give false and an empty map.
QVariantMap valuesAfter(const QList<MirrorRecord>& records, bool* present)
{
    MirrorMerge merge;
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one.
    for (const MirrorRecord& record : records)
        EXPECT_TRUE(merge.apply(record).ok());
    const MirrorMerge::Object* object = merge.object(QStringLiteral("Snippet"), QStringLiteral("s1"));
    *present = object && object->isPresent();
    return *present ? object->values() : QVariantMap();
}

TEST(MirrorMerge, rulesGiveTheSameLibraryInEveryOrder)
{
    // In the case of the edit after a delete, the delete at 20 hides the object but keeps its
    // fields. The edit at 30 shows it again with the new title, and text is still the "x" written
    // at 10.
    const QList<MergeCase> cases = {
        {"concurrent edits of different fields both survive",
         {edit(at(10, "a"), {{"title", "T"}, {"text", "x"}}), edit(at(20, "a"), {{"title", "A"}}),
          edit(at(20, "b"), {{"text", "B"}})},
         true, {{"title", "A"}, {"text", "B"}}},
        {"the later edit of one field wins",
         {edit(at(10, "a"), {{"title", "old"}}), edit(at(30, "b"), {{"title", "new"}}),
          edit(at(20, "a"), {{"title", "middle"}})},
         true, {{"title", "new"}}},
        {"the same moment is settled by the device",
         {edit(at(10, "a"), {{"title", "from a"}}), edit(at(10, "b"), {{"title", "from b"}})},
         true, {{"title", "from b"}}},
        {"a delete wins over an older edit",
         {edit(at(10, "a"), {{"title", "T"}}), edit(at(20, "b"), {{"title", "edited"}}),
          removal(at(30, "a"))},
         false, {}},
        {"an edit after a delete brings the snippet back whole",
         {edit(at(10, "a"), {{"title", "T"}, {"text", "x"}}), removal(at(20, "a")),
          edit(at(30, "b"), {{"title", "kept"}})},
         true, {{"title", "kept"}, {"text", "x"}}},
        {"a missing value is a value",
         {edit(at(10, "a"), {{"title", "T"}}), edit(at(20, "b"), {{"title", QVariant()}})},
         true, {{"title", QVariant()}}},
    };
    for (const MergeCase& test : cases) {
        QList<MirrorRecord> records = test.records;
        // next_permutation reaches every order only when it starts from the lowest one. The second
        // case is listed as 10, 30, 20, and without the sort the order 10, 20, 30 would never be
        // tried.
        std::sort(records.begin(), records.end(),
                  [](const MirrorRecord& l, const MirrorRecord& r) { return l.clock < r.clock; });
        do {
            bool present = false;
            const QVariantMap values = valuesAfter(records, &present);
            EXPECT_EQ(present, test.present) << test.name;
            EXPECT_EQ(values, test.values) << test.name;
        } while (std::next_permutation(records.begin(), records.end(),
                                       [](const MirrorRecord& l, const MirrorRecord& r) {
                                           // Has to be the same comparison as in the sort, or the
                                           // loop could stop early.
                                           return l.clock < r.clock;
                                       }));
    }
}

TEST(MirrorMerge, reportsOnlyWhatChangesAndNothingTheSecondTime)
{
    MirrorMerge merge;
    // The second record repeats the title with a later reading and changes only the text.
    const QList<MirrorRecord> records = {
        edit(at(10, "a"), {{"title", "T"}, {"text", "x"}}),
        edit(at(20, "b"), {{"title", "T"}, {"text", "y"}}),
        removal(at(30, "a")),
    };
    auto inserted = merge.apply(records[0]);
    // The result has two layers: ok() tells whether the record could be used, and the optional
    // inside is empty when there is nothing to show.
    ASSERT_TRUE(inserted.ok() && inserted->has_value());
    EXPECT_EQ((*inserted)->kind, MirrorChange::Kind::Insert);
    EXPECT_EQ((*inserted)->values, (QVariantMap{{"title", "T"}, {"text", "x"}}));

    auto updated = merge.apply(records[1]);
    ASSERT_TRUE(updated.ok() && updated->has_value());
    EXPECT_EQ((*updated)->kind, MirrorChange::Kind::Update);
    EXPECT_EQ((*updated)->values, (QVariantMap{{"text", "y"}})); // the title did not change

    auto deleted = merge.apply(records[2]);
    ASSERT_TRUE(deleted.ok() && deleted->has_value());
    EXPECT_EQ((*deleted)->kind, MirrorChange::Kind::Delete);

    // Every record is now known, so none counts as news. Without that rule the first one would
    // bring the deleted snippet back.
    for (const MirrorRecord& record : records) {
        auto again = merge.apply(record);
        ASSERT_TRUE(again.ok());
        EXPECT_FALSE(again->has_value());
    }
    // A delete of a snippet this device never had changes nothing it could show.
    auto unknown = merge.apply(removal(at(40, "b"), "s2"));
    ASSERT_TRUE(unknown.ok());
    EXPECT_FALSE(unknown->has_value());
}

TEST(MirrorMerge, skipsADamagedRecordAndGoesOn)
{
    MirrorMerge merge;
    MirrorRecord noClock = edit({}, {{"title", "T"}});
    MirrorRecord noUuid = edit(at(10, "a"), {{"title", "T"}}, "");
    EXPECT_FALSE(merge.apply(noClock).ok());
    EXPECT_FALSE(merge.apply(noUuid).ok());
    EXPECT_EQ(merge.object(QStringLiteral("Snippet"), QString()), nullptr);
    auto good = merge.apply(edit(at(10, "a"), {{"title", "T"}}));
    ASSERT_TRUE(good.ok() && good->has_value());
    // An Insert and not an Update: the refused record without a clock had the same uuid "s1" and
    // must have left nothing behind.
    EXPECT_EQ((*good)->kind, MirrorChange::Kind::Insert);
}

} // namespace

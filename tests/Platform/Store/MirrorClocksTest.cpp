/*
 * Checks that MirrorClocks reaches the same decisions as MirrorMerge while the records arrive in
 * differing orders, and that its state survives encoding. Small builders make the records, and
 * expectSameDecisions replays the same list through a fresh MirrorMerge to compare presence and
 * attribute clocks. The other tests look at the change that apply hands back for a record, and at
 * decoding both good and damaged bytes.
 */
#include "Platform/Store/MirrorClocks.h"
#include "Platform/Store/MirrorMerge.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Platform;

namespace {

// The device is the second argument here but the last field of the clock, so the order of the
// initializer matters. The counter stays 0 unless a test needs two clocks in the same millisecond.
MirrorClockTime at(qint64 wallMs, const char* device, quint32 counter = 0)
{
    return {wallMs, counter, QString::fromLatin1(device)};
}

MirrorRecord edit(MirrorClockTime clock, QVariantMap attributes, const char* uuid = "s1")
{
    return {QStringLiteral("Snippet"), QString::fromLatin1(uuid), std::move(attributes), false, std::move(clock)};
}

// Carries no attributes: a removal has only its clock to set against those of the edits.
MirrorRecord removal(MirrorClockTime clock, const char* uuid = "s1")
{
    return {QStringLiteral("Snippet"), QString::fromLatin1(uuid), {}, true, std::move(clock)};
}

const QString snippet = QStringLiteral("Snippet");

// The clocks must decide exactly as the merge that keeps values does: same presence, same clock
// for every attribute, whatever the order the records come in.
void expectSameDecisions(const QList<MirrorRecord>& records, const MirrorClocks& clocks, const char* name)
{
    MirrorMerge merge;
    for (const MirrorRecord& record : records)
        merge.apply(record);
    // A case that never mentions s2 still checks it: the merge then has no object, and the clocks
    // must report it as not present.
    for (const char* uuid : {"s1", "s2"}) {
        const QString id = QString::fromLatin1(uuid);
        const MirrorMerge::Object* object = merge.object(snippet, id);
        EXPECT_EQ(clocks.isPresent(snippet, id), object && object->isPresent()) << name << uuid;
        if (!object)
            continue;
        for (auto it = object->attributes.begin(); it != object->attributes.end(); ++it)
            EXPECT_EQ(clocks.clockOf(snippet, id, it.key()), it->clock) << name << it.key().toStdString();
    }
}

TEST(MirrorClocks, decideAsTheMergeWithValuesInEveryOrder)
{
    const QList<std::pair<const char*, QList<MirrorRecord>>> cases = {
        {"concurrent edits of different fields",
         {edit(at(10, "a"), {{"title", "T"}, {"text", "x"}}), edit(at(20, "a"), {{"title", "A"}}),
          edit(at(20, "b"), {{"text", "B"}})}},
        {"the later edit wins", {edit(at(10, "a"), {{"title", "old"}}), edit(at(30, "b"), {{"title", "new"}})}},
        {"a delete wins over an older edit",
         {edit(at(10, "a"), {{"title", "T"}}), edit(at(20, "b"), {{"title", "e"}}), removal(at(30, "a"))}},
        {"an edit after a delete",
         {edit(at(10, "a"), {{"title", "T"}, {"text", "x"}}), removal(at(20, "a")), edit(at(30, "b"), {{"title", "k"}})}},
        {"an update read before the insert it follows",
         {edit(at(10, "a"), {{"title", "T"}, {"text", "x"}, {"abbreviation", "a"}}),
          edit(at(20, "b"), {{"text", "y"}}), edit(at(25, "b"), {{"title", "U"}}, "s2"),
          edit(at(5, "a"), {{"title", "S"}, {"text", "z"}}, "s2")}},
    };
    for (const auto& [name, original] : cases) {
        QList<MirrorRecord> records = original;
        // Used for both the sort and the permutations; the two must agree on the order, or the
        // loop would end before every order was tried.
        const auto byClock = [](const MirrorRecord& l, const MirrorRecord& r) { return l.clock < r.clock; };
        // next_permutation returns false after the last order, so the walk has to start from the
        // smallest one. The last case, with clocks 5, 10, 20 and 25, runs through 24 orders.
        std::sort(records.begin(), records.end(), byClock);
        do {
            MirrorClocks clocks;
            for (const MirrorRecord& record : records)
                ASSERT_TRUE(clocks.apply(record).ok());
            expectSameDecisions(records, clocks, name);
            for (const MirrorRecord& record : records) { // again: nothing to do
                // A repeated record is no error: the result is ok but holds no change, which
                // differs from a refused record, where ok is false.
                const auto again = clocks.apply(record);
                ASSERT_TRUE(again.ok());
                EXPECT_FALSE(again->has_value()) << name;
            }
        } while (std::next_permutation(records.begin(), records.end(), byClock));
    }
}

TEST(MirrorClocks, carryOnlyTheRecordsValuesAndRefuseADamagedRecord)
{
    MirrorClocks clocks;
    const auto inserted = clocks.apply(edit(at(10, "a"), {{"title", "T"}, {"text", "x"}}));
    ASSERT_TRUE(inserted.ok() && inserted->has_value());
    EXPECT_EQ((*inserted)->kind, MirrorChange::Kind::Insert);
    EXPECT_EQ((*inserted)->values, (QVariantMap{{"title", "T"}, {"text", "x"}}));
    // Both clocks move from 10 to 20, but only the text gets another value; the title is written
    // again as it was.
    const auto updated = clocks.apply(edit(at(20, "b"), {{"text", "y"}, {"title", "T"}}));
    ASSERT_TRUE(updated.ok() && updated->has_value());
    EXPECT_EQ((*updated)->kind, MirrorChange::Kind::Update);
    const auto deleted = clocks.apply(removal(at(30, "a")));
    ASSERT_TRUE(deleted.ok() && deleted->has_value());
    EXPECT_EQ((*deleted)->kind, MirrorChange::Kind::Delete);
    EXPECT_EQ(clocks.tombstones().size(), 1);
    // A record without a clock cannot be ordered against others and is refused.
    EXPECT_FALSE(clocks.apply(edit({}, {{"title", "T"}})).ok());
    // An empty uuid is refused even though clock 40 is later than everything applied before.
    EXPECT_FALSE(clocks.apply(edit(at(40, "a"), {{"title", "T"}}, "")).ok());
}

TEST(MirrorClocks, comeBackFromTheirFileAndRefuseDamagedBytes)
{
    MirrorClocks clocks;
    // Builds three kinds of state: s1 with its title at 10 from a and its text at 20 from b, s2
    // edited at 15 and deleted at 30, and s3 known only through a removal. That gives a size of 3
    // with 2 tombstones.
    clocks.apply(edit(at(10, "a"), {{"title", "T"}, {"text", "x"}}));
    clocks.apply(edit(at(20, "b"), {{"text", "y"}}));
    clocks.apply(edit(at(15, "a"), {{"title", "U"}}, "s2"));
    clocks.apply(removal(at(30, "b"), "s2"));
    clocks.apply(removal(at(5, "a"), "s3"));
    const QByteArray bytes = clocks.encode();

    const StoreResult<MirrorClocks> back = MirrorClocks::decode(bytes);
    ASSERT_TRUE(back.ok()) << back.error().toStdString();
    EXPECT_EQ(back->size(), 3);
    // The abbreviation is never set, so the lookup of an attribute without an edit is compared as
    // well.
    for (const char* attribute : {"title", "text", "abbreviation"})
        for (const char* uuid : {"s1", "s2", "s3"})
            EXPECT_EQ(back->clockOf(snippet, QString::fromLatin1(uuid), QString::fromLatin1(attribute)),
                      clocks.clockOf(snippet, QString::fromLatin1(uuid), QString::fromLatin1(attribute)));
    EXPECT_TRUE(back->isPresent(snippet, QStringLiteral("s1")));
    EXPECT_FALSE(back->isPresent(snippet, QStringLiteral("s2")));
    EXPECT_EQ(back->tombstones().size(), 2);
    // Encoding what was decoded must give the same bytes, so the format cannot depend on the order
    // in which records were applied or loaded.
    EXPECT_EQ(back->encode(), bytes);

    QByteArray flipped = bytes;
    // One bit changes and the length stays the same, so a check of the size alone would not notice
    // it.
    flipped[flipped.size() - 3] = char(flipped[flipped.size() - 3] ^ 0x40);
    for (const QByteArray& damaged : {QByteArray(), QByteArray("QMCL"), bytes.left(bytes.size() - 1), flipped,
                                      QByteArray("not the clocks at all, but long enough to hold a hash")})
        EXPECT_FALSE(MirrorClocks::decode(damaged).ok());
}

} // namespace

/*
 * Runs predicate formats over six items and compares the names they select with a table.
 * libraryCases is shared by two tests: one decides on objects that have not been saved, the other
 * saves, reopens the store and asks again, so both ways have to give the same answers. There,
 * fetchNames reads objects, valueNames reads bare values and count gives the number. Results are
 * compared as ordered lists in the order SetUp inserts the items, so moving an add() line changes
 * what the table must say. Further tests cover unsaved edits over stored rows, bad formats,
 * unknown keys and compound predicates.
 */
#include "Platform/Store/Predicate.h"

#include "Platform/Store/TextComparison.h"
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

using namespace Platform;
using namespace StoreTest;

namespace {

// Items a..f in two folders and one without; tags on some.
class PredicateTest : public StoreFixture {
protected:
    // The base SetUp has to run first, since it opens the container and sets `context`. Nothing is
    // saved here, so a test works on pending objects until it calls save() itself.
    void SetUp() override
    {
        StoreFixture::SetUp();
        work = folder(context, QStringLiteral("Work"), 10);
        trash = folder(context, QStringLiteral("Trash"), 100);
        red = context->insertNewObject(QStringLiteral("Tag"));
        red->setPrimitiveValue(u"label", QStringLiteral("red"));
        // Sets rank and note on each item, even when the note is an invalid QVariant, which is how
        // c gets its nil note. The object is returned so that the call can be carried on, as f
        // does to set its date.
        auto add = [&](const QString& name, ManagedObject* in, qint64 rank, const QVariant& note) {
            ManagedObject* object = item(context, name, in);
            object->setPrimitiveValue(u"rank", rank);
            object->setPrimitiveValue(u"note", note);
            return object;
        };
        a = add(QStringLiteral("a"), work, 0, QStringLiteral("Straße nach Köln"));
        add(QStringLiteral("b"), work, 3, QStringLiteral("Crème brûlée"));
        add(QStringLiteral("c"), trash, 5, QVariant());
        add(QStringLiteral("d"), nullptr, 7, QStringLiteral("ΣΊΣΥΦΟΣ"));
        // The capital E tells exact from case-insensitive matches: `name ==[c] 'e'` finds it. The
        // quotes and the words AND OR in its note let a search text look like predicate syntax.
        // Its rank is the only negative one.
        add(QStringLiteral("E"), nullptr, -1, QStringLiteral("say \"hi\" AND OR"));
        // Only f gets a date. So `created == nil` holds for the other five, and `created <= %@`
        // selects f alone, because a nil date does not compare as earlier.
        add(QStringLiteral("f"), work, 2, QStringLiteral("résumé"))
            ->setPrimitiveValue(u"created", QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC));
        // Only the item's side is set; queries on the tag's `items` rely on the inverse being
        // kept.
        a->addToMany(u"tags", red);
    }

    ManagedObject* work = nullptr;
    ManagedObject* trash = nullptr;
    ManagedObject* red = nullptr;
    ManagedObject* a = nullptr;
};

// The names as fetchValues reads them, without objects.
QStringList valueNames(ManagedObjectContext* context, const Predicate& predicate)
{
    // One key is asked for, so `values` holds one entry per row and front() is the name.
    const auto found =
        context->fetchValues(FetchRequest(QStringLiteral("Item"), predicate), {QStringLiteral("name")});
    // A failed fetch is recorded here and then read as an empty list, so the caller goes on to its
    // own comparison.
    EXPECT_TRUE(found.ok()) << qPrintable(found.error());
    QStringList out;
    for (const FetchedValues& fetched : found.valueOr({}))
        out.append(fetched.values.front().toString());
    return out;
}

// One row of the table: a UTF-8 format, the arguments bound to its placeholders from left to
// right, and the names expected in store order.
struct Case {
    const char* format;
    QVariantList arguments;
    QStringList expected;
};

// Takes the objects because some rows bind them as arguments. They belong to the fixture's context
// even when the predicate runs in a reopened one, so `SELF == %@` has to match by identity in the
// store and not by address.
QList<Case> libraryCases(ManagedObject* work, ManagedObject* red, ManagedObject* a)
{
    // Some rows traced: `rank >= 2 AND rank <= 5` keeps b (3), c (5) and f (2), both ends
    // included. d and E have no folder, so their `folder.kind` is nil; that counts as unequal to
    // 100, and only c drops out. flag and price are never set, so `flag == NO` and `price > 0`
    // select nothing: nil is neither false nor a number. A text argument does not order against a
    // number, hence no match for `rank > "1"`. `name < 'c'` includes E because capitals sort
    // before small letters.
    return {
        {"name == %@", {QStringLiteral("a")}, {"a"}},
        {"name = %@", {QStringLiteral("A")}, {}},
        {"(name == %@)", {QStringLiteral("E")}, {"E"}},
        {"name != %@", {QStringLiteral("a")}, {"b", "c", "d", "E", "f"}},
        {"rank > 0", {}, {"b", "c", "d", "f"}},
        {"rank >= %d AND rank <= %d", {2, 5}, {"b", "c", "f"}},
        {"rank < 0", {}, {"E"}},
        {"rank == -1", {}, {"E"}},
        {"note == nil", {}, {"c"}},
        {"note == %@", {QVariant()}, {"c"}},
        {"note == %@", {QString()}, {}}, // a text, not nil
        {"note != nil", {}, {"a", "b", "d", "E", "f"}},
        {"folder == nil", {}, {"d", "E"}},
        {"folder == %@", {QVariant::fromValue(work)}, {"a", "b", "f"}},
        {"folder.kind != %d", {100}, {"a", "b", "d", "E", "f"}}, // nil != 100 holds
        {"folder == nil OR folder.kind != %d", {100}, {"a", "b", "d", "E", "f"}},
        {"(folder.kind != %d AND created == nil) OR (folder.kind = nil AND created == nil)",
         {100},
         {"a", "b", "d", "E"}},
        {"(rank > 0) AND (folder.kind != %d) AND created == nil", {100}, {"b", "d"}},
        {"NOT (rank > 0)", {}, {"a", "E"}},
        {"!(rank > 0) && name != 'E'", {}, {"a"}},
        {"rank == 0 || rank == 7", {}, {"a", "d"}},
        {"note CONTAINS[c] %@", {QStringLiteral("STRASSE")}, {"a"}}, // full case folding
        {"note CONTAINS[c] %@", {QStringLiteral("σίσυφος")}, {"d"}}, // final sigma
        {"note CONTAINS %@", {QStringLiteral("köln")}, {}},
        {"note CONTAINS[c] %@", {QStringLiteral("KÖLN")}, {"a"}},
        {"note CONTAINS[c] %@", {QStringLiteral("straße NACH")}, {"a"}},
        {"note CONTAINS[c] %@", {QStringLiteral("CRE\u0300ME")}, {"b"}}, // decomposed
        {"note BEGINSWITH[c] %@", {QStringLiteral("STRASSE")}, {"a"}},
        {"note CONTAINS[cd] %@", {QStringLiteral("creme BRULEE")}, {"b"}},
        {"note CONTAINS[d] %@", {QStringLiteral("resume")}, {"f"}},
        {"note CONTAINS[c] %@", {QStringLiteral("resume")}, {}},
        {"note CONTAINS[c] %@", {QStringLiteral("\" AND OR")}, {"E"}}, // bound, not syntax
        {"note BEGINSWITH[c] %@", {QStringLiteral("crÈ")}, {"b"}},
        {"%K == %@", {QStringLiteral("name"), QStringLiteral("b")}, {"b"}},
        {"%K != %@", {QStringLiteral("folder.title"), QStringLiteral("Work")}, {"c", "d", "E"}},
        {"ANY tags == %@", {QVariant::fromValue(red)}, {"a"}},
        {"ANY tags.label == 'red'", {}, {"a"}},
        {"SELF != %@ AND (name == %@)", {QVariant::fromValue(a), QStringLiteral("a")}, {}},
        {"SELF == %@", {QVariant::fromValue(a)}, {"a"}},
        {"created <= %@", {QDateTime(QDate(2025, 6, 1), QTime(0, 0), Qt::UTC)}, {"f"}},
        {"TRUEPREDICATE", {}, {"a", "b", "c", "d", "E", "f"}},
        {"FALSEPREDICATE", {}, {}},
        {"5 < rank", {}, {"d"}},
        {"%@ == name", {QStringLiteral("b")}, {"b"}},
        {"name ==[c] %@", {QStringLiteral("e")}, {"E"}},
        {"note !=[cd] %@", {QStringLiteral("RESUME")}, {"a", "b", "c", "d", "E"}},
        {"flag == NO", {}, {}},
        {"price > 0", {}, {}},
        {"rank > %@", {QStringLiteral("1")}, {}},
        {"name < %@ AND rank != 3", {QStringLiteral("c")}, {"a", "E"}}, // texts order in memory
    };
}

TEST_F(PredicateTest, everyFormOfTheLibrarysPredicatesSelectsTheRightObjects)
{
    for (const Case& c : libraryCases(work, red, a)) {
        const Predicate predicate = Predicate::format(QString::fromUtf8(c.format), c.arguments);
        // Stops at the first format that does not parse; a wrong selection below only marks its
        // row and lets the rest run.
        ASSERT_TRUE(predicate.isValid()) << c.format << ": " << qPrintable(predicate.error());
        EXPECT_EQ(fetchNames(context, predicate), c.expected) << c.format;
    }
}

// Saved, the same objects come from the store's SQL (or, where SQL cannot decide, from values
// read for the predicate): both ways must agree with the table.
TEST_F(PredicateTest, theStoreSelectsTheSameObjectsOnceSaved)
{
    // save() returns a failure if there is one, so false means it succeeded.
    ASSERT_FALSE(context->save());
    // A second container over the same default path. Its context starts without the fixture's
    // objects and has to get them from the file.
    auto reopened = open();
    ASSERT_TRUE(reopened);
    ManagedObjectContext* fresh = reopened->viewContext();
    for (const Case& c : libraryCases(work, red, a)) {
        const Predicate predicate = Predicate::format(QString::fromUtf8(c.format), c.arguments);
        EXPECT_EQ(valueNames(fresh, predicate), c.expected) << c.format;
        EXPECT_EQ(fetchNames(fresh, predicate), c.expected) << c.format;
        // A failed count becomes -1, which no list size equals, so it cannot pass for a row that
        // expects no items.
        EXPECT_EQ(fresh->count(FetchRequest(QStringLiteral("Item"), predicate)).valueOr(-1),
                  c.expected.size())
            << c.format;
    }
    // ANY over both kinds of to-many relationships.
    EXPECT_EQ(fetchNames(fresh, Predicate::format(u"ANY items.rank > 4"), QStringLiteral("Folder"), u"title"),
              QStringList{"Trash"});
    EXPECT_EQ(fetchNames(fresh, Predicate::format(u"ANY items == %@", {QVariant::fromValue(a)}),
                         QStringLiteral("Tag"), u"label"),
              QStringList{"red"});
    // NOT around ANY means that no item matches. Neither folder holds an item called zz, so both
    // are selected.
    EXPECT_EQ(fetchNames(fresh, Predicate::format(u"NOT (ANY items.name == 'zz')"), QStringLiteral("Folder"),
                         u"title"),
              (QStringList{"Work", "Trash"}));
}

// Edits objects of a reopened store without saving, then expects fetches to judge changed objects
// by their new values, leave out deleted ones and take in inserted ones.
TEST_F(PredicateTest, pendingChangesDecideOverTheStoredRows)
{
    ASSERT_FALSE(context->save());
    auto reopened = open();
    ASSERT_TRUE(reopened);
    ManagedObjectContext* fresh = reopened->viewContext();
    // Gives the first match, or null if there is none. The calls below use the result at once, so
    // the item must exist under that name at that moment: after the renaming, 'b' would find
    // nothing.
    auto one = [&](const char* format) {
        const auto found =
            fresh->fetch(FetchRequest(QStringLiteral("Item"), Predicate::format(QString::fromUtf8(format))));
        return found->isEmpty() ? nullptr : found->front();
    };
    // The stored row still says b, so a query on the rows alone would match the old name and miss
    // the new one.
    one("name == 'b'")->setPrimitiveValue(u"name", QStringLiteral("b2"));
    fresh->deleteObject(one("name == 'd'"));
    // The Trash folder as an object of `fresh`; the fixture's `trash` belongs to another context.
    ManagedObject* trashed = one("name == 'c'")->toOne(u"folder");
    trashed->setPrimitiveValue(u"kind", 10); // a partner's change moves c
    item(fresh, QStringLiteral("g"), trashed)->setPrimitiveValue(u"rank", 9);

    // With d (7) deleted, `rank > 4` leaves c (5) and the new g (9). Trash now has kind 10, so
    // `folder.kind != 100` holds for all six remaining items, c and g included.
    const QList<std::pair<const char*, QStringList>> cases = {
        {"name == 'b'", {}},
        {"name == 'b2'", {"b2"}},
        {"folder.kind != 100", {"a", "b2", "c", "E", "f", "g"}},
        {"rank > 4", {"c", "g"}},
        {"TRUEPREDICATE", {"a", "b2", "c", "E", "f", "g"}},
        {"note CONTAINS[c] 'KÖLN'", {"a"}},
    };
    for (const auto& [format, expected] : cases) {
        const Predicate predicate = Predicate::format(QString::fromUtf8(format));
        EXPECT_EQ(valueNames(fresh, predicate), expected) << format;
        EXPECT_EQ(fetchNames(fresh, predicate), expected) << format;
        EXPECT_EQ(fresh->count(FetchRequest(QStringLiteral("Item"), predicate)).valueOr(-1), expected.size())
            << format;
    }
    // A folder is read as its key: from the row, or from the move not saved yet.
    one("name == 'a'")->setToOne(u"folder", trashed);
    // The ranks are a 0, b2 3, c 5, f 2 and g 9; E with -1 stays out.
    const auto folders = fresh->fetchValues(FetchRequest(QStringLiteral("Item"), Predicate::format(u"rank >= 0")),
                                            {QStringLiteral("name"), QStringLiteral("folder")});
    ASSERT_TRUE(folders.ok()) << qPrintable(folders.error());
    QStringList read;
    for (const FetchedValues& fetched : *folders) {
        // Values come in the order of the requested keys, so index 1 is the folder. It arrives as
        // a UUID, and the ObjectID is put together again from the store identifier and entity name
        // to find the object.
        const QVariant key = fetched.values.value(1);
        ManagedObject* in = key.isValid() ? fresh->existingObject(
                                                ObjectID(fresh->storeIdentifier(), QStringLiteral("Folder"), key.toUuid()))
                                          : nullptr;
        read.append(fetched.values.value(0).toString() + u':' +
                    (in ? in->primitiveValue(u"title").toString() : QStringLiteral("none")));
    }
    // a reads as Trash although its row still names Work, because the unsaved move counts.
    EXPECT_EQ(read, (QStringList{"a:Trash", "b2:Work", "c:Trash", "f:Work", "g:Trash"}));
    // Drops the renaming, the deletion, the new kind, g and the move of a together. Trash is back
    // to kind 100, so c is left out again.
    fresh->rollback();
    EXPECT_EQ(fetchNames(fresh, Predicate::format(u"folder.kind != 100")),
              (QStringList{"a", "b", "d", "E", "f"}));
}

// The same ANY queries on objects not yet saved. c with rank 5 puts Trash above 4, while Work has
// only 0, 3 and 2.
TEST_F(PredicateTest, toManyKeysOfTheOtherSideWork)
{
    EXPECT_EQ(fetchNames(context, Predicate::format(u"ANY items == %@", {QVariant::fromValue(a)}),
                         QStringLiteral("Tag"), u"label"),
              QStringList{"red"});
    EXPECT_EQ(
        fetchNames(context, Predicate::format(u"ANY items.rank > 4"), QStringLiteral("Folder"), u"title"),
        QStringList{"Trash"});
}

// Needs no store: these errors are found when the format is read.
TEST(Predicate, badFormatsAndArgumentsAreErrorsWithAMessage)
{
    // The rows cover a missing operand, too few and too many arguments, and a text where %d wants
    // a number. A %K argument has to be a well-formed key path, so brackets, a trailing dot or a
    // leading digit are refused and a key cannot bring in syntax of its own.
    const QList<std::pair<const char*, QVariantList>> cases = {
        {"name ==", {}},
        {"name == %@", {}},
        {"name == %@", {QStringLiteral("a"), QStringLiteral("b")}},
        {"rank == %d", {QStringLiteral("7")}},
        {"%K == 1", {QStringLiteral("name) OR (1 == 1")}},
        {"%K == 1", {QStringLiteral("folder.")}},
        {"%K == 1", {QStringLiteral("1name")}},
        {"(name == 'a'", {}},
        {"name LIKE 'a'", {}},
        {"note CONTAINS[x] 'a'", {}},
        {"name == 'open", {}},
        {"ANY 'a' == 'a'", {}},
    };
    for (const auto& [format, arguments] : cases) {
        const Predicate predicate = Predicate::format(QString::fromUtf8(format), arguments);
        EXPECT_FALSE(predicate.isValid()) << format;
        EXPECT_FALSE(predicate.error().isEmpty()) << format;
    }
}

// Predicate::format is given no model, so a key such as `colour` or `folder.owner` can only be
// found wrong by the fetch, which knows the entity. The first predicate is already invalid and has
// to be reported there as well.
TEST_F(PredicateTest, fetchesReportInvalidPredicatesAndUnknownKeys)
{
    for (const Predicate& predicate :
         {Predicate::format(u"name =="), Predicate::format(u"colour == 'red'"),
          Predicate::format(u"name.length == 1"), Predicate::format(u"folder.owner == nil")}) {
        const auto result = context->fetch(FetchRequest(QStringLiteral("Item"), predicate));
        EXPECT_FALSE(result.ok()) << qPrintable(predicate.predicateFormat());
        EXPECT_FALSE(result.error().isEmpty());
    }
    EXPECT_FALSE(context->fetch(FetchRequest(QStringLiteral("Nothing"))).ok());
    // A to-many relationship has no single value to return, so it is refused, whereas the to-one
    // `folder` can be read this way.
    EXPECT_FALSE(context->fetchValues(FetchRequest(QStringLiteral("Item")), {QStringLiteral("tags")}).ok());
    EXPECT_FALSE(context->fetchValues(FetchRequest(QStringLiteral("Item")), {QStringLiteral("colour")}).ok());
}

TEST_F(PredicateTest, compoundsCombineAndTheTextFormShowsTheBoundValues)
{
    // Holds for every item but c, whose folder has kind 100. That is why joining it to `name ==
    // 'c'` by AND gives nothing, and its negation gives c alone.
    const Predicate active = Predicate::format(u"folder == nil OR folder.kind != %d", {100});
    const Predicate byName = Predicate::format(u"name == %@", {QStringLiteral("c")});
    EXPECT_TRUE(fetchNames(context, Predicate::andPredicate({byName, active})).isEmpty());
    EXPECT_EQ(fetchNames(context, Predicate::orPredicate({byName, Predicate::format(u"rank == 7")})),
              (QStringList{"c", "d"}));
    // Without parts, AND holds for all six items and OR for none, so each can be the start of a
    // list of conditions built up step by step.
    EXPECT_EQ(fetchNames(context, Predicate::andPredicate({})).size(), 6);
    EXPECT_TRUE(fetchNames(context, Predicate::orPredicate({})).isEmpty());
    EXPECT_EQ(fetchNames(context, Predicate::notPredicate(active)), QStringList{"c"});
    // One invalid part makes the whole compound invalid.
    EXPECT_FALSE(Predicate::andPredicate({byName, Predicate::format(u"name ==")}).isValid());

    // The OR part is put in brackets; without them AND would bind tighter and the text would mean
    // something else.
    EXPECT_EQ(Predicate::andPredicate({byName, active}).predicateFormat(),
              QStringLiteral("name == \"c\" AND (folder == nil OR folder.kind != 100)"));
    // The text form must escape the quotes and the backslash, and keep the [cd] options, or it
    // could not be read back as the same predicate.
    const Predicate quoted = Predicate::format(u"note CONTAINS[cd] %@", {QStringLiteral("say \"hi\" \\ OR")});
    const Predicate again = Predicate::format(quoted.predicateFormat());
    ASSERT_TRUE(again.isValid()) << qPrintable(again.error());
    EXPECT_EQ(again.predicateFormat(), quoted.predicateFormat());
    EXPECT_EQ(fetchNames(context, again), fetchNames(context, quoted));
}

} // namespace

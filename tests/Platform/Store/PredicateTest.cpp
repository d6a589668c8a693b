#include "StoreTestSupport.h"

#include "Platform/Store/Predicate.h"
#include "Platform/Store/TextComparison.h"

#include <gtest/gtest.h>

using namespace Platform;
using namespace StoreTest;

namespace {

// Items a..f in two folders and one without; tags on some.
class PredicateTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        work = folder(context, QStringLiteral("Work"), 10);
        trash = folder(context, QStringLiteral("Trash"), 100);
        red = context->insertNewObject(QStringLiteral("Tag"));
        red->setPrimitiveValue(u"label", QStringLiteral("red"));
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
        add(QStringLiteral("E"), nullptr, -1, QStringLiteral("say \"hi\" AND OR"));
        add(QStringLiteral("f"), work, 2, QStringLiteral("résumé")) ->setPrimitiveValue(u"created", QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC));
        a->addToMany(u"tags", red);
    }

    ManagedObject* work = nullptr;
    ManagedObject* trash = nullptr;
    ManagedObject* red = nullptr;
    ManagedObject* a = nullptr;
};

struct Case {
    const char* format;
    QVariantList arguments;
    QStringList expected;
};

TEST_F(PredicateTest, everyFormOfTheLibrarysPredicatesSelectsTheRightObjects)
{
    const QList<Case> cases = {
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
        {"note == %@", {QString()}, {}},                                         // a text, not nil
        {"note != nil", {}, {"a", "b", "d", "E", "f"}},
        {"folder == nil", {}, {"d", "E"}},
        {"folder == %@", {QVariant::fromValue(work)}, {"a", "b", "f"}},
        {"folder.kind != %d", {100}, {"a", "b", "d", "E", "f"}},             // nil != 100 holds
        {"folder == nil OR folder.kind != %d", {100}, {"a", "b", "d", "E", "f"}},
        {"(folder.kind != %d AND created == nil) OR (folder.kind = nil AND created == nil)", {100}, {"a", "b", "d", "E"}},
        {"(rank > 0) AND (folder.kind != %d) AND created == nil", {100}, {"b", "d"}},
        {"NOT (rank > 0)", {}, {"a", "E"}},
        {"!(rank > 0) && name != 'E'", {}, {"a"}},
        {"rank == 0 || rank == 7", {}, {"a", "d"}},
        {"note CONTAINS[c] %@", {QStringLiteral("STRASSE")}, {"a"}},             // full case folding
        {"note CONTAINS[c] %@", {QStringLiteral("σίσυφος")}, {"d"}},             // final sigma
        {"note CONTAINS %@", {QStringLiteral("köln")}, {}},
        {"note CONTAINS[c] %@", {QStringLiteral("KÖLN")}, {"a"}},
        {"note CONTAINS[c] %@", {QStringLiteral("straße NACH")}, {"a"}},
        {"note CONTAINS[c] %@", {QStringLiteral("CRE\u0300ME")}, {"b"}},         // decomposed
        {"note BEGINSWITH[c] %@", {QStringLiteral("STRASSE")}, {"a"}},
        {"note CONTAINS[cd] %@", {QStringLiteral("creme BRULEE")}, {"b"}},
        {"note CONTAINS[d] %@", {QStringLiteral("resume")}, {"f"}},
        {"note CONTAINS[c] %@", {QStringLiteral("resume")}, {}},
        {"note CONTAINS[c] %@", {QStringLiteral("\" AND OR")}, {"E"}},          // bound, not syntax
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
    };
    for (const Case& c : cases) {
        const Predicate predicate = Predicate::format(QString::fromUtf8(c.format), c.arguments);
        ASSERT_TRUE(predicate.isValid()) << c.format << ": " << qPrintable(predicate.error());
        EXPECT_EQ(fetchNames(context, predicate), c.expected) << c.format;
    }
}

TEST_F(PredicateTest, toManyKeysOfTheOtherSideWork)
{
    EXPECT_EQ(fetchNames(context, Predicate::format(u"ANY items == %@", {QVariant::fromValue(a)}), QStringLiteral("Tag"),
                         u"label"),
              QStringList{"red"});
    EXPECT_EQ(fetchNames(context, Predicate::format(u"ANY items.rank > 4"), QStringLiteral("Folder"), u"title"),
              QStringList{"Trash"});
}

TEST(Predicate, badFormatsAndArgumentsAreErrorsWithAMessage)
{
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

TEST_F(PredicateTest, fetchesReportInvalidPredicatesAndUnknownKeys)
{
    for (const Predicate& predicate : {Predicate::format(u"name =="), Predicate::format(u"colour == 'red'"),
                                       Predicate::format(u"name.length == 1"), Predicate::format(u"folder.owner == nil")}) {
        const auto result = context->fetch(FetchRequest(QStringLiteral("Item"), predicate));
        EXPECT_FALSE(result.ok()) << qPrintable(predicate.predicateFormat());
        EXPECT_FALSE(result.error().isEmpty());
    }
    EXPECT_FALSE(context->fetch(FetchRequest(QStringLiteral("Nothing"))).ok());
}

TEST_F(PredicateTest, compoundsCombineAndTheTextFormShowsTheBoundValues)
{
    const Predicate active = Predicate::format(u"folder == nil OR folder.kind != %d", {100});
    const Predicate byName = Predicate::format(u"name == %@", {QStringLiteral("c")});
    EXPECT_TRUE(fetchNames(context, Predicate::andPredicate({byName, active})).isEmpty());
    EXPECT_EQ(fetchNames(context, Predicate::orPredicate({byName, Predicate::format(u"rank == 7")})),
              (QStringList{"c", "d"}));
    EXPECT_EQ(fetchNames(context, Predicate::andPredicate({})).size(), 6);
    EXPECT_TRUE(fetchNames(context, Predicate::orPredicate({})).isEmpty());
    EXPECT_EQ(fetchNames(context, Predicate::notPredicate(active)), QStringList{"c"});
    EXPECT_FALSE(Predicate::andPredicate({byName, Predicate::format(u"name ==")}).isValid());

    EXPECT_EQ(Predicate::andPredicate({byName, active}).predicateFormat(),
              QStringLiteral("name == \"c\" AND (folder == nil OR folder.kind != 100)"));
    const Predicate quoted = Predicate::format(u"note CONTAINS[cd] %@", {QStringLiteral("say \"hi\" \\ OR")});
    const Predicate again = Predicate::format(quoted.predicateFormat());
    ASSERT_TRUE(again.isValid()) << qPrintable(again.error());
    EXPECT_EQ(again.predicateFormat(), quoted.predicateFormat());
    EXPECT_EQ(fetchNames(context, again), fetchNames(context, quoted));
}

} // namespace

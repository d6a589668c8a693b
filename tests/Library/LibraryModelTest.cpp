/*
 * Checks the stored shape of the library and how its typed classes read raw values back. The
 * fixture opens a container on a SQLite file and hands its view context to helpers that insert
 * snippets and categories. The tests then write raw values past the typed setters and read them
 * through the typed getters, or fetch the objects with predicates. Nothing here is saved, so the
 * fetches have to find inserts that are still pending in the context.
 */
#include "Quillet/Library/JtApp.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/JtUser.h"
#include "Quillet/Library/LibraryModel.h"
#include "Quillet/Library/SnippetSelection.h"

#include "Platform/Store/PersistentContainer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>

using namespace Quillet;
using Platform::FetchRequest;
using Platform::Predicate;

namespace {

class LibraryModelTest : public testing::Test {
protected:
    // The container has to be loaded before its view context is used. loadPersistentStore returns
    // something that tests true on failure, hence ASSERT_FALSE here.
    void SetUp() override
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        QDir().mkpath(folder);
        container = std::make_unique<Platform::PersistentContainer>(QStringLiteral("Quillet"), libraryModel());
        Platform::StoreDescription description;
        description.path = QDir(folder).filePath(QStringLiteral("library.sqlite"));
        // The context of this fixture is the only writer of the file, so there are no changes of
        // others to be told about.
        description.remoteChangeNotifications = false;
        ASSERT_FALSE(container->loadPersistentStore(description));
        context = container->viewContext();
    }

    // The snippet comes back unsaved. Without a category argument the relationship is left
    // untouched, so it reads as nil in predicates.
    JtSnippet* snippet(const QString& title, JtCategory* category = nullptr)
    {
        auto* snippet = context->insertNew<JtSnippet>(QStringLiteral("Snippet"));
        snippet->setTitle(title);
        if (category) // no folder at all means the trash
            snippet->setCategory(category);
        return snippet;
    }

    // The source type goes in as a plain number past the typed setter, so a test can use the same
    // number that the predicate text compares with, such as 20.
    JtCategory* category(qint64 sourceType)
    {
        auto* category = context->insertNew<JtCategory>(QStringLiteral("Category"));
        category->setPrimitiveValue(u"sourceType", sourceType);
        return category;
    }

    // A failed fetch is recorded as a test failure and gives an empty list, so the comparison in
    // the caller still runs. A snippet without a stored title appears as an empty string. The
    // request asks for no sort order, and the callers expect the titles in the order of insertion.
    QStringList titles(const Predicate& predicate)
    {
        const auto found = context->fetch(FetchRequest(QStringLiteral("Snippet"), predicate));
        EXPECT_TRUE(found.ok()) << qPrintable(found.error());
        QStringList out;
        for (auto* object : found.valueOr({}))
            out.append(qobject_cast<JtSnippet*>(object)->storedTitle().value_or(QString()));
        return out;
    }

    std::unique_ptr<Platform::PersistentContainer> container;
    // Borrowed from the container above, so it is valid only as long as that lives.
    Platform::ManagedObjectContext* context = nullptr;
};

// The names are what a store on disk is read by, so a rename in the model has to fail here, even
// one that only changes the case in numberOFImagesString. The lists are compared in order too:
// moving a property within its entity fails as well.
TEST_F(LibraryModelTest, entitiesAttributesAndRelationshipsAreNamedAsStored)
{
    const auto model = libraryModel();
    EXPECT_EQ(model->name(), QStringLiteral("Quillet"));
    EXPECT_TRUE(model->error().isEmpty()) << qPrintable(model->error());
    const QList<std::pair<const char*, QStringList>> expected = {
        {"Snippet",
         {"uuid", "title", "titleIsCustom", "abbreviation", "text", "plainText", "formatted", "useCount", "creationDate",
          "modifiedDate", "deletionDate", "numberOFImagesString", "category", "allowedApps", "blockedSnippets"}},
        {"Category",
         {"uuid", "title", "sort", "sourceType", "type", "expansionBehavior", "shortcutKeyCode", "shortcutModifierFlags",
          "creationDate", "modifiedDate", "snippets", "allowedApps", "blockedApps"}},
        {"App", {"bundleID", "name", "type", "allowedCategories", "blockedCategories", "allowedSnippets", "blockedApps"}},
        {"User", {"savedChars", "savedMinutes", "wordsPerMinute"}},
    };
    // The loop looks up only the expected names, so an extra entity in the model would go
    // unnoticed without this count.
    ASSERT_EQ(model->entities().size(), expected.size());
    for (const auto& [name, properties] : expected) {
        const auto* entity = model->entity(QString::fromLatin1(name));
        ASSERT_TRUE(entity) << name;
        EXPECT_EQ(entity->propertyNames(), properties) << name;
    }
}

// The getters must cope with whatever a store holds: a missing value, a value of another type and
// a number outside the enum each give a default instead of an error. One object per entity is
// enough, as the raw values are overwritten step by step.
TEST_F(LibraryModelTest, missingValuesAndValuesOfTheWrongKindReadAsTheFallbacks)
{
    auto* empty = context->insertNew<JtSnippet>(QStringLiteral("Snippet"));
    EXPECT_EQ(empty->uuid(), QString());
    EXPECT_EQ(empty->storedTitle(), std::nullopt);
    EXPECT_FALSE(empty->titleIsCustom());
    EXPECT_EQ(empty->abbreviation(), QString());
    EXPECT_EQ(empty->text(), std::nullopt);
    EXPECT_EQ(empty->formatted(), SnippetType::plainText);
    EXPECT_EQ(empty->useCount(), 0);
    EXPECT_EQ(empty->deletionDate(), std::nullopt);
    EXPECT_EQ(empty->numberOFImagesString(), QString());
    EXPECT_EQ(empty->category(), nullptr);

    // The kind of the value counts as well as its content: the number 1 reads as formatted, while
    // the string "1" reads as plain text. The numbers 3 and -1 match no case and fall back in the
    // same way.
    const QList<std::pair<QVariant, SnippetType>> formatted = {
        {qint64(8), SnippetType::code},      {qint64(2), SnippetType::image},
        {qint64(1), SnippetType::formatted}, {qint64(3), SnippetType::plainText},
        {qint64(-1), SnippetType::plainText}, {QStringLiteral("1"), SnippetType::plainText},
        {QVariant(), SnippetType::plainText},
    };
    for (const auto& [stored, type] : formatted) {
        empty->setPrimitiveValue(u"formatted", stored);
        EXPECT_EQ(empty->formatted(), type) << qPrintable(stored.toString());
    }
    empty->setPrimitiveValue(u"useCount", QStringLiteral("many"));
    empty->setPrimitiveValue(u"abbreviation", qint64(5));
    empty->setPrimitiveValue(u"titleIsCustom", QStringLiteral("yes"));
    EXPECT_EQ(empty->useCount(), 0);
    EXPECT_EQ(empty->abbreviation(), QString());
    EXPECT_FALSE(empty->titleIsCustom());

    auto* folder = context->insertNew<JtCategory>(QStringLiteral("Category"));
    EXPECT_EQ(folder->title(), QStringLiteral("Untitled"));
    EXPECT_EQ(folder->sort(), 0);
    EXPECT_EQ(folder->sourceType(), SourceType::General);
    EXPECT_EQ(folder->expansionBehavior(), ExpansionBehavior::AllApplications);
    EXPECT_EQ(folder->shortcutKeyCode(), std::nullopt);
    // The text "20" is not converted to the number 20, so the folder still reads as General.
    folder->setPrimitiveValue(u"sourceType", QStringLiteral("20"));
    folder->setPrimitiveValue(u"expansionBehavior", qint64(5));
    // The flags are stored signed but read unsigned. The bits are kept, so -1, with all 64 bits
    // set, comes back as 18446744073709551615 and not as a fallback.
    folder->setPrimitiveValue(u"shortcutModifierFlags", qint64(-1));
    EXPECT_EQ(folder->sourceType(), SourceType::General);
    EXPECT_EQ(folder->expansionBehavior(), ExpansionBehavior::AllApplications);
    EXPECT_EQ(folder->shortcutModifierFlags(), std::numeric_limits<quint64>::max());

    // A missing type reads as a folder and 0 is stored.
    EXPECT_EQ(folder->type(), CategoryType::Folder);
    // The getter just called has a side effect on the object, so the raw value has to be looked at
    // after type(), not before it.
    EXPECT_EQ(folder->primitiveValue(u"type"), QVariant(qint64(0)));
    folder->setPrimitiveValue(u"type", qint64(100));
    EXPECT_EQ(folder->type(), CategoryType::Trash);

    auto* user = context->insertNew<JtUser>(QStringLiteral("User"));
    EXPECT_EQ(user->savedChars(), 0);
    EXPECT_EQ(user->savedMinutes(), 0.0);
    // An integer in the floating-point attribute is not a wrong kind: 3 is widened to 3.0 instead
    // of falling back to 0.0.
    user->setPrimitiveValue(u"savedMinutes", qint64(3));
    EXPECT_EQ(user->savedMinutes(), 3.0);
}

// The getter returns an empty string for a missing and for an empty abbreviation alike, so only
// the raw value can show that the setter cleared the attribute.
TEST_F(LibraryModelTest, anEmptyAbbreviationIsStoredAsMissing)
{
    JtSnippet* s = snippet(QStringLiteral("a"));
    s->setAbbreviation(QStringLiteral("exa"));
    EXPECT_EQ(s->primitiveValue(u"abbreviation"), QVariant(QStringLiteral("exa")));
    s->setAbbreviation(QString());
    EXPECT_FALSE(s->primitiveValue(u"abbreviation").isValid());
}

// The five snippets cover the combinations of no folder, ordinary folder, source type 20 and a
// deletion date. The text form drops both deleted snippets and both in the shared category. The
// ready-made predicate lets "trashed" through, so the two are not interchangeable.
TEST_F(LibraryModelTest, theActiveSnippetsConstantsLeaveOutTheTrashAndThePublicSection)
{
    JtCategory* general = category(0);
    JtCategory* shared = category(20);
    snippet(QStringLiteral("loose"));
    snippet(QStringLiteral("in folder"), general);
    snippet(QStringLiteral("trashed"))->setDeletionDate(QDateTime::currentDateTimeUtc());
    snippet(QStringLiteral("public"), shared);
    snippet(QStringLiteral("public trashed"), shared)->setDeletionDate(QDateTime::currentDateTimeUtc());

    // The exact text matters because callers join it to conditions of their own, as the lookup
    // below does. The nil test lets "loose" through, which has no category to take a source type
    // from, and the parentheses around the OR keep it from spreading over the joined conditions.
    EXPECT_EQ(activeSnippetsPredicateFormat(),
              QStringLiteral("(deletionDate == nil AND (category == nil OR category.sourceType != 20))"));
    EXPECT_EQ(titles(Predicate::format(activeSnippetsPredicateFormat())), (QStringList{"loose", "in folder"}));
    EXPECT_EQ(titles(activeSnippetsPredicate()), (QStringList{"loose", "in folder", "trashed"}));
    // This only parses the joined text with its one argument; no fetch is made with it.
    const Predicate lookup = Predicate::format(QStringLiteral("(abbreviation == %@) AND ") + activeSnippetsPredicateFormat(),
                                               {QStringLiteral("x")});
    ASSERT_TRUE(lookup.isValid()) << qPrintable(lookup.error());
}

// These constants need no store, so this is a plain TEST without the fixture.
TEST(SnippetConstants, separatorsAndPlainTextTypes)
{
    const QSet<QChar>& separators = abbreviationSeparatorCharacters();
    EXPECT_EQ(separators.size(), 2);
    EXPECT_TRUE(separators.contains(QChar(u' ')));
    // The no-break space counts as a separator like the ordinary one, while tab and newline do
    // not.
    EXPECT_TRUE(separators.contains(QChar(0x00A0)));
    EXPECT_FALSE(separators.contains(QChar(u'\t')));
    EXPECT_FALSE(separators.contains(QChar(u'\n')));
    EXPECT_EQ(plainTextTypes(), (QList<SnippetType>{SnippetType::plainText, SnippetType::code}));
    EXPECT_EQ(title(SnippetType::code), QStringLiteral("Code"));
    EXPECT_EQ(symbolName(SnippetType::image), QStringLiteral("photo"));
}

// Only the folder's side of the link is set. The app must list the folder without being told, and
// the allowed relationship, a separate pair, must stay empty.
TEST_F(LibraryModelTest, appsAndFoldersListEachOtherBothWays)
{
    auto* folder = category(10);
    auto* app = context->insertNew<JtApp>(QStringLiteral("App"));
    app->setBundleID(QStringLiteral("org.example.Editor"));
    app->setType(10);
    folder->addToMany(u"blockedApps", app);
    EXPECT_EQ(app->blockedCategories(), QList<JtCategory*>{folder});
    EXPECT_TRUE(app->allowedCategories().isEmpty());
    // The link can also be queried from the app's side while both objects are still unsaved.
    const auto found = context->fetch(FetchRequest(QStringLiteral("App"),
                                                   Predicate::format(u"ANY blockedCategories == %@", {QVariant::fromValue(folder)})));
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(found->size(), 1);
}

} // namespace

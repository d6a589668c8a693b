/*
 * Checks that lookups of abbreviations, blocked applications and folder rules match the current
 * records of a real SQLite store in a temporary folder. The fixture opens the store, and its
 * helpers insert records into the view context on which each test builds its library. Tests that
 * change records afterwards call processPendingChanges() or save() before they ask again, since
 * that is when the library learns of the change. What the library keeps in memory must therefore
 * never outlive the records it came from.
 */
#include "Quillet/Expansion/StoreExpansionLibrary.h"

#include "Platform/Store/PersistentContainer.h"
#include "Quillet/Library/JtApp.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/LibraryModel.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace Quillet;

namespace {

// The temporary folder is declared before the container, so the store is closed before its folder
// is removed. The context belongs to the container and is null until SetUp() has run.
class StoreExpansionLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::StoreDescription description;
        description.path = QDir(m_folder.path()).filePath(QStringLiteral("library.sqlite"));
        description.remoteChangeNotifications = false;
        // The call returns an error, so a false value means success, as with save() below. A fatal
        // failure in SetUp() also keeps the test body from running with a null context.
        ASSERT_FALSE(m_container.loadPersistentStore(description));
        context = m_container.viewContext();
    }

    // The record is inserted but not saved. Tests that need it in the store file call save()
    // themselves.
    JtSnippet* snippet(const QString& abbreviation, JtCategory* folder = nullptr)
    {
        auto* s = context->insertNew<JtSnippet>(QStringLiteral("Snippet"));
        s->setAbbreviation(abbreviation);
        s->setPlainText(QStringLiteral("text of ") + abbreviation);
        // A snippet without a folder is in the trash; these stay outside any folder.
        if (folder)
            s->setCategory(folder);
        return s;
    }
    JtCategory* folder(ExpansionBehavior rule, SourceType source = SourceType::General)
    {
        auto* c = context->insertNew<JtCategory>(QStringLiteral("Category"));
        c->setPrimitiveValue(u"expansionBehavior", qint64(rule));
        c->setPrimitiveValue(u"sourceType", qint64(source));
        return c;
    }
    JtApp* app(const QString& id, qint64 type)
    {
        auto* a = context->insertNew<JtApp>(QStringLiteral("App"));
        a->setBundleID(id);
        a->setType(type);
        return a;
    }

    QTemporaryDir m_folder;
    Platform::PersistentContainer m_container{QStringLiteral("Quillet"), libraryModel()};
    Platform::ManagedObjectContext* context = nullptr;
};

} // namespace

TEST_F(StoreExpansionLibraryTest, findsOnlyActiveSnippetsByTheExactAbbreviation)
{
    JtSnippet* live = snippet(QStringLiteral("sig"));
    snippet(QStringLiteral("old"))->setDeletionDate(QDateTime::currentDateTimeUtc());
    snippet(QStringLiteral("pub"), folder(ExpansionBehavior::AllApplications, SourceType::Public));
    StoreExpansionLibrary library(context);
    EXPECT_EQ(library.activeSnippet(QStringLiteral("sig")), live->objectID());
    // Each miss has its own reason: "Sig" differs in case, "si" is only a beginning, "old" has a
    // deletion date, "pub" lies in a folder with a public source, and the empty string matches
    // nothing.
    for (const char* missing : {"Sig", "si", "old", "pub", ""})
        EXPECT_FALSE(library.activeSnippet(QString::fromUtf8(missing))) << missing;

    const auto content = library.content(live->objectID());
    ASSERT_TRUE(content);
    EXPECT_EQ(content->text.string(), QStringLiteral("text of sig"));
    library.incrementUseCount(live->objectID());
    // The count is visible on the same object at once, without a save or a new fetch.
    EXPECT_EQ(live->useCount(), 1);
}

TEST_F(StoreExpansionLibraryTest, readsTheExclusionListAndTheFolderRules)
{
    // The type decides and not the mere presence of a record: type 0 blocks the application, type
    // 10 does not.
    app(QStringLiteral("org.example.Excluded"), 0);
    JtApp* listed = app(QStringLiteral("org.example.Listed"), 10);
    StoreExpansionLibrary library(context);
    EXPECT_TRUE(library.isBlocked(QStringLiteral("org.example.Excluded")));
    EXPECT_FALSE(library.isBlocked(QStringLiteral("org.example.Listed")));

    using B = ExpansionBehavior;
    struct Case {
        B rule;
        bool listed;
        bool allows;
    };
    // An empty list means opposite things under the two list rules. With nothing listed,
    // AllApplicationsWithExeption allows the application and OnlyTheseApplications refuses it.
    for (const Case c :
         {Case{B::AllApplications, true, true}, Case{B::AllApplicationsWithExeption, false, true},
          Case{B::AllApplicationsWithExeption, true, false}, Case{B::OnlyTheseApplications, true, true},
          Case{B::OnlyTheseApplications, false, false}, Case{B::Disabled, false, false}}) {
        SCOPED_TRACE(int(c.rule));
        JtCategory* category = folder(c.rule);
        // Each rule reads its own list. In the AllApplications case the application is put on the
        // blocked list and is still allowed, so that rule must ignore the list.
        if (c.listed)
            category->addToMany(c.rule == B::OnlyTheseApplications ? u"allowedApps" : u"blockedApps", listed);
        EXPECT_EQ(library.folderAllows(snippet(QStringLiteral("x"), category)->objectID(),
                                       QStringLiteral("org.example.Listed")),
                  c.allows);
    }
    // Without a folder there is no rule to apply, so the snippet is allowed.
    EXPECT_TRUE(
        library.folderAllows(snippet(QStringLiteral("y"))->objectID(), QStringLiteral("org.example.Listed")));
}

TEST_F(StoreExpansionLibraryTest, knowsTheLastCharactersOfTheAbbreviationsAndFollowsChanges)
{
    snippet(QStringLiteral("abc"));
    // The emoji and its skin tone are two code points in four UTF-16 units, but one character to
    // the user. Taking the last QChar would give half a surrogate pair.
    snippet(QStringLiteral("x👍🏽"));
    StoreExpansionLibrary library(context);
    QStringList last = library.lastCharactersOfAbbreviations();
    // Sorted because the test does not rely on the order of the answer.
    last.sort();
    EXPECT_EQ(last, (QStringList{QStringLiteral("c"), QStringLiteral("👍🏽")}));
    JtSnippet* added = snippet(QStringLiteral("new!"));
    // The snippet was added after the library was built. This makes the context report it now,
    // without a save.
    context->processPendingChanges();
    EXPECT_TRUE(library.lastCharactersOfAbbreviations().contains(QStringLiteral("!")));
    added->setAbbreviation(QStringLiteral("new?")); // before its first save
    ASSERT_FALSE(context->save());
    last = library.lastCharactersOfAbbreviations();
    // The rename must replace the old entry, not add to it: "new!" was the only abbreviation
    // ending in "!", so that character has to go.
    EXPECT_TRUE(last.contains(QStringLiteral("?")) && !last.contains(QStringLiteral("!")));
    added->setDeletionDate(QDateTime::currentDateTimeUtc());
    context->processPendingChanges();
    EXPECT_FALSE(library.lastCharactersOfAbbreviations().contains(QStringLiteral("?")));
}

TEST_F(StoreExpansionLibraryTest, followsEachChangeOfAnAbbreviationsHolder)
{
    JtCategory* general = folder(ExpansionBehavior::AllApplications);
    JtSnippet* first = snippet(QStringLiteral("dup"), general);
    JtSnippet* second = snippet(QStringLiteral("dup"), general);
    ASSERT_FALSE(context->save());
    StoreExpansionLibrary library(context);
    // Prepared before the first change, so the steps below test how the library follows changes
    // and not a first reading.
    library.prepare();
    // Either snippet may answer for the shared abbreviation. The test asks which one does and
    // names the two by that, instead of relying on an order.
    const auto holder = library.activeSnippet(QStringLiteral("dup"));
    ASSERT_TRUE(holder);
    JtSnippet* answering = *holder == first->objectID() ? first : second;
    JtSnippet* other = answering == first ? second : first;

    // The last two fields are the expected answers for "dup" and "new" after the change, with
    // nullopt for no answer.
    struct Step {
        const char* name;
        std::function<void()> change;
        std::optional<Platform::ObjectID> dup;
        std::optional<Platform::ObjectID> renamed;
    };
    // The steps build on each other, so their order matters. After the first two, "dup" has no
    // active holder and "new" belongs to the other snippet. The two folder steps then hide it and
    // bring it back without touching the snippet itself, so the library must follow changes of
    // folders as well.
    const Step steps[] = {
        {"the answering holder goes to the trash: the other answers",
         [&] { answering->setDeletionDate(QDateTime::currentDateTimeUtc()); }, other->objectID(),
         std::nullopt},
        {"the other takes another abbreviation", [&] { other->setAbbreviation(QStringLiteral("new")); },
         std::nullopt, other->objectID()},
        {"its folder goes public",
         [&] { general->setPrimitiveValue(u"sourceType", qint64(SourceType::Public)); }, std::nullopt,
         std::nullopt},
        {"and back", [&] { general->setPrimitiveValue(u"sourceType", qint64(SourceType::General)); },
         std::nullopt, other->objectID()},
        {"the first comes back from the trash", [&] { answering->setDeletionDate(std::nullopt); },
         answering->objectID(), other->objectID()},
        {"the other is deleted", [&] { context->deleteObject(other); }, answering->objectID(), std::nullopt},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        context->processPendingChanges();
        EXPECT_EQ(library.activeSnippet(QStringLiteral("dup")), step.dup);
        EXPECT_EQ(library.activeSnippet(QStringLiteral("new")), step.renamed);
    }
    // Only "dup" is left at the end, which gives the one last character "p" and the length 3.
    EXPECT_EQ(library.lastCharactersOfAbbreviations(), QStringList{QStringLiteral("p")});
    EXPECT_EQ(library.longestAbbreviation(), 3);
}

TEST_F(StoreExpansionLibraryTest, keptAnswersForAnApplicationFollowItsRecords)
{
    const QString editor = QStringLiteral("org.example.Editor");
    JtCategory* only = folder(ExpansionBehavior::OnlyTheseApplications);
    JtSnippet* member = snippet(QStringLiteral("abc"), only);
    ASSERT_FALSE(context->save());
    StoreExpansionLibrary library(context);
    // Both questions are asked before any record for the editor exists. If the library kept these
    // answers after the records arrive, the checks below would fail.
    EXPECT_FALSE(library.isBlocked(editor));
    EXPECT_FALSE(library.folderAllows(member->objectID(), editor));

    // One application gets two records. The type 0 record blocks it everywhere, while the type 10
    // record puts it on the folder's list, and the two answers do not affect each other.
    JtApp* listed = app(editor, 0);
    only->addToMany(u"allowedApps", app(editor, 10));
    ASSERT_FALSE(context->save());
    EXPECT_TRUE(library.isBlocked(editor));
    EXPECT_TRUE(library.folderAllows(member->objectID(), editor));

    context->deleteObject(listed);
    // The editor is still on the allowed list, but Disabled refuses it all the same. Neither this
    // nor the deletion is saved, so unsaved changes must count too.
    only->setPrimitiveValue(u"expansionBehavior", qint64(ExpansionBehavior::Disabled));
    context->processPendingChanges();
    EXPECT_FALSE(library.isBlocked(editor));
    EXPECT_FALSE(library.folderAllows(member->objectID(), editor));
}

TEST_F(StoreExpansionLibraryTest, readsTheAbbreviationsOnAWorkerAndAnswersFromTheStoreMeanwhile)
{
    JtSnippet* renamed = snippet(QStringLiteral("abc"));
    JtSnippet* kept = snippet(QStringLiteral("xyz"));
    // Saved first, because the worker reads from the store, where inserts still pending in the
    // view context would be missing.
    ASSERT_FALSE(context->save());
    StoreExpansionLibrary library(context);
    library.prepareInBackground(&m_container);
    // Whether the index is in yet or not, the answers are the same.
    EXPECT_EQ(library.activeSnippet(QStringLiteral("abc")), renamed->objectID());
    renamed->setAbbreviation(QStringLiteral("abd"));
    // The rename may arrive while the worker is still reading, and it is not saved. The worker may
    // then bring back "abc", so the newer change has to win over its result.
    context->processPendingChanges();
    // Runs the event loop while waiting, so that a result from the worker can be delivered. It
    // returns as soon as the index is in, or fails after 10 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return library.isPrepared(); }, 10000));
    EXPECT_FALSE(library.activeSnippet(QStringLiteral("abc")));
    EXPECT_EQ(library.activeSnippet(QStringLiteral("abd")), renamed->objectID());
    EXPECT_EQ(library.activeSnippet(QStringLiteral("xyz")), kept->objectID());
    EXPECT_EQ(library.lastCharactersOfAbbreviations(),
              (QStringList{QStringLiteral("d"), QStringLiteral("z")}));
}

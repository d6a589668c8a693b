/*
 * Checks folders and fixed entries: their stored values, the snippets they list and count, their
 * searches, shortcuts and application rules, and how the controller finds, makes and merges them.
 * Most tests build folders and snippets with the helpers of the fixture and then compare titles or
 * pointers. The manual clock gives records different ages where the newest one has to win. Search
 * scopes come from the shared settings, so a test sets them before it builds a predicate.
 */
#include "LibraryFixture.h"

#include "Quillet/Library/JtApp.h"
#include "Quillet/Preferences/SearchScopes.h"
#include "Quillet/Preferences/SettingsController.h"

#include "tests/support/StderrCapture.h"

using namespace Quillet;
using QuilletTest::LibraryFixture;

namespace {

class FoldersTest : public LibraryFixture {
protected:
    // Sorted by title, so that a result can be compared with a fixed list whatever the order in
    // which the snippets were made.
    QStringList titles(const Platform::Predicate& predicate)
    {
        QStringList out;
        const auto found = context->fetch(
            Platform::FetchRequest(QStringLiteral("Snippet"), predicate, {{QStringLiteral("title"), true}}));
        for (auto* object : found.value())
            out.append(qobject_cast<JtSnippet*>(object)->title());
        return out;
    }
};

TEST_F(FoldersTest, fixedEntriesShowTheirTypeAndMissingValuesAreRepaired)
{
    JtCategory* trash = controller->fetchOrCreateCategory(CategoryType::Trash);
    // A fixed entry takes its shown title from its type. The given one is stored, but title() does
    // not return it.
    trash->setTitle(QStringLiteral("Bin"));
    EXPECT_EQ(trash->title(), QStringLiteral("Trash"));
    EXPECT_EQ(trash->storedTitle(), QStringLiteral("Bin"));

    // Inserted without the folder() helper, so neither type, title nor section has been set.
    // Reading them gives defaults, and the stored type is then 0, the number of Folder.
    auto* bare = context->insertNew<JtCategory>(QStringLiteral("Category"));
    EXPECT_EQ(bare->type(), CategoryType::Folder);
    EXPECT_EQ(bare->primitiveValue(u"type"), QVariant(qint64(0)));
    EXPECT_EQ(bare->title(), QStringLiteral("Untitled"));
    EXPECT_EQ(bare->sourceName(), QStringLiteral("General"));

    JtCategory* work = folder(QStringLiteral("Work"));
    const auto date = work->modifiedDate();
    // Time moves on, so a new modification date would differ from the old one. Setting values that
    // change nothing must leave the date alone.
    clock->advance(1);
    work->setTitle(QStringLiteral("Work"));
    work->setType(CategoryType::Folder);
    work->setExpansionBehavior(ExpansionBehavior::Disabled);
    EXPECT_EQ(work->modifiedDate(), date);
}

TEST(FolderEnumerations, rawValuesAndTitles)
{
    EXPECT_FALSE(fromRawValue<ExpansionBehavior>(5));
    EXPECT_FALSE(fromRawValue<SourceType>(-10));
    // The numbers have gaps: 100 is the Trash, but 1 belongs to no type and gives an empty result.
    EXPECT_EQ(fromRawValue<CategoryType>(100), CategoryType::Trash);
    EXPECT_FALSE(fromRawValue<CategoryType>(1));
    // The title ends with the single ellipsis character, not with three dots.
    EXPECT_EQ(title(ExpansionBehavior::AllApplicationsWithExeption), QStringLiteral("All Applications, except\u2026"));
    EXPECT_EQ(title(CategoryType::Macros), QStringLiteral("Labeled Macros"));
    EXPECT_EQ(systemImage(CategoryType::Code), QStringLiteral("chevron.left.forwardslash.chevron.right"));
    EXPECT_EQ(title(SourceType::Public), QStringLiteral("Public"));
}

TEST_F(FoldersTest, countsAreKeptUntilRefreshed)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    snippet(QStringLiteral("a"))->setCategory(work);
    // The first reading keeps the count 1. The second snippet does not show until
    // refreshCategories() makes the folder count again.
    EXPECT_EQ(work->numberOfSnippets(), 1);
    snippet(QStringLiteral("b"))->setCategory(work);
    EXPECT_EQ(work->numberOfSnippets(), 1);
    controller->refreshCategories(work);
    EXPECT_EQ(work->numberOfSnippets(), 2);
}

// The sidebar counts every folder it shows: the count is the store's, and the snippets stay
// faults (with a large library, filling them would keep their values in memory).
TEST_F(FoldersTest, aFolderCountsItsLiveSnippetsWithoutFillingThem)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    QList<JtSnippet*> members;
    for (int i = 0; i < 3; ++i) {
        members.append(snippet(QStringLiteral("s%1").arg(i)));
        members.last()->setCategory(work);
    }
    // A snippet with a deletion date still belongs to its folder but is not counted, so 3 members
    // give 2.
    members[2]->setDeletionDate(now());
    // This save() returns an error, so an empty result means success, unlike the save() of the
    // controller, which returns true.
    ASSERT_FALSE(context->save());
    // Turned into faults after the save, when their values are in the store. If counting filled
    // them, the isFault() checks below would fail.
    for (JtSnippet* member : std::as_const(members))
        ASSERT_TRUE(context->refreshObject(member));
    EXPECT_EQ(work->numberOfSnippets(), 2);
    for (JtSnippet* member : std::as_const(members))
        EXPECT_TRUE(member->isFault());
    members[0]->setCategory(nullptr); // not saved yet: counted as it is in memory
    // Without this the kept count of 2 would be returned. Of the three, one has now left the
    // folder and one is in the trash, which leaves 1.
    controller->refreshCategories(work);
    EXPECT_EQ(work->numberOfSnippets(), 1);
}

TEST_F(FoldersTest, shortcutsAreRegisteredOnceBothNumbersAreThereAndRemovedWhenCleared)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    work->setShortcutKeyCode(12);
    work->setShortcutKeyCode(12); // unchanged: nothing
    EXPECT_EQ(shortcuts.registered.size(), 1);
    // Sets both numbers in one call, and the combined value can then be read from the cache.
    work->setShortcutValue(KeyboardShortcut{12, 0x100000});
    EXPECT_EQ(work->shortcutModifierFlags(), quint64(0x100000));
    EXPECT_TRUE(work->cachedShortcutValue());
    // Emptied here, so that an entry found at the end comes from clearing the shortcut and not
    // from an earlier change.
    shortcuts.unregistered.clear();
    work->setShortcutValue(std::nullopt);
    EXPECT_FALSE(work->shortcutKeyCode());
    EXPECT_FALSE(work->shortcutModifierFlags());
    EXPECT_FALSE(work->cachedShortcutValue());
    EXPECT_FALSE(shortcuts.unregistered.isEmpty());
}

TEST_F(FoldersTest, eachEntrySelectsItsSnippets)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    JtCategory* shared = folder(QStringLiteral("Shared"), CategoryType::Folder, SourceType::Public);
    JtSnippet* plain = snippet(QStringLiteral("plain"));
    plain->setCategory(work);
    JtSnippet* code = snippet(QStringLiteral("code"), SnippetType::code);
    code->setCategory(controller->fetchOrCreateCategory(CategoryType::AllSnippets));
    // One use is enough for Popular. The other snippets have none and stay out of it.
    code->incrementUseCount();
    JtSnippet* trashed = snippet(QStringLiteral("trashed"));
    controller->moveSnippetsToTrash({trashed});
    JtSnippet* loose = snippet(QStringLiteral("loose"), SnippetType::formatted);
    loose->setDeletionDate(std::nullopt); // no folder and not in the trash
    snippet(QStringLiteral("public"))->setCategory(shared);

    // The titles are in the order that titles() sorts them. A trashed snippet appears in the Trash
    // alone, while one without a folder is still listed under All Snippets and under its type.
    // Snippets of the Public section count there as well.
    const struct {
        CategoryType type;
        QStringList titles;
    } cases[] = {
        {CategoryType::AllSnippets, {"code", "loose", "plain", "public"}},
        {CategoryType::Macros, {}},
        {CategoryType::Popular, {"code"}},
        {CategoryType::PlainText, {"plain", "public"}},
        {CategoryType::Formatted, {"loose"}},
        {CategoryType::Code, {"code"}},
        {CategoryType::Trash, {"trashed"}},
    };
    for (const auto& c : cases) {
        JtCategory* entry = controller->fetchOrCreateCategory(c.type);
        EXPECT_EQ(titles(entry->snippetsPredicate()), c.titles) << int(c.type);
    }
    EXPECT_EQ(titles(work->snippetsPredicate()), QStringList{"plain"});
    EXPECT_EQ(controller->fetchOrCreateCategory(CategoryType::Popular)->numberOfSnippets(), 1); // as listed
    // The Trash counts its deleted snippets, which an ordinary folder leaves out.
    EXPECT_EQ(controller->fetchOrCreateCategory(CategoryType::Trash)->numberOfSnippets(), 1);
}

TEST_F(FoldersTest, searchesUseTheChosenScopesAndTheUntrimmedText)
{
    JtCategory* all = controller->fetchOrCreateCategory(CategoryType::AllSnippets);
    JtSnippet* a = snippet(QStringLiteral("Hello world"));
    a->setCategory(all);
    JtSnippet* b = snippet(QStringLiteral("other"));
    b->setCategory(all);
    // Here "world" is only in the abbreviation, so the number of results tells which scopes were
    // searched.
    b->setAbbreviation(QStringLiteral("xworld"));
    SettingsController& settings = SettingsController::shared();
    settings.setSearchScopes(SearchScopes::text);
    // Case does not matter: "WORLD" finds "Hello world", but not the abbreviation, which is
    // outside the chosen scope.
    EXPECT_EQ(titles(all->searchPredicate(QStringLiteral("WORLD"))), QStringList{"Hello world"});
    // A search of blanks alone counts as no search and lists both snippets.
    EXPECT_EQ(titles(all->searchPredicate(QStringLiteral("   "))).size(), 2);
    // The leading blank is part of the search, and no text has a blank before "Hello".
    EXPECT_TRUE(titles(all->searchPredicate(QStringLiteral(" Hello"))).isEmpty());
    settings.setSearchScopes(SearchScopes::text.unite(SearchScopes::abbreviation));
    EXPECT_EQ(titles(all->searchPredicate(QStringLiteral("world"))).size(), 2);
    // A bit of no known scope is logged; the known ones still apply.
    settings.setSearchScopes(SearchScopes(8 | 4));
    // The capture starts after the scopes are set, so the message has to come from building the
    // predicate.
    QuilletTest::StderrCapture log;
    EXPECT_EQ(titles(all->searchPredicate(QStringLiteral("Hello"))), QStringList{"Hello world"});
    EXPECT_TRUE(log.text().contains(QStringLiteral("ERROR: #rhjgkj - ")));
}

TEST_F(FoldersTest, theApplicationRuleOfAFolder)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    JtApp* editor = JtApp::fetchOrCreate(QStringLiteral("org.example.Editor"), true, context);
    // The editor is in both lists, so each behavior has to pick the right one: the exception rule
    // reads the blocked list and gives false, the only-these rule reads the allowed list and gives
    // true.
    work->addToMany(u"blockedApps", editor);
    work->addToMany(u"allowedApps", editor);
    const QString editorId = QStringLiteral("org.example.Editor"), other = QStringLiteral("org.example.Other");
    const struct {
        ExpansionBehavior behavior;
        bool inEditor, elsewhere;
    } cases[] = {
        {ExpansionBehavior::AllApplications, true, true},
        {ExpansionBehavior::AllApplicationsWithExeption, false, true},
        {ExpansionBehavior::OnlyTheseApplications, true, false},
        {ExpansionBehavior::Disabled, false, false},
    };
    for (const auto& c : cases) {
        work->setExpansionBehavior(c.behavior);
        EXPECT_EQ(work->allowsExpansion(editorId), c.inEditor);
        EXPECT_EQ(work->allowsExpansion(other), c.elsewhere);
        EXPECT_TRUE(work->allowsExpansion(QString())); // no id known: not limited
    }
    // A snippet without a folder has no rule to limit it.
    EXPECT_TRUE(folderAllowsExpansion(snippet(QStringLiteral("loose")), editorId));
}

TEST_F(FoldersTest, theFoldersListPutsAllSnippetsFirst)
{
    JtCategory* b = folder(QStringLiteral("B"));
    // By sort number alone B would come first with -5 and All Snippets last with 99. The expected
    // order shows that All Snippets is put in front regardless.
    b->setSort(-5);
    folder(QStringLiteral("A"));
    controller->fetchOrCreateCategory(CategoryType::Trash);
    JtCategory* all = controller->fetchOrCreateCategory(CategoryType::AllSnippets);
    all->setSort(99);
    const auto list = JtCategory::foldersFetchRequest(context);
    // A, B and All Snippets. The Trash exists too, but is not part of this list.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.first(), all);
}

TEST_F(FoldersTest, fixedEntriesAreFoundOrMadeOnce)
{
    JtCategory* trash = controller->fetchOrCreateCategory(CategoryType::Trash);
    ASSERT_TRUE(trash);
    EXPECT_EQ(trash->sourceType(), SourceType::General);
    EXPECT_TRUE(trash->uuid());
    EXPECT_TRUE(trash->creationDate());
    EXPECT_EQ(controller->fetchOrCreateCategory(CategoryType::Trash), trash);
    EXPECT_EQ(controller->fetchCategoryWithUUID(*trash->uuid()), trash);

    JtCategory* older = controller->fetchOrCreateCategory(CategoryType::AllSnippets);
    clock->advance(5);
    // Made past the controller, which would have returned the existing entry. Of two entries of
    // the same type, the later one is returned.
    JtCategory* newer = folder(QString(), CategoryType::AllSnippets, SourceType::General);
    EXPECT_EQ(controller->fetchOrCreateCategory(CategoryType::AllSnippets), newer);
    EXPECT_NE(older, newer);
}

TEST_F(FoldersTest, importCategoriesCompareTheValueAsPlainText)
{
    JtCategory* work = controller->fetchOrCreateImportCategory(QStringLiteral("title"), true, QStringLiteral("Work"));
    ASSERT_TRUE(work);
    EXPECT_FALSE(context->hasChanges()); // saved at once
    EXPECT_EQ(controller->fetchOrCreateImportCategory(QStringLiteral("title"), true, QStringLiteral("Work")), work);
    EXPECT_EQ(work->sourceType(), SourceType::Folders);
    // Put into the text of a predicate, this value would end the quoted string and match "Work"
    // through the second condition. The empty result shows that it is compared as one string.
    EXPECT_FALSE(controller->fetchOrCreateImportCategory(QStringLiteral("title"), false,
                                                         QStringLiteral("x\" OR title != \"")));
}

TEST_F(FoldersTest, newFoldersGetTheFirstFreeUntitledTitle)
{
    const QString untitled = QStringLiteral("Untitled");
    // In the second case "Untitled" and "Untitled 2" are taken, so the new folder becomes
    // "Untitled 3".
    const QList<std::pair<QStringList, QString>> cases{
        {{}, untitled},
        {{untitled, untitled + QStringLiteral(" 2")}, untitled + QStringLiteral(" 3")},
        {{untitled, untitled + QStringLiteral(" 21")}, untitled + QStringLiteral(" 3")},
    };
    for (const auto& [existing, expected] : cases) {
        // Categories of the case before are deleted first, otherwise their titles would still be
        // taken.
        const auto old = context->fetch(Platform::FetchRequest(QStringLiteral("Category")));
        for (auto* object : old.value())
            context->deleteObject(object);
        for (const QString& title : existing)
            folder(title);
        JtCategory* made = controller->createFolder({});
        EXPECT_EQ(made->title(), expected);
        EXPECT_EQ(made->sourceType(), SourceType::Folders);
    }
}

TEST_F(FoldersTest, aFolderFromTrashedSnippetsLeavesThemInTheTrash)
{
    JtSnippet* a = snippet(QStringLiteral("a"));
    JtSnippet* b = snippet(QStringLiteral("b"));
    controller->moveSnippetsToTrash({a, b});
    // The snippets change folder but keep their deletion dates. The new folder is also selected
    // and opened for editing as a new one, which the recording view models show.
    JtCategory* made = controller->addFolder({a, b});
    EXPECT_EQ(made->snippets().size(), 2);
    EXPECT_TRUE(a->deletionDate());
    EXPECT_EQ(models.category, made);
    EXPECT_EQ(models.edited, made);
    EXPECT_TRUE(models.editedIsNew);
}

TEST_F(FoldersTest, deduplicationKeepsTheNewestAndTheTrashClocks)
{
    // The three Trash entries are made ten seconds apart, and the newest is in another section.
    // All the same they count as duplicates, and the newest one stays.
    JtCategory* t1 = folder(QString(), CategoryType::Trash, SourceType::General);
    JtSnippet* inOld = snippet(QStringLiteral("in old trash"));
    inOld->setCategory(t1);
    // Remembered because the merge moves the snippet to another Trash entry, which must not
    // restart its time in the trash.
    const auto trashedAt = inOld->deletionDate();
    clock->advance(10);
    folder(QString(), CategoryType::Trash, SourceType::General);
    clock->advance(10);
    JtCategory* t3 = folder(QString(), CategoryType::Trash, SourceType::Folders);

    JtCategory* workOld = folder(QStringLiteral("Work"));
    workOld->setShortcutValue(KeyboardShortcut{1, 2});
    JtSnippet* trashedInFolder = snippet(QStringLiteral("trashed in folder"));
    trashedInFolder->setCategory(workOld);
    // Trashed while still in its folder: it has a deletion date, but its category is not the
    // Trash. Moving it to the newer folder must not bring it back.
    trashedInFolder->setDeletionDate(now());
    const auto folderTrashDate = trashedInFolder->deletionDate();
    clock->advance(10);
    JtCategory* workNew = folder(QStringLiteral("Work"));
    // Differs from the other two only in case, which is enough not to be a duplicate.
    JtCategory* lower = folder(QStringLiteral("work"));
    // Only the calls made by the merge are to be seen below.
    shortcuts.unregistered.clear();

    QuilletTest::StderrCapture log;
    controller->deduplicateCategories();
    const auto trashes = context->fetch(Platform::FetchRequest(
        QStringLiteral("Category"), Platform::Predicate::format(u"type == 100")));
    ASSERT_EQ(trashes.value().size(), 1);
    EXPECT_EQ(trashes.value().first(), t3);
    EXPECT_EQ(inOld->category(), t3);
    EXPECT_EQ(inOld->deletionDate(), trashedAt);

    EXPECT_FALSE(workOld->isAlive());
    // A folder that is removed has to give up its shortcut, or the shortcut would still point to a
    // deleted object.
    EXPECT_TRUE(shortcuts.unregistered.contains(workOld));
    EXPECT_EQ(trashedInFolder->category(), workNew);
    EXPECT_EQ(trashedInFolder->deletionDate(), folderTrashDate);
    EXPECT_TRUE(lower->isAlive());
    EXPECT_TRUE(log.text().contains(QStringLiteral("Deleting duplicate folder ")));
}

TEST_F(FoldersTest, hasSnippetsCountsTheTrashToo)
{
    EXPECT_FALSE(controller->hasSnippets());
    // The only snippet is in the trash, and the library still does not count as empty.
    controller->moveSnippetsToTrash({snippet(QStringLiteral("x"))});
    EXPECT_TRUE(controller->hasSnippets());
}

} // namespace

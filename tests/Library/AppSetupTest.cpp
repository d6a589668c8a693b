/*
 * Checks what the launch set-up does to a library at once, after a delay and in later steps of the
 * main queue. Each launch test prepares data through the controller, runs setup() and then moves
 * the manual clock, so delayed work happens at a known moment. Between these moves the tests read
 * the defaults and the state of the context, which fixes the order of effects. The selection test
 * goes the other way: it fills the view models and looks at what reaches the shared settings.
 */
#include "AppSetupFixture.h"
#include "Quillet/Library/ManagedObjectList.h"
#include "Quillet/Preferences/SettingsController.h"

using namespace Quillet;
using namespace QuilletTest;

namespace {

class AppSetupTest : public AppSetupFixture {
protected:
    // Counts only entries of the General section. A failed count gives -1, which matches neither
    // of the expected values 0 and 1.
    qsizetype countOf(CategoryType type)
    {
        return context
            ->count(Platform::FetchRequest(
                QStringLiteral("Category"),
                Platform::Predicate::format(u"sourceType == %d AND type == %d",
                                            {rawValue(SourceType::General), rawValue(type)})))
            .valueOr(-1);
    }
};

TEST_F(AppSetupTest, namesTheViewContextClearsTheSearchAndMakesTheFixedEntriesEightSecondsLater)
{
    defaults->setString(QStringLiteral("SnippetListSearchText"), QStringLiteral("typed before quitting"));
    // The Trash exists before the set-up runs, so the delayed step has to find it again: the count
    // stays 1 and the pointer stays the same.
    JtCategory* existingTrash = controller->fetchOrCreateCategory(CategoryType::Trash);
    setup->setup();
    EXPECT_EQ(context->name(), u"view_context");
    EXPECT_EQ(context->transactionAuthor(), u"main_app");
    EXPECT_TRUE(setup->persistentHistoryObserver());
    EXPECT_EQ(defaults->stringValue(QStringLiteral("SnippetListSearchText")), QString());

    // 7.9 seconds is just short of the delay and 7.9 + 0.2 = 8.1 is just past it, so the two
    // checks enclose the eighth second.
    clock->advance(7.9);
    EXPECT_EQ(countOf(CategoryType::AllSnippets), 0);
    clock->advance(0.2);
    for (CategoryType type :
         {CategoryType::AllSnippets, CategoryType::Macros, CategoryType::Popular, CategoryType::Code,
          CategoryType::Formatted, CategoryType::Image, CategoryType::PlainText, CategoryType::Trash})
        EXPECT_EQ(countOf(type), 1) << int(type);
    EXPECT_EQ(controller->fetchOrCreateCategory(CategoryType::Trash), existingTrash);
}

TEST_F(AppSetupTest, theTitleMigrationMarksStoredTitlesOnceAndSetsItsFlagAfterSaving)
{
    JtSnippet* titledSnippet = snippet(QStringLiteral("a"));
    titledSnippet->setTitle(QStringLiteral("Given"));
    // Put back to false after the title is set, so that a true value later can come only from the
    // migration.
    titledSnippet->setTitleIsCustom(false);
    JtSnippet* untitled = snippet(QStringLiteral("b"));
    // An empty value takes away the stored title, so the migration has nothing to mark here.
    untitled->setValue(u"title", QVariant());
    untitled->setTitleIsCustom(false);
    ASSERT_TRUE(controller->save());

    setup->setup();
    clock->runDueSteps();
    EXPECT_TRUE(titledSnippet->titleIsCustom());
    EXPECT_FALSE(untitled->titleIsCustom());
    EXPECT_EQ(defaults->boolValue(QStringLiteral("HasMigratedTo308")), true);
    // The marks are in the store already when the flag says so.
    EXPECT_FALSE(context->hasChanges());

    // A second launch does not touch a snippet.
    titledSnippet->setTitleIsCustom(false);
    ASSERT_TRUE(controller->save());
    // A second AppSetup on the same defaults plays the next launch. The flag is already set, so
    // the mark reset above stays false.
    AppSetup(*controller, *defaults).setup();
    clock->runDueSteps();
    EXPECT_FALSE(titledSnippet->titleIsCustom());
}

TEST_F(AppSetupTest, aLargeTitleMigrationGoesInSavedBatchesAndSetsItsFlagAtTheEnd)
{
    QList<JtSnippet*> titled;
    // 450 titles are more than one batch holds, which leaves a moment when some are marked and
    // some are not.
    for (int i = 0; i < 450; ++i) {
        titled.append(snippet(QStringLiteral("s%1").arg(i)));
        titled.last()->setTitle(QStringLiteral("Title %1").arg(i));
        titled.last()->setTitleIsCustom(false);
    }
    ASSERT_TRUE(controller->save());
    const auto historyBefore = context->fetchHistory({});
    ASSERT_TRUE(historyBefore);

    setup->setup();
    // The first batch is saved; the rest follow in later steps of the main queue.
    EXPECT_FALSE(context->hasChanges());
    const auto marked = [&] {
        return std::count_if(titled.cbegin(), titled.cend(), [](JtSnippet* s) { return s->titleIsCustom(); });
    };
    EXPECT_GT(marked(), 0);
    EXPECT_LT(marked(), 450);
    // Passes for an unset flag as well as for false. If it were set this early, a launch after an
    // interruption would skip the titles still unmarked.
    EXPECT_NE(defaults->boolValue(QStringLiteral("HasMigratedTo308")), true);

    clock->runDueSteps();
    EXPECT_EQ(marked(), 450);
    EXPECT_EQ(defaults->boolValue(QStringLiteral("HasMigratedTo308")), true);
    EXPECT_FALSE(context->hasChanges());
    const auto historyAfter = context->fetchHistory({});
    ASSERT_TRUE(historyAfter);
    // At least three new history entries show that the marks were saved in several steps and not
    // in one large save at the end.
    EXPECT_GE(historyAfter->size() - historyBefore->size(), 3);
}

TEST_F(AppSetupTest, storeSelectionKeepsTheSelectedFolderAndSnippetsAndSaves)
{
    JtCategory* chosen = folder(QStringLiteral("Work"));
    JtSnippet* a = snippet(QStringLiteral("a"));
    models.category = chosen;
    models.snippets = {a};
    setup->storeSelection();
    EXPECT_EQ(SettingsController::shared().selectedCategoryUUID(), chosen->uuid());
    EXPECT_EQ(SettingsController::shared().selectedSnippetUUIDs(), QStringList{a->uuid()});
    EXPECT_FALSE(context->hasChanges());

    // An empty selection has to overwrite the former one, otherwise the old folder and snippets
    // would still be in the settings.
    models.category = nullptr;
    models.snippets.clear();
    setup->storeSelection();
    EXPECT_EQ(SettingsController::shared().selectedCategoryUUID(), std::nullopt);
    EXPECT_EQ(SettingsController::shared().selectedSnippetUUIDs(), QStringList());
}

} // namespace

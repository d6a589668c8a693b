/*
 * Checks which selection changes the navigation accepts, what it announces for them, how it brings
 * the stored selection back, and how the sheet models treat macro tokens. Delays pass by advancing
 * the fixture's clock, so a step of 0.05 s or 0.3 s costs no real waiting. Signal spies are
 * created right before the step they measure, so that preparation does not count. Tests that
 * depend on the start-up phase being over call finishStartUp first; the restore tests build on
 * that phase instead.
 */
#include "Quillet/App/AppLibraryViewModels.h"
#include "Quillet/Macros/MacroTextAttachment.h"
#include "ShellModelsFixture.h"

using namespace Quillet;
using Origin = NavigationModel::SelectionOrigin;

namespace {

class NavigationModelTest : public QuilletTest::ShellModelsFixture {
protected:
    std::shared_ptr<MacroTextAttachment> token(const QString& macro)
    {
        return MacroTextAttachment::make(macro, {}, MacroType::clipboard);
    }
    // Runs the stored selection's restore to its end, so that it cannot mix with what a test
    // selects next. The phase lasts 0.2 s in the restore test below, so 0.3 s is past it. A failed
    // ASSERT here returns from this helper, not from the calling test.
    void finishStartUp()
    {
        navigation->restoreSelectionIfInitiating();
        clock->advance(0.3);
        ASSERT_FALSE(navigation->isInitiating());
    }
};

TEST_F(NavigationModelTest, theListsEchoWithinATenthOfASecondIsDroppedButTheProgramsOwnChoiceCounts)
{
    finishStartUp();
    JtCategory* a = folder(QStringLiteral("A"));
    JtCategory* b = folder(QStringLiteral("B"));
    JtCategory* c = folder(QStringLiteral("C"));
    JtSnippet* s = snippet(QStringLiteral("one"));

    // A is picked in the list, then a snippet in it. The same folder from the list 0.05 s later
    // lies within the tenth of a second, and if it counted it would empty the snippets.
    navigation->setSelectedCategory(a, Origin::List);
    navigation->setSelectedSnippets({s});
    clock->advance(0.05);
    navigation->setSelectedCategory(a, Origin::List); // echo of the list: dropped
    EXPECT_EQ(navigation->selectedSnippets(), QSet<JtSnippet*>{s});
    // The next folder at once is the user's next arrow key, no echo.
    navigation->setSelectedCategory(b, Origin::List);
    EXPECT_EQ(navigation->selectedCategory(), b);
    EXPECT_TRUE(navigation->selectedSnippets().isEmpty());

    // After a choice by the program even a different folder from the list is dropped for a moment:
    // B counted right after the list's own A, but 0.05 s after the program's C it does not.
    navigation->setSelectedCategory(c, Origin::Program); // a new folder, "show in editor"
    EXPECT_EQ(navigation->selectedCategory(), c);
    clock->advance(0.05);
    navigation->setSelectedCategory(b, Origin::List); // the list still showing the old one
    EXPECT_EQ(navigation->selectedCategory(), c);

    // 0.05 + 0.15 = 0.2 s have passed since the program chose C, so the list counts again.
    clock->advance(0.15);
    // Created this late, the spy sees one choice: the signal comes although the folder was C
    // before and stays C.
    QSignalSpy changed(navigation.get(), &NavigationModel::selectedCategoryChanged);
    navigation->setSelectedSnippets({s});
    navigation->setSelectedCategory(c, Origin::List); // the same folder again empties the snippets
    EXPECT_EQ(changed.size(), 1);
    EXPECT_TRUE(navigation->selectedSnippets().isEmpty());
}

TEST_F(NavigationModelTest, anUnchangedSnippetSetAnnouncesNothingAndKeepsTheMacroSheet)
{
    JtSnippet* one = snippet(QStringLiteral("one"));
    JtSnippet* two = snippet(QStringLiteral("two"));
    navigation->setSelectedSnippets({one, two});
    // The token is set after the snippets, because a changed selection would take it away again,
    // as the last step shows.
    sheets2.setSelectedMacroTextAttachment(token(QStringLiteral("%clipboard%")));
    QSignalSpy changed(navigation.get(), &NavigationModel::selectedSnippetsChanged);

    // A set has no order, so {two, one} equals the selection already in place: no signal, and the
    // token stays.
    navigation->setSelectedSnippets({two, one});
    EXPECT_EQ(changed.size(), 0);
    EXPECT_TRUE(sheets2.selectedMacroTextAttachment());

    navigation->setSelectedSnippets({one});
    EXPECT_EQ(changed.size(), 1);
    EXPECT_FALSE(sheets2.selectedMacroTextAttachment());
    // Only the token goes with the old selection. The macro string it gave remains readable, so
    // the two must not be taken for one state.
    EXPECT_EQ(sheets2.macroStringBeingEdited(), QStringLiteral("%clipboard%"));
}

TEST_F(NavigationModelTest, thePreviewFollowsTheSelectionOnlyWithItsPreference)
{
    JtSnippet* one = snippet(QStringLiteral("one"));
    QSignalSpy previewed(&preview, &GlobalSubstitutionPreviewModel::snippetMacroReplacementStringChanged);
    // The preference has not been switched on yet, so the selection must reach neither the
    // preview's signal nor its string.
    navigation->setSelectedSnippets({one});
    EXPECT_EQ(previewed.size(), 0);
    EXPECT_FALSE(preview.snippetMacroReplacementString());

    settings->setShowMacroReplacementPreviewInSnippetEditor(true);
    // With the preference on, even an emptied selection is passed on: the signal comes once
    // although the string was absent before and still is.
    navigation->setSelectedSnippets({});
    ASSERT_EQ(previewed.size(), 1);
    EXPECT_FALSE(preview.snippetMacroReplacementString());
    navigation->setSelectedSnippets({one});
    // An ASSERT, because the next line dereferences the optional. The expected text is the
    // fixture's "preview of " in front of the snippet's plain text "one".
    ASSERT_TRUE(preview.snippetMacroReplacementString());
    EXPECT_EQ(preview.snippetMacroReplacementString()->string(), QStringLiteral("preview of one"));
}

TEST_F(NavigationModelTest, anEmptyFolderIsDeletedAtOnceAFullOneAsksAndADismissForgetsIt)
{
    JtCategory* empty = folder(QStringLiteral("Empty"));
    JtCategory* full = folder(QStringLiteral("Full"));
    // One snippet makes the folder a full one. The save that follows leaves nothing pending, so
    // the later check for no changes shows that the deletion saved itself.
    snippet(QStringLiteral("kept"))->setCategory(full);
    ASSERT_TRUE(controller->save());

    navigation->setCategoryBeingDeleted(empty);
    EXPECT_FALSE(empty->isAlive());
    EXPECT_FALSE(context->hasChanges()); // saved at once
    EXPECT_FALSE(navigation->showCategoryDeletionAlert());
    // Without an alert there is no answer to wait for, so the folder must not stay noted as the
    // one being deleted.
    EXPECT_EQ(navigation->categoryBeingDeleted(), nullptr);

    navigation->setCategoryBeingDeleted(full);
    EXPECT_TRUE(navigation->showCategoryDeletionAlert());
    EXPECT_EQ(navigation->categoryBeingDeleted(), full);
    // Hiding the alert without confirming counts as a dismissal: the noted folder is dropped and
    // the folder itself lives on.
    navigation->setShowCategoryDeletionAlert(false);
    EXPECT_EQ(navigation->categoryBeingDeleted(), nullptr);
    EXPECT_TRUE(full->isAlive());
}

TEST_F(NavigationModelTest, deletedObjectsLeaveTheSelectionSoLaterStepsNeverTouchThem)
{
    finishStartUp();
    JtCategory* work = folder(QStringLiteral("Work"));
    JtSnippet* gone = snippet(QStringLiteral("gone"));
    JtSnippet* kept = snippet(QStringLiteral("kept"));
    // Creation is saved and announced first. Otherwise the later announcement would carry the new
    // objects along with the deletions, and the counts of one signal would mean little.
    ASSERT_TRUE(controller->save());
    context->processPendingChanges();
    // The folder comes before the snippets, since choosing a folder empties the selected snippets.
    navigation->setSelectedCategory(work);
    navigation->setSelectedSnippets({gone, kept});
    sheets.setSnippetBeingEdited(gone);
    snippetList.setScrollToNextSelection(gone);

    QSignalSpy snippetsChanged(navigation.get(), &NavigationModel::selectedSnippetsChanged);
    QSignalSpy categoryChanged(navigation.get(), &NavigationModel::selectedCategoryChanged);
    // Gathers the snippets reported as updated. The renamed one has to come first here; a report
    // of the deleted one would send a listener to an object that is gone.
    QList<JtSnippet*> rowChanged;
    QObject::connect(navigation.get(), &NavigationModel::selectedSnippetUpdated,
                     [&](JtSnippet* s, const QSet<QString>&) { rowChanged.append(s); });
    context->deleteObject(gone);
    context->deleteObject(work);
    kept->setTitle(QStringLiteral("renamed"));
    // Asked before the library announces anything, the selection already leaves the deleted
    // snippet out. Code that runs between the deletion and the announcement relies on this.
    EXPECT_EQ(navigation->selectedSnippets(), QSet<JtSnippet*>{kept});
    context->processPendingChanges(); // the library announces its changes
    EXPECT_EQ(snippetsChanged.size(), 1);
    EXPECT_EQ(categoryChanged.size(), 1);
    // The number of updates for one rename is left open, but first() needs a list that is not
    // empty.
    ASSERT_GE(rowChanged.size(), 1);
    EXPECT_EQ(rowChanged.first(), kept);
    EXPECT_EQ(navigation->selectedCategory(), nullptr);
    EXPECT_EQ(sheets.snippetBeingEdited(), nullptr);
    EXPECT_EQ(snippetList.scrollToNextSelection(), nullptr);
}

TEST_F(NavigationModelTest, theStartUpRestoresTheStoredSelectionOnceAndSkipsWhatIsGone)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    JtSnippet* one = snippet(QStringLiteral("one"));
    JtSnippet* two = snippet(QStringLiteral("two"));
    settings->setSelectedCategoryUUID(work->uuid());
    // The unknown id stands between two good ones, which shows that the restore skips it and goes
    // on to the ids behind it.
    settings->setSelectedSnippetUUIDs({one->uuid(), QStringLiteral("deleted-elsewhere"), two->uuid()});

    navigation->restoreSelectionIfInitiating();
    // The selection is back after 0.1 s while the start-up phase still runs; it ends with the
    // second 0.1 s.
    clock->advance(0.1);
    EXPECT_EQ(navigation->selectedCategory(), work);
    // The restored folder does not empty the restored snippets.
    EXPECT_EQ(navigation->selectedSnippets(), (QSet<JtSnippet*>{one, two}));
    // Which of the two rows is scrolled to stays open, because a set has no fixed order. It has to
    // be one of the restored rows, though.
    EXPECT_TRUE(navigation->selectedSnippets().contains(snippetList.scrollToNextSelection()));
    EXPECT_TRUE(navigation->isInitiating());
    clock->advance(0.1);
    EXPECT_FALSE(navigation->isInitiating());

    // Once the start-up phase is over, another restore request must leave the emptied selection
    // alone, however long the clock runs on.
    navigation->setSelectedSnippets({});
    navigation->restoreSelectionIfInitiating();
    clock->advance(0.5);
    EXPECT_TRUE(navigation->selectedSnippets().isEmpty());
}

// What the user picks in the moment before last time's selection comes back stays picked: a
// folder (last time's rows went with last time's folder) or rows (last time's folder still comes
// back). The restore's own folder echoed by the sidebar, and rows dropping out, are no choice.
TEST_F(NavigationModelTest, aChoiceMadeBeforeTheStoredSelectionComesBackIsKept)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    JtCategory* home = folder(QStringLiteral("Home"));
    JtSnippet* one = snippet(QStringLiteral("one"));
    JtSnippet* two = snippet(QStringLiteral("two"));
    // The ids are stored once for all cases. The case "rows" expects Work although the two before
    // it ended on Home, so a choice made in one case must not reach the settings that the next one
    // reads.
    settings->setSelectedCategoryUUID(work->uuid());
    settings->setSelectedSnippetUUIDs({one->uuid()});
    // The step meanwhile runs between the request for the restore and the clock's advance; folder
    // and rows are the selection expected at the end.
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        JtCategory* folder;
        QSet<JtSnippet*> rows;
    };
    const QList<Case> cases = {
        {"nothing", [] {}, work, {one}},
        {"a folder from the sidebar", [&] { navigation->setSelectedCategory(home, Origin::List); }, home, {}},
        {"a folder from the program", [&] { navigation->setSelectedCategory(home); }, home, {}},
        {"rows", [&] { navigation->setSelectedSnippets({two}); }, work, {two}},
        {"a folder, then rows",
         [&] {
             navigation->setSelectedCategory(home, Origin::List);
             navigation->setSelectedSnippets({two});
         },
         home,
         {two}},
        {"the restore's folder echoed",
         [&] {
             // The clock moves inside this case so that the restore has happened before its folder
             // is echoed. The echo must then leave the restored row selected.
             clock->advance(0.1);
             navigation->setSelectedCategory(work, Origin::List);
         },
         work,
         {one}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restoring is tied to the start-up phase, which a navigation goes through once, so each
        // case gets a new one.
        makeNavigation();
        clock->advance(0.2); // the editor opens a while after the start
        navigation->restoreSelectionIfInitiating();
        c.meanwhile();
        clock->advance(0.3);
        ASSERT_FALSE(navigation->isInitiating());
        EXPECT_EQ(navigation->selectedCategory(), c.folder);
        EXPECT_EQ(navigation->selectedSnippets(), c.rows);
    }
}

TEST_F(NavigationModelTest, aStoredSelectionWhoseObjectsAreGoneRestoresToNothing)
{
    settings->setSelectedCategoryUUID(QStringLiteral("no-such-folder"));
    settings->setSelectedSnippetUUIDs({QStringLiteral("no-such-snippet")});
    // Neither id has an object behind it. The restore then ends with a null folder and no
    // snippets, so callers must allow for both.
    navigation->restoreSelectionIfInitiating();
    clock->advance(0.3);
    EXPECT_EQ(navigation->selectedCategory(), nullptr);
    EXPECT_TRUE(navigation->selectedSnippets().isEmpty());
}

class SheetsModelsTest : public QuilletTest::ShellModelsFixture {};

TEST_F(SheetsModelsTest, aTokenGivesItsMacroStringAndOnlyAChangedStringIsAnnounced)
{
    QSignalSpy changed(&sheets2, &SheetsModel2::macroStringBeingEditedChanged);
    // Two separate token objects carry the same text. The comparison is by string, not by object,
    // so the second one brings no further signal.
    sheets2.setSelectedMacroTextAttachment(MacroTextAttachment::make(QStringLiteral("%clipboard%"), {}));
    EXPECT_EQ(sheets2.macroStringBeingEdited(), QStringLiteral("%clipboard%"));
    sheets2.setSelectedMacroTextAttachment(MacroTextAttachment::make(QStringLiteral("%clipboard%"), {}));
    EXPECT_EQ(changed.size(), 1);
    sheets2.setSelectedMacroTextAttachment(nullptr); // the sheet is dismissed
    EXPECT_EQ(sheets2.macroStringBeingEdited(), QStringLiteral("%clipboard%"));
    // Without a token the original string reads as none, while the edited string above outlives
    // the sheet.
    EXPECT_FALSE(sheets2.originalMacroStringBeingEdited());
}

TEST_F(SheetsModelsTest, clearingTheMacroStringIsIgnoredOnlyWhileLabeledMacrosAreShown)
{
    struct Case {
        const char* name;
        CategoryType selected;
        bool keeps;
    };
    for (const Case& c : {Case{"labeled macros", CategoryType::Macros, true},
                          Case{"a folder", CategoryType::Folder, false}}) {
        SCOPED_TRACE(c.name);
        // The entry's type decides the outcome: sheets2 asks the fixture's lambda, which is true
        // for a selected category of type Macros and false for a folder.
        navigation->setSelectedCategory(folder(QStringLiteral("entry"), c.selected));
        sheets2.setMacroStringBeingEdited(QStringLiteral("%cursor%"));
        // The clear is dropped under labeled macros, so "%cursor%" stays and has_value() is true.
        // Under a folder it takes effect and has_value() is false.
        sheets2.setMacroStringBeingEdited(std::nullopt);
        EXPECT_EQ(sheets2.macroStringBeingEdited().has_value(), c.keeps);
    }
    // Without a selected category the lambda answers false, so clearing is allowed. The folder
    // case has left the string empty already, so there is no change to announce.
    navigation->setSelectedCategory(nullptr);
    QSignalSpy changed(&sheets2, &SheetsModel2::macroStringBeingEditedChanged);
    sheets2.setMacroStringBeingEdited(std::nullopt); // already none
    EXPECT_EQ(changed.size(), 0);
}

TEST_F(SheetsModelsTest, aNewFolderOpensItsSheetAlreadyMarkedNew)
{
    // This local object hides the fixture's member of the same name, which is why the member is
    // written this->models further down.
    AppLibraryViewModels models(*navigation, sheets, snippetList, preview);
    LibraryViewModels::install(&models);
    // The handler stores the flag as it is at the moment of the signal, so a folder published
    // before its mark would leave false here. If the signal never came, the optional would stay
    // empty and fail the comparison with true as well.
    std::optional<bool> isNewWhenOpened;
    QObject::connect(&sheets, &SheetsModel::categoryBeingEditedChanged,
                     [&] { isNewWhenOpened = sheets.categoryBeingEditedIsNew(); });
    JtCategory* created = controller->addFolder({});
    // The fixture's own models go back in before the local ones leave scope; otherwise the
    // installed pointer would refer to a destroyed object.
    LibraryViewModels::install(&this->models);
    EXPECT_EQ(sheets.categoryBeingEdited(), created);
    EXPECT_EQ(isNewWhenOpened, true);
    EXPECT_EQ(navigation->selectedCategory(), created);
}

} // namespace

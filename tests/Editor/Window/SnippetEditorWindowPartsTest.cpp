// The editor window with its real parts wired in, as the program builds it.
#include "Quillet/Editor/Window/SnippetEditorWindowParts.h"

#include "Platform/Pasteboard/FakePasteboard.h"
#include "Quillet/Editor/List/SnippetListItemEditor.h"
#include "Quillet/Editor/List/SnippetsListView.h"
#include "Quillet/Editor/Menus/SnippetListToolbar.h"
#include "Quillet/Editor/Text/EditorFindBar.h"
#include "Quillet/Editor/Text/JtSnippetEditorTextPanel.h"
#include "Quillet/Editor/Text/JtSnippetEditorTextView.h"
#include "Quillet/Editor/Window/SnippetEditorMainView.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/LibraryViewModels.h"
#include "Quillet/MacroEditors/MacroEditorBaseView.h"
#include "Quillet/MacroEditors/MacroListView.h"
#include "Quillet/Navigation/SheetsModel2.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Macros/LibraryMacroSupport.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Preferences/SettingsController.h"
#include "tests/Editor/Window/WiredEditorFixture.h"
#include "tests/support/WidgetPictures.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace Quillet;

namespace {

// The library's selection requests reach the window's navigation model, as in the program.
struct NavigationViewModels final : LibraryViewModels {
    // The category and snippet getters and setters all pass straight through to the one navigation
    // model, so library code and the window share a single selection and no copy is kept here that
    // could fall out of step.
    explicit NavigationViewModels(NavigationModel& navigation) : navigation(navigation) {}
    JtCategory* selectedCategory() const override { return navigation.selectedCategory(); }
    void setSelectedCategory(JtCategory* category) override
    {
        // The Program origin tells the model that code, not a click or key, asked for this
        // category. The tests' own direct calls leave that argument out.
        navigation.setSelectedCategory(category, NavigationModel::SelectionOrigin::Program);
    }
    QSet<JtSnippet*> selectedSnippets() const override { return navigation.selectedSnippets(); }
    void setSelectedSnippets(const QSet<JtSnippet*>& snippets) override
    {
        navigation.setSelectedSnippets(snippets);
    }
    // The remaining requests are answered with nothing, and the import sheet with false, so a
    // library call that asks for scrolling, a category's name, a preview or a beep has no effect
    // in these tests.
    void scrollToNextSelection(JtSnippet*) override {}
    void editCategory(JtCategory*, bool) override {}
    void setSubstitutionPreview(const Platform::AttributedString&) override {}
    bool showImportSheet(const QStringList&, bool) override { return false; }
    void beep() override {}

    // Held by reference, so the navigation model must outlive this object. TearDown keeps to that
    // by dropping the view models before the base fixture is taken down.
    NavigationModel& navigation;
};

// Puts the window together on top of the list fixture for each test. The order matters both ways:
// navigation, view models, window going up, and window, panel, view models, navigation coming
// down.
class WiredEditorWindow : public QuilletTest::WiredEditorFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the next line dereferences navigation.
        SnippetsListFixture::SetUp();
        viewModels = std::make_unique<NavigationViewModels>(*navigation);
        // Installed before the window is built, so a selection request made while its parts are
        // being wired already reaches the right model.
        LibraryViewModels::install(viewModels.get());
        makeEditorWindow();
    }
    void TearDown() override
    {
        // The window goes while the panel and the installed view models are still there, since
        // letting go of it can store pending edits. Tests that have reset it themselves lose
        // nothing, as resetting an empty pointer does nothing.
        window.reset();
        panel.reset();
        // The base fixture's models are put back before this test's own are destroyed, so the
        // installed pointer does not dangle in between.
        LibraryViewModels::install(&models);
        viewModels.reset();
        SnippetsListFixture::TearDown();
    }
    // Opens the window, or opens it again after a close, and returns only after settle(). Tests
    // that need the state before the first loading is done must show the window by hand instead.
    void showWindow()
    {
        window->resize(1000, 500);
        window->show();
        // Keyboard focus goes to widgets of the active window only, so the focus checks and key
        // presses depend on this.
        window->activateWindow();
        settle();
    }

    // Owned here, while the library is given just the raw pointer at install.
    std::unique_ptr<NavigationViewModels> viewModels;
};

TEST_F(WiredEditorWindow, theKeyboardStartsInTheSidebarAndTabGoesThroughTheColumnsInOrder)
{
    JtCategory* all = fixedEntry(CategoryType::AllSnippets);
    JtCategory* work = folder(QStringLiteral("Work"));
    JtSnippet* one = titled(QStringLiteral("One"), QStringLiteral("one"));
    navigation->setSelectedCategory(all);
    navigation->setSelectedSnippets({one});
    showWindow();
    // A fatal check, because the next one dereferences the focus widget.
    ASSERT_TRUE(QApplication::focusWidget());
    // A space typed into a focused toolbar button would have made a snippet.
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), QStringLiteral("Library"));

    // The list made for another entry takes its place between the sidebar and the detail.
    navigation->setSelectedCategory(work);
    // Settling between the two selections lets the list for the folder really be made. Without it
    // the way there and back might count as no change and leave the first list in place.
    settle();
    navigation->setSelectedCategory(all);
    navigation->setSelectedSnippets({one});
    settle();
    QStringList stops;
    // The name is noted before Tab is pressed, so the first stop is where the focus already was
    // and the fifth Tab's target is not recorded. If the focus is lost on the way the loop ends
    // early, and the shorter list fails the comparison instead of crashing.
    for (int i = 0; i < 5 && QApplication::focusWidget(); ++i) {
        stops.append(QApplication::focusWidget()->accessibleName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(stops, (QStringList{QStringLiteral("Library"), QStringLiteral("Add Folder"),
                                  QStringLiteral("Search snippets"), QStringLiteral("Snippets"),
                                  QStringLiteral("Snippet text")}));
}

// Choosing an item can destroy the widget that opened the menu while the item's handler is still
// running. The menu must therefore not be destroyed along with the list.
TEST_F(WiredEditorWindow, aRowMenuOutlivesTheListItsChoiceReplaces)
{
    JtCategory* all = fixedEntry(CategoryType::AllSnippets);
    JtSnippet* one = titled(QStringLiteral("One"), QStringLiteral("one"));
    navigation->setSelectedCategory(all);
    navigation->setSelectedSnippets({one});
    showWindow();
    // A QPointer turns null when its widget is deleted, which is how the checks below can tell a
    // replaced list from a living one.
    QPointer<SnippetsListView> list = parts->list();
    ASSERT_TRUE(list);
    // The signal is emitted directly in place of a right click. The position is in global
    // coordinates, where a popup menu is placed.
    emit list->contextMenuRequested(one, list->mapToGlobal(QPoint(20, 40)));
    settle();
    QPointer<QMenu> menu;
    // The menu is not handed out by the window's parts, so it is looked up by its accessible name
    // among the application's top-level widgets.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<QMenu*>(widget);
            found && found->accessibleName() == QStringLiteral("Snippet"))
            menu = found;
    ASSERT_TRUE(menu);
    QAction* newFolder = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("New folder from selection"))
            newFolder = action;
    ASSERT_TRUE(newFolder);

    // The new folder is selected at once, which replaces the list the menu was opened on.
    newFolder->trigger();
    // Nothing settles between the trigger and these checks: the folder must be selected and the
    // old list gone by the time trigger() returns.
    JtCategory* made = navigation->selectedCategory();
    ASSERT_TRUE(made && made->type() == CategoryType::Folder);
    EXPECT_FALSE(list);
    EXPECT_TRUE(menu) << "the menu went down with the list while its item was being handled";
    ASSERT_TRUE(parts->list());
    waitForBackgroundWork(); // the new list reads its rows on a worker
    // The folder was made from the selection, so its one row is the snippet the menu was opened
    // on.
    EXPECT_EQ(parts->list()->model().snippets(), QList<JtSnippet*>{one});
    if (menu)
        menu->close();
    settle();
}

// This test checks nothing itself. It saves two pictures to be looked at, with enough in the
// library to fill the sidebar, the list and the detail.
TEST_F(WiredEditorWindow, savesPicturesOfTheWholeWindowInLightAndDark)
{
    fixedEntry(CategoryType::AllSnippets);
    fixedEntry(CategoryType::Trash);
    JtCategory* work = folder(QStringLiteral("Work"));
    folder(QStringLiteral("Home"));
    // Two lines of text, and the snippet is selected below, so the detail column has something to
    // show.
    JtSnippet* signature = titled(QStringLiteral("Signature"), QStringLiteral("Kind regards,\nAda"), work);
    signature->setAbbreviation(QStringLiteral("sig"));
    titled(QStringLiteral("Meeting"), QStringLiteral("Meeting at 10"), work)
        ->setAbbreviation(QStringLiteral("mt"));
    navigation->setSelectedCategory(work);
    navigation->setSelectedSnippets({signature});
    showWindow();
    QuilletTest::savePicture(*window, QStringLiteral("editor-window-wired"));

    // The palette belongs to the whole application, so the light one is kept and put back at the
    // end. Otherwise every test after this one in the same run would be drawn dark.
    const QPalette light = QApplication::palette();
    QApplication::setPalette(QuilletTest::darkPalette());
    // Gives the widgets time to take in the new palette before the picture is taken.
    settle();
    QuilletTest::savePicture(*window, QStringLiteral("editor-window-wired-dark"));
    QApplication::setPalette(light);
}

TEST_F(WiredEditorWindow, aTitleTypedIntoTheListReachesTheSnippetWhenTheWindowGoes)
{
    JtCategory* all = fixedEntry(CategoryType::AllSnippets);
    JtSnippet* one = titled(QStringLiteral("One"), QStringLiteral("one"));
    navigation->setSelectedCategory(all);
    navigation->setSelectedSnippets({one});
    showWindow();
    // Opens the inline title field on the row and puts the keyboard focus in it, as the assertion
    // on the field confirms.
    parts->list()->editTitle(one);
    QLineEdit* field = parts->list()->inlineEditor().titleField();
    ASSERT_TRUE(field->hasFocus());
    field->selectAll();
    // No Return follows, so the new title exists only in the field when the window is destroyed,
    // and the destruction itself has to store it.
    QTest::keyClicks(field, QStringLiteral("Renamed"));
    // The program lets go of its windows at the end without hiding them first.
    window.reset();
    EXPECT_EQ(one->title(), QStringLiteral("Renamed"));
}

// A closed window lets its list go (with a large library its rows hold much memory); opened
// again it shows the same entry with the same snippet selected.
TEST_F(WiredEditorWindow, aClosedWindowKeepsNoListAndShowsTheSameOneWhenOpenedAgain)
{
    JtCategory* all = fixedEntry(CategoryType::AllSnippets);
    titled(QStringLiteral("One"), QStringLiteral("one"));
    JtSnippet* two = titled(QStringLiteral("Two"), QStringLiteral("two"));
    navigation->setSelectedCategory(all);
    navigation->setSelectedSnippets({two});
    showWindow();
    ASSERT_TRUE(parts->list());
    // Two separate things are checked after the close: this pointer shows that the widget was
    // really deleted, and parts->list() that the parts no longer hand one out.
    const QPointer<SnippetsListView> shown = parts->list();
    window->close();
    settle();
    EXPECT_FALSE(shown) << "the closed window's list";
    EXPECT_FALSE(parts->list());

    showWindow();
    ASSERT_TRUE(parts->list());
    // Taken only now, from the list made on reopening. A reference kept from before the close
    // would point into the deleted one.
    const SnippetsListItemModel& rows = parts->list()->model();
    EXPECT_EQ(rows.rowCount(), 2);
    const QModelIndexList selected = parts->list()->listView().selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(rows.snippetAt(selected.first().row()), two);
    // The selection outlives the list because the navigation model holds it, and neither the
    // closing nor the new list's loading may empty it.
    EXPECT_EQ(navigation->selectedSnippets(), QSet<JtSnippet*>{two});
}

TEST_F(WiredEditorWindow, closingTheWindowOverARefusedAbbreviationLeavesNoAlertBehind)
{
    JtCategory* all = fixedEntry(CategoryType::AllSnippets);
    JtSnippet* one = titled(QStringLiteral("One"), QStringLiteral("one"));
    one->setAbbreviation(QStringLiteral("mine"));
    // The abbreviation that the edit below collides with, which makes the library refuse it.
    titled(QStringLiteral("Two"), QStringLiteral("two"))->setAbbreviation(QStringLiteral("taken"));
    navigation->setSelectedCategory(all);
    navigation->setSelectedSnippets({one});
    showWindow();
    parts->list()->editAbbreviation(one);
    settle();
    QLineEdit* field = parts->list()->inlineEditor().abbreviationField();
    ASSERT_TRUE(field->hasFocus());
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("taken"));
    // The typed text has not been committed yet, so closing is what tries to store it and runs
    // into the refusal.
    window->close();
    settle();
    // Counts the visible message boxes among the top-level widgets. A box that exists but is
    // hidden does not count.
    const auto alerts = [] {
        int shown = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            shown += qobject_cast<QMessageBox*>(widget) && widget->isVisible() ? 1 : 0;
        return shown;
    };
    EXPECT_EQ(alerts(), 0) << "an alert over a closed window";
    // The refused text is dropped and the stored abbreviation stays as it was.
    EXPECT_EQ(one->abbreviation(), QStringLiteral("mine"));

    // Open again, the row shows what is stored, and a refusal in the open window still asks.
    window->show();
    settle();
    EXPECT_EQ(alerts(), 0);
    parts->list()->editAbbreviation(one);
    settle();
    field = parts->list()->inlineEditor().abbreviationField(); // a closed window keeps no list
    EXPECT_EQ(field->text(), QStringLiteral("mine"));
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("taken"));
    // The same collision, now committed with Return in a window that stays open: exactly one alert
    // must come up, and the stored value must again be left alone.
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(alerts(), 1);
    EXPECT_EQ(one->abbreviation(), QStringLiteral("mine"));
}

TEST_F(WiredEditorWindow, theToolbarStaysWhatTheKeyboardDoesToIt)
{
    JtCategory* all = fixedEntry(CategoryType::AllSnippets);
    navigation->setSelectedCategory(all);
    showWindow();
    SnippetListToolbar& toolbar = parts->toolbar();
    // The toolbar makes a button for the action, and that button, not the toolbar, is what has the
    // focus and gets the key.
    QWidget* newSnippet = toolbar.widgetForAction(toolbar.newSnippetAction());
    ASSERT_TRUE(newSnippet);
    // The Menu key on a toolbar button asks for the toolbar's menu; Return would choose its item.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, newSnippet->rect().center(),
                              newSnippet->mapToGlobal(newSnippet->rect().center()));
    // Sent straight to the button, so the test does not depend on how the platform turns the Menu
    // key into an event.
    QApplication::sendEvent(newSnippet, &menuKey);
    settle();
    // Entered only when the test is already failing. Return then chooses the menu's item, so the
    // last check also shows what that choice did to the toolbar.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        ADD_FAILURE() << "a menu opened on the toolbar";
        QTest::keyClick(popup, Qt::Key_Return);
        settle();
    }
    // The toolbar's own show and hide action is triggered directly. Whatever it does, the toolbar
    // must be visible once the window has been closed and opened again.
    toolbar.toggleViewAction()->trigger();
    window->close();
    settle();
    showWindow();
    EXPECT_TRUE(toolbar.isVisible()) << "New Snippet is only on the toolbar";
}

TEST_F(WiredEditorWindow, newSnippetOpensItsTitleAndRowFieldsLeaveTheTabChainWithTheirRow)
{
    JtCategory* all = fixedEntry(CategoryType::AllSnippets);
    JtSnippet* one = titled(QStringLiteral("One"), QStringLiteral("one"));
    navigation->setSelectedCategory(all);
    navigation->setSelectedSnippets({one});
    showWindow();
    // Triggering the action stands for both the button and its shortcut, since both go through it.
    parts->toolbar().newSnippetAction()->trigger();
    settle();
    JtSnippet* created = navigation->firstSelectedSnippet();
    // The new snippet must have taken over the selection. Finding the old one here would make the
    // rest of the test edit the wrong row.
    ASSERT_TRUE(created && created != one);
    // The reference stays good through the test because the chosen entry, and with it the list,
    // does not change.
    SnippetsListView& list = *parts->list();
    QLineEdit* title = list.inlineEditor().titleField();
    ASSERT_TRUE(title->hasFocus()) << "New Snippet leaves the keys in the new row's title";
    EXPECT_TRUE(title->isVisible());
    QTest::keyClicks(title, QStringLiteral("Hello"));
    QTest::keyClick(title, Qt::Key_Tab);
    QLineEdit* abbreviation = list.inlineEditor().abbreviationField();
    ASSERT_TRUE(abbreviation->hasFocus()) << "Tab goes on to the abbreviation";
    QTest::keyClicks(abbreviation, QStringLiteral("xh"));
    QTest::keyClick(abbreviation, Qt::Key_Return);
    settle();
    EXPECT_EQ(created->title(), QStringLiteral("Hello"));
    EXPECT_EQ(created->abbreviation(), QStringLiteral("xh"));
    // Return has moved the focus out of the field, so the widget that now has it is asked for
    // rather than assumed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &panel->view()) << "and Tab again to the text";
    QTest::keyClick(&panel->view(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), abbreviation) << "the current row's field is in the chain";
    // Escape gives the focus back to the list view, which is the starting point for the hover part
    // below.
    QTest::keyClick(abbreviation, Qt::Key_Escape);
    ASSERT_EQ(QApplication::focusWidget(), &list.listView());

    // The pointer over another row puts its fields there; Shift+Tab from the text must not
    // reach them (it would select that row behind the user's back).
    QListView& view = list.listView();
    // A move without a click: it brings the fields to the other row but must not select it. The
    // row is looked up from the snippet, so the test does not depend on the sort order.
    QTest::mouseMove(view.viewport(), view.visualRect(list.model().index(list.model().rowOf(one))).center());
    ASSERT_TRUE(list.inlineEditor().abbreviationField()->isVisible());
    // Shift+Tab and Ctrl+Shift+Tab are both tried, and the focus is put back in the text before
    // each, so the second does not start from where the first one landed.
    for (const Qt::KeyboardModifiers back : {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
        panel->view().setFocus(Qt::OtherFocusReason);
        QTest::keyClick(&panel->view(), Qt::Key_Backtab, back);
        EXPECT_NE(QApplication::focusWidget(), list.inlineEditor().abbreviationField());
        EXPECT_NE(QApplication::focusWidget(), title);
        // Still the new snippet, so going back through the chain has not selected the row under
        // the pointer.
        EXPECT_EQ(navigation->selectedSnippets(), QSet<JtSnippet*>{created});
    }
}

// Ctrl+N pressed as the window first shows, before the last selection is back: the snippet
// goes into the folder brought back, once it is, and stays selected with its title open.
TEST_F(WiredEditorWindow, newSnippetAtTheStartWaitsForTheLastFolderToComeBack)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    // Stands for what the last run left in the settings: the folder's id, from which the restore
    // finds it again.
    settings->setSelectedCategoryUUID(work->uuid());
    context->processPendingChanges();
    showWindow();
    // Only begins the restore. It completes in the settle() further down, so both triggers fall in
    // the time between.
    navigation->restoreSelectionIfInitiating();
    QAction* newSnippet = parts->toolbar().newSnippetAction();
    newSnippet->trigger();
    newSnippet->trigger(); // pressed twice while waiting: still one snippet
    EXPECT_EQ(navigation->firstSelectedSnippet(), nullptr) << "made before the folder is known";
    settle();
    // The restore must be over before the snippet is looked for, since only then is the folder
    // known that it goes into.
    ASSERT_FALSE(navigation->isInitiating());
    JtSnippet* created = navigation->firstSelectedSnippet();
    ASSERT_TRUE(created);
    EXPECT_EQ(created->category(), work);
    EXPECT_EQ(navigation->selectedCategory(), work);
    EXPECT_EQ(parts->list()->model().snippets(), QList<JtSnippet*>{created});
    // The request made early ends like a usual New Snippet, with the keys in the new row's title.
    EXPECT_TRUE(parts->list()->inlineEditor().titleField()->hasFocus());

    // Once started, New Snippet makes its snippet at once.
    newSnippet->trigger();
    // Nothing settles after the trigger, so the new selection must be there as soon as it returns.
    EXPECT_NE(navigation->firstSelectedSnippet(), created);
}

// A folder and a row clicked as the window first shows, before last session's selection (a
// folder, no rows) is back, stay chosen: the restore gives way to them.
TEST_F(WiredEditorWindow, aFolderAndRowClickedBeforeTheLastSelectionIsBackStayChosen)
{
    JtCategory* all = fixedEntry(CategoryType::AllSnippets);
    JtCategory* work = folder(QStringLiteral("Work"));
    JtSnippet* one = titled(QStringLiteral("One"), QStringLiteral("one"));
    // A true result from save() counts as a failure here, and the test stops on it.
    ASSERT_FALSE(context->save());
    settings->setSelectedCategoryUUID(work->uuid());
    settings->setSelectedSnippetUUIDs({});
    clock->advance(0.3);
    window->resize(1000, 500);
    // Shown by hand because showWindow() ends in settle(), which would let the restore finish
    // before anything is clicked.
    window->show();
    navigation->restoreSelectionIfInitiating();
    QApplication::processEvents();

    auto* sidebar = window->findChild<QTreeView*>();
    ASSERT_TRUE(sidebar);
    QModelIndex allRow;
    // The sidebar's model has two levels, sections with the entries below them, so the entry is
    // searched for by title under each section. The outer loop stops once a valid index is found.
    for (int section = 0; section < sidebar->model()->rowCount() && !allRow.isValid(); ++section) {
        const QModelIndex parent = sidebar->model()->index(section, 0);
        for (int row = 0; row < sidebar->model()->rowCount(parent); ++row)
            if (sidebar->model()->index(row, 0, parent).data().toString() == all->title())
                allRow = sidebar->model()->index(row, 0, parent);
    }
    ASSERT_TRUE(allRow.isValid());
    // Item views get their mouse events through the viewport, and visualRect() is given in the
    // viewport's coordinates, so the click is sent there.
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualRect(allRow).center());
    ASSERT_EQ(navigation->selectedCategory(), all);
    // Each round waits for the workers, runs what the clock has due without moving it, and
    // delivers the queued events. Work that passes from one of these to the next gets through in a
    // few rounds.
    for (int i = 0; i < 3; ++i) { // the rows come in without the restore's time passing
        QThreadPool::globalInstance()->waitForDone();
        clock->advance(0);
        QApplication::processEvents();
    }
    ASSERT_TRUE(parts->list() && parts->list()->model().isLoaded());
    QListView& rows = parts->list()->listView();
    const QModelIndex first = rows.model()->index(parts->list()->model().rowOf(one), 0);
    QTest::mouseClick(rows.viewport(), Qt::LeftButton, {}, rows.visualRect(first).center());
    ASSERT_EQ(navigation->selectedSnippets(), QSet<JtSnippet*>{one});
    // Proves that both clicks came before the restore. If it were already over, the checks below
    // would say nothing about which of the two wins.
    ASSERT_TRUE(navigation->isInitiating()) << "clicked before the restore";

    settle();
    EXPECT_FALSE(navigation->isInitiating());
    // The settings name the Work folder with no snippets, so a restore that had won would show
    // here as another category and an empty selection.
    EXPECT_EQ(navigation->selectedCategory(), all);
    EXPECT_EQ(navigation->selectedSnippets(), QSet<JtSnippet*>{one});
    EXPECT_EQ(rows.selectionModel()->selectedRows(), QModelIndexList{first});
}

// The list reads its rows on a worker: the selection remembered from the last run is restored
// before they are in, and shows, current and scrolled to, once they are.
TEST_F(WiredEditorWindow, theRememberedSelectionShowsOnceTheListsRowsAreIn)
{
    JtCategory* all = fixedEntry(CategoryType::AllSnippets);
    JtSnippet* last = nullptr;
    // The numbers are padded to two digits, Snippet 00 to Snippet 59, so sorting by title gives
    // the same order as counting. Without the zero, Snippet 10 would come before Snippet 2.
    for (int i = 0; i < 60; ++i)
        last = titled(QStringLiteral("Snippet %1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("text"));
    settings->setSnippetsSortOption(SnippetSortOption::title);
    settings->setAscendingSnippetSortation(true);
    ASSERT_FALSE(context->save());
    settings->setSelectedCategoryUUID(all->uuid());
    // The last title in ascending order, so its row is at the far end of the list and has to be
    // scrolled to.
    settings->setSelectedSnippetUUIDs({last->uuid()});
    navigation->setSelectedCategory(all);
    window->resize(1000, 500);
    // Not showWindow(), whose settle() would bring the rows in before the selection is restored.
    window->show();
    ASSERT_TRUE(parts->list());
    QListView& rows = parts->list()->listView();
    EXPECT_FALSE(parts->list()->model().isLoaded());
    // Restored as at the start, before the rows are in (the clock holds the taking in back).
    navigation->restoreSelection();
    EXPECT_EQ(navigation->selectedSnippets(), QSet<JtSnippet*>{last});
    EXPECT_FALSE(parts->list()->model().isLoaded());
    // The navigation model already holds the selection, but the view has no row yet on which to
    // show it.
    EXPECT_TRUE(rows.selectionModel()->selectedRows().isEmpty());

    waitForBackgroundWork();
    settle();
    ASSERT_TRUE(parts->list()->model().isLoaded());
    const int row = parts->list()->model().rowOf(last);
    // Sixty rows counted from zero, so the last one is row 59.
    ASSERT_EQ(row, 59);
    EXPECT_EQ(rows.selectionModel()->selectedRows(), QModelIndexList{rows.model()->index(row, 0)});
    EXPECT_EQ(rows.currentIndex().row(), row);
    // visualRect() of a row that is scrolled out of sight lies outside the viewport's rectangle,
    // so an overlap means that at least part of the row can be seen.
    EXPECT_TRUE(rows.viewport()->rect().intersects(rows.visualRect(rows.currentIndex())))
        << "scrolled to the selection";
    // Filling the model and selecting the row in the view must not report back a changed or empty
    // selection.
    EXPECT_EQ(navigation->selectedSnippets(), QSet<JtSnippet*>{last});
}

TEST_F(WiredEditorWindow, shiftF10OpensTheRowAndFolderMenusAtTheCurrentRow)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    JtSnippet* one = titled(QStringLiteral("One"), QStringLiteral("one"), work);
    navigation->setSelectedCategory(work);
    navigation->setSelectedSnippets({one});
    showWindow();
    // Both views are held as their common base class, so one loop puts the row list and the
    // sidebar through the same steps.
    QAbstractItemView* rows = &parts->list()->listView();
    QAbstractItemView* sidebar = window->findChild<QTreeView*>();
    ASSERT_TRUE(sidebar);
    for (QAbstractItemView* view : {rows, sidebar}) {
        // Adds the view's name to a failure message, which would otherwise not say which of the
        // two was being tested.
        SCOPED_TRACE(view->accessibleName().toStdString());
        ASSERT_TRUE(view->currentIndex().isValid());
        view->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(view, Qt::Key_F10, Qt::ShiftModifier);
        settle();
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu) << "no menu opened";
        EXPECT_FALSE(menu->actions().isEmpty());
        // The row's rectangle is moved to global coordinates, because a popup's y() is given on
        // the screen and visualRect() in the viewport.
        const QRect row(view->viewport()->mapToGlobal(view->visualRect(view->currentIndex()).topLeft()),
                        view->visualRect(view->currentIndex()).size());
        // The menu's top edge may be at most one row height from the middle of the row. For a row
        // 20 high centred at 300, anything from 280 to 320 passes.
        EXPECT_LE(std::abs(menu->y() - row.center().y()), row.height()) << "the menu opens at the row";
        // An open popup takes the keyboard, so it must be gone before the next view is tried.
        menu->close();
        settle();
    }
}

// Whether `view` draws its keyboard focus: it looks different once the focus goes elsewhere.
bool showsFocus(QAbstractItemView& view, QWidget& elsewhere)
{
    view.setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    // Only the viewport is compared, so a focus shown just on the frame around the view does not
    // count.
    const QImage focused = view.viewport()->grab().toImage();
    elsewhere.setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    // If the focus could not move, both pictures would be alike and the result would blame the
    // drawing, so this is checked separately.
    EXPECT_TRUE(elsewhere.hasFocus());
    const QImage unfocused = view.viewport()->grab().toImage();
    // Puts the focus back where it was wanted, so callers can go on sending keys to the view.
    view.setFocus(Qt::OtherFocusReason);
    return focused != unfocused;
}

TEST_F(WiredEditorWindow, theFocusStartsOnARealEntryAndIsAlwaysDrawn)
{
    JtCategory* all = fixedEntry(CategoryType::AllSnippets);
    JtCategory* empty = folder(QStringLiteral("Empty"));
    JtSnippet* one = titled(QStringLiteral("One"), QStringLiteral("one"));
    titled(QStringLiteral("Two"), QStringLiteral("two"));
    // The first opening, nothing chosen yet.
    showWindow();
    // A toolbar button serves as the other place for the focus. The toolbar stays when the window
    // closes, so it can still be used after the reopening below, unlike anything in the list.
    QWidget& elsewhere = *parts->toolbar().widgetForAction(parts->toolbar().newSnippetAction());
    auto* sidebar = window->findChild<QTreeView*>();
    ASSERT_TRUE(sidebar);
    ASSERT_EQ(QApplication::focusWidget(), sidebar);
    // Section titles are not selectable and entries are, so this flag tells them apart. An invalid
    // current index has no such flag either and fails as well.
    const auto onARealEntry = [sidebar] {
        return bool(sidebar->model()->flags(sidebar->currentIndex()) & Qt::ItemIsSelectable);
    };
    EXPECT_TRUE(onARealEntry()) << "not on a section title";
    EXPECT_TRUE(showsFocus(*sidebar, elsewhere));
    QTest::keyClick(sidebar, Qt::Key_Home);
    EXPECT_TRUE(onARealEntry()) << "Home";
    // Up from the first folder goes over the folders' title to the last fixed entry.
    navigation->setSelectedCategory(empty);
    settle();
    sidebar->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(sidebar, Qt::Key_Up);
    settle();
    EXPECT_TRUE(onARealEntry()) << "Up";
    EXPECT_NE(sidebar->currentIndex().data().toString(), QStringLiteral("Empty")) << "Up";
    // Each arrow key chooses the next entry, also right after the last one made its list.
    QTest::keyClick(sidebar, Qt::Key_Home);
    settle();
    const QModelIndex first = sidebar->currentIndex();
    QTest::keyClick(sidebar, Qt::Key_Down);
    settle();
    QTest::keyClick(sidebar, Qt::Key_Down);
    settle();
    // The expected row is counted from the first one over the rows as shown, so a key press lost
    // while the first entry's list was being made would leave the current row one short.
    EXPECT_EQ(sidebar->currentIndex(), sidebar->indexBelow(sidebar->indexBelow(first))) << "Down, Down";

    // Left on the toolbar, the keys start in the sidebar again the next time.
    navigation->setSelectedCategory(all);
    navigation->setSelectedSnippets({one});
    settle();
    QWidget* trashButton = parts->toolbar().widgetForAction(parts->toolbar().deleteAction());
    // The window is closed with the focus here, to see that reopening does not bring it back to a
    // button that deletes.
    trashButton->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(trashButton->hasFocus());
    window->close();
    settle();
    showWindow();
    EXPECT_EQ(QApplication::focusWidget(), sidebar);

    // After a deletion the list keeps a focus that shows, also when it is empty.
    QListView& rows = parts->list()->listView();
    rows.setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&rows, Qt::Key_Delete);
    settle();
    // Deleting sets a date on the snippet and leaves the object in place, so it can still be asked
    // after its row has gone.
    ASSERT_TRUE(one->deletionDate());
    EXPECT_TRUE(rows.hasFocus());
    EXPECT_TRUE(rows.currentIndex().isValid());
    EXPECT_TRUE(showsFocus(rows, elsewhere)) << "after a deletion";
    navigation->setSelectedCategory(empty);
    settle();
    // The list is fetched again because the other entry has its own. With no row to draw a focus
    // on, an empty list must show it in some other way.
    EXPECT_TRUE(showsFocus(parts->list()->listView(), elsewhere)) << "an empty list";
}

TEST_F(WiredEditorWindow, ctrlWAndEscapeCloseTheWindowUnlessAFieldTakesEscape)
{
    JtCategory* all = fixedEntry(CategoryType::AllSnippets);
    JtSnippet* one = titled(QStringLiteral("One"), QStringLiteral("one"));
    navigation->setSelectedCategory(all);
    navigation->setSelectedSnippets({one});
    JtSnippetEditorTextView& text = panel->view();
    // The widget is asked for once the window shows: a closed window keeps no list.
    const auto pressIn = [this](const std::function<QWidget&()>& widget, Qt::Key key,
                                Qt::KeyboardModifiers modifiers) {
        showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        widget().setFocus(Qt::OtherFocusReason);
        QTest::keyClick(&widget(), key, modifiers);
        settle();
    };
    pressIn([&]() -> QWidget& { return text; }, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible()) << "Ctrl+W in the text";
    // The shortcut must be taken as a close and not change the text it was pressed in.
    EXPECT_EQ(text.toPlainText(), QStringLiteral("one"));
    pressIn([this]() -> QWidget& { return parts->list()->listView(); }, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(window->isVisible()) << "Escape in the list";

    // The find bar and the row's inline field use Escape to close themselves first.
    showWindow();
    text.setFocus(Qt::OtherFocusReason);
    panel->findBar().open();
    pressIn([this]() -> QWidget& { return *panel->findBar().field(); }, Qt::Key_Escape, Qt::NoModifier);
    // The window is still open, so the first Escape went to the find bar alone.
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(panel->findBar().isVisible());
    parts->list()->editTitle(one);
    pressIn([this]() -> QWidget& { return *parts->list()->inlineEditor().titleField(); }, Qt::Key_Escape,
            Qt::NoModifier);
    EXPECT_TRUE(window->isVisible());
    // Escape has ended the inline edit, again without reaching the window.
    EXPECT_FALSE(parts->list()->inlineEditor().titleField()->hasFocus());
}

} // namespace

TEST_F(WiredEditorWindow, theInsertMacroShortcutsInsertIntoTheTextView)
{
    // The view reads this preference from the shared settings.
    SettingsController::shared().setOpenMacroSettingsAfterInsert(false);
    // A local object that is installed for the whole program, so it must be uninstalled before
    // this test returns.
    LibraryMacroSupport macros(*controller, JtSnippetMacroInterpreter::shared());
    macros.install();
    JtCategory* all = fixedEntry(CategoryType::AllSnippets);
    JtSnippet* one = titled(QStringLiteral("One"), QStringLiteral("one"));
    navigation->setSelectedCategory(all);
    navigation->setSelectedSnippets({one});
    showWindow();
    JtSnippetEditorTextView& view = panel->view();
    view.setFocus();
    ASSERT_TRUE(view.hasFocus());
    // With the cursor at the end, the tokens are added after the existing text and the expected
    // strings can be read from left to right.
    view.moveCursor(QTextCursor::End);
    QTest::keyClick(&view, Qt::Key_2, Qt::ControlModifier);
    settle();
    // The stored text holds the macro in its written form, here a text field whose name and
    // default are both still empty.
    EXPECT_EQ(one->plainText(), QStringLiteral("one%textfield:name=:default=:textfield%"));
    QTest::keyClick(&view, Qt::Key_7, Qt::ControlModifier);
    settle();
    // The second token directly follows the first, so the cursor was left behind the inserted
    // macro and not before it.
    EXPECT_EQ(one->plainText(), QStringLiteral("one%textfield:name=:default=:textfield%%clipboard%"));
    // The window goes first, while the macro support that its text view uses is still installed,
    // and the support is uninstalled after that.
    window.reset();
    LibraryMacroSupport::uninstall();
}

TEST_F(WiredEditorWindow, anInsertedMacroOpensItsEditorWhichSavesIntoTheSnippet)
{
    // The opposite setting to the test before: inserting a macro now opens its editor at once.
    SettingsController::shared().setOpenMacroSettingsAfterInsert(true);
    LibraryMacroSupport macros(*controller, JtSnippetMacroInterpreter::shared());
    macros.install();
    JtCategory* all = fixedEntry(CategoryType::AllSnippets);
    JtSnippet* one = titled(QStringLiteral("One"), QStringLiteral("one "));
    navigation->setSelectedCategory(all);
    navigation->setSelectedSnippets({one});
    showWindow();
    JtSnippetEditorTextView& view = panel->view();
    view.setFocus();
    view.moveCursor(QTextCursor::End);
    QTest::keyClick(&view, Qt::Key_2, Qt::ControlModifier);
    settle();
    MacroEditorSheet* sheet = parts->macroEditorSheet();
    ASSERT_TRUE(sheet && sheet->isVisible()) << "the new token's editor opens";
    EXPECT_EQ(one->plainText(), QStringLiteral("one %textfield:name=:default=:textfield%")) << "stored first";
    // The first line edit in the sheet. What is typed here ends up after name= in the stored text.
    auto* label = sheet->findChild<QLineEdit*>();
    ASSERT_TRUE(label);
    QTest::keyClicks(label, QStringLiteral("who"));
    QTest::keyClick(label, Qt::Key_Return, Qt::ControlModifier);
    settle();
    // Only the name has changed, from name= to name=who. The token was rewritten in place and the
    // text before it kept.
    EXPECT_EQ(one->plainText(), QStringLiteral("one %textfield:name=who:default=:textfield%"));
    EXPECT_FALSE(parts->macroEditorSheet()) << "saving closes the sheet";
    // One attachment, so saving replaced the token in the view and did not add a second one.
    EXPECT_EQ(view.attributedText().attachments().size(), 1) << "the view shows the saved token";

    // The text's context menu offers Insert Macro too.
    view.setFocus();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5), view.mapToGlobal(QPoint(5, 5)));
    // sendEvent() returns after the event has been handled, so the menu can be looked for at once.
    QApplication::sendEvent(&view, &request);
    QMenu* textMenu = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<QMenu*>(widget); found && found->isVisible())
            textMenu = found;
    ASSERT_TRUE(textMenu);
    // The menu must hold the toolbar's own action object, not another one with the same text.
    EXPECT_TRUE(textMenu->actions().contains(parts->toolbar().insertMacroAction()));
    textMenu->close();
    settle();

    // Escape closes a sheet opened on the token without writing.
    const auto token = view.attributedText().attachments().first().attachment.payloadAs<MacroTextAttachment>();
    ASSERT_TRUE(token);
    emit view.editMacroRequested(token);
    settle();
    ASSERT_TRUE(parts->macroEditorSheet());
    QTest::keyClick(parts->macroEditorSheet(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(parts->macroEditorSheet());
    // Closing the sheet must also clear the macro chosen in the navigation model, or it would
    // still count as being edited.
    EXPECT_FALSE(navigation->sheets2().selectedMacroTextAttachment());

    // The Labeled Macros entry lists the label and edits it in the detail column.
    navigation->setSelectedCategory(fixedEntry(CategoryType::Macros));
    settle();
    // Choosing the Macros entry swaps the kind of view in the window's content, so a cast that
    // fails means the snippet list is still there.
    auto* list = qobject_cast<MacroListView*>(window->content());
    ASSERT_TRUE(list);
    EXPECT_TRUE(qobject_cast<MacroEditorBaseView*>(window->macroEditor()));
    // The second group holds one entry, the text field that was named above.
    EXPECT_EQ(list->list()->topLevelItem(1)->childCount(), 1);
    window.reset();
    LibraryMacroSupport::uninstall();
}

TEST_F(WiredEditorWindow, textTypedJustBeforeTheWindowGoesReachesTheSnippet)
{
    JtCategory* all = fixedEntry(CategoryType::AllSnippets);
    JtSnippet* one = titled(QStringLiteral("One"), QStringLiteral("one"));
    JtSnippet* two = titled(QStringLiteral("Two"), QStringLiteral("two"));
    navigation->setSelectedCategory(all);
    // Each case is one way of leaving the text with typing still unstored. They share one window
    // and run in order, so the one that destroys it must stay last.
    const struct {
        const char* name;
        std::function<void()> leave;
    } cases[] = {
        {"another snippet selected", [&] { navigation->setSelectedSnippets({two}); }},
        {"two snippets selected", [&] { navigation->setSelectedSnippets({one, two}); }},
        {"the quit commits", [&] { window->commitPendingEdits(); }},
        {"the window hidden", [&] { window->hide(); }},
        {"the window let go of", [&] { window.reset(); }},
    };
    QString expected = QStringLiteral("one");
    for (const auto& c : cases) {
        // The first two cases end with another selection, so the snippet is chosen again for each
        // case. The showWindow() after it also brings the window back once a case has hidden it.
        navigation->setSelectedSnippets({one});
        showWindow();
        JtSnippetEditorTextView& view = panel->view();
        view.setFocus();
        view.moveCursor(QTextCursor::End);
        // No pause: the typing is still waiting to be stored.
        QTest::keyClicks(&view, QStringLiteral("!"));
        // The snippet keeps its text from case to case, so one mark is added each time: one! after
        // the first case and one!!!!! after the fifth.
        expected += QLatin1Char('!');
        c.leave();
        // Read right after leaving, with no settling in between, so the text must be stored as
        // part of the leaving itself.
        EXPECT_EQ(one->plainText(), expected) << c.name;
        // The typing must go to the snippet it was typed into, also when the selection has already
        // moved to the other one.
        EXPECT_EQ(two->plainText(), QStringLiteral("two")) << c.name;
    }
}

/*
 * Shows the whole sidebar in a real window and works it with mouse, key and drag events, then
 * compares the list, the navigation model and the stored folders. Positions come from the list's
 * own row rectangles, and events that carry a position go to its viewport. Some tests also save
 * pictures and measure contrast on what was painted. The fixture's clock has to be moved by hand
 * wherever a click or a deferred step depends on time.
 */
#include "Quillet/Editor/Sidebar/SidebarListView.h"

#include "Platform/Input/ModifierFlags.h"
#include "Quillet/Editor/Sidebar/CategoryDropDelegate.h"
#include "Quillet/Editor/Sidebar/SidebarListModel.h"
#include "Quillet/Editor/Sidebar/SidebarTreeView.h"
#include "tests/App/ShellModelsFixture.h"
#include "tests/support/WidgetPictures.h"
#include "Platform/Symbols/Contrast.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Quillet;

// Every test starts with the folders Work, Recipes and Letters at folder rows 0, 1 and 2 and with
// the view already on screen; the key tests count on that order.
class SidebarListViewTest : public QuilletTest::ShellModelsFixture {
protected:
    void SetUp() override
    {
        ShellModelsFixture::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        fixedEntries();
        work = folder(QStringLiteral("Work"));
        work->setSort(0);
        work->setShortcutKeyCode(40); // K
        work->setShortcutModifierFlags(Platform::ModifierFlags::Command | Platform::ModifierFlags::Option);
        recipes = folder(QStringLiteral("Recipes"));
        recipes->setSort(1);
        folder(QStringLiteral("Letters"))->setSort(2);
        // Leaves three snippets in Work, one in Recipes and one in the Trash. The Trash question
        // below names that one.
        for (int i = 0; i < 3; ++i)
            snippet(QStringLiteral("work %1").arg(i))->setCategory(work);
        snippet(QStringLiteral("soup"))->setCategory(recipes);
        controller->moveSnippetsToTrash({snippet(QStringLiteral("old"))});
        ASSERT_TRUE(controller->save());
        // Set after the save, when the snippets made above are no longer pending changes that
        // could make the entry count again.
        controller->fetchOrCreateCategory(CategoryType::AllSnippets)->setCachedNumberOfSnippets(1234);
        view = std::make_unique<SidebarListView>(SidebarListView::Services{
            *controller, *navigation, sheets, snippetList, [this](const QString& question, const QString&) {
                // Each question is kept and refused, so no test with this view can empty the
                // Trash.
                questions.append(question);
                return false;
            }});
        view->resize(260, 440);
        view->show();
        // Focus, key input and row rectangles are dependable once the window is really on screen,
        // so the setup waits for that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // Puts the setup far enough back in time for a test's first click not to pass for an echo.
        clock->advance(0.2);
    }
    void TearDown() override
    {
        // The view uses the controller and the navigation model, so it has to go while the fixture
        // still has them.
        view.reset();
        QLocale::setDefault(QLocale::c());
        ShellModelsFixture::TearDown();
    }
    void savePicture(const QString& name)
    {
        // Lets pending layout and highlight changes finish, or the picture could show the state
        // before them.
        QApplication::processEvents();
        // Saving an image does not create missing folders, so the directory has to be there first.
        QDir().mkpath(QStringLiteral(QUILLET_PICTURES_DIR));
        EXPECT_TRUE(
            view->grab().save(QStringLiteral(QUILLET_PICTURES_DIR "/") + name + QStringLiteral(".png")));
    }
    // Types into the open title field and ends with the key.
    void typeTitle(const QString& text, Qt::Key end)
    {
        // The field belongs to the list's editing and is found through the focus. This also checks
        // that renaming put the keyboard there. If it did not, the helper alone returns, and the
        // test goes on to its own checks.
        auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(field);
        EXPECT_EQ(field->accessibleName(), QStringLiteral("Folder title"));
        // Selects the old title so that the typed text replaces it instead of being added to it.
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, end);
        QApplication::processEvents();
        // Closing an editor asks for its deletion later, and processEvents() does not carry out
        // such requests by itself. Sending them here removes the old field before the test goes
        // on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The selected entry's text reads on the selection as the sidebar draws it.
    void expectTheSelectionReads()
    {
        const QRect row = view->list().visualRect(view->model().indexOf(navigation->selectedCategory()));
        // The background is read from the painted pixels of the row and not from the palette,
        // because the style may draw a selection in a shade of its own.
        const QColor background = QuilletTest::mostShownColour(*view->list().viewport(), row);
        EXPECT_GE(Platform::Contrast::ratio(background, view->list().palette().color(QPalette::HighlightedText)),
                  Platform::Contrast::textMinimum)
            << background.name().toStdString();
    }
    // The result is in viewport coordinates, so events at this point must be sent to the viewport
    // and not to the list around it.
    QPoint centreOf(JtCategory* category)
    {
        return view->list().visualRect(view->model().indexOf(category)).center();
    }

    JtCategory* work = nullptr;
    JtCategory* recipes = nullptr;
    std::unique_ptr<SidebarListView> view;
    QStringList questions;
};

TEST_F(SidebarListViewTest, picturesShowSectionsCountsAShortcutAndADropTarget)
{
    // Work is selected and Recipes becomes the drop target, so one picture shows both highlights.
    navigation->setSelectedCategory(work);
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.quillet"))});
    // The delegate keeps the target until dragLeft() is called at the end, so the highlight is in
    // all three pictures.
    ASSERT_TRUE(view->dropDelegate().dragOver(&file, false, recipes).highlighted);
    EXPECT_TRUE(view->model().indexOf(recipes).data(SidebarListModel::TargetedRole).toBool());
    savePicture(QStringLiteral("sidebar"));
    expectTheSelectionReads();
    // The same at twice the pixel density, as on a HiDPI screen.
    QImage sharp(view->size() * 2, QImage::Format_ARGB32_Premultiplied);
    // Turns the 520 by 880 pixels into a surface of 260 by 440 units. It has to be set before
    // rendering, or the view would fill just the top left quarter at normal density.
    sharp.setDevicePixelRatio(2);
    // A new image holds undefined pixels, which would show wherever the view paints nothing.
    sharp.fill(Qt::transparent);
    view->render(&sharp);
    EXPECT_TRUE(sharp.save(QStringLiteral(QUILLET_PICTURES_DIR "/sidebar@2x.png")));

    view->setPalette(QuilletTest::darkPalette());
    savePicture(QStringLiteral("sidebar-dark"));
    expectTheSelectionReads();

    view->dropDelegate().dragLeft();
    EXPECT_FALSE(view->model().indexOf(recipes).data(SidebarListModel::TargetedRole).toBool());
}

TEST_F(SidebarListViewTest, clicksAndKeysSelectEntriesInStepWithTheNavigationModel)
{
    QTest::mouseClick(view->list().viewport(), Qt::LeftButton, {}, centreOf(recipes));
    EXPECT_EQ(navigation->selectedCategory(), recipes);

    clock->advance(0.2);
    view->list().setFocus();
    // Goes from Recipes, folder row 1, to Letters, folder row 2, after the click above. The two Up
    // keys then come back over Recipes to Work with the clock standing still.
    QTest::keyClick(&view->list(), Qt::Key_Down);
    EXPECT_EQ(navigation->selectedCategory(), view->model().folders().at(2));
    // Keys pressed in quick succession (held down) each move on; none is taken for an echo.
    QTest::keyClick(&view->list(), Qt::Key_Up);
    EXPECT_EQ(navigation->selectedCategory(), recipes);
    QTest::keyClick(&view->list(), Qt::Key_Up);
    EXPECT_EQ(navigation->selectedCategory(), work);
    EXPECT_EQ(view->model().category(view->list().currentIndex()), work);

    // A choice made elsewhere shows in the list.
    navigation->setSelectedCategory(work);
    EXPECT_EQ(view->model().category(view->list().currentIndex()), work);
    EXPECT_TRUE(view->list().selectionModel()->isSelected(view->model().indexOf(work)));
}

TEST_F(SidebarListViewTest, aTitleIsStoredOnReturnOnlyAndAltArrowsReorderFolders)
{
    // F2 and the arrow keys are handled by the list, so it needs the focus before the first of
    // them.
    view->list().setFocus();
    navigation->setSelectedCategory(work);
    QTest::keyClick(&view->list(), Qt::Key_F2);
    // Tab is a way out of the field that must not commit, although many item views store the text
    // on it.
    typeTitle(QStringLiteral("Office"), Qt::Key_Tab);
    EXPECT_EQ(work->storedTitle(), QStringLiteral("Work")) << "Tab leaves the title as it was";

    QTest::keyClick(&view->list(), Qt::Key_F2);
    typeTitle(QStringLiteral("Office"), Qt::Key_Return);
    EXPECT_EQ(work->storedTitle(), QStringLiteral("Office"));
    EXPECT_EQ(navigation->selectedCategory(), work);

    // The focus is put back on the list in case closing the field left it elsewhere.
    view->list().setFocus();
    // Moves Work from folder row 0 to row 1. Recipes comes up to 0, and both new sort numbers are
    // stored.
    QTest::keyClick(&view->list(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(view->model().folders().at(1), work);
    EXPECT_EQ(work->sort(), 1);
    EXPECT_EQ(recipes->sort(), 0);
}

TEST_F(SidebarListViewTest, rowMenusOfferTheirItemsAndTheTrashAsksBeforeEmptying)
{
    // The menu has the view as its parent but is also held here, so it is deleted at the end of
    // the test, before the view is.
    std::unique_ptr<QMenu> folderMenu(view->list().makeContextMenu(work, view.get()));
    ASSERT_TRUE(folderMenu);
    QStringList titles;
    // Separators are written as "-" so that one comparison covers the grouping as well as the
    // names and their order.
    for (QAction* action : folderMenu->actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("Add Folder"), QStringLiteral("-"), QStringLiteral("Rename"),
                           QStringLiteral("Settings"), QStringLiteral("Export\u2026"), QStringLiteral("-"),
                           QStringLiteral("Delete")}));
    // An entry without actions gets no menu object at all, so callers have to expect null.
    EXPECT_FALSE(
        view->list().makeContextMenu(controller->fetchOrCreateCategory(CategoryType::Macros), view.get()));

    std::unique_ptr<QMenu> trashMenu(
        view->list().makeContextMenu(controller->fetchOrCreateCategory(CategoryType::Trash), view.get()));
    ASSERT_TRUE(trashMenu);
    ASSERT_EQ(trashMenu->actions().size(), 1);
    // Triggering the action runs what a click on it would, without opening the menu, which would
    // wait for input.
    trashMenu->actions().first()->trigger();
    EXPECT_EQ(questions, QStringList{QStringLiteral("Permanently delete 1 snippet in the Trash?")});
    EXPECT_EQ(controller->fetchOrCreateCategory(CategoryType::Trash)->numberOfSnippets(), 1);
}

TEST_F(SidebarListViewTest, renamingFromTheMenuOfAnotherFolderSelectsItOnReturn)
{
    navigation->setSelectedCategory(recipes);
    // Separates the program's selection of Recipes from what follows, as a user opening a menu
    // would.
    clock->advance(0.2);
    // The model emits its rename request and the view answers by opening the field on Work,
    // although Recipes is the selected entry.
    view->model().perform(SidebarListModel::RowAction::Rename, work);
    typeTitle(QStringLiteral("Office"), Qt::Key_Return);
    EXPECT_EQ(work->storedTitle(), QStringLiteral("Office"));
    EXPECT_EQ(navigation->selectedCategory(), work);
    // The list's current row has to move along with the navigation model, or the next arrow key
    // would start from Recipes.
    EXPECT_EQ(view->model().category(view->list().currentIndex()), work);
}

TEST_F(SidebarListViewTest, aFileDroppedOnARowIsImportedIntoThatEntry)
{
    QList<std::pair<JtCategory*, QString>> imports;
    // Released first because assigning a new view would build it while the old one was still
    // attached to the same navigation model.
    view.reset();
    view = std::make_unique<SidebarListView>(
        SidebarListView::Services{*controller,
                                  *navigation,
                                  sheets,
                                  snippetList,
                                  {},
                                  {},
                                  [this, &imports](JtCategory* target, const QString& path) {
                                      // Records where each file was sent in place of a real
                                      // import, so the test can check the target without any file
                                      // being parsed.
                                      imports.append({target, path});
                                      // A drop succeeds only when snippets were made.
                                      auto* made = controller->managedObjectContext()->insertNew<JtSnippet>(
                                          QStringLiteral("Snippet"));
                                      made->setCategory(target);
                                      return QList<JtSnippet*>{made};
                                  }});
    view->resize(260, 440);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // From here on this name hides the fixture's folder() helper, so no more folders can be made
    // with it in this test.
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("a.quillet")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{}");
    // Closing writes out the buffered bytes, so the file is complete on disk before it is dropped.
    file.close();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file.fileName())});

    // The events are built and sent by hand; no real drag is running, so nothing follows them
    // unless the test sends it.
    QDragEnterEvent move(centreOf(recipes), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(view->list().viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_TRUE(view->model().indexOf(recipes).data(SidebarListModel::TargetedRole).toBool());
    QDropEvent drop(QPointF(centreOf(recipes)), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(view->list().viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The drop itself has to clear the highlight, since no leave event comes after a drop.
    EXPECT_FALSE(view->model().indexOf(recipes).data(SidebarListModel::TargetedRole).toBool());
    // The drop is accepted before the import is looked for; steps waiting on the clock get their
    // turn here first.
    clock->runDueSteps();
    ASSERT_EQ(imports.size(), 1);
    EXPECT_EQ(imports.first().first, recipes);

    // Not into the Trash. A drag that comes in over it still reaches the other rows (the list
    // takes the enter), but the Trash offers no drop action and takes no drop.
    JtCategory* trash = controller->fetchOrCreateCategory(CategoryType::Trash);
    QDragEnterEvent overTrash(centreOf(trash), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(view->list().viewport(), &overTrash);
    EXPECT_TRUE(overTrash.isAccepted());
    EXPECT_EQ(overTrash.dropAction(), Qt::IgnoreAction);
    EXPECT_FALSE(view->model().indexOf(trash).data(SidebarListModel::TargetedRole).toBool());
    // A move and not a second enter, which is what a drag already inside the list sends when it
    // reaches another row.
    QDragMoveEvent overRecipes(centreOf(recipes), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(view->list().viewport(), &overRecipes);
    EXPECT_TRUE(overRecipes.isAccepted());
    EXPECT_EQ(overRecipes.dropAction(), Qt::CopyAction);
    QDropEvent dropOnTrash(QPointF(centreOf(trash)), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(view->list().viewport(), &dropOnTrash);
    EXPECT_FALSE(dropOnTrash.isAccepted());
    // Gives a wrongly started import the chance to run, so that the unchanged count of 1 means
    // something.
    clock->runDueSteps();
    EXPECT_EQ(imports.size(), 1);
}

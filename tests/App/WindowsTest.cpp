/*
 * Checks when the program's windows open, close and come forward, with the navigation's flags as
 * the requests. A request set on the navigation reaches the window manager through QuilletApp, and
 * closing the editor flows back into a count in the settings. A counting activator replaces the
 * real one, so tests can tell how often activation was asked for and let it fail. The last test
 * stands apart: it inspects two message boxes and saves pictures of them.
 */
#include "Quillet/App/MessageBoxPresenter.h"
#include "Quillet/App/QuilletApp.h"
#include "Quillet/App/WindowsAndViewsManager.h"
#include "ShellModelsFixture.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace Quillet;
using Scene = WindowsAndViewsManager::Scene;

namespace {

class WindowsTest : public QuilletTest::ShellModelsFixture {
protected:
    void SetUp() override
    {
        ShellModelsFixture::SetUp();
        windows = std::make_unique<WindowsAndViewsManager>(*settings);
        // Counts the request and gives the chosen answer without touching the window. With true it
        // plays a system that accepts the request and then does nothing.
        windows->setActivator([this](QWindow*) {
            ++activations;
            return activatorWorks;
        });
        app = std::make_unique<QuilletApp>(*navigation, *windows);
    }
    void TearDown() override
    {
        // The app was handed the navigation and the windows, so it goes first; the windows were
        // handed the settings, which the base fixture's members still hold.
        app.reset();
        windows.reset();
        ShellModelsFixture::TearDown();
    }

    std::unique_ptr<WindowsAndViewsManager> windows;
    std::unique_ptr<QuilletApp> app;
    int activations = 0;
    bool activatorWorks = true;
};

TEST_F(WindowsTest, aRequestOpensTheEditorOnceAndIsResetAndTheClosedWindowComesBack)
{
    EXPECT_EQ(windows->appkitEditorWindow(), nullptr); // nothing at start
    navigation->setOpenEditorWindow(true);
    QWidget* editor = windows->appkitEditorWindow();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isVisible());
    // The flag is a request and not the window's state. It falls back to false once served, so
    // setting it to true again is a new change.
    EXPECT_FALSE(navigation->openEditorWindow());
    EXPECT_EQ(activations, 1);
    EXPECT_GE(editor->minimumWidth(), 800);

    navigation->setOpenEditorWindow(true); // while open: the same window, raised
    EXPECT_EQ(windows->appkitEditorWindow(), editor);

    editor->close();
    EXPECT_EQ(settings->numberOfEditorCloses(), 1);
    navigation->setOpenEditorWindow(true);
    // Closing keeps the widget: the same pointer becomes visible again, so what it holds is still
    // there after a close.
    EXPECT_EQ(windows->appkitEditorWindow(), editor);
    EXPECT_TRUE(editor->isVisible());
}

TEST_F(WindowsTest, closingTheEditorClosesTheOthersButClosingAllCountsNothing)
{
    navigation->setOpenEditorWindow(true);
    QWidget* settingsWindow = windows->showWindow(Scene::Settings);
    settingsWindow->close(); // the settings alone: nothing else happens
    EXPECT_TRUE(windows->isVisible(Scene::Editor));
    EXPECT_EQ(settings->numberOfEditorCloses(), 0);

    // Closing all windows goes around the count, which stays 0; the editor's own close() further
    // down raises it to 1 and takes the settings window along.
    windows->closeAllWindows();
    EXPECT_FALSE(windows->isVisible(Scene::Editor));
    EXPECT_EQ(settings->numberOfEditorCloses(), 0);

    navigation->setOpenEditorWindow(true);
    windows->showWindow(Scene::Settings);
    windows->appkitEditorWindow()->close();
    EXPECT_FALSE(windows->isVisible(Scene::Settings));
    EXPECT_EQ(settings->numberOfEditorCloses(), 1);
}

TEST_F(WindowsTest, aFailedActivationFallsBackToDirectActivation)
{
    EXPECT_EQ(windows->showWindow(Scene::Welcome), nullptr); // until the welcome pages are installed
    windows->setWindowFactory(Scene::Welcome, [] { return new QWidget; });
    // The activator will be asked once and answer false, after which the manager has to activate
    // the window itself.
    activatorWorks = false;
    QWidget* welcome = windows->showWindow(Scene::Welcome);
    ASSERT_TRUE(welcome);
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(welcome->isVisible());
    EXPECT_EQ(welcome->size(), QSize(600, 620));
    EXPECT_FALSE(welcome->windowFlags().testFlag(Qt::FramelessWindowHint)); // its close button stays
    // Offscreen, the direct activation makes it the active window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == welcome; }, 1000));
}

TEST_F(WindowsTest, aRequestTheWindowManagerIgnoresStillBringsTheWindowForward)
{
    QWidget other;
    other.show();
    navigation->setOpenEditorWindow(true); // the activator answers yes and does nothing
    QWidget* editor = windows->appkitEditorWindow();
    // The window manager keeps the focus where it was.
    other.activateWindow();
    // Two kinds of time meet here: activation runs through Qt's event loop and needs a real wait,
    // while the manager's second look depends on the test clock.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &other; }, 1000));
    // Until this step the other window keeps the focus. Moving the clock lets the manager notice
    // that its request had no effect and bring the editor forward directly.
    clock->advance(0.2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == editor; }, 1000));
}

TEST_F(WindowsTest, aReopenShowsTheSnippetMenuOnlyWithoutAVisibleEditorOrSettingsWindow)
{
    int menus = 0;
    app->setShowSnippetMenu([&] { ++menus; });
    app->handleReopen();
    EXPECT_EQ(menus, 1);
    navigation->setOpenEditorWindow(true);
    // The editor is visible now, so the reopen leaves the menu count at 1.
    app->handleReopen();
    EXPECT_EQ(menus, 1);
}

TEST_F(WindowsTest, aReopenWhileTheTrayIconIsHiddenOpensTheSettingsWindow)
{
    int menus = 0;
    app->setShowSnippetMenu([&] { ++menus; });
    // The answer is read from the settings at the time of the call, so changing the preference
    // below is enough to change what a reopen does.
    app->setTrayIconShown([this] { return settings->showAppInMenuBar(); });
    settings->setShowAppInMenuBar(false);
    app->handleReopen();
    EXPECT_EQ(menus, 0);
    ASSERT_TRUE(windows->appkitSettingsWindow());
    EXPECT_TRUE(windows->isVisible(Scene::Settings));
    settings->setShowAppInMenuBar(true);
    // The window opened by the first reopen is closed again, so that the second one finds no
    // window showing and can lead to the menu.
    windows->appkitSettingsWindow()->close();
    app->handleReopen();
    EXPECT_EQ(menus, 1);
}

TEST_F(WindowsTest, theFirstShowingOfTheEditorRestoresTheSelection)
{
    JtCategory* work = folder(QStringLiteral("Work"));
    settings->setSelectedCategoryUUID(work->uuid());
    navigation->setOpenEditorWindow(true);
    // Nothing here asks for the restore itself. Showing the editor has to start it, and the folder
    // is back 0.1 s later.
    clock->advance(0.1);
    EXPECT_EQ(navigation->selectedCategory(), work);
}

TEST_F(WindowsTest, anExportRequestedWhileTheEditorIsClosedOpensItInsteadOfWaiting)
{
    // The snippets are set before the flag, because the flag is what sets the export going.
    navigation->setSnippetsToExport({snippet(QStringLiteral("one"))});
    navigation->setExportingSnippets(true);
    ASSERT_TRUE(windows->appkitEditorWindow());
    EXPECT_TRUE(windows->appkitEditorWindow()->isVisible());

    // While it is open the window serves the request itself: nothing more opens.
    navigation->setExportingSnippets(false);
    // Activations are counted from here, since a second opening would ask the activator again even
    // if the window stayed the same.
    const int shown = activations;
    navigation->setExportingSnippets(true);
    EXPECT_EQ(activations, shown);
}

TEST(ShellDialogs, theStoreDialogNamesTheFileAndTheQuitQuestionDefaultsToCancel)
{
    // The two texts go to different places: the path into the informative text that is seen at
    // once, the error into the details.
    const auto store = MessageBoxPresenter::makeStoreUnavailableBox(
        QStringLiteral("file is not a database"),
        QStringLiteral("/home/u/.local/share/Quillet/private.sqlite"));
    EXPECT_TRUE(
        store->informativeText().contains(QStringLiteral("/home/u/.local/share/Quillet/private.sqlite")));
    EXPECT_EQ(store->detailedText(), QStringLiteral("file is not a database"));
    EXPECT_FALSE(store->accessibleName().isEmpty());

    const auto question = MessageBoxPresenter::makeQuitAfterFailedSaveBox(QStringLiteral("disk full"));
    EXPECT_EQ(question->text(), QStringLiteral("Could not save changes while quitting. Quit anyway?"));
    ASSERT_TRUE(question->defaultButton());
    EXPECT_EQ(question->defaultButton()->text(), QStringLiteral("Cancel"));
    // With Escape and the default button both on Cancel, a hasty key press keeps the program open
    // with its unsaved changes.
    EXPECT_EQ(question->escapeButton(), question->defaultButton());

    // The build supplies the folder for the pictures; mkpath also succeeds when it exists already.
    const QString folder = QStringLiteral(QUILLET_PICTURES_DIR);
    QDir().mkpath(folder);
    store->show();
    EXPECT_TRUE(store->grab().save(QDir(folder).filePath(QStringLiteral("store-unavailable-dialog.png"))));
    question->show();
    EXPECT_TRUE(
        question->grab().save(QDir(folder).filePath(QStringLiteral("quit-after-failed-save-dialog.png"))));
}

} // namespace

/*
 * Follows a quit from the request to the end of the program: editors commit, the library is saved,
 * a failed save leads to a question, and the selection is stored. The end itself is a callback
 * that only counts, so a test can go on and look at what was left behind. Failing saves are
 * provoked in the store file itself, and the presenter supplies the prepared answer. The session
 * manager's request, the end of the event loop, open sheets and termination signals are covered as
 * further ways into the same ending.
 */
#include "Quillet/App/QuitController.h"

#include "AnsweringPresenter.h"
#include "Quillet/App/AppFailureReporter.h"
#include "Quillet/App/ShellPresenter.h"
#include "Quillet/App/TerminationSignals.h"
#include "ShellModelsFixture.h"
#include "tests/support/StderrCapture.h"

#include <csignal>
#include <sqlite3.h>

using namespace Quillet;

namespace {

using QuilletTest::AnsweringPresenter;

class QuitControllerTest : public QuilletTest::ShellModelsFixture {
protected:
    void SetUp() override
    {
        ShellModelsFixture::SetUp();
        // Save failures go to the application's reporter during these tests, so that its dialogs
        // can be counted together with the quit question.
        controller->setFailureReporter(&appReporter);
        quit = std::make_unique<QuitController>(QuitController::Services{*controller, *settings, *navigation,
                                                                         sheets, sheets2, presenter,
                                                                         &appReporter, [this] { ++quits; }});
    }
    void TearDown() override
    {
        // The quit controller goes first, as it refers to the fixture's services. The base's own
        // reporter is then put back, so the base tears down with the one it knows.
        quit.reset();
        controller->setFailureReporter(&reporter);
        ShellModelsFixture::TearDown();
    }
    // Makes later saves fail with "disk full", the text the tests look for. The triggers stop
    // updates only, so a new object could still be inserted: store the snippet first, then edit
    // it. Call this once per store, because a second call would find the trigger names, such as
    // refuseSnippet, already taken.
    void refuseWrites()
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(Platform::Paths::storeFile().toUtf8().constData(), &db), SQLITE_OK);
        for (const char* table : {"Snippet", "Category"}) {
            const QByteArray sql = QByteArray("CREATE TRIGGER refuse") + table + " BEFORE UPDATE ON \"" +
                                   table + "\" BEGIN SELECT RAISE(ABORT, 'disk full'); END;";
            ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        }
        sqlite3_close(db);
    }
    // A saved snippet, selected, then edited without saving.
    JtSnippet* editedSnippet()
    {
        JtSnippet* s = snippet(QStringLiteral("stored"));
        // An ASSERT cannot be used in a function that returns a value, so a failed save is only
        // noted and the helper goes on.
        EXPECT_TRUE(controller->save());
        navigation->setSelectedSnippets({s});
        s->setTitleIsCustom(true);
        s->setTitle(QStringLiteral("edited"));
        return s;
    }

    AnsweringPresenter presenter;
    // Built from the presenter, which therefore has to be declared above it. With no notifier, a
    // failed save ends up as a dialog there.
    AppFailureReporter appReporter{presenter, nullptr, QStringLiteral("/data/private.sqlite")};
    std::unique_ptr<QuitController> quit;
    int quits = 0;
};

TEST_F(QuitControllerTest, withNothingToSaveOrACleanSaveTheProgramEndsWithoutAsking)
{
    quit->requestQuit();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(presenter.asked.isEmpty());

    JtSnippet* s = editedSnippet();
    // The first controller has already gone through its quit, so the second request gets a
    // controller of its own. Both add to the same counter.
    QuitController again(
        {*controller, *settings, *navigation, sheets, sheets2, presenter, &appReporter, [this] { ++quits; }});
    again.requestQuit();
    EXPECT_EQ(quits, 2);
    EXPECT_FALSE(context->hasChanges());
    EXPECT_TRUE(presenter.asked.isEmpty());
    EXPECT_EQ(settings->selectedSnippetUUIDs(), QStringList{s->uuid()});
}

TEST_F(QuitControllerTest, aFailingSaveAsksAndCancelKeepsTheProgramAndTheEdit)
{
    editedSnippet();
    refuseWrites();
    presenter.answer = ShellPresenter::QuitAnswer::Cancel;
    quit->requestQuit();
    EXPECT_EQ(quits, 0);
    ASSERT_EQ(presenter.asked.size(), 1);
    EXPECT_TRUE(presenter.asked.first().contains(QStringLiteral("disk full")))
        << presenter.asked.first().toStdString();
    EXPECT_TRUE(presenter.saveFailed.isEmpty()); // the question told the user; no second dialog
    // The edit is still pending, so the user can free some space and save again.
    EXPECT_TRUE(context->hasChanges());
}

TEST_F(QuitControllerTest, quitAnywayEndsWithoutAnotherSaveAndStillStoresTheSelection)
{
    JtSnippet* s = editedSnippet();
    refuseWrites();
    presenter.answer = ShellPresenter::QuitAnswer::QuitAnyway;
    QuilletTest::StderrCapture log;
    quit->requestQuit();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(quit->quitAnywayChosen());
    EXPECT_EQ(settings->selectedSnippetUUIDs(), QStringList{s->uuid()});
    // One logged error means one attempt to save: after the answer the program must not try again.
    EXPECT_EQ(log.text().count(QStringLiteral("Unresolved error ")), 1) << log.text().toStdString();
    EXPECT_TRUE(presenter.saveFailed.isEmpty());
}

// Quitting before the editor ever opened keeps the selection remembered from the last time.
TEST_F(QuitControllerTest, aQuitBeforeTheSelectionWasRestoredKeepsTheRememberedOne)
{
    JtSnippet* s = snippet(QStringLiteral("kept"));
    JtCategory* work = folder(QStringLiteral("Work"));
    ASSERT_TRUE(controller->save());
    settings->setSelectedCategoryUUID(work->uuid());
    settings->setSelectedSnippetUUIDs({s->uuid()});
    // The case depends on this state. The navigation has not restored a selection yet, and storing
    // its present one would overwrite what was remembered.
    ASSERT_TRUE(navigation->isInitiating());
    quit->requestQuit();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(settings->selectedCategoryUUID(), work->uuid());
    EXPECT_EQ(settings->selectedSnippetUUIDs(), QStringList{s->uuid()});
}

TEST_F(QuitControllerTest, theSessionManagersRequestSavesAndOnlyAnAnswerCanCancelTheLogout)
{
    editedSnippet();
    // The argument says whether a question may be asked, and a result of true cancels the logout.
    // A clean save therefore returns false.
    EXPECT_FALSE(quit->commitDataForSession(true));
    EXPECT_FALSE(context->hasChanges());

    editedSnippet();
    refuseWrites();
    presenter.answer = ShellPresenter::QuitAnswer::Cancel;
    // Even with a failing save the logout goes on here, because only an answer from the user may
    // stop it.
    EXPECT_FALSE(quit->commitDataForSession(false)); // no question may be asked
    EXPECT_TRUE(presenter.asked.isEmpty());
    EXPECT_TRUE(quit->commitDataForSession(true));
    EXPECT_EQ(presenter.asked.size(), 1);
    // The session manager ends the program itself, so the quit callback is not used on this path.
    EXPECT_EQ(quits, 0);
}

TEST_F(QuitControllerTest, anEditorThatCannotCommitCancelsTheQuit)
{
    // A committer that returns false could not hand over its text. The quit is cancelled rather
    // than losing it.
    quit->addEditingCommitter([] { return false; });
    QuilletTest::StderrCapture log;
    EXPECT_EQ(quit->shouldTerminate(), QuitController::Reply::Cancel);
    EXPECT_TRUE(log.text().contains(QStringLiteral(" unable to commit editing to terminate")));
}

TEST_F(QuitControllerTest, theEndOfTheEventLoopHandsOverWhatEditorsHoldBeforeTheLastSave)
{
    JtSnippet* s = snippet(QStringLiteral("stored"));
    // The committer registered below changes the title only when it is called. If the last save
    // came before the committers, that change would still be pending at the end.
    ASSERT_TRUE(controller->save());
    // An inline field still holds the title the user typed.
    quit->addEditingCommitter([s] {
        s->setTitleIsCustom(true);
        s->setTitle(QStringLiteral("typed"));
        return true;
    });
    quit->willTerminate(); // the loop ended without a quit request
    EXPECT_EQ(s->title(), QStringLiteral("typed"));
    EXPECT_FALSE(context->hasChanges()) << "saved by the last save";
}

TEST_F(QuitControllerTest, openSheetsCloseFirstAndTheQuitFollowsHalfASecondLater)
{
    quit->closeSheetsAndTerminate();
    EXPECT_EQ(quits, 1); // no sheet: at once

    JtSnippet* s = snippet(QStringLiteral("with a sheet"));
    QuitController again(
        {*controller, *settings, *navigation, sheets, sheets2, presenter, &appReporter, [this] { ++quits; }});
    // An open sheet delays the quit. It is closed at once, the counter is still 1 after 0.4
    // seconds and becomes 2 at 0.5.
    sheets.setSnippetBeingEdited(s);
    again.closeSheetsAndTerminate();
    EXPECT_EQ(sheets.snippetBeingEdited(), nullptr);
    clock->advance(0.4);
    EXPECT_EQ(quits, 1);
    clock->advance(0.1);
    EXPECT_EQ(quits, 2);
}

TEST_F(QuitControllerTest, aFailedSaveReachesTheUserOncePerStreak)
{
    editedSnippet();
    refuseWrites();
    EXPECT_FALSE(controller->save());
    // The second failure in a row adds no dialog, so repeated automatic saves cannot flood the
    // user.
    EXPECT_FALSE(controller->save());
    ASSERT_EQ(presenter.saveFailed.size(), 1); // no notifier: a dialog
    EXPECT_TRUE(presenter.saveFailed.first().contains(QStringLiteral("disk full")));
}

} // namespace

TEST(TerminationSignals, sigintAndSigtermArriveAsAQuitRequestInTheEventLoop)
{
    TerminationSignals selfPipe;
    // This has to hold before raising: with the default handling, either signal would end the test
    // process.
    ASSERT_TRUE(selfPipe.isInstalled());
    QSignalSpy requested(&selfPipe, &TerminationSignals::terminationRequested);
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        ::raise(signalNumber);
        // Runs the event loop until the request arrives, for at most two seconds.
        ASSERT_TRUE(requested.wait(2000));
        // Taking the entry out empties the spy. Otherwise the second round would read SIGINT again
        // instead of SIGTERM.
        EXPECT_EQ(requested.takeFirst().first().toInt(), signalNumber);
    }
}

/*
 * Covers the controller that opens the library store, takes over an older store and decides when
 * changes are written. The first group of tests prepares files at the two locations, makes a
 * controller and looks at the result through its context, the log and the reporter. The timing
 * tests replace the clock, so delays of several seconds pass at once and the moments of saving can
 * be compared exactly. Failures are provoked from outside, with damaged files or a second SQLite
 * connection, and a further controller on the same store shows what really reached the disk.
 */
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/LibraryModel.h"
#include "Quillet/Library/PersistenceController.h"
#include "Quillet/Library/PersistenceFailureReporter.h"

#include "Platform/ManualClock.h"
#include "Platform/Paths.h"
#include "Platform/Store/PersistentContainer.h"
#include "tests/support/StderrCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace Quillet;
using Platform::FetchRequest;

namespace {

// Keeps the messages in order, so a test can check how often a failure was reported and not only
// that it was. The controllers hold a pointer to it, so it has to outlive them.
struct RecordingReporter final : PersistenceFailureReporter {
    void storeUnavailable(const QString& message) override { unavailable.append(message); }
    void saveFailed(const QString& message) override { saveFailures.append(message); }
    QStringList unavailable;
    QStringList saveFailures;
};

// A file that cannot be opened gives the same empty result as an empty one.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A store with one snippet titled `title`, written at `path` by a container of its own.
void writeStore(const QString& path, const QString& title)
{
    Platform::PersistentContainer container(QStringLiteral("Quillet"), libraryModel());
    Platform::StoreDescription description;
    description.path = path;
    description.remoteChangeNotifications = false;
    // A failed ASSERT leaves only this helper and not the calling test. On return the container is
    // destroyed, which closes the store before the caller reads or damages the file.
    ASSERT_FALSE(container.loadPersistentStore(description));
    container.viewContext()->insertNew<JtSnippet>(QStringLiteral("Snippet"))->setTitle(title);
    ASSERT_FALSE(container.viewContext()->save());
}

// Making a controller already opens or copies the store. Tests therefore put their files in place
// and start capturing the log before they call makeController().
class PersistenceControllerTest : public testing::Test {
protected:
    PersistenceController::Locations locations{Platform::Paths::storeFile(), Platform::Paths::legacyStoreFile()};

    std::unique_ptr<PersistenceController> makeController()
    {
        return std::make_unique<PersistenceController>(locations, &reporter);
    }

    // The context is used unchecked, so the controller must have opened its store.
    static QStringList titles(PersistenceController& controller)
    {
        QStringList out;
        const auto found = controller.managedObjectContext()->fetch(FetchRequest(QStringLiteral("Snippet")));
        for (auto* object : found.valueOr({}))
            out.append(qobject_cast<JtSnippet*>(object)->storedTitle().value_or(QString()));
        return out;
    }

    RecordingReporter reporter;
};

// With neither store present the start is not a failure: the log names both paths that were tried,
// an empty store is created and the reporter hears nothing.
TEST_F(PersistenceControllerTest, aFirstStartWithoutAnyStoreLogsAndOpensAnEmptyStore)
{
    QuilletTest::StderrCapture log;
    auto controller = makeController();
    ASSERT_TRUE(controller->managedObjectContext());
    EXPECT_TRUE(titles(*controller).isEmpty());
    EXPECT_TRUE(QFile::exists(locations.storeFile));
    EXPECT_TRUE(locations.storeFile.endsWith(QStringLiteral("/Quillet/private.sqlite")));
    EXPECT_TRUE(log.text().contains(QStringLiteral("No data files have been found at ") + locations.storeFile
                                    + QStringLiteral(". Try loading Quillet 2 data if available")));
    EXPECT_TRUE(log.text().contains(QStringLiteral("There is no old data at: ") + locations.legacyStoreFile
                                    + QStringLiteral(". Starting with new empty data for Qi 3.")));
    EXPECT_TRUE(reporter.unavailable.isEmpty());
    EXPECT_EQ(controller->applicationDocumentsDirectory(), Platform::Paths::dataFolder());
}

// Gives only the permission bits for user, group and others. A file that cannot be examined gives
// -1, which equals no real mode, so a missing file fails the comparison.
int modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// SQLite keeps recent writes in the "-wal" file and shares state through "-shm", so both need the
// same protection as the main file. The first controller stays open throughout, because SQLite
// normally removes the two side files when the last connection closes.
TEST_F(PersistenceControllerTest, theLibraryFilesAreTheUsersAloneAndOlderOnesAreTightened)
{
    const QStringList files{locations.storeFile, locations.storeFile + QStringLiteral("-wal"),
                            locations.storeFile + QStringLiteral("-shm")};
    auto first = makeController();
    first->managedObjectContext()
        ->insertNew<JtSnippet>(QStringLiteral("Snippet"))
        ->setTitle(QStringLiteral("mine"));
    ASSERT_TRUE(first->save());
    for (const QString& file : files)
        EXPECT_EQ(modeOf(file), 0600) << file.toStdString();

    // As an older version left them.
    for (const QString& file : files)
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    // Opening the store is enough to take 0644 back to 0600; no save is needed.
    auto next = makeController();
    ASSERT_TRUE(next->managedObjectContext());
    for (const QString& file : files)
        EXPECT_EQ(modeOf(file), 0600) << file.toStdString();
}

// The older store must be copied and not opened in place, so that the older version can still use
// it. Comparing its bytes before and after shows that.
TEST_F(PersistenceControllerTest, theOlderStoreIsCopiedOnceAndLeftAsItWas)
{
    writeStore(locations.legacyStoreFile, QStringLiteral("from the older version"));
    // A checkpointed store without its log files: only the main file is there.
    ASSERT_FALSE(QFile::exists(locations.legacyStoreFile + QStringLiteral("-wal")));
    const QByteArray older = contents(locations.legacyStoreFile);
    {
        QuilletTest::StderrCapture log;
        auto controller = makeController();
        EXPECT_EQ(titles(*controller), QStringList{"from the older version"});
        EXPECT_TRUE(log.text().contains(QStringLiteral("Old data exists at ") + locations.legacyStoreFile));
        EXPECT_TRUE(log.text().contains(
            QStringLiteral("The old data has been successfully moved and will be used as starting point for Quillet 3.")));
        // A change made after the copy has to land in the new file only. It also marks that file,
        // so a second copy would show by losing this snippet.
        controller->managedObjectContext()->insertNew<JtSnippet>(QStringLiteral("Snippet"))->setTitle(QStringLiteral("new"));
        ASSERT_TRUE(controller->save());
    }
    // Compared only after the block has closed the controller, so writes made on closing would be
    // noticed too.
    EXPECT_EQ(contents(locations.legacyStoreFile), older);

    // With a store in place nothing is copied again.
    QuilletTest::StderrCapture log;
    auto controller = makeController();
    // Finding "new" shows that the store from the first run was opened again; another copy would
    // hold only the older title.
    EXPECT_EQ(titles(*controller), (QStringList{"from the older version", "new"}));
    EXPECT_FALSE(log.text().contains(QStringLiteral("Old data")));
}

// The older store is copied in several files and counts only as a whole. When one of them fails,
// the library starts empty rather than with the part that was copied.
TEST_F(PersistenceControllerTest, aFailedCopyLeavesNoPartOfTheOlderStoreBehind)
{
    writeStore(locations.legacyStoreFile, QStringLiteral("old"));
    // A "-wal" that cannot be read as a file makes the copy fail after the main file.
    ASSERT_TRUE(QDir().mkpath(locations.legacyStoreFile + QStringLiteral("-wal")));
    QuilletTest::StderrCapture log;
    auto controller = makeController();
    ASSERT_TRUE(controller->managedObjectContext());
    EXPECT_TRUE(log.text().contains(
        QStringLiteral("Unable to copy old data. New empty data will be created and used. Error message: ")))
        << qPrintable(log.text());
    EXPECT_TRUE(titles(*controller).isEmpty());
    // The pattern matches the temporary copy of the main file as well as those of its side files,
    // as the star also covers a suffix such as "-wal".
    const QStringList left = QDir(QFileInfo(locations.storeFile).absolutePath())
                                 .entryList({QStringLiteral("private.sqlite*.copying")}, QDir::AllEntries | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << qPrintable(left.join(u' '));
}

// A store that fails to open may still hold the user's data. The controller therefore gives no
// context, reports once per attempt and leaves the file byte for byte as it was.
TEST_F(PersistenceControllerTest, aStoreThatCannotBeOpenedIsReportedAndNeverReplaced)
{
    QDir().mkpath(QFileInfo(locations.storeFile).absolutePath());
    // The SQLite header is this text followed by a zero byte. Here 0x7f follows directly, so the
    // file resembles a store but is not accepted as one.
    const QByteArray damaged = QByteArray("SQLite format 3").append(QByteArray(4096, '\x7f'));
    {
        QFile file(locations.storeFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    // A readable older store is present as well, and even that must not be used in place of the
    // damaged one.
    writeStore(locations.legacyStoreFile, QStringLiteral("old"));
    QuilletTest::StderrCapture log;
    auto controller = makeController();
    EXPECT_EQ(controller->managedObjectContext(), nullptr);
    ASSERT_EQ(reporter.unavailable.size(), 1);
    EXPECT_TRUE(log.text().contains(QStringLiteral("###persistentContainer: Failed to load persistent stores:")));
    EXPECT_EQ(contents(locations.storeFile), damaged);
    EXPECT_TRUE(controller->save()); // nothing to save, nothing touched
    EXPECT_EQ(contents(locations.storeFile), damaged);

    // A file whose pages are damaged past its header opens, but cannot be read.
    QFile::remove(locations.storeFile);
    writeStore(locations.storeFile, QStringLiteral("kept"));
    {
        QFile file(locations.storeFile);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The overwrite below starts at byte 4096, so the file must be long enough to have content
        // after that point.
        ASSERT_GE(file.size(), 3 * 4096);
        // The first 4096 bytes with the header stay intact, and the rest is filled with 0xff
        // without changing the file's length.
        file.seek(4096);
        file.write(QByteArray(file.size() - 4096, '\xff'));
    }
    const QByteArray pagesDamaged = contents(locations.storeFile);
    // It shares the reporter with the first controller, so the count goes from 1 to 2.
    PersistenceController second(locations, &reporter);
    EXPECT_EQ(second.managedObjectContext(), nullptr);
    EXPECT_EQ(reporter.unavailable.size(), 2);
    EXPECT_EQ(contents(locations.storeFile), pagesDamaged);

    // Empty paths stand for a data folder that could not be determined. No file is involved, and
    // the reporter gets a fixed message.
    PersistenceController withoutFolder({QString(), QString()}, &reporter);
    EXPECT_EQ(withoutFolder.managedObjectContext(), nullptr);
    EXPECT_EQ(reporter.unavailable.last(), QStringLiteral("Shared file container could not be created."));
}

// Adds a clock that moves only when a test advances it, and notes the time of each successful save
// in seconds since the start. A failed attempt leaves no entry in saveTimes.
class SaveTimingTest : public PersistenceControllerTest {
protected:
    void SetUp() override
    {
        // The manual clock already exists here as a member, so the controller's own timing starts
        // from it as well.
        controller = makeController();
        context = controller->managedObjectContext();
        ASSERT_TRUE(context);
        QObject::connect(context, &Platform::ManagedObjectContext::didSave, [this] { saveTimes.append(elapsed()); });
        start = Platform::Dispatch::now();
    }

    double elapsed() const { return start.msecsTo(Platform::Dispatch::now()) / 1000.0; }
    // Makes one unsaved change and delivers its notification without moving the clock, so the wait
    // for the save begins at the moment of the change.
    void change()
    {
        context->insertNew<JtSnippet>(QStringLiteral("Snippet"))->setUseCount(1);
        clock->runDueSteps(); // the objects-did-change notification
    }

    // Declared before the controller, so that it is destroyed after it and the controller has this
    // clock for its whole life.
    Platform::ScopedManualClock clock;
    std::unique_ptr<PersistenceController> controller;
    Platform::ManagedObjectContext* context = nullptr;
    QDateTime start;
    QList<double> saveTimes;
};

// The changes come at 0, 0.1 and so on up to 0.9 s. The wait runs from the first one and is not
// restarted: a restart with each change would save at 0.9 + 3.5 = 4.4 s instead of 3.5 s.
TEST_F(SaveTimingTest, tenChangesWithinOneSecondAreSavedOnce3Point5SecondsAfterTheFirst)
{
    for (int i = 0; i < 10; ++i) {
        change();
        clock->advance(0.1);
    }
    clock->advance(10);
    EXPECT_EQ(saveTimes, QList<double>{3.5});
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(SaveTimingTest, aChangeDuringTheWaitJoinsThatSaveALaterOneWaitsAgain)
{
    change();
    clock->advance(1);
    change(); // 1 s into the wait
    clock->advance(2.5);
    EXPECT_EQ(saveTimes, QList<double>{3.5});
    EXPECT_FALSE(context->hasChanges());
    // The time is now 4.0 s, so the next change is due at 4.0 + 3.5 = 7.5 s. At 7.4 s there must
    // still be only the first save.
    clock->advance(0.5);
    change();
    clock->advance(3.4);
    EXPECT_EQ(saveTimes.size(), 1);
    clock->advance(0.1);
    EXPECT_EQ(saveTimes, (QList<double>{3.5, 7.5}));
}

// Saving without changes counts as a success, but it must not write an empty transaction that
// other readers of the history would have to process.
TEST_F(SaveTimingTest, savingWithoutChangesStoresNothing)
{
    EXPECT_TRUE(controller->save());
    clock->advance(10);
    EXPECT_TRUE(saveTimes.isEmpty());
    EXPECT_TRUE(context->fetchHistory({})->isEmpty());
}

TEST_F(SaveTimingTest, saveWhenIdleSavesAfterAQuietPeriodOrArmsOneRecheck)
{
    // Only this scheme here: the debounced save would store the changes as well.
    QObject::disconnect(context, nullptr, controller.get(), nullptr);
    // Disconnecting the controller leaves the fixture's own didSave connection in place, so saves
    // are still recorded.
    clock->advance(3.1);
    context->insertNew<JtSnippet>(QStringLiteral("Snippet"));
    controller->saveWhenIdle(); // more than 3.0 s after the controller was made
    EXPECT_EQ(saveTimes, QList<double>{3.1});

    context->insertNew<JtSnippet>(QStringLiteral("Snippet"));
    clock->advance(1);
    controller->saveWhenIdle(); // 1 s after the previous call: arms a re-check
    EXPECT_TRUE(controller->saveTimerIsRunning());
    clock->advance(1);
    controller->saveWhenIdle(); // arms nothing more
    // The number of waiting steps is the same before and after another call, so repeated calls
    // share the one re-check instead of piling up timers.
    const qsizetype pending = clock->pendingSteps();
    controller->saveWhenIdle();
    EXPECT_EQ(clock->pendingSteps(), pending);
    // The re-check armed at 4.1 s runs at 7.6 s. The last call came at 5.1 s, only 2.5 s before
    // and short of the 3.0 s of quiet, so nothing is saved and the next re-check is due at 7.6 +
    // 3.5 = 11.1 s.
    clock->advance(2.5); // first re-check, 1 s after the last call: arms the next
    EXPECT_EQ(saveTimes.size(), 1);
    clock->advance(3.5); // second re-check after the last outside call saves
    ASSERT_EQ(saveTimes.size(), 2);
    EXPECT_DOUBLE_EQ(saveTimes[1], 11.1);
    EXPECT_FALSE(controller->saveTimerIsRunning());
}

// A failed save must not cost the user any input: the objects stay alive and pending, and a later
// save writes them.
TEST_F(SaveTimingTest, aFailedSaveKeepsTheChangesIsReportedOnceAndTheNextSaveSucceeds)
{
    // Uses a connection of its own, so the failure arises inside the store and not in the
    // controller.
    auto exec = [&](const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(locations.storeFile.toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    };
    // The trigger makes SQLite refuse inserts into the snippet table, so saves with a new snippet
    // fail until it is dropped.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON \"Snippet\" BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    QuilletTest::StderrCapture log;
    auto* typed = context->insertNew<JtSnippet>(QStringLiteral("Snippet"));
    typed->setTitleIsCustom(true);
    typed->setTitle(QStringLiteral("what the user typed"));
    EXPECT_FALSE(controller->save());
    clock->runDueSteps();
    change();
    clock->advance(3.5); // the debounced save fails as well
    EXPECT_TRUE(context->hasChanges());
    EXPECT_TRUE(typed->isAlive());
    // Both the direct and the debounced save failed, yet only one report arrives, so a lasting
    // problem does not bring a message with each attempt.
    EXPECT_EQ(reporter.saveFailures.size(), 1);
    EXPECT_TRUE(log.text().contains(QStringLiteral("Unresolved error ")));

    exec("DROP TRIGGER refuse;");
    EXPECT_TRUE(controller->save());
    EXPECT_FALSE(context->hasChanges());
    // The context would show the title even if it had not been written. A second controller reads
    // it from the file.
    auto reopened = std::make_unique<PersistenceController>(locations, &reporter);
    EXPECT_TRUE(titles(*reopened).contains(QStringLiteral("what the user typed")));
}

// A store that is busy is treated differently from one that refuses the data: the attempt is
// dropped without a report and repeated after another wait.
TEST_F(SaveTimingTest, whileAnotherProgramWritesTheDeferredSaveWaitsForNoLockAndIsMadeAgainLater)
{
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(locations.storeFile.toUtf8().constData(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without writing anything, and holds it
    // until the COMMIT below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    QuilletTest::StderrCapture log;
    change();
    clock->advance(3.5); // the other program is still writing: tried, not reported
    EXPECT_TRUE(saveTimes.isEmpty());
    EXPECT_TRUE(context->hasChanges());
    EXPECT_TRUE(reporter.saveFailures.isEmpty());
    EXPECT_FALSE(log.text().contains(QStringLiteral("Unresolved error ")));

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    // No further change is made, so the controller must have armed this attempt itself after the
    // first at 3.5 s. It runs at 3.5 + 3.5 = 7.0 s.
    clock->advance(3.5);
    EXPECT_EQ(saveTimes, QList<double>{7.0});
    EXPECT_FALSE(context->hasChanges());
    EXPECT_TRUE(reporter.saveFailures.isEmpty());
}

TEST_F(SaveTimingTest, refreshCategoriesForgetsTheCachedCounts)
{
    controller->refreshCategories(); // no categories: nothing happens
    auto* first = context->insertNew<JtCategory>(QStringLiteral("Category"));
    auto* second = context->insertNew<JtCategory>(QStringLiteral("Category"));
    first->setCachedNumberOfSnippets(3);
    second->setCachedNumberOfSnippets(4);
    int announced = 0;
    QObject::connect(first, &JtCategory::objectWillChange, [&] { ++announced; });
    // With an argument only that category loses its count; without one, as below, the rest lose
    // theirs too.
    controller->refreshCategories(second);
    EXPECT_EQ(first->cachedNumberOfSnippets(), 3);
    EXPECT_EQ(second->cachedNumberOfSnippets(), std::nullopt);
    controller->refreshCategories();
    EXPECT_EQ(first->cachedNumberOfSnippets(), std::nullopt);
    // The signal is connected after the counts were set and only on the first category, so it
    // counts just the refresh without an argument.
    EXPECT_EQ(announced, 1);
}

} // namespace

/*
 * Runs the one-time library repairs, the launch-at-login migration and the trash purge on a
 * fixture library, and judges them by the objects, the stored flags and the stderr log together. A
 * test builds its objects, saves them, starts the log capture and only then runs the repairs, so
 * the log holds nothing from the setup. The repairs need both a worker and the manual clock, which
 * one helper drives in the right order, while the purge and the migration are called directly.
 * Flags in the defaults outlast a single run and keep a finished repair from being done again.
 */
#include "Quillet/App/DataRepairs.h"

#include "Platform/Defaults.h"
#include "Platform/LoginItem/LoginItem.h"
#include "tests/Library/LibraryFixture.h"
#include "tests/support/StderrCapture.h"

#include <sqlite3.h>

using namespace Quillet;

namespace {

// Starts enabled, so the migration cases can tell a switch that was turned off from one that was
// left alone.
struct FakeLoginItem final : Platform::LoginItem {
    bool isEnabled() const override { return enabled; }
    Platform::Status setEnabled(bool on) override
    {
        enabled = on;
        // Counts calls, not changes of state. Setting true on an item that is already true still
        // adds one, which is how the "on" case differs from the "absent" case.
        ++changes;
        return Platform::Status::success();
    }
    bool enabled = true;
    int changes = 0;
};

class DataRepairsTest : public QuilletTest::LibraryFixture {
protected:
    void SetUp() override
    {
        // The base has to run first, because the lines below dereference the controller it sets
        // up.
        LibraryFixture::SetUp();
        defaults = std::make_unique<Platform::Defaults>(Platform::Paths::standardDefaultsFile());
        repairs = std::make_unique<DataRepairs>(*controller, *defaults, &login);
    }
    // The launch's repairs: found on a worker, made on the main thread.
    void runDataMigrations()
    {
        repairs->runDataMigrations();
        // The worker must have finished before the clock is stepped. Otherwise the main-thread
        // half of the repairs might not be queued yet, and the checks would look at an unrepaired
        // library.
        QThreadPool::globalInstance()->waitForDone();
        clock->runDueSteps();
    }
    // A trashed snippet has a deletion date and no category. Both are set, as the folder repair
    // must tell it from a snippet that merely lost its folder. Saving is left to the caller.
    JtSnippet* trashed(const QString& text, const QDateTime& when)
    {
        JtSnippet* s = snippet(text);
        s->setCategory(nullptr);
        s->setDeletionDate(when);
        return s;
    }

    FakeLoginItem login;
    std::unique_ptr<Platform::Defaults> defaults;
    // Declared after the login item and the defaults, so it is destroyed before the two objects it
    // was given.
    std::unique_ptr<DataRepairs> repairs;
};

TEST_F(DataRepairsTest, anOlderLibraryIsRepairedOnceAndTheTrashStaysTheTrash)
{
    JtSnippet* empty = snippet(QStringLiteral("empty abbreviation 100%"));
    // An empty string is a valid value, unlike the missing value of the next snippet. The repair
    // has to turn the first state into the second.
    empty->setPrimitiveValue(u"abbreviation", QString());
    JtSnippet* none = snippet(QStringLiteral("no abbreviation"));
    // The next three folders start with the wrong source type. A plain folder belongs to Folders,
    // while the shared folder and the trash belong to General, so the repair has to move them in
    // opposite directions.
    JtCategory* work = folder(QStringLiteral("Work"), CategoryType::Folder, SourceType::General);
    JtCategory* shared = folder(QStringLiteral("Shared"), CategoryType::SharedFolder, SourceType::Folders);
    JtCategory* trash = folder(QString(), CategoryType::Trash, SourceType::Folders);
    JtCategory* olderAll = folder(QString(), CategoryType::AllSnippets, SourceType::General);
    // One second between the two All Snippets folders gives them different times, so that it is
    // settled which one is newer and takes over the snippets.
    clock->advance(1);
    JtCategory* newerAll = folder(QString(), CategoryType::AllSnippets, SourceType::General);
    JtSnippet* inOlderAll = snippet(QStringLiteral("in the older All Snippets"));
    inOlderAll->setCategory(olderAll);
    JtSnippet* inTrash = trashed(QStringLiteral("in the trash"), now().addDays(-1));
    ASSERT_TRUE(controller->save());

    QuilletTest::StderrCapture log;
    runDataMigrations();
    EXPECT_FALSE(empty->primitiveValue(u"abbreviation").isValid());
    EXPECT_FALSE(none->primitiveValue(u"abbreviation").isValid());
    EXPECT_EQ(work->sourceType(), SourceType::Folders);
    EXPECT_EQ(shared->sourceType(), SourceType::General);
    EXPECT_EQ(trash->sourceType(), SourceType::General);
    EXPECT_EQ(inOlderAll->category(), newerAll);
    EXPECT_EQ(none->category(), newerAll); // had no folder
    // This snippet has no category either, but its deletion date exempts it from the move to All
    // Snippets.
    EXPECT_EQ(inTrash->category(), nullptr);
    EXPECT_TRUE(inTrash->deletionDate().has_value());
    // The repairs leave nothing pending, in contrast to the purge, whose deletions wait for the
    // debounced save.
    EXPECT_FALSE(context->hasChanges());
    const QString text = log.text();
    EXPECT_TRUE(text.contains(QStringLiteral("Found 1 snippets with wrong empty abbreviation")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Automatically fixing ") + empty->uuid()));
    EXPECT_FALSE(text.contains(QStringLiteral("empty abbreviation 100%"))); // no snippet text in the log
    EXPECT_TRUE(text.contains(QStringLiteral("snippets without category")));
    EXPECT_TRUE(text.contains(QStringLiteral(" has no category. Moving to All Snippets.")));
    // These two flags are what a later launch goes by. They are set only after a run whose fetches
    // succeeded, as the failing-fetch test shows.
    EXPECT_EQ(defaults->boolValue(DataRepairs::emptyAbbreviationsFlag), true);
    EXPECT_EQ(defaults->boolValue(DataRepairs::foldersFlag), true);

    // A second launch repairs nothing again.
    JtSnippet* later = snippet(QStringLiteral("later"));
    // The same wrong value is planted again and has to survive, now that both flags are set.
    later->setPrimitiveValue(u"abbreviation", QString());
    QuilletTest::StderrCapture second;
    runDataMigrations();
    EXPECT_TRUE(later->primitiveValue(u"abbreviation").isValid());
    EXPECT_FALSE(second.text().contains(QStringLiteral("Found ")));
}

TEST_F(DataRepairsTest, launchAtLoginFollowsOnlyAStoredOlderSwitch)
{
    struct Case {
        const char* name;
        // No value means the key is absent from the defaults, which is not the same as a stored
        // false: absent leaves the login item alone, false switches it off.
        std::optional<bool> older;
        bool expected;
        int changes;
    };
    for (const Case& c : {Case{"absent: left as it is", std::nullopt, true, 0}, Case{"on", true, true, 1},
                          Case{"off", false, false, 1}}) {
        SCOPED_TRACE(c.name);
        // Both keys are removed so that a round starts with neither the done flag nor the switch
        // of the round before.
        defaults->remove(DataRepairs::foldersFlag);
        defaults->remove(DataRepairs::olderLaunchAtLoginKey);
        if (c.older)
            defaults->setBool(DataRepairs::olderLaunchAtLoginKey, *c.older);
        // Assigned in place, because the repairs object was given this item's address. The item is
        // enabled again and its count is back at 0, so "off" must end with enabled false and one
        // change.
        login = FakeLoginItem{};
        repairs->migrateToVersion300();
        EXPECT_EQ(login.enabled, c.expected);
        EXPECT_EQ(login.changes, c.changes);
    }
}

TEST_F(DataRepairsTest, aFailingFetchIsLoggedAndSkippedAndTheRepairRunsAgainNextTime)
{
    // Saving first makes sure the store file has the table that is renamed below.
    ASSERT_TRUE(controller->save());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Platform::Paths::storeFile().toUtf8().constData(), &db), SQLITE_OK);
    // Renaming the table through a second connection makes the Snippet fetches fail while the
    // controller still has its store open.
    ASSERT_EQ(sqlite3_exec(db, "ALTER TABLE \"Snippet\" RENAME TO \"Elsewhere\";", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    QuilletTest::StderrCapture log;
    runDataMigrations();
    repairs->purgeTrash();
    // Three errors in total from the repairs and the purge: one failed fetch does not stop the
    // ones after it.
    EXPECT_EQ(log.text().count(QStringLiteral("ERROR: #")), 3) << log.text().toStdString();
    // A missing flag and a stored false both pass. Either way the repair is still due at the next
    // launch.
    EXPECT_FALSE(defaults->boolValue(DataRepairs::emptyAbbreviationsFlag).value_or(false));
    EXPECT_FALSE(defaults->boolValue(DataRepairs::foldersFlag).value_or(false));
}

TEST_F(DataRepairsTest, thePurgeDeletesWhatLayThirtyDaysInTheTrashAndKeepsTheYounger)
{
    // Exactly thirty days is already old enough. The younger one gets 3600 seconds back, so it has
    // lain there 29 days and 23 hours and must stay.
    JtSnippet* old = trashed(QStringLiteral("thirty days"), now().addDays(-30));
    // Read before the purge, since the snippet is deleted by the time the log is checked. The log
    // names it by this identifier, not by its text.
    const QString oldUuid = old->uuid();
    JtSnippet* younger = trashed(QStringLiteral("29 days 23 hours"), now().addDays(-30).addSecs(3600));
    JtSnippet* active = snippet(QStringLiteral("active"));
    ASSERT_TRUE(controller->save());

    QuilletTest::StderrCapture log;
    repairs->purgeTrash();
    EXPECT_TRUE(log.text().contains(QStringLiteral("Automatically deleting trashed snippet with the name '") +
                                    oldUuid + QStringLiteral("' after 30 days.")))
        << log.text().toStdString();
    EXPECT_EQ(log.text().count(QStringLiteral("Automatically deleting")), 1);
    EXPECT_FALSE(old->isAlive());
    EXPECT_TRUE(younger->isAlive());
    EXPECT_TRUE(active->isAlive());
    EXPECT_TRUE(context->hasChanges()); // the debounced save writes it
    // 3.5 seconds are enough for the debounced save to come due on the manual clock.
    clock->advance(3.5);
    EXPECT_FALSE(context->hasChanges());

    QuilletTest::StderrCapture empty;
    repairs->purgeTrash();
    EXPECT_FALSE(empty.text().contains(QStringLiteral("Automatically deleting")));
}

} // namespace

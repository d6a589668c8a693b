/*
 * Checks that changes written to the store by others reach objects the library has already loaded.
 * A test writes through a second program, a mirror import or plain SQL, then has the observer read
 * the store's history on its queue and runs the steps this leaves on the clock, which bring the
 * merge into the view context. The tests look at existing object pointers as well as fresh
 * fetches, since cached values must give way too. They also cover the clean-up of duplicate Trash
 * entries and the position in the history that is kept in the defaults between launches.
 */
#include "AppSetupFixture.h"
#include "Platform/Store/MirrorImporter.h"
#include "Platform/Store/PersistentContainer.h"
#include "Quillet/Library/ManagedObjectList.h"
#include "tests/support/MessageCatcher.h"

#include <QProcess>
#include <QSignalSpy>
#include <sqlite3.h>

using namespace Quillet;
using namespace QuilletTest;

namespace {

// The controller, context, defaults, clock and the setup object come from the base fixture. The
// observer belongs to the setup object, so after setup.reset() neither the observer pointer nor
// the helpers that use it may be touched.
class HistoryObserverTest : public AppSetupFixture {
protected:
    void SetUp() override
    {
        AppSetupFixture::SetUp();
        setup->setup();
        observer = setup->persistentHistoryObserver();
        ASSERT_TRUE(observer);
    }
    void TearDown() override
    {
        // The base is torn down first, so messages logged while its objects go away are checked as
        // well.
        AppSetupFixture::TearDown();
        // A run's steps on the history queue and the merges of its saves carry guards made
        // where their objects live.
        EXPECT_EQ(messages.containing(QuilletTest::offThreadGuard()), QStringList());
    }

    // Exists before SetUp() runs, so it also catches what is logged while the library starts.
    QuilletTest::MessageCatcher messages;

    // Runs the second program with the steps and lets the observer process what it wrote.
    void writeElsewhere(const QStringList& steps)
    {
        // The program is a real process with its own connection, and it has ended before the
        // observer looks. An empty list of steps still opens the store but adds nothing.
        QProcess writer;
        writer.start(QStringLiteral(LIBRARY_WRITER_PATH), steps);
        ASSERT_TRUE(writer.waitForFinished(20000));
        ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().constData();
        processRemoteChanges();
    }
    void processRemoteChanges()
    {
        // The order matters: the container looks at the store, the observer starts its run,
        // waitUntilIdle() lets the history queue finish, and only then are the steps it left for
        // this thread due.
        controller->persistentContainer()->checkForRemoteChanges();
        observer->processStoreRemoteChanges();
        observer->waitUntilIdle();
        clock->runDueSteps();
    }
    // Sorted by title, so the expected lists do not depend on the order in which the writers made
    // the snippets.
    QStringList titles(const QString& predicate = QStringLiteral("TRUEPREDICATE"))
    {
        const auto found = context->fetch(Platform::FetchRequest(QStringLiteral("Snippet"),
                                                                 Platform::Predicate::format(predicate),
                                                                 {{QStringLiteral("title"), true}}));
        QStringList out;
        for (JtSnippet* s : objectsOfClass<JtSnippet>(found.valueOr({})))
            out.append(s->title());
        return out;
    }
    QList<JtCategory*> categories(CategoryType type)
    {
        const auto found = context->fetch(Platform::FetchRequest(
            QStringLiteral("Category"), Platform::Predicate::format(u"type == %d", {rawValue(type)})));
        return objectsOfClass<JtCategory>(found.valueOr({}));
    }
    // Marked as custom so that the title stays fixed when another program changes the text.
    JtSnippet* titled(const QString& title, SnippetType type = SnippetType::plainText)
    {
        JtSnippet* s = snippet(title, type);
        s->setTitle(title);
        s->setTitleIsCustom(true);
        return s;
    }
    // Runs SQL on the store file from outside the library.
    void runSql(const char* sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(qPrintable(Platform::Paths::storeFile()), &db), SQLITE_OK);
        char* error = nullptr;
        // This check does not return on failure, so the message is freed and the connection closed
        // either way. sqlite3_free accepts the null left by a successful call.
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    PersistentHistoryObserver* observer = nullptr;
};

// The second program makes four saves: an insert, a rename, a deletion and a second Trash. The
// existing pointers must show the outcome, and the snippet in the old Trash must move to the Trash
// that stays.
TEST_F(HistoryObserverTest, anotherProgramsAddsRenamesDeletesAndDuplicateTrashReachTheLoadedLibrary)
{
    JtSnippet* kept = titled(QStringLiteral("Alpha"));
    titled(QStringLiteral("Gone"));
    JtSnippet* trashed = titled(QStringLiteral("Trashed"));
    JtCategory* oldTrash = controller->fetchOrCreateCategory(CategoryType::Trash);
    trashed->setCategory(oldTrash);
    ASSERT_TRUE(controller->save());
    ASSERT_EQ(kept->title(), u"Alpha"); // the title is cached now
    // Made after the first save, so the spy records only the runs that follow.
    QSignalSpy merged(observer, &PersistentHistoryObserver::transactionsMerged);

    testing::internal::CaptureStdout();
    writeElsewhere({"add:Delta", "rename:Alpha:Alpha 2", "delete:Gone", "trash"});
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(titles(), (QStringList{"Alpha 2", "Delta", "Trashed"}));
    EXPECT_EQ(kept->title(), u"Alpha 2");
    const QList<JtCategory*> trashes = categories(CategoryType::Trash);
    ASSERT_EQ(trashes.size(), 1);
    // The Trash made later is the one that stays, so here the local one goes.
    EXPECT_NE(trashes.first(), oldTrash);
    EXPECT_EQ(trashed->category(), trashes.first());
    EXPECT_TRUE(trashed->deletionDate());
    EXPECT_EQ(trashes.first()->numberOfSnippets(), 1);
    EXPECT_NE(output.find("Deduplicating tag with name: Trash, count: 2"), std::string::npos) << output;

    // Only the other program's four saves were merged: neither the view context's own nor the
    // merge of the duplicate Trash, which the view context had already taken in.
    processRemoteChanges();
    // Still one emission after the second run, so a run that finds nothing new stays silent.
    ASSERT_EQ(merged.size(), 1);
    const auto numbers = merged.first().first().value<QList<qint64>>();
    const auto history = context->fetchHistory({});
    QStringList authors;
    // The signal carries only transaction numbers. Each is looked up in the full history to learn
    // who wrote it, and all four must belong to the other program.
    for (qint64 number : numbers)
        for (const auto& transaction : *history)
            if (transaction.number == number)
                authors.append(transaction.author);
    EXPECT_EQ(authors, QStringList(4, QStringLiteral("writer")));
    EXPECT_TRUE(defaults->dateValue(QStringLiteral("lastHistoryTransactionTimeStamp-app")));
}

// The same outcome as with a second program, but the records arrive through the mirror importer.
TEST_F(HistoryObserverTest, changesFromAnotherDeviceReachTheLoadedLibraryAndItsDuplicateTrashGoes)
{
    JtCategory* localTrash = controller->fetchOrCreateCategory(CategoryType::Trash);
    ASSERT_TRUE(controller->save());
    // A minute ahead, so the imported Trash is certainly the newer of the two and has to be the
    // one kept.
    const QDateTime later = QDateTime::currentDateTimeUtc().addSecs(60);
    auto record = [](const char* entity, const char* uuid, QVariantMap values, qint64 wallMs) {
        return Platform::MirrorRecord{QString::fromLatin1(entity), QString::fromLatin1(uuid),
                                      std::move(values), false, {wallMs, 0, QStringLiteral("laptop")}};
    };
    Platform::MirrorMerge merge;
    Platform::MirrorImporter importer(*controller->persistentContainer(), QStringLiteral("mirror"));

    testing::internal::CaptureStdout();
    // The snippet names its folder by uuid, and that folder arrives in the same batch, so the
    // importer has to link the two.
    const Platform::MirrorImportResult result = importer.apply(
        merge, {record("Category", "trash-of-laptop",
                       {{"type", qint64(rawValue(CategoryType::Trash))}, {"creationDate", later}}, 1),
                record("Snippet", "snippet-of-laptop",
                       {{"title", "From the laptop"}, {"titleIsCustom", true},
                        {"creationDate", later}, {"category", "trash-of-laptop"}},
                       2)});
    processRemoteChanges();
    const std::string output = testing::internal::GetCapturedStdout();

    ASSERT_TRUE(result.saved);
    EXPECT_EQ(titles(), QStringList{"From the laptop"});
    EXPECT_NE(output.find("Deduplicating tag with name: Trash, count: 2"), std::string::npos) << output;
    const QList<JtCategory*> trashes = categories(CategoryType::Trash);
    ASSERT_EQ(trashes.size(), 1);
    EXPECT_NE(trashes.first(), localTrash);
}

// Two devices that made their Trash in the same millisecond keep the same one: the other is
// deleted on both, whichever each device holds as its own.
TEST_F(HistoryObserverTest, duplicateTrashesMadeInTheSameMillisecondKeepTheSameOneOnEveryDevice)
{
    JtCategory* localTrash = controller->fetchOrCreateCategory(CategoryType::Trash);
    const QDateTime made = QDateTime::currentDateTimeUtc();
    // Overwrites the local creation date, so that it equals the imported one and cannot decide
    // which Trash stays.
    localTrash->setPrimitiveValue(u"creationDate", made);
    ASSERT_TRUE(controller->save());
    // The local uuid differs from run to run, so the other is chosen to lie clearly on one side of
    // it. With a local "3f..." the remote is all zeros and wins; with "0a..." it starts with
    // "ffffffff" and loses.
    const QString local = localTrash->uuid().value_or(QString());
    // One device's uuid sorts before the other's; each side must pick the same.
    const QString remote = local.startsWith(u'0') ? QStringLiteral("ffffffff-0000-0000-0000-000000000000")
                                                  : QStringLiteral("00000000-0000-0000-0000-000000000000");
    Platform::MirrorMerge merge;
    Platform::MirrorImporter importer(*controller->persistentContainer(), QStringLiteral("mirror"));
    ASSERT_TRUE(importer
                    .apply(merge, {Platform::MirrorRecord{QStringLiteral("Category"), remote,
                                                          {{"type", qint64(rawValue(CategoryType::Trash))},
                                                           {"creationDate", made}},
                                                          false,
                                                          {1, 0, QStringLiteral("laptop")}}})
                    .saved);
    testing::internal::CaptureStdout();
    processRemoteChanges();
    testing::internal::GetCapturedStdout();
    const QList<JtCategory*> trashes = categories(CategoryType::Trash);
    ASSERT_EQ(trashes.size(), 1);
    // With equal dates the smaller uuid decides. That depends on the two values alone and not on
    // which one is local, so both devices come to the same choice.
    EXPECT_EQ(trashes.first()->uuid().value_or(QString()), std::min(local, remote));
}

// The time stamp alone cannot mark the position in the history: a filter for later time stamps
// would pass over a transaction that shares the last one.
TEST_F(HistoryObserverTest, aTransactionSharingTheLastTimestampIsNotSkipped)
{
    writeElsewhere({"add:First"});
    ASSERT_EQ(titles(), QStringList{"First"});
    writeElsewhere({}); // nothing new: nothing happens
    // A writer whose clock did not move on commits with the time stamp already processed.
    QProcess writer;
    // Started directly and not through writeElsewhere(), because the time stamp has to be changed
    // before the observer sees the transaction.
    writer.start(QStringLiteral(LIBRARY_WRITER_PATH), {"add:Second"});
    ASSERT_TRUE(writer.waitForFinished(20000));
    // Gives the newest transaction the time stamp of the one before it, which is the already
    // processed "First".
    runSql("UPDATE Z_HISTORYTRANSACTION SET timestamp = (SELECT timestamp FROM Z_HISTORYTRANSACTION WHERE "
           "Z_PK = "
           "(SELECT MAX(Z_PK) - 1 FROM Z_HISTORYTRANSACTION)) WHERE Z_PK = (SELECT MAX(Z_PK) FROM "
           "Z_HISTORYTRANSACTION)");
    processRemoteChanges();
    EXPECT_EQ(titles(), (QStringList{"First", "Second"}));
}

TEST_F(HistoryObserverTest, theNextLaunchResumesAfterTheLastProcessedTransaction)
{
    writeElsewhere({"add:First"});
    // Drops the first observer as at the end of a session. The defaults and the controller stay,
    // and the position is read back from the defaults.
    setup.reset();
    auto again = std::make_unique<PersistentHistoryObserver>(AppTarget::app, *defaults, *controller);
    QSignalSpy merged(again.get(), &PersistentHistoryObserver::transactionsMerged);
    QProcess writer;
    writer.start(QStringLiteral(LIBRARY_WRITER_PATH), {"add:Second"});
    ASSERT_TRUE(writer.waitForFinished(20000));
    // processRemoteChanges() would use the observer that is gone, so the steps are repeated here
    // for the new one.
    again->processStoreRemoteChanges();
    again->waitUntilIdle();
    clock->runDueSteps();
    ASSERT_EQ(merged.size(), 1);
    // One number means that only "Second" was merged; starting from the beginning would have
    // brought "First" as well.
    EXPECT_EQ(merged.first().first().value<QList<qint64>>().size(), 1);
    EXPECT_EQ(titles(), (QStringList{"First", "Second"}));
}

// Removing duplicates is for entries such as the Trash that exist once. Folders may share a title,
// so both named "Team" must stay.
TEST_F(HistoryObserverTest, sharedFoldersAndFoldersAreNeverMergedIntoOne)
{
    folder(QStringLiteral("Same"));
    ASSERT_TRUE(controller->save());
    testing::internal::CaptureStdout();
    writeElsewhere({"shared:Team", "shared:Team", "shared:Other"});
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(categories(CategoryType::SharedFolder).size(), 3);
    EXPECT_EQ(output.find("Deduplicating"), std::string::npos);
}

TEST_F(HistoryObserverTest, aRemoteTextChangeDropsTheCachedTextsOfTheLoadedSnippet)
{
    JtSnippet* s = titled(QStringLiteral("Note"));
    ASSERT_TRUE(controller->save());
    // Reading the text here makes the snippet hold it before the other program writes, so the
    // second read shows whether the held copy was dropped.
    ASSERT_EQ(s->attributedStringText().string(), u"Note");
    writeElsewhere({"retext:Note:Changed elsewhere"});
    EXPECT_EQ(s->attributedStringText().string(), u"Changed elsewhere");
    EXPECT_EQ(s->title(), u"Note"); // a custom title stays
}

} // namespace

TEST_F(HistoryObserverTest, aLargeChangeReachesTheLoadedLibraryWhole)
{
    QSignalSpy merged(observer, &PersistentHistoryObserver::transactionsMerged);
    // All 450 snippets go into a single save, so there is one transaction number for many changed
    // objects, and none of them may be lost on the way.
    writeElsewhere({"bulk:Bulk :450"});
    ASSERT_EQ(merged.size(), 1);
    EXPECT_EQ(merged.first().first().value<QList<qint64>>().size(), 1);
    EXPECT_EQ(titles(QStringLiteral("title BEGINSWITH 'Bulk '")).size(), 450);
}

TEST_F(HistoryObserverTest,
       theFirstRunOfAFreshInstallationMergesNothingTheLibraryLoadedButStillRemovesDuplicates)
{
    // Written before this launch's view context read the store, with no position stored yet.
    QProcess writer;
    // Run without telling the observer, so no position gets stored. The three steps leave three
    // transactions and two Trash entries.
    writer.start(QStringLiteral(LIBRARY_WRITER_PATH), {"bulk:Old :300", "trash", "trash"});
    ASSERT_TRUE(writer.waitForFinished(20000));
    ASSERT_EQ(writer.exitCode(), 0);
    // The old observer was made for the old controller, so it has to go before that controller is
    // replaced.
    setup.reset();
    controller = std::make_unique<PersistenceController>(
        PersistenceController::Locations{Platform::Paths::storeFile(), QString()});
    context = controller->managedObjectContext();
    ASSERT_TRUE(context);
    // The new context has read both entries from the store itself, so there is nothing left to
    // merge when the observer starts.
    ASSERT_EQ(categories(CategoryType::Trash).size(), 2);
    PersistentHistoryObserver fresh(AppTarget::app, *defaults, *controller);
    QSignalSpy merged(&fresh, &PersistentHistoryObserver::transactionsMerged);

    testing::internal::CaptureStdout();
    fresh.processStoreRemoteChanges();
    fresh.waitUntilIdle();
    clock->runDueSteps();
    const std::string output = testing::internal::GetCapturedStdout();

    ASSERT_EQ(merged.size(), 1);
    // The run is announced with an empty list: the old transactions are not merged again, although
    // the duplicates they brought are still cleaned up.
    EXPECT_TRUE(merged.first().first().value<QList<qint64>>().isEmpty());
    EXPECT_EQ(titles(QStringLiteral("title BEGINSWITH 'Old '")).size(), 300);
    EXPECT_NE(output.find("Deduplicating tag with name: Trash, count: 2"), std::string::npos) << output;
    EXPECT_EQ(categories(CategoryType::Trash).size(), 1);
    // The position is stored even though nothing was merged, so that the next run can start from
    // here.
    EXPECT_TRUE(defaults->stringValue(QStringLiteral("lastHistoryTransactionNumber-app")));
}

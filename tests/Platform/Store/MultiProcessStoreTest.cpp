/*
 * Runs a separate writer program on a store that this process opens as well. The first test waits
 * for the remoteChange signal, finds the writer's transaction in the history and merges it into
 * the view context. The second kills the writer in the middle of its work, round after round, and
 * looks for every item it had reported on its standard output.
 */
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRandomGenerator>

#include <csignal>

using namespace Platform;
using namespace StoreTest;

namespace {

// The build defines STORE_WRITER_PATH, which must be a string literal for QStringLiteral to take
// it.
QString writerProgram() { return QStringLiteral(STORE_WRITER_PATH); }

// Runs the event loop while it waits, as a plain sleep would keep queued signals from arriving.
// The condition is tested before the deadline, so one that already holds succeeds at once.
bool waitFor(const std::function<bool()>& condition, int milliseconds = 10000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

TEST(RemoteChange, aWriteByAnotherProcessIsNotifiedAndItsHistoryCanBeMerged)
{
    auto container = open(storePath(), true);
    ASSERT_TRUE(container);
    ManagedObjectContext* view = container->viewContext();
    EXPECT_TRUE(fetchNames(view, Predicate()).isEmpty());
    int notifications = 0;
    QObject::connect(container.get(), &PersistentContainer::remoteChange, [&] { ++notifications; });

    QProcess writer;
    writer.start(writerProgram(), {QStringLiteral("touch"), storePath()});
    ASSERT_TRUE(writer.waitForFinished(10000));
    ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().constData();

    ASSERT_TRUE(waitFor([&] { return notifications > 0; }));
    auto history = view->fetchHistory({QDateTime(), Predicate::format(u"author == 'writer'")});
    ASSERT_EQ(history->size(), 1);
    ASSERT_FALSE(view->mergeChanges(history->front()));
    EXPECT_EQ(fetchNames(view, Predicate()), QStringList{"n0"});
}

TEST(Durability, aWriterKilledInTheMiddleOfSavesLosesNoCommittedSave)
{
    // The fixed seed repeats the same line counts in each run; the exact moment of the kill still
    // varies.
    QRandomGenerator random(7);
    qint64 next = 0; // the number of the next item a writer makes
    // Grows over all rounds, so each round also checks the items of the earlier ones.
    QList<qint64> reported;
    for (int round = 0; round < 15; ++round) {
        QProcess writer;
        writer.start(writerProgram(), {QStringLiteral("write"), storePath(), QString::number(next)});
        ASSERT_TRUE(writer.waitForStarted());
        const int wanted = 1 + int(random.bounded(40));
        QByteArray output;
        while (output.count('\n') < wanted && writer.waitForReadyRead(10000))
            output += writer.readAllStandardOutput();
        ASSERT_GE(output.count('\n'), wanted) << writer.readAllStandardError().constData();
        ::kill(pid_t(writer.processId()), SIGKILL);
        writer.waitForFinished();
        // Collects what the writer printed between the last read and its death; those saves were
        // reported too.
        output += writer.readAllStandardOutput();
        for (const QByteArray& line : output.split('\n'))
            if (line.startsWith("saved "))
                reported.append(line.mid(6).toLongLong());
        // The kill can fall between a save and its report. After "saved 17", item 18 may exist
        // unreported, so the next writer starts at 19; starting at 18 could make a second n18 and
        // spoil the count of one.
        next = reported.last() + 2; // past the one that may have been in flight

        auto container = open();
        ASSERT_TRUE(container) << "round " << round;
        ManagedObjectContext* context = container->viewContext();
        for (qint64 number : std::as_const(reported)) {
            const auto found = context->count(FetchRequest(
                QStringLiteral("Item"), Predicate::format(u"name == %@", {QStringLiteral("n%1").arg(number)})));
            ASSERT_TRUE(found.ok()) << qPrintable(found.error());
            // 0 would be a lost save, 2 an item made twice.
            ASSERT_EQ(*found, 1) << "item " << number << " of round " << round;
        }
    }
}

} // namespace

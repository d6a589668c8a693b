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

QString writerProgram() { return QStringLiteral(STORE_WRITER_PATH); }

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
    QRandomGenerator random(7);
    qint64 committed = -1;
    for (int round = 0; round < 12; ++round) {
        QProcess writer;
        writer.start(writerProgram(), {QStringLiteral("write"), storePath()});
        ASSERT_TRUE(writer.waitForStarted());
        const int wanted = 1 + int(random.bounded(40));
        QByteArray output;
        int reported = 0;
        while (reported < wanted && writer.waitForReadyRead(10000)) {
            output += writer.readAllStandardOutput();
            reported = int(output.count("\n"));
        }
        ASSERT_GE(reported, wanted) << writer.readAllStandardError().constData();
        ::kill(pid_t(writer.processId()), SIGKILL);
        writer.waitForFinished();
        output += writer.readAllStandardOutput();
        const QList<QByteArray> lines = output.trimmed().split('\n');
        const qint64 last = lines.last().startsWith("saved ") ? lines.last().mid(6).toLongLong() : -1;
        committed += last + 1; // each writer numbers its items from 0

        auto container = open();
        ASSERT_TRUE(container) << "round " << round;
        const auto count = container->viewContext()->count(FetchRequest(QStringLiteral("Item")));
        ASSERT_TRUE(count.ok()) << qPrintable(count.error());
        // Every reported save is there; at most the one in flight may be there too.
        EXPECT_GE(*count, committed + 1) << "round " << round;
        EXPECT_LE(*count, committed + 1 + round + 1) << "round " << round;
        committed = *count - 1;
    }
}

} // namespace

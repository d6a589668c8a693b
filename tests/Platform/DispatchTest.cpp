/*
 * Checks when, where and whether scheduled steps run. Most timing tests install a manual clock, so
 * time moves by advance alone and the results are exact. The system clock test instead pumps the
 * real event loop, and the serial queue and guard tests use real threads. Steps capture locals by
 * reference, so a test must see its work finished or cancelled before it returns.
 */
#include "Platform/Dispatch.h"
#include "Platform/ManualClock.h"
#include "tests/support/MessageCatcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <mutex>
#include <vector>

using namespace Platform;

TEST(ManualClock, runsStepsInDeadlineOrderOnlyWhenTimeIsAdvanced)
{
    ScopedManualClock clock;
    const QDateTime start = Dispatch::now();
    std::vector<int> ran;
    // Added first but due last, so running in order of adding would fail.
    Dispatch::mainAfter(3.5, {}, [&] { ran.push_back(35); });
    Dispatch::mainAfter(0.1, {}, [&] { ran.push_back(1); });
    // Same deadline as the step above; ties run in the order they were added.
    Dispatch::mainAfter(0.1, {}, [&] { ran.push_back(2); });
    // Due at once, but it still waits for the clock to be advanced.
    Dispatch::mainAsync({}, [&] { ran.push_back(0); });

    EXPECT_TRUE(ran.empty());
    clock->advance(0.1);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    // This brings the total to 3.4 seconds, just short of the 3.5 deadline.
    clock->advance(3.3);
    EXPECT_EQ(ran.size(), 3u);
    clock->advance(0.1);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 35}));
    EXPECT_EQ(start.msecsTo(Dispatch::now()), 3500);
}

TEST(ManualClock, stepsScheduledByStepsRunWhenTheyFallDue)
{
    ScopedManualClock clock;
    std::vector<qint64> times;
    const QDateTime start = Dispatch::now();
    Dispatch::mainAfter(1, {}, [&] {
        times.push_back(start.msecsTo(Dispatch::now()));
        // Counted from the moment the outer step runs, so it falls due at 2000 ms. Counted from
        // the end of the advance it would be due at 6000 and not run.
        Dispatch::mainAfter(1, {}, [&] { times.push_back(start.msecsTo(Dispatch::now())); });
    });
    clock->advance(5);
    EXPECT_EQ(times, (std::vector<qint64>{1000, 2000}));
}

TEST(Dispatch, skipsStepsWhoseGuardDiedOrThatWereCancelled)
{
    ScopedManualClock clock;
    int ran = 0;
    auto* object = new QObject;
    Dispatch::mainAfter(0.25, object, [&] { ++ran; });
    delete object;
    bool alive = true;
    // The condition holds now and is false by the deadline, so it must be asked when the step is
    // due.
    Dispatch::mainAfter(0.25, Guard([&] { return alive; }), [&] { ++ran; });
    alive = false;
    const StepHandle handle = Dispatch::mainAfter(0.25, {}, [&] { ++ran; });
    handle.cancel();
    QObject living;
    // Adding 10 instead of 1 sets this step apart: a total of exactly 10 means it ran once and the
    // other three did not.
    Dispatch::mainAfter(0.25, &living, [&] { ran += 10; });

    clock->advance(1);
    EXPECT_EQ(ran, 10);
}

TEST(Dispatch, theSystemClockRunsDelayedStepsOnTheMainThreadFromAnyThread)
{
    std::atomic_bool done = false;
    const QThread* mainThread = QThread::currentThread();
    const QThread* ranOn = nullptr;
    Dispatch::global([&] { Dispatch::mainAfter(0.01, {}, [&] {
                               ranOn = QThread::currentThread();
                               done = true;
                           }); });
    QElapsedTimer timer;
    timer.start();
    // The main thread has to process events for the step to run; the ten second limit turns a hang
    // into a failure.
    while (!done && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(done);
    EXPECT_EQ(ranOn, mainThread);
}

TEST(SerialQueue, runsOneOperationAtATimeInOrder)
{
    SerialQueue queue(QStringLiteral("test"));
    std::atomic_int running = 0;
    std::atomic_int mostAtOnce = 0;
    std::mutex mutex;
    std::vector<int> order;
    for (int i = 0; i < 20; ++i) {
        queue.add([&, i] {
            // The increment returns the count including this operation, so an overlap would record
            // 2 or more.
            mostAtOnce = std::max(mostAtOnce.load(), ++running);
            {
                std::lock_guard lock(mutex);
                order.push_back(i);
            }
            // Holds the operation open long enough for a second one to overlap if the queue
            // allowed it.
            QThread::usleep(200);
            --running;
        });
    }
    // Must come before the results are read, and before the captured locals go out of scope.
    queue.waitUntilIdle();
    EXPECT_EQ(mostAtOnce.load(), 1);
    ASSERT_EQ(order.size(), 20u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST(Dispatch, aGuardMadeOffItsObjectsThreadIsReported)
{
    QuilletTest::MessageCatcher messages;
    QObject object;
    // Made on the object's own thread, so it must add no message; the single one expected comes
    // from the worker.
    const Guard here(&object);
    std::unique_ptr<QThread> worker(QThread::create([&] { const Guard there(&object); }));
    worker->start();
    worker->wait();
    EXPECT_EQ(messages.containing(QuilletTest::offThreadGuard()).size(), 1);
}

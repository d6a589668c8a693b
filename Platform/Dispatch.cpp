/*
 * Sends delayed and main-thread steps through one replaceable Clock. mainAfter wraps a step with a
 * cancel flag and a guard, and both are examined when the step comes due, not when it is
 * scheduled. SystemClock carries the wrapped step to the application's thread and starts a timer
 * there. Background work bypasses the clock and goes to Qt's global pool or to a SerialQueue,
 * whose pool has a single thread.
 */
#include "Dispatch.h"

#include "Log.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace Platform {

Guard::Guard(const QObject* object) : m_tracksObject(object != nullptr), m_object(object)
{
    // Made on another thread from a raw pointer, the guard races with the object's deletion
    // on its own thread; it has to be made there before the work leaves.
    if (object && object->thread() != QThread::currentThread())
        qCWarning(lcPlatform, "A guard was made off its object's thread");
}

Guard::Guard(std::function<bool()> isAlive) : m_isAlive(std::move(isAlive)) {}

bool Guard::isAlive() const
{
    // The pointer is null both for a deleted object and for a guard that never had one; the flag
    // tells these apart.
    if (m_tracksObject && m_object.isNull())
        return false;
    return !m_isAlive || m_isAlive();
}

void StepHandle::cancel() const
{
    // A default handle has no flag, so cancelling it does nothing.
    if (m_cancelled)
        m_cancelled->store(true);
}

bool StepHandle::isCancelled() const { return m_cancelled && m_cancelled->load(); }

QDateTime SystemClock::now() const { return QDateTime::currentDateTimeUtc(); }

void SystemClock::scheduleOnMain(std::chrono::milliseconds delay, std::function<void()> step)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no event loop to run the step, and it is dropped.
    if (!app)
        return;
    auto start = [delay, step = std::move(step), app]() mutable {
        QTimer::singleShot(delay, Qt::PreciseTimer, app, std::move(step));
    };
    // The timer has to start on the application's thread. From another thread the start is queued,
    // so the delay counts from when the main loop reaches it.
    if (QThread::currentThread() == app->thread())
        start();
    else
        QMetaObject::invokeMethod(app, std::move(start), Qt::QueuedConnection);
}

namespace {

SystemClock systemClock;
// Only the pointer is held, so an installed clock must outlive its use here.
std::atomic<Clock*> currentClock{&systemClock};

} // namespace

Clock& Dispatch::clock() { return *currentClock.load(); }

void Dispatch::setClock(Clock* clock) { currentClock.store(clock ? clock : &systemClock); }

QDateTime Dispatch::now() { return clock().now(); }

StepHandle Dispatch::mainAfter(double seconds, Guard guard, std::function<void()> step)
{
    StepHandle handle;
    handle.m_cancelled = std::make_shared<std::atomic_bool>(false);
    // Rounded to whole milliseconds: 0.25 becomes 250, and a negative delay becomes 0.
    const auto delay = std::chrono::milliseconds(qMax<qint64>(0, qRound64(seconds * 1000.0)));
    // The captured handle shares its flag with the returned one, so a later cancel() reaches the
    // waiting step.
    clock().scheduleOnMain(delay, [handle, guard = std::move(guard), step = std::move(step)] {
        if (!handle.isCancelled() && guard.isAlive())
            step();
    });
    return handle;
}

StepHandle Dispatch::mainAsync(Guard guard, std::function<void()> step)
{
    return mainAfter(0, std::move(guard), std::move(step));
}

void Dispatch::global(std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); }

SerialQueue::SerialQueue(const QString& name)
{
    m_pool.setMaxThreadCount(1);
    m_pool.setObjectName(name);
}

SerialQueue::~SerialQueue() { m_pool.waitForDone(); }

void SerialQueue::add(std::function<void()> operation) { m_pool.start(std::move(operation)); }

void SerialQueue::waitUntilIdle() { m_pool.waitForDone(); }

} // namespace Platform

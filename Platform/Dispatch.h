#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace Platform {

// Whether the objects a delayed step touches still exist. A guard made from a QObject
// follows that object; one made from a predicate asks it (for example a managed object's
// liveness). A default guard is always alive.
class Guard {
public:
    Guard() = default;
    Guard(const QObject* object); // NOLINT: a QObject is the usual guard
    explicit Guard(std::function<bool()> isAlive);

    bool isAlive() const;

private:
    bool m_tracksObject = false;
    QPointer<const QObject> m_object;
    std::function<bool()> m_isAlive;
};

// A scheduled step that can still be called off. Copies share the step.
class StepHandle {
public:
    StepHandle() = default;
    void cancel() const;
    bool isCancelled() const;

private:
    friend class Dispatch;
    std::shared_ptr<std::atomic_bool> m_cancelled;
};

// The time source and the main-thread scheduler behind Dispatch.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Runs `step` on the main thread once `delay` has passed. Callable from any thread.
    virtual void scheduleOnMain(std::chrono::milliseconds delay, std::function<void()> step) = 0;
};

// The real clock: the event loop's timers.
class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    void scheduleOnMain(std::chrono::milliseconds delay, std::function<void()> step) override;
};

class Dispatch {
public:
    static Clock& clock();
    // Tests install a ManualClock; nullptr puts the system clock back.
    static void setClock(Clock* clock);
    static QDateTime now();

    // Runs `step` on the main queue after `seconds`, unless the guard has died or the handle
    // was cancelled by then.
    static StepHandle mainAfter(double seconds, Guard guard, std::function<void()> step);
    static StepHandle mainAsync(Guard guard, std::function<void()> step);
    // Runs `work` on a global worker queue.
    static void global(std::function<void()> work);
};

// One operation at a time, in the order they were added, on a worker thread of its own.
class SerialQueue {
public:
    explicit SerialQueue(const QString& name);
    ~SerialQueue(); // waits for the operations already added

    void add(std::function<void()> operation);
    void waitUntilIdle();

private:
    QThreadPool m_pool;
};

} // namespace Platform

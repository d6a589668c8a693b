#pragma once

#include "Dispatch.h"

#include <QMutex>

#include <vector>

namespace Platform {

// A clock that only moves when told: steps scheduled on it run inside advance(), on the
// thread that calls it, in the order of their deadlines (ties in the order of scheduling).
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC));

    QDateTime now() const override;
    void scheduleOnMain(std::chrono::milliseconds delay, std::function<void()> step) override;

    // Moves time forward by `seconds`, running every step that falls due on the way, also
    // steps scheduled by steps.
    void advance(double seconds);
    // Runs what is due now without moving time (steps posted with no delay).
    void runDueSteps() { advance(0); }
    void setNow(const QDateTime& now);
    qsizetype pendingSteps() const;

private:
    struct Pending {
        qint64 dueMs;
        quint64 order;
        std::function<void()> step;
    };

    bool takeNextDue(qint64 limitMs, Pending& out);

    mutable QMutex m_mutex;
    QDateTime m_start;
    qint64 m_elapsedMs = 0;
    quint64 m_nextOrder = 0;
    std::vector<Pending> m_pending;
};

// Installs a manual clock for the lifetime of the object (a test's scope).
class ScopedManualClock {
public:
    ScopedManualClock() { Dispatch::setClock(&clock); }
    ~ScopedManualClock() { Dispatch::setClock(nullptr); }
    ManualClock* operator->() { return &clock; }
    ManualClock clock;
};

} // namespace Platform

/*
 * Keeps time as a start moment plus elapsed milliseconds, and holds scheduled steps until
 * advance() reaches their deadlines. The mutex guards all of this state, but is released while a
 * step runs, so that a step can read the clock or schedule more.
 */
#include "ManualClock.h"

#include <QMutexLocker>

#include <algorithm>

namespace Platform {

ManualClock::ManualClock(QDateTime start) : m_start(std::move(start)) {}

QDateTime ManualClock::now() const
{
    QMutexLocker lock(&m_mutex);
    return m_start.addMSecs(m_elapsedMs);
}

void ManualClock::setNow(const QDateTime& now)
{
    QMutexLocker lock(&m_mutex);
    // Deadlines count elapsed time, so they stay put: with 5000 ms elapsed, the start becomes five
    // seconds before `now`.
    m_start = now.addMSecs(-m_elapsedMs);
}

void ManualClock::scheduleOnMain(std::chrono::milliseconds delay, std::function<void()> step)
{
    QMutexLocker lock(&m_mutex);
    m_pending.push_back({m_elapsedMs + delay.count(), m_nextOrder++, std::move(step)});
}

qsizetype ManualClock::pendingSteps() const
{
    QMutexLocker lock(&m_mutex);
    return qsizetype(m_pending.size());
}

bool ManualClock::takeNextDue(qint64 limitMs, Pending& out)
{
    QMutexLocker lock(&m_mutex);
    const auto earliest = std::min_element(m_pending.begin(), m_pending.end(), [](const auto& a, const auto& b) {
        return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.order < b.order;
    });
    if (earliest == m_pending.end() || earliest->dueMs > limitMs)
        return false;
    out = std::move(*earliest);
    m_pending.erase(earliest);
    // An overdue step must not turn the clock back.
    m_elapsedMs = std::max(m_elapsedMs, out.dueMs);
    return true;
}

void ManualClock::advance(double seconds)
{
    qint64 limit;
    {
        QMutexLocker lock(&m_mutex);
        limit = m_elapsedMs + std::max<qint64>(0, qRound64(seconds * 1000.0));
    }
    Pending next;
    while (takeNextDue(limit, next))
        next.step();
    QMutexLocker lock(&m_mutex);
    m_elapsedMs = limit;
}

} // namespace Platform

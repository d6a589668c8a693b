/*
 * Gives out readings that keep rising even when the wall clock stalls or steps back. The clock
 * holds the latest time and counter it gave or observed: observe lifts that pair to a peer's
 * reading, and now steps past it.
 */
#include "MirrorClock.h"

#include <QDateTime>
#include <QStringList>

#include <limits>

namespace Platform {

std::strong_ordering MirrorClockTime::operator<=>(const MirrorClockTime& other) const
{
    if (auto order = wallMs <=> other.wallMs; order != 0)
        return order;
    if (auto order = counter <=> other.counter; order != 0)
        return order;
    // This compares code units without regard to locale, so devices with different settings agree
    // on the order.
    const int text = deviceId.compare(other.deviceId);
    return text < 0 ? std::strong_ordering::less
                    : text > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

QString MirrorClockTime::toString() const
{
    return QStringLiteral("%1-%2-%3").arg(wallMs).arg(counter).arg(deviceId);
}

std::optional<MirrorClockTime> MirrorClockTime::fromString(const QString& text)
{
    const int first = text.indexOf(u'-');
    const int second = first < 0 ? -1 : text.indexOf(u'-', first + 1);
    if (second < 0)
        return std::nullopt;
    bool wallOk = false;
    bool counterOk = false;
    MirrorClockTime time;
    time.wallMs = text.left(first).toLongLong(&wallOk);
    time.counter = text.mid(first + 1, second - first - 1).toUInt(&counterOk);
    // Only the first two hyphens separate fields, so the device id may contain more: "5-0-a-b"
    // reads as 5, 0 and "a-b".
    time.deviceId = text.mid(second + 1);
    if (!wallOk || !counterOk || time.wallMs < 0 || time.deviceId.isEmpty())
        return std::nullopt;
    return time;
}

MirrorClock::MirrorClock(QString deviceId, WallClock wallClock)
    : m_deviceId(std::move(deviceId))
    , m_wallClock(wallClock ? std::move(wallClock)
                            : WallClock([] { return QDateTime::currentMSecsSinceEpoch(); }))
{
}

MirrorClockTime MirrorClock::now()
{
    const qint64 wall = m_wallClock();
    // With the wall clock at 100, two calls give 100/0 and 100/1. After observing 250/7, a call at
    // 101 gives 250/8.
    if (wall > m_lastWallMs) {
        m_lastWallMs = wall;
        m_counter = 0;
    } else if (m_counter == std::numeric_limits<quint32>::max()) {
        // A counter that wrapped would read earlier than the one before.
        ++m_lastWallMs;
        m_counter = 0;
    } else {
        ++m_counter;
    }
    return {m_lastWallMs, m_counter, m_deviceId};
}

void MirrorClock::observe(const MirrorClockTime& remote)
{
    if (remote.wallMs > m_lastWallMs) {
        m_lastWallMs = remote.wallMs;
        // Taken over without adding one, since now adds it or moves to a later millisecond.
        m_counter = remote.counter;
    } else if (remote.wallMs == m_lastWallMs && remote.counter > m_counter) {
        m_counter = remote.counter;
    }
}

} // namespace Platform

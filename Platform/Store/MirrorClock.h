#pragma once

#include <QString>

#include <compare>
#include <optional>
#include <functional>

namespace Platform {

// A hybrid logical clock reading: wall time in milliseconds, a counter for events within the
// same millisecond (or while the wall clock lags a peer's), and the device as the tie-breaker,
// so that any two readings are ordered the same way on every device.
struct MirrorClockTime {
    qint64 wallMs = 0;
    quint32 counter = 0;
    QString deviceId;

    bool isNull() const { return wallMs == 0 && counter == 0 && deviceId.isEmpty(); }
    std::strong_ordering operator<=>(const MirrorClockTime& other) const;
    bool operator==(const MirrorClockTime& other) const = default;
    // "wallMs-counter-deviceId", as stored in journal files.
    QString toString() const;
    static std::optional<MirrorClockTime> fromString(const QString& text);
};

class MirrorClock {
public:
    using WallClock = std::function<qint64()>;
    MirrorClock(QString deviceId, WallClock wallClock = {});

    // A reading later than every reading this clock gave or observed.
    MirrorClockTime now();
    // Takes a peer's reading into account, so that later local changes order after it even when
    // this machine's wall clock is behind.
    void observe(const MirrorClockTime& remote);
    const QString& deviceId() const { return m_deviceId; }

private:
    QString m_deviceId;
    WallClock m_wallClock;
    qint64 m_lastWallMs = 0;
    quint32 m_counter = 0;
};

} // namespace Platform

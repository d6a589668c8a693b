#pragma once

#include <QList>
#include <QString>

namespace Platform {

// A duration in words with full unit names ("1 hour, 30 minutes"): the seconds are split into
// the given units, largest first, the last one rounded down; units that come out zero are
// left out.
enum class DurationUnit { Day, Hour, Minute, Second };
QString formatDuration(double seconds, const QList<DurationUnit>& units, const QString& localeIdentifier = {});

} // namespace Platform

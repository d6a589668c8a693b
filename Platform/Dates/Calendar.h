#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace Platform {

enum class CalendarUnit { second, minute, hour, day, month, year };

// Calendar arithmetic in a locale's calendar and a time zone (empty: the system's zone).
class Calendar {
public:
    explicit Calendar(const QString& localeIdentifier, const QString& timeZoneIdentifier = {});
    ~Calendar();
    Calendar(const Calendar&) = delete;
    Calendar& operator=(const Calendar&) = delete;

    // Adds `amount` units the way the calendar counts them, carrying into the larger units
    // (31 January plus one month is the last day of February). Nothing when the result lies
    // outside what the calendar or QDateTime can hold.
    std::optional<QDateTime> adding(CalendarUnit unit, qint64 amount, const QDateTime& date) const;

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace Platform

/*
 * Moves a date by calendar units through ICU, and by seconds through plain arithmetic. One ICU
 * calendar is made per object; adding sets it to the given time, adds the field and reads the time
 * back, so nothing carries over from earlier calls. Both ways share one range check. The const
 * method changes that calendar, so calls on one object must not overlap.
 */
#include "Calendar.h"

#include "IcuText.h"

#include <QTimeZone>

#include <unicode/calendar.h>

#include <limits>
#include <memory>

namespace Platform {

namespace {

UCalendarDateFields field(CalendarUnit unit)
{
    switch (unit) {
    case CalendarUnit::second: return UCAL_SECOND;
    case CalendarUnit::minute: return UCAL_MINUTE;
    case CalendarUnit::hour: return UCAL_HOUR_OF_DAY;
    case CalendarUnit::day: return UCAL_DATE;
    case CalendarUnit::month: return UCAL_MONTH;
    case CalendarUnit::year: return UCAL_YEAR;
    }
    return UCAL_DATE;
}

// What both ICU and QDateTime can hold: years -9999 to 9999 keep every caller's formatting sane.
bool isInRange(double milliseconds)
{
    static const double lowest = double(QDateTime(QDate(-9999, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch());
    static const double highest = double(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC).toMSecsSinceEpoch());
    return milliseconds >= lowest && milliseconds <= highest;
}

} // namespace

struct Calendar::State {
    // Made on first use and reused: every addition sets the time afresh.
    std::unique_ptr<icu::Calendar> calendar;
};

Calendar::Calendar(const QString& localeIdentifier, const QString& timeZoneIdentifier)
    : d(std::make_unique<State>())
{
    UErrorCode status = U_ZERO_ERROR;
    // ICU adopts the zone, hence release(). If creation fails the pointer is emptied, and then
    // only seconds can be added.
    d->calendar.reset(icu::Calendar::createInstance(IcuText::timeZone(timeZoneIdentifier).release(),
                                                    IcuText::locale(localeIdentifier), status));
    if (U_FAILURE(status))
        d->calendar.reset();
}

Calendar::~Calendar() = default;

std::optional<QDateTime> Calendar::adding(CalendarUnit unit, qint64 amount, const QDateTime& date) const
{
    if (!date.isValid())
        return std::nullopt;
    // ICU adds 32-bit amounts; anything larger is far beyond the supported years anyway, except
    // for seconds, which are counted here directly.
    if (unit == CalendarUnit::second) {
        // Keeps the amount times 1000 within 64 bits: the largest accepted is 9223372036854775.
        if (amount > std::numeric_limits<qint64>::max() / 1000 || amount < std::numeric_limits<qint64>::min() / 1000)
            return std::nullopt;
        // Summed as a double, which cannot wrap round where a 64-bit sum could.
        const double result = double(date.toMSecsSinceEpoch()) + double(amount) * 1000.0;
        if (!isInRange(result))
            return std::nullopt;
        return date.addSecs(amount);
    }
    if (amount > std::numeric_limits<int32_t>::max() || amount < std::numeric_limits<int32_t>::min())
        return std::nullopt;

    icu::Calendar* calendar = d->calendar.get();
    if (!calendar)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(UDate(date.toMSecsSinceEpoch()), status);
    calendar->add(field(unit), int32_t(amount), status);
    if (U_FAILURE(status))
        return std::nullopt;
    const UDate result = calendar->getTime(status);
    if (U_FAILURE(status) || !isInRange(result))
        return std::nullopt;
    // Units are counted in the calendar's zone, but the result carries the zone of the date passed
    // in; the instant is the same.
    return QDateTime::fromMSecsSinceEpoch(qint64(result), date.timeZone());
}

} // namespace Platform

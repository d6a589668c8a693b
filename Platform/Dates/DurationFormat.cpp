/*
 * Splits a number of seconds greedily over the requested units and hands the resulting amounts to
 * ICU, which words and joins them for the locale. unitSeconds gives the divisor for a unit and
 * makeUnit the ICU label for its amount. One ICU status runs through the whole split, so a failure
 * along the way shows up in the check at the end and gives an empty text.
 */
#include "DurationFormat.h"

#include "IcuText.h"
#include "Locales.h"

#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>

#include <cmath>
#include <vector>

namespace Platform {

namespace {

double unitSeconds(DurationUnit unit)
{
    switch (unit) {
    case DurationUnit::Day: return 86400;
    case DurationUnit::Hour: return 3600;
    case DurationUnit::Minute: return 60;
    case DurationUnit::Second: return 1;
    }
    return 1;
}

// The caller owns the result; icu::Measure adopts the unit it is given and deletes it.
icu::MeasureUnit* makeUnit(DurationUnit unit, UErrorCode& status)
{
    switch (unit) {
    case DurationUnit::Day: return icu::MeasureUnit::createDay(status);
    case DurationUnit::Hour: return icu::MeasureUnit::createHour(status);
    case DurationUnit::Minute: return icu::MeasureUnit::createMinute(status);
    case DurationUnit::Second: return icu::MeasureUnit::createSecond(status);
    }
    return nullptr;
}

} // namespace

QString formatDuration(double seconds, const QList<DurationUnit>& units, const QString& localeIdentifier)
{
    if (units.isEmpty() || !std::isfinite(seconds))
        return QString();
    UErrorCode status = U_ZERO_ERROR;
    const QString identifier = localeIdentifier.isEmpty() ? Locales::preferredLocaleIdentifier() : localeIdentifier;
    icu::MeasureFormat format(IcuText::locale(identifier), UMEASFMT_WIDTH_WIDE, status);
    if (U_FAILURE(status))
        return QString();
    // Splitting the absolute value keeps floor rounding towards zero; the sign returns on each
    // amount, so -90 in minutes and seconds gives -1 and -30.
    const double sign = seconds < 0 ? -1 : 1;
    double rest = std::fabs(seconds);
    std::vector<icu::Measure> measures;
    for (qsizetype i = 0; i < units.size(); ++i) {
        const double size = unitSeconds(units[i]);
        // With 5400 in hours and minutes, the hour takes 3600 and leaves 1800, which makes 30
        // minutes. The small addition stops a last quotient that rounding error left just under a
        // whole number from losing one.
        const double amount = i + 1 == units.size() ? std::floor(rest / size + 1e-9) : std::floor(rest / size);
        rest -= amount * size;
        if (amount == 0)
            continue;
        measures.emplace_back(icu::Formattable(sign * amount), makeUnit(units[i], status), status);
    }
    if (measures.empty()) // every unit zero: "0 seconds" in the smallest unit
        measures.emplace_back(icu::Formattable(0.0), makeUnit(units.last(), status), status);
    icu::UnicodeString out;
    icu::FieldPosition position;
    format.formatMeasures(measures.data(), int32_t(measures.size()), out, position, status);
    return U_FAILURE(status) ? QString() : IcuText::fromIcu(out);
}

} // namespace Platform

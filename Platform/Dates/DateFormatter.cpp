/*
 * Turns dates into text with an ICU formatter chosen by locale and either a pattern or two styles.
 * The setters only change fields and forget the current formatter; string then has build find one
 * in the cache or make it. A pattern wins until a style is set. The time zone is fixed at
 * construction, so the cache key leaves it out. Const calls write to the cache, so calls on one
 * object must not overlap.
 */
#include "DateFormatter.h"

#include "IcuText.h"

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>

#include <optional>
#include <string>
#include <unordered_map>

namespace Platform {

namespace {

icu::DateFormat::EStyle icuStyle(DateStyle style)
{
    switch (style) {
    case DateStyle::none: return icu::DateFormat::kNone;
    case DateStyle::shortStyle: return icu::DateFormat::kShort;
    case DateStyle::mediumStyle: return icu::DateFormat::kMedium;
    case DateStyle::longStyle: return icu::DateFormat::kLong;
    case DateStyle::fullStyle: return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
}

} // namespace

struct DateFormatter::State {
    QString locale;
    QString timeZone;
    DateStyle dateStyle = DateStyle::none;
    DateStyle timeStyle = DateStyle::none;
    std::optional<QString> pattern;
    // ICU formatters are costly to make: the ones made so far, by locale and set-up. Callers
    // switch between a few set-ups; the cache is dropped when it grows past a bound.
    mutable std::unordered_map<std::u16string, std::unique_ptr<icu::DateFormat>> made;
    // Points into the cache and owns nothing.
    mutable icu::DateFormat* current = nullptr;
    // Tells "not looked up yet" from "looked up, and there is no formatter"; current is null in
    // both.
    mutable bool built = false;

    void setStyle(DateStyle& slot, DateStyle style)
    {
        // Setting the style already in place still counts as a change when a pattern is set,
        // because it drops the pattern.
        if (style == slot && !pattern)
            return;
        slot = style;
        pattern.reset();
        invalidate();
    }

    void invalidate()
    {
        current = nullptr;
        built = false;
    }

    std::u16string key() const
    {
        // The separator ends the locale, and the letter keeps patterns and styles apart: "en_US"
        // with the pattern "yyyy" gives "en_US", U+001F, "pyyyy".
        QString text = locale + u'\x1f';
        if (pattern)
            text += u'p' + *pattern;
        else
            text += u's' + QString::number(int(dateStyle)) + QString::number(int(timeStyle));
        return text.toStdU16String();
    }

    std::unique_ptr<icu::DateFormat> make() const
    {
        const icu::Locale icuLocale = IcuText::locale(locale);
        std::unique_ptr<icu::DateFormat> format;
        if (pattern) {
            UErrorCode status = U_ZERO_ERROR;
            format = std::make_unique<icu::SimpleDateFormat>(IcuText::toIcu(*pattern), icuLocale, status);
            if (U_FAILURE(status))
                return nullptr;
        } else if (dateStyle != DateStyle::none || timeStyle != DateStyle::none) {
            // With both styles none there is no formatter, and string returns an empty text.
            format.reset(icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle), icuLocale));
        }
        if (format)
            format->adoptTimeZone(IcuText::timeZone(timeZone).release());
        return format;
    }

    icu::DateFormat* build() const
    {
        if (built)
            return current;
        built = true;
        const std::u16string k = key();
        auto it = made.find(k);
        if (it == made.end()) {
            // Clearing frees the formatters, but invalidate has already reset current and it is
            // set again below, so no pointer to a freed one stays.
            if (made.size() >= 64)
                made.clear();
            // A null result is stored as well, so a pattern ICU rejects is not tried again while
            // its entry lasts.
            it = made.emplace(k, make()).first;
        }
        current = it->second.get();
        return current;
    }
};

DateFormatter::DateFormatter(const QString& localeIdentifier, const QString& timeZoneIdentifier)
    : d(std::make_unique<State>())
{
    d->locale = localeIdentifier;
    d->timeZone = timeZoneIdentifier;
}

DateFormatter::~DateFormatter() = default;

QString DateFormatter::localeIdentifier() const { return d->locale; }

void DateFormatter::setLocaleIdentifier(const QString& identifier)
{
    if (identifier == d->locale)
        return;
    d->locale = identifier;
    d->invalidate();
}

void DateFormatter::setDateStyle(DateStyle style) { d->setStyle(d->dateStyle, style); }
void DateFormatter::setTimeStyle(DateStyle style) { d->setStyle(d->timeStyle, style); }

DateStyle DateFormatter::dateStyle() const { return d->dateStyle; }
DateStyle DateFormatter::timeStyle() const { return d->timeStyle; }

void DateFormatter::setDateFormat(const QString& pattern)
{
    // With no pattern set this is unequal even to an empty one, so an empty pattern also replaces
    // the styles.
    if (d->pattern == pattern)
        return;
    d->pattern = pattern;
    d->invalidate();
}

QString DateFormatter::string(const QDateTime& date) const
{
    icu::DateFormat* format = d->build();
    if (!format || !date.isValid())
        return {};
    icu::UnicodeString out;
    // Only the instant is passed on, so the text shows the formatter's zone, not that of the date.
    format->format(UDate(date.toMSecsSinceEpoch()), out);
    return IcuText::fromIcu(out);
}

} // namespace Platform

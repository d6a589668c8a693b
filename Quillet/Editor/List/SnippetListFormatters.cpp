/*
 * Turns sizes, dates, counts and search results into text for the user's locale. The wording comes
 * from the translations, numbers and quotation marks from QLocale, and relative dates from an ICU
 * formatter that is kept between calls and remade when the locale's name changes. If ICU fails, a
 * relative date falls back to the locale's short date format.
 */
#include "SnippetListFormatters.h"

#include <QCoreApplication>
#include <QLocale>
#include <cmath>
#include <memory>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

namespace Quillet::SnippetListFormatters {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("SnippetsListView", text);
}

// ICU's name for the locale. The C locale has none: ICU would pair English words with the
// plural rules of no language ("1 seconds ago"), so it speaks plain English.
QByteArray icuLocaleName(const QLocale& locale)
{
    return locale.language() == QLocale::C ? QByteArrayLiteral("en_US_POSIX") : locale.name().toUtf8();
}

// Made once for the program's locale (again only should the locale change).
icu::RelativeDateTimeFormatter* relativeFormatter()
{
    static std::unique_ptr<icu::RelativeDateTimeFormatter> formatter;
    static QByteArray madeFor;
    const QByteArray name = icuLocaleName(QLocale());
    // A failed attempt leaves the pointer null, so the next call tries again even for the same
    // locale.
    if (name != madeFor || !formatter) {
        madeFor = name;
        UErrorCode status = U_ZERO_ERROR;
        formatter = std::make_unique<icu::RelativeDateTimeFormatter>(
            icu::Locale(name.constData()), nullptr, UDAT_STYLE_LONG,
            UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE, status);
        // ICU reports failure through the status while the object exists all the same; it is
        // dropped so that the caller can test for null.
        if (U_FAILURE(status))
            formatter.reset();
    }
    return formatter.get();
}

} // namespace

QString byteCountText(qint64 bytes)
{
    if (bytes <= 0)
        return {};
    const QLocale locale;
    // 1 to 1,499 bytes read "1 KB", since max lifts a rounded 0 to 1; 999,999 bytes still land
    // here and round to 1,000 KB.
    if (bytes < 1000 * 1000)
        return tr("%1 KB").arg(locale.toString(std::max<qint64>(1, std::llround(double(bytes) / 1000.0))));
    const double megabytes = double(bytes) / 1e6;
    return tr("%1 MB").arg(locale.toString(megabytes, 'f', megabytes < 100 ? 1 : 0));
}

QString relativeDateText(const QDateTime& date, const QDateTime& now)
{
    if (!date.isValid())
        return {};
    const double seconds = double(now.msecsTo(date)) / 1000.0;
    const double distance = std::abs(seconds);
    struct Step {
        double limit;
        double length;
        URelativeDateTimeUnit unit;
    };
    // A limit is exclusive, so exactly 3600 s already counts in hours. The infinite last limit
    // ends the search inside the table.
    static constexpr Step steps[] = {
        {60, 1, UDAT_REL_UNIT_SECOND},
        {3600, 60, UDAT_REL_UNIT_MINUTE},
        {86400, 3600, UDAT_REL_UNIT_HOUR},
        {7 * 86400, 86400, UDAT_REL_UNIT_DAY},
        {30 * 86400, 7 * 86400, UDAT_REL_UNIT_WEEK},
        {365 * 86400, 30 * 86400, UDAT_REL_UNIT_MONTH},
        {INFINITY, 365 * 86400, UDAT_REL_UNIT_YEAR},
    };
    const Step* step = steps;
    while (distance >= step->limit)
        ++step;
    // Whole days count by the user's calendar day, so that last evening is "Yesterday" in the
    // morning wherever the user lives.
    double offset = std::round(seconds / step->length);
    // At 01:00 on Wednesday, 23:00 on Monday lies 26 hours back: rounding would give -1, the
    // calendar gives -2.
    if (step->unit == UDAT_REL_UNIT_DAY)
        offset = double(now.toLocalTime().date().daysTo(date.toLocalTime().date()));
    icu::RelativeDateTimeFormatter* formatter = relativeFormatter();
    if (!formatter)
        return QLocale().toString(date, QLocale::ShortFormat);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out;
    formatter->format(offset, step->unit, out, status);
    if (U_FAILURE(status))
        return QLocale().toString(date, QLocale::ShortFormat);
    // Both sides hold UTF-16. The length is passed because ICU's buffer need not be terminated,
    // and QString copies the text before `out` goes.
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

QString countText(qint64 count)
{
    return QLocale().toString(count);
}

QString quoted(const QString& value)
{
    return QLocale().quoteString(value);
}

QString searchSummary(qsizetype count, const QString& searchText, const QString& entryTitle)
{
    // A single arg call fills the placeholders in one pass, so a "%2" typed into the search stays
    // as typed.
    if (count == 0)
        return tr("No results for %1 in %2").arg(quoted(searchText), quoted(entryTitle));
    if (count == 1)
        return tr("One result for %1 in %2").arg(quoted(searchText), quoted(entryTitle));
    return tr("%1 results for %2 in %3").arg(countText(count), quoted(searchText), quoted(entryTitle));
}

} // namespace Quillet::SnippetListFormatters

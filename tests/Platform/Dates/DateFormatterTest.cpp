/*
 * Checks date formatting and calendar arithmetic with the locale and time zone given explicitly,
 * so the machine's own settings do not decide the results. The formatter test runs one object
 * through a chain of setters, where each expectation depends on the calls before it. The calendar
 * test adds to a fixed leap day and expects no value when the result cannot be held.
 */
#include "Platform/Dates/Calendar.h"
#include "Platform/Dates/DateFormatter.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

using namespace Platform;

namespace {

// Saturday 9 August 2025, 15:03:06 in Perth.
const QDateTime moment = QDateTime::fromSecsSinceEpoch(1754722986, Qt::UTC);

} // namespace

TEST(DateFormatter, stylesAndPatternsReplaceEachOther)
{
    DateFormatter formatter(QStringLiteral("en_US"), QStringLiteral("Australia/Perth"));
    // With neither a style nor a pattern set, the text is empty.
    EXPECT_EQ(formatter.string(moment), QString());
    formatter.setDateFormat(QStringLiteral("HH:mm"));
    EXPECT_EQ(formatter.string(moment), QStringLiteral("15:03"));
    // A style drops the pattern; the other style stays as it was set.
    formatter.setDateStyle(DateStyle::shortStyle);
    EXPECT_EQ(formatter.string(moment), QStringLiteral("8/9/25"));
    formatter.setLocaleIdentifier(QStringLiteral("de_DE"));
    EXPECT_EQ(formatter.string(moment), QStringLiteral("09.08.25"));
    formatter.setLocaleIdentifier(QStringLiteral("en_US"));
    formatter.setTimeStyle(DateStyle::longStyle);
    // U+202F is a narrow no-break space; an ordinary space before PM would not compare equal.
    EXPECT_EQ(formatter.string(moment), QStringLiteral("8/9/25, 3:03:06") + QChar(0x202F) + QStringLiteral("PM GMT+8"));
    formatter.setDateFormat(QStringLiteral("HH:mm"));
    EXPECT_EQ(formatter.string(moment), QStringLiteral("15:03"));
    EXPECT_EQ(formatter.string(QDateTime()), QString());
}

TEST(Calendar, addsInTheCalendarAndRefusesWhatItCannotHold)
{
    const Calendar calendar(QStringLiteral("en_US"), QStringLiteral("Australia/Perth"));
    const QDateTime leapDay = QDateTime(QDate(2024, 2, 29), QTime(9, 0), QTimeZone("Australia/Perth"));
    // 2025 has no 29 February, so the day falls back to the 28th.
    EXPECT_EQ(calendar.adding(CalendarUnit::year, 1, leapDay)->date(), QDate(2025, 2, 28));
    // Ten hours before 09:00 is 23:00 on the previous day.
    EXPECT_EQ(calendar.adding(CalendarUnit::hour, -10, leapDay)->date(), QDate(2024, 2, 28));
    EXPECT_EQ(calendar.adding(CalendarUnit::day, 2000000000, leapDay), std::nullopt);
    EXPECT_EQ(calendar.adding(CalendarUnit::year, 20000, leapDay), std::nullopt);
    // The smallest qint64 has no positive counterpart, so it cannot simply be negated.
    EXPECT_EQ(calendar.adding(CalendarUnit::second, std::numeric_limits<qint64>::min(), leapDay), std::nullopt);
    EXPECT_EQ(calendar.adding(CalendarUnit::day, 1, QDateTime()), std::nullopt);
}

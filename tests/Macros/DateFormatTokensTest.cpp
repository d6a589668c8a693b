/*
 * Checks the tables of date and time format tokens and the JtDateToken values that look themselves
 * up in them. The tables are built for a named locale and queried by pattern, and each description
 * gives texts by key, such as its example or its label. The example texts show one fixed moment,
 * so the tests can compare them with literal strings. A JtDateToken goes from a "%" pattern to its
 * example and label, and initWithDisplayString goes back from an example to the pattern, which is
 * why the map from examples to patterns matters too.
 */
#include "Quillet/Macros/DateFormatTokens.h"
#include "Quillet/Macros/JtDateToken.h"

#include <gtest/gtest.h>

using namespace Quillet;

namespace {

QString example(const FormatTokenTable& table, const char* pattern)
{
    const TokenDescription* description = table.find(QString::fromLatin1(pattern));
    return description ? description->value(QStringLiteral("exampleDateComponent")) : QStringLiteral("<none>");
}

} // namespace

TEST(DateFormatTokens, examplesOfTheExampleMomentInEnglish)
{
    const FormatTokenTable date = makeDateFormatTokens(QStringLiteral("en_US"));
    const FormatTokenTable time = makeTimeFormatTokens(QStringLiteral("en_US"));
    EXPECT_EQ(date.size(), 21);
    EXPECT_EQ(time.size(), 16);
    // The example moment is Saturday, 9 August 2025, 15:03:06 in Perth. January to July have 212
    // days, so 9 August is day 221. That number already has three digits, so D, DD and DDD look
    // the same.
    const QList<std::pair<const char*, const char*>> dates{
        {"dd", "09"}, {"d", "9"}, {"MMMM", "August"}, {"MMM", "Aug"}, {"MM", "08"}, {"YY", "25"}, {"Y", "2025"},
        {"QQQ", "Q3"}, {"EEEEE", "S"}, {"EEE", "Sat"}, {"EEEE", "Saturday"}, {"DDD", "221"}, {"DD", "221"},
        {"D", "221"}, {"w", "32"}, {"ww", "32"}};
    for (const auto& [pattern, text] : dates)
        EXPECT_EQ(example(date, pattern), QString::fromLatin1(text)) << pattern;
    const QList<std::pair<const char*, const char*>> times{
        {"HH", "15"}, {"hh", "03"}, {"h", "3"}, {"a", "PM"}, {"mm", "03"}, {"ss", "06"}, {"O", "GMT+8"},
        {"XXX", "+08:00"}, {"X", "+08"}, {"VV", "Australia/Perth"}, {"VVV", "Perth"}};
    for (const auto& [pattern, text] : times)
        EXPECT_EQ(example(time, pattern), QString::fromLatin1(text)) << pattern;
    // An unknown pattern gives null, so callers must check before they use the description.
    EXPECT_EQ(date.find(QStringLiteral("yyyy")), nullptr);
    EXPECT_EQ(time.find(QStringLiteral("yyyy")), nullptr);
    EXPECT_EQ(date.find(QStringLiteral("dd"))->value(QStringLiteral("label")), QStringLiteral("Day"));
}

TEST(DateFormatTokens, hourExamplesAreTheSameForEveryUser)
{
    // The examples are made in Perth with a fixed locale for the 24-hour clock.
    for (const char* locale : {"en_US", "de_DE", "ar_EG", "ja_JP"}) {
        // The locales differ in digits and in clock habits, yet the hour must read 15 in Latin
        // digits for each of them.
        const FormatTokenTable time = makeTimeFormatTokens(QString::fromLatin1(locale));
        EXPECT_EQ(example(time, "HH"), QStringLiteral("15")) << locale;
    }
    EXPECT_EQ(example(makeTimeFormatTokens(QStringLiteral("de_DE")), "hh"), QStringLiteral("03"));
}

TEST(DateFormatTokens, groupsAndExampleMaps)
{
    const FormatTokenTable date = makeDateFormatTokens(QStringLiteral("en_US"));
    const FormatTokenTable time = makeTimeFormatTokens(QStringLiteral("en_US"));
    QStringList labels;
    for (const FormatTokenGroup& group : formatTokenGroups(date))
        labels << group.label;
    // The order of the labels is part of the check, since the lists are compared element by
    // element.
    EXPECT_EQ(labels, (QStringList{"Day", "Month", "Year", "Quarter", "Weekday", "Day of Year", "Week of Month", "Week of Year"}));
    const QList<FormatTokenGroup> timeGroups = formatTokenGroups(time);
    ASSERT_EQ(timeGroups.size(), 5);
    EXPECT_EQ(timeGroups[0].label, QStringLiteral("Second"));
    // Groups compare by label and patterns, and the patterns keep their order: the two 12-hour
    // forms come before the 24-hour one.
    EXPECT_EQ(timeGroups[2], (FormatTokenGroup{QStringLiteral("Hour"), {"hh", "h", "HH"}}));

    const QHash<QString, QString> byExample = formatTokenPatternsByExample(date);
    // D, DD and DDD share the example 221, but the hash holds one pattern per example. DDD must
    // win, or a token made from "221" would get another pattern.
    EXPECT_EQ(byExample.value(QStringLiteral("221")), QStringLiteral("DDD"));
    EXPECT_EQ(byExample.value(QStringLiteral("August")), QStringLiteral("MMMM"));
    EXPECT_TRUE(formatTokenPatterns(time).contains(QStringLiteral("HH")));
    EXPECT_FALSE(formatTokenPatterns(date).contains(QStringLiteral("HH")));
}

TEST(JtDateToken, looksUpItsExampleAndLabel)
{
    // The token keeps its leading "%", while the tables are keyed without it: "%dd" finds the
    // entry "dd".
    const JtDateToken day(QStringLiteral("%dd"));
    EXPECT_EQ(day.displayString(), QStringLiteral("09"));
    EXPECT_EQ(day.label(), QStringLiteral("Day"));
    EXPECT_EQ(day.description(), QStringLiteral("JtDateToken: [%dd, 09]"));
    const JtDateToken hour(QStringLiteral("%HH"));
    EXPECT_EQ(hour.displayString(), QStringLiteral("15"));
    EXPECT_EQ(hour.label(), QStringLiteral("Hour"));

    // An unlisted pattern, a lone "%" and an empty string must each give no value rather than
    // fail.
    for (const char* unknown : {"%xyz", "%", ""}) {
        const JtDateToken token{QString::fromLatin1(unknown)};
        EXPECT_EQ(token.displayString(), std::nullopt) << unknown;
        EXPECT_EQ(token.label(), std::nullopt) << unknown;
    }
    EXPECT_EQ(JtDateToken(QStringLiteral("%xyz")).description(), QStringLiteral("JtDateToken: [%xyz, n/a]"));
    EXPECT_EQ(JtDateToken(QStringLiteral("%dd")), JtDateToken(QStringLiteral("%dd")));
    EXPECT_FALSE(JtDateToken(QStringLiteral("%dd")) == JtDateToken(QStringLiteral("%d")));
}

TEST(JtDateToken, madeFromAnExampleText)
{
    // The month name is read from the shared table instead of being written out, so the round trip
    // does not depend on the language of that table.
    const auto month = JtDateToken::initWithDisplayString(dateFormatTokens().find(QStringLiteral("MMMM"))
                                                              ->value(QStringLiteral("exampleDateComponent")));
    ASSERT_TRUE(month);
    EXPECT_EQ(month->representedString(), QStringLiteral("%MMMM"));
    // 15 is an hour example, so the search has to cover the time tokens as well as the date
    // tokens.
    const auto hour = JtDateToken::initWithDisplayString(QStringLiteral("15"));
    ASSERT_TRUE(hour);
    EXPECT_EQ(hour->representedString(), QStringLiteral("%HH"));
    EXPECT_EQ(JtDateToken::initWithDisplayString(QStringLiteral("no such example")), std::nullopt);
}

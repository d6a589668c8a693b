/*
 * Checks how attribute values are read as numbers and booleans, and how the characters that have a
 * meaning in macros are escaped and restored.
 */
#include "Quillet/Macros/MacroValueText.h"

#include <QList>

#include <gtest/gtest.h>

#include <limits>

using namespace Quillet;

TEST(MacroValueText, integersAreStrictAndWithin64Bits)
{
    // An optional sign and ASCII digits must fill the whole string: spaces, fractions, hex and the
    // Arabic-Indic one are refused. One step past either 64-bit limit gives no value instead of
    // wrapping round.
    const QList<std::pair<const char*, std::optional<qint64>>> cases{
        {"0", 0},
        {"+1", 1},
        {"-2", -2},
        {"007", 7},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1.5", std::nullopt},
        {"0x10", std::nullopt},
        {"١", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(MacroValueText::integer(QString::fromUtf8(text)), value) << text;
}

TEST(MacroValueText, booleansReadLikeText)
{
    // Leading spaces or tabs, one sign and zeros are skipped, and the next character decides: 1 to
    // 9, t or y in either case means true. So " +0001" is true, while "0.9" stops at the "." and
    // is false.
    for (const char* yes : {"1", "yes", "Y", "true", "T", " +0001", "\t9", "-3", "007"})
        EXPECT_TRUE(MacroValueText::readsAsTrue(QString::fromLatin1(yes))) << yes;
    for (const char* no : {"0", "", "no", "false", "000", "+", "x1", "\n1", "0.9"})
        EXPECT_FALSE(MacroValueText::readsAsTrue(QString::fromLatin1(no))) << no;
}

TEST(MacroValueText, escapesRoundTrip)
{
    EXPECT_EQ(MacroValueText::escaped(QStringLiteral("a:b=c%")), QStringLiteral("a(!(colon)!)b(!(equal)!)c(!(percent)!)"));
    EXPECT_EQ(MacroValueText::unescaped(QStringLiteral("a(!(colon)!)b(!(equal)!)c(!(percent)!)")), QStringLiteral("a:b=c%"));
    // Only the three escapes are turned back; typed escape text reads as its character.
    EXPECT_EQ(MacroValueText::unescaped(QStringLiteral("(!(colon)!)(!(other)!)")), QStringLiteral(":(!(other)!)"));
}

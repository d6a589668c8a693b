/*
 * Checks how date macros turn into text: styled and custom date and time parts, the walk over a
 * custom format, and the date arithmetic done beforehand. The instant, locale and time zone are
 * passed in rather than taken from the machine, which keeps the expected strings fixed. Macro
 * strings are built with dateMacro and handed to formattedDate or applyingDateMath, while the
 * format walk is also run directly, without a macro around it.
 */
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Macros/MacroValueText.h"

#include "tests/support/StderrCapture.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Quillet;

namespace {

// Saturday 9 August 2025, 15:03:06 in Perth.
const QDateTime moment = QDateTime::fromSecsSinceEpoch(1754722986, Qt::UTC);
// English short times put U+202F, a narrow no-break space, before AM or PM, so an ordinary space
// in an expected string would not match.
const QString nnbsp = QString(QChar(0x202F));

QString dateMacro(const QString& arguments) { return QStringLiteral("%date:") + arguments + QStringLiteral(":date%"); }

// A raw ":" or "%" in a format would read as macro syntax, so formats are escaped first: "%dd"
// goes in as "(!(percent)!)dd".
QString escapedFormat(const char* format) { return MacroValueText::escaped(QString::fromUtf8(format)); }

class MacroDates : public testing::Test {
protected:
    JtSnippetMacroInterpreter interpreterFor(const char* locale)
    {
        return JtSnippetMacroInterpreter(JtSnippetMacroInterpreter::Environment{
            QString::fromLatin1(locale), QStringLiteral("Australia/Perth"), nullptr, nullptr});
    }
    JtSnippetMacroInterpreter english = interpreterFor("en_US");
};

} // namespace

TEST_F(MacroDates, stylesAndCustomPartsJoinAsTheTableSays)
{
    // Two styled parts are joined with ", ", but once either part is custom nothing is put between
    // them: "09.08.2025" and "3:03 PM" give "09.08.20253:03 PM". The separator then has to come
    // from the format, as with the leading space in the " %HH" case. Without any dateLength the
    // result is the error text, not an empty string.
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("dateLength=short:timeLength=short:math=0:mathType=days:showPicker=0"),
         QStringLiteral("8/9/25, 3:03") + nnbsp + QStringLiteral("PM")},
        {QStringLiteral("dateLength=none:timeLength=none"), QString()},
        {QStringLiteral("dateLength=none:timeLength=medium"), QStringLiteral("3:03:06") + nnbsp + QStringLiteral("PM")},
        {QStringLiteral("dateLength=long:timeLength=none"), QStringLiteral("August 9, 2025")},
        {QStringLiteral("dateLength=custom:dateFormat=") + escapedFormat("%dd.%MM.%Y") + QStringLiteral(":timeLength=none"),
         QStringLiteral("09.08.2025")},
        {QStringLiteral("dateLength=custom:dateFormat=") + escapedFormat("%dd.%MM.%Y") + QStringLiteral(":timeLength=short"),
         QStringLiteral("09.08.20253:03") + nnbsp + QStringLiteral("PM")},
        {QStringLiteral("dateLength=short:timeLength=custom:timeFormat=") + escapedFormat(" %HH%1111%mm"),
         QStringLiteral("8/9/25 15:03")},
        {QStringLiteral("dateLength=none:timeLength=custom:timeFormat=") + escapedFormat("%HH%1111%mm"),
         QStringLiteral("15:03")},
        {QStringLiteral("dateLength=custom:dateFormat=") + escapedFormat("%EEEE ") + QStringLiteral(":timeLength=custom:timeFormat=")
             + escapedFormat("%h%1111%mm %a"),
         QStringLiteral("Saturday 3:03 PM")},
        // A custom part without its format adds nothing.
        {QStringLiteral("dateLength=custom:timeLength=none"), QString()},
        {QStringLiteral("timeLength=short"), QStringLiteral("Unsupported macro format")},
    };
    for (const auto& [arguments, expected] : cases)
        EXPECT_EQ(english.formattedDate(dateMacro(arguments), moment, true), expected) << arguments.toStdString();
}

TEST_F(MacroDates, followsTheLocale)
{
    auto german = interpreterFor("de_DE");
    EXPECT_EQ(german.formattedDate(dateMacro(QStringLiteral("dateLength=short:timeLength=short")), moment, true),
              QStringLiteral("09.08.25, 15:03"));
    // The 24-hour run uses the fixed locale; the next run the user's again.
    auto arabic = interpreterFor("ar_EG");
    // The hour keeps Western digits while the minutes turn Arabic-Indic, which shows that the
    // fixed locale covers the %HH run and no more.
    EXPECT_EQ(arabic.formattedDateWithCustomFormat(QStringLiteral("%HH%1111%mm"), moment),
              QStringLiteral("15:") + QString::fromUtf8("٠٣"));
}

TEST_F(MacroDates, unknownStyleCountsAsNoneWhateverCameBefore)
{
    const QString timeOnly = english.formattedDate(dateMacro(QStringLiteral("dateLength=none:timeLength=short")), moment, true);
    // The result is dropped on purpose. The call makes "full" the last style used, so a style
    // carried over into the next call would show up against timeOnly.
    english.formattedDate(dateMacro(QStringLiteral("dateLength=full:timeLength=full")), moment, true);
    QuilletTest::StderrCapture capture;
    EXPECT_EQ(english.formattedDate(dateMacro(QStringLiteral("dateLength=huge:timeLength=short")), moment, true), timeOnly);
    EXPECT_TRUE(capture.text().contains(u"WARNING: #f4rvcev <private>"));
    EXPECT_EQ(english.formattedDate(dateMacro(QStringLiteral("dateLength=none:timeLength=tiny")), moment, true), QString());
    EXPECT_TRUE(capture.text().contains(u"WARNING: #6hzrt6nn - <private>"));
}

TEST_F(MacroDates, customFormatWalk)
{
    // A "%" and the repeated character after it form one run, whose length picks the width: %d
    // gives 9 and %dd gives 09. Runs of digits can stand for punctuation, %1111 for ":" and %2222
    // for "=". Letters outside a run stay literal, like MM in "%ddMM", and a lone "%" at the end
    // is dropped.
    const QList<std::pair<const char*, const char*>> cases{
        {"", ""},
        {"%HH%1111%mm", "15:03"},
        // A run eats every equal character after it.
        {"%HH%11111%mm", "15:03"},
        {"%2222", "="},
        {"%ddMM", "09MM"},
        {"%MMMM %d, %Y", "August 9, 2025"},
        {"at %", "at "},
        {"é😀%d", "é😀9"},
    };
    for (const auto& [format, expected] : cases)
        EXPECT_EQ(english.formattedDateWithCustomFormat(QString::fromUtf8(format), moment), QString::fromUtf8(expected))
            << format;

    // Punctuation runs come back as plain strings rather than date tokens, literal characters come
    // back one by one, and the trailing "%" yields nothing.
    const QList<TokenFieldObject> objects = english.tokenFieldObjects(QStringLiteral("%HH%1111%mm h%"));
    const QList<TokenFieldObject> expected{JtDateToken(QStringLiteral("%HH")), QStringLiteral("%1111"),
                                           JtDateToken(QStringLiteral("%mm")), QStringLiteral(" "), QStringLiteral("h")};
    EXPECT_EQ(objects, expected);
    // A token is never equal to typed text of the same characters.
    EXPECT_NE(TokenFieldObject(QStringLiteral("%HH")), TokenFieldObject(JtDateToken(QStringLiteral("%HH"))));
    EXPECT_TRUE(english.tokenFieldObjects(QString()).isEmpty());
}

TEST_F(MacroDates, dateMath)
{
    const auto shifted = [&](const char* arguments) {
        return english.applyingDateMath(dateMacro(QString::fromLatin1(arguments)), moment);
    };
    EXPECT_EQ(shifted("math=-2:mathType=days"), moment.addDays(-2));
    EXPECT_EQ(shifted("math=+1:mathType=months"), moment.addMonths(1));
    EXPECT_EQ(shifted("math=90:mathType=minutes"), moment.addSecs(90 * 60));
    // The amount does not fit 32 bits, so it has to stay 64-bit all the way to the addition.
    EXPECT_EQ(shifted("math=3000000000:mathType=seconds"), moment.addSecs(3000000000));
    EXPECT_EQ(shifted("math=1:mathType=years"), moment.addYears(1));
    // The amount must be a whole number within 64 bits, and both attributes must be present. The
    // last amount does fit, but turned into the milliseconds that QDateTime counts in it would
    // overflow.
    for (const char* unchanged : {"math=1.5:mathType=days", "math= 1:mathType=days", "math=:mathType=days", "math=-:mathType=days",
                                  "math=99999999999999999999:mathType=days", "mathType=days", "math=1",
                                  // Beyond the calendar's range: the date stays.
                                  "math=2000000000:mathType=years", "math=9223372036854775807:mathType=seconds"})
        EXPECT_EQ(shifted(unchanged), moment) << unchanged;

    QuilletTest::StderrCapture capture;
    EXPECT_EQ(shifted("math=1:mathType=weeks"), moment);
    EXPECT_TRUE(capture.text().contains(u"WARNING: #43fzuewin - <private>"));

    // 31 January plus one month carries into the calendar's last day of February.
    const QDateTime january = QDateTime(QDate(2025, 1, 31), QTime(12, 0), QTimeZone("Australia/Perth"));
    EXPECT_EQ(english.applyingDateMath(dateMacro(QStringLiteral("math=1:mathType=months")), january).date(),
              QDate(2025, 2, 28));
}

TEST_F(MacroDates, mathAppliesOnlyWhenAsked)
{
    // The third argument of formattedDate switches the arithmetic on: two days before the 9th is
    // the 7th, and with false the math attributes are ignored.
    const QString macro = dateMacro(QStringLiteral("dateLength=short:timeLength=none:math=-2:mathType=days"));
    EXPECT_EQ(english.formattedDate(macro, moment, true), QStringLiteral("8/7/25"));
    EXPECT_EQ(english.formattedDate(macro, moment, false), QStringLiteral("8/9/25"));
}

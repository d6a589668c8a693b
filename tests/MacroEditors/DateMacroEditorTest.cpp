/*
 * Checks date macro editing from its two sides: the field model, which splits a format string into
 * chips and text, and the editor model, which reads and writes a whole `%date:` macro. Both keep a
 * string as the stored form, so the tests keep asking whether reading it and writing it back
 * preserves its meaning. The field tests work on one shared `field` member that every `setFormat`
 * refills, while the editor tests build their own model from `services()` and feed it through
 * `takeUp`.
 */
#include "MacroEditorsFixture.h"

#include "Quillet/MacroEditors/DateFormatTokenFieldModel.h"
#include "Quillet/MacroEditors/DateMacroEditorModel.h"

#include <QSignalSpy>
#include <QTimeZone>

using namespace Quillet;

namespace {

class DateMacroEditorTest : public QuilletTest::MacroEditorsFixture {
protected:
    // Holds on to the fixture's `interpreter`, a base class member, which is therefore constructed
    // before this field and destroyed after it.
    DateFormatTokenFieldModel field{interpreter, CustomFormatType::date};
};

// The pattern is given with its leading percent sign, since that is how a chip's element stores
// it.
FormatElement token(const char* pattern)
{
    return {FormatElement::Kind::token, QString::fromUtf8(pattern)};
}
FormatElement text(const char* value)
{
    return {FormatElement::Kind::text, QString::fromUtf8(value)};
}

// Inside a format, `%1111` reads as a colon, `%2222` as an equals sign, and `%'` ends a pattern so
// that the letters after it stay text. `%dd%'d` is thus the chip `%dd` followed by the text `d`,
// where `%ddd` would be another pattern. An apostrophe without a percent sign is ordinary text.
// Patterns nobody knows, such as `%%`, still become chips, because dropping them would change the
// format on reading back.
TEST_F(DateMacroEditorTest, aFormatBecomesChipsAndTextAndReadsBackIdentically)
{
    struct Case {
        const char* format;
        QList<FormatElement> elements;
    };
    const Case cases[] = {
        {"", {}},
        {"%dd.%MM.%yyyy", {token("%dd"), text("."), token("%MM"), text("."), token("%yyyy")}},
        {"%HH%1111%mm", {token("%HH"), text(":"), token("%mm")}},
        {"%1111at%2222%HH", {text(":at="), token("%HH")}},
        {"%dd%'d", {token("%dd"), text("d")}},
        {"%dd%'dd%dd", {token("%dd"), text("dd"), token("%dd")}},
        {"%1111%'1", {text(":1")}},
        {"%hh o'clock '%mm'", {token("%hh"), text(" o'clock '"), token("%mm"), text("'")}},
        {"😀 %dd 👍🏽%MM", {text("😀 "), token("%dd"), text(" 👍🏽"), token("%MM")}},
        {"e\u0301%EEEE", {text("e\u0301"), token("%EEEE")}},
        {"%%", {token("%%")}},
        {"%😀😀", {token("%😀😀")}},
    };
    for (const Case& c : cases) {
        const QString format = QString::fromUtf8(c.format);
        field.setFormat(format);
        EXPECT_EQ(field.elements(), c.elements) << c.format;
        EXPECT_EQ(field.format(), format) << c.format;
    }
}

// Typing `d` right after the `%dd` chip must not turn it into a longer pattern, and the typed
// colon and equals sign must survive being stored.
TEST_F(DateMacroEditorTest, whatIsTypedKeepsItsMeaningThroughTheFormat)
{
    field.setFormat(QString());
    field.addToken(QStringLiteral("%dd"));
    ASSERT_TRUE(field.insertText(QStringLiteral("d: x=1")));
    field.addToken(QStringLiteral("%yy"));
    ASSERT_TRUE(field.insertText(QStringLiteral("y")));
    const QList<FormatElement> typed = field.elements();
    EXPECT_EQ(typed, (QList<FormatElement>{token("%dd"), text("d: x=1"), token("%yy"), text("y")}));
    // A second field sees nothing but the format string, which proves that the meaning lies in the
    // string and not in the state left by typing.
    DateFormatTokenFieldModel again(interpreter, CustomFormatType::date);
    again.setFormat(field.format());
    EXPECT_EQ(again.elements(), typed) << field.format().toStdString();
    // The literal letters are printed as letters, not joined into the patterns.
    const QDateTime date(QDate(2025, 8, 9), QTime(7, 3, 6), QTimeZone::utc());
    // Day 9 prints as `09`, then come the typed `d: x=1`, year 2025 as `25` and the typed `y`. The
    // `1` and the `25` meet, which gives `x=125y`.
    EXPECT_EQ(interpreter.formattedDateWithCustomFormat(field.format(), date), QStringLiteral("09d: x=125y"));
}

TEST_F(DateMacroEditorTest, positionsCountUtf16UnitsAndEditsNeverSplitACharacter)
{
    field.setFormat(QStringLiteral("😀%dde\u0301"));
    // 😀 is two units, the chip one, é two.
    EXPECT_EQ(field.shownText().size(), 5);
    // One entry for each cursor position from 0 to 5. Positions 0 and 1 lie at or inside the emoji
    // (element 0), 2 is the chip (element 1), 3 and 4 belong to the accented letter (element 2),
    // and 5 is the end, which answers with the element count, 3.
    const qsizetype expected[] = {0, 0, 1, 2, 2, 3};
    for (qsizetype position = 0; position <= 5; ++position)
        EXPECT_EQ(field.elementIndexAt(position), expected[position]) << position;

    field.backspace();
    EXPECT_EQ(field.format(), QStringLiteral("😀%dd")) << "the whole accented letter";
    // Position 2 is the boundary between the emoji's two units and the chip.
    field.setCursor(2);
    field.deleteForward();
    EXPECT_EQ(field.format(), QStringLiteral("😀")) << "the chip after the emoji, not half the emoji";
    // A cursor may be put between the two halves of the emoji and stays there. Moving right then
    // has to leave the whole emoji behind, or the backspace would remove just a part of it.
    field.setCursor(1);
    EXPECT_EQ(field.cursor(), 1);
    field.moveRight();
    field.backspace();
    EXPECT_EQ(field.format(), QString());

    field.setFormat(QStringLiteral("👍🏽%MM"));
    field.setCursor(field.length());
    // The thumb and its skin tone take four units and the chip one, so this step goes from 5 to 4.
    // The dash typed there joins the existing text element instead of starting another one.
    field.moveLeft();
    ASSERT_TRUE(field.insertText(QStringLiteral("-")));
    EXPECT_EQ(field.elements(), (QList<FormatElement>{text("👍🏽-"), token("%MM")}));
}

TEST_F(DateMacroEditorTest, percentIsRefusedAndATokenMenuActsOnItsOwnChipOnly)
{
    field.setFormat(QStringLiteral("%dd.%MM"));
    // Attached after `setFormat`, so the count covers just the edits that follow.
    QSignalSpy edits(&field, &DateFormatTokenFieldModel::formatEdited);
    // The text is refused as a whole: the harmless `50` is not inserted either.
    EXPECT_FALSE(field.insertText(QStringLiteral("50%")));
    EXPECT_EQ(field.format(), QStringLiteral("%dd.%MM"));
    EXPECT_EQ(edits.count(), 0);

    const QList<FormatTokenChoice> days = field.choicesFor(0);
    ASSERT_FALSE(days.isEmpty());
    EXPECT_TRUE(std::any_of(days.cbegin(), days.cend(), [](const auto& c) { return c.pattern == u"%d"; }));
    EXPECT_TRUE(field.choicesFor(1).isEmpty()) << "free text has no menu";
    EXPECT_TRUE(field.choicesFor(9).isEmpty());
    // Index 1 is the dot and index 3 lies one past the last of the three elements. Both are turned
    // down without a signal, which the count of one further down confirms.
    EXPECT_FALSE(field.replaceToken(1, QStringLiteral("%d")));
    EXPECT_FALSE(field.replaceToken(3, QStringLiteral("%d")));
    EXPECT_TRUE(field.replaceToken(0, QStringLiteral("%d")));
    EXPECT_EQ(field.format(), QStringLiteral("%d.%MM"));
    EXPECT_EQ(edits.count(), 1);
    EXPECT_EQ(edits.last().first().toString(), QStringLiteral("%d.%MM"));

    field.setFormat(QStringLiteral("%%"));
    EXPECT_FALSE(DateFormatTokenFieldModel::isKnownToken(field.elements().at(0)));
    EXPECT_TRUE(field.choicesFor(0).isEmpty()) << "an unknown pattern has no menu";
}

// A missing or unreadable key falls back on its own and leaves its neighbours alone: lengths to
// `none`, `math` to 0, `mathType` to days. Names are matched by case, so `Short` is unknown. The
// largest 64-bit value is kept, while a number beyond it becomes 0. For `showPicker`, `yes` counts
// as on just like `1`.
TEST_F(DateMacroEditorTest, theEditorReadsEachKeyOnItsOwnAndWritesOnlyWhatChanges)
{
    using F = DateAndTimeMacroDateFormat;
    using M = DateAndTimeMacroMathType;
    struct Case {
        const char* macro;
        F date, time;
        const char* customDate;
        qint64 math;
        M unit;
        bool picker;
    };
    const Case cases[] = {
        {"%date:dateLength=short:timeLength=short:math=0:mathType=days:showPicker=0:date%", F::shortStyle, F::shortStyle, "", 0, M::days, false},
        {"%date:dateLength=custom:dateFormat=(!(percent)!)dd:timeLength=none:math=-2:mathType=hours:showPicker=1:date%", F::custom, F::none, "%dd", -2, M::hours, true},
        {"%date:dateLength=long:timeLength=full:math=abc:mathType=days:date%", F::longStyle, F::full, "", 0, M::days, false},
        {"%date:dateLength=long:timeLength=medium:math=3:date%", F::longStyle, F::medium, "", 3, M::days, false},
        {"%date:dateLength=Short:timeLength=weird:math=1:mathType=fortnights:showPicker=yes:date%", F::none, F::none, "", 1, M::days, true},
        {"%date:math=9223372036854775807:mathType=years:date%", F::none, F::none, "", 9223372036854775807LL, M::years, false},
        {"%date:math=99999999999999999999:mathType=years:date%", F::none, F::none, "", 0, M::years, false},
    };
    DateMacroEditorModel editor(services());
    for (const Case& c : cases) {
        // A macro read before, so that nothing of it shows through.
        editor.takeUp(QStringLiteral("%date:dateLength=custom:dateFormat=x:timeLength=full:math=7:mathType=months:showPicker=1:date%"));
        const QString macro = QString::fromUtf8(c.macro);
        editor.takeUp(macro);
        EXPECT_EQ(editor.selectedDateFormat(), c.date) << c.macro;
        EXPECT_EQ(editor.selectedTimeFormat(), c.time) << c.macro;
        EXPECT_EQ(editor.customDateFormat(), QString::fromUtf8(c.customDate)) << c.macro;
        EXPECT_EQ(editor.mathValue(), c.math) << c.macro;
        EXPECT_EQ(editor.selectedMathType(), c.unit) << c.macro;
        EXPECT_EQ(editor.showPicker(), c.picker) << c.macro;
        EXPECT_EQ(editor.macroString(), macro) << "reading writes nothing";
    }
    // Starts from the 0 that the last case left behind, so a case added at the end must leave
    // `math` at 0 too.
    editor.stepMathValue(1);
    EXPECT_EQ(editor.mathValue(), 1);
    editor.setMathValue(std::numeric_limits<qint64>::max());
    editor.stepMathValue(1);
    EXPECT_EQ(editor.mathValue(), std::numeric_limits<qint64>::max()) << "no overflow past the stepper's end";
    editor.setMathValue(std::numeric_limits<qint64>::min());
    editor.stepMathValue(-1);
    EXPECT_EQ(editor.mathValue(), std::numeric_limits<qint64>::min());
    // Stepping down stops at -1000, although `setMathValue` accepts values far below. A value
    // already outside the stepper's range stays where it is and is not pulled back.
    editor.setMathValue(-1000);
    editor.stepMathValue(-1);
    EXPECT_EQ(editor.mathValue(), -1000);
}

TEST_F(DateMacroEditorTest, theTemplateEditedStepByStepGivesTheExpectedMacro)
{
    DateMacroEditorModel editor(services());
    editor.takeUp(QStringLiteral("%date:dateLength=short:timeLength=short:math=0:mathType=days:showPicker=0:date%"));
    editor.setSelectedTimeFormat(DateAndTimeMacroDateFormat::none);
    EXPECT_EQ(editor.macroString(), QStringLiteral("%date:dateLength=short:timeLength=none:math=0:mathType=days:showPicker=0:date%"));
    editor.setMathValue(-2);
    editor.setSelectedMathType(DateAndTimeMacroMathType::hours);
    editor.setShowPicker(true);
    // The macro had no `name` key, so it is added ahead of the existing ones, while the other
    // setters change their values in place.
    editor.setLabel(QStringLiteral("due"));
    EXPECT_EQ(editor.macroString(),
              QStringLiteral("%date:name=due:dateLength=short:timeLength=none:math=-2:mathType=hours:showPicker=1:date%"));
    editor.setSelectedDateFormat(DateAndTimeMacroDateFormat::custom);
    EXPECT_TRUE(editor.customFormatIsEmpty());
    EXPECT_FALSE(editor.canSave()) << "an empty custom format is not saved";
    editor.setCustomDateFormat(QStringLiteral("%dd%1111"));
    EXPECT_TRUE(editor.canSave());
    // Leaving the custom style keeps the `dateFormat` key, so the typed format is not lost. Its
    // percent signs are written as `(!(percent)!)`, because a bare one would clash with the
    // macro's own delimiters.
    editor.setSelectedDateFormat(DateAndTimeMacroDateFormat::medium);
    EXPECT_EQ(editor.macroString(),
              QStringLiteral("%date:dateFormat=(!(percent)!)dd(!(percent)!)1111:name=due:dateLength=medium:timeLength=none:"
                             "math=-2:mathType=hours:showPicker=1:date%"));
    EXPECT_EQ(title(DateAndTimeMacroMathType::hours), QStringLiteral("Hours"));
    EXPECT_EQ(dateFormatFromRawValue(QStringLiteral("long")), DateAndTimeMacroDateFormat::longStyle);
    EXPECT_FALSE(dateFormatFromRawValue(QStringLiteral("Long")));
}

} // namespace

/*
 * Checks the model behind the fill-in view, where a macro string becomes a Macro object holding
 * the user's choices. Its arguments set the starting state: checked options, a shifted date or a
 * default text. After that, setters change the values and signals announce the changes. A manual
 * clock and an interpreter with a fixed locale and time zone make the dates repeatable. The last
 * test covers the raw values and titles of the multiple choice styles.
 */
#include "Platform/ManualClock.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Macros/SnippetMacroReplacementAndPreviewViewMacro.h"
#include "tests/support/StderrCapture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Quillet;
using Quillet::SnippetMacroReplacementAndPreviewView::Macro;
using Quillet::SnippetMacroReplacementAndPreviewView::MacroOption;

namespace {

class FillInMacro : public testing::Test {
protected:
    // The clock is set before a test body makes its first macro, because a date macro takes its
    // starting date from it.
    FillInMacro() { clock->setNow(now); }

    // Makes a macro with a single range that spans the whole macro string. It is handed a pointer
    // to the fixture's interpreter, which outlives the macros made in a test body.
    std::unique_ptr<Macro> make(MacroType type, const QString& macroString, const QString& label = {})
    {
        return std::make_unique<Macro>(type, macroString, label, QList<TextRange>{{0, macroString.size()}},
                                       &interpreter);
    }
    // Writes each option as its title, with "*" added when it is checked, so one list comparison
    // covers titles, order and check marks.
    static QStringList titles(const Macro& macro)
    {
        QStringList result;
        for (const MacroOption* option : macro.optionComontents())
            result.append(option->title() + (option->isChecked() ? QStringLiteral("*") : QString()));
        return result;
    }

    // This is 9 August 2025, 07:03:06 UTC, or 15:03:06 in Perth.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1754722986, Qt::UTC);
    Platform::ScopedManualClock clock;
    JtSnippetMacroInterpreter interpreter{JtSnippetMacroInterpreter::Environment{
        QStringLiteral("en_US"), QStringLiteral("Australia/Perth"), nullptr, nullptr}};
};

} // namespace

TEST_F(FillInMacro, optionsStartFromTheirArguments)
{
    struct Case {
        const char* macro;
        QStringList options; // "*" marks a checked option
        // With several checked options this is the last one in option order: default=0,2 over A, B
        // and C gives C. It is empty when nothing is checked.
        QString userOption;
        // Both multiple=1 and multiple=yes turn this on.
        bool multiple;
        // Follows the raw value in choiceType: 1 is the bulleted list and 2 the dashed list. A
        // value without a case, such as 7, falls back to the separator style.
        MultipleChoiseType style;
        // Used only by a multiple choice in the separator style, where it defaults to ", ". The
        // list styles leave it empty even if the macro names one, as the case with choiceType=2
        // and separator=; shows.
        QString separator;
        // A multiple choice logs a line for a default piece it can't read, and also when the
        // default key is missing. A single choice with default=x logs nothing.
        int errorLines;
    };
    // Defaults are indexes into the option keys, counted from 0. The numbering has to start at
    // name0: a macro whose first key is name1 gets no options at all.
    const QList<Case> cases{
        {"%options:name=:default=0:name0=option 1:name1=option 2:options%",
         {"option 1*", "option 2"},
         "option 1",
         false,
         MultipleChoiseType::separator,
         "",
         0},
        {"%options:multiple=1:default=0,2:name0=A:name1=B:name2=C:options%",
         {"A*", "B", "C*"},
         "C",
         true,
         MultipleChoiseType::separator,
         ", ",
         0},
        // The piece with a space is no number: logged and ignored.
        {"%options:multiple=1:default=0, 2:name0=A:name1=B:name2=C:options%",
         {"A*", "B", "C"},
         "A",
         true,
         MultipleChoiseType::separator,
         ", ",
         1},
        {"%options:multiple=1:name0=A:options%", {"A"}, "", true, MultipleChoiseType::separator, ", ", 1},
        {"%options:multiple=1:choiceType=2:separator=;:default=0:name0=A:options%",
         {"A*"},
         "A",
         true,
         MultipleChoiseType::dashedList,
         "",
         0},
        {"%options:multiple=1:choiceType=1:name0=A:default=x:options%",
         {"A"},
         "",
         true,
         MultipleChoiseType::bulletedList,
         "",
         1},
        {"%options:multiple=yes:choiceType=7:separator= / :default=0:name0=A:options%",
         {"A*"},
         "A",
         true,
         MultipleChoiseType::separator,
         " / ",
         0},
        // Indexes count the option keys: the empty second key still takes index 1.
        {"%options:default=2:name0=A:name1=:name2=C:options%",
         {"A", "C*"},
         "C",
         false,
         MultipleChoiseType::separator,
         "",
         0},
        {"%options:default=x:name0=A:options%", {"A"}, "", false, MultipleChoiseType::separator, "", 0},
        {"%options:default=0:name1=B:options%", {}, "", false, MultipleChoiseType::separator, "", 0},
    };
    for (const Case& c : cases) {
        // Opened before the macro is made, so that messages logged while the arguments are read
        // are caught. A new capture per case keeps the counts apart.
        QuilletTest::StderrCapture log;
        const auto macro = make(MacroType::options, QString::fromUtf8(c.macro));
        SCOPED_TRACE(c.macro);
        EXPECT_EQ(titles(*macro), c.options);
        EXPECT_EQ(macro->userOption(), c.userOption);
        EXPECT_EQ(macro->isMultipleChoice(), c.multiple);
        EXPECT_EQ(macro->multipleChoiceType(), c.style);
        EXPECT_EQ(macro->separator(), c.separator);
        EXPECT_TRUE(macro->userText().isEmpty());
        EXPECT_EQ(log.text().count(QStringLiteral("ERROR: #JI4RGUHh - ")), c.errorLines);
    }
}

TEST_F(FillInMacro, longOptionTitlesAreShortenedByCharacters)
{
    // Forty characters is the longest title shown in full. The second option has 41 and is cut to
    // 40 plus an ellipsis.
    const QString forty(40, u'x');
    // A flag is one character to the reader but four UTF-16 units, so this title has 41 characters
    // in 164 units. Cutting by units would leave only ten flags.
    const QString flags = QStringLiteral("🇦🇺").repeated(41);
    const auto macro =
        make(MacroType::options, QStringLiteral("%options:default=1:name0=") + forty +
                                     QStringLiteral(":name1=") + forty + u'y' + QStringLiteral(":name2=") +
                                     flags + QStringLiteral(":options%"));
    const auto& options = macro->optionComontents();
    ASSERT_EQ(options.size(), 3);
    EXPECT_EQ(options[0]->shortenedTitle(), forty);
    EXPECT_EQ(options[1]->shortenedTitle(), forty + QChar(0x2026));
    EXPECT_EQ(options[2]->shortenedTitle(), QStringLiteral("🇦🇺").repeated(40) + QChar(0x2026));
    // Index 1 is the default, so the macro's own short text is that of the second option.
    EXPECT_EQ(macro->shortenedOption(), forty + QChar(0x2026));
}

TEST_F(FillInMacro, datesStartShiftedAndOfferTheirComponents)
{
    const auto macro = make(
        MacroType::date,
        QStringLiteral("%date:dateLength=short:timeLength=short:math=0:mathType=days:showPicker=0:date%"));
    // A shift of 0 days leaves the clock's time unchanged.
    EXPECT_EQ(macro->userDate(), now);
    // The first flag stands for the date and the second for the time. A length of "none" clears
    // its flag, which tells the view which parts to offer.
    EXPECT_EQ(macro->dateComonents(), (Macro::DateComponents{true, true}));
    // The shift is applied when the macro is made, so the user starts from the day after tomorrow.
    EXPECT_EQ(make(MacroType::date,
                   QStringLiteral("%date:dateLength=short:timeLength=none:math=2:mathType=days:date%"))
                  ->userDate(),
              now.addDays(2));
    EXPECT_EQ(make(MacroType::date, QStringLiteral("%date:dateLength=short:timeLength=none:date%"))
                  ->dateComonents(),
              (Macro::DateComponents{true, false}));
    EXPECT_EQ(
        make(MacroType::date, QStringLiteral("%date:dateLength=none:timeLength=long:date%"))->dateComonents(),
        (Macro::DateComponents{false, true}));
}

TEST_F(FillInMacro, textFieldsStartWithTheirDefaultAndAreNamedByLabel)
{
    const QString berlin = QStringLiteral("%textfield:name=City:default=Berlin:textfield%");
    const auto city = make(MacroType::textField, berlin, QStringLiteral("City"));
    EXPECT_EQ(city->userText(), QStringLiteral("Berlin"));
    EXPECT_EQ(city->defaultText(), QStringLiteral("Berlin"));
    EXPECT_EQ(city->name(), QStringLiteral("City"));
    // The name comes from the label passed in, not from name=City in the macro string. Without a
    // label the macro falls back to a title for its type.
    const auto unnamed = make(MacroType::textField, berlin);
    EXPECT_EQ(unnamed->name(), QStringLiteral("Text"));
    // A key macro has no label here either, but it is named after its key.
    EXPECT_EQ(make(MacroType::key, QStringLiteral("%specialKey:value=tab:specialKey%"))->name(),
              QStringLiteral("⇥ (Tab)"));
    // Equal by macro string, distinct by id.
    EXPECT_TRUE(*city == *unnamed);
    // Two fields with the same macro string are equal, so views that must tell them apart need the
    // id.
    EXPECT_NE(city->id(), unnamed->id());
    EXPECT_EQ(city->description(),
              QStringLiteral(
                  "<Quillet::SnippetMacroReplacementAndPreviewView::Macro: type = textfield name = City>"));
}

TEST_F(FillInMacro, publishedValuesAnnounceTheirChanges)
{
    const auto macro = make(MacroType::date, QStringLiteral("%date:dateLength=short:timeLength=none:date%"));
    QSignalSpy dates(macro.get(), &Macro::userDateChanged);
    QSignalSpy texts(macro.get(), &Macro::userTextChanged);
    macro->setUserDate(now.addDays(1));
    macro->setUserText(QStringLiteral("x"));
    // Setting the value it already has emits nothing, so two calls give one signal.
    macro->setUserText(QStringLiteral("x"));
    EXPECT_EQ(dates.count(), 1);
    EXPECT_EQ(texts.count(), 1);

    MacroOption option(QStringLiteral("A"), QStringLiteral("A"), false);
    QSignalSpy checks(&option, &MacroOption::isCheckedChanged);
    option.setIsChecked(true);
    EXPECT_EQ(checks.count(), 1);
    EXPECT_EQ(
        option.description(),
        QStringLiteral(
            "<Quillet::SnippetMacroReplacementAndPreviewView::MacroOption: title = A isChecked = true>"));
    // The options are equal although only one is checked and their second arguments differ in
    // case.
    EXPECT_TRUE(option == MacroOption(QStringLiteral("A"), QStringLiteral("a"), false));
}

TEST(MultipleChoiseTypeTest, rawValuesAndTitles)
{
    // Raw values run from 0 to 2, and a number on either side gives no value instead of an invalid
    // enum.
    EXPECT_EQ(fromRawValue<MultipleChoiseType>(3), std::nullopt);
    EXPECT_EQ(fromRawValue<MultipleChoiseType>(-1), std::nullopt);
    EXPECT_EQ(fromRawValue<MultipleChoiseType>(2), MultipleChoiseType::dashedList);
    QStringList titles;
    // The cases come in the order of their raw values, so a title's position matches the
    // choiceType number in a macro string.
    for (MultipleChoiseType type : allCases<MultipleChoiseType>())
        titles.append(title(type));
    EXPECT_EQ(titles, (QStringList{"Custom Separator", "Bulleted List", "Dashed List"}));
}

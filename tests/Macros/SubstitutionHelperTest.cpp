/*
 * Checks the step in which a snippet's macros are answered and its text is put together. A
 * SubstitutionHelper finds the macros, holds an answer object for each distinct one, and builds
 * the text from those answers, the clipboard and the showAll choice. The usual order is to create
 * a helper, set answers through allReplacementMacros and then build. Clock, library and clipboard
 * belong to the fixture, so a test can change the clipboard between two builds. Some tests pass
 * the built text on to the interpreter's processMacros to see that inserted text does not turn
 * into macros.
 */
#include "Quillet/Macros/SubstitutionHelper.h"

#include "FakeSnippetLibrary.h"
#include "Platform/ManualClock.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Quillet;
using Platform::AttributedString;
using Macro = SubstitutionHelper::Macro;

namespace {

class Substitution : public testing::Test {
protected:
    // Stops the clock at 07:03 UTC on 9 August 2025, which is 15:03 on the same day in Perth, so
    // dates taken from "now" come out as 8/9/25.
    Substitution() { clock->setNow(QDateTime::fromSecsSinceEpoch(1754722986, Qt::UTC)); }

    // The clipboard function captures the fixture and looks at its member when called, so a value
    // set after the helper was created still counts. The helper must not outlive the fixture.
    std::unique_ptr<SubstitutionHelper> helper(const QString& text, bool expand = false)
    {
        SubstitutionEnvironment environment{&interpreter, [this] { return clipboard; }};
        return std::make_unique<SubstitutionHelper>(AttributedString(text), expand, nullptr, environment);
    }
    // With showAll false, macros that need no answer vanish; with true they become readable
    // placeholders; with no value they stay as macros for a later pass. With showClipboard false,
    // the clipboard's text is not inserted.
    static QString build(SubstitutionHelper& helper, std::optional<bool> showAll = false,
                         bool showClipboard = true)
    {
        return helper.buildReplacementString(showAll, showClipboard).string();
    }

    Platform::ScopedManualClock clock;
    QuilletTest::FakeSnippetLibrary library;
    JtSnippetMacroInterpreter interpreter{JtSnippetMacroInterpreter::Environment{
        QStringLiteral("en_US"), QStringLiteral("Australia/Perth"), nullptr, &library, &library}};
    // No value means a clipboard without text, which is treated differently from a blank string.
    std::optional<QString> clipboard;
};

const QString kName = QStringLiteral("%textfield:name=Name:default=:textfield%");
const QString kUnnamed = QStringLiteral("%textfield:name=:default=x:textfield%");

} // namespace

TEST_F(Substitution, textWithoutMacrosHasNoAnswers)
{
    const auto h = helper(QStringLiteral("plain"));
    EXPECT_TRUE(h->allReplacementMacros().isEmpty());
    EXPECT_FALSE(h->containsMacrosThatNeedToBeFilledIn());
    EXPECT_EQ(build(*h, std::nullopt), QStringLiteral("plain"));
}

TEST_F(Substitution, macrosSharingALabelShareOneAnswer)
{
    const QString dateNamed = QStringLiteral("%date:name=Name:dateLength=short:timeLength=none:date%");
    // Five places give three answers: both name fields and the date labelled Name share the first,
    // and each unlabelled field has its own.
    const auto h = helper(kName + QStringLiteral(" and ") + kName + u'/' + dateNamed + u'|' + kUnnamed +
                          u'|' + kUnnamed);
    const auto& macros = h->allReplacementMacros();
    ASSERT_EQ(macros.size(), 3);
    EXPECT_EQ(macros[0]->rangesInSnippetString().size(), 3);
    EXPECT_EQ(macros[0]->type(), MacroType::textField);
    // Unlabelled macros are answered one by one, even when they are written alike.
    EXPECT_NE(macros[1], macros[2]);
    EXPECT_TRUE(h->containsMacrosThatNeedToBeFilledIn());

    macros[0]->setUserText(QStringLiteral("Ann"));
    macros[2]->setUserText(QStringLiteral("y"));
    // The date's place also receives "Ann", because the shared answer takes the type of the first
    // macro with that label. The fourth place was not answered and falls back to its default, x.
    EXPECT_EQ(build(*h), QStringLiteral("Ann and Ann/Ann|x|y"));
}

TEST_F(Substitution, macrosThatNeedNoAnswerFollowShowAllMacros)
{
    const QString text = QStringLiteral("a%cursor%b%specialKey:value=tab:specialKey%c");
    const QList<std::pair<std::optional<bool>, QString>> cases{
        {false, QStringLiteral("abc")},
        {true, QStringLiteral("a [Cursor] b [⇥ (Tab)] c")},
        {std::nullopt, text},
    };
    for (const auto& [showAll, expected] : cases) {
        // A new helper for each case is needed because building sets the flag checked at the end;
        // a reused one would already report true before its build.
        const auto h = helper(text);
        EXPECT_EQ(h->allReplacementMacros().size(), 2);
        EXPECT_FALSE(h->containsMacrosThatNeedToBeFilledIn());
        EXPECT_FALSE(h->containsMacrosThatDontNeedNotToBeFilledIn());
        // The placeholders bring their own spaces: "a" and "b" touch the cursor macro in the
        // source, yet the result reads "a [Cursor] b".
        EXPECT_EQ(build(*h, showAll), expected);
        EXPECT_TRUE(h->containsMacrosThatDontNeedNotToBeFilledIn());
    }
}

TEST_F(Substitution, optionsAndDatesAreFilledFromTheirAnswers)
{
    const QString single = QStringLiteral("%options:default=1:name0=S:name1=M:options%");
    const QString multiple =
        QStringLiteral("%options:multiple=1:choiceType=%1:default=0,1:name0=A:name1=B:options%");
    const QString date =
        QStringLiteral("%date:dateLength=short:timeLength=none:math=5:mathType=days:showPicker=1:date%");
    // Fills choiceType with 1, 2 and 0 in turn, giving bulleted lines, dashed lines and a
    // comma-separated list.
    const auto h = helper(single + u'|' + multiple.arg(1) + u'|' + multiple.arg(2) + u'|' + multiple.arg(0) +
                          u'|' + date);
    const auto& macros = h->allReplacementMacros();
    ASSERT_EQ(macros.size(), 5);
    // The chosen date is used as it is: its arithmetic was applied when it was chosen.
    macros[4]->setUserDate(QDateTime(QDate(2024, 2, 29), QTime(12, 0), Qt::UTC));
    // Option defaults count from zero, so default=1 picks M. The date stays 2/29/24, where adding
    // the macro's five days again would give 3/5/24. Noon UTC is evening in Perth, so the day does
    // not shift.
    EXPECT_EQ(build(*h), QStringLiteral("M|• A\n• B|- A\n- B|A, B|2/29/24"));

    for (int i = 1; i <= 3; ++i)
        for (auto* option : macros[i]->optionComontents())
            option->setIsChecked(false);
    // With nothing checked, a multiple choice yields an empty string, leaving four bars in a row.
    // The single choice and the date keep their answers from the first build.
    EXPECT_EQ(build(*h), QStringLiteral("M||||2/29/24"));
}

TEST_F(Substitution, clipboardIsReadOncePerText)
{
    const auto h = helper(QStringLiteral("<%clipboard%>"));
    clipboard = QStringLiteral("x");
    // Without the clipboard's content, the placeholder; nothing is captured.
    EXPECT_EQ(build(*h, false, false), QStringLiteral("< [Clipboard] >"));
    EXPECT_EQ(h->currentClipboardContent(), std::nullopt);
    EXPECT_TRUE(h->containsClipboardMacro());

    // This first build that wants the content captures "x". Later builds reuse it, so the change
    // to "y" has no effect until the helper gets a new text.
    EXPECT_EQ(build(*h), QStringLiteral("<x>"));
    clipboard = QStringLiteral("y");
    EXPECT_EQ(build(*h), QStringLiteral("<x>"));

    QSignalSpy flags(h.get(), &SubstitutionHelper::containsClipboardMacroChanged);
    // Setting a new text drops the captured content and resets the clipboard flag, which signals
    // once. The flag becomes true only through a build, so it is false here although the new text
    // has a clipboard macro.
    h->setSnippetMacroReplacementString(AttributedString(QStringLiteral("[%clipboard%]")));
    EXPECT_FALSE(h->containsClipboardMacro());
    EXPECT_EQ(flags.count(), 1);
    EXPECT_EQ(build(*h), QStringLiteral("[y]"));
}

TEST_F(Substitution, blankOrMissingClipboardText)
{
    struct Case {
        std::optional<QString> clipboard;
        std::optional<bool> showAll;
        QString expected;
    };
    // Spaces and tabs alone count as no content: the macro stays when showAll has no value and
    // becomes the placeholder when it is false.
    const QList<Case> cases{
        {QStringLiteral("  \t"), std::nullopt, QStringLiteral("<%clipboard%>")},
        {QStringLiteral("  "), false, QStringLiteral("< [Clipboard] >")},
        // A line break is content.
        {QStringLiteral("\n"), std::nullopt, QStringLiteral("<\n>")},
        // A clipboard without text (an image only): the placeholder, whatever showAll says.
        {std::nullopt, std::nullopt, QStringLiteral("< [Clipboard] >")},
        {std::nullopt, true, QStringLiteral("< [Clipboard] >")},
    };
    for (const Case& c : cases) {
        clipboard = c.clipboard;
        const auto h = helper(QStringLiteral("<%clipboard%>"));
        EXPECT_EQ(build(*h, c.showAll), c.expected);
        if (!c.clipboard) {
            EXPECT_EQ(h->currentClipboardContent(), std::nullopt);
        }
    }
}

TEST_F(Substitution, readsTheSystemClipboardByDefault)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("from the clipboard"));
    // An empty clipboard function makes the helper fall back to the application's clipboard. This
    // replaces whatever the system clipboard held, and Qt requires a QGuiApplication to exist
    // first.
    SubstitutionHelper h(AttributedString(QStringLiteral("%clipboard%")), false, nullptr,
                         SubstitutionEnvironment{&interpreter, {}});
    EXPECT_EQ(h.buildReplacementString(false, true).string(), QStringLiteral("from the clipboard"));
}

TEST_F(Substitution, answersAndClipboardTextAreNeverReadAsMacros)
{
    const QString pressed = QStringLiteral("%specialKey:code=12:modFlags=1048576:specialKey%");
    clipboard = pressed;
    const auto h = helper(kName + QStringLiteral(" %clipboard% %cursor%"));
    h->allReplacementMacros().first()->setUserText(
        QStringLiteral("%cursor%%date:dateLength=short:timeLength=none:date%"));
    // No value for showAll keeps the snippet's own cursor macro in the text for processMacros. The
    // result has to stay an AttributedString, since its plain characters could not tell an answer
    // from a real macro.
    AttributedString assembled = h->buildReplacementString(std::nullopt, true);

    // The paste machinery's pass sees only the cursor macro the snippet itself holds.
    const MacroProcessingResult result = interpreter.processMacros(assembled, std::nullopt, false, {}, false);
    EXPECT_EQ(assembled.string(),
              QStringLiteral("%cursor%%date:dateLength=short:timeLength=none:date% ") + pressed + u' ');
    EXPECT_TRUE(result.rangeOfSpecialKeys.isEmpty());
    ASSERT_TRUE(result.cursorRange);
    // The real cursor macro stood last and was removed, so its position equals the length of what
    // is left. Had the one in the answer been taken, the position would be 0.
    EXPECT_EQ(result.cursorRange->location, assembled.length());
    // Nor by a later fill-in of the same text.
    SubstitutionHelper again(assembled, true, nullptr,
                             SubstitutionEnvironment{&interpreter, [] { return std::nullopt; }});
    EXPECT_TRUE(again.allReplacementMacros().isEmpty());
}

TEST_F(Substitution, anAnswerThatLandsInsideAnotherMacroIsNeverItsArgument)
{
    // The second key macro shares the first one's last "%", so the fill-in asks for the text
    // field inside it; once answered, the answer stands where the key's value would.
    const auto h = helper(QStringLiteral("%specialKey:value=return:specialKey%specialKey:value=") +
                          QStringLiteral("%textfield:name=Key:textfield%:specialKey%"));
    ASSERT_EQ(h->allReplacementMacros().size(), 2);
    Macro* field = h->allReplacementMacros().last();
    ASSERT_EQ(field->type(), MacroType::textField);
    field->setUserText(QStringLiteral("tab"));
    AttributedString assembled = h->buildReplacementString(std::nullopt, true);
    const MacroProcessingResult result = interpreter.processMacros(assembled, std::nullopt, false, {}, false);
    EXPECT_EQ(result.specialKeyTypes, QStringList{QStringLiteral("return")});
    // The first key macro is removed together with the percent sign it shares. What follows has
    // lost its opening sign and stays as ordinary text, so "tab" is never recorded as a key.
    EXPECT_EQ(assembled.string(), QStringLiteral("specialKey:value=tab:specialKey%"));
}

TEST_F(Substitution, overlappingMacrosNeverBreakTheAssembly)
{
    const auto h = helper(QStringLiteral("%cursor%cursor%"));
    ASSERT_EQ(h->allReplacementMacros().size(), 1);
    // Both possible macros need the middle percent sign. The first takes it, and "cursor%" is left
    // over as plain text.
    EXPECT_EQ(build(*h), QStringLiteral("cursor%"));

    // Places added from outside that overlap or lie beyond the text are left alone.
    const auto field = helper(kName + QStringLiteral("!"));
    Macro* macro = field->allReplacementMacros().first();
    // Position 3 falls inside the field's own range, which starts at 0, and 100 is far past the 41
    // characters of this text. Replacing either would damage the result or reach outside it.
    macro->appendRange({3, 4});
    macro->appendRange({100, 5});
    macro->setUserText(QStringLiteral("Ann"));
    EXPECT_EQ(build(*field).right(4), QStringLiteral("Ann!"));
}

TEST_F(Substitution, expandsReferencesAndPlainDatesFirst)
{
    library.add(QStringLiteral("sig"),
                kName + QStringLiteral(" %date:dateLength=short:timeLength=none:date%"));
    auto& snippet = library.add(QStringLiteral("main"),
                                QStringLiteral("Hi %snippet:abbreviation=sig:snippet% %date:dateLength=short:"
                                               "timeLength=none:showPicker=1:date%"));
    SubstitutionHelper h(snippet, SubstitutionEnvironment{&interpreter, {}});
    EXPECT_EQ(h.snippet(), &snippet);
    // The date inside sig is already written out, so references are expanded before plain dates
    // are filled in. The date with showPicker=1 stays a macro because the user has to choose it,
    // which leaves two macros to answer.
    EXPECT_EQ(h.snippetMacroReplacementString().string(),
              QStringLiteral("Hi ") + kName +
                  QStringLiteral(" 8/9/25 %date:dateLength=short:timeLength=none:showPicker=1:date%"));
    ASSERT_EQ(h.allReplacementMacros().size(), 2);
    EXPECT_EQ(h.allReplacementMacros()[1]->type(), MacroType::date);
}

/*
 * Runs the fill-in form's model without a window: a test builds it from macro text, answers rows,
 * presses a button and looks at what came out. The results reach the fixture through the callbacks
 * that model() installs, which keep the pasted or copied string and count cancels. The model's
 * waits run on the manual clock, so a delayed refresh happens at a known step. The last test needs
 * none of this: it checks the window's position as plain arithmetic.
 */
#include "Platform/ManualClock.h"
#include "Quillet/FillIn/FillInWindowPlacement.h"
#include "Quillet/FillIn/SnippetMacroReplacementAndPreviewModel.h"
#include "Quillet/Preferences/SettingsController.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Macros/SnippetMacroReplacementAndPreviewViewMacroOption.h"
#include "tests/Preferences/SettingsTestSupport.h"

#include <QSignalSpy>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Quillet;
using Model = SnippetMacroReplacementAndPreviewModel;
using Button = Model::Button;

namespace {

// Who has no default and starts empty; City starts as Berlin. The default of an options macro
// counts from 0, so default=1 of S and M starts on M.
const QString kWho = QStringLiteral("%textfield:name=Who:textfield%");
const QString kCity = QStringLiteral("%textfield:name=City:default=Berlin:textfield%");
const QString kSize = QStringLiteral("%options:name=Size:default=1:name0=S:name1=M:options%");
const QString kDay = QStringLiteral("%date:name=Day:dateLength=short:timeLength=none:showPicker=1:date%");

class FillInModel : public testing::Test {
protected:
    // The callbacks and the helper point into the fixture, so a model must not outlive the test
    // that asked for it. withEdit gives it a source snippet to show; withinEditor makes it the
    // form inside the editor, with its single copy button.
    std::unique_ptr<Model> model(const QString& text, bool withEdit = false, bool withinEditor = false)
    {
        Model::Actions actions;
        actions.pasteNow = [this](const Platform::AttributedString& t) { pasted = t.string(); };
        actions.copy = [this](const Platform::AttributedString& t) { copied = t.string(); };
        actions.cancel = [this] { ++cancels; };
        // Left unset, this action takes the Edit button out of the form; there is no separate flag
        // for it.
        if (withEdit)
            actions.showSourceSnippet = [this] { ++edits; };
        auto helper = std::make_unique<SubstitutionHelper>(
            Platform::AttributedString(text), false, nullptr,
            SubstitutionEnvironment{&interpreter,
                                    [] { return std::optional<QString>(QStringLiteral("clip")); }});
        auto m = std::make_unique<Model>(std::move(helper), withinEditor, *settings, std::move(actions));
        m->refreshMacros();
        return m;
    }

    // The order of these members matters: the controller is made from files, and the interpreter
    // takes settings.get() as it is built, so each stands below what it uses. The clock comes
    // first and goes last, and so spans everything that may wait on it.
    Platform::ScopedManualClock clock;
    QuilletTest::SettingsFiles files;
    std::unique_ptr<SettingsController> settings = files.makeController();
    JtSnippetMacroInterpreter interpreter{JtSnippetMacroInterpreter::Environment{
        QStringLiteral("en_US"), QStringLiteral("UTC"), settings.get(), nullptr, nullptr}};
    std::optional<QString> pasted;
    std::optional<QString> copied;
    int cancels = 0;
    int edits = 0;
};

} // namespace

TEST_F(FillInModel, oneRowPerAnswerInTheTextsOrder)
{
    // A clipboard or cursor macro adds no row.
    const auto m =
        model(kWho + QStringLiteral("%cursor%") + kCity + QStringLiteral("%clipboard%") + kSize + kDay);
    const QList<Model::Macro*> rows = m->rows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0]->name(), QStringLiteral("Who"));
    EXPECT_EQ(rows[1]->name(), QStringLiteral("City"));
    EXPECT_EQ(rows[2]->type(), MacroType::options);
    EXPECT_EQ(rows[3]->type(), MacroType::date);
}

TEST_F(FillInModel, theFocusStartsOnTheFirstControl)
{
    const auto options = model(kSize + kWho);
    // In an options macro the focus is on an option, by the option's own id; a text field is known
    // by its row's id.
    EXPECT_EQ(options->focusedMacroControl(), options->rows()[0]->optionComontents()[0]->id());
    const auto text = model(kWho + kSize);
    EXPECT_EQ(text->focusedMacroControl(), text->rows()[0]->id());
    EXPECT_EQ(model(QStringLiteral("plain"))->focusedMacroControl(), std::nullopt);
    // With no option to stand on, the macro's row does not take the focus in its place.
    EXPECT_EQ(model(QStringLiteral("%options:name=Empty:options%"))->focusedMacroControl(), std::nullopt);
}

TEST_F(FillInModel, theButtonsFollowAutoPaste)
{
    struct Case {
        bool autoPaste;
        bool edit;
        QList<Button> buttons;
    };
    const Case cases[] = {
        {true, false, {Button::cancel, Button::pasteNow}},
        {true, true, {Button::cancel, Button::edit, Button::pasteNow}},
        {false, false, {Button::cancel, Button::copyAndClose}},
        {false, true, {Button::cancel, Button::edit, Button::copyAndClose}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "auto-paste " << c.autoPaste << " edit " << c.edit);
        settings->storeAutoPasteIsEnabled(c.autoPaste);
        const auto m = model(kWho, c.edit);
        EXPECT_EQ(m->buttons(), c.buttons);
        EXPECT_EQ(m->defaultButton(), c.buttons.last());
        // A button not offered does nothing.
        m->press(c.autoPaste ? Button::copyAndClose : Button::pasteNow);
        EXPECT_FALSE(m->hasEnded());
    }
}

TEST_F(FillInModel, pasteNowKeepsMacroTextWhileTheCopiesUseThePreviewForm)
{
    // Traced with Ann: pasting gives Hi Ann%cursor%!clip, since the cursor macro stays as text for
    // both values of showAllMacros. Copying drops it, or writes it as [Cursor] between two spaces
    // when all macros are shown.
    const QString text = QStringLiteral("Hi ") + kWho + QStringLiteral("%cursor%!%clipboard%");
    struct Case {
        const char* name;
        bool autoPaste;
        bool showAllMacros;
        QString expected;
    };
    const Case cases[] = {
        {"paste now", true, false, QStringLiteral("Hi Ann%cursor%!clip")},
        {"paste now, all macros shown", true, true, QStringLiteral("Hi Ann%cursor%!clip")},
        {"copy", false, false, QStringLiteral("Hi Ann!clip")},
        {"copy, all macros shown", false, true, QStringLiteral("Hi Ann [Cursor] !clip")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings->storeAutoPasteIsEnabled(c.autoPaste);
        settings->setShowAllMacrosInPreview(c.showAllMacros);
        // The clipboard is copied in full even while the preview hides it.
        settings->setShowClipboardContentInReplacementView(false);
        // Two cases in a row expect the same pasted text, so a leftover from the first would let
        // the second pass without a paste.
        pasted.reset();
        copied.reset();
        const auto m = model(text);
        m->rows()[0]->setUserText(QStringLiteral("Ann"));
        m->press(m->defaultButton());
        EXPECT_TRUE(m->hasEnded());
        EXPECT_EQ(c.autoPaste ? pasted : copied, c.expected);
        EXPECT_EQ(c.autoPaste ? copied : pasted, std::nullopt);
    }
}

TEST_F(FillInModel, aLongOptionShowsShortenedAndIsWrittenInFull)
{
    // One more than the 40 characters a shortened title keeps before its ellipsis.
    const QString title(41, u'x');
    const auto m = model(QStringLiteral("%options:name=Long:name0=") + title + QStringLiteral(":options%"));
    Model::Macro& macro = *m->rows()[0];
    Model::MacroOption& option = *macro.optionComontents()[0];
    EXPECT_EQ(option.shortenedTitle(), QString(40, u'x') + QStringLiteral("…"));
    EXPECT_FALSE(Model::isChosen(macro, option));
    m->choose(macro, option);
    EXPECT_TRUE(Model::isChosen(macro, option));
    EXPECT_EQ(macro.userOption(), title);
    EXPECT_EQ(m->finalText().string(), title);
}

TEST_F(FillInModel, choosingTwiceKeepsASingleChoiceAndUndoesAMultipleOne)
{
    const auto m =
        model(kSize + QStringLiteral("%options:name=Extras:multiple=1:default=0:name0=A:name1=B:options%"));
    Model::Macro& single = *m->rows()[0];
    Model::Macro& multiple = *m->rows()[1];
    // Size goes from M to S and stays there on the second press. Extras starts with A, gains B and
    // loses it again, so the text is S followed by A.
    for (int i = 0; i < 2; ++i) {
        m->choose(single, *single.optionComontents()[0]);
        m->choose(multiple, *multiple.optionComontents()[1]);
    }
    EXPECT_TRUE(Model::isChosen(single, *single.optionComontents()[0]));
    EXPECT_FALSE(Model::isChosen(single, *single.optionComontents()[1]));
    EXPECT_TRUE(Model::isChosen(multiple, *multiple.optionComontents()[0]));
    EXPECT_FALSE(Model::isChosen(multiple, *multiple.optionComontents()[1]));
    EXPECT_EQ(m->finalText().string(), QStringLiteral("SA"));
}

TEST_F(FillInModel, thePreviewFollowsTheAnswersAndStopsWhenTheFormEnds)
{
    const auto m = model(QStringLiteral("Hi ") + kWho + kDay);
    // Attached after model() has done its first refresh, which is therefore not counted.
    QSignalSpy refreshes(m.get(), &Model::previewChanged);
    m->rows()[0]->setUserText(QStringLiteral("Ann"));
    EXPECT_EQ(refreshes.count(), 0); // typing refreshes a moment later
    clock->advance(0.1);
    EXPECT_EQ(refreshes.count(), 1);
    EXPECT_TRUE(m->previewSnippedText()->string().startsWith(QStringLiteral("Hi Ann")));
    m->rows()[1]->setUserDate(QDateTime(QDate(2026, 1, 2), QTime(12, 0), QTimeZone::utc()));
    EXPECT_EQ(refreshes.count(), 2); // a picked date at once

    // Leaves a refresh waiting, so that the cancel has something to stop. The preview must stay on
    // Ann although the row already says Bob.
    m->rows()[0]->setUserText(QStringLiteral("Bob"));
    m->press(Button::cancel);
    EXPECT_EQ(cancels, 1);
    clock->advance(1);
    EXPECT_EQ(refreshes.count(), 2);
    EXPECT_TRUE(m->previewSnippedText()->string().startsWith(QStringLiteral("Hi Ann")));
    // Ended once: a second press (a double Return) ends nothing again.
    m->press(Button::cancel);
    EXPECT_EQ(cancels, 1);

    // A refresh pending when the form goes away does nothing.
    auto gone = model(kWho);
    // The wait has begun when the model is destroyed. There is nothing to compare afterwards: a
    // late refresh would touch freed memory.
    gone->rows()[0]->setUserText(QStringLiteral("x"));
    gone.reset();
    clock->advance(1);
}

TEST_F(FillInModel, thePreviewSectionFollowsItsPreferences)
{
    const auto m = model(kWho + QStringLiteral("%cursor%%clipboard%"));
    EXPECT_TRUE(m->isPreviewExpanded());
    EXPECT_TRUE(m->offersAllMacrosToggle());
    EXPECT_TRUE(m->offersClipboardToggle());
    // Folding the section is stored as a preference and takes both toggles away at once, though
    // the text still holds both macros.
    m->setPreviewExpanded(false);
    EXPECT_FALSE(settings->showMacroReplacementPreviewInReplacementView());
    EXPECT_FALSE(m->offersAllMacrosToggle());
    EXPECT_FALSE(m->offersClipboardToggle());
    EXPECT_FALSE(model(kWho)->offersAllMacrosToggle());

    m->setPreviewExpanded(true);
    m->setShowClipboardContent(true);
    // Who is unanswered and the cursor leaves nothing in the preview, so the clipboard's text
    // stands alone.
    EXPECT_EQ(m->previewSnippedText()->string(), QStringLiteral("clip"));
    m->setShowClipboardContent(false);
    EXPECT_EQ(m->previewSnippedText()->string(), SubstitutionHelper::clipboardPlaceholder());
}

TEST_F(FillInModel, insideTheEditorCopySnippetConfirmsAndKeepsTheForm)
{
    const auto m = model(kWho, false, true);
    EXPECT_EQ(m->buttons(), QList<Button>{Button::copySnippet});
    m->rows()[0]->setUserText(QStringLiteral("Ann"));
    m->press(Button::copySnippet);
    EXPECT_EQ(copied, QStringLiteral("Ann"));
    EXPECT_TRUE(m->showCopyConfirmation());
    EXPECT_FALSE(m->hasEnded());
    // A second copy 2 s later: the first copy's timer hides the confirmation all the same.
    clock->advance(2);
    m->press(Button::copySnippet);
    clock->advance(1.2);
    EXPECT_FALSE(m->showCopyConfirmation());

    // A new text hides it at once; the focus stays unless the preview is not beside the text.
    m->press(Button::copySnippet);
    const std::optional<QUuid> focused = m->focusedMacroControl();
    m->loadSnippet(Platform::AttributedString(kCity));
    EXPECT_FALSE(m->showCopyConfirmation());
    EXPECT_EQ(m->focusedMacroControl(), focused);
    EXPECT_EQ(m->rows()[0]->userText(), QStringLiteral("Berlin"));
    // The preference is changed under a living model and must count at the next load, which then
    // moves the focus to the first row.
    settings->setShowPreviewNextToEditorText(false);
    m->loadSnippet(Platform::AttributedString(kWho));
    EXPECT_EQ(m->focusedMacroControl(), m->rows()[0]->id());
}

// Beside the pointer, the position is the pointer less the window's size, then held within the
// screen: 2800 - 600 = 2200 and 500 - 300 = 200.
TEST(FillInWindowPlacement, staysOnThePointersScreen)
{
    // Starts at x 1920, so a result held at 0 instead of this screen's own left edge would show:
    // 2000 - 600 = 1400 becomes 1920.
    const QRect screen(1920, 0, 1280, 800); // the second of two screens
    const QSize window(600, 300);
    struct Case {
        const char* name;
        PreviewWindowPosition position;
        QPoint pointer;
        QPoint expected;
    };
    // With the pointer at y 750 the top would be 450, but the bottom edge is put at 800, which
    // gives 500. At y 100 it would be -200 and becomes 0. Centred is 1920 + (1280 - 600) / 2 =
    // 2260 and (800 - 300) / 2 = 250.
    const Case cases[] = {
        {"bottom-right corner at the pointer", PreviewWindowPosition::nextToCursor, {2800, 500}, {2200, 200}},
        {"50 above the bottom: the bottom edge on the screen's",
         PreviewWindowPosition::nextToCursor,
         {2800, 750},
         {2200, 500}},
        {"near the top: kept on the screen", PreviewWindowPosition::nextToCursor, {2800, 100}, {2200, 0}},
        {"near the left: kept on the screen", PreviewWindowPosition::nextToCursor, {2000, 500}, {1920, 200}},
        {"centred wherever the pointer is", PreviewWindowPosition::centerOfScreen, {1930, 10}, {2260, 250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fillInWindowPosition(c.position, c.pointer, screen, window), c.expected);
    }
    // Taller than the screen: the top stays visible.
    EXPECT_EQ(fillInWindowPosition(PreviewWindowPosition::nextToCursor, {2800, 500}, screen, {600, 900}),
              QPoint(2200, 0));
}

/*
 * Checks which page the detail column shows for a selection, first as a plain choice over a state
 * and then through real widgets. The fixture gives the view a callback that reads the test's own
 * list, so a test replaces that list, refreshes and lets events run before it looks. Preferences
 * sit in one shared controller that outlives a test, so set-up puts them to known values first.
 * The last tests save pictures and change a snippet's type while its macros show as tokens.
 */
#include "Quillet/Editor/Detail/SnippetSplitViewDetailView.h"
#include "Quillet/Editor/Images/SnippetImagesModel.h"
#include "Quillet/Editor/Images/SnippetImagesView.h"
#include "Quillet/Editor/Text/JtSnippetEditorTextPanel.h"
#include "Quillet/Editor/Text/JtSnippetEditorTextView.h"
#include "Quillet/Editor/Text/SnippetEditorTextCoordinator.h"
#include "Quillet/FillIn/SnippetMacroReplacementAndPreviewWidget.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Macros/LibraryMacroSupport.h"
#include "Quillet/Macros/MacroTextAttachment.h"
#include "Quillet/Preferences/SettingsController.h"
#include "tests/Editor/EditorSamples.h"
#include "tests/Library/LibraryFixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QStackedWidget>

using namespace Quillet;
using Shown = SnippetDetailModel::Shown;
using Platform::AttributedString;
using Platform::TextAttributes;

// The rows follow the order of precedence: the count comes first, then the image type, then
// preview mode, and the width matters last. Five selected images give the count page, not the
// images page.
TEST(SnippetDetailModel, choosesByCountTypePreferencesAndWidth)
{
    // A state lists the count, the type, preview mode, the side-by-side option and the width.
    // Preview mode off gives the editor even at 300, so the width counts only once a preview is
    // wanted.
    const struct {
        const char* name;
        SnippetDetailModel::State state;
        Shown shown;
    } cases[] = {
        {"nothing selected", {0, SnippetType::plainText, true, true, 900}, Shown::noSnippet},
        {"five selected", {5, SnippetType::image, false, true, 900}, Shown::count},
        {"image, preview mode on", {1, SnippetType::image, true, true, 900}, Shown::images},
        {"preview mode off", {1, SnippetType::formatted, false, true, 300}, Shown::editor},
        {"side by side at 600", {1, SnippetType::code, true, true, 600}, Shown::editorAndPreview},
        {"too narrow at 599", {1, SnippetType::code, true, true, 599}, Shown::previewAlone},
        {"option off, wide", {1, SnippetType::plainText, true, false, 2000}, Shown::previewAlone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SnippetDetailModel::shown(c.state), c.shown) << c.name;
    EXPECT_EQ(SnippetDetailModel::countText(5), QStringLiteral("5 snippets"));
}

namespace {

// Members are destroyed in reverse order, so the detail view goes before the panel, the selection
// and the macro support it works with. Keep that order when adding members.
class Detail : public QuilletTest::LibraryFixture {
protected:
    void SetUp() override
    {
        // The base comes first because the macro support below needs its controller.
        LibraryFixture::SetUp();
        // Snippets show their macros as tokens.
        macros = std::make_unique<LibraryMacroSupport>(*controller, JtSnippetMacroInterpreter::shared());
        macros->install();
        SettingsController& settings = SettingsController::shared();
        settings.setOpenMacroSettingsAfterInsert(false);
        settings.setShowMacroReplacementPreviewInSnippetEditor(false);
        settings.setShowPreviewNextToEditorText(true);
        panel = std::make_unique<JtSnippetEditorTextPanel>(*new JtSnippetEditorTextView);
        // The callback reads the selection when it is called, so replacing the list is enough and
        // the view need not be rebuilt. The second callback drops the text it is given.
        detail = std::make_unique<SnippetSplitViewDetailView>(
            *panel, settings, [this] { return selection; }, [](const AttributedString&) {});
        // 900 is well above the 600 that an editor with a preview beside it needs.
        detail->resize(900, 360);
        detail->show();
    }
    void TearDown() override
    {
        // The view was built on the panel, so it has to go first.
        detail.reset();
        panel.reset();
        // The shared settings outlive the fixture, and a preview left on would carry over into
        // later tests.
        SettingsController::shared().setShowMacroReplacementPreviewInSnippetEditor(false);
        LibraryMacroSupport::uninstall();
        LibraryFixture::TearDown();
    }
    void select(QList<JtSnippet*> snippets)
    {
        selection = std::move(snippets);
        detail->refresh();
        // Runs the posted layout and paint events, so that visibility and sizes are current when a
        // test checks them.
        QApplication::processEvents();
    }
    // Gives an empty string when the current page is not a label, so comparing with a message also
    // proves that a message page is in front.
    QString shownText() const
    {
        auto* label = qobject_cast<QLabel*>(detail->findChild<QStackedWidget*>()->currentWidget());
        return label ? label->text() : QString();
    }
    void savePicture(const QString& name)
    {
        // Time in the fixture moves by hand. The short step and the event run let pending changes
        // reach the widgets before they are grabbed.
        clock->advance(0.05);
        QApplication::processEvents();
        QDir().mkpath(QStringLiteral(QUILLET_PICTURES_DIR));
        EXPECT_TRUE(
            detail->grab().save(QStringLiteral(QUILLET_PICTURES_DIR "/") + name + QStringLiteral(".png")));
    }

    std::unique_ptr<LibraryMacroSupport> macros;
    // Plain pointers that the view's callback reads; a test changes them through select, which
    // also refreshes.
    QList<JtSnippet*> selection;
    std::unique_ptr<JtSnippetEditorTextPanel> panel;
    std::unique_ptr<SnippetSplitViewDetailView> detail;
};

} // namespace

TEST_F(Detail, showsTheCountTheSnippetOrNothing)
{
    EXPECT_EQ(detail->shown(), Shown::noSnippet);
    EXPECT_EQ(shownText(), QStringLiteral("No snippet selected"));
    QList<JtSnippet*> five;
    // The texts are the indexes, so five[2] is recognised in the editor by its text "2".
    for (int i = 0; i < 5; ++i)
        five.append(snippet(QString::number(i)));
    select(five);
    EXPECT_EQ(shownText(), QStringLiteral("5 snippets"));

    select({five[2]});
    EXPECT_EQ(detail->shown(), Shown::editor);
    EXPECT_EQ(panel->view().toPlainText(), QStringLiteral("2"));
    EXPECT_TRUE(panel->isVisible());

    // A change of type to image switches the column at once.
    five[2]->setFormatted(SnippetType::image);
    // No refresh or event run comes before this check, so the switch has to happen within the
    // setter call.
    EXPECT_EQ(detail->shown(), Shown::images);
    EXPECT_TRUE(detail->images().isVisible());
    EXPECT_EQ(detail->images().model().snippet(), five[2]);
    select({five[1]});
    // Moving on to a text snippet must also make the images model let go of the image snippet.
    EXPECT_EQ(detail->images().model().snippet(), nullptr);
}

TEST_F(Detail, thePreviewSitsBesideTheEditorOnlyFrom600Wide)
{
    JtSnippet* s = snippet(QStringLiteral("Hello %clipboard%"));
    select({s});
    SettingsController::shared().setShowMacroReplacementPreviewInSnippetEditor(true);
    EXPECT_EQ(detail->shown(), Shown::editorAndPreview);
    ASSERT_TRUE(detail->preview());
    QApplication::processEvents();
    EXPECT_EQ(detail->preview()->parentWidget()->width(), SnippetDetailModel::previewWidth);
    EXPECT_TRUE(panel->isVisible());

    // 599 and 600 are the two sides of the limit: one pixel less hides the editor, and one more
    // brings it back.
    detail->resize(599, 360);
    QApplication::processEvents();
    EXPECT_EQ(detail->shown(), Shown::previewAlone);
    EXPECT_FALSE(panel->isVisible());
    detail->resize(600, 360);
    QApplication::processEvents();
    EXPECT_EQ(detail->shown(), Shown::editorAndPreview);

    // The width is still 600 here, so the option alone causes the change to the preview.
    SettingsController::shared().setShowPreviewNextToEditorText(false);
    EXPECT_EQ(detail->shown(), Shown::previewAlone);
}

TEST_F(Detail, savesPicturesOfAPlainAFormattedAndACodeSnippet)
{
    JtSnippet* plain = snippet(QStringLiteral(
        "Thanks for reaching out! I'll get back to you by %date:dateLength=long:timeLength=none:date%."));
    select({plain});
    savePicture(QStringLiteral("detail-plain"));

    JtSnippet* formatted = snippet(QString(), SnippetType::formatted);
    formatted->setTextFromAttributedString(QuilletTest::formattedSample());
    select({formatted});
    EXPECT_EQ(detail->shown(), Shown::editor);
    // U+FFFC is the object replacement character that stands for a token. The sample holds four
    // macros: a text field, a date, a cursor and a clipboard.
    EXPECT_EQ(panel->view().toPlainText().count(QChar(0xFFFC)), 4) << "the macros show as tokens";
    savePicture(QStringLiteral("detail-formatted"));
    SettingsController::shared().setShowMacroReplacementPreviewInSnippetEditor(true);
    savePicture(QStringLiteral("detail-formatted-with-preview"));
    SettingsController::shared().setShowMacroReplacementPreviewInSnippetEditor(false);

    JtSnippet* code =
        snippet(QStringLiteral("for (int i = 0; i < n; ++i)\n    total += values[i];"), SnippetType::code);
    select({code});
    savePicture(QStringLiteral("detail-code"));
    // The code holds no macros, so the view's text must equal the snippet's own, line break
    // included.
    EXPECT_EQ(panel->view().toPlainText(), code->plainText());
}

TEST_F(Detail, changingTheTypeWithTheTextSelectedKeepsItsMacros)
{
    // These are the six ordered pairs of the three text types.
    const struct {
        SnippetType from, to;
    } cases[] = {
        {SnippetType::code, SnippetType::plainText},     {SnippetType::plainText, SnippetType::code},
        {SnippetType::plainText, SnippetType::formatted}, {SnippetType::code, SnippetType::formatted},
        {SnippetType::formatted, SnippetType::plainText}, {SnippetType::formatted, SnippetType::code},
    };
    const QString text = QStringLiteral("ab %clipboard% cd");
    for (const auto& c : cases) {
        const std::string name = std::to_string(int(c.from)) + " to " + std::to_string(int(c.to));
        JtSnippet* s = snippet(text, c.from);
        select({s});
        // The token must be there before the type changes, or the checks below would prove nothing
        // about keeping it.
        ASSERT_EQ(panel->view().toPlainText(), QStringLiteral("ab \uFFFC cd")) << name;
        panel->view().selectAll();
        s->setFormatted(c.to);
        QApplication::processEvents();
        // Gives delayed work its time, so the checks see the text after any late write from the
        // view.
        clock->advance(0.5);
        EXPECT_EQ(s->plainText(), text) << name;
        EXPECT_EQ(s->attributedStringText().string(), text) << name;
        ASSERT_TRUE(controller->save()) << name;
        EXPECT_EQ(s->storedPlainText(), text) << name;
        // The view still shows a token, which reads back as its macro string.
        EXPECT_EQ(MacroTextAttachment::macroText(panel->view().attributedText()).string(), text) << name;
    }
}

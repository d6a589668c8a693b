/*
 * Checks the editor's formatting and search logic first on bare QTextDocuments, then through a
 * shown panel driven by key presses. The model tests set up a cursor range, call a static function
 * and read the result back through a second range, so nothing depends on the cursor that made the
 * change. The panel tests load a snippet with show() and then look at the document, the bars, the
 * focus and the accessibility data. Settings and the application palette are shared by the whole
 * process: the fixture sets the settings it relies on before each test, and the one test that
 * changes the palette puts it back.
 */
#include "Platform/ManualClock.h"
#include "Quillet/Editor/Text/EditorFindBar.h"
#include "Quillet/Editor/Text/EditorFindModel.h"
#include "Quillet/Editor/Text/EditorFormatBar.h"
#include "Quillet/Editor/Text/EditorFormatModel.h"
#include "Quillet/Editor/Text/JtSnippetEditorTextModel.h"
#include "Quillet/Editor/Text/JtSnippetEditorTextPanel.h"
#include "Quillet/Editor/Text/JtSnippetEditorTextView.h"
#include "Quillet/Macros/JtSnippetMacroInterpreter.h"
#include "Quillet/Preferences/SettingsController.h"
#include "tests/Editor/EditorSamples.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QLineEdit>
#include <QStyleFactory>
#include <QTest>
#include <QTextDocument>
#include <QTextList>
#include <gtest/gtest.h>

using namespace Quillet;
using Platform::AttributedString;
using Platform::TextAttributes;
using QuilletTest::formattedSample;

namespace {

// The anchor stays at `from` and the caret ends at `to`. With both equal the result is a bare
// caret, which the tests use to ask about a single position.
QTextCursor range(QTextDocument& document, int from, int to)
{
    QTextCursor cursor(&document);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    return cursor;
}

} // namespace

TEST(FormatModel, readsAndAppliesTheSelectionsFormat)
{
    QTextDocument document(QStringLiteral("one two"));
    QTextCursor cursor = range(document, 0, 3);
    cursor.mergeCharFormat(EditorFormatModel::bold(true));
    cursor.mergeCharFormat(EditorFormatModel::underline(true));
    // 1000 is beyond the allowed size on purpose: the size read back below must be
    // MaximumPointSize, not the number asked for.
    cursor.mergeCharFormat(EditorFormatModel::pointSize(1000));
    QTextBlockFormat block;
    block.setAlignment(EditorFormatModel::alignmentFlags(EditorFormatModel::Alignment::centre));
    cursor.mergeBlockFormat(block);
    // Reads one letter inside the formatted word through a fresh cursor, which shows that the
    // format is in the document and not just in the cursor that set it.
    const auto state = EditorFormatModel::state(range(document, 1, 2));
    EXPECT_TRUE(state.bold);
    EXPECT_TRUE(state.underline);
    EXPECT_FALSE(state.italic);
    EXPECT_EQ(state.pointSize, EditorFormatModel::MaximumPointSize);
    EXPECT_EQ(state.alignment, EditorFormatModel::Alignment::centre);
    EXPECT_FALSE(EditorFormatModel::state(range(document, 5, 5)).bold);

    // Taking the list away must be a single undo step of its own, so one undo() below brings back
    // the numbering and leaves the earlier formatting alone.
    EditorFormatModel::setList(cursor, EditorFormatModel::List::numbered);
    EXPECT_EQ(EditorFormatModel::state(cursor).list, EditorFormatModel::List::numbered);
    EditorFormatModel::setList(cursor, EditorFormatModel::List::none);
    EXPECT_FALSE(cursor.currentList());
    document.undo();
    EXPECT_EQ(EditorFormatModel::state(cursor).list, EditorFormatModel::List::numbered);
}

TEST(FormatModel, editsTheWholeLinkAtTheCaret)
{
    QTextDocument document(QStringLiteral("see our site now"));
    QTextCursor site = range(document, 4, 12);
    ASSERT_TRUE(EditorFormatModel::setLink(site, QStringLiteral("example.org")));
    EXPECT_EQ(EditorFormatModel::link(range(document, 6, 6)), QStringLiteral("http://example.org"));

    // The caret inside the link changes all of it.
    QTextCursor caret = range(document, 6, 6);
    ASSERT_TRUE(EditorFormatModel::setLink(caret, QStringLiteral("https://example.com/a")));
    EXPECT_EQ(EditorFormatModel::link(range(document, 5, 5)), QStringLiteral("https://example.com/a"));
    // A caret takes the format of the character before it. Position 12 follows the last "e" of
    // "site" and still counts as in the link, while 13 follows the space and does not.
    EXPECT_EQ(EditorFormatModel::link(range(document, 12, 12)), QStringLiteral("https://example.com/a"));
    EXPECT_EQ(EditorFormatModel::link(range(document, 13, 13)), QString());

    // An empty address removes it.
    caret = range(document, 6, 6);
    // Blanks count as an empty address. The link goes but its words stay, as the last check shows.
    ASSERT_TRUE(EditorFormatModel::setLink(caret, QStringLiteral("  ")));
    EXPECT_EQ(EditorFormatModel::link(range(document, 6, 6)), QString());
    EXPECT_EQ(document.toPlainText(), QStringLiteral("see our site now"));
}

TEST(FindModel, findsForwardAndBackWrappingAround)
{
    QTextDocument document(QStringLiteral("an apple and a banana"));
    // Searches from a bare caret. In this text "an" stands at 0, 9, 16 and 18, so from 1 the next
    // match is 9, and from 20, with just one letter left, the search goes round to 0.
    const auto match = [&](int from, bool backwards) {
        return EditorFindModel::find(document, QStringLiteral("an"), range(document, from, from), backwards);
    };
    using Match = EditorFindModel::Match;
    EXPECT_EQ(match(0, false), (Match{0, 2}));
    EXPECT_EQ(match(1, false), (Match{9, 11}));
    EXPECT_EQ(match(20, false), (Match{0, 2})) << "wraps to the start";
    // Going back, a match that starts at the caret does not count: from 9 the answer is 0 to 2,
    // not 9 to 11.
    EXPECT_EQ(match(9, true), (Match{0, 2}));
    EXPECT_EQ(match(0, true), (Match{18, 20})) << "wraps to the end";
    EXPECT_EQ(EditorFindModel::count(document, QStringLiteral("an")), 4);
    // The number shown is the match's place in document order, so the match at 9 is the second of
    // four.
    EXPECT_EQ(EditorFindModel::status(document, QStringLiteral("an"), Match{9, 11}),
              QStringLiteral("2 of 4"));
    EXPECT_EQ(EditorFindModel::find(document, QStringLiteral("pear"), range(document, 0, 0), false),
              std::nullopt);
    EXPECT_EQ(EditorFindModel::status(document, QStringLiteral("pear"), std::nullopt),
              QStringLiteral("Not found"));
    // An empty search text gives an empty status, not "Not found".
    EXPECT_EQ(EditorFindModel::status(document, QString(), std::nullopt), QString());
}

namespace {

// Shows a real panel, since visibility, focus and key handling are what these tests look at. The
// window must be exposed before a test body runs.
class Panel : public testing::Test {
protected:
    Panel()
    {
        clock->setNow(QDateTime::fromSecsSinceEpoch(1754722986, Qt::UTC));
        // The settings object outlives each test, so both values are set here again, whatever an
        // earlier test left in them.
        SettingsController::shared().setShowFormatInspector(true);
        SettingsController::shared().setOpenMacroSettingsAfterInsert(false);
        panel.resize(860, 200);
        panel.show();
        // EXPECT is used because a fatal ASSERT returns from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }

    // Macro strings are turned into tokens before loading, and the view is set up for the type
    // afterwards. Pending events are then handled, so the caller sees the bars in their settled
    // state.
    void show(SnippetType type, const AttributedString& text)
    {
        view.loadText(
            JtSnippetEditorTextModel::tokenized(text, TextAttributes(), JtSnippetMacroInterpreter::shared()));
        view.setupFor(type);
        clock->advance(0.01);
        QApplication::processEvents();
    }

    // Writes a picture for a person to look at. The test fails if the file can't be saved, but
    // nothing compares the pixels. QUILLET_PICTURES_DIR has to be a string literal, as it is
    // joined to "/" at compile time.
    void savePicture(const QString& name)
    {
        QApplication::processEvents();
        QDir().mkpath(QStringLiteral(QUILLET_PICTURES_DIR));
        EXPECT_TRUE(
            panel.grab().save(QStringLiteral(QUILLET_PICTURES_DIR "/") + name + QStringLiteral(".png")));
    }

    // Declared first so that the manual clock is in place before the view and panel are built, and
    // stays until both are gone.
    Platform::ScopedManualClock clock;
    // The panel takes the view as its child.
    JtSnippetEditorTextView& view = *new JtSnippetEditorTextView;
    // Must come after `view`, which its constructor needs. Destroying the panel also deletes the
    // view, so the fixture has no delete of its own.
    JtSnippetEditorTextPanel panel{view};
};

} // namespace

TEST_F(Panel, formatBarShowsForFormattedSnippetsOnlyAndFollowsThePreference)
{
    show(SnippetType::formatted, formattedSample());
    EXPECT_TRUE(panel.formatBar().isVisible());
    EXPECT_TRUE(panel.linkAction()->isEnabled());
    panel.setFormatBarVisible(false);
    EXPECT_FALSE(panel.formatBar().isVisible());
    panel.setFormatBarVisible(true);
    for (SnippetType type : {SnippetType::plainText, SnippetType::code}) {
        show(type, AttributedString(QStringLiteral("x")));
        EXPECT_FALSE(panel.formatBar().isVisible()) << int(type);
        EXPECT_FALSE(panel.linkAction()->isEnabled());
    }
    // The setting is changed first and the snippet shown again afterwards. It stays off when the
    // test ends; the fixture's constructor turns it on for the next one.
    SettingsController::shared().setShowFormatInspector(false);
    show(SnippetType::formatted, formattedSample());
    EXPECT_FALSE(panel.formatBar().isVisible());
}

TEST_F(Panel, formatBarAppliesToTheSelectionInOneUndoStepEach)
{
    show(SnippetType::formatted, AttributedString(QStringLiteral("plain words")));
    // Selects "words", positions 6 to 11. The checks then read a letter inside it (7 to 8) and one
    // in "plain" (1 to 2), which must stay as it was.
    QTextCursor words = range(*view.document(), 6, 11);
    view.setTextCursor(words);
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(EditorFormatModel::state(range(*view.document(), 7, 8)).bold);
    EXPECT_FALSE(EditorFormatModel::state(range(*view.document(), 1, 2)).bold);
    EXPECT_TRUE(panel.formatBar().boldAction()->isChecked());
    view.undo();
    EXPECT_FALSE(EditorFormatModel::state(range(*view.document(), 7, 8)).bold);
}

TEST_F(Panel, findBarIsUsedWithTheKeyboard)
{
    show(SnippetType::plainText, AttributedString(QStringLiteral("an apple and a banana")));
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_G, Qt::ControlModifier);
    EditorFindBar& find = panel.findBar();
    ASSERT_TRUE(find.isVisible());
    EXPECT_TRUE(find.field()->hasFocus());
    // The search runs while typing. After the second letter the selection must still start at 0,
    // and not have stepped on to the match at 9.
    QTest::keyClicks(find.field(), QStringLiteral("an"));
    EXPECT_EQ(view.textCursor().selectionStart(), 0);
    QTest::keyClick(find.field(), Qt::Key_Return);
    EXPECT_EQ(view.textCursor().selectionStart(), 9);
    EXPECT_EQ(find.status(), QStringLiteral("2 of 4"));
    QTest::keyClick(find.field(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(view.textCursor().selectionStart(), 0);
    // Escape has to hand the focus back to the text, or a keyboard user would be left without a
    // place to type.
    QTest::keyClick(find.field(), Qt::Key_Escape);
    EXPECT_FALSE(find.isVisible());
    EXPECT_TRUE(view.hasFocus());
}

TEST_F(Panel, tabIndentsTheTextAndCtrlTabLeavesIt)
{
    show(SnippetType::formatted, AttributedString(QStringLiteral("x")));
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_EQ(view.toPlainText(), QStringLiteral("\tx"));
    // Tab is taken as text, so Ctrl+Tab is the way out. The focus must land on another widget of
    // the same panel.
    QTest::keyClick(&view, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_FALSE(view.hasFocus());
    EXPECT_TRUE(panel.isAncestorOf(QApplication::focusWidget()));
    // A keyboard user is told how to leave the text.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(&view)
                    ->text(QAccessible::Description)
                    .contains(QStringLiteral("Ctrl+Tab")));
    EXPECT_TRUE(view.toolTip().contains(QStringLiteral("Ctrl+Tab")));
}

TEST_F(Panel, choosersAreNamedForWhatTheyChooseAndTheMatchCountIsRead)
{
    show(SnippetType::formatted, AttributedString(QStringLiteral("an apple")));
    const auto accessible = [](QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); };
    QStringList names, values;
    // The names are compared as an ordered list, so adding a chooser to the bar, or creating the
    // two in another order, changes the expected result.
    for (auto* chooser : panel.formatBar().findChildren<QComboBox*>()) {
        names.append(accessible(chooser)->text(QAccessible::Name));
        values.append(accessible(chooser)->text(QAccessible::Value));
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Font"), QStringLiteral("List")}));
    // value() gives an empty string when the index is out of range, so a missing chooser fails the
    // check instead of crashing the test.
    EXPECT_EQ(values.value(1), QStringLiteral("No list"));
    EXPECT_FALSE(values.value(0).isEmpty()) << "the font chosen";

    panel.findBar().open();
    QTest::keyClicks(panel.findBar().field(), QStringLiteral("apple"));
    const QString count = panel.findBar().status();
    EXPECT_EQ(count, QStringLiteral("1 of 1"));
    // The label is found by the text it shows. Its accessible name must be that same text, so that
    // a screen reader reads the count itself.
    QLabel* label = nullptr;
    for (auto* found : panel.findBar().findChildren<QLabel*>())
        if (found->text() == count)
            label = found;
    ASSERT_TRUE(label);
    EXPECT_EQ(accessible(label)->text(QAccessible::Name), count);
}

TEST_F(Panel, everyControlHasAnAccessibleName)
{
    show(SnippetType::formatted, formattedSample());
    // Hidden widgets are skipped below, so the find bar is opened to have its controls checked
    // too.
    panel.findBar().open();
    for (QWidget* widget : panel.findChildren<QWidget*>()) {
        // A spin box's own editor is part of the named spin box.
        if (!widget->isVisible() || widget->focusPolicy() == Qt::NoFocus ||
            qobject_cast<QAbstractSpinBox*>(widget->parentWidget()))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_TRUE(accessible);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << widget->metaObject()->className();
    }
}

TEST_F(Panel, savesPicturesOfEachSnippetType)
{
    show(SnippetType::plainText,
         AttributedString(QStringLiteral("Hello %textfield:name=Name:default=:textfield%,\nsee you on "
                                         "%date:dateLength=long:timeLength=none:date%.%cursor%")));
    savePicture(QStringLiteral("editor-text-plain"));
    show(SnippetType::formatted, formattedSample());
    savePicture(QStringLiteral("editor-text-formatted"));
    show(SnippetType::code, AttributedString(QStringLiteral("int main() {\n    return %clipboard%;\n}")));
    panel.findBar().open();
    QTest::keyClicks(panel.findBar().field(), QStringLiteral("return"));
    savePicture(QStringLiteral("editor-text-code-find"));

    // The same formatted text in a dark palette.
    panel.findBar().close();
    // The palette belongs to the whole application. It is kept here and put back at the end, so
    // later tests don't run with dark colours.
    const QPalette light = QApplication::palette();
    // QPalette works out the other colours from this button colour; the text and base colours are
    // then set by hand.
    QPalette dark(QColor(45, 45, 48));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    QApplication::setPalette(dark);
    show(SnippetType::formatted, formattedSample());
    savePicture(QStringLiteral("editor-text-formatted-dark"));
    QApplication::setPalette(light);
}

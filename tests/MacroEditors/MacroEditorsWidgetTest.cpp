/*
 * Drives the macro editor widgets with synthetic clicks and key presses, then checks the snippet's
 * plain text and the shared sheets model. The usual path is to write a snippet, put one of its
 * macros under edit, show a frame on it and act on the editor the frame chose. Editors are reached
 * by unchecked casts, so the macro kind in the test text and the view class in the cast must
 * agree. Frame and tests share the selected token and the edited macro string in the sheets model,
 * so the selection has to be made before a frame is expected to show an editor. Two tests also
 * write pictures of the widgets.
 */
#include "MacroEditorsFixture.h"

#include "Quillet/MacroEditors/LabeledMacroEditorLabelEditSectionView.h"
#include "Quillet/MacroEditors/KeyMacroEditorModel.h"
#include "Quillet/MacroEditors/LabeledTextField.h"
#include "Quillet/MacroEditors/MacroEditorBaseView.h"
#include "Quillet/MacroEditors/MacroEditorCommandsView.h"
#include "Quillet/MacroEditors/MacroEditorViews.h"
#include "Quillet/MacroEditors/MacroListView.h"
#include "Quillet/Navigation/SheetsModel2.h"
#include "Quillet/Settings/Recorder/ShortcutView.h"
#include "tests/support/WidgetPictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

using namespace Quillet;
using QuilletTest::MacroEditorsFixture;

namespace {

class MacroEditorsWidgetTest : public MacroEditorsFixture {
protected:
    // The token goes under edit before the frame is built, so callers can use frame->editor()
    // straight away. The caller owns the frame, and pointers to its editor or buttons die with it.
    std::unique_ptr<MacroEditorBaseView> openFrame(JtSnippet* s, int token = 0)
    {
        editToken(s, token);
        auto frame = std::make_unique<MacroEditorBaseView>(services());
        frame->resize(540, 420);
        frame->show();
        return frame;
    }
    // Finds the button by the start of its visible text, so whatever follows "Save" does not
    // matter. The result is null when the frame has no such button, as for a cursor macro, so
    // check it where that can happen.
    static QPushButton* saveButton(QWidget& frame)
    {
        for (QPushButton* button : frame.findChildren<QPushButton*>())
            if (button->text().startsWith(QStringLiteral("Save")))
                return button;
        return nullptr;
    }
};

TEST_F(MacroEditorsWidgetTest, eachEditorSavesWhatTheUserChangedIntoTheSnippet)
{
    // Gives the snippet picker an entry with an abbreviation; the case that presses Down expects
    // to land on "sig".
    JtSnippet* other = titled(QStringLiteral("Signature"), QStringLiteral("Kind regards"));
    other->setAbbreviation(QStringLiteral("sig"));
    // text is the whole snippet before the edit and saved the whole snippet after it, so text
    // around the macro, such as "Dear ", is checked as well.
    struct Case {
        const char* name;
        const char* text;
        std::function<void(QWidget& editor)> change;
        const char* saved;
    };
    // Kinds repeat on purpose where one editor has several ways to change a macro. The cast inside
    // a change function fits only the macro kind in that row's text.
    const Case cases[] = {
        {"text field: label and default typed",
         "Dear %textfield:name=:default=:textfield%!",
         [](QWidget& editor) {
             auto& view = static_cast<TextFieldMacroEditorView&>(editor);
             QTest::keyClicks(view.labelSection()->field(), QStringLiteral("name"));
             // A colon separates macro arguments, so one typed by the user must be stored in
             // escaped form: "Sam: hi" is saved as "Sam(!(colon)!) hi" and does not start a new
             // argument.
             QTest::keyClicks(view.defaultTextField()->input(), QStringLiteral("Sam: hi"));
         },
         "Dear %textfield:name=name:default=Sam(!(colon)!) hi:textfield%!"},
        {"clipboard: paste as text",
         "Paste %clipboard% here",
         [](QWidget& editor) { static_cast<ClipboardMacroEditorView&>(editor).pasteAsTextSwitch()->click(); },
         "Paste %clipboard:pasteText=1:clipboard% here"},
        {"clipboard: saved unchanged is the argument form",
         "Paste %clipboard% here",
         [](QWidget& editor) {
             auto* box = static_cast<ClipboardMacroEditorView&>(editor).pasteAsTextSwitch();
             // Two clicks bring the switch back to off, yet Save is still expected to be enabled:
             // the bare %clipboard% is rewritten with an explicit pasteText=0, so the text differs
             // although the setting does not.
             box->click();
             box->click();
         },
         "Paste %clipboard:pasteText=0:clipboard% here"},
        {"snippet: another snippet chosen",
         "See %snippet:abbreviation=:snippet%",
         [](QWidget& editor) {
             QComboBox* picker = static_cast<SnippetMacroEditorView&>(editor).picker();
             picker->setFocus();
             // Down on the closed box selects the next entry, moving from the empty abbreviation
             // to "sig" without opening a popup list.
             QTest::keyClick(picker, Qt::Key_Down);
         },
         "See %snippet:abbreviation=sig:snippet%"},
        {"key: another special key",
         "Go%specialKey:value=return:specialKey%",
         [](QWidget& editor) {
             QComboBox* picker = static_cast<KeyMacroEditorView&>(editor).specialKeyPicker();
             picker->setFocus();
             // Up selects the entry before "return", which is "tab", so this row depends on the
             // order of the picker's entries.
             QTest::keyClick(picker, Qt::Key_Up);
         },
         "Go%specialKey:value=tab:specialKey%"},
        {"key: a combination recorded",
         "Go%specialKey:value=return:specialKey%",
         [](QWidget& editor) {
             auto& view = static_cast<KeyMacroEditorView&>(editor);
             // The macro opens with a special key, so the editor has to be switched to combination
             // mode before the recorder is used.
             view.combinationMode()->click();
             QPushButton* record = view.recorder()->recorder()->button();
             // The click starts the recording; the key press that follows is then taken as the
             // shortcut and not as ordinary input to the button.
             QTest::mouseClick(record, Qt::LeftButton);
             // Ctrl+K is saved as code=40 with modFlags=1048576, which is 1 << 20. The old value
             // is emptied but its key stays, and the two new keys are written in front of it.
             QTest::keyClick(record, Qt::Key_K, Qt::ControlModifier);
         },
         "Go%specialKey:code=40:modFlags=1048576:value=:specialKey%"},
    };
    for (const Case& c : cases) {
        JtSnippet* s = snippet(QString::fromUtf8(c.text));
        // Declared inside the loop, so the frame of one case is destroyed before the next case
        // selects its own token.
        auto frame = openFrame(s);
        // A fatal check, because the lines below dereference the editor and would crash the whole
        // run on null.
        ASSERT_TRUE(frame->editor()) << c.name;
        QPushButton* save = saveButton(*frame);
        ASSERT_TRUE(save) << c.name;
        EXPECT_FALSE(save->isEnabled()) << c.name << ": nothing changed yet";
        c.change(*frame->editor());
        EXPECT_TRUE(save->isEnabled()) << c.name;
        // Saving writes the macro back into the snippet and also clears the selected token in the
        // sheets model. The editor is not touched after this point.
        save->click();
        EXPECT_EQ(s->plainText(), QString::fromUtf8(c.saved)) << c.name;
        EXPECT_FALSE(sheets2.selectedMacroTextAttachment()) << c.name << ": the sheet closes";
    }
}

TEST_F(MacroEditorsWidgetTest, aClearedRecorderSavesNothing)
{
    // An empty value together with code and modFlags describes a key combination, so the editor
    // must open in combination mode with the recorder filled.
    JtSnippet* s = snippet(QStringLiteral("%specialKey:value=:code=8:modFlags=1048576:specialKey%"));
    auto frame = openFrame(s);
    auto& view = static_cast<KeyMacroEditorView&>(*frame->editor());
    EXPECT_TRUE(view.combinationMode()->isChecked());
    // 1 << 20 equals 1048576, the modFlags number in the macro text above.
    EXPECT_EQ(view.recorder()->value(), (KeyboardShortcut{8, 1 << 20}));
    // The side button empties the recorder. An empty combination must neither enable Save nor
    // reach the model, so the macro string keeps code=8 as it was loaded.
    QTest::mouseClick(view.recorder()->recorder()->sideButton(), Qt::LeftButton);
    EXPECT_FALSE(view.recorder()->value());
    EXPECT_FALSE(saveButton(*frame)->isEnabled());
    EXPECT_EQ(view.model().macroString(), QStringLiteral("%specialKey:value=:code=8:modFlags=1048576:specialKey%"));
}

TEST_F(MacroEditorsWidgetTest, ctrlReturnSavesFromTheDefaultTextField)
{
    JtSnippet* s = snippet(QStringLiteral("%textfield:name=:default=:textfield%"));
    auto frame = openFrame(s);
    // Qt hands keyboard focus to a widget only in the active window; elsewhere setFocus is merely
    // remembered until the window is activated.
    QApplication::setActiveWindow(frame.get());
    auto& view = static_cast<TextFieldMacroEditorView&>(*frame->editor());
    QWidget* field = view.defaultTextField()->input();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("x"));
    // Sent to the text field itself, which would otherwise be free to treat Return as a line
    // break. The shortcut has to be caught before that, so the field still holds just "x" after
    // saving.
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(s->plainText(), QStringLiteral("%textfield:name=:default=x:textfield%"));
    EXPECT_EQ(qobject_cast<QPlainTextEdit*>(field)->toPlainText(), QStringLiteral("x")) << "no line break typed";
}

// Return in a field of the sheet must not press Cancel and drop what was just typed.
TEST_F(MacroEditorsWidgetTest, returnInTheSheetKeepsTheEditOpen)
{
    JtSnippet* s = snippet(QStringLiteral("%textfield:name=:default=:textfield%"));
    // Needed before the sheet is constructed, since the sheet's frame takes its editor from the
    // token under edit.
    editToken(s, 0);
    MacroEditorSheet sheet(services(), nullptr);
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    auto& view = static_cast<TextFieldMacroEditorView&>(*sheet.frame()->editor());
    QLineEdit* label = view.labelSection()->field();
    label->setFocus();
    QTest::keyClicks(label, QStringLiteral("Name"));
    // Plain Return must leave three things alone: the sheet stays visible, the token stays
    // selected and the typed label stays in the field.
    QTest::keyClick(label, Qt::Key_Return);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_NE(services().sheets.selectedMacroTextAttachment(), nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Name"));
    // The same key with Ctrl does save. It also proves that the label typed before the plain
    // Return was still pending and had not been dropped.
    QTest::keyClick(label, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(s->plainText(), QStringLiteral("%textfield:name=Name:default=:textfield%"));
}

TEST_F(MacroEditorsWidgetTest, replaceWithIsLeftOutOnceTheLabeledMacrosSectionIsChosen)
{
    titled(QStringLiteral("Other"), QStringLiteral("%textfield:name=city:default=:textfield%"));
    JtSnippet* s = snippet(QStringLiteral("%textfield:name=city:default=:textfield%"));
    // Starts in a category where the button is offered, so that its later disappearance is caused
    // by the change of category.
    navigation->setSelectedCategory(controller->fetchOrCreateCategory(CategoryType::AllSnippets));
    auto frame = openFrame(s);
    auto& view = static_cast<TextFieldMacroEditorView&>(*frame->editor());
    QToolButton* replaceWith = view.commands()->replaceWithButton();
    // isVisibleTo asks whether the button would show whenever the frame does, so the result does
    // not depend on the state of the frame's own window.
    EXPECT_TRUE(replaceWith->isVisibleTo(frame.get()));
    navigation->setSelectedCategory(controller->fetchOrCreateCategory(CategoryType::Macros));
    // Runs the event loop until the button is hidden, for up to 2000 ms, so the frame may react to
    // the category change later than at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !replaceWith->isVisibleTo(frame.get()); }, 2000));
}

TEST_F(MacroEditorsWidgetTest, theFrameShowsTheTypeOrExplainsAndKeepsTheEditorForTheSameType)
{
    // Built with nothing under edit: there is no type, but at least one label is present to
    // explain the empty frame.
    MacroEditorBaseView frame(services());
    EXPECT_FALSE(frame.shownType());
    EXPECT_FALSE(frame.findChildren<QLabel*>().isEmpty());
    // Setting the string is enough to drive the frame; no snippet is involved. A cursor macro has
    // a type but nothing to set, hence neither an editor nor a Save button.
    sheets2.setMacroStringBeingEdited(QStringLiteral("%cursor%"));
    EXPECT_EQ(frame.shownType(), MacroType::cursor);
    EXPECT_EQ(frame.editor(), nullptr);
    EXPECT_EQ(saveButton(frame), nullptr);
    sheets2.setMacroStringBeingEdited(QStringLiteral("%textfield:name=a:default=:textfield%"));
    // Kept as a raw pointer to compare identity after the next change. Going from label "a" to "b"
    // must reload this same widget, not replace it.
    QWidget* editor = frame.editor();
    EXPECT_GE(editor->minimumHeight(), 300);
    sheets2.setMacroStringBeingEdited(QStringLiteral("%textfield:name=b:default=:textfield%"));
    EXPECT_EQ(frame.editor(), editor) << "the same type keeps its editor";
    EXPECT_EQ(static_cast<TextFieldMacroEditorView*>(editor)->labelSection()->field()->text(), QStringLiteral("b"));
    // Text that does not parse as a macro takes the frame back to having no type.
    sheets2.setMacroStringBeingEdited(QStringLiteral("no macro"));
    EXPECT_FALSE(frame.shownType());
}

TEST_F(MacroEditorsWidgetTest, picturesOfEachEditor)
{
    // Content for the editors to show: the label "city" is already in use, and the snippet below
    // supplies the abbreviation that the snippet picture refers to.
    snippet(QStringLiteral("%textfield:name=city:default=:textfield% %textfield:name=city:default=:textfield%"));
    JtSnippet* other = titled(QStringLiteral("Signature"), QStringLiteral("Kind regards"));
    other->setAbbreviation(QStringLiteral("sig"));
    settings->setAutoPasteIsEnabled(false);
    // name becomes the name of the saved picture. prepare runs after the palette is set and may
    // type into the editor; rows that need no input pass an empty function, because it is called
    // without a check.
    struct Picture {
        const char* name;
        const char* text;
        std::function<void(QWidget&)> prepare;
        bool dark;
    };
    const Picture pictures[] = {
        {"macro-editor-text-field", "%textfield:name=:default=:textfield%",
         [](QWidget& editor) {
             auto& view = static_cast<TextFieldMacroEditorView&>(editor);
             QTest::keyClicks(view.labelSection()->field(), QStringLiteral("city"));
             QTest::keyClicks(view.defaultTextField()->input(), QStringLiteral("Perth"));
         },
         false},
        {"macro-editor-text-field-dark", "%textfield:name=:default=:textfield%",
         [](QWidget& editor) {
             QTest::keyClicks(static_cast<TextFieldMacroEditorView&>(editor).labelSection()->field(),
                              QStringLiteral("city"));
         },
         true},
        {"macro-editor-clipboard", "%clipboard%", [](QWidget&) {}, false},
        {"macro-editor-snippet", "%snippet:abbreviation=sig:snippet%", [](QWidget&) {}, false},
        {"macro-editor-key", "%specialKey:value=return:specialKey%", [](QWidget&) {}, false},
        {"macro-editor-key-combination-dark", "%specialKey:value=:code=8:modFlags=1048576:specialKey%",
         [](QWidget&) {}, true},
    };
    for (const Picture& p : pictures) {
        auto frame = openFrame(snippet(QString::fromUtf8(p.text)));
        frame->setPalette(p.dark ? QuilletTest::darkPalette() : QuilletTest::lightPalette());
        // Has the background painted from the palette set just above, so light and dark pictures
        // differ in their ground as well as in their text.
        frame->setAutoFillBackground(true);
        p.prepare(*frame->editor());
        // Delivers pending layout, palette and paint events, so the picture shows the typed text
        // and the new colours.
        QApplication::processEvents();
        QuilletTest::savePicture(*frame, QString::fromUtf8(p.name));
    }
    MacroEditorBaseView empty(services());
    // The last pass of the loop left its token selected. Clearing the selection brings the frame
    // to its empty state before the picture is taken.
    sheets2.setSelectedMacroTextAttachment(nullptr);
    empty.resize(480, 320);
    empty.setAutoFillBackground(true);
    empty.show();
    QuilletTest::savePicture(empty, QStringLiteral("macro-editor-none"));
}

TEST_F(MacroEditorsWidgetTest, theLabeledMacroListEditsTheChosenRowAndPictured)
{
    // "city" occurs twice in different spellings, with and without a default argument, to show
    // that the list merges macros by label.
    titled(QStringLiteral("Letter"),
           QStringLiteral("%textfield:name=city:default=:textfield% %date:name=sent:date% %textfield:name=city:textfield%"));
    titled(QStringLiteral("Memo"), QStringLiteral("%options:name=size:name0=S:name1=M:options%"));
    MacroListView list(services());
    list.resize(300, 360);
    list.show();
    QTreeWidget* tree = list.list();
    // The top-level rows are groups: row 1 holds the text field labels and row 2 the option lists.
    // The fixed indexes below rely on that order.
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    QTreeWidgetItem* city = tree->topLevelItem(1)->child(0);
    ASSERT_TRUE(city);
    EXPECT_EQ(city->text(0), QStringLiteral("city"));
    // The second column counts the uses of the label: the two "city" macros make one row with 2.
    EXPECT_EQ(city->text(1), QStringLiteral("2"));
    tree->setCurrentItem(city);
    // Selecting a row puts a macro string under edit, namely that of the first labeled text field
    // the interpreter reports.
    EXPECT_EQ(sheets2.macroStringBeingEdited(), interpreter.labeledMacros(MacroType::textField).first().macroString);
    QuilletTest::savePicture(list, QStringLiteral("labeled-macro-list"));
    list.setPalette(QuilletTest::darkPalette());
    QApplication::processEvents();
    QuilletTest::savePicture(list, QStringLiteral("labeled-macro-list-dark"));
    // Upper case must still match the label "size". Filtering removes child rows but keeps the
    // groups, so row 2 is still at index 2 while row 1 is empty; the city item must not be used
    // from here on.
    QTest::keyClicks(list.searchField(), QStringLiteral("SIZE"));
    EXPECT_EQ(tree->topLevelItem(1)->childCount(), 0);
    EXPECT_EQ(tree->topLevelItem(2)->childCount(), 1);
}

} // namespace

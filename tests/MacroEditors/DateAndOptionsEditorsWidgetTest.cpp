/*
 * Works the options and date macro editors with keys, clicks and menus, and compares the macro
 * text they produce. A test puts a macro into a snippet, and openFrame() selects that token and
 * shows the frame with the editor for it. Edits show first in the editor's model and reach the
 * snippet when the frame saves, so checks before a save read the model and checks after it read
 * the snippet. One test renders the editors in light and dark palettes for pictures.
 */
#include "MacroEditorsFixture.h"

#include "Quillet/MacroEditors/DateFormatTokenField.h"
#include "Quillet/MacroEditors/DateMacroEditorModel.h"
#include "Quillet/MacroEditors/DateMacroEditorView.h"
#include "Quillet/MacroEditors/LabeledMacroEditorLabelEditSectionView.h"
#include "Quillet/MacroEditors/MacroEditorBaseView.h"
#include "Quillet/MacroEditors/OptionsMacroEditorModel.h"
#include "Quillet/MacroEditors/OptionsMacroEditorView.h"
#include "Quillet/Navigation/SheetsModel2.h"
#include "tests/support/WidgetPictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Quillet;

namespace {

class DateAndOptionsEditorsWidgetTest : public QuilletTest::MacroEditorsFixture {
protected:
    std::unique_ptr<MacroEditorBaseView> openFrame(JtSnippet* s)
    {
        // The token is chosen before the frame is made, so the frame comes up with the right
        // editor and the tests can ask for editor() at once.
        editToken(s);
        auto frame = std::make_unique<MacroEditorBaseView>(services());
        frame->resize(560, 640);
        // The frame has to be shown, because isVisible() is false for every child of a hidden
        // window and several tests check it.
        frame->show();
        return frame;
    }
    static QPushButton* saveButton(QWidget& frame)
    {
        // Only the start of the label is compared, so more words may follow "Save". The result is
        // null when there is no such button.
        for (QPushButton* button : frame.findChildren<QPushButton*>())
            if (button->text().startsWith(QStringLiteral("Save")))
                return button;
        return nullptr;
    }
    static QToolButton* namedButton(QWidget& view, const QString& name)
    {
        // Looks buttons up by the name that assistive tools read out, so a button without that
        // name is not found.
        for (QToolButton* button : view.findChildren<QToolButton*>())
            if (button->accessibleName() == name)
                return button;
        return nullptr;
    }
    // Chooses an item of a menu made for the occasion, which goes afterwards.
    static void trigger(QMenu* menu, const QString& title)
    {
        ASSERT_TRUE(menu);
        choose(*menu, title);
        // The menu is deleted even when choose() fails, since a failed assertion there returns
        // from choose() alone.
        delete menu;
    }
    static void choose(QMenu& menu, const QString& title)
    {
        for (QAction* action : menu.actions())
            if (action->text() == title) {
                // Triggering a disabled action does nothing in Qt, so without this check a greyed
                // item would only show up later as a puzzling wrong result.
                ASSERT_TRUE(action->isEnabled()) << title.toStdString();
                action->trigger();
                return;
            }
        FAIL() << "no menu item " << title.toStdString();
    }
};

TEST_F(DateAndOptionsEditorsWidgetTest, anOptionsMacroEditedInTheListGivesExactlyTheExpectedMacro)
{
    JtSnippet* s = snippet(QStringLiteral("Size: %options:name=:default=0:name0=option 1:name1=option 2:options%"));
    auto frame = openFrame(s);
    auto* view = dynamic_cast<OptionsMacroEditorView*>(frame->editor());
    ASSERT_TRUE(view);
    OptionsListWidget* list = view->optionList();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_FALSE(view->typePicker()->isVisible()) << "one choice: no type";

    namedButton(*view, QStringLiteral("Add"))->click();
    ASSERT_EQ(list->count(), 3);
    list->item(2)->setText(QStringLiteral("Large"));
    // Row 0 is "option 1", the default. Once it is gone "option 2" takes its row, and must not
    // take over the check mark that stood there.
    trigger(view->makeOptionMenu(0, view), QStringLiteral("Remove"));
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("option 2"));
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked) << "the mark went with its option";
    EXPECT_FALSE(view->model().macroString().contains(QStringLiteral("default"))) << "and the default with it";

    // "Large" dragged above "option 2".
    list->setCurrentRow(1);
    // Row 1 is "Large". The drop point lies one pixel below the top edge of row 0, which means
    // above that row and not onto it.
    list->dropSelectedRowsAt(list->visualRect(list->model()->index(0, 0)).topLeft() + QPoint(4, 1));
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Large"));
    trigger(view->makeOptionMenu(1, view), QStringLiteral("Default"));
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);

    view->multipleChoiceToggle()->click();
    EXPECT_TRUE(view->typePicker()->isVisible());
    EXPECT_TRUE(view->separatorField()->isVisible());
    // Selects what the field holds, so that the typed separator replaces it instead of being added
    // to it.
    QTest::keyClick(view->separatorField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(view->separatorField(), QStringLiteral(" / "));
    // With multiple choice on, a second check mark joins the first and does not move it. Rows 0
    // and 1 are then both marked, which gives default=0,1 below.
    list->item(0)->setCheckState(Qt::Checked);
    QTest::keyClicks(view->labelSection()->field(), QStringLiteral("size"));

    QPushButton* save = saveButton(*frame);
    ASSERT_TRUE(save && save->isEnabled());
    save->click();
    // The options are numbered afresh by their place in the list: "Large", added last but dragged
    // to the top, is name0. The spaces around the slash are kept in the separator.
    EXPECT_EQ(s->plainText(), QStringLiteral("Size: %options:separator= / :multiple=1:default=0,1:name=size:"
                                             "name0=Large:name1=option 2:options%"))
        << s->plainText().toStdString();
}

TEST_F(DateAndOptionsEditorsWidgetTest, aCustomDateFormatIsEditedThroughChipsAndTyping)
{
    JtSnippet* s = snippet(QStringLiteral("On %date:dateLength=short:timeLength=none:math=0:mathType=days:showPicker=0:date%"));
    auto frame = openFrame(s);
    auto* view = dynamic_cast<DateMacroEditorView*>(frame->editor());
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->customDateEditor()->isVisible());
    view->datePicker()->setFocus();
    // One step up from the short format is the custom one, which starts without any pattern.
    QTest::keyClick(view->datePicker(), Qt::Key_Up);
    EXPECT_EQ(view->model().selectedDateFormat(), DateAndTimeMacroDateFormat::custom);
    EXPECT_TRUE(view->customDateEditor()->isVisible());
    EXPECT_TRUE(view->emptyFormatWarning()->isVisible());
    QPushButton* save = saveButton(*frame);
    EXPECT_FALSE(save->isEnabled()) << "an empty custom format is not saved";

    DateFormatTokenEditor* editor = view->customDateEditor();
    DateFormatTokenField* field = editor->field();
    QMenu* add = editor->addButton()->menu();
    ASSERT_TRUE(add);
    choose(*add, QStringLiteral("Day"));
    // The test does not fix which pattern the menu inserts. It reads it from the model and builds
    // the later expectations from it.
    const QString day = view->model().customDateFormat();
    ASSERT_TRUE(day.startsWith(u'%')) << "the day group's first pattern";
    // Patterns begin with a percent sign, so a typed one could be taken for the start of a chip.
    // Only the dot gets through.
    QTest::keyClicks(field, QStringLiteral(".%"));
    EXPECT_EQ(view->model().customDateFormat(), day + u'.') << "the percent sign is refused";
    choose(*add, QStringLiteral("Month"));
    // Backspace takes back the space and Return adds nothing, so the typed x and colon are what
    // remains, and they read x%1111 in the format.
    QTest::keyClicks(field, QStringLiteral("x: "));
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Return);
    // The elements are now the day chip, the dot and the month chip, so index 2 is the month.
    const QString month = field->model().elements().at(2).text;
    EXPECT_EQ(view->model().customDateFormat(), day + u'.' + month + QStringLiteral("x%1111"));

    // The first chip's menu changes that chip alone.
    QMenu* chipMenu = field->makeTokenMenu(0, field);
    ASSERT_TRUE(chipMenu);
    const QList<FormatTokenChoice> choices = field->model().choicesFor(0);
    ASSERT_GE(choices.size(), 2);
    // Picks a choice that differs from the present pattern, as otherwise the change could not be
    // seen.
    const FormatTokenChoice other = choices.at(0).pattern == day ? choices.at(1) : choices.at(0);
    trigger(chipMenu, other.example);
    EXPECT_EQ(view->model().customDateFormat(), other.pattern + u'.' + month + QStringLiteral("x%1111"));
    // From the start, one step right passes the whole first chip, so Delete takes the dot after it
    // and leaves both chips as they are.
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClick(field, Qt::Key_Right);
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(view->model().customDateFormat(), other.pattern + month + QStringLiteral("x%1111"));

    QMimeData dropped;
    // The text offered looks like a proper pattern, so it is not refused for what it contains.
    dropped.setText(QStringLiteral("%dd"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    EXPECT_FALSE(enter.isAccepted()) << "nothing is dropped into the field";
    EXPECT_FALSE(field->acceptDrops());

    EXPECT_TRUE(save->isEnabled());
    save->click();
    QString stored = other.pattern + month + QStringLiteral("x%1111");
    // Percent signs mark the beginning and end of a macro in the snippet's text, so those of the
    // format are stored in this written-out form.
    stored.replace(u'%', QStringLiteral("(!(percent)!)"));
    EXPECT_EQ(s->plainText(), QStringLiteral("On %date:dateFormat=") + stored +
                                  QStringLiteral(":dateLength=custom:timeLength=none:math=0:mathType=days:showPicker=0:date%"));
}

TEST_F(DateAndOptionsEditorsWidgetTest, anotherDateMacroLoadedShowsInTheFieldBeforeTheNextKeystroke)
{
    JtSnippet* s = snippet(QStringLiteral("%date:dateLength=custom:dateFormat=(!(percent)!)dd:timeLength=none:date% "
                                          "%date:dateLength=custom:dateFormat=(!(percent)!)yyyy:timeLength=none:date%"));
    auto frame = openFrame(s);
    auto* view = dynamic_cast<DateMacroEditorView*>(frame->editor());
    ASSERT_TRUE(view);
    DateFormatTokenField* field = view->customDateEditor()->field();
    EXPECT_EQ(field->model().format(), QStringLiteral("%dd"));
    // Moves on to the second macro of the same snippet while the frame stays open.
    editToken(s, 1);
    ASSERT_EQ(frame->editor(), view) << "the same editor reads the other macro";
    // The keys follow with no other step in between. A field that still held the first macro would
    // give "%dd!" here and write it into the second.
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, QStringLiteral("!"));
    EXPECT_EQ(view->model().customDateFormat(), QStringLiteral("%yyyy!"));
}

TEST_F(DateAndOptionsEditorsWidgetTest, picturesOfBothEditorsAndTheTokenField)
{
    struct Picture {
        const char* name;
        const char* text;
        bool dark;
    };
    // The date formats use the stored form of the percent sign, as these texts go into a snippet.
    // The token field further down is given its format directly, with plain percent signs.
    const Picture pictures[] = {
        {"macro-editor-options", "%options:name=size:default=1:name0=Small:name1=Medium:name2=:options%", false},
        {"macro-editor-options-multiple-dark",
         "%options:name=toppings:multiple=1:choiceType=0:separator= and :default=0,2:name0=Cheese:name1=Ham:name2=Olives:options%",
         true},
        {"macro-editor-date-custom",
         "%date:name=due:dateLength=custom:dateFormat=(!(percent)!)EEEE, (!(percent)!)d. (!(percent)!)MMMM:"
         "timeLength=custom:timeFormat=(!(percent)!)HH(!(percent)!)1111(!(percent)!)mm:math=-2:mathType=days:showPicker=0:date%",
         false},
        {"macro-editor-date-dark", "%date:dateLength=long:timeLength=short:math=3:mathType=hours:showPicker=1:date%", true},
    };
    for (const Picture& p : pictures) {
        auto frame = openFrame(snippet(QString::fromUtf8(p.text)));
        frame->setPalette(p.dark ? QuilletTest::darkPalette() : QuilletTest::lightPalette());
        frame->setAutoFillBackground(true);
        // Gives the options pictures a selected row. The date editor has no such list, so the cast
        // is null and this is skipped.
        if (auto* options = dynamic_cast<OptionsMacroEditorView*>(frame->editor()))
            options->optionList()->setCurrentRow(1);
        // Pending layout and paint events have to run first, or the picture could show the frame
        // half laid out.
        QApplication::processEvents();
        QuilletTest::savePicture(*frame, QString::fromUtf8(p.name));
    }
    for (const bool dark : {false, true}) {
        // This editor stands alone, without a frame or a snippet, and gets its format straight
        // through its model.
        DateFormatTokenEditor editor(interpreter, CustomFormatType::date);
        editor.setPalette(dark ? QuilletTest::darkPalette() : QuilletTest::lightPalette());
        editor.setAutoFillBackground(true);
        // Four patterns with plain text between and after them, including an emoji and an
        // apostrophe, so chips and ordinary characters are seen side by side.
        editor.model().setFormat(QStringLiteral("%EEEE, %dd.%MM.%yyyy 😀 o'clock"));
        editor.resize(460, editor.sizeHint().height() + 8);
        editor.show();
        editor.field()->setFocus();
        QApplication::processEvents();
        QuilletTest::savePicture(editor, dark ? QStringLiteral("date-format-token-field-dark")
                                              : QStringLiteral("date-format-token-field"));
    }
}

} // namespace

namespace {
TEST_F(DateAndOptionsEditorsWidgetTest, optionsAreRenamedInPlaceFromTheKeyboard)
{
    JtSnippet* s = snippet(QStringLiteral("%options:name=:default=0:name0=option 1:name1=option 2:options%"));
    auto frame = openFrame(s);
    auto* view = dynamic_cast<OptionsMacroEditorView*>(frame->editor());
    ASSERT_TRUE(view);
    OptionsListWidget* list = view->optionList();
    // Makes the first row current, since F2 opens the editor of the current row.
    QTest::keyClick(list, Qt::Key_Home);
    for (const QString& option : {QStringLiteral("Small"), QStringLiteral("Large")}) {
        QTest::keyClick(list, Qt::Key_F2);
        // The editor just opened; a closed one may linger until the event loop deletes it.
        QLineEdit* editor = nullptr;
        for (QLineEdit* open : list->viewport()->findChildren<QLineEdit*>())
            if (open->isVisible())
                editor = open;
        ASSERT_TRUE(editor) << option.toStdString();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, option);
        QTest::keyClick(editor, Qt::Key_Return);
        // The next key may come before the editor has handed its text over.
        QTest::keyClick(editor, Qt::Key_Down);
        // Down was sent to the closing row editor, yet the list must have moved on to the second
        // row by the next round. Otherwise F2 would open the first option again and "Large" would
        // overwrite "Small".
        QApplication::processEvents();
    }
    EXPECT_EQ(view->model().options(), (QStringList{QStringLiteral("Small"), QStringLiteral("Large")}));
}

// Keys typed quickly arrive together: the save that follows a rename in place must carry it,
// whether Return ended the rename first or the row editor is still open.
TEST_F(DateAndOptionsEditorsWidgetTest, aRenameInPlaceSavedAtOnceIsKept)
{
    const struct {
        const char* name;
        // Decides whether Return closes the row editor before the save or the save finds it still
        // open.
        bool returnFirst;
    } cases[] = {{"Return, then Ctrl+Return", true}, {"Ctrl+Return in the row editor", false}};
    for (const auto& endings : cases) {
        JtSnippet* s = snippet(QStringLiteral("%options:name=:default=0:name0=option 1:name1=option 2:options%"));
        auto frame = openFrame(s);
        // Qt reports a focus widget only for the active window, and this test finds both the row
        // editor and the target of the save keys that way.
        QApplication::setActiveWindow(frame.get());
        auto* view = dynamic_cast<OptionsMacroEditorView*>(frame->editor());
        ASSERT_TRUE(view);
        OptionsListWidget* list = view->optionList();
        list->setFocus();
        // Goes to the last row, so "option 2" is the one renamed and name1 the field that has to
        // change.
        QTest::keyClick(list, Qt::Key_End);
        QTest::keyClick(list, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor && list->viewport()->isAncestorOf(editor)) << endings.name;
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("Large"));
        // No event loop turn between the keys, as when they come in one batch from the server.
        if (endings.returnFirst)
            QTest::keyClick(editor, Qt::Key_Return);
        // Sent to whatever has the focus, as a real key would be: still the row editor in the
        // second case, and wherever Return left the focus in the first.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
        // Read before any events are processed, so the save itself must have taken the new name in
        // and cannot have left it for later.
        EXPECT_EQ(s->plainText().toStdString(), "%options:name=:default=0:name0=option 1:name1=Large:options%")
            << endings.name;
        // Lets work left over from the closed row editor run while the frame still exists.
        QApplication::processEvents();
    }
}
} // namespace

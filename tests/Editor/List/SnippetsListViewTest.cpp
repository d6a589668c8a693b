/*
 * Drives the snippet list the way a user does, with mouse, keyboard, hover and drag events, and
 * checks what is selected, edited, painted and stored. The navigation model holds the selection,
 * an inline editor lays its fields over one row, and the delegate paints what those fields leave
 * uncovered; the tests watch that the three agree. Places to click come from the model's row for a
 * snippet and the list's rectangle for that row. Where focus or events sent to the window matter,
 * a test first waits until the window is exposed.
 */
#include "Quillet/Editor/List/SnippetsListView.h"

#include "Platform/Symbols/Contrast.h"
#include "Quillet/Editor/List/SnippetListItemEditor.h"
#include "Quillet/Editor/Menus/SnippetDragPayload.h"
#include "Quillet/ImportExport/SnippetExportFile.h"
#include "SnippetsListFixture.h"
#include "tests/support/WidgetPictures.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QHelpEvent>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>
#include <QAction>
#include "Quillet/Editor/List/SnippetListItemDelegate.h"
#include <QListView>
#include <QMimeData>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QFileInfo>
#include <QWindow>

namespace {

using Quillet::CategoryType;
using Quillet::JtSnippet;
using Quillet::SnippetsListView;

// Drags of a platform without drag and drop end at once, their QDrag deleted later.
struct DragCounter : QObject {
    // Installed on the application, this sees the events of all its objects. The cast still works
    // because a deferred delete arrives before destruction begins, and returning false lets the
    // event go on, so the drag is deleted as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::DeferredDelete && qobject_cast<QDrag*>(watched))
            ++count;
        return false;
    }
    // The type of a Qt container's size, to which a test adds it.
    qsizetype count = 0;
};

// Work lists Greeting, Letterhead and Signature; Address is in no folder and Old note is in the
// trash. Tests use Address as the snippet that a list of Work does not show.
class SnippetsListViewTest : public QuilletTest::SnippetsListFixture {
protected:
    void SetUp() override
    {
        SnippetsListFixture::SetUp();
        // The footer texts and the use count of 1234 are written by locale, so it is fixed for the
        // pictures and the comparisons.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        settings->setSnippetsSortOption(Quillet::SnippetSortOption::title);
        settings->setAscendingSnippetSortation(true);
        work = folder(QStringLiteral("Work"));
        greeting = titled(QStringLiteral("Greeting"), QStringLiteral("Hello, world"), work);
        greeting->setAbbreviation(QStringLiteral("hw"));
        greeting->setUseCount(1234);
        signature = titled(QStringLiteral("Signature"), QStringLiteral("Best regards"), work);
        signature->setAbbreviation(QStringLiteral("sig"));
        address = titled(QStringLiteral("Address"), QStringLiteral("1 Main Street"));
        // Made with snippet() because it needs another type, so its title and folder are given by
        // hand. It gets no abbreviation, which a later test relies on.
        formatted = snippet(QStringLiteral("Bold words"), Quillet::SnippetType::formatted);
        formatted->setTitleIsCustom(true);
        formatted->setTitle(QStringLiteral("Letterhead"));
        formatted->setCategory(work);
        old = titled(QStringLiteral("Old note"), QStringLiteral("gone"), work);
        controller->moveSnippetsToTrash({old});
        ASSERT_FALSE(context->save()); // no error
    }
    // Gives a shown list of one entry, owned by the caller. It works with the fixture's services
    // and counts its beeps in the fixture, so it must not outlive the test. The fixed size keeps
    // the pictures and the row positions comparable, and without show() the checks of visibility
    // and focus would fail.
    std::unique_ptr<SnippetsListView> makeView(Quillet::JtCategory* entry)
    {
        auto view = std::make_unique<SnippetsListView>(
            SnippetsListView::Services{listServices(), *controller, [this] { ++beeps; }}, entry);
        view->resize(380, 320);
        view->show();
        return view;
    }
    // A point in the viewport's coordinates, ready for mouse events sent there. The snippet must
    // be listed: otherwise its row is -1 and the rectangle of the invalid index is empty.
    QPoint centreOf(SnippetsListView& view, JtSnippet* s)
    {
        return view.listView().visualRect(view.model().index(view.model().rowOf(s))).center();
    }
    // Sets the seven roles listed here; the tests put the palette on the whole application and
    // take it off again.
    static QPalette darkPalette()
    {
        QPalette dark;
        for (auto [role, color] : {std::pair{QPalette::Window, QColor(40, 40, 40)},
                                   {QPalette::Base, QColor(30, 30, 30)},
                                   {QPalette::Text, QColor(235, 235, 235)},
                                   {QPalette::WindowText, QColor(235, 235, 235)},
                                   {QPalette::Highlight, QColor(40, 90, 170)},
                                   {QPalette::HighlightedText, QColor(255, 255, 255)},
                                   {QPalette::PlaceholderText, QColor(150, 150, 150)}})
            dark.setColor(role, color);
        return dark;
    }
    // Creates the folder if needed and adds the .png ending to the name. A picture that cannot be
    // written fails the test, but what it shows is not compared with anything.
    void savePicture(QWidget& widget, const QString& name)
    {
        QDir().mkpath(QStringLiteral(QUILLET_PICTURES_DIR));
        EXPECT_TRUE(
            widget.grab().save(QStringLiteral(QUILLET_PICTURES_DIR "/") + name + QStringLiteral(".png")));
    }

    // The selected row's text reads on the selection as the list draws it.
    static void expectTheSelectionReads(SnippetsListView& view, JtSnippet* selected)
    {
        QListView& list = view.listView();
        const QRect row = list.visualRect(view.model().index(view.model().rowOf(selected)));
        // The background is read from the painted row because a style may draw a selection in a
        // colour other than the palette's. The colour shown most in a row is its background, as
        // letters cover less of it.
        const QColor background = QuilletTest::mostShownColour(*list.viewport(), row);
        EXPECT_GE(Platform::Contrast::ratio(background, list.palette().color(QPalette::HighlightedText)),
                  Platform::Contrast::textMinimum)
            << background.name().toStdString();
    }

    Quillet::JtCategory* work = nullptr;
    JtSnippet *greeting = nullptr, *signature = nullptr, *address = nullptr, *formatted = nullptr,
              *old = nullptr;
    int beeps = 0;
};

// Each block ends the life of its views before the next begins, so one list's search or palette
// does not reach another picture.
TEST_F(SnippetsListViewTest, picturesOfTheListWithOneRowSelected)
{
    // Set before any list exists: a new list has to take its selection from the navigation model
    // when it is made.
    navigation->setSelectedSnippets({signature});
    {
        auto view = makeView(fixedEntry(CategoryType::AllSnippets));
        EXPECT_EQ(view->listView().selectionModel()->selectedRows().size(), 1);
        savePicture(*view, QStringLiteral("snippet-list-all-snippets"));
        expectTheSelectionReads(*view, signature);
    }
    {
        auto view = makeView(work);
        // Greeting, Signature and Letterhead each have an e. Old note has one too but is in the
        // trash, so the count is 3.
        view->searchField().setText(QStringLiteral("e"));
        EXPECT_TRUE(view->footer().isVisible());
        EXPECT_EQ(view->footer().text(), QStringLiteral("3 results for “e” in “Work”"));
        savePicture(*view, QStringLiteral("snippet-list-folder-search"));
        // The search text is kept in the settings, and the lists made below would start filtered
        // by it.
        view->searchField().clear();
    }
    const QPalette before = QApplication::palette();
    // The palette belongs to the application, so it is set before the lists that should use it are
    // made and put back once they are gone.
    QApplication::setPalette(darkPalette());
    {
        auto view = makeView(fixedEntry(CategoryType::Trash));
        savePicture(*view, QStringLiteral("snippet-list-trash-dark"));
        auto all = makeView(fixedEntry(CategoryType::AllSnippets));
        savePicture(*all, QStringLiteral("snippet-list-all-snippets-dark"));
        expectTheSelectionReads(*all, signature);
    }
    QApplication::setPalette(before);
}

// The rows while a title and while an abbreviation is edited, in both palettes, and a title of
// 500 characters: each text once, in its row.
TEST_F(SnippetsListViewTest, picturesOfTheInlineFields)
{
    // Serves twice: as the light palette of the first round and as what is restored afterwards.
    const QPalette before = QApplication::palette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? darkPalette() : before);
        const QString suffix = dark ? QStringLiteral("-dark") : QString();
        auto view = makeView(fixedEntry(CategoryType::AllSnippets));
        // A window not yet exposed may not take the keyboard focus, which the next checks require.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->windowHandle()));
        navigation->setSelectedSnippets({signature});
        view->editTitle(signature);
        ASSERT_TRUE(view->inlineEditor().titleField()->hasFocus());
        // Puts the caret at the end without selecting. Were the whole title still selected, the
        // typing would replace it and not make "Signature line".
        view->inlineEditor().titleField()->end(false);
        QTest::keyClicks(view->inlineEditor().titleField(), QStringLiteral(" line"));
        savePicture(*view, QStringLiteral("snippet-list-editing-title") + suffix);
        // Gives the title back, so the dark round starts from "Signature" again.
        QTest::keyClick(view->inlineEditor().titleField(), Qt::Key_Escape);

        view->editAbbreviation(greeting);
        QLineEdit* abbreviation = view->inlineEditor().abbreviationField();
        ASSERT_TRUE(abbreviation->hasFocus());
        abbreviation->end(false);
        // The field now holds "hwello", longer than the stored "hw", which shows the capsule
        // around a growing text.
        QTest::keyClicks(abbreviation, QStringLiteral("ello"));
        // The field's text reads on its capsule in both palettes.
        EXPECT_GE(Platform::Contrast::ratio(abbreviation->palette().color(QPalette::Text),
                                            abbreviation->palette().color(QPalette::Base)),
                  Platform::Contrast::textMinimum);
        savePicture(*view, QStringLiteral("snippet-list-editing-abbreviation") + suffix);
        QTest::keyClick(abbreviation, Qt::Key_Escape);
    }
    QApplication::setPalette(before);

    // The phrase has 18 characters; 28 of them make 504, cut to 500. The change is processed, as a
    // list made next should show the long title.
    greeting->setTitle(QString(QStringLiteral("A very long title ")).repeated(28).left(500));
    context->processPendingChanges();
    auto view = makeView(work);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->windowHandle()));
    // Hovering first gives a picture of the long title as the row paints it; the second picture
    // has the title field over it.
    QTest::mouseMove(view->listView().viewport(), centreOf(*view, greeting));
    savePicture(*view, QStringLiteral("snippet-list-long-title"));
    navigation->setSelectedSnippets({greeting});
    view->editTitle(greeting);
    savePicture(*view, QStringLiteral("snippet-list-long-title-editing"));
}

// The list mirrors the navigation model's selection where it can and changes it only through
// clicks.
TEST_F(SnippetsListViewTest, theSelectionIsTheNavigationModelsByIdentity)
{
    auto view = makeView(work);
    QItemSelectionModel& selection = *view->listView().selectionModel();
    // The list can select one of the two. It must not write that narrower selection back, or
    // Address would drop out of the navigation model without a click.
    navigation->setSelectedSnippets({greeting, address}); // address is not in this folder
    ASSERT_EQ(selection.selectedRows().size(), 1);
    EXPECT_EQ(view->model().snippetAt(selection.selectedRows().first().row()), greeting);
    EXPECT_EQ(navigation->selectedSnippets(), (QSet<JtSnippet*>{greeting, address}));

    // A plain click replaces the whole selection, including Address, which has no row here.
    QTest::mouseClick(view->listView().viewport(), Qt::LeftButton, Qt::NoModifier,
                      centreOf(*view, signature));
    EXPECT_EQ(navigation->selectedSnippets(), QSet<JtSnippet*>{signature});
    // With Control held, the clicked row joins the selection.
    QTest::mouseClick(view->listView().viewport(), Qt::LeftButton, Qt::ControlModifier,
                      centreOf(*view, greeting));
    EXPECT_EQ(navigation->selectedSnippets(), (QSet<JtSnippet*>{signature, greeting}));

    // A re-ordering keeps it.
    settings->setAscendingSnippetSortation(false);
    // Greeting goes from the first row to the last and Signature the other way. Both stay selected
    // because the selection goes by snippet and not by row number.
    EXPECT_EQ(selection.selectedRows().size(), 2);
    EXPECT_EQ(navigation->selectedSnippets(), (QSet<JtSnippet*>{signature, greeting}));
}

// Hovering brings up the abbreviation field alone; the title field needs a call to editTitle. Both
// lie over the row that editor.index() names.
TEST_F(SnippetsListViewTest, inlineFieldsOpenOnTheHoveredRowAndCommitBeforeClosing)
{
    auto view = makeView(work);
    Quillet::SnippetListItemEditor& editor = view->inlineEditor();
    EXPECT_FALSE(editor.abbreviationField()->isVisible());
    QTest::mouseMove(view->listView().viewport(), centreOf(*view, signature));
    ASSERT_TRUE(editor.abbreviationField()->isVisible());
    EXPECT_FALSE(editor.titleField()->isVisible());
    EXPECT_EQ(editor.abbreviationField()->text(), QStringLiteral("sig"));

    view->editTitle(signature);
    ASSERT_TRUE(editor.titleField()->isVisible());
    EXPECT_EQ(editor.titleField()->text(), QStringLiteral("Signature"));
    // The field is a separate widget placed over the list, so it is checked against the rectangle
    // of the row it edits.
    EXPECT_TRUE(
        view->listView().visualRect(editor.index()).contains(editor.titleField()->geometry().center()));
    editor.titleField()->end(false);
    QTest::keyClicks(editor.titleField(), QStringLiteral(" line"));
    // Stores what was typed without Return and without a change of focus. Code that is about to
    // close or switch lists can call this and lose nothing.
    view->commitPendingEdits();
    EXPECT_EQ(signature->title(), QStringLiteral("Signature line"));
    EXPECT_TRUE(signature->titleIsCustom());
}

// Rows that the model takes away (a search, an edit, a type change) leave the navigation's
// selection as it was: the detail keeps its snippet, and the rows come back selected.
TEST_F(SnippetsListViewTest, rowsTheModelTakesAwayStaySelected)
{
    // A way for a row to vanish while it is selected. takeAway gets the view because one case
    // types into its search field; the others change the snippet.
    struct Case {
        const char* name;
        CategoryType entry;
        const char* search;
        std::function<void(SnippetsListView&)> takeAway;
    };
    // The first search finds Greeting by its title alone, as its text is "Hello, world", so the
    // new title Hello drops the row. In the last case an x occurs in neither title nor text, and
    // Backspace brings the row back.
    const Case cases[] = {
        {"edited so that the search misses it", CategoryType::AllSnippets, "greet",
         [this](SnippetsListView&) { greeting->setTitle(QStringLiteral("Hello")); }},
        {"its type changed out of a type entry", CategoryType::PlainText, "",
         [this](SnippetsListView&) { greeting->setFormatted(Quillet::SnippetType::code); }},
        {"a search character typed and taken back", CategoryType::AllSnippets, "",
         [](SnippetsListView& view) {
             QTest::keyClick(&view.searchField(), Qt::Key_X);
             QTest::keyClick(&view.searchField(), Qt::Key_Backspace);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored before the view is made, so the list starts with this search.
        files.standard().setString(QStringLiteral("SnippetListSearchText"), QString::fromUtf8(c.search));
        auto view = makeView(fixedEntry(c.entry));
        ASSERT_GE(view->model().rowOf(greeting), 0);
        QTest::mouseClick(view->listView().viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(*view, greeting));
        ASSERT_EQ(navigation->selectedSnippets(), QSet<JtSnippet*>{greeting});
        c.takeAway(*view);
        // The model removes the row here. Qt then deselects it in the list, and this must not be
        // taken for the user's own deselecting.
        context->processPendingChanges();
        EXPECT_EQ(navigation->selectedSnippets(), QSet<JtSnippet*>{greeting});
        clock->advance(0.1); // a search prunes what it no longer lists; here it lists it again
        EXPECT_EQ(navigation->selectedSnippets(), QSet<JtSnippet*>{greeting});
        // The row may be listed or gone at this point. Where it is back, the list must show it
        // selected too, not just the navigation model.
        if (const int row = view->model().rowOf(greeting); row >= 0) {
            EXPECT_TRUE(view->listView().selectionModel()->isSelected(view->model().index(row)));
        }
        // The changes were never saved, so a rollback gives the next case the same Greeting. The
        // selection is cleared separately, as it is no part of the context.
        context->rollback();
        context->processPendingChanges();
        navigation->setSelectedSnippets({});
    }
}

// As a list behaves: a click selects; a click on the selected row's title, F2 or a double
// click edits it; Delete then goes to the list, and Escape gives the title back.
TEST_F(SnippetsListViewTest, aClickSelectsAndEditingTheTitleIsAsked)
{
    auto view = makeView(work);
    QWindow* window = view->windowHandle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QListView& list = view->listView();
    QLineEdit* title = view->inlineEditor().titleField();
    // Counts how often the Delete shortcut fires. Its context takes in the view's children, and so
    // also the title field, which has to claim the key for itself while it is edited.
    int deletes = 0;
    QAction trash;
    trash.setShortcut(QKeySequence(Qt::Key_Delete));
    trash.setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(&trash, &QAction::triggered, [&] { ++deletes; });
    view->addAction(&trash);
    // A point just inside the left end of the title. A click there puts the caret near the start
    // of the text, which leaves characters to its right for Delete to remove.
    const auto titleOf = [&](JtSnippet* s) {
        return view->inlineEditor().lineOf(view->model().index(view->model().rowOf(s))).title.topLeft() +
               QPoint(4, 6);
    };
    // The pointer moves first, as a real one would: hovering is what lays the inline editor on the
    // row that is then clicked.
    const auto click = [&](JtSnippet* s) {
        QTest::mouseMove(list.viewport(), titleOf(s));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, titleOf(s));
    };

    // The row was not selected before, so this click only selects it. The focus stays with the
    // list, and Delete reaches the action while the title is left as it was.
    click(signature);
    EXPECT_EQ(navigation->selectedSnippets(), QSet<JtSnippet*>{signature});
    EXPECT_FALSE(title->hasFocus());
    EXPECT_TRUE(list.hasFocus());
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(signature->title(), QStringLiteral("Signature"));

    // The title of the selected row: the field, the caret where the click was.
    click(signature);
    ASSERT_TRUE(title->hasFocus());
    // Opened by a click, the field has a caret and no selection, unlike the double click below.
    EXPECT_FALSE(title->hasSelectedText());
    QTest::keyClick(title, Qt::Key_Delete);
    QTest::keyClicks(title, QStringLiteral("XY"));
    EXPECT_NE(title->text(), QStringLiteral("Signature"));
    QTest::keyClick(title, Qt::Key_Escape);
    EXPECT_TRUE(list.hasFocus());
    EXPECT_FALSE(title->isVisible());
    EXPECT_EQ(title->text(), QStringLiteral("Signature"));
    EXPECT_EQ(signature->title(), QStringLiteral("Signature"));
    // Giving up must leave no trace: even writing the same title back would make the context
    // report changes.
    EXPECT_FALSE(context->hasChanges());

    // A double click on another row edits its title at once, all of it selected.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(*view, greeting));
    ASSERT_TRUE(title->hasFocus());
    EXPECT_EQ(title->selectedText(), QStringLiteral("Greeting"));
    QTest::keyClicks(title, QStringLiteral("Hello"));
    QTest::keyClick(title, Qt::Key_Return); // stores and leaves
    EXPECT_TRUE(list.hasFocus());
    EXPECT_EQ(greeting->title(), QStringLiteral("Hello"));
    EXPECT_EQ(navigation->selectedSnippets(), QSet<JtSnippet*>{greeting});

    // F2 on the current row.
    QTest::keyClick(&list, Qt::Key_F2);
    ASSERT_TRUE(title->hasFocus());
    EXPECT_EQ(title->text(), QStringLiteral("Hello"));

    // Escape in the abbreviation field gives back the stored abbreviation.
    QLineEdit* abbreviation = view->inlineEditor().abbreviationField();
    // The title field loses focus with its text unchanged, so the title stays Hello while the
    // abbreviation is edited.
    abbreviation->setFocus();
    abbreviation->selectAll();
    QTest::keyClicks(abbreviation, QStringLiteral("zz"));
    QTest::keyClick(abbreviation, Qt::Key_Escape);
    EXPECT_TRUE(list.hasFocus());
    EXPECT_EQ(abbreviation->text(), QStringLiteral("hw"));
    EXPECT_EQ(greeting->abbreviation(), QStringLiteral("hw"));
    // None of these clicks and keys may sound the beep that the view is given as a service.
    EXPECT_EQ(beeps, 0);
}

// While the pointer is over a row's type symbol a menu button takes its place and opens the
// row's menu.
TEST_F(SnippetsListViewTest, theMenuButtonShowsOverTheTypeSymbol)
{
    auto view = makeView(work);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->windowHandle()));
    // Lets the spy keep the signal's snippet argument and give it back as a JtSnippet pointer.
    qRegisterMetaType<JtSnippet*>();
    QSignalSpy asked(view.get(), &SnippetsListView::contextMenuRequested);
    Quillet::SnippetListItemEditor& editor = view->inlineEditor();
    QToolButton* button = editor.menuButton();
    QWidget* viewport = view->listView().viewport();
    const QModelIndex row = view->model().index(view->model().rowOf(signature));
    // The rectangles of the row's parts, in the viewport's coordinates: title, type symbol (badge)
    // and abbreviation.
    const Quillet::SnippetListItemDelegate::TitleLine line = editor.lineOf(row);

    // The pointer is in the right row but not over the symbol, which is not enough to bring up the
    // button.
    QTest::mouseMove(viewport, line.title.center());
    EXPECT_FALSE(button->isVisible());
    QTest::mouseMove(viewport, line.badge.center());
    ASSERT_TRUE(button->isVisible());
    // The button takes the exact place of the symbol, so nothing in the row shifts when it
    // appears.
    EXPECT_EQ(button->geometry(), line.badge);
    EXPECT_FALSE(button->icon().isNull());
    // An unchecked cast: it holds as long as the view installs a SnippetListItemDelegate on its
    // list.
    auto* delegate = static_cast<Quillet::SnippetListItemDelegate*>(view->listView().itemDelegate());
    EXPECT_TRUE(delegate->covered().badge); // the type symbol is not drawn under it
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().first().value<JtSnippet*>(), signature);

    // The button lies over the symbol and so has the pointer. Leaving is therefore told to the
    // button and not to the viewport, and the symbol must then be painted again.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_FALSE(button->isVisible());
    EXPECT_FALSE(delegate->covered().badge);
}

// A row leaves out what a field over it shows, the fields follow their row when the list
// re-orders, and a title too long for its row shows whole as the tool tip.
TEST_F(SnippetsListViewTest, eachTextIsDrawnOnceInTheRowsOwnPlace)
{
    auto view = makeView(work);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->windowHandle()));
    Quillet::SnippetListItemEditor& editor = view->inlineEditor();
    QListView& list = view->listView();
    auto* delegate = static_cast<Quillet::SnippetListItemDelegate*>(list.itemDelegate());
    // Looked up on every call, since an index taken before a re-ordering may name another row
    // afterwards.
    const auto rowOf = [&](JtSnippet* s) { return view->model().index(view->model().rowOf(s)); };
    // The row as the delegate alone paints it: whether anything but the background lies in `part`.
    const auto paintsIn = [&](JtSnippet* s, auto part) {
        const QModelIndex index = rowOf(s);
        QStyleOptionViewItem option;
        option.initFrom(list.viewport());
        option.font = list.font();
        option.rect = list.visualRect(index);
        QImage image(list.viewport()->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        delegate->paint(&painter, option, index);
        painter.end();
        // Cut to the image, because reading a pixel outside it gives no usable value.
        const QRect area = part(editor.lineOf(index)) & image.rect();
        const QRgb first = image.pixel(area.topLeft());
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.pixel(x, y) != first)
                    return true;
        return false;
    };
    const auto title = [](const Quillet::SnippetListItemDelegate::TitleLine& l) { return l.title; };
    const auto capsule = [](const Quillet::SnippetListItemDelegate::TitleLine& l) { return l.abbreviation; };

    // The starting point: with no field open both parts are painted. Without this, the checks for
    // empty places below could pass for a row that never draws them.
    ASSERT_TRUE(paintsIn(greeting, title));
    ASSERT_TRUE(paintsIn(greeting, capsule));
    view->editTitle(greeting);
    ASSERT_TRUE(editor.titleField()->hasFocus());
    // Editing the title brings the abbreviation field as well, so the delegate leaves out both.
    // The other rows are painted in full.
    EXPECT_FALSE(paintsIn(greeting, title));
    EXPECT_FALSE(paintsIn(greeting, capsule));
    EXPECT_TRUE(paintsIn(signature, title));

    // Re-ordered: the fields lie over their row in its new place.
    settings->setAscendingSnippetSortation(false);
    ASSERT_NE(rowOf(greeting).row(), 0);
    // The list lays its rows out later, when events run, so the fields are given time to follow.
    // The text after the check tells both heights if they never do.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const QRect row = list.visualRect(rowOf(greeting));
        return row.contains(editor.titleField()->geometry().center()) &&
               row.contains(editor.abbreviationField()->geometry().center());
    })) << list.visualRect(rowOf(greeting)).y() << " " << editor.titleField()->geometry().y();
    EXPECT_EQ(editor.index(), rowOf(greeting));
    QTest::keyClick(editor.titleField(), Qt::Key_Escape);
    EXPECT_TRUE(paintsIn(greeting, title));

    // Five characters a hundred times over: 500, far wider than the row.
    const QString longTitle = QString(QStringLiteral("Long ")).repeated(100);
    signature->setTitle(longTitle);
    context->processPendingChanges();
    const QModelIndex row = rowOf(signature);
    QStyleOptionViewItem option;
    option.initFrom(list.viewport());
    option.font = list.font();
    option.rect = list.visualRect(row);
    const QPoint at = editor.lineOf(row).title.center();
    // Handed straight to the delegate, so the test need not wait for the pointer to rest. The
    // event takes the point twice, within the viewport and on the screen.
    QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    EXPECT_TRUE(delegate->helpEvent(&help, &list, option, row));
    EXPECT_EQ(QToolTip::text(), longTitle);
    // The tip is shared by the whole application and would stay up into the next test.
    QToolTip::hideText();
}

// Asking for a snippet that is not listed does nothing. For a listed one the field opens even
// where there is no abbreviation yet, so that one can be given.
TEST_F(SnippetsListViewTest, changeAbbreviationOpensTheRowsField)
{
    auto view = makeView(work);
    view->editAbbreviation(address); // not listed here: nothing
    EXPECT_FALSE(view->inlineEditor().abbreviationField()->isVisible());
    view->editAbbreviation(formatted);
    Quillet::SnippetListItemEditor& editor = view->inlineEditor();
    ASSERT_TRUE(editor.model());
    EXPECT_EQ(editor.model()->snippet(), formatted);
    // Letterhead has no abbreviation and would normally show no field; this flag keeps it visible.
    // The field then holds a single space, not an empty text.
    EXPECT_TRUE(editor.model()->renderAbbreviationTextFieldAnyway());
    EXPECT_TRUE(editor.abbreviationField()->isVisible());
    EXPECT_EQ(editor.abbreviationField()->text(), QStringLiteral(" "));
}

// A drag carries the same snippets in two forms: their uuids under the program's own type, and one
// exported file each for other programs.
TEST_F(SnippetsListViewTest, rowsDragTheirSnippetsAndExportedFiles)
{
    auto view = makeView(work);
    navigation->setSelectedSnippets({greeting, signature});
    const std::unique_ptr<QMimeData> data = view->dragData();
    ASSERT_TRUE(data);
    // The selection is a set without order, so the order of the uuids comes from the list:
    // Greeting is above Signature.
    EXPECT_EQ(Quillet::SnippetDragPayload::uuids(data->data(Quillet::SnippetDragPayload::mimeType)),
              (QList<QString>{greeting->uuid(), signature->uuid()}));
    ASSERT_EQ(data->urls().size(), 2);
    const QList<Quillet::JtSnippet*> dragged{greeting, signature};
    for (qsizetype i = 0; i < 2; ++i) {
        const QFileInfo file(data->urls().at(i).toLocalFile());
        // The files must exist as soon as the data is made, because a receiver may open them
        // straight away.
        EXPECT_TRUE(file.isFile()) << file.filePath().toStdString();
        // The name is the snippet's title after cleaning, with the ending .quillet; the files
        // follow the order of the uuids.
        EXPECT_EQ(file.fileName(),
                  Quillet::SnippetExportFile::cleanedTitle(dragged.at(i)->title()) + QStringLiteral(".quillet"));
    }
}

// The row is dragged by its title; a click on the title of the selected row edits the title,
// and a drag inside the focused field selects text.
TEST_F(SnippetsListViewTest, theRowIsDraggedByItsTitleAndAClickOnTheSelectedTitleEditsIt)
{
    auto view = makeView(work);
    // Events go to the window, and Qt finds the widget under the pointer. This matters here:
    // whether the field or the list gets the press decides between editing and dragging.
    QWindow* window = view->window()->windowHandle();
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    Quillet::SnippetListItemEditor& editor = view->inlineEditor();
    QLineEdit* title = editor.titleField();
    const auto inWindow = [&](QWidget* widget, QPoint at) { return widget->mapTo(view->window(), at); };
    // Watches from the application while it lives; a destroyed filter is dropped by Qt, so nothing
    // has to be taken off again.
    DragCounter ended;
    qApp->installEventFilter(&ended);
    // A drag is either still a child of the list or already deleted and counted, so the sum misses
    // none, whichever way the platform ends it. The checks compare it before and after.
    const auto drags = [&] { return view->listView().findChildren<QDrag*>().size() + ended.count; };
    // Presses, moves sideways in four steps and releases. For 30 pixels the steps are at 7, 15, 22
    // and 30. The cancelling timer is started before the moves because a drag can run its own
    // event loop inside one of them, where only a timer gets a turn.
    const auto pressAndMove = [&](QPoint from, int by) {
        QTest::mouseMove(window, from);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        // The drag of the offscreen platform may wait for the pointer; nobody moves it here.
        QTimer::singleShot(0, [] { QDrag::cancel(); });
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(window, from + QPoint(step * by / 4, 0));
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, from + QPoint(by, 0));
    };

    // The rows are laid out in batches after the window shows; the pointer hovers till then
    // (coming from elsewhere: a move to where the pointer already is is dropped).
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QTest::mouseMove(window, QPoint(1, 1));
        QTest::mouseMove(window, inWindow(view->listView().viewport(), centreOf(*view, signature)));
        return editor.model() && editor.model()->snippet() == signature;
    }));
    EXPECT_FALSE(title->isVisible()); // until the title is edited
    // The hidden field has already been laid over the hovered row, so its place gives the title's
    // start: three pixels in, at half height. The same point serves the click and both drags.
    const QPoint titleStart = inWindow(title, QPoint(3, title->height() / 2));

    // Pressed on the title and moved past the drag distance: the row's drag, of that row.
    const qsizetype before = drags();
    // Three times the distance at which Qt begins a drag, so the movement cannot pass for a shaky
    // click.
    pressAndMove(titleStart, 3 * QApplication::startDragDistance());
    EXPECT_EQ(drags(), before + 1);
    EXPECT_FALSE(title->hasFocus());
    // The drag has also selected its row. That makes the next click one on the title of a selected
    // row, which opens the field.
    EXPECT_EQ(navigation->selectedSnippets(), QSet<JtSnippet*>{signature});

    // A click on the title of the row, now selected: the field, for typing.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, titleStart);
    ASSERT_TRUE(title->hasFocus());
    EXPECT_TRUE(title->isVisible());
    EXPECT_FALSE(title->hasSelectedText());

    // A drag inside the focused field selects its text and drags no row.
    const qsizetype dragsBefore = drags();
    // As wide as the first five letters, so part of the title stays unselected. The check below
    // accepts any beginning of Signature, as where the last letter falls depends on the font.
    pressAndMove(titleStart, title->fontMetrics().horizontalAdvance(QStringLiteral("Signa")));
    EXPECT_EQ(drags(), dragsBefore);
    EXPECT_TRUE(title->hasFocus());
    EXPECT_FALSE(title->selectedText().isEmpty());
    EXPECT_TRUE(QStringLiteral("Signature").startsWith(title->selectedText()))
        << title->selectedText().toStdString();
}

// A click elsewhere commits the abbreviation as the field loses focus, which moves its row
// when the list is sorted by abbreviation; the keys typed next belong to what was clicked.
TEST_F(SnippetsListViewTest, keysTypedAfterAClickElsewhereGoThere)
{
    // Under this order a new abbreviation moves the row: "sig" sorts after Greeting's "hw", and
    // "a" sorts before it.
    settings->setSnippetsSortOption(Quillet::SnippetSortOption::abbreviation);
    // The list and a text field share one window, so a click can carry the focus from one to the
    // other. Both are children of the host and are deleted with it.
    QWidget host;
    auto* layout = new QHBoxLayout(&host);
    auto* view = new SnippetsListView(
        SnippetsListView::Services{listServices(), *controller, [this] { ++beeps; }}, work, &host);
    auto* text = new QTextEdit(&host);
    layout->addWidget(view);
    layout->addWidget(text);
    host.resize(760, 320);
    host.show();
    QWindow* window = host.windowHandle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    Quillet::SnippetListItemEditor& editor = view->inlineEditor();
    QLineEdit* abbreviation = editor.abbreviationField();
    const auto inWindow = [&](QWidget* widget, QPoint at) { return widget->mapTo(&host, at); };
    // Keys as the window gets them: for whatever has the focus then.
    const auto type = [&](const char* keys) {
        for (; *keys; ++keys)
            QTest::keyClick(window, *keys);
    };
    // Repeated until the rows are laid out and the hover has opened the field on Signature. The
    // trip to the corner makes each return a real movement.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QTest::mouseMove(window, QPoint(1, 1));
        QTest::mouseMove(window, inWindow(view->listView().viewport(), centreOf(*view, signature)));
        return abbreviation->isVisible() && editor.model() && editor.model()->snippet() == signature;
    }));
    const int rowBefore = view->model().rowOf(signature);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      inWindow(abbreviation, abbreviation->rect().center()));
    ASSERT_TRUE(abbreviation->hasFocus());
    // The typed a then replaces "sig" and is not added to it.
    abbreviation->selectAll();
    type("a");

    QTest::mouseMove(window, inWindow(text, text->rect().center()));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, inWindow(text, text->rect().center()));
    // Typed before the pending changes are processed, so these three letters test the time between
    // the commit and the moving of the row.
    type("abc");
    EXPECT_EQ(signature->abbreviation(), QStringLiteral("a"));
    context->processPendingChanges(); // as the program does between events: the row moves
    EXPECT_NE(view->model().rowOf(signature), rowBefore);
    QTest::qWait(50); // anything the commit left for later
    // The fourth letter tests the time after the row has moved and delayed work has run. Focus
    // taken back in either phase would leave "abcd" incomplete or put letters into the
    // abbreviation.
    type("d");
    EXPECT_TRUE(text->hasFocus());
    EXPECT_EQ(text->toPlainText(), QStringLiteral("abcd"));
    EXPECT_EQ(abbreviation->text(), QStringLiteral("a"));
    EXPECT_EQ(beeps, 0);
}

// The hooks decide whether a drag is accepted, and the view keeps its targeted state in step with
// them: on after an accepted enter, off after a leave or a drop.
TEST_F(SnippetsListViewTest, dropsGoToTheHooksAndTheBorderShowsWhileAccepted)
{
    auto view = makeView(work);
    bool accept = false;
    int drops = 0, leaves = 0;
    // The first two hooks read accept at the time of the event, so one assignment switches both.
    // The last counts the drop and reports it as taken.
    view->setDropHooks({[&](QDropEvent&) { return accept; }, [&](QDropEvent&) { return accept; },
                        [&] { ++leaves; }, [&](QDropEvent&) { return ++drops, true; }});
    QMimeData files;
    // The events carry the address of the file; the hooks here never open it, so it need not
    // exist.
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
    QWidget* viewport = view->listView().viewport();
    const QPoint at(20, 20);

    // A refused drag must not mark the list, though the pointer is over it.
    QDragEnterEvent refused(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &refused);
    EXPECT_FALSE(view->isTargeted());
    accept = true;
    QDragEnterEvent entered(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &entered);
    EXPECT_TRUE(entered.isAccepted());
    EXPECT_TRUE(view->isTargeted());
    QDragLeaveEvent left;
    QApplication::sendEvent(viewport, &left);
    EXPECT_FALSE(view->isTargeted());
    EXPECT_EQ(leaves, 1);

    // The leave has cleared the mark, so the drag enters again; otherwise the check after the drop
    // would hold without the drop doing anything.
    QDragEnterEvent again(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &again);
    QDropEvent drop(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    EXPECT_EQ(drops, 1);
    EXPECT_FALSE(view->isTargeted());
}

// The signal names the snippet under the pointer, though nothing was selected before, so the menu
// does not depend on the selection.
TEST_F(SnippetsListViewTest, aSecondaryClickAsksForTheRowsMenu)
{
    auto view = makeView(work);
    // The signal names the snippet by a forward-declared type, which the spy reads by name.
    qRegisterMetaType<JtSnippet*>();
    QSignalSpy asked(view.get(), &SnippetsListView::contextMenuRequested);
    QWidget* viewport = view->listView().viewport();
    // Built by hand because a simulated right click brings no context menu event on every
    // platform. It is sent to the viewport, whose coordinates centreOf gives, with the same point
    // on the screen beside it.
    QContextMenuEvent click(QContextMenuEvent::Mouse, centreOf(*view, signature),
                            viewport->mapToGlobal(centreOf(*view, signature)));
    QApplication::sendEvent(viewport, &click);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().first().value<JtSnippet*>(), signature);
}

} // namespace

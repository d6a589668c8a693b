// The snippet menu's popup, its tray icon and its global shortcut.
#include "Platform/Input/FakeKeyboardService.h"
#include "Platform/Input/HotKeyRegistry.h"
#include "Quillet/MenuBar/SnippetMenuModel.h"
#include "Quillet/MenuBar/SnippetMenuPopup.h"
#include "Quillet/MenuBar/SnippetMenuShortcut.h"
#include "Quillet/MenuBar/SnippetStatusItem.h"
#include "Quillet/Library/JtCategory.h"
#include "Quillet/Library/JtSnippet.h"
#include "Quillet/Library/SnippetSearchIndex.h"
#include "Quillet/Preferences/SettingsController.h"
#include "tests/Library/LibraryFixture.h"
#include "tests/Preferences/SettingsTestSupport.h"
#include "tests/support/WidgetPictures.h"
#include "Platform/Symbols/Contrast.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QPainter>
#include <QAccessible>
#include <QTest>
#include <QToolTip>

using Quillet::JtSnippet;
using Quillet::SnippetMenuModel;
using Quillet::SnippetMenuPopup;

namespace {

// Covers the menu's visible side in three layers: pure placement and shortcut decoding, the tray
// icon that follows its setting, and the popup driven by real key and mouse events. The popup
// tests build index, model and popup in that order over a small library, open the popup with
// popUpAt and then read its list rows, the model's state and the recorded paste requests. Drawing
// is checked too, through colours picked from rendered pixels and pictures written to the pictures
// folder.
TEST(SnippetMenuPlacement, thePopupOpensAtThePointerAndStaysOnItsScreen)
{
    const QRect screen(0, 0, 1000, 800);
    const QSize size(300, 400);
    struct Case {
        const char* name;
        QPoint pointer;
        QPoint shown;
    };
    // A popup of 300 by 400 on a screen of 1000 by 800 may start at 700 across and 400 down at
    // most. A pointer at 900 is pulled back to 1000 - 300 = 700, one at 700 down to 800 - 400 =
    // 400, and one at -50 is raised to 0. The limits count the full width: QRect::right() is 999
    // here, so using it unadjusted would give 699.
    for (const Case& c : {Case{"inside", {100, 100}, {100, 100}}, Case{"right edge", {900, 100}, {700, 100}},
                          Case{"bottom edge", {100, 700}, {100, 400}}, Case{"corner", {999, 799}, {700, 400}},
                          Case{"left of the screen", {-50, 10}, {0, 10}}})
        EXPECT_EQ(SnippetMenuPopup::clampedPosition(c.pointer, size, screen), c.shown) << c.name;
    // A screen smaller than the popup shows its top left corner.
    EXPECT_EQ(SnippetMenuPopup::clampedPosition({50, 50}, size, QRect(0, 0, 200, 200)), QPoint(0, 0));
}

// Decoding is checked alone first, then the live object: it must register what is stored when it
// is built and move its registration whenever the stored value changes. Presses go through the
// fake keyboard, so a callback count proves that the registry, the keyboard and the shortcut
// agree.
TEST(SnippetMenuShortcutTest, readsTheStoredShortcutAndFollowsItsChanges)
{
    using Quillet::SnippetMenuShortcut;
    struct Case {
        const char* stored;
        std::optional<Platform::KeyChord> chord;
    };
    // A chord needs both fields and a usable key code. A code of -1, one of 70000, a missing
    // ModifierFlags and text that is not JSON each give no chord instead of a partly filled one.
    for (const Case& c :
         {Case{R"({"KeyCode": 49, "ModifierFlags": 1572864})", Platform::KeyChord{49, 1572864}},
          Case{R"({"KeyCode": -1, "ModifierFlags": 0})", std::nullopt},
          Case{R"({"KeyCode": 70000, "ModifierFlags": 0})", std::nullopt},
          Case{R"({"KeyCode": 49})", std::nullopt}, Case{"not json", std::nullopt}})
        EXPECT_EQ(SnippetMenuShortcut::decode(QString::fromUtf8(c.stored)), c.chord) << c.stored;

    QuilletTest::SettingsFiles files;
    Platform::FakeKeyboardService keyboard;
    Platform::HotKeyRegistry registry(keyboard);
    int shown = 0;
    // 1 << 20 is 1048576, the number in the JSON stored below, so these chords equal what decoding
    // gives. They differ in the key code alone.
    const Platform::KeyChord first{49, 1 << 20}, second{50, 1 << 20};
    files.standard().setString(QStringLiteral("SnippetMenuViewShortcut"),
                               R"({"KeyCode": 49, "ModifierFlags": 1048576})");
    // The value was stored before this object exists, so the first press below tests the read at
    // construction and not the change handling.
    SnippetMenuShortcut shortcut(files.standard(), registry, [&shown] { ++shown; });
    EXPECT_TRUE(keyboard.pressHotKey(first));
    EXPECT_EQ(shown, 1);

    files.standard().setString(QStringLiteral("SnippetMenuViewShortcut"),
                               R"({"KeyCode": 50, "ModifierFlags": 1048576})");
    // The old chord has to be given up, not just joined by the new one; otherwise both keys would
    // open the menu.
    EXPECT_FALSE(registry.isRegistered(first));
    EXPECT_TRUE(keyboard.pressHotKey(second));
    EXPECT_EQ(shown, 2);

    // With the stored value gone there is no chord to fall back to, and the last registration must
    // go with it.
    files.standard().remove(QStringLiteral("SnippetMenuViewShortcut"));
    EXPECT_FALSE(shortcut.isRegistered());
    EXPECT_FALSE(registry.isRegistered(second));
}

TEST(SnippetStatusItemTest, theToggleShowsOneIconAndRemovesIt)
{
    QuilletTest::SettingsFiles files;
    const auto settings = files.makeController();
    Quillet::SnippetStatusItem item(*settings);
    item.updateStatusItem();
    ASSERT_TRUE(item.isShown());
    // Kept to compare identity: repeated updates and a setting stored again with the same value
    // must leave this very icon in place.
    QSystemTrayIcon* icon = item.trayIcon();
    item.updateStatusItem();
    settings->setShowAppInMenuBar(true);
    EXPECT_EQ(item.trayIcon(), icon); // never a second icon
    // No update call follows here: the item follows the setting's change by itself. The explicit
    // update further down must not bring the icon back either.
    settings->setShowAppInMenuBar(false);
    EXPECT_FALSE(item.isShown());
    item.updateStatusItem();
    EXPECT_FALSE(item.isShown());
    settings->setShowAppInMenuBar(true);
    EXPECT_TRUE(item.isShown());
}

// A flash while the icon is hidden must not bring an icon back, not even for a moment.
TEST(SnippetStatusItemTest, flashingAHiddenIconDoesNothing)
{
    // Declared first, so it outlives the item and is in force when the item is built and flashes.
    Platform::ScopedManualClock clock;
    QuilletTest::SettingsFiles files;
    const auto settings = files.makeController();
    settings->setShowAppInMenuBar(false);
    Quillet::SnippetStatusItem item(*settings);
    item.updateStatusItem();
    item.flashStatusItemIcon();
    // Runs what is due without moving time, to catch a flash whose first step has no delay. The
    // 0.2 s below would catch a later step.
    clock->runDueSteps();
    EXPECT_FALSE(item.isShown());
    clock->advance(0.2);
    EXPECT_FALSE(item.isShown());
    // A step still waiting could touch the icon after the checks, so the hidden case must not
    // schedule one at all.
    EXPECT_EQ(clock->pendingSteps(), 0);
}

// Builds the popup over index and model for each test and takes it down in reverse. Typed text
// reaches the model through the search field, and a chosen entry comes back as a request in
// pasted. The editor counts as hidden throughout, so choosing an entry pastes it and does not open
// the editor.
class SnippetMenuPopupTest : public QuilletTest::LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        settings = files.makeController();
    }
    void TearDown() override
    {
        // Reverse of the order in make: the popup holds the model by reference and the model's
        // callback reaches into the index.
        popup.reset();
        model.reset();
        index.reset();
        LibraryFixture::TearDown();
    }
    // An empty abbreviation is not stored at all, and a null folder leaves the snippet in none.
    JtSnippet* add(const QString& title, const QString& abbreviation, const QString& text,
                   Quillet::JtCategory* in, Quillet::SnippetType type = Quillet::SnippetType::plainText)
    {
        JtSnippet* s = snippet(text, type);
        s->setTitle(title);
        if (!abbreviation.isEmpty())
            s->setAbbreviation(abbreviation);
        if (in)
            s->setCategory(in);
        return s;
    }
    void make()
    {
        // Snippets have to be added before this call: the index is built on the context once its
        // pending changes are settled.
        context->processPendingChanges();
        index = std::make_unique<Quillet::SnippetSearchIndex>(context);
        model = std::make_unique<SnippetMenuModel>(SnippetMenuModel::Services{
            context, [this]() -> Quillet::SnippetSearchIndex& { return *index; }, *settings,
            [this](Quillet::PasteController::Request request) { pasted.push_back(std::move(request)); },
            [] { return false; }});
        popup = std::make_unique<SnippetMenuPopup>(*model, *settings, nullptr, SnippetMenuPopup::Actions{});
    }
    // Returns the list as it stands, structure included: folder headers are plain titles, entries
    // start with two spaces and a separator is an empty string.
    QStringList rows() const
    {
        QStringList result;
        for (int row = 0; row < popup->list()->count(); ++row)
            result.append(popup->list()->item(row)->text());
        return result;
    }

    // The current row's text and its abbreviation's pill read on the selection as drawn.
    void expectTheSelectionReads() const
    {
        // Needs a current row that has an abbreviation and has been laid out; without a current
        // item there is no rectangle to sample.
        QListWidget* list = popup->list();
        const QRect row = list->visualItemRect(list->currentItem());
        const QColor text = list->palette().color(QPalette::HighlightedText);
        // The colour covering the most pixels of the row is its fill, since the glyphs and the
        // pill take up less. Sampling the rendered row tests what is drawn, not what the palette
        // promises.
        const QColor background = QuilletTest::mostShownColour(*list->viewport(), row);
        EXPECT_GE(Platform::Contrast::ratio(background, text), Platform::Contrast::textMinimum)
            << background.name().toStdString();
        // The pill's end, right of its text, as the row lays it out.
        QFont small = list->font();
        // This factor and the padding below repeat the sizes the row is drawn with. If the drawing
        // changes them, this must change too, or the strip misses the pill.
        small.setPointSizeF(small.pointSizeF() * 0.85);
        const int padding = QFontMetrics(small).height() / 2;
        // A strip two pixels high in the pill's right padding, where no glyph reaches. With a
        // small font 16 high the padding is 8; in a row ending at 299 the strip starts at 299 - 16
        // + 2 = 285 and is 4 wide, covering 285 to 288. A padding of 4 or less would leave it
        // empty.
        const QRect pillEnd(row.right() - 2 * padding + 2, row.center().y() - 1, padding - 4, 2);
        const QColor pill = QuilletTest::mostShownColour(*list->viewport(), pillEnd);
        // Also guards the sampling itself: equal colours would mean that the strip lies on the
        // bare row and the next check measures the wrong thing.
        EXPECT_NE(pill, background);
        // Its text is the selection's, or the plain row's where the tint would not let that read.
        EXPECT_GE(std::max(Platform::Contrast::ratio(pill, text),
                           Platform::Contrast::ratio(pill, list->palette().color(QPalette::Text))),
                  Platform::Contrast::textMinimum)
            << pill.name().toStdString();
    }

    QuilletTest::SettingsFiles files;
    std::unique_ptr<Quillet::SettingsController> settings;
    std::unique_ptr<Quillet::SnippetSearchIndex> index;
    std::unique_ptr<SnippetMenuModel> model;
    std::unique_ptr<SnippetMenuPopup> popup;
    std::vector<Quillet::PasteController::Request> pasted;
};

TEST_F(SnippetMenuPopupTest, typingSearchesAndReturnPastesTheFirstMatch)
{
    Quillet::JtCategory* work = folder(QStringLiteral("Work"));
    Quillet::JtCategory* home = folder(QStringLiteral("Home"));
    add(QStringLiteral("Signature"), QStringLiteral("sig"), QStringLiteral("Best regards"), work);
    add(QStringLiteral("Meeting regrets"), QStringLiteral("regr"), QStringLiteral("Sorry, I can't make it"),
        work);
    add(QStringLiteral("Regards to the family"), QString(), QStringLiteral("Say hello"), home);
    make();
    popup->popUpAt(QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup.get()));
    // With no search the list holds the three fixed items and no snippets.
    EXPECT_EQ(rows(), (QStringList{"Snippet Editor", "Settings", "Quit Quillet"}));
    // Opening the popup must have told the model, which is what blocks a second show request while
    // it is open.
    EXPECT_TRUE(model->isGuarded());

    // The three snippets match in different places: two by their titles, "Signature" by its text
    // "Best regards". Case does not matter, and the folders come in alphabetical order with a
    // blank separator row between them.
    QTest::keyClicks(popup->searchField(), QStringLiteral("REG"));
    EXPECT_EQ(rows(),
              (QStringList{"Home", "  Regards to the family", "", "Work", "  Meeting regrets", "  Signature"}));
    // Row 5 is "Signature", which has the abbreviation "sig". Row 1 has none, so there would be no
    // pill to measure on it.
    popup->list()->setCurrentRow(5);
    QCoreApplication::processEvents(); // the list lays out its rows on the next turn
    const QDir pictures(QStringLiteral(QUILLET_PICTURES_DIR));
    QDir().mkpath(pictures.path());
    EXPECT_TRUE(popup->grab().save(pictures.filePath(QStringLiteral("snippet-menu-results.png"))));
    expectTheSelectionReads();
    QPalette dark;
    // The highlight colours are not among the roles set here, so the selection has to stay
    // readable on a dark popup without help from this palette.
    for (const auto& [role, color] : {std::pair{QPalette::Window, QColor(0x2b, 0x2b, 0x2b)},
                                      {QPalette::WindowText, QColor(0xee, 0xee, 0xee)},
                                      {QPalette::Base, QColor(0x1e, 0x1e, 0x1e)},
                                      {QPalette::Text, QColor(0xee, 0xee, 0xee)},
                                      {QPalette::Button, QColor(0x33, 0x33, 0x33)},
                                      {QPalette::ButtonText, QColor(0xee, 0xee, 0xee)}})
        dark.setColor(role, color);
    popup->setPalette(dark);
    // Another row with a pill, "regr", so the change of current row and the new palette are drawn
    // together.
    popup->list()->setCurrentRow(4);
    QCoreApplication::processEvents();
    EXPECT_TRUE(popup->grab().save(pictures.filePath(QStringLiteral("snippet-menu-results-dark.png"))));
    expectTheSelectionReads();

    // Appended to what is already typed, so the field now searches for "REGzzz".
    QTest::keyClicks(popup->searchField(), QStringLiteral("zzz"));
    EXPECT_EQ(rows(), QStringList{"No results"});
    QTest::keyClick(popup->searchField(), Qt::Key_Return); // nothing to choose
    EXPECT_TRUE(pasted.empty());

    popup->searchField()->clear();
    // The extra letter matters: "reg" lists the entry of the Home folder first, while "regr"
    // matches "Meeting regrets" alone, so Return has one entry to take.
    QTest::keyClicks(popup->searchField(), QStringLiteral("regr"));
    QTest::keyClick(popup->searchField(), Qt::Key_Return);
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0].text.string(), QStringLiteral("Sorry, I can't make it"));
    EXPECT_FALSE(popup->isVisible()); // closed before pasting, so the focus goes back
}

TEST_F(SnippetMenuPopupTest, downMovesFromTheSearchFieldToTheFirstEntryAndOpeningClearsTheSearch)
{
    add(QStringLiteral("Signature"), QStringLiteral("sig"), QStringLiteral("Best regards"), nullptr);
    make();
    popup->popUpAt(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup.get()));
    QTest::keyClicks(popup->searchField(), QStringLiteral("sig"));
    // Down moves into the list and must land on row 1, because row 0 is a header that cannot be
    // selected.
    QTest::keyClick(popup->searchField(), Qt::Key_Down);
    ASSERT_TRUE(popup->list()->currentItem());
    EXPECT_EQ(popup->list()->currentItem()->text(), QStringLiteral("  Signature")); // the header is skipped
    // Hiding counts as closing the menu: it starts the 0.2 s guard that the clock step below has
    // to outlast.
    popup->hide();
    EXPECT_EQ(model->state(),
              SnippetMenuModel::State::results); // what was shown stays until the next opening
    clock->advance(0.25);                        // the guard after a close
    ASSERT_TRUE(model->requestShow());
    // Opened directly instead of waiting for the model's signal. The emptied field and the browse
    // state have to come from the opening itself.
    popup->popUpAt(QPoint(0, 0));
    EXPECT_TRUE(popup->searchField()->text().isEmpty());
    EXPECT_EQ(model->state(), SnippetMenuModel::State::browse);
}

// Walks one list that holds the different kinds of row: header, formatted entry, separator, code
// entry and an entry without text. Flags, accessible roles, tool tips, icons and key movement are
// checked against the same six rows, so a change in their order breaks the row numbers used
// throughout.
TEST_F(SnippetMenuPopupTest, rowsShowTheTypeAndTheTextAndUpFromTheFirstEntryReturnsToTheSearch)
{
    Quillet::JtCategory* work = folder(QStringLiteral("Work"));
    Quillet::JtCategory* home = folder(QStringLiteral("Home"));
    add(QStringLiteral("Greeting card"), QStringLiteral("gc"), QStringLiteral("Dear %textfield:name=Who:textfield%"),
        home, Quillet::SnippetType::formatted);
    add(QStringLiteral("Greeting code"), QString(), QStringLiteral("print('hi')"), work,
        Quillet::SnippetType::code);
    // New snippets get a sample text; this one has none left.
    add(QStringLiteral("Greeting empty"), QString(), QString(), work)
        ->setAttributedStringTextWithAttachmetns(Platform::AttributedString());
    make();
    popup->popUpAt(QPoint(20, 20));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup.get()));
    QTest::keyClicks(popup->searchField(), QStringLiteral("greet"));
    QListWidget* list = popup->list();
    ASSERT_EQ(list->count(), 6) << rows().join(u'|').toStdString(); // Home, card, separator, Work, code, empty
    QListWidgetItem* card = list->item(1);
    // A header is a title, read as one: not to be chosen, yet not "unavailable" either.
    EXPECT_TRUE(list->item(0)->flags() == Qt::ItemIsEnabled);
    // The list offers one accessible child per row, in the same order, so child indexes and row
    // numbers are interchangeable here.
    QAccessibleInterface* rowsNode = QAccessible::queryAccessibleInterface(list);
    ASSERT_TRUE(rowsNode && rowsNode->child(0) && rowsNode->child(1));
    EXPECT_FALSE(rowsNode->child(0)->state().disabled);
    EXPECT_EQ(rowsNode->child(0)->role(), QAccessible::Heading);
    EXPECT_EQ(rowsNode->child(0)->text(QAccessible::Name), QStringLiteral("Home"));
    EXPECT_EQ(rowsNode->child(1)->role(), QAccessible::ListItem);
    EXPECT_EQ(rowsNode->child(1)->text(QAccessible::Name), QStringLiteral("Greeting card")) << "no indenting spaces";
    EXPECT_EQ(rowsNode->child(1)->text(QAccessible::Description), QStringLiteral("gc"));
    EXPECT_EQ(rowsNode->child(2)->role(), QAccessible::Separator);
    EXPECT_EQ(rowsNode->child(3)->role(), QAccessible::Heading);
    // Without any flags the separator is neither selectable nor enabled, which is what lets the
    // arrow keys jump over it.
    EXPECT_TRUE(list->item(2)->text().isEmpty() && list->item(2)->flags() == Qt::NoItemFlags);
    // The tool tip shows the macro's title in brackets, not its source text.
    EXPECT_EQ(card->toolTip(), QStringLiteral("Dear [Text]"));
    EXPECT_EQ(list->item(4)->toolTip(), QStringLiteral("print('hi')"));
    for (int row : {1, 4})
        EXPECT_FALSE(list->item(row)->icon().isNull()) << row;
    QListWidgetItem* empty = list->item(5);
    EXPECT_FALSE(empty->flags() & Qt::ItemIsEnabled); // nothing to paste
    EXPECT_TRUE(empty->toolTip().isEmpty());
    // A real click at the row's centre, since a disabled look alone would not prove that the mouse
    // cannot choose it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(empty).center());
    EXPECT_TRUE(pasted.empty());

    // Down into the list, Up past the header back into the search field.
    QTest::keyClick(popup->searchField(), Qt::Key_Down);
    ASSERT_EQ(list->currentItem(), card);
    // The current entry is the first that can be selected and only the header lies above it, so Up
    // hands the focus back instead of staying put.
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_TRUE(popup->searchField()->hasFocus());
    // Puts the list back on the first entry, the starting point for the last Down at the end of
    // the test.
    QTest::keyClick(popup->searchField(), Qt::Key_Down);

    // A picture of the rows with the tool tip of the first entry shown under it.
    QCoreApplication::processEvents();
    const QRect cardRect = list->visualItemRect(card);
    // 150 pixels in from the row's left edge and 2 below it, in global coordinates as
    // QToolTip::showText expects.
    const QPoint tipAt = list->viewport()->mapToGlobal(cardRect.bottomLeft() + QPoint(150, 2));
    QToolTip::showText(tipAt, card->toolTip(), list->viewport());
    QWidget* tip = nullptr;
    // Qt has no public access to the tool tip's window, so it is found among the top-level widgets
    // by the name of its class. The visibility check skips a tip left over from earlier.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible())
            tip = widget;
    ASSERT_TRUE(tip);
    QPixmap picture = popup->grab();
    {
        // Grabbing the popup does not include the tip, which is a window of its own, so it is
        // painted in. The inner block ends the painter before the pixmap is saved.
        QPainter painter(&picture);
        // Both positions are global, so their difference is the tip's place inside the popup's
        // picture.
        painter.drawPixmap(tip->pos() - popup->pos(), tip->grab());
    }
    const QDir pictures(QStringLiteral(QUILLET_PICTURES_DIR));
    QDir().mkpath(pictures.path());
    EXPECT_TRUE(picture.save(pictures.filePath(QStringLiteral("snippet-menu-rows-with-tooltip.png"))));
    // A tip left showing could be picked up by a later search through the top-level widgets.
    QToolTip::hideText();

    // From row 1 to row 4 in one press, across the separator at 2 and the header at 3.
    QTest::keyClick(list, Qt::Key_Down); // over the separator and the header
    EXPECT_EQ(list->currentRow(), 4);
}

// The popup is as tall as its rows, like a menu, and never taller than the free area of the
// screen it opens on: a long list of matches scrolls inside it. A large font stands for a small
// scaled screen.
TEST_F(SnippetMenuPopupTest, thePopupFitsItsRowsAndStaysWithinItsScreen)
{
    QFont large = QApplication::font();
    large.setPixelSize(40);
    // The font is application-wide, so the one in force before is kept and put back at the end for
    // the tests that follow.
    const QFont before = QApplication::font();
    QApplication::setFont(large);
    Quillet::JtCategory* work = folder(QStringLiteral("Work"));
    // At 40 pixels a line, 60 entries need some 2400 pixels, more than an ordinary screen has
    // free.
    for (int i = 0; i < 60; ++i)
        add(QStringLiteral("Reply %1").arg(i), QString(), QStringLiteral("Thanks"), work);
    make();
    popup->popUpAt(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup.get()));
    const QRect available = popup->screen()->availableGeometry();
    QListWidget* list = popup->list();
    // QRect::bottom() is the last pixel inside the row, hence the + 1: a last row ending at 119 in
    // a viewport 120 high leaves 0. While the list scrolls, the result can be negative.
    const auto unusedBelowTheRows = [list] {
        return list->viewport()->height() - (list->visualItemRect(list->item(list->count() - 1)).bottom() + 1);
    };
    // The popup is resized and its rows laid out in the event loop; measured earlier, the
    // rectangles would be out of date.
    QCoreApplication::processEvents();
    EXPECT_EQ(rows(), (QStringList{"Snippet Editor", "Settings", "Quit Quillet"}));
    // Less than one row of spare height is allowed rather than exactly none, which leaves room for
    // margins and rounding.
    EXPECT_LT(unusedBelowTheRows(), list->sizeHintForRow(0)) << "browsing: three rows, no empty space";

    QTest::keyClicks(popup->searchField(), QStringLiteral("reply"));
    QCoreApplication::processEvents();
    ASSERT_GE(list->count(), 40);
    const QRect shown = popup->frameGeometry();
    EXPECT_TRUE(shown.top() >= available.top() && shown.bottom() <= available.bottom())
        << shown.top() << " to " << shown.bottom() << " on a screen from " << available.top() << " to "
        << available.bottom();
    // Staying within the screen must not be reached by dropping rows: a scroll range above 0 shows
    // that the rest can still be reached.
    EXPECT_GT(list->verticalScrollBar()->maximum(), 0) << "the matches scroll";
    QuilletTest::savePicture(*popup, QStringLiteral("snippet-menu-long-list"));
    // The popup goes before the font is restored, so the change does not set off a new layout in
    // it.
    popup.reset();
    QApplication::setFont(before);
}

// The "Settings" submenu keeps its switches, offers "Show app in menu bar" only while the icon is
// hidden, and opens the settings window.
TEST_F(SnippetMenuPopupTest, theSettingsSubmenuOpensTheSettingsWindow)
{
    make();
    int opened = 0;
    // Replaces the popup from make with one whose third action counts calls; the first two stay
    // empty because nothing here triggers them. The new popup is built before the old one is
    // destroyed, so for a moment both hang on the same model.
    popup = std::make_unique<SnippetMenuPopup>(*model, *settings, nullptr,
                                               SnippetMenuPopup::Actions{{}, {}, [&opened] { ++opened; }});
    popup->popUpAt(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup.get()));
    QMenu* menu = popup->settingsMenu();
    // Looks an action up by its exact text and gives null when there is none, which is why the
    // tests assert the result before using it.
    const auto action = [menu](const QString& text) -> QAction* {
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    };
    // The submenu is not really opened. Its entries are brought up to date on this signal, so it
    // is sent by hand and again after the setting changes.
    emit menu->aboutToShow();
    ASSERT_TRUE(action(QStringLiteral("Show app in menu bar")));
    EXPECT_FALSE(action(QStringLiteral("Show app in menu bar"))->isVisible());
    settings->setShowAppInMenuBar(false);
    emit menu->aboutToShow();
    EXPECT_TRUE(action(QStringLiteral("Show app in menu bar"))->isVisible());
    ASSERT_TRUE(action(QStringLiteral("Settings…")));
    action(QStringLiteral("Settings…"))->trigger();
    EXPECT_EQ(opened, 1);
    // Choosing from the submenu has to close the whole popup too, so it does not stay in front of
    // the settings window.
    EXPECT_FALSE(popup->isVisible());
}

} // namespace

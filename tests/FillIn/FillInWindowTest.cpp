// The fill-in window on the whole expansion over fakes: the keys typed in the target document,
// the window's controls, and what ends up in the document and on the clipboard.
#include "Quillet/FillIn/FillInWindow.h"

#include "Platform/Workspace/WindowActivation.h"
#include "Quillet/FillIn/FillInWindowPresenter.h"
#include "Quillet/FillIn/OptionChooserView.h"
#include "Quillet/FillIn/PreviewTextView.h"
#include "Quillet/FillIn/SnippetMacroReplacementAndPreviewModel.h"
#include "Quillet/FillIn/SnippetMacroReplacementAndPreviewWidget.h"
#include "tests/Expansion/ExpansionFixture.h"
#include "tests/support/WidgetPictures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleFactory>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <optional>

using namespace Quillet;
using QuilletTest::darkPalette;
using QuilletTest::FakeExpansionLibrary;
using QuilletTest::savePicture;

namespace {

// The window manager's active window: the target (7) until told otherwise.
struct FakeWindows final : Platform::WindowActivation {
    WindowId active = 7;
    QList<WindowId> activated;
    WindowId activeWindow() const override { return active; }
    // Takes effect at once, where a real window manager may lag or refuse; later calls of
    // activeWindow() see it.
    void activate(WindowId window) override
    {
        activated.append(window);
        active = window;
    }
};

// The whole path of an expansion: keys typed in document reach monitor, which finds the snippet
// and hands it to paste; paste asks fillIn for the answers and then posts the result to document.
// A plain struct, not a gtest fixture, so that a test with several cases can build a fresh one for
// each.
struct FillInFixture {
    FillInFixture()
    {
        // Set before the switch below, so that turning abbreviations on is carried through to the
        // monitor.
        settings->setSideEffects(&sideEffects);
        settings->setAbbreviationsEnabled(true); // also auto-paste
        clock->advance(0.1);
        document.fake.setFrontmostApplicationId(QStringLiteral("org.example.Editor"));
        pasteboard.copyFromOtherApplication(Platform::PasteboardItem{{QStringLiteral("text/plain"), "mine"}});
    }
    // sideEffects is destroyed before settings, being declared later, so the controller must let
    // go of the pointer first.
    ~FillInFixture() { settings->setSideEffects(nullptr); }
    void settle()
    {
        // Long enough for a paste and the return of the clipboard to run out. The clock runs no Qt
        // event loop that would carry out a deleteLater(), so those deletions are sent by hand.
        clock->advance(10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Types the abbreviation and waits for the window; it has the keyboard, as on screen.
    FillInWindow* open(const QString& typed)
    {
        document.typeText(typed);
        clock->advance(0.1);
        FillInWindow* window = fillIn.window();
        if (!window)
            return nullptr;
        // From here only a call of activate(7) makes the target active again in the fake, so a
        // test sees whether the focus was really given back.
        windows.active = 99;
        // The fake moves no real focus, so Qt itself is told; otherwise focusWidget() could be
        // null and keys would miss the answers.
        QApplication::setActiveWindow(window);
        window->activateWindow();
        // Waits in real time, not on the manual clock. EXPECT, since ASSERT would need a function
        // returning void.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return window;
    }
    static void key(Qt::Key key)
    {
        // Keys go where the focus is, as from a keyboard, so Tab, Return and Escape take the route
        // the user's do. The window gets them if no widget has the focus.
        QWidget* target =
            QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        QTest::keyClick(target, key);
    }

    // Many of these hold references to members above them: fillIn needs settings, pasteboard,
    // windows and interpreter, paste needs fillIn, monitor needs paste. Moving one above what it
    // uses would hand it an object not yet built, and change the order of destruction.
    Platform::ScopedManualClock clock;
    QuilletTest::SettingsFiles files;
    std::unique_ptr<SettingsController> settings = files.makeController();
    Platform::FakePasteboard pasteboard;
    Platform::FakeNotifier notifier;
    QuilletTest::TargetDocument document{pasteboard};
    FakeExpansionLibrary library;
    JtSnippetMacroInterpreter interpreter{JtSnippetMacroInterpreter::Environment{
        QStringLiteral("en_US"), QStringLiteral("UTC"), settings.get(), nullptr, nullptr}};
    FakeWindows windows;
    FillInWindowPresenter fillIn{*settings, pasteboard, windows, &interpreter};
    PasteController paste{document, pasteboard, notifier, *settings, interpreter, fillIn};
    AccessibilityManager accessibility{document, *settings, nullptr, {}};
    AbbreviationsMonitor monitor{document, library, paste, *settings, accessibility};
    ExpansionSideEffects sideEffects{monitor, accessibility};
};

// Size has no default, so a form returned without a choice has no size in its text. The order of
// the controls is Who, Small, Medium, Large.
const QString kForm = QStringLiteral("Dear %textfield:name=Who:textfield%, size "
                                     "%options:name=Size:name0=Small:name1=Medium:name2=Large:options%");

} // namespace

TEST(FillInWindow, returnPastesTheAnswersWithTheTypedDelimiter)
{
    FillInFixture f;
    const auto snippet = f.library.add(QStringLiteral("abc"), kForm);
    FillInWindow* window = f.open(QStringLiteral("abc "));
    ASSERT_TRUE(window);
    const Platform::WindowActivation::WindowId windowId = window->winId();
    // The space that triggered the expansion is held back while the form is open; it comes after
    // the answers, in the final text.
    EXPECT_EQ(f.document.text(), QStringLiteral("abc"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ann"));
    // The first Tab goes from Who to Small, the second to Medium.
    f.key(Qt::Key_Tab);
    f.key(Qt::Key_Tab);
    f.key(Qt::Key_Space); // Medium
    f.key(Qt::Key_Return);
    f.settle();
    EXPECT_EQ(f.document.text(), QStringLiteral("Dear Ann, size Medium "));
    // The target had the focus back before the keys went to it.
    ASSERT_EQ(f.windows.activated.size(), 2);
    EXPECT_EQ(f.windows.activated.first(), windowId); // and took it for the answers
    EXPECT_EQ(f.windows.activated.last(), 7u);
    EXPECT_EQ(f.library.snippet(snippet).useCount, 1);
    EXPECT_EQ(f.pasteboard.contents().plainText(), QStringLiteral("mine"));
    EXPECT_FALSE(f.fillIn.window());
}

TEST(FillInWindow, copyAndCloseCopiesThePreviewFormAndCountsOnce)
{
    FillInFixture f;
    // The fixture's setAbbreviationsEnabled(true) has turned auto-paste on, so this must come
    // after it; the form then offers to copy in place of pasting.
    f.settings->storeAutoPasteIsEnabled(false);
    const auto snippet = f.library.add(QStringLiteral("abc"), kForm + QStringLiteral("%cursor%"));
    ASSERT_TRUE(f.open(QStringLiteral("abc ")));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Bo"));
    f.key(Qt::Key_Return);
    f.settle();
    // No size was chosen, and the cursor macro leaves no text of its own in a copy.
    EXPECT_EQ(f.pasteboard.contents().plainText(), QStringLiteral("Dear Bo, size  "));
    EXPECT_EQ(f.library.snippet(snippet).useCount, 1);
    EXPECT_EQ(f.document.fake.postedKeys().size(), 0);
}

TEST(FillInWindow, cancelAndEditEndTheExpansionWithNothingChanged)
{
    for (const char* how : {"Escape", "Cancel", "Edit"}) {
        SCOPED_TRACE(how);
        FillInFixture f;
        f.library.add(QStringLiteral("abc"), kForm);
        // A second abbreviation, expanded afterwards, shows that the ended form left the monitor
        // working.
        f.library.add(QStringLiteral("def"), QStringLiteral("Next"));
        std::optional<Platform::ObjectID> edited;
        QObject::connect(&f.fillIn, &FillInWindowPresenter::showSourceSnippet,
                         [&](const Platform::ObjectID& snippet) { edited = snippet; });
        FillInWindow* window = f.open(QStringLiteral("abc "));
        ASSERT_TRUE(window);
        // Escape goes in as a key; the buttons are found by object name, which is the word in how.
        if (QByteArray(how) == "Escape")
            f.key(Qt::Key_Escape);
        else
            window->findChild<QPushButton*>(QString::fromUtf8(how))->click();
        f.settle();
        // The abbreviation and its trigger key stay (but for the editor, which takes the
        // keyboard); the clipboard is the user's.
        const bool toEditor = QByteArray(how) == "Edit";
        EXPECT_EQ(f.document.text(), toEditor ? QStringLiteral("abc") : QStringLiteral("abc "));
        EXPECT_EQ(f.pasteboard.contents().plainText(), QStringLiteral("mine"));
        EXPECT_EQ(edited.has_value(), toEditor);
        EXPECT_FALSE(f.fillIn.window());
        // The leading space parts def from the abc still standing there. After a cancel the text
        // is abc, the space given back, this space and Next, hence two spaces; after Edit the
        // first is missing.
        f.document.typeText(QStringLiteral(" def "));
        f.settle();
        EXPECT_EQ(f.document.text(), toEditor ? QStringLiteral("abc Next ") : QStringLiteral("abc  Next "));
    }
}

// A form closed without its buttons ends as a Cancel; the expansion must not wait for ever.
TEST(FillInWindow, anyOtherCloseIsACancel)
{
    struct Case {
        const char* name;
        std::function<void(FillInFixture&, FillInWindow&)> close;
        QString left; // the document after the close
    };
    // The first closes the native QWindow, as a request from outside does; the second closes the
    // widget. Both must end up as the same cancel.
    const QList<Case> cases{
        {"the window manager", [](FillInFixture&, FillInWindow& w) { w.windowHandle()->close(); },
         QStringLiteral("abc ")},
        {"Alt+F4", [](FillInFixture&, FillInWindow& w) { w.close(); }, QStringLiteral("abc ")},
        // The editor takes the keyboard: the trigger key would land there.
        {"the editor opening", [](FillInFixture& f, FillInWindow&) { f.fillIn.closeForAnotherWindow(); },
         QStringLiteral("abc")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FillInFixture f;
        f.library.add(QStringLiteral("abc"), kForm);
        f.library.add(QStringLiteral("def"), QStringLiteral("Next"));
        FillInWindow* window = f.open(QStringLiteral("abc "));
        ASSERT_TRUE(window);
        c.close(f, *window);
        f.settle();
        EXPECT_FALSE(f.fillIn.window());
        // As long as paste counted as busy, the expansion would not be over; the def typed below
        // needs it free.
        EXPECT_FALSE(f.paste.isBusy());
        EXPECT_EQ(f.document.text(), c.left);
        EXPECT_EQ(f.pasteboard.contents().plainText(), QStringLiteral("mine"));
        f.document.typeText(QStringLiteral(" def "));
        f.settle();
        EXPECT_EQ(f.document.text(), c.left + QStringLiteral(" Next "));
    }
}

TEST(FillInWindow, tabMovesOnlyAmongTheAnswers)
{
    FillInFixture f;
    // The cursor and clipboard macros bring the preview's toggles into the form, so there is
    // something for Tab to skip.
    f.library.add(QStringLiteral("abc"),
                  kForm + QStringLiteral("%textfield:name=City:textfield%%cursor%%clipboard%"));
    FillInWindow* window = f.open(QStringLiteral("abc "));
    ASSERT_TRUE(window);
    QWidget* first = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(first));
    QList<QWidget*> visited{first};
    // Six presses from Who: Small, Medium, Large, City, Who, Small. That is one more than a full
    // round of five, to see the order start again.
    for (int i = 0; i < 6; ++i) {
        f.key(Qt::Key_Tab);
        visited.append(QApplication::focusWidget());
    }
    // Who, the three sizes, City, and round to Who again: never a button or the preview.
    ASSERT_EQ(visited.size(), 7);
    EXPECT_EQ(visited[1]->accessibleName(), QStringLiteral("Small"));
    EXPECT_EQ(visited[4]->accessibleName(), QStringLiteral("City"));
    EXPECT_EQ(visited[5], first);
    for (QWidget* widget : visited) {
        EXPECT_FALSE(qobject_cast<QPushButton*>(widget)) << widget->accessibleName().toStdString();
        EXPECT_FALSE(widget->accessibleName().isEmpty());
        // An option is a widget two parents below its OptionChooserView; nothing but that or a
        // line edit may be visited.
        EXPECT_TRUE(qobject_cast<QLineEdit*>(widget) ||
                    qobject_cast<OptionChooserView*>(widget->parentWidget()->parentWidget()))
            << widget->metaObject()->className();
    }
    f.key(Qt::Key_Escape);
    f.settle();
}

// The buttons and the preview's controls take no Tab stop; their underlined letters reach them
// with Alt, and the focus stays in the answer being typed.
TEST(FillInWindow, altKeysWorkTheButtonsAndThePreviewWhileTabStaysInTheAnswers)
{
    FillInFixture f;
    f.library.add(QStringLiteral("abc"), kForm + QStringLiteral("%cursor%%clipboard%"));
    std::optional<Platform::ObjectID> edited;
    QObject::connect(&f.fillIn, &FillInWindowPresenter::showSourceSnippet,
                     [&](const Platform::ObjectID& snippet) { edited = snippet; });
    FillInWindow* window = f.open(QStringLiteral("abc "));
    ASSERT_TRUE(window);
    QWidget* answer = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(answer));
    // Sent to the widget with the focus, so the key must find its control by the underlined
    // letter, as when the user is typing an answer.
    const auto alt = [&](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier); };
    SettingsController& settings = *f.settings;

    // The settings are read first and compared for a change, so the test does not depend on their
    // defaults.
    const bool expanded = settings.showMacroReplacementPreviewInReplacementView();
    alt(Qt::Key_P);
    EXPECT_NE(settings.showMacroReplacementPreviewInReplacementView(), expanded);
    // The toggles used below are offered only in an open preview. If the first Alt+P closed it, a
    // second opens it again.
    if (!settings.showMacroReplacementPreviewInReplacementView())
        alt(Qt::Key_P);
    ASSERT_TRUE(settings.showMacroReplacementPreviewInReplacementView());
    f.settle(); // the preview, which finds the macros that need no answer
    const bool allMacros = settings.showAllMacrosInPreview();
    const bool clipboard = settings.showClipboardContentInReplacementView();
    alt(Qt::Key_M);
    alt(Qt::Key_C);
    EXPECT_NE(settings.showAllMacrosInPreview(), allMacros);
    EXPECT_NE(settings.showClipboardContentInReplacementView(), clipboard);
    EXPECT_EQ(QApplication::focusWidget(), answer);
    f.key(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), QStringLiteral("Small"));

    // The keys are shown: each of these controls underlines its letter.
    for (const char* text : {"&Edit", "&Preview", "All &macros", "&Clipboard content"}) {
        const auto buttons = window->findChildren<QAbstractButton*>();
        EXPECT_TRUE(std::any_of(buttons.begin(), buttons.end(),
                                [&](QAbstractButton* b) { return b->text() == QString::fromUtf8(text); }))
            << text;
    }
    alt(Qt::Key_E);
    f.settle();
    EXPECT_TRUE(edited.has_value());
    EXPECT_FALSE(f.fillIn.window());
}

TEST(FillInWindow, theFirstOptionsMacroHasTheFocus)
{
    FillInFixture f;
    f.library.add(QStringLiteral("abc"),
                  QStringLiteral("%options:name=Size:name0=Small:name1=Large:options%"));
    ASSERT_TRUE(f.open(QStringLiteral("abc ")));
    EXPECT_EQ(QApplication::focusWidget()->accessibleName(), QStringLiteral("Small"));
    f.key(Qt::Key_Escape);
    f.settle();
}

TEST(FillInWindow, aLongPreviewWrapsAndShowsWhole)
{
    FillInFixture f;
    QString paragraph;
    // The words come to 270 characters, far too many for one line at the width of 600.
    for (int i = 0; i < 40; ++i)
        paragraph += QStringLiteral("word%1 ").arg(i);
    f.library.add(QStringLiteral("abc"), paragraph + QStringLiteral("%textfield:name=Who:textfield%"));
    FillInWindow* window = f.open(QStringLiteral("abc "));
    ASSERT_TRUE(window);
    // Lets the pending layout happen before sizes are read.
    QCoreApplication::processEvents();
    PreviewTextView* preview = window->view()->previewTextView();
    ASSERT_TRUE(preview->isVisible());
    EXPECT_EQ(window->width(), 600);
    EXPECT_LE(preview->width(), window->width());
    // A height of three lines or more shows that the text wrapped; the check below asks for as
    // much height as it needs at this very width, so no line is cut off.
    EXPECT_GE(preview->height(), 3 * preview->fontMetrics().lineSpacing());
    EXPECT_GE(preview->height(), preview->heightForWidth(preview->width()));
    // Nothing of it lies beyond the window: the form grew instead of clipping.
    auto* scroll = window->findChild<QScrollArea*>();
    EXPECT_GE(scroll->viewport()->height(), scroll->widget()->height());
    savePicture(*window, QStringLiteral("fillin-long-preview"));
    f.key(Qt::Key_Escape);
    f.settle();
}

TEST(FillInWindow, picturesInLightAndDark)
{
    const std::pair<QString, QString> pictures[] = {
        {QStringLiteral("fillin-stacked"),
         QStringLiteral("Hello %textfield:name=Name:default=Berlin:textfield%, we meet on "
                        "%date:name=Day:dateLength=short:timeLength=short:showPicker=1:date%. "
                        "%textfield:name=Note:textfield%%cursor%")},
        {QStringLiteral("fillin-choices"),
         QStringLiteral("%options:name=Drink:default=1:name0=Coffee:name1=Tea:name2=Water:name3=A rather "
                        "long option title that is shortened:options% %options:name=Extras:multiple=1:"
                        "default=0,2:name0=Milk:name1=Sugar:name2=Lemon:name3=Honey:name4=Ice:name5="
                        "Cinnamon:name6=Oat milk:name7=Whipped cream:options%%clipboard%")},
    };
    // The palette belongs to the whole application, so it is kept before the loop and put back
    // after it.
    const QPalette light = QApplication::palette();
    // Fusion paints from the palette on every platform; a native style may ignore the dark one.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? darkPalette() : light);
        for (const auto& [name, text] : pictures) {
            FillInFixture f;
            f.library.add(QStringLiteral("abc"), text);
            FillInWindow* window = f.open(QStringLiteral("abc "));
            ASSERT_TRUE(window);
            savePicture(*window, name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")));
            // Ends the expansion before the fixture goes, so the next picture starts without an
            // open form.
            f.key(Qt::Key_Escape);
            f.settle();
        }
    }
    QApplication::setPalette(light);
}

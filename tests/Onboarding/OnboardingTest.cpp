// The first-start window: its pages and buttons, Return and Escape, the end of the first start
// on an empty and on a full library, the set-up switches, and pictures of each page.
#include "Platform/LoginItem/LoginItem.h"
#include "Quillet/Onboarding/OnboardingButton.h"
#include "Quillet/Onboarding/OnboardingMotion.h"
#include "Quillet/Onboarding/OnboardingView.h"
#include "tests/Settings/SettingsFixture.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/WidgetPictures.h"

#include <QApplication>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTest>

using namespace Quillet;

namespace {

// Takes the first-start window through its life: the page order as plain values, then the window
// with its keys, buttons and switches, and lastly its motion. The fixture's services record what
// finishing asks for: an opened editor, a selected folder and a selected snippet. Delayed
// selection runs on the manual clock, while animations are Qt's own; tests pause those and set
// their time by hand, so the results do not depend on the speed of the machine.
TEST(OnboardingScreenTest, pagesFollowEachOtherInOrderAndRawValuesRoundTrip)
{
    struct Row {
        OnboardingScreen screen;
        const char* raw;
        OnboardingScreen next;
        OnboardingScreen previous;
    };
    // The two ends differ: the first page is its own previous one, so going back stops there,
    // while the page after the last is the first again.
    const Row rows[] = {
        {OnboardingScreen::welcome, "welcome", OnboardingScreen::whatsNew, OnboardingScreen::welcome},
        {OnboardingScreen::whatsNew, "whatsNew", OnboardingScreen::setup, OnboardingScreen::welcome},
        {OnboardingScreen::setup, "setup", OnboardingScreen::welcome, OnboardingScreen::whatsNew},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(OnboardingScreens::rawValue(row.screen), QLatin1String(row.raw));
        EXPECT_EQ(OnboardingScreens::fromRawValue(QLatin1String(row.raw)), row.screen);
        EXPECT_EQ(OnboardingScreens::next(row.screen), row.next);
        EXPECT_EQ(OnboardingScreens::previous(row.screen), row.previous);
    }
    // Raw values are matched by exact case, and an unknown or empty one gives no page instead of
    // falling back to the first.
    EXPECT_FALSE(OnboardingScreens::fromRawValue(QStringLiteral("Welcome")));
    EXPECT_FALSE(OnboardingScreens::fromRawValue(QString()));
}

// Opens the window over the settings fixture and keeps what its callbacks report. The view is held
// by pointer so that tests can destroy it early or open a new one in the same test. The helpers
// read the page and the buttons as short strings, which lets a table of steps state the expected
// result.
class OnboardingTest : public QuilletTest::SettingsFixture {
protected:
    void TearDown() override
    {
        // The view holds references to the settings and the controller, so it has to go before the
        // base fixture takes them down.
        view.reset();
        SettingsFixture::TearDown();
    }
    OnboardingView& open()
    {
        // The last service, the links, is left empty, so the window opens without addresses.
        // Calling open again destroys the view before it.
        view = std::make_unique<OnboardingView>(OnboardingView::Services{
            {*settings, *controller, [this] { ++editorOpenings; },
             [this](JtCategory* category) { selectedCategory = category; },
             [this](JtSnippet* snippet) { selectedSnippet = snippet; }},
            &files.standard(),
            &loginItem,
            {}});
        view->resize(600, 620);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->activateWindow();
        // Being exposed is not enough for keys: focus arrives with activation, which the window
        // system may grant later. The wait gives up after two seconds.
        EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == view.get(); }, 2000));
        return *view;
    }
    QString page() const { return view->currentPage()->objectName(); }
    // What the row shows: "Back" (when shown) and the primary button's title.
    QString buttons() const
    {
        const QString primary = view->primaryButton()->text();
        // The button is judged by its visibility, so a back button that exists but is hidden gives
        // the primary title alone.
        return view->backButton()->isVisible() ? QStringLiteral("Back|") + primary : primary;
    }
    void key(Qt::Key k)
    {
        // Keys go where a user's would, to the focused widget, and to the view when nothing has
        // focus. Events are then processed, so animations may already have advanced when this
        // returns; tests that need an animation's very start send the key themselves.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view.get(), k);
        QCoreApplication::processEvents();
    }

    Platform::AutostartLoginItem loginItem{QStringLiteral("org.quillet.Quillet"), QStringLiteral("quillet")};
    std::unique_ptr<OnboardingView> view;
    int editorOpenings = 0;
    JtCategory* selectedCategory = nullptr;
    JtSnippet* selectedSnippet = nullptr;
};

TEST_F(OnboardingTest, theButtonsMoveThroughThePagesAndReturnAndEscapeFollowThem)
{
    open();
    // Each step starts on the page the one before it left, so the order of the table is part of
    // the test.
    struct Step {
        std::function<void()> act;
        const char* page;
        const char* buttons;
    };
    // The first step does nothing and checks the opening page. Return and Enter are both tried,
    // since they are different keys to Qt.
    const Step steps[] = {
        {[] {}, "welcome", "Continue"},
        {[this] { key(Qt::Key_Escape); }, "welcome", "Continue"}, // nothing to go back to
        {[this] { QTest::mouseClick(view->primaryButton(), Qt::LeftButton); }, "whatsNew", "Back|Continue"},
        {[this] { key(Qt::Key_Return); }, "setup", "Back|Finish"},
        {[this] { key(Qt::Key_Escape); }, "whatsNew", "Back|Continue"},
        {[this] { key(Qt::Key_Enter); }, "setup", "Back|Finish"},
        {[this] { QTest::mouseClick(view->backButton(), Qt::LeftButton); }, "whatsNew", "Back|Continue"},
        {[this] { QTest::mouseClick(view->backButton(), Qt::LeftButton); }, "welcome", "Continue"},
    };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        step.act();
        EXPECT_EQ(page(), QLatin1String(step.page));
        EXPECT_EQ(buttons(), QLatin1String(step.buttons));
    }
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(editorOpenings, 0);
    // Run after the walk, so it looks at the welcome page as rebuilt by going back, not as first
    // opened.
    const QStringList problems = QuilletTest::accessibleProblems(*view);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

TEST_F(OnboardingTest, finishOnAnEmptyLibraryCreatesAndSelectsTheExampleAndOnAFullOneNothing)
{
    // The rounds share one library: the second finds the example made by the first and adds a
    // snippet of its own, which makes the library full.
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "empty" : "full");
        // The first round sets this to true, so without the reset the later check would pass on an
        // old value.
        settings->setWelcomeViewHasBeenShown(false);
        selectedCategory = nullptr;
        selectedSnippet = nullptr;
        JtSnippet* own = empty ? nullptr : snippet(QStringLiteral("mine"));
        // Saved before the window opens, so that the library is already filled when finish looks
        // at it.
        if (own)
            controller->save();
        // Openings add up over both rounds, so each one compares with its own starting count.
        const int before = editorOpenings;
        open();
        key(Qt::Key_Return);
        key(Qt::Key_Return);
        // Another window is the active one when "Finish" is pressed: it stays.
        QWidget other;
        other.show();
        // Called on the model, because with another window in front a key press might not reach
        // this one.
        view->model().finish();
        EXPECT_FALSE(view->isVisible());
        EXPECT_TRUE(other.isVisible());
        EXPECT_EQ(editorOpenings, before + 1);
        EXPECT_TRUE(settings->welcomeViewHasBeenShown());
        EXPECT_FALSE(selectedCategory); // only a moment later
        // The editor is opened first and the selection follows after this delay. Advancing by
        // exactly that much must be enough.
        clock->advance(OnboardingModel::selectionDelay);
        ASSERT_TRUE(selectedCategory);
        EXPECT_EQ(selectedCategory->type(), CategoryType::AllSnippets);
        // Fetches the snippets of the whole library, so an example created a second time would
        // show up in the count even if it were not selected.
        const auto all = context->fetch(Platform::FetchRequest(QStringLiteral("Snippet"))).value();
        if (empty) {
            ASSERT_TRUE(selectedSnippet);
            EXPECT_EQ(selectedSnippet->title(), QStringLiteral("Example"));
            EXPECT_EQ(all.size(), 1);
        } else {
            EXPECT_FALSE(selectedSnippet);
            EXPECT_EQ(all.size(), 2); // the example of the first round and the user's own
        }
    }
}

TEST_F(OnboardingTest, closingTheWindowAnotherWayKeepsThePreferenceAndReopeningStartsAtWelcome)
{
    open();
    key(Qt::Key_Return);
    key(Qt::Key_Return);
    ASSERT_EQ(page(), QStringLiteral("setup"));
    // Closing is not finishing: the preference stays unset and no editor opens. The clock step
    // gives a selection scheduled by mistake the time to show itself.
    view->close();
    clock->advance(1.0);
    EXPECT_FALSE(settings->welcomeViewHasBeenShown());
    EXPECT_EQ(editorOpenings, 0);
    EXPECT_FALSE(selectedCategory);
    // The same view is shown again, not a new one, so returning to the welcome page is its own
    // doing.
    view->show();
    EXPECT_EQ(page(), QStringLiteral("welcome"));
}

TEST_F(OnboardingTest, finishIsSafeWhenTheWindowGoesBeforeTheSelectionStep)
{
    open();
    view->model().finish();
    // Destroys the view while the selection step is still ahead. Once the clock moves on, nothing
    // may be selected on behalf of the window that is gone.
    view.reset();
    clock->advance(1.0);
    EXPECT_FALSE(selectedCategory);
    // The preference is stored by finish itself, not by the delayed step, so it survives the loss
    // of the window.
    EXPECT_TRUE(settings->welcomeViewHasBeenShown());
}

TEST_F(OnboardingTest, theSetupSwitchesStoreAtOnceAndAbbreviationsBringAutoPasteAlong)
{
    open();
    key(Qt::Key_Return);
    key(Qt::Key_Return);
    auto* setup = qobject_cast<OnboardingSetupView*>(view->currentPage());
    ASSERT_TRUE(setup);
    EXPECT_TRUE(view->findChild<QWidget*>(QStringLiteral("snippetMenuShortcut")));
    EXPECT_FALSE(setup->abbreviationsToggle()->isChecked());
    EXPECT_FALSE(setup->autoPasteToggle()->isChecked());
    // One click changes two settings, and the second switch has to show the value it did not
    // receive a click for.
    setup->abbreviationsToggle()->click();
    EXPECT_TRUE(settings->abbreviationsEnabled());
    EXPECT_TRUE(settings->autoPasteIsEnabled());
    EXPECT_TRUE(setup->autoPasteToggle()->isChecked());
    // The link works one way: turning abbreviations on brings auto-paste along, turning them off
    // does not take it back.
    setup->abbreviationsToggle()->click(); // off leaves auto-paste on
    EXPECT_FALSE(settings->abbreviationsEnabled());
    EXPECT_TRUE(settings->autoPasteIsEnabled());
    setup->autoPasteToggle()->click();
    EXPECT_FALSE(settings->autoPasteIsEnabled());
    // Back and forth keeps the choices, now shown by a new page.
    settings->setAbbreviationsEnabled(true);
    // Leaving the setup page and returning builds a new one, so the pointer is fetched again below
    // and the old one is no longer used.
    key(Qt::Key_Escape);
    key(Qt::Key_Return);
    setup = qobject_cast<OnboardingSetupView*>(view->currentPage());
    ASSERT_TRUE(setup);
    EXPECT_TRUE(setup->abbreviationsToggle()->isChecked());
    // Auto-paste was switched off just before, and abbreviations were then turned on through the
    // settings alone. Both switches being on shows that the link sits in the settings and not in
    // the switch.
    EXPECT_TRUE(setup->autoPasteToggle()->isChecked());
}

TEST_F(OnboardingTest, linksWithoutAnAddressAreHiddenAndAWebsiteGivesThePages)
{
    EXPECT_TRUE(OnboardingLinks::forWebsite({}).help.isEmpty());
    // An address that does not use https counts as none, so it gives the same empty links as an
    // empty one.
    EXPECT_TRUE(OnboardingLinks::forWebsite(QStringLiteral("http://example.org")).help.isEmpty());
    const OnboardingLinks links = OnboardingLinks::forWebsite(QStringLiteral("https://example.org"));
    EXPECT_EQ(links.help.toString(), QStringLiteral("https://example.org/quillet/help"));
    EXPECT_EQ(links.releaseNotes.toString(), QStringLiteral("https://example.org/releasenotes/?app=quillet"));
    open();
    key(Qt::Key_Return);
    // Looks for the link by its accessible name, whatever its widget class. The window was opened
    // without links, so one that exists has to be hidden.
    for (QWidget* link : view->findChildren<QWidget*>())
        if (link->accessibleName() == QStringLiteral("Complete feature list"))
            EXPECT_FALSE(link->isVisible());
}

TEST_F(OnboardingTest, picturesOfEveryPageInLightAndDark)
{
    open();
    for (const char* name : {"onboarding-welcome", "onboarding-whats-new", "onboarding-setup"}) {
        for (const bool dark : {false, true}) {
            // The palette is set on the open page, so the dark picture also shows that a page
            // takes on new colours without being rebuilt.
            view->setPalette(dark ? QuilletTest::darkPalette() : QuilletTest::lightPalette());
            view->finishAnimations(); // the pictures show the page at rest
            QCoreApplication::processEvents();
            QuilletTest::savePicture(*view, QString::fromLatin1(name) + (dark ? QStringLiteral("-dark") : QString()));
        }
        view->model().goOn();
        // Without this the next picture would show two pages half faded into each other.
        view->finishTransition();
    }
}

// The effect's opacity on a page, 1 when it has none.
qreal opacityOf(QWidget* page)
{
    // The cast gives null for a page without an effect and for one with another kind of effect;
    // both count as fully opaque.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(page->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

TEST_F(OnboardingTest, pagesCrossFadeWhileTheIconGlidesAndTheEndLeavesNothingHalfDone)
{
    open();
    // Goes from welcome to what's new, on to setup, and back to what's new, so both directions are
    // covered.
    for (const bool forward : {true, true, false}) {
        SCOPED_TRACE(forward);
        // A guarded pointer, because the page being left is deleted at the end of the transition
        // and the test has to notice that.
        QPointer<QWidget> from = view->currentPage();
        forward ? key(Qt::Key_Return) : key(Qt::Key_Escape);
        QWidget* to = view->currentPage();
        ASSERT_NE(to, from.data()); // the new page is current at once
        QParallelAnimationGroup* transition = view->transition();
        ASSERT_TRUE(transition);
        transition->pause(); // the test drives the clock
        const int duration = transition->duration();
        auto* icon = to->findChild<QLabel*>(QStringLiteral("appIcon"));
        ASSERT_TRUE(icon && view->iconCopy());
        EXPECT_FALSE(icon->isVisible());
        const QRect start = view->iconCopy()->geometry();
        // The hidden icon keeps its place in the layout, so its future position is known. It is
        // mapped into the view because the gliding copy lives in the view's coordinates.
        const QRect target(icon->mapTo(view.get(), QPoint()), icon->size());
        EXPECT_NE(start, target);
        // Halfway, both pages have to be partly visible. The wide bounds leave the exact easing
        // open but rule out a jump at either end.
        transition->setCurrentTime(duration / 2);
        EXPECT_GT(opacityOf(from), 0.1);
        EXPECT_LT(opacityOf(from), 0.9);
        EXPECT_GT(opacityOf(to), 0.1);
        EXPECT_LT(opacityOf(to), 0.9);
        const QRect middle = view->iconCopy()->geometry();
        EXPECT_NE(middle, start);
        EXPECT_NE(middle, target);
        // One millisecond before the end nothing has been cleaned up yet, so the copy can still be
        // compared with its target. Two pixels are allowed for rounding and the last bit of
        // movement.
        transition->setCurrentTime(duration - 1);
        EXPECT_NEAR(opacityOf(from), 0.0, 0.01);
        EXPECT_NEAR(opacityOf(to), 1.0, 0.01);
        EXPECT_LE((view->iconCopy()->geometry().topLeft() - target.topLeft()).manhattanLength(), 2);
        EXPECT_LE(std::abs(view->iconCopy()->width() - target.width()), 2);
        // Setting the full duration finishes even a paused group, and that runs the clean-up
        // checked below.
        transition->setCurrentTime(duration);
        EXPECT_FALSE(view->transition());
        EXPECT_FALSE(view->iconCopy());
        EXPECT_FALSE(from); // the page left is gone, not kept faded out
        EXPECT_EQ(opacityOf(to), 1.0);
        EXPECT_TRUE(icon->isVisible());
        // The real icon appears exactly where the copy was heading, so the swap does not show as a
        // jump.
        EXPECT_EQ(QRect(icon->mapTo(view.get(), QPoint()), icon->size()), target);
    }
}

TEST_F(OnboardingTest, aSecondPressOrClosingMidTransitionFinishesTheRunningOne)
{
    open();
    key(Qt::Key_Return);
    QPointer<QWidget> whatsNew = view->currentPage();
    QPointer<QParallelAnimationGroup> first = view->transition();
    ASSERT_TRUE(first);
    // Held part-way so that it cannot end by itself: what completes it has to be the second key
    // press.
    first->pause();
    key(Qt::Key_Return); // Return follows the page at once, animation or not
    EXPECT_EQ(page(), QStringLiteral("setup"));
    ASSERT_TRUE(view->transition());
    // The new fade may have ticked already on a loaded machine: read it at its start.
    view->transition()->pause();
    view->transition()->setCurrentTime(0);
    EXPECT_EQ(opacityOf(whatsNew), 1.0); // its fade-in was completed before it fades out
    // Two quick presses must not pile up pages. The welcome page is gone because the first
    // transition was completed, and a single setup page was built.
    EXPECT_EQ(view->findChildren<OnboardingSetupView*>().size(), 1);
    EXPECT_EQ(view->findChildren<WelcomeView*>().size(), 0);
    view->close();
    EXPECT_FALSE(view->transition());
    // Closing completes the second transition as well, which deletes the page it was leaving.
    EXPECT_FALSE(whatsNew);
    EXPECT_FALSE(view->iconCopy());
    EXPECT_EQ(opacityOf(view->currentPage()), 1.0);
    // The window is closed, so isVisible() would be false for any label in it. isHidden() tells
    // whether the label itself was left hidden by the glide.
    for (QLabel* label : view->findChildren<QLabel*>(QStringLiteral("appIcon")))
        EXPECT_FALSE(label->isHidden());
}

TEST(OnboardingMotionTest, theSpringOvershootsOnceAndTheHopAndFlashEndWhereTheyStarted)
{
    using namespace OnboardingMotion;
    EXPECT_EQ(iconSpring.valueAt(0), 0.0);
    double peak = 0;
    // Samples every hundredth of a second up to the settling time, which is fine enough to catch
    // the top of the overshoot.
    for (double t = 0; t <= iconSpring.settlingSeconds(); t += 0.01)
        peak = std::max(peak, iconSpring.valueAt(t));
    // A damping of 0.7 goes a few hundredths past its end, never more.
    EXPECT_GT(peak, 1.02);
    // A spring of this damping released from rest overshoots by exp(-0.7π/√0.51), about 0.046, so
    // a peak near 1.046 sits between the two bounds.
    EXPECT_LT(peak, 1.06);
    EXPECT_NEAR(iconSpring.valueAt(iconSpring.settlingSeconds()), 1.0, 0.002);
    // The spring itself ends within 0.002 of 1, but the curve made from it must hit 0 and 1
    // exactly, or the icon would rest slightly off its size.
    const QEasingCurve curve = iconSpringCurve();
    EXPECT_EQ(curve.valueForProgress(0), 0.0);
    EXPECT_EQ(curve.valueForProgress(1), 1.0);
    EXPECT_LT(curve.valueForProgress(0.02), 0.1); // a spring starts slowly, not with a jump
    // Both shapes are called through function pointers and reach full strength at 0.3 of their
    // time. The value at 0.999 shows that they fade down to 0 and do not drop there at the end.
    for (const auto& [shape, peakAt] : {std::pair{&bounceLift, 0.3}, std::pair{&flashStrength, 0.3}}) {
        EXPECT_EQ(shape(0), 0.0);
        EXPECT_EQ(shape(1), 0.0);
        EXPECT_NEAR(shape(peakAt), 1.0, 1e-9);
        EXPECT_NEAR(shape(0.999), 0.0, 0.02);
    }
}

TEST_F(OnboardingTest, theWelcomeIconSpringsInEachTimeThePageComesOnScreenAndClosingSettlesIt)
{
    open();
    // Shown again with no event loop in between: the test holds the entrance's clock from its start.
    view->hide();
    view->show();
    // Three ways of reaching the page, each leading to the next: the end of one round leaves the
    // page on screen with a fresh entrance for the next.
    for (const char* round : {"opening", "back from what's new", "reopening"}) {
        SCOPED_TRACE(round);
        auto* welcome = qobject_cast<WelcomeView*>(view->currentPage());
        ASSERT_TRUE(welcome);
        AppIcon* icon = welcome->icon();
        QAbstractAnimation* entrance = welcome->entrance();
        ASSERT_EQ(entrance->state(), QAbstractAnimation::Running);
        entrance->pause(); // the test drives the clock
        const int delay = OnboardingMotion::milliseconds(OnboardingMotion::iconEntranceDelay);
        // Ten milliseconds before the delay is over, nothing may have moved or appeared yet.
        entrance->setCurrentTime(delay - 10);
        EXPECT_EQ(icon->opacity(), 0.0); // larger and invisible for a quarter of a second
        EXPECT_DOUBLE_EQ(icon->scale(), OnboardingMotion::iconStartScale);
        EXPECT_GT(icon->iconRect().width(), icon->side());
        // Well into the entrance, the fade has begun and the scale is below its starting value.
        // The exact numbers are left to the spring.
        entrance->setCurrentTime(delay + 700);
        EXPECT_GT(icon->opacity(), 0.2);
        EXPECT_LT(icon->scale(), OnboardingMotion::iconStartScale);
        // The end has to give the exact size and full opacity, not the spring's near miss, so the
        // icon is drawn at its plain side length.
        entrance->setCurrentTime(entrance->totalDuration());
        EXPECT_EQ(icon->opacity(), 1.0);
        EXPECT_DOUBLE_EQ(icon->scale(), 1.0);
        EXPECT_EQ(icon->iconRect().size(), QSize(icon->side(), icon->side()));
        if (QLatin1String(round) == QLatin1String("opening")) {
            // Sent straight to the view instead of through the helper, which would process events
            // and let the new entrance run on before it is held.
            QTest::keyClick(view.get(), Qt::Key_Return);
            view->finishTransition();
            QTest::keyClick(view.get(), Qt::Key_Escape);
            ASSERT_TRUE(view->transition());
            // Held so that the gliding copy still exists when it is examined; finishing the
            // transition below removes it.
            view->transition()->pause();
            // The copy gliding onto the still invisible icon fades on its way.
            ASSERT_TRUE(view->iconCopy());
            EXPECT_TRUE(view->iconCopy()->graphicsEffect());
            view->finishTransition();
        } else if (QLatin1String(round) == QLatin1String("back from what's new")) {
            // Closed mid-entrance: nothing is left half-drawn, and the next opening plays it again.
            entrance->setCurrentTime(delay + 100);
            view->close();
            // Closing settles the entrance at its end values instead of freezing the icon half
            // faded and too large.
            EXPECT_EQ(entrance->state(), QAbstractAnimation::Stopped);
            EXPECT_EQ(icon->opacity(), 1.0);
            EXPECT_DOUBLE_EQ(icon->scale(), 1.0);
            view->show();
        }
    }
}

TEST_F(OnboardingTest, theFeatureSymbolsHopInOrderAndTheScrollBarFlashesOnceEachTimeThePageShows)
{
    open();
    // The scroll bar has nothing to flash for when the whole list fits, so the window is made
    // shorter first.
    view->resize(600, 420); // short enough for the list to scroll
    // The second round comes back to the page from welcome, which shows that the symbols and the
    // bar play again and not just the first time.
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "again" : "first");
        QTest::keyClick(view.get(), Qt::Key_Return); // no event loop until the clock is held
        view->finishTransition();
        auto* whatsNew = qobject_cast<WhatsNewView*>(view->currentPage());
        ASSERT_TRUE(whatsNew);
        const QList<FeatureSymbol*> symbols = whatsNew->symbols();
        ASSERT_EQ(symbols.size(), 5);
        QAbstractAnimation* entrance = whatsNew->entrance();
        ASSERT_EQ(entrance->state(), QAbstractAnimation::Running);
        entrance->pause();
        // Turns the five symbols into a string, ^ for one off the ground and _ for one at rest, so
        // a moment's state can be compared at a glance.
        const auto lifted = [&] {
            QString which;
            for (FeatureSymbol* symbol : symbols)
                which += symbol->lift() > 0 ? u'^' : u'_';
            return which;
        };
        struct Moment {
            int ms;
            const char* lifted;
            bool lit;
        };
        // From 400 ms on the samples lie 250 ms apart and the hops move along by one symbol each
        // time. Neighbours overlap: at 650 ms the first is still up while the second has started.
        // The bar is dark at 200 ms, lit from 400 to 1150 ms and dark again by 1400 ms, before the
        // last hop is over.
        const Moment moments[] = {
            {200, "_____", false}, {400, "^____", true},  {650, "^^___", true},  {900, "_^^__", true},
            {1150, "__^^_", true}, {1400, "___^^", false}, {entrance->totalDuration(), "_____", false},
        };
        for (const Moment& moment : moments) {
            SCOPED_TRACE(moment.ms);
            entrance->setCurrentTime(moment.ms);
            EXPECT_EQ(lifted(), QLatin1String(moment.lifted));
            EXPECT_EQ(whatsNew->scrollBar()->strength() > 0, moment.lit);
        }
        EXPECT_TRUE(whatsNew->scrollBar()->isVisible());
        // Goes back to welcome and lets that page settle, so the next Return starts from the same
        // state as in the first round.
        QTest::keyClick(view.get(), Qt::Key_Escape);
        view->finishAnimations();
    }
}

TEST_F(OnboardingTest, theWhatsNewListNamesTheSyncFolderAndNoCloudService)
{
    open();
    key(Qt::Key_Return);
    view->finishTransition();
    // Collects the labels' texts in two forms: the list answers whether one label reads exactly
    // "Sync", the joined text whether a word occurs inside a longer description.
    QStringList rows;
    for (QLabel* label : view->currentPage()->findChildren<QLabel*>())
        rows += label->text();
    const QString all = rows.join(u'\n');
    EXPECT_TRUE(rows.contains(QStringLiteral("Sync")));
    EXPECT_TRUE(all.contains(QStringLiteral("sync folder")));
    EXPECT_FALSE(all.contains(QStringLiteral("iCloud")));
    EXPECT_FALSE(all.contains(QStringLiteral("iPhone")));
}

TEST_F(OnboardingTest, pressingAButtonDarkensItsFillOverAFifthOfASecondAndReleasingTurnsBackWithoutAJump)
{
    open();
    OnboardingButton* button = view->primaryButton();
    EXPECT_EQ(button->topColor(), button->color());
    QTest::mousePress(button, Qt::LeftButton);
    // The same animation object serves pressing and releasing, so the pointer stays usable after
    // the release below.
    QPropertyAnimation* press = button->pressAnimation();
    EXPECT_EQ(press->endValue().toDouble(), 1.0);
    EXPECT_EQ(press->duration(), 200);
    press->pause(); // the test drives the clock
    // Half of the 200 ms: an eased-out change is past 0.5 by now, where a linear one would be
    // exactly there.
    press->setCurrentTime(100);
    const qreal halfway = button->pressLevel();
    EXPECT_GT(halfway, 0.5); // eases out: most of the change comes first
    EXPECT_LT(halfway, 1.0);
    // Part-way, the fill must be a blend that equals neither the resting nor the fully pressed
    // colour.
    EXPECT_NE(button->topColor(), button->color());
    EXPECT_NE(button->topColor(), button->darkerColor());
    // Released mid-way: the fill turns back from where it is.
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(-5, -5)); // off the button: no click
    // The way back starts from the level reached so far. Starting from 1.0 would make the fill
    // jump darker at the moment of release.
    EXPECT_DOUBLE_EQ(button->pressLevel(), halfway);
    // The release set the animation running again, so it has to be held a second time before its
    // clock is set.
    press->pause();
    press->setCurrentTime(200);
    EXPECT_EQ(button->pressLevel(), 0.0);
    EXPECT_EQ(button->topColor(), button->color());
    // The release fell outside the button, so it did not count as a click and the window has not
    // moved on.
    EXPECT_EQ(view->currentPage()->objectName(), QStringLiteral("welcome"));
}

} // namespace

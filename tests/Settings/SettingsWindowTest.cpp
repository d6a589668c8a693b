// The settings window on screen (offscreen): every control follows its preference both ways,
// the panes show and hide their sections, the window takes the size of its pane, the custom
// sound import, and pictures of each pane.
#include "Platform/LoginItem/LoginItem.h"
#include "Quillet/Library/JtUser.h"
#include "Quillet/Settings/AbbreviationExampleModel.h"
#include "Quillet/Settings/AbbreviationsSettingsModel.h"
#include "Quillet/Settings/AppSettingsView.h"
#include "Quillet/Settings/ApplicationChooserDialog.h"
#include "Quillet/Settings/GeneralSettingsView.h"
#include "Quillet/Settings/SyncSettingsView.h"
#include "Quillet/Sync/SyncStatus.h"
#include "Quillet/Settings/LaunchAtLoginModel.h"
#include "Quillet/Settings/LaunchAtLoginSettingsView.h"
#include "Quillet/Settings/Recorder/AppShortcutView.h"
#include "Quillet/Settings/StatisticsView.h"
#include "SettingsFixture.h"
#include "tests/support/AccessibleTree.h"
#include "tests/support/FakeSyncEngine.h"
#include "tests/support/WidgetPictures.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QDialog>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

using namespace Quillet;
using QuilletTest::darkPalette;
using QuilletTest::savePicture;

namespace {

// The fixture opens a real AppSettingsView whose outside world a test can steer. The file and
// folder choosers are closures that return the fields below, so a test fills a field, clicks the
// button and then reads the preferences, the widgets or the files. Preferences set before open()
// are the state the window starts from; those set afterwards test that an open window follows.
// Controls are found by object name, which ties the tests to the names the panes give them.
class SettingsWindowTest : public QuilletTest::SettingsFixture {
protected:
    // The window was handed references and pointers to the fixture's objects, so it has to be gone
    // before the base class takes those down.
    void TearDown() override
    {
        window.reset();
        SettingsFixture::TearDown();
    }
    // Builds a fresh window in place of an earlier one and waits until it is exposed, because the
    // tests read visibility and sizes that mean little before that. A failed wait is recorded with
    // EXPECT, since ASSERT cannot be used in a function that returns a value.
    AppSettingsView& open()
    {
        // The services are given by position, so their order has to match the struct. The choosers
        // ignore the parent widget they are handed and open no dialog.
        window = std::make_unique<AppSettingsView>(AppSettingsView::Services{
            *settings, *controller, &loginItem, sounds.get(), [this](QWidget*) {
                // The closure may go with the window: only locals after this.
                const QStringList chosen = chosenApps;
                // This is the moment in which the dialog would be open. The function is copied to
                // a local before it runs, so it may reset the window, and this closure with it,
                // while it is still being called. An empty function is skipped.
                if (const auto during = whileChoosing)
                    during();
                return chosen;
            },
            [this](QWidget*) {
                const QString chosen = chosenSound;
                // Same pattern as for the applications: answer and function are both copied before
                // the call that may destroy the closure.
                if (const auto during = whileChoosing)
                    during();
                return chosen;
            }, &files.standard(), &syncStatus, [this](QWidget*) { return chosenSyncFolder; }});
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return *window;
    }
    // Searches the whole window by object name and by type, so a control of another class counts
    // as not found. A miss is recorded as a failure and null is returned; a test that goes on to
    // use the pointer should stop on null itself.
    template <typename T>
    T* control(const QString& name) const
    {
        T* found = window->findChild<T*>(name);
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    // Switching resizes the window and lays out the new pane partly through events, so these are
    // processed before a test reads sizes or visibility. The index is the tab's position: 0
    // General, 1 Abbreviations, 2 Auto Paste.
    void showTab(int tab)
    {
        window->tabs()->setCurrentIndex(tab);
        QCoreApplication::processEvents();
    }

    // A working login item, not a fake: the launch-at-login test looks for the file at its
    // entryPath().
    Platform::AutostartLoginItem loginItem{QStringLiteral("org.quillet.Quillet"), QStringLiteral("quillet")};
    // What the application chooser returns, as application ids. An empty list is the same as
    // cancelling.
    QStringList chosenApps;
    // Runs while an application or sound chooser counts as open. The tests use it to destroy the
    // window at that point.
    std::function<void()> whileChoosing;
    QString chosenSound;
    // What the folder chooser returns; whileChoosing plays no part in that one.
    QString chosenSyncFolder;
    // A sync state that the tests write by hand. Assigning value directly tells nobody and suits
    // the time before the window opens; set() also notifies an open window.
    struct FakeSyncStatus final : SyncStatusSource {
        SyncStatus value;
        SyncStatus status() const override { return value; }
        // The value is stored before the signal goes out, so a slot that calls status() in answer
        // reads the new state.
        void set(SyncStatus next)
        {
            value = std::move(next);
            emit statusChanged();
        }
    } syncStatus;
    // Declared after loginItem and syncStatus, so that it is destroyed before them even if
    // TearDown has not reset it.
    std::unique_ptr<AppSettingsView> window;
};

using Get = std::function<bool(SettingsController&)>;
using Set = std::function<void(SettingsController&, bool)>;

// Table-driven: a row joins a control's object name to the getter and setter of its preference,
// and one loop checks both directions for the whole table. A new toggle needs just a new row.
TEST_F(SettingsWindowTest, everyToggleFollowsItsPreferenceBothWays)
{
    // The member function pointers in the table fit these std::function types because the
    // controller is passed as their first argument.
    struct Row {
        QString name;
        Get get;
        Set set;
    };
    // The names have to match the object names letter for letter, unusual spellings included, or
    // control() finds nothing.
    QList<Row> rows{
        {"showAppInMenuBar", &SettingsController::showAppInMenuBar, &SettingsController::setShowAppInMenuBar},
        {"showFormatInspector", &SettingsController::showFormatInspector, &SettingsController::setShowFormatInspector},
        {"openMacroSettingsAfterInsert", &SettingsController::openMacroSettingsAfterInsert,
         &SettingsController::setOpenMacroSettingsAfterInsert},
        {"useTransparentBacgroundForPreview", &SettingsController::useTransparentBacgroundForPreview,
         &SettingsController::setUseTransparentBacgroundForPreview},
        {"abbreviationsEnabled", &SettingsController::abbreviationsEnabled, &SettingsController::setAbbreviationsEnabled},
        {"removeTriggerKey", &SettingsController::removeTriggerKey, &SettingsController::setRemoveTriggerKey},
        {"expandAbbreviationWithinWord", &SettingsController::expandAbbreviationWithinWord,
         &SettingsController::setExpandAbbreviationWithinWord},
        {"autoPasteIsEnabled", &SettingsController::autoPasteIsEnabled, &SettingsController::setAutoPasteIsEnabled},
        {"restorePateboardItems", &SettingsController::restorePateboardItems,
         &SettingsController::setRestorePateboardItems},
        {"playSound", &SettingsController::playSound, &SettingsController::setPlaySound},
        {"showNotificationForExpension", &SettingsController::showNotificationForExpension,
         &SettingsController::setShowNotificationForExpension},
    };
    // The checkboxes of a set share one preference, so their rows are made from the members. The
    // raw value ends the object name: the scope with value 4 is "searchScope4".
    for (const SearchScopes scope : SearchScopes::allMembers())
        rows.append({QStringLiteral("searchScope") + QString::number(scope.rawValue),
                     [scope](SettingsController& s) { return s.searchScopes().contains(scope); },
                     [scope](SettingsController& s, bool on) {
                         // The set is read, changed by one member and stored whole, which leaves
                         // the other scopes as they were.
                         SearchScopes scopes = s.searchScopes();
                         // Both branches are cast to void because the conditional operator needs
                         // matching types, whatever insert and remove return.
                         on ? (void)scopes.insert(scope) : (void)scopes.remove(scope);
                         s.setSearchScopes(scopes);
                     }});
    // The delimiter keys get their rows in the same way, named "delimiter" plus the raw value.
    for (const DelimiterKeys key : DelimiterKeys::allMembers())
        rows.append({QStringLiteral("delimiter") + QString::number(key.rawValue),
                     [key](SettingsController& s) { return s.abbreviationDelimiterKey().contains(key); },
                     [key](SettingsController& s, bool on) {
                         // Read, change and store again, so that the other delimiter keys keep
                         // their state.
                         DelimiterKeys keys = s.abbreviationDelimiterKey();
                         on ? (void)keys.insert(key) : (void)keys.remove(key);
                         s.setAbbreviationDelimiterKey(keys);
                     }});
    // Two keys, so that switching one off never leaves the set empty (which brings Space back).
    settings->setAbbreviationDelimiterKey(DelimiterKeys::space | DelimiterKeys::tab);
    open();
    for (const Row& row : rows) {
        // Looked up as QAbstractButton, so a row works for a checkbox as well as for another kind
        // of checkable button.
        auto* box = control<QAbstractButton>(row.name);
        ASSERT_TRUE(box);
        // Both values are read before the first pass, the opposite of the current one first. For a
        // preference that starts on: pass one stores off, sees the box off, clicks it on and
        // stores off again; pass two does the reverse and ends on. The preference thus leaves the
        // loop as it came in and does not disturb the rows after it.
        for (const bool value : {!row.get(*settings), row.get(*settings)}) {
            row.set(*settings, value); // a change made elsewhere
            EXPECT_EQ(box->isChecked(), value) << row.name.toStdString();
            box->click(); // the user's
            EXPECT_EQ(row.get(*settings), !value) << row.name.toStdString();
            row.set(*settings, value);
        }
    }
}

// The same idea for controls with more than two states. The preference is turned into a combo
// index or slider position, so that one loop can compare both kinds of control.
TEST_F(SettingsWindowTest, everyPickerAndSliderFollowsItsPreferenceBothWays)
{
    // stored and storeAt translate between the preference and the control's own number. In values,
    // the first and last entries must differ; the check of the opposite direction relies on it.
    struct Row {
        QString name;
        std::function<int()> stored;        // as the control's index or position
        std::function<void(int)> storeAt;   // from elsewhere
        QList<int> values;
    };
    // Gives the position of a value among the cases. A value that is not among them gives the
    // number of cases, which is one past the last valid index.
    const auto indexIn = [](const auto& cases, auto value) {
        return int(std::find(cases.begin(), cases.end(), value) - cases.begin());
    };
    // Combo boxes are compared by index, so their items have to stand in the order of allCases.
    // Sliders count in tenths: position 9 stores 0.9, and lround turns 0.9 * 10 back into 9 even
    // if the product is not exact in floating point.
    const QList<Row> rows{
        {"defaultSnippetFormat", [&] { return indexIn(allCases<SnippetType>(), settings->defaultSnippetFormat()); },
         [&](int i) { settings->setDefaultSnippetFormat(allCases<SnippetType>()[i]); }, {3, 2, 0}},
        {"previewWindowPosition",
         [&] { return indexIn(allCases<PreviewWindowPosition>(), settings->previewWindowPosition()); },
         [&](int i) { settings->setPreviewWindowPosition(allCases<PreviewWindowPosition>()[i]); }, {0, 1}},
        {"abbreviationsTriggerType",
         [&] { return indexIn(allCases<AbbreviationTriggerType>(), settings->abbreviationsTriggerType()); },
         [&](int i) { settings->setAbbreviationsTriggerType(allCases<AbbreviationTriggerType>()[i]); }, {0, 1}},
        {"snippetExpansionSound",
         [&] { return indexIn(allCases<SnippetExpansionSound>(), settings->snippetExpansionSound()); },
         [&](int i) { settings->setSnippetExpansionSound(allCases<SnippetExpansionSound>()[i]); }, {5, 0, 2}},
        {"pasteBetweenSnippetPartsDelay",
         [&] { return int(std::lround(settings->pasteBetweenSnippetPartsDelay() * 10)); },
         [&](int p) { settings->setPasteBetweenSnippetPartsDelay(p / 10.0); }, {9, 1, 4}},
        {"restorePateboardItemsDelay", [&] { return int(std::lround(settings->restorePateboardItemsDelay() * 10)); },
         [&](int p) { settings->setRestorePateboardItemsDelay(p / 10.0); }, {9, 1, 4}},
    };
    open();
    for (const Row& row : rows) {
        QWidget* widget = control<QWidget>(row.name);
        ASSERT_TRUE(widget);
        // One of the two casts gives null. A row has to name a combo box or a slider, because the
        // code below takes the slider whenever there is no combo box.
        auto* combo = qobject_cast<QComboBox*>(widget);
        auto* slider = qobject_cast<QSlider*>(widget);
        const auto shown = [&] { return combo ? combo->currentIndex() : slider->value(); };
        // First direction: the preference changes elsewhere and the control has to show it.
        for (const int value : row.values) {
            row.storeAt(value);
            EXPECT_EQ(shown(), value) << row.name.toStdString();
        }
        // Second direction: the control moves and the preference has to follow. The loop above
        // ended on the last value, so going to the first one is a real change. With the sound row
        // the index goes from 2 to 5; with equal values no change signal would come and the check
        // would prove nothing.
        const int other = row.values.first();
        combo ? combo->setCurrentIndex(other) : slider->setValue(other);
        EXPECT_EQ(row.stored(), other) << row.name.toStdString();
    }
    // The sliders stop at their ends; what is stored beyond them stays as it is until moved.
    settings->setPasteBetweenSnippetPartsDelay(2.5);
    // 2.5 would be position 25, so the slider rests at its end, 9. Showing that must not write 0.9
    // back over the stored 2.5.
    EXPECT_EQ(control<QSlider>(QStringLiteral("pasteBetweenSnippetPartsDelay"))->value(), 9);
    EXPECT_EQ(settings->pasteBetweenSnippetPartsDelay(), 2.5);
}

// Each checkbox changes its own scope; the preferences keep the text scope when all go off.
TEST_F(SettingsWindowTest, eachSearchScopeCheckboxChangesItsOwnScope)
{
    open();
    control<QCheckBox>(QStringLiteral("searchScope4"))->click(); // Text
    // The three scopes start switched on, 1 + 2 + 4 = 7. Without 4 the set is 3, and without 1 it
    // is then 2.
    EXPECT_EQ(settings->searchScopes().rawValue, 3);
    control<QCheckBox>(QStringLiteral("searchScope1"))->click();
    EXPECT_EQ(settings->searchScopes().rawValue, 2);
    control<QCheckBox>(QStringLiteral("searchScope2"))->click();
    // Taking 2 away as well would leave 0, so the preferences put the text scope back. Its
    // checkbox has to turn on again although nobody clicked it.
    EXPECT_EQ(settings->searchScopes(), SearchScopes::text);
    EXPECT_TRUE(control<QCheckBox>(QStringLiteral("searchScope4"))->isChecked());
    EXPECT_FALSE(control<QCheckBox>(QStringLiteral("searchScope2"))->isChecked());
    // Adding a scope that is already in the set changes nothing: 3 stays 3.
    EXPECT_EQ(GeneralSettingsView::toggledScopes(SearchScopes(3), SearchScopes::title, true).rawValue, 3);
}

// The recorder itself is tested with its own issue; here: it is bound to the snippet menu's key.
TEST_F(SettingsWindowTest, theSnippetsShortcutRowFollowsTheStoredShortcutAndClearsIt)
{
    // The key under which the shortcut is stored. The test writes and reads the store directly,
    // without going through the settings controller.
    const QString key = QStringLiteral("SnippetMenuViewShortcut");
    open();
    auto* view = control<AppShortcutView>(QStringLiteral("snippetMenuShortcut"));
    ASSERT_TRUE(view);
    // With nothing stored under the key, the recorder holds no value.
    EXPECT_FALSE(view->recorder()->value());
    // The row has to notice a change in the store itself, as no setter of the controller is called
    // here.
    files.standard().setString(key, AppShortcutView::encode({40, 0x140000}));
    // Stops the test if there is no value, since the next line dereferences it.
    ASSERT_TRUE(view->recorder()->value());
    EXPECT_EQ(view->recorder()->value()->keyCode, 40);
    // Clearing has to remove the key from the store altogether; an empty string left there would
    // fail the check below.
    view->recorder()->sideButton()->click();
    EXPECT_FALSE(files.standard().contains(key));
}

// Checks that the window shrinks and grows with the selected pane, and does not stay at the size
// of the largest pane shown so far.
TEST_F(SettingsWindowTest, threeTabsEachAtTheSizeOfItsPane)
{
    open();
    QTabWidget* tabs = window->tabs();
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("General"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Abbreviations"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Auto Paste"));
    EXPECT_EQ(tabs->currentWidget()->width(), AppSettingsView::generalWidth);
    showTab(1);
    // This pane has a set height as well as a width; for the other two just the width is compared.
    EXPECT_EQ(tabs->currentWidget()->size(), QSize(AppSettingsView::abbreviationsWidth, AppSettingsView::abbreviationsHeight));
    // Kept for the comparison after the next switch.
    const int abbreviationsWindowWidth = window->width();
    showTab(2);
    EXPECT_EQ(tabs->currentWidget()->width(), AppSettingsView::autoPasteWidth);
    // The window has to have come down to the narrower pane. The 40 pixels allow for what
    // surrounds the pane.
    EXPECT_LT(window->width(), AppSettingsView::generalWidth + 40);
    EXPECT_LE(window->width(), abbreviationsWindowWidth + 1);
    // And back again: the window has to grow to at least the width of the General pane.
    showTab(0);
    EXPECT_GE(window->width(), AppSettingsView::generalWidth);
}

// Walks through the pane in one go, so the steps depend on each other: sections appear, the
// trigger type changes, the warning comes and goes, and the demo stops at the end.
TEST_F(SettingsWindowTest, theAbbreviationsPaneShowsItsSectionsAfterThePreferences)
{
    open();
    // isVisible() is true just for a widget whose parents are visible too, so the pane has to be
    // the current tab for the checks below to mean something.
    showTab(1);
    auto* trigger = control<QComboBox>(QStringLiteral("abbreviationsTriggerType"));
    auto* remove = control<QCheckBox>(QStringLiteral("removeTriggerKey"));
    auto* excluded = control<QListWidget>(QStringLiteral("excludedApps"));
    EXPECT_FALSE(trigger->isVisible());
    EXPECT_FALSE(excluded->isVisible());
    // Abbreviations start switched off; this click turns them on and brings out the sections.
    control<QCheckBox>(QStringLiteral("abbreviationsEnabled"))->click();
    EXPECT_TRUE(trigger->isVisible());
    EXPECT_TRUE(excluded->isVisible());
    EXPECT_TRUE(remove->isVisible());
    EXPECT_TRUE(control<QCheckBox>(QStringLiteral("delimiter1"))->isChecked());
    EXPECT_FALSE(control<QCheckBox>(QStringLiteral("delimiter2"))->isChecked());
    // With the last symbol as trigger there is no delimiter key, so both the delimiter checkboxes
    // and the option to remove the key disappear.
    settings->setAbbreviationsTriggerType(AbbreviationTriggerType::lastSymbol);
    EXPECT_FALSE(remove->isVisible());
    EXPECT_FALSE(control<QCheckBox>(QStringLiteral("delimiter1"))->isVisible());
    settings->setAbbreviationsTriggerType(AbbreviationTriggerType::delimiterKey);

    // The warning of an empty set, as another reader of the file may store it.
    auto* warning = control<QLabel>(QStringLiteral("delimiterWarning"));
    EXPECT_FALSE(warning->isVisible());
    // Written straight to the store, because switching keys off through the preferences brings
    // Space back and would not leave an empty set.
    files.standard().setInteger(QStringLiteral("AbbreviationDelimiterKey"), 0);
    EXPECT_TRUE(warning->isVisible());
    EXPECT_FALSE(warning->text().isEmpty());
    // One key is enough to end the warning, whichever it is.
    control<QCheckBox>(QStringLiteral("delimiter2"))->click();
    EXPECT_FALSE(warning->isVisible());

    // "Learn more…" gives way to the note.
    auto* learnMore = control<QPushButton>(QStringLiteral("learnMore"));
    learnMore->click();
    EXPECT_FALSE(learnMore->isVisible());
    EXPECT_TRUE(control<QLabel>(QStringLiteral("privacyNote"))->isVisible());

    // The demo runs while its row shows and stops with it.
    auto* output = control<QLabel>(QStringLiteral("exampleOutput"));
    // The demo runs on the fixture's clock, so 0.6 passes at once and without real waiting.
    clock->advance(0.6);
    EXPECT_FALSE(output->text().isEmpty());
    // The second click on this box switches abbreviations off and hides the demo's row. Advancing
    // the clock by another 10 must leave the text as it was.
    control<QCheckBox>(QStringLiteral("abbreviationsEnabled"))->click();
    const QString stopped = output->text();
    clock->advance(10);
    EXPECT_EQ(output->text(), stopped);
}

// The settings window can go while one of its choosers is open (the program quits).
TEST_F(SettingsWindowTest, aWindowThatGoesWhileAChooserIsOpenTakesNothingIn)
{
    installApplication(QStringLiteral("org.example.Writer"), QStringLiteral("Writer"));
    auto* parent = new QWidget;
    parent->show();
    // The timer cannot fire before an event loop runs, and the next one to run is inside choose().
    // The parent is therefore deleted while the dialog is open, and choose() has to come back with
    // an empty list.
    QTimer::singleShot(0, parent, [parent] { delete parent; });
    EXPECT_TRUE(ApplicationChooserDialog::choose(parent).isEmpty());

    settings->setAbbreviationsEnabled(true);
    open();
    showTab(1);
    auto* pane = window->findChild<AbbreviationsSettingsView*>();
    ASSERT_TRUE(pane);
    chosenApps = {QStringLiteral("org.example.Writer")};
    // The chooser still returns the Writer, but its window no longer exists. After the click
    // below, pane and its button are dangling and must not be used.
    whileChoosing = [this] { window.reset(); };
    pane->addButton()->click();
    // Asked of the library, as there is no list widget left to look at: an answer that arrives too
    // late must not block the application.
    EXPECT_FALSE(JtApp::isBlocked(QStringLiteral("org.example.Writer"), context));

    whileChoosing = {};
    settings->setAutoPasteIsEnabled(true);
    settings->setSnippetExpansionSound(SnippetExpansionSound::custom);
    open();
    showTab(2);
    // This local hides the fixture's member of the same name until the end of the test.
    auto* sounds = window->findChild<AutoPasteSettingsView*>();
    ASSERT_TRUE(sounds);
    // The path need not exist, because the answer has to be dropped once the window is gone.
    chosenSound = QStringLiteral("/nonexistent/ding.wav");
    whileChoosing = [this] { window.reset(); };
    sounds->chooseButton()->click();
    // Getting here without touching a destroyed pane is most of the check; this line confirms that
    // the window really went during the click.
    EXPECT_FALSE(window);
}

// The list has to stay free of duplicates and in step with the library: adding and removing rows
// also sets and clears the block on the application.
TEST_F(SettingsWindowTest, theApplicationListAddsChosenEntriesAndRemovesTheSelectedOne)
{
    installApplication(QStringLiteral("org.example.Writer"), QStringLiteral("Writer"));
    installApplication(QStringLiteral("org.example.Browser"), QStringLiteral("Browser"));
    settings->setAbbreviationsEnabled(true);
    open();
    showTab(1);
    auto* list = control<QListWidget>(QStringLiteral("excludedApps"));
    auto* pane = window->findChild<AbbreviationsSettingsView*>();
    ASSERT_TRUE(pane);
    // Without a selection there is nothing to remove.
    EXPECT_FALSE(pane->removeButton()->isEnabled());
    chosenApps = {QStringLiteral("org.example.Writer"), QStringLiteral("org.example.Browser")};
    pane->addButton()->click();
    ASSERT_EQ(list->count(), 2);
    // The chooser gave Writer first, but the rows are ordered by name.
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Browser"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("Writer"));
    pane->addButton()->click(); // the same ones again: no second row
    EXPECT_EQ(list->count(), 2);
    chosenApps.clear(); // cancelled
    pane->addButton()->click();
    EXPECT_EQ(list->count(), 2);

    list->setCurrentRow(0);
    // A click on a disabled button does nothing, so the test stops here if the selection has not
    // enabled it.
    ASSERT_TRUE(pane->removeButton()->isEnabled());
    pane->removeButton()->click();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Writer"));
    EXPECT_FALSE(pane->removeButton()->isEnabled()) << "the removed selection is cleared";
    // The row going away is not enough; the application itself must no longer be blocked.
    EXPECT_FALSE(JtApp::isBlocked(QStringLiteral("org.example.Browser"), context));
}

// Auto-paste starts switched off. The notification option belongs to that state and the sound
// options to the other, so the two swap places when it is switched on.
TEST_F(SettingsWindowTest, theAutoPastePaneShowsItsSectionsAndPlaysAChosenSound)
{
    open();
    showTab(2);
    auto* notify = control<QCheckBox>(QStringLiteral("showNotificationForExpension"));
    auto* sound = control<QComboBox>(QStringLiteral("snippetExpansionSound"));
    EXPECT_TRUE(notify->isVisible());
    EXPECT_FALSE(sound->isVisible());
    control<QCheckBox>(QStringLiteral("autoPasteIsEnabled"))->click();
    EXPECT_FALSE(notify->isVisible());
    EXPECT_TRUE(sound->isVisible());
    auto* restoreDelay = control<QSlider>(QStringLiteral("restorePateboardItemsDelay"));
    EXPECT_TRUE(restoreDelay->isEnabled());
    // Unlike the sections that hide, the delay stays in view and is just disabled when its
    // checkbox goes off.
    control<QCheckBox>(QStringLiteral("restorePateboardItems"))->click();
    EXPECT_TRUE(restoreDelay->isVisible());
    EXPECT_FALSE(restoreDelay->isEnabled());

    // The test compares with a count taken here, so that sounds played earlier do not matter.
    const qsizetype played = soundService.played().size();
    // Picking a sound has to store it and play it once as a sample.
    sound->setCurrentIndex(5); // Tap
    EXPECT_EQ(soundService.played().size(), played + 1);
    EXPECT_EQ(settings->snippetExpansionSound(), SnippetExpansionSound::tap);
    auto* pane = window->findChild<AutoPasteSettingsView*>();
    EXPECT_FALSE(pane->chooseButton()->isVisible());
    // The button for choosing a file belongs to the custom sound and shows with it.
    sound->setCurrentIndex(0); // Custom
    EXPECT_TRUE(pane->chooseButton()->isVisible());
    control<QCheckBox>(QStringLiteral("playSound"))->click();
    EXPECT_FALSE(sound->isVisible());
    EXPECT_FALSE(pane->chooseButton()->isVisible());
    EXPECT_EQ(settings->snippetExpansionSound(), SnippetExpansionSound::custom) << "the stored sound stays";
}

// The two chosen files and the one already kept are all called ding.wav, so the contents alone
// tell which of them ended up in the sound folder.
TEST_F(SettingsWindowTest, aCustomSoundOfFiveSecondsIsRefusedAndOneOfTwoIsCopiedOverTheSameName)
{
    QTemporaryDir chosen;
    const QString longSound = QDir(chosen.path()).filePath(QStringLiteral("long/ding.wav"));
    const QString shortSound = QDir(chosen.path()).filePath(QStringLiteral("short/ding.wav"));
    // The files hold plain words, not audio. How long they last is told to the fake sound service
    // below, by path.
    for (const auto& [path, bytes] : {std::pair{longSound, QByteArray("five seconds")}, {shortSound, QByteArray("two seconds")}}) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    soundService.setDuration(longSound, 5.0);
    soundService.setDuration(shortSound, 2.0);
    // Where the import puts its copy. An older file already lies there, so a refused import can be
    // told from one that overwrote it.
    const QString kept = QDir(sounds->customSnippetFolderURL()).filePath(QStringLiteral("ding.wav"));
    QDir().mkpath(sounds->customSnippetFolderURL());
    {
        QFile old(kept);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old one");
    }
    settings->setAutoPasteIsEnabled(true);
    settings->setSnippetExpansionSound(SnippetExpansionSound::custom);
    settings->setCustomSnippetSound(QStringLiteral("ding.wav"));
    open();
    showTab(2);
    auto* pane = window->findChild<AutoPasteSettingsView*>();
    // Reads the file afresh at each call. A missing file gives empty bytes, which match none of
    // the expected contents.
    const auto keptBytes = [&] {
        QFile file(kept);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    chosenSound = longSound;
    pane->chooseButton()->click();
    // The alert is found right after the click returns, so it must open without blocking and be a
    // child of the window.
    auto* alert = window->findChild<QMessageBox*>(QStringLiteral("customSoundError"));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), QStringLiteral("The audio file is not compatible."));
    // The message has to name the limit: 5.0 is over the 4 seconds, 2.0 is within them.
    EXPECT_TRUE(alert->informativeText().contains(QStringLiteral("4 seconds"))) << alert->informativeText().toStdString();
    // The length is checked before anything is replaced, so the kept file is still the old one.
    EXPECT_EQ(keptBytes(), QByteArray("the old one"));
    alert->button(QMessageBox::Ok)->click();
    // A widget closed with deleteLater lives on until its deferred delete is delivered. Delivering
    // it here keeps the search for an alert further down from finding this old one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const qsizetype played = soundService.played().size();
    chosenSound = shortSound;
    pane->chooseButton()->click();
    EXPECT_FALSE(window->findChild<QMessageBox*>(QStringLiteral("customSoundError")));
    // The second import replaces the file of the same name instead of being refused or renamed, so
    // the stored name stays ding.wav.
    EXPECT_EQ(keptBytes(), QByteArray("two seconds"));
    EXPECT_EQ(settings->customSnippetSound(), QStringLiteral("ding.wav"));
    // An accepted sound is played once, just like one picked from the list.
    EXPECT_EQ(soundService.played().size(), played + 1);
    EXPECT_EQ(control<QLabel>(QStringLiteral("customSnippetSound"))->text(), QStringLiteral("ding.wav"));
}

// Checks the row against the file on disk, including the case where the file disappears without
// the window's doing.
TEST_F(SettingsWindowTest, theLaunchAtLoginRowCreatesAndRemovesTheAutostartEntry)
{
    open();
    auto* row = window->findChild<LaunchAtLoginSettingsView*>();
    ASSERT_TRUE(row);
    // The caption for the off state, kept to check later that it returns word for word.
    const QString longCaption = row->captionLabel()->text();
    EXPECT_TRUE(longCaption.contains(QStringLiteral("background")));
    row->toggle()->click();
    EXPECT_TRUE(QFile::exists(loginItem.entryPath()));
    EXPECT_FALSE(row->captionLabel()->text().contains(QStringLiteral("background"))) << "the caption follows";
    QFile::remove(loginItem.entryPath()); // by hand
    // The row learns of the deleted file through refresh(), which looks at the entry again; toggle
    // and caption then go back to off.
    row->model().refresh();
    EXPECT_FALSE(row->toggle()->isChecked());
    EXPECT_EQ(row->captionLabel()->text(), longCaption);
    // On and off again: the first click creates the entry anew and the second has to remove it.
    row->toggle()->click();
    row->toggle()->click();
    EXPECT_FALSE(QFile::exists(loginItem.entryPath()));
}

// A screen reader names every control of every pane and hears whether each toggle is on.
TEST_F(SettingsWindowTest, theSyncRowChoosesAFolderShowsTheStateAndTurnsOff)
{
    QTemporaryDir shared;
    open();
    auto* folder = control<QLabel>(QStringLiteral("syncFolder"));
    auto* turnOff = control<QPushButton>(QStringLiteral("turnOffSync"));
    auto* errors = control<QLabel>(QStringLiteral("syncErrors"));
    auto* state = control<QLabel>(QStringLiteral("syncState"));
    ASSERT_TRUE(folder && turnOff && errors && state);
    EXPECT_EQ(folder->text(), QStringLiteral("Off"));
    EXPECT_FALSE(turnOff->isEnabled());

    // The refusal has to leave the preference empty and explain itself in the error label.
    chosenSyncFolder = Platform::Paths::dataFolder(); // the live library: refused
    control<QPushButton>(QStringLiteral("chooseSyncFolder"))->click();
    EXPECT_EQ(settings->syncFolder(), QString());
    // isVisibleTo() asks whether the label would show inside this window, leaving aside whether
    // the window itself is on screen.
    EXPECT_TRUE(errors->isVisibleTo(window.get()));
    EXPECT_TRUE(errors->text().contains(QStringLiteral("live library")));

    chosenSyncFolder = shared.path();
    control<QPushButton>(QStringLiteral("chooseSyncFolder"))->click();
    EXPECT_EQ(settings->syncFolder(), shared.path());
    EXPECT_EQ(folder->text(), shared.path());
    EXPECT_TRUE(turnOff->isEnabled());
    // A valid choice also clears the message of the refused one.
    EXPECT_FALSE(errors->isVisibleTo(window.get()));
    // One device in the list and no problems: the state line has to end in the singular, "1 other
    // device seen."
    syncStatus.set({shared.path(), QDateTime::currentDateTime(), {QStringLiteral("laptop")}, {}});
    EXPECT_TRUE(state->text().endsWith(QStringLiteral("1 other device seen.")));
    // Problems quote names from other devices' journals: shown as they are, never as markup.
    const QString foreign = QStringLiteral("<img src=\"/etc/hosts\">: unknown entity, skipped");
    syncStatus.set({shared.path(), QDateTime::currentDateTime(), {QStringLiteral("laptop")}, {foreign}});
    // By default a QLabel guesses whether its text is markup and would treat this line as an image
    // tag. With plain text set, the characters come out as written.
    EXPECT_EQ(errors->text(), foreign);
    for (QLabel* label : {folder, errors, state})
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();

    // Keyboard: the button takes the focus and a space press turns sync off.
    turnOff->setFocus();
    // Qt presses a focused button on Space, so this takes the same path as a click and empties the
    // preference.
    QTest::keyClick(turnOff, Qt::Key_Space);
    EXPECT_EQ(settings->syncFolder(), QString());
    EXPECT_EQ(folder->text(), QStringLiteral("Off"));
    EXPECT_FALSE(state->isVisibleTo(window.get()));
}

TEST_F(SettingsWindowTest, picturesOfTheSyncRowWithItsStateInLightAndDark)
{
    QTemporaryDir shared;
    settings->setSyncFolder(shared.path());
    // Assigned without the signal, as the window is opened later and reads the state then. The
    // second entry is a problem, so the error label is in the picture too.
    syncStatus.value = {shared.path(), QDateTime(QDate(2026, 12, 27), QTime(9, 41)), {"laptop", "desk"},
                        {QStringLiteral("desk/journal-000000000003.jsonl, line 2: not a record, skipped")}};
    // A Syncthing runs here and does not share the folder yet: the row offers to.
    QuilletTest::FakeSyncEngine engine;
    // Syncthing can keep its configuration in this folder. The file written here leads the window
    // to the fake engine's address.
    const QString state = qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/syncthing");
    QDir().mkpath(state);
    QFile config(state + QStringLiteral("/config.xml"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("<configuration><device id=\"AAAAAAA\" name=\"desk\"/><gui tls=\"false\">"
                                "<address>%1</address><apikey>secret</apikey></gui></configuration>")
                     .arg(engine.address())
                     .toUtf8());
    // Writes are buffered, so the file is closed before the window can look for it.
    config.close();
    open();
    ASSERT_TRUE(window->findChild<SyncSettingsView*>());
    auto* share = control<QPushButton>(QStringLiteral("shareSyncFolder"));
    ASSERT_TRUE(share);
    // The offer depends on answers from the engine, which come through the event loop, hence the
    // generous wait of up to 20 seconds. It normally ends as soon as the button shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return share->isVisibleTo(window.get()); }, 20000));
    window->setPalette(QuilletTest::lightPalette());
    // Lets the widgets take in the new palette before the picture is made.
    QCoreApplication::processEvents();
    savePicture(*window, QStringLiteral("settings-general-sync"));
    window->setPalette(darkPalette());
    QCoreApplication::processEvents();
    savePicture(*window, QStringLiteral("settings-general-sync-dark"));
}

TEST_F(SettingsWindowTest, everyControlOfEveryPaneIsNamed)
{
    installApplication(QStringLiteral("org.example.Writer"), QStringLiteral("Writer"));
    settings->setAbbreviationsEnabled(true); // every section shows, auto-paste's too
    settings->setSnippetExpansionSound(SnippetExpansionSound::custom);
    chosenApps = {QStringLiteral("org.example.Writer")};
    open();
    // Called directly instead of through the button. It puts one entry into the list, so that a
    // row is checked for its name as well.
    window->findChild<AbbreviationsSettingsView*>()->chooseApps();
    for (int tab = 0; tab < 3; ++tab) {
        showTab(tab);
        // Run once per tab, with that pane in front, so the failure message can say which pane has
        // the problems.
        const QStringList problems = QuilletTest::accessibleProblems(*window);
        EXPECT_TRUE(problems.isEmpty()) << window->tabs()->tabText(tab).toStdString() << ":\n"
                                        << problems.join(u'\n').toStdString();
    }
}

TEST_F(SettingsWindowTest, picturesOfEachPaneInLightAndDark)
{
    installApplication(QStringLiteral("org.example.Writer"), QStringLiteral("Writer"));
    settings->setAbbreviationsEnabled(true); // and auto-paste
    settings->setSnippetExpansionSound(SnippetExpansionSound::custom);
    settings->setCustomSnippetSound(QStringLiteral("chime.wav"));
    chosenApps = {QStringLiteral("org.example.Writer")};
    open();
    window->findChild<AbbreviationsSettingsView*>()->chooseApps();
    // The file names stand in tab order, because the loop uses the tab number as index.
    const char* names[] = {"settings-general", "settings-abbreviations", "settings-auto-paste"};
    for (int tab = 0; tab < 3; ++tab) {
        showTab(tab);
        // Advanced before both pictures, so that the light and the dark one show the demo at the
        // same point.
        clock->advance(1.0); // the demo has typed "thx"
        window->setPalette(QuilletTest::lightPalette());
        QCoreApplication::processEvents();
        savePicture(*window, QString::fromLatin1(names[tab]));
        window->setPalette(darkPalette());
        QCoreApplication::processEvents();
        savePicture(*window, QString::fromLatin1(names[tab]) + QStringLiteral("-dark"));
    }
    // At twice the pixels, as on a HiDPI screen: drawn sharp, not scaled up.
    showTab(0);
    window->setPalette(QuilletTest::lightPalette());
    // Twice as many pixels with a device ratio of 2 leaves the logical size unchanged: a window
    // 500 wide is painted into 1000 pixels, still laid out as 500.
    QPixmap sharp(window->size() * 2);
    sharp.setDevicePixelRatio(2);
    window->render(&sharp);
    EXPECT_TRUE(sharp.save(QDir(QStringLiteral(QUILLET_PICTURES_DIR)).filePath(QStringLiteral("settings-general@2x.png"))));
}

TEST_F(SettingsWindowTest, theStatisticsShowTheSentenceAndShareTheFirstPersonFormAsAnImage)
{
    JtUser* user = controller->fetchOrCreateUser();
    ASSERT_TRUE(user);
    // 125 minutes are 2 * 60 + 5, which the sentence has to give as 2 hours, 5 minutes.
    user->setSavedMinutes(125);
    QPixmap mark(64, 64);
    mark.fill(QColor(0x3d, 0x7e, 0xdb));
    // The view gets a function that fetches the user rather than the user itself, which lets the
    // second view below be given none.
    StatisticsView view([this] { return controller->fetchOrCreateUser(); }, QIcon(mark));
    view.setMaximumWidth(300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(view.sentenceLabel()->text(), QStringLiteral("You have saved 2 hours, 5 minutes of typing with Quillet."));
    const QImage image = view.shareImage();
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(image.devicePixelRatio(), 3.0);
    // The image has three pixels per logical one, so its width is divided by 3 before it is
    // compared with the limit of 300.
    EXPECT_LE(image.width() / 3, 300);
    savePicture(view, QStringLiteral("statistics"));
    QDir().mkpath(QStringLiteral(QUILLET_PICTURES_DIR));
    EXPECT_TRUE(image.save(QDir(QStringLiteral(QUILLET_PICTURES_DIR)).filePath(QStringLiteral("statistics-shared.png"))));

    // A null user has to be accepted and read as someone who has saved no time yet.
    StatisticsView unread([] { return nullptr; });
    EXPECT_EQ(unread.sentenceLabel()->text(), QStringLiteral("You haven't used any of your snippets yet."));
    int closes = 0;
    QObject::connect(&view, &StatisticsView::closeRequested, [&closes] { ++closes; });
    view.activateWindow();
    // Ctrl+Return asks to close; the count makes sure that the request comes once, not twice.
    QTest::keyClick(&view, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(closes, 1);
}

// In a narrow sheet the wrapped sentence gets the height it needs and stays below the icon.
TEST_F(SettingsWindowTest, theStatisticsSentenceIsNotDrawnOverTheIconInANarrowSheet)
{
    JtUser* user = controller->fetchOrCreateUser();
    ASSERT_TRUE(user);
    user->setSavedMinutes(125);
    QPixmap mark(64, 64);
    mark.fill(QColor(0x3d, 0x7e, 0xdb));
    QDialog sheet;
    auto* layout = new QVBoxLayout(&sheet);
    layout->addWidget(new QLabel(QStringLiteral("Statistics"), &sheet));
    layout->addWidget(new QPushButton(QStringLiteral("Close"), &sheet));
    // As the editor does it: the sheet opens, then gets its width and its content.
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    sheet.setMaximumWidth(300);
    // The sheet is the parent and deletes the view, so the test does not.
    auto* view = new StatisticsView([this] { return controller->fetchOrCreateUser(); }, QIcon(mark), &sheet);
    // Position 1 puts the view between the title and the Close button.
    layout->insertWidget(1, view);
    QLabel* sentence = view->sentenceLabel();
    QLabel* icon = nullptr;
    // The icon has no name to search for, so it is recognised as the label that carries a pixmap.
    for (QLabel* label : view->findChildren<QLabel*>())
        if (!label->pixmap().isNull())
            icon = label;
    ASSERT_TRUE(icon);
    // The sheet grows in later layout passes.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Both positions are mapped to the sheet, since the labels may have different parents.
            // The sentence has to start below the icon's lower edge and be at least as high as its
            // text needs when wrapped at the current width.
            return sentence->mapTo(&sheet, QPoint()).y() > icon->mapTo(&sheet, QPoint()).y() + icon->height() &&
                   sentence->height() >= sentence->heightForWidth(sentence->width());
        },
        2000));
    savePicture(sheet, QStringLiteral("statistics-sheet"));
}

} // namespace

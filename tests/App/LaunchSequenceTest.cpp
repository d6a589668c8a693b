/*
 * Checks what happens at launch and when. Recording steps on a manual clock show the order and
 * delay of the whole sequence, and two of the program's real steps are then called on their own:
 * the expiry of debug mode and the registration of folder shortcuts. As time only moves when a
 * test advances the clock, delays and limits can be checked exactly.
 */
#include "Quillet/App/LaunchSequence.h"

#include "Quillet/App/ProgramLaunchSteps.h"
#include "tests/Library/LibraryFixture.h"
#include "tests/Preferences/SettingsTestSupport.h"
#include "tests/support/StderrCapture.h"

using namespace Quillet;

namespace {

// Records each step with the time it ran, in seconds after the launch.
struct RecordingSteps final : LaunchSteps {
    // The launch time is taken here, so the clock must not be advanced between building the steps
    // and starting the launch.
    explicit RecordingSteps(Platform::ManualClock& clock) : clock(clock), start(clock.now()) {}
    // The difference is in milliseconds: an expected 250 is a quarter of a second and 10000 is ten
    // seconds.
    void record(const char* step) { ran.append({QString::fromLatin1(step), start.msecsTo(clock.now())}); }

    void setUpLibrary() override { record("library"); }
    void setUpStatusMenu() override { record("status menu"); }
    void expireDebugMode() override { record("debug mode"); }
    void logSystemVersion() override { record("system version"); }
    void startCrashReporting() override { record("crash reporting"); }
    void createKeyboardMonitor() override { record("keyboard monitor"); }
    void registerCategoryShortcuts() override { record("folder shortcuts"); }
    // This and the welcome query only answer. They are not recorded, so the expected lists hold
    // actions alone.
    bool hasSnippets() override { return snippets; }
    void runDataMigrations() override { record("repairs"); }
    bool welcomeViewHasBeenShown() override { return welcomeShown; }
    void openWelcomeWindow() override { record("welcome"); }
    void purgeTrash() override { record("purge"); }
    void checkAccessibility() override { record("accessibility"); }

    Platform::ManualClock& clock;
    QDateTime start;
    bool snippets = true;
    bool welcomeShown = false;
    QList<std::pair<QString, qint64>> ran;
};

using Ran = QList<std::pair<QString, qint64>>;

TEST(LaunchSequence, runsTheStepsInTheirOrderWithTheDelayedOnesLast)
{
    struct Case {
        const char* name;
        bool snippets;
        bool welcomeShown;
        Ran expected;
    };
    // What runs at time 0 whatever the two answers are. The cases append only what depends on
    // them.
    const Ran immediate{{"library", 0},         {"status menu", 0},     {"debug mode", 0},
                        {"system version", 0},  {"crash reporting", 0}, {"keyboard monitor", 0},
                        {"folder shortcuts", 0}};
    // With snippets and no welcome yet, the welcome window opens before the accessibility check
    // and the repairs follow at 250. Without snippets the repairs drop out, but the purge still
    // comes at 10000.
    const Case cases[] = {
        {"first start", true, false,
         immediate + Ran{{"welcome", 0}, {"accessibility", 0}, {"repairs", 250}, {"purge", 10000}}},
        {"no snippets: no repairs, the purge still runs", false, true,
         immediate + Ran{{"accessibility", 0}, {"purge", 10000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::ScopedManualClock clock;
        RecordingSteps steps(clock.clock);
        steps.snippets = c.snippets;
        steps.welcomeShown = c.welcomeShown;
        LaunchSequence launch(steps);
        launch.didFinishLaunching();
        launch.didFinishLaunching(); // once per run
        // The purge is due at exactly ten seconds, so a shorter advance would miss it.
        clock->advance(10.0);
        EXPECT_EQ(steps.ran, c.expected);
    }
}

// The limit is strict and works in both directions. Exactly 24 hours keeps the mode on, 25 hours
// ends it, and a date 25 hours ahead, as after a clock that was set back, ends it too.
TEST(LaunchSequence, debugModeExpiresOnceMoreThanADayLiesBetweenNowAndItsSwitchingOn)
{
    struct Case {
        const char* name;
        bool on;
        // Negative values lie in the future: -2 * 3600 is negated again below and gives a date two
        // hours ahead.
        std::optional<qint64> switchedOnSecondsAgo; // nothing: no readable date stored
        bool staysOn;
    };
    const Case cases[] = {
        {"23 hours ago", true, 23 * 3600, true},
        {"exactly 24 hours ago", true, 24 * 3600, true},
        {"25 hours ago", true, 25 * 3600, false},
        {"2 hours in the future", true, -2 * 3600, true},
        {"25 hours in the future", true, -25 * 3600, false},
        {"never recorded", true, std::nullopt, false},
        {"off", false, 25 * 3600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::ScopedManualClock clock;
        QuilletTest::SettingsFiles files;
        auto settings = files.makeController();
        settings->setDebugModeEnabled(c.on);
        // The date is stored after the switch, so this is the value the expiry finds. The other
        // branch stores text that is no date, which must count as expired.
        if (c.switchedOnSecondsAgo)
            settings->setDebugEnabledDate(Platform::Dispatch::now().addSecs(-*c.switchedOnSecondsAgo));
        else
            files.standard().setString(QStringLiteral("JtDebugEnabledDate"), QStringLiteral("garbled"));
        QuilletTest::StderrCapture capture;
        ProgramLaunchSteps::expireDebugMode(*settings);
        EXPECT_EQ(settings->debugModeEnabled(), c.staysOn);
        // The message is expected only where the expiry itself ended the mode. The "off" case has
        // an old date as well but must stay silent.
        EXPECT_EQ(
            capture.text().contains(QStringLiteral("Automatically deactivating Debug mode after 24 hours.")),
            c.on && !c.staysOn)
            << capture.text().toStdString();
    }
}

class FolderShortcutsTest : public QuilletTest::LibraryFixture {};

TEST_F(FolderShortcutsTest, eachFolderWithKeysIsRegisteredOnceAndAClashIsReportedNotWon)
{
    JtCategory* mail = folder(QStringLiteral("Mail"));
    mail->setShortcutKeyCode(8);
    mail->setShortcutModifierFlags(1048576);
    // A key code without modifier flags is not enough: neither this folder nor the one without
    // keys may be registered.
    JtCategory* noFlags = folder(QStringLiteral("No flags"));
    noFlags->setShortcutKeyCode(9);
    folder(QStringLiteral("No keys"));
    JtCategory* copy = folder(QStringLiteral("Same keys"));
    copy->setShortcutKeyCode(8);
    copy->setShortcutModifierFlags(1048576);
    ASSERT_TRUE(controller->save());

    shortcuts.registered.clear(); // what editing the folders registered on the way
    shortcuts.unregistered.clear();
    QuilletTest::StderrCapture capture;
    ProgramLaunchSteps::registerCategoryShortcuts(context, shortcuts);
    ASSERT_EQ(shortcuts.registered.size(), 1);
    // Which of the two folders comes first is left open. If mail wins, the expected releases are
    // copy and then mail; if copy wins, they are the other way round.
    JtCategory* winner = shortcuts.registered.first();
    EXPECT_TRUE(winner == mail || winner == copy);
    // The later folder lets go, the first is registered again.
    EXPECT_EQ(shortcuts.unregistered, (QList<JtCategory*>{winner == mail ? copy : mail, winner}));
    EXPECT_TRUE(capture.text().contains(QStringLiteral("have the same keyboard shortcut")))
        << capture.text().toStdString();
}

} // namespace

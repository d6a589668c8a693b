/*
 * Runs the launch steps and the debug mode expiry against real settings objects, with fakes for
 * the keyboard, pasteboard and notifier. A test prepares the settings, calls a temporary delegate,
 * then reads back settings, fakes or captured stderr. The expansion engine and the library setup
 * are optional constructor arguments, and a test passes just those it needs. StderrCapture has to
 * exist before the call whose log lines it checks, and the manual clock before anything that asks
 * for the time.
 */
#include "Quillet/App/AppDelegate.h"

#include "Platform/Input/FakeKeyboardService.h"
#include "Platform/ManualClock.h"
#include "Platform/Notifications/FakeNotifier.h"
#include "Platform/Pasteboard/FakePasteboard.h"
#include "Quillet/App/ExpansionEngine.h"
#include "tests/Library/AppSetupFixture.h"
#include "tests/Library/SettingsTestSupport.h"
#include "tests/support/StderrCapture.h"

#include <gtest/gtest.h>

using namespace Quillet;

namespace {

struct ExpiryCase {
    const char* name;
    bool debugOn;
    std::optional<qint64> switchedOnSecondsAgo; // nothing: no readable date stored
    bool staysOn;
};

} // namespace

// The limit is exclusive: with the clock held still, an age of exactly 24 hours stays on and 25
// hours goes off.
TEST(AppDelegate, debugModeSwitchesItselfOffAfter24Hours)
{
    const ExpiryCase cases[] = {
        {"23 hours ago", true, 23 * 3600, true},  {"exactly 24 hours ago", true, 24 * 3600, true},
        {"25 hours ago", true, 25 * 3600, false}, {"never recorded", true, std::nullopt, false},
        {"off", false, 25 * 3600, false},
    };
    for (const ExpiryCase& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::ScopedManualClock clock;
        QuilletTest::SettingsFiles files;
        auto settings = files.makeController();
        settings->setDebugModeEnabled(c.debugOn);
        // Written after the switch, so the case's own date is what the delegate reads. The garbled
        // text stands for a date that cannot be read, which has to count as expired.
        if (c.switchedOnSecondsAgo)
            settings->setDebugEnabledDate(Platform::Dispatch::now().addSecs(-*c.switchedOnSecondsAgo));
        else
            files.standard().setString(QStringLiteral("JtDebugEnabledDate"), QStringLiteral("garbled"));

        QuilletTest::StderrCapture capture;
        AppDelegate(*settings).expireDebugMode();
        EXPECT_EQ(settings->debugModeEnabled(), c.staysOn);
        // The log line belongs to an actual switch-off: the "off" case is 25 hours old but must
        // stay silent.
        const bool expired = c.debugOn && !c.staysOn;
        EXPECT_EQ(capture.text().contains(
                      QStringLiteral("Automatically deactivating Debug mode after 24 hours. passedTime: -")),
                  expired)
            << capture.text().toStdString();
    }
}

TEST(AppDelegate, logsTheSystemVersionAtLaunch)
{
    QuilletTest::SettingsFiles files;
    auto settings = files.makeController();
    QuilletTest::StderrCapture capture;
    AppDelegate(*settings).didFinishLaunching();
    const auto [major, minor] = AppDelegate::systemVersion();
    EXPECT_TRUE(capture.text().contains(QStringLiteral("Running %1.%2\n").arg(major).arg(minor)))
        << capture.text().toStdString();
}

TEST(AppDelegate, startsTheKeyboardMonitorAndChecksThePermissionLast)
{
    for (const bool trusted : {true, false}) {
        SCOPED_TRACE(trusted ? "trusted" : "not trusted");
        Platform::ScopedManualClock clock;
        QuilletTest::SettingsFiles files;
        auto settings = files.makeController();
        settings->storeAbbreviationsEnabled(true);
        settings->storeAutoPasteIsEnabled(true);
        Platform::FakeKeyboardService keyboard;
        keyboard.setAvailability({trusted, QStringLiteral("no X11")});
        Platform::FakePasteboard pasteboard;
        Platform::FakeNotifier notifier;
        ExpansionEngine expansion(keyboard, pasteboard, notifier, *settings, nullptr, nullptr);
        // The delegate is gone after this statement, so what happens once the clock advances must
        // not need it.
        AppDelegate(*settings, &expansion).didFinishLaunching();
        // The manual clock moves just here, which lets deferred launch work run before the checks.
        clock->advance(0.1);
        EXPECT_EQ(keyboard.isWatching(), trusted);
        EXPECT_EQ(settings->abbreviationsEnabled(), trusted);
        EXPECT_EQ(settings->autoPasteIsEnabled(), trusted);
    }
}

namespace {
// GoogleTest does not let TEST and TEST_F share a suite name, hence a second one.
class AppDelegateLaunch : public QuilletTest::AppSetupFixture {};
} // namespace

TEST_F(AppDelegateLaunch, preparesTheLibraryBeforeTheOtherSteps)
{
    QuilletTest::SettingsFiles files;
    auto settings = files.makeController();
    QuilletTest::StderrCapture capture;
    AppDelegate(*settings, nullptr, setup.get()).didFinishLaunching();
    EXPECT_EQ(context->name(), QStringLiteral("view_context"));
    EXPECT_EQ(context->transactionAuthor(), QStringLiteral("main_app"));
    EXPECT_TRUE(capture.text().contains(QStringLiteral("Running ")));
}

/*
 * Runs the program's real launch steps over a fixture library, with fakes for keyboard,
 * pasteboard, notifications and sound. Each test wires an expansion engine to the fakes, hands it
 * to the steps with the fixture's settings, controller and navigation, starts the sequence and
 * advances the clock a little. The results are then read from the fakes and the settings. Settings
 * and library outlive a single launch, so a test that launches twice has to set its starting
 * values again.
 */
#include "Quillet/App/ProgramLaunchSteps.h"

#include "Platform/Input/FakeKeyboardService.h"
#include "Platform/Notifications/FakeNotifier.h"
#include "Platform/Pasteboard/FakePasteboard.h"
#include "Platform/Sound/FakeSoundService.h"
#include "Quillet/App/DataRepairs.h"
#include "Quillet/Expansion/ExpansionEngine.h"
#include "Quillet/Expansion/SoundManager.h"
#include "Quillet/App/LaunchSequence.h"
#include "Quillet/Navigation/NavigationModel.h"
#include "Quillet/Library/AppSetup.h"
#include "Quillet/Library/JtCategory.h"
#include "tests/App/ShellModelsFixture.h"
#include "tests/support/StderrCapture.h"

#include <QSysInfo>
#include <QVersionNumber>
#include <gtest/gtest.h>

using namespace Quillet;

namespace {

// The real steps of the program over a library, the expansion on a fake keyboard.
class ProgramLaunchStepsTest : public QuilletTest::ShellModelsFixture {
protected:
    void SetUp() override
    {
        // The controller used below comes from the base, so the base is set up first.
        ShellModelsFixture::SetUp();
        defaults = std::make_unique<Platform::Defaults>(Platform::Paths::standardDefaultsFile());
        appSetup = std::make_unique<AppSetup>(*controller, *defaults);
        // No login item is passed, so these launches have none to switch.
        repairs = std::make_unique<DataRepairs>(*controller, *defaults, nullptr);
    }
    void TearDown() override
    {
        // Released before the base takes down the controller it was built on.
        appSetup.reset();
        ShellModelsFixture::TearDown();
    }

    std::unique_ptr<Platform::Defaults> defaults;
    std::unique_ptr<AppSetup> appSetup;
    std::unique_ptr<DataRepairs> repairs;
};

TEST_F(ProgramLaunchStepsTest, theLaunchPreparesTheLibraryLogsTheSystemAndStartsWatchingWhenTrusted)
{
    for (const bool trusted : {true, false}) {
        SCOPED_TRACE(trusted ? "trusted" : "not trusted");
        // Both switches are turned on in each round. If they are off afterwards, the launch did it
        // and not the round before.
        settings->storeAbbreviationsEnabled(true);
        settings->storeAutoPasteIsEnabled(true);
        settings->setWelcomeViewHasBeenShown(false);
        Platform::FakeKeyboardService keyboard;
        keyboard.setAvailability({trusted, QStringLiteral("no X11")});
        Platform::FakePasteboard pasteboard;
        Platform::FakeNotifier notifier;
        ExpansionEngine expansion(keyboard, pasteboard, notifier, *settings, context, nullptr);
        // The hooks write into this list by reference, so it is declared before the steps that
        // keep them. Their order in the list also proves the order of the two calls.
        QStringList hooks;
        ProgramLaunchSteps steps(
            {*settings, *controller, appSetup.get(), &expansion, repairs.get(), navigation.get()},
            {[&] { hooks.append(QStringLiteral("status menu")); },
             [&] { hooks.append(QStringLiteral("crash reporting")); }});
        // Collected with |=, so a later signal that the window closed cannot hide that it was
        // asked for.
        bool welcomeAsked = false;
        QObject::connect(navigation.get(), &NavigationModel::openWelcomeWindowChanged,
                         [&](bool open) { welcomeAsked |= open; });
        QuilletTest::StderrCapture capture;
        LaunchSequence(steps).didFinishLaunching();
        // A tenth of a second lets short delays pass but stays below the 250 milliseconds of the
        // repairs and the ten seconds of the purge.
        clock->advance(0.1);

        EXPECT_EQ(context->name(), QStringLiteral("view_context"));
        EXPECT_EQ(context->transactionAuthor(), QStringLiteral("main_app"));
        EXPECT_EQ(hooks, (QStringList{QStringLiteral("status menu"), QStringLiteral("crash reporting")}));
        // A product version need not be a number, as on a rolling distribution. It then parses as
        // null and the kernel version is used. A missing minor part counts as 0, so "12" is logged
        // as "Running 12.0".
        QVersionNumber version = QVersionNumber::fromString(QSysInfo::productVersion());
        if (version.isNull())
            version = QVersionNumber::fromString(QSysInfo::kernelVersion());
        EXPECT_TRUE(capture.text().contains(
            QStringLiteral("Running %1.%2\n").arg(version.majorVersion()).arg(version.minorVersion())))
            << capture.text().toStdString();
        EXPECT_TRUE(welcomeAsked);
        // Without the permission abbreviations and auto-paste are switched off, silently.
        EXPECT_EQ(keyboard.isWatching(), trusted);
        EXPECT_EQ(settings->abbreviationsEnabled(), trusted);
        EXPECT_EQ(settings->autoPasteIsEnabled(), trusted);
    }
}

// A player keeps its media back end resident for the whole run: a launch with sounds on
// loads none, the first sound does.
TEST_F(ProgramLaunchStepsTest, theLaunchLoadsNoSoundPlayerUntilTheFirstSound)
{
    settings->storeAbbreviationsEnabled(true);
    settings->setPlaySound(true);
    Platform::FakeKeyboardService keyboard;
    keyboard.setAvailability({true, {}});
    Platform::FakePasteboard pasteboard;
    Platform::FakeNotifier notifier;
    Platform::FakeSoundService sounds;
    ExpansionEngine expansion(keyboard, pasteboard, notifier, *settings, context, nullptr, nullptr, nullptr,
                              nullptr, &sounds);
    ProgramLaunchSteps steps({*settings, *controller, appSetup.get(), &expansion, repairs.get(), navigation.get()},
                             {[] {}, [] {}});
    QuilletTest::StderrCapture capture;
    LaunchSequence(steps).didFinishLaunching();
    clock->advance(0.1);
    // Makes sure the expansion really started. Without that, zero loaded players would prove
    // nothing.
    ASSERT_TRUE(keyboard.isWatching());
    EXPECT_EQ(sounds.loads(), 0);

    expansion.sounds()->playExpansionSound();
    // One sound causes one load and one playback, so the player is made on demand and the first
    // sound is not lost to loading.
    EXPECT_EQ(sounds.loads(), 1);
    EXPECT_EQ(sounds.played().size(), 1);
}

TEST_F(ProgramLaunchStepsTest, aStoredFolderShortcutIsTakenOnceAtLaunch)
{
    JtCategory* mail = folder(QStringLiteral("Mail"));
    mail->setShortcutKeyCode(8);
    mail->setShortcutModifierFlags(1048576);
    ASSERT_TRUE(controller->save());
    // This keyboard is created after the folder was edited and saved, so a hot key on it cannot
    // stem from the editing.
    Platform::FakeKeyboardService keyboard;
    Platform::FakePasteboard pasteboard;
    Platform::FakeNotifier notifier;
    ExpansionEngine expansion(keyboard, pasteboard, notifier, *settings, context, nullptr);
    // Both hooks are left empty, which the launch has to tolerate.
    ProgramLaunchSteps steps(
        {*settings, *controller, appSetup.get(), &expansion, repairs.get(), navigation.get()}, {});
    LaunchSequence(steps).didFinishLaunching();
    clock->advance(0.1);
    EXPECT_TRUE(keyboard.isHotKeyRegistered({8, 1048576}));
    // The engine and the launch steps both deal with shortcuts. A count of one shows that the key
    // is not taken twice, which the check above could not tell.
    EXPECT_EQ(keyboard.hotKeyRegistrations(), 1);
}

} // namespace

// The X11 keyboard service against a private X server, typed into with XTest as a user would.
#include "Platform/Input/X11/X11KeyboardService.h"

#include "Platform/Input/ModifierFlags.h"
#include "Platform/Input/VirtualKey.h"
#include "Platform/Input/X11/KeyboardServiceFactory.h"
#include "tests/e2e/SecondUser.h"
#include "tests/e2e/X11Fixture.h"
#include "tests/support/XvfbServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <thread>

using namespace Platform;
using QuilletTest::spinUntil;
using QuilletTest::X11Fixture;
using QuilletTest::XvfbServer;

namespace {

// X keycodes of the evdev keymap.
enum : unsigned {
    kA = 38,
    kC = 54,
    kE = 26,
    kK = 45,
    kV = 55,
    kSpace = 65,
    kApostrophe = 48,
    kShift = 50,
    kCtrl = 37,
    kAlt = 64,
    kNumLock = 77,
    kCapsLock = 66,
};

bool setLayout(const XvfbServer& server, const QStringList& arguments)
{
    QProcess setxkbmap;
    setxkbmap.setProcessEnvironment(server.environment());
    setxkbmap.start(QStringLiteral("setxkbmap"), arguments);
    return setxkbmap.waitForFinished(10000) && setxkbmap.exitCode() == 0;
}

class X11KeyboardServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        qputenv("DISPLAY", server.display().toLatin1());
        const QString applications = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                     QStringLiteral("/applications");
        QDir().mkpath(applications);
        QFile entry(applications + QStringLiteral("/org.example.Fixture.desktop"));
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
        entry.write(
            "[Desktop Entry]\nType=Application\nName=Fixture\nExec=fixture\nStartupWMClass=FixtureApp\n");
        entry.close();

        fixture = std::make_unique<X11Fixture>(server.display());
        ASSERT_TRUE(fixture->isOpen());
        const unsigned long window = fixture->openWindow("fixture", "FixtureApp", 999999);
        ASSERT_TRUE(XvfbServer::waitFor([&] { return server.activeWindow() == window; }));

        // Generous bounds, so that a loaded machine does not let held-back keys through.
        startKeyboard({std::chrono::seconds(5), std::chrono::seconds(5)});
    }

    void startKeyboard(HoldBackTimeouts timeouts)
    {
        keyboard = std::make_unique<X11KeyboardService>(timeouts);
        ASSERT_TRUE(keyboard->availability().trusted) << keyboard->availability().explanation.toStdString();
        ASSERT_TRUE(keyboard->startWatching([this](const InputEvent& event) {
            events.append(event);
            return verdict ? verdict(event) : false;
        }));
    }

    QList<InputEvent> keyEvents() const
    {
        QList<InputEvent> keys;
        for (const InputEvent& event : events)
            if (event.type == InputEvent::Type::KeyDown)
                keys.append(event);
        return keys;
    }
    bool waitForKeyEvents(qsizetype count)
    {
        return spinUntil([&] { return keyEvents().size() >= count; });
    }

    XvfbServer server;
    std::unique_ptr<X11Fixture> fixture;
    std::unique_ptr<X11KeyboardService> keyboard;
    QList<InputEvent> events;
    std::function<bool(const InputEvent&)> verdict;
};

TEST_F(X11KeyboardServiceTest, reportsTypedKeysWithTheirCharactersModifiersAndApplication)
{
    fixture->tap(kA);
    fixture->press(kShift);
    fixture->tap(kA);
    fixture->release(kShift);
    fixture->press(kCtrl);
    fixture->tap(kC);
    fixture->release(kCtrl);
    ASSERT_TRUE(waitForKeyEvents(3));

    const QList<InputEvent> keys = keyEvents();
    ASSERT_EQ(keys.size(), 3); // the modifier keys themselves are not reported
    EXPECT_EQ(keys[0].key.keyCode, 0);
    EXPECT_EQ(keys[0].key.characters, QStringLiteral("a"));
    EXPECT_EQ(keys[0].key.modifierFlags, 0u);
    EXPECT_EQ(keys[1].key.characters, QStringLiteral("A"));
    EXPECT_EQ(keys[1].key.modifierFlags, ModifierFlags::Shift);
    EXPECT_EQ(keys[2].key.keyCode, 8);
    EXPECT_EQ(keys[2].key.characters, QStringLiteral("c")); // Ctrl is the stored Command
    EXPECT_EQ(keys[2].key.modifierFlags, ModifierFlags::Command);
    for (const InputEvent& event : keys) {
        EXPECT_FALSE(event.key.posted);
        EXPECT_EQ(event.key.applicationId, QStringLiteral("org.example.Fixture"));
    }
    EXPECT_EQ(keyboard->frontmostApplicationId(), QStringLiteral("org.example.Fixture"));

    fixture->click(1);
    ASSERT_TRUE(spinUntil([&] { return events.last().type == InputEvent::Type::MouseDown; }));
    EXPECT_EQ(events.last().button, 1);
}

TEST_F(X11KeyboardServiceTest, namesTheKeysOfTheCurrentLayout)
{
    EXPECT_EQ(keyboard->keyName(VirtualKey::ANSI_V), QStringLiteral("V"));
    EXPECT_EQ(keyboard->keyName(VirtualKey::Return), QStringLiteral("Return"));
    EXPECT_TRUE(keyboard->keyForCharacter(QStringLiteral("v")) == (KeyChord{VirtualKey::ANSI_V, 0}));
    EXPECT_TRUE(keyboard->keyForCharacter(QStringLiteral("!")) == (KeyChord{18, ModifierFlags::Shift}));
    EXPECT_FALSE(keyboard->keyForCharacter(QStringLiteral("\u20ac")));

    // On a German layout the key of "z" is where a US layout has "y".
    ASSERT_TRUE(setLayout(server, {QStringLiteral("-layout"), QStringLiteral("de")}));
    ASSERT_TRUE(spinUntil([&] { return keyboard->keyName(16) == QStringLiteral("Z"); }));
    EXPECT_TRUE(keyboard->keyForCharacter(QStringLiteral("z")) == (KeyChord{16, 0}));
    EXPECT_TRUE(keyboard->keyForCharacter(QStringLiteral("\u20ac")));
}

TEST_F(X11KeyboardServiceTest, holdsBackTheTriggerKeysOfANewLayout)
{
    ASSERT_TRUE(keyboard->setTriggerCharacters({QStringLiteral("z")}));
    verdict = [](const InputEvent& event) { return event.key.consumable; };
    ASSERT_TRUE(setLayout(server, {QStringLiteral("-layout"), QStringLiteral("de")}));
    ASSERT_TRUE(spinUntil([&] { return keyboard->keyName(16) == QStringLiteral("Z"); }));

    fixture->tap(52); // "y" now, where "z" was
    fixture->tap(29); // "z" now
    ASSERT_TRUE(waitForKeyEvents(2));
    const QList<InputEvent> keys = keyEvents();
    EXPECT_EQ(keys[0].key.characters, QStringLiteral("y"));
    EXPECT_FALSE(keys[0].key.consumable);
    EXPECT_EQ(keys[1].key.characters, QStringLiteral("z"));
    EXPECT_TRUE(keys[1].key.consumable);
    ASSERT_TRUE(spinUntil([&] { return fixture->receivedKeyPresses().contains(52); }));
    EXPECT_FALSE(fixture->receivedKeyPresses().contains(29));
}

TEST_F(X11KeyboardServiceTest, reportsEveryKeyTypedRightAfterALayoutChangeOnce)
{
    ASSERT_TRUE(keyboard->setTriggerCharacters({QStringLiteral("z")}));
    verdict = [](const InputEvent& event) {
        return event.key.consumable && event.key.characters == QStringLiteral("z");
    };
    // Typed at once, while the program may still be moving its hold to the new keys of "z".
    ASSERT_TRUE(setLayout(server, {QStringLiteral("-layout"), QStringLiteral("de")}));
    fixture->tap(52); // "y" now, where "z" was
    fixture->tap(29); // "z" now
    fixture->tap(kA); // a last key: every report of the two before it has come with its own
    ASSERT_TRUE(
        spinUntil([&] { return !keyEvents().isEmpty() && keyEvents().last().key.characters == "a"; }));

    const QList<InputEvent> keys = keyEvents();
    QString reported;
    for (const InputEvent& key : keys)
        reported +=
            key.key.characters + (key.key.consumable ? QStringLiteral("(held) ") : QStringLiteral(" "));
    ASSERT_EQ(keys.size(), 3) << reported.toStdString();
    EXPECT_TRUE(spinUntil([&] { return fixture->receivedKeyPresses().contains(52); }));
    EXPECT_EQ(keys[0].key.characters, QStringLiteral("y"));
    EXPECT_EQ(keys[1].key.characters, QStringLiteral("z"));
    // "z" is held back and consumed, or it went through before the hold was in place.
    if (keys[1].key.consumable)
        EXPECT_FALSE(fixture->receivedKeyPresses().contains(29));
    else
        EXPECT_TRUE(spinUntil([&] { return fixture->receivedKeyPresses().contains(29); }));
}

TEST(KeyboardServiceFactory, handsOutAWorkingOrAnExplainingServiceNeverNull)
{
    XvfbServer server;
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    qputenv("DISPLAY", server.display().toLatin1());
    qputenv("QUILLET_INPUT_BACKEND", "x11");
    const std::unique_ptr<KeyboardService> x11 = createKeyboardService();
    ASSERT_TRUE(x11);
    EXPECT_TRUE(x11->availability().trusted);

    qputenv("QUILLET_INPUT_BACKEND", "none");
    const std::unique_ptr<KeyboardService> none = createKeyboardService();
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->availability().trusted);
    EXPECT_FALSE(none->availability().explanation.isEmpty());
    EXPECT_FALSE(none->startWatching([](const InputEvent&) { return false; }).ok);
    EXPECT_FALSE(none->postKey({VirtualKey::ANSI_V, 0}, KeyPostTarget::Session).ok);
    qunsetenv("QUILLET_INPUT_BACKEND");

    qputenv("DISPLAY", ":999"); // no server there: still a service, saying why
    qputenv("QUILLET_INPUT_BACKEND", "x11");
    const std::unique_ptr<KeyboardService> lost = createKeyboardService();
    EXPECT_FALSE(lost->availability().trusted);
    EXPECT_FALSE(lost->availability().explanation.isEmpty());
    qunsetenv("QUILLET_INPUT_BACKEND");
}

TEST_F(X11KeyboardServiceTest, composesDeadKeysOfTheLiveLayout)
{
    ASSERT_TRUE(setLayout(server, {QStringLiteral("-layout"), QStringLiteral("us"),
                                   QStringLiteral("-variant"), QStringLiteral("intl")}));
    // The apostrophe key is a dead acute on this layout.
    ASSERT_TRUE(spinUntil([&] { return keyboard->keyName(39) == QStringLiteral("\u00b4"); }))
        << keyboard->keyName(39).toStdString();

    fixture->tap(kApostrophe);
    fixture->tap(kE);
    ASSERT_TRUE(waitForKeyEvents(2));
    const QList<InputEvent> keys = keyEvents();
    EXPECT_EQ(keys[0].key.characters, QString());
    EXPECT_EQ(keys[1].key.characters, QStringLiteral("é"));
    EXPECT_EQ(keyboard->keyForCharacter(QStringLiteral("é"))->keyCode, 14); // AltGr+e on this layout
}

TEST_F(X11KeyboardServiceTest, postsChordsWithExactlyTheirModifiersAndLeavesNoneDown)
{
    fixture->press(kShift); // the user still holds Shift
    ASSERT_TRUE(spinUntil([&] { return fixture->keysDown().contains(kShift); }));

    ASSERT_TRUE(keyboard->postKey({VirtualKey::ANSI_V, 0x100008}, KeyPostTarget::Session));
    ASSERT_TRUE(keyboard->postKey({VirtualKey::LeftArrow, 0}, KeyPostTarget::PastWatcher));
    ASSERT_TRUE(keyboard->postKey({VirtualKey::Delete, 0}, KeyPostTarget::Session));
    ASSERT_TRUE(waitForKeyEvents(2)) << keyEvents().size();

    const QList<InputEvent> keys = keyEvents();
    ASSERT_EQ(keys.size(), 2); // the Left arrow went past the watcher
    EXPECT_TRUE(keys[0].key.posted);
    EXPECT_EQ(keys[0].key.keyCode, VirtualKey::ANSI_V);
    EXPECT_EQ(keys[0].key.modifierFlags, ModifierFlags::Command); // Shift was let go first
    EXPECT_TRUE(keys[1].key.posted);
    EXPECT_EQ(keys[1].key.keyCode, VirtualKey::Delete);
    EXPECT_EQ(keys[1].key.modifierFlags, 0u);
    EXPECT_TRUE(fixture->keysDown().isEmpty()) << fixture->keysDown().size() << " keys down";
    EXPECT_EQ(fixture->receivedKeyPresses(), (QList<unsigned>{kShift, kCtrl, kV, 113, 22}));

    fixture->tap(kA); // typed by the user again: not ours
    ASSERT_TRUE(waitForKeyEvents(3));
    EXPECT_FALSE(keyEvents()[2].key.posted);
}

TEST_F(X11KeyboardServiceTest, holdsBackTriggerKeysUntilTheVerdict)
{
    ASSERT_TRUE(keyboard->setTriggerCharacters({QStringLiteral(" "), QStringLiteral("!")}));
    verdict = [](const InputEvent& event) { return event.key.characters == QStringLiteral(" "); };

    fixture->tap(kA);
    fixture->tap(kSpace); // consumed
    fixture->press(kShift);
    fixture->tap(10); // "!" is declined and goes through
    fixture->release(kShift);
    ASSERT_TRUE(waitForKeyEvents(3));
    const QList<InputEvent> keys = keyEvents();
    EXPECT_FALSE(keys[0].key.consumable);
    EXPECT_TRUE(keys[1].key.consumable);
    EXPECT_EQ(keys[1].key.characters, QStringLiteral(" "));
    EXPECT_TRUE(keys[2].key.consumable);
    EXPECT_EQ(keys[2].key.characters, QStringLiteral("!"));
    ASSERT_TRUE(spinUntil([&] { return fixture->receivedKeyPresses().contains(10); }));
    EXPECT_EQ(fixture->receivedKeyPresses(), (QList<unsigned>{kA, kShift, 10}));

    // A key typed right after a consumed one, while it is still down, reaches the window.
    fixture->press(kSpace);
    fixture->tap(kE);
    fixture->release(kSpace);
    ASSERT_TRUE(spinUntil([&] { return fixture->receivedKeyPresses().contains(kE); }));
    EXPECT_FALSE(fixture->receivedKeyPresses().contains(kSpace));

    // The handler may type while it judges: its keys come after the consumed one.
    verdict = [&](const InputEvent& event) {
        return event.key.consumable &&
               keyboard->postKey({VirtualKey::Delete, 0}, KeyPostTarget::PastWatcher).ok;
    };
    fixture->tap(kSpace);
    ASSERT_TRUE(spinUntil([&] { return fixture->receivedKeyPresses().contains(22); }));
    EXPECT_FALSE(fixture->receivedKeyPresses().contains(kSpace));
}

TEST_F(X11KeyboardServiceTest, letsAHeldBackKeyThroughWhenTheProgramDoesNotAnswer)
{
    keyboard.reset();
    startKeyboard({}); // the program's own bounds
    ASSERT_TRUE(keyboard->setTriggerCharacters({QStringLiteral(" ")}));
    verdict = [](const InputEvent& event) { return event.key.consumable; };

    // The main thread is busy when the key comes: the window gets it all the same, and the
    // handler, when it finally runs, learns that the key was not held back.
    fixture->tap(kSpace);
    EXPECT_TRUE(XvfbServer::waitFor([&] { return fixture->receivedKeyPresses().contains(kSpace); },
                                    std::chrono::seconds(3)));
    ASSERT_TRUE(waitForKeyEvents(1));
    EXPECT_FALSE(keyEvents()[0].key.consumable);

    // The handler itself hangs.
    bool reachedWhileHanging = false;
    verdict = [&](const InputEvent&) {
        QElapsedTimer hanging;
        hanging.start();
        while (!reachedWhileHanging && hanging.elapsed() < 5000) {
            reachedWhileHanging = fixture->receivedKeyPresses().count(kSpace) == 2;
            QThread::msleep(10);
        }
        return true; // too late
    };
    fixture->tap(kSpace);
    ASSERT_TRUE(waitForKeyEvents(2));
    EXPECT_TRUE(reachedWhileHanging);
    // Its late "consume" is not believed: it hears that the key went through.
    EXPECT_TRUE(spinUntil(
        [&] { return !events.isEmpty() && events.last().type == InputEvent::Type::HeldKeyWentThrough; }));

    fixture->tap(kA); // and typing goes on
    EXPECT_TRUE(spinUntil([&] { return fixture->receivedKeyPresses().contains(kA); }));
}

TEST_F(X11KeyboardServiceTest, holdsBackNoTriggerKeyWhileNotWatching)
{
    ASSERT_TRUE(keyboard->setTriggerCharacters({QStringLiteral(" ")}));
    X11KeyboardService otherProgram;
    Status status;
    // While we watch, the key is ours; once we stop, another program can take it.
    EXPECT_FALSE(otherProgram.registerHotKey({VirtualKey::Space, 0}, nullptr, &status));
    keyboard->stopWatching();
    EXPECT_TRUE(otherProgram.registerHotKey({VirtualKey::Space, 0}, nullptr, &status))
        << status.error.toStdString();
}

TEST_F(X11KeyboardServiceTest, holdsTheUsersKeysWhileItPostsAndTypesThemAfter)
{
    QuilletTest::SecondUser user(server.display());
    ASSERT_TRUE(user.isReady());
    ASSERT_TRUE(user.focusWhereTheCoreKeyboardIs());
    ASSERT_TRUE(keyboard->holdUserInput(std::chrono::seconds(10)));
    EXPECT_TRUE(keyboard->isHoldingUserInput());
    ASSERT_TRUE(user.type(QStringLiteral("a"), std::chrono::milliseconds(0)));
    const QList<KeyChord> ours{{14 /* E */, 0}, {8 /* C */, 0}};
    ASSERT_TRUE(keyboard->postKeys(ours, KeyPostTarget::Session));
    ASSERT_TRUE(spinUntil([&] { return fixture->receivedKeyPresses().contains(kC); }));
    EXPECT_FALSE(fixture->receivedKeyPresses().contains(kA));
    keyboard->releaseUserInput();
    EXPECT_FALSE(keyboard->isHoldingUserInput());
    ASSERT_TRUE(spinUntil([&] { return fixture->receivedKeyPresses().contains(kA); }));
    EXPECT_EQ(fixture->receivedKeyPresses(), (QList<unsigned>{kE, kC, kA}));
    // Typed again after the hold, the key is reported as typed, once.
    ASSERT_TRUE(spinUntil([&] {
        return std::any_of(events.cbegin(), events.cend(),
                           [](const InputEvent& e) { return e.key.characters == QStringLiteral("a"); });
    }));
    EXPECT_EQ(std::count_if(events.cbegin(), events.cend(),
                            [](const InputEvent& e) { return e.key.characters == QStringLiteral("a"); }),
              1);

    // A key held down when the hold begins and let go during it is up afterwards: it types again.
    user.press(kE);
    ASSERT_TRUE(spinUntil([&] { return fixture->receivedKeyPresses().count(kE) == 2; }));
    ASSERT_TRUE(keyboard->holdUserInput(std::chrono::seconds(10)));
    user.release(kE);
    keyboard->releaseUserInput();
    ASSERT_TRUE(user.type(QStringLiteral("e"), std::chrono::milliseconds(0)));
    EXPECT_TRUE(
        spinUntil([&] { return fixture->receivedKeyPresses().count(kE) == 3; }, std::chrono::seconds(3)))
        << fixture->receivedKeyPresses().count(kE);

    // A hold that nobody ends ends by itself.
    ASSERT_TRUE(keyboard->holdUserInput(std::chrono::milliseconds(100)));
    ASSERT_TRUE(user.type(QStringLiteral("k"), std::chrono::milliseconds(0)));
    EXPECT_TRUE(
        spinUntil([&] { return fixture->receivedKeyPresses().contains(kK); }, std::chrono::seconds(3)));
    EXPECT_FALSE(keyboard->isHoldingUserInput());
}

// The user types on while the hold ends: the keys it caught are typed again before any key typed
// after, in every round. Many keys held make the replay long, so that keys come during it.
TEST_F(X11KeyboardServiceTest, keysTypedOnWhileTheHoldEndsKeepTheirOrder)
{
    QuilletTest::SecondUser user(server.display());
    ASSERT_TRUE(user.isReady() && user.focusWhereTheCoreKeyboardIs());
    const QString text = QStringLiteral("acekv").repeated(40);
    const QList<unsigned> codes{kA, kC, kE, kK, kV};
    const auto letters = [&](const QList<unsigned>& keys) {
        QString shown;
        for (const unsigned key : keys)
            shown += text[codes.indexOf(key)];
        return shown.toStdString();
    };
    QList<unsigned> expected;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        for (qsizetype i = 0; i < text.size(); ++i)
            expected.append(codes[i % codes.size()]);
        ASSERT_TRUE(keyboard->holdUserInput(std::chrono::seconds(10)));
        std::atomic<int> typed = 0;
        std::thread typist([&] {
            for (const QChar key : text) {
                user.type(QString(key), std::chrono::milliseconds(0));
                // Held in a burst, then on at a fast typist's pace.
                if (++typed > text.size() / 2)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        spinUntil([&] { return typed >= text.size() / 2; });
        keyboard->releaseUserInput();
        typist.join();
        EXPECT_TRUE(spinUntil([&] { return fixture->receivedKeyPresses().size() >= expected.size(); }));
        ASSERT_EQ(letters(fixture->receivedKeyPresses()), letters(expected));
    }
}

// A key typed right after a trigger, before the program could take the user's keyboard, waits
// behind the frozen trigger; when an expansion takes the trigger, that key follows the
// expansion's own keys.
TEST_F(X11KeyboardServiceTest, aKeyTypedRightAfterAConsumedTriggerFollowsTheExpansion)
{
    QuilletTest::SecondUser user(server.display());
    ASSERT_TRUE(user.isReady() && user.focusWhereTheCoreKeyboardIs());
    ASSERT_TRUE(keyboard->setTriggerCharacters({QStringLiteral(" ")}));
    verdict = [this](const InputEvent& event) {
        // As an expansion does: the hold first, then the verdict.
        return event.key.characters == QStringLiteral(" ") && keyboard->holdUserInput(std::chrono::seconds(10));
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const qsizetype before = fixture->receivedKeyPresses().size();
        const auto received = [&] { return fixture->receivedKeyPresses().mid(before); };
        user.tapTogether({kSpace, kA});
        // Judged: the verdict goes to the keyboard ahead of the keys posted next.
        ASSERT_TRUE(spinUntil([&] {
            return std::count_if(events.cbegin(), events.cend(), [](const InputEvent& e) {
                       return e.key.characters == QStringLiteral(" ");
                   }) == round + 1;
        }));
        ASSERT_TRUE(keyboard->postKeys({{14 /* E */, 0}, {8 /* C */, 0}}, KeyPostTarget::Session));
        ASSERT_TRUE(spinUntil([&] { return received().contains(kC); }));
        keyboard->releaseUserInput();
        ASSERT_TRUE(spinUntil([&] { return received().contains(kA); }));
        EXPECT_EQ(received(), (QList<unsigned>{kE, kC, kA}));
    }
}

// A trigger let go while it is judged stays down on its master until the hold ends, and the
// server repeats it there after its repeat delay: no repeat may reach the window or be judged
// again as a trigger typed, however long the expansion holds the keyboard. Repeats come every
// millisecond here, so that one is on its way as the hold ends and lets the key go.
TEST_F(X11KeyboardServiceTest, aTriggerLetGoWhileItIsJudgedIsNotRepeatedDuringALongExpansion)
{
    QuilletTest::SecondUser user(server.display());
    ASSERT_TRUE(user.isReady() && user.focusWhereTheCoreKeyboardIs());
    ASSERT_TRUE(user.setRepeatRate(std::chrono::milliseconds(300), std::chrono::milliseconds(1)));
    ASSERT_TRUE(keyboard->setTriggerCharacters({QStringLiteral(" ")}));
    const auto spaces = [&] {
        return std::count_if(events.cbegin(), events.cend(),
                             [](const InputEvent& e) { return e.key.characters == QStringLiteral(" "); });
    };
    verdict = [&](const InputEvent& event) {
        if (event.key.characters != QStringLiteral(" "))
            return false;
        if (spaces() == 1) // the finger comes up while the program judges
            user.release(kSpace);
        return keyboard->holdUserInput(std::chrono::seconds(10));
    };
    user.press(kSpace);
    ASSERT_TRUE(spinUntil([&] { return spaces() == 1; }));
    // Longer than the server's repeat delay, and some repeats.
    spinUntil([&] { return spaces() > 1; }, std::chrono::milliseconds(1500));
    keyboard->releaseUserInput();
    ASSERT_TRUE(keyboard->postKeys({{8 /* C */, 0}}, KeyPostTarget::Session));
    ASSERT_TRUE(spinUntil([&] { return fixture->receivedKeyPresses().contains(kC); }));
    EXPECT_EQ(spaces(), 1);
    EXPECT_FALSE(fixture->receivedKeyPresses().contains(kSpace));
}

TEST_F(X11KeyboardServiceTest, runsHotKeysWhateverTheLocksAlsoWhileNotWatching)
{
    keyboard->stopWatching();
    const KeyChord chord{40 /* K */, ModifierFlags::Command | ModifierFlags::Option};
    int presses = 0;
    Status status;
    const std::optional<int> id = keyboard->registerHotKey(
        chord, [&] { ++presses; }, &status);
    ASSERT_TRUE(id) << status.error.toStdString();
    EXPECT_TRUE(keyboard->isHotKeyRegistered(chord));
    EXPECT_FALSE(keyboard->registerHotKey(chord, nullptr, &status));
    {
        X11KeyboardService otherProgram; // another client of the server holds the chord
        Status taken;
        EXPECT_FALSE(otherProgram.registerHotKey(chord, nullptr, &taken));
        EXPECT_FALSE(taken.ok);
        EXPECT_FALSE(taken.error.isEmpty());
    }

    const auto typeChord = [&] {
        fixture->press(kCtrl);
        fixture->press(kAlt);
        fixture->tap(kK);
        fixture->release(kAlt);
        fixture->release(kCtrl);
    };
    typeChord();
    ASSERT_TRUE(spinUntil([&] { return presses == 1; }));
    fixture->tap(kNumLock);
    typeChord();
    ASSERT_TRUE(spinUntil([&] { return presses == 2; }));
    fixture->tap(kNumLock);
    fixture->tap(kCapsLock);
    typeChord();
    ASSERT_TRUE(spinUntil([&] { return presses == 3; }));
    fixture->tap(kCapsLock);
    EXPECT_FALSE(fixture->receivedKeyPresses().contains(kK));

    keyboard->unregisterHotKey(*id);
    EXPECT_FALSE(keyboard->isHotKeyRegistered(chord));
    typeChord();
    EXPECT_TRUE(spinUntil([&] { return fixture->receivedKeyPresses().contains(kK); }));
}

} // namespace

/*
 * Checks the fake keyboard that other tests type on. Typed and posted keys run through the watcher
 * given to startWatching, while hot keys have their own registration and their own press call.
 * What the watcher returns decides whether a key is swallowed, but only for the trigger characters
 * set beforehand. The events are gathered in a list, so its length shows which keys were reported.
 */
#include "Platform/Input/FakeKeyboardService.h"

#include "Platform/Input/ModifierFlags.h"
#include "Platform/Input/VirtualKey.h"

#include <gtest/gtest.h>

using namespace Platform;

// The fake stands in for the desktop in the tests above this layer, so it must behave like it:
// only held-back keys can be consumed, and posted keys come back marked as posted.
TEST(FakeKeyboardService, consumesOnlyTriggerKeysAndEchoesPostedKeys)
{
    FakeKeyboardService keyboard;
    QList<InputEvent> seen;
    // The watcher asks to consume each key it sees, so a false from typeKey below comes from the
    // keyboard's own rule.
    ASSERT_TRUE(keyboard.startWatching([&](const InputEvent& event) {
        seen.append(event);
        return true;
    }));
    keyboard.setFrontmostApplicationId(QStringLiteral("org.example.Editor"));
    ASSERT_TRUE(keyboard.setTriggerCharacters({QStringLiteral(" ")}));

    EXPECT_FALSE(keyboard.typeKey(0, QStringLiteral("a")));
    EXPECT_TRUE(keyboard.typeKey(VirtualKey::Space, QStringLiteral(" ")));
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].key.applicationId, QStringLiteral("org.example.Editor"));
    EXPECT_TRUE(seen[1].key.consumable);

    // 0x100008 is the Command flag plus a device bit. The echoed event carries Command alone, so
    // the keyboard drops the 0x8 on the way.
    ASSERT_TRUE(keyboard.postKey({VirtualKey::ANSI_V, 0x100008}, KeyPostTarget::Session));
    // A key posted past the watcher is not reported, so seen stays at 3, while postedKeys counts
    // both.
    ASSERT_TRUE(keyboard.postKey({VirtualKey::LeftArrow, 0}, KeyPostTarget::PastWatcher));
    ASSERT_EQ(seen.size(), 3);
    EXPECT_TRUE(seen[2].key.posted);
    EXPECT_EQ(seen[2].key.modifierFlags, ModifierFlags::Command);
    EXPECT_EQ(keyboard.postedKeys().size(), 2);

    const qsizetype reported = seen.size();

    // After this even a trigger key is neither consumed nor reported.
    keyboard.stopWatching();
    EXPECT_FALSE(keyboard.typeKey(VirtualKey::Space, QStringLiteral(" ")));
    EXPECT_EQ(seen.size(), reported);
}

TEST(FakeKeyboardService, refusesToWatchWhenNotTrustedButRunsHotKeysAndRefusesTakenOnes)
{
    FakeKeyboardService keyboard;
    // Being unavailable stops the watching and gives its reason as the error, but hot keys can
    // still be registered below.
    keyboard.setAvailability({false, QStringLiteral("no X11")});
    const Status status = keyboard.startWatching([](const InputEvent&) { return false; });
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.error, QStringLiteral("no X11"));

    int presses = 0;
    Status hotKeyStatus;
    const KeyChord chord{VirtualKey::Space, ModifierFlags::Command | ModifierFlags::Option};
    EXPECT_TRUE(keyboard.registerHotKey(
        chord, [&] { ++presses; }, &hotKeyStatus));
    // The chord is taken already, so the second registration fails and overwrites the status of
    // the first.
    EXPECT_FALSE(keyboard.registerHotKey(chord, nullptr, &hotKeyStatus));
    EXPECT_FALSE(hotKeyStatus.ok);
    EXPECT_TRUE(keyboard.pressHotKey({chord.keyCode, chord.modifierFlags | 0x8})); // device bits aside
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(keyboard.keyForCharacter(QStringLiteral("!"))->modifierFlags, ModifierFlags::Shift);
    EXPECT_EQ(keyboard.keyName(VirtualKey::ANSI_V), QStringLiteral("V"));
}

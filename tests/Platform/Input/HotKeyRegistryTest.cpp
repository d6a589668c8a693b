// The hot-key registry: counted registrations of equal shortcuts, the clash warning, and a
// refused grab reported to the caller.
#include "Platform/Input/HotKeyRegistry.h"

#include "Platform/Input/FakeKeyboardService.h"
#include "Platform/Input/ModifierFlags.h"
#include "tests/support/StderrCapture.h"

#include <gtest/gtest.h>

using namespace Platform;

namespace {

const KeyChord ctrlAltK{40, ModifierFlags::Command | ModifierFlags::Option};

// The registry works on the keyboard by reference, so the keyboard is declared first. Members are
// destroyed in reverse order, and the registry can still release its grabs.
class HotKeyRegistryTest : public testing::Test {
protected:
    FakeKeyboardService keyboard;
    HotKeyRegistry registry{keyboard};
    QStringList ran;
    // Gives an action that notes its name in ran, which shows which action ran and in what order.
    // It keeps the bare pointer, so pass a string literal or something that lives as long.
    HotKeyRegistry::Action record(const char* name)
    {
        return [this, name] { ran.append(QString::fromLatin1(name)); };
    }
};

TEST_F(HotKeyRegistryTest, equalShortcutsShareOneGrabAndUnregisteringOneKeepsTheOther)
{
    Status status;
    const auto first = registry.registerShortcut(ctrlAltK, record("first"), &status);
    ASSERT_TRUE(first) << status.error.toStdString();
    std::optional<HotKeyRegistry::Token> second;
    {
        // The clash is no error: the registration succeeds and the warning goes to standard error,
        // where the capture picks it up.
        QuilletTest::StderrCapture capture;
        // The same shortcut with Caps Lock and the left-or-right bits is the same shortcut.
        second = registry.registerShortcut({40, ctrlAltK.modifierFlags | ModifierFlags::CapsLock | 0x1},
                                           record("second"), &status);
        EXPECT_TRUE(capture.text().contains(QStringLiteral("two shortcuts of the program are the same key")));
    }
    ASSERT_TRUE(second);
    // Both registrations count under the plain chord, though the second came with extra bits.
    EXPECT_EQ(registry.registrations(ctrlAltK), 2);

    EXPECT_TRUE(keyboard.pressHotKey(ctrlAltK));
    EXPECT_EQ(ran, QStringList{"second"}); // the newest wins, and only one runs

    // Removes the newest, so the press falls back to the older action. The grab must stay until
    // the count reaches zero.
    registry.unregisterShortcut(*second);
    EXPECT_TRUE(registry.isRegistered(ctrlAltK));
    EXPECT_TRUE(keyboard.pressHotKey(ctrlAltK));
    EXPECT_EQ(ran.last(), QStringLiteral("first"));

    // A used token must not lower the count again, or the first shortcut would lose its grab here.
    registry.unregisterShortcut(*second); // twice: no harm to the other
    EXPECT_TRUE(keyboard.isHotKeyRegistered(ctrlAltK));
    registry.unregisterShortcut(*first);
    EXPECT_FALSE(registry.isRegistered(ctrlAltK));
    EXPECT_FALSE(keyboard.isHotKeyRegistered(ctrlAltK));
}

TEST_F(HotKeyRegistryTest, reportsAShortcutThatAnotherProgramHolds)
{
    // Goes straight to the keyboard, so the registry knows nothing of this grab and meets it only
    // as a refusal.
    ASSERT_TRUE(keyboard.registerHotKey(ctrlAltK, nullptr, nullptr)); // the other program
    Status status;
    EXPECT_FALSE(registry.registerShortcut(ctrlAltK, record("mine"), &status));
    EXPECT_FALSE(status.ok);
    EXPECT_FALSE(status.error.isEmpty());
    EXPECT_FALSE(registry.isRegistered(ctrlAltK));

    // Same key with fewer modifiers is another chord. It also shows that a refusal leaves the
    // registry usable and that success resets the status.
    const KeyChord other{40, ModifierFlags::Command};
    EXPECT_TRUE(registry.registerShortcut(other, record("other"), &status));
    EXPECT_TRUE(status.ok);
}

TEST_F(HotKeyRegistryTest, anActionMayUnregisterItselfAndTheRegistryLetsGoOfItsGrabsAtTheEnd)
{
    // Declared before the call because the action reads it by reference, and it has its value by
    // the time the key is pressed. The registry has to bear losing the entry while that entry's
    // action is still running.
    std::optional<HotKeyRegistry::Token> token;
    token = registry.registerShortcut(ctrlAltK, [&] { registry.unregisterShortcut(*token); });
    ASSERT_TRUE(token);
    EXPECT_TRUE(keyboard.pressHotKey(ctrlAltK));
    EXPECT_FALSE(registry.isRegistered(ctrlAltK));

    {
        // Leaves the block without unregistering, so the destructor must give the grab back. A
        // shortcut without an action holds its grab too.
        HotKeyRegistry shortLived{keyboard};
        ASSERT_TRUE(shortLived.registerShortcut(ctrlAltK, nullptr));
    }
    EXPECT_FALSE(keyboard.isHotKeyRegistered(ctrlAltK));
}

} // namespace

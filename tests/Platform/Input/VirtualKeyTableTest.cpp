/*
 * Checks the two translations between the stored key codes and flags and those of Linux. The key
 * table is first walked row by row for clashes and for the way back, then compared with fixed
 * keycodes that do not come from the table. The modifier flags are converted in both directions,
 * including bits that have no Linux modifier.
 */
#include "Platform/Input/ModifierFlags.h"
#include "Platform/Input/VirtualKey.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace Platform;

TEST(VirtualKeyTable, mapsEveryKeyBothWaysWithoutClashes)
{
    // Collect what earlier rows used. A keycode or keysym found twice would make the way back
    // ambiguous, as one lookup can give only one key.
    QSet<quint32> keycodes, keysyms;
    for (const VirtualKeyRow& row : VirtualKeyTable::rows()) {
        SCOPED_TRACE(row.virtualKey);
        const auto keycode = VirtualKeyTable::xKeycode(row.virtualKey);
        ASSERT_TRUE(keycode);
        EXPECT_FALSE(keycodes.contains(*keycode)) << "two keys on X keycode " << *keycode;
        EXPECT_FALSE(keysyms.contains(row.keysym)) << "two keys with keysym " << row.keysym;
        keycodes.insert(*keycode);
        keysyms.insert(row.keysym);
        // Both lookups must lead back to the row they started from, by the position of the key and
        // by its symbol.
        EXPECT_EQ(VirtualKeyTable::virtualKeyForXKeycode(*keycode), row.virtualKey);
        EXPECT_EQ(VirtualKeyTable::virtualKeyForKeysym(row.keysym), row.virtualKey);
    }
}

// An X keycode here is the evdev code plus 8: V is 47 in evdev and so 55 in X, Escape is 1 and so
// 9. The names follow the Linux keyboard, so VirtualKey::Delete reads "Backspace" and
// ForwardDelete reads "Delete".
TEST(VirtualKeyTable, placesTheKeysThatTheExpansionPresses)
{
    // X keycodes of the standard evdev keymap.
    const struct {
        quint16 virtualKey;
        quint32 keycode;
        const char* name;
    } cases[] = {
        {VirtualKey::ANSI_V, 55, ""},
        {VirtualKey::Return, 36, "Return"},
        {VirtualKey::Tab, 23, "Tab"},
        {VirtualKey::Space, 65, "Space"},
        {VirtualKey::Delete, 22, "Backspace"},
        {VirtualKey::Escape, 9, "Escape"},
        {VirtualKey::ForwardDelete, 119, "Delete"},
        {VirtualKey::LeftArrow, 113, "Left Arrow"},
        {VirtualKey::RightArrow, 114, "Right Arrow"},
        {VirtualKey::UpArrow, 111, "Up Arrow"},
        {VirtualKey::DownArrow, 116, "Down Arrow"},
        {0, 38, ""} /* A */,
        {55, 37, "Ctrl"} /* Command */,
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.virtualKey);
        // A key without a keycode gives an empty optional, which equals no number, so this also
        // fails when the row is missing.
        EXPECT_EQ(VirtualKeyTable::xKeycode(c.virtualKey), c.keycode);
        EXPECT_EQ(VirtualKeyTable::fixedName(c.virtualKey), QString::fromLatin1(c.name));
    }
    EXPECT_FALSE(VirtualKeyTable::xKeycode(52)); // no key has this code
    // Keysyms of Latin letters equal their character codes, so the capital letter can be passed as
    // it is. It leads to the same key as V without Shift.
    EXPECT_EQ(VirtualKeyTable::virtualKeyForKeysym('V'), VirtualKey::ANSI_V);
}

TEST(ModifierFlags, mapLinuxModifiersOntoTheStoredFlagsBothWays)
{
    // The names cross over: stored Command is Ctrl on Linux, while stored Control is Super.
    // Swapping these two rows would change the meaning of shortcuts already stored.
    const struct {
        Modifiers modifiers;
        quint64 flags;
    } cases[] = {
        {quint8(Modifier::Ctrl), ModifierFlags::Command},
        {quint8(Modifier::Super), ModifierFlags::Control},
        {quint8(Modifier::Alt), ModifierFlags::Option},
        {quint8(Modifier::Shift), ModifierFlags::Shift},
        {quint8(Modifier::CapsLock), ModifierFlags::CapsLock},
        {Modifier::Ctrl | Modifier::Shift, ModifierFlags::Command | ModifierFlags::Shift},
        {0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(storedFlagsFromModifiers(c.modifiers), c.flags);
        EXPECT_EQ(modifiersFromStoredFlags(c.flags), c.modifiers);
    }
    // The paste chord carries the left-Command device bit, which names no modifier of its own.
    EXPECT_EQ(modifiersFromStoredFlags(0x100008), quint8(Modifier::Ctrl));
    // Flags without a Linux modifier are dropped, so the way from stored flags to modifiers and
    // back can lose bits.
    EXPECT_EQ(modifiersFromStoredFlags(ModifierFlags::NumericPad | ModifierFlags::Function), 0);
}

/*
 * Translates between stored key codes, X11 keycodes, keysyms and fixed key names, using one
 * constant table. Lookups by stored code share a helper that finds the row, while the reverse
 * lookups scan the same rows for a keycode or a keysym. A code without a row gives an empty result
 * instead of a guess. Nothing here changes at run time and no display connection is needed, so the
 * functions work without an X11 session too.
 */
#include "VirtualKey.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace Platform {

namespace {

// Modifier keys follow the modifier mapping (Command is Ctrl, Control is Super, Option is Alt);
// all other keys follow their place on the keyboard.
constexpr VirtualKeyRow kRows[] = {
    {0, 30, XKB_KEY_a, nullptr},
    {1, 31, XKB_KEY_s, nullptr},
    {2, 32, XKB_KEY_d, nullptr},
    {3, 33, XKB_KEY_f, nullptr},
    {4, 35, XKB_KEY_h, nullptr},
    {5, 34, XKB_KEY_g, nullptr},
    {6, 44, XKB_KEY_z, nullptr},
    {7, 45, XKB_KEY_x, nullptr},
    {8, 46, XKB_KEY_c, nullptr},
    {9, 47, XKB_KEY_v, nullptr},
    {10, 86, XKB_KEY_less, nullptr}, // the ISO key next to left Shift
    {11, 48, XKB_KEY_b, nullptr},
    {12, 16, XKB_KEY_q, nullptr},
    {13, 17, XKB_KEY_w, nullptr},
    {14, 18, XKB_KEY_e, nullptr},
    {15, 19, XKB_KEY_r, nullptr},
    {16, 21, XKB_KEY_y, nullptr},
    {17, 20, XKB_KEY_t, nullptr},
    {18, 2, XKB_KEY_1, nullptr},
    {19, 3, XKB_KEY_2, nullptr},
    {20, 4, XKB_KEY_3, nullptr},
    {21, 5, XKB_KEY_4, nullptr},
    {22, 7, XKB_KEY_6, nullptr},
    {23, 6, XKB_KEY_5, nullptr},
    {24, 13, XKB_KEY_equal, nullptr},
    {25, 10, XKB_KEY_9, nullptr},
    {26, 8, XKB_KEY_7, nullptr},
    {27, 12, XKB_KEY_minus, nullptr},
    {28, 9, XKB_KEY_8, nullptr},
    {29, 11, XKB_KEY_0, nullptr},
    {30, 27, XKB_KEY_bracketright, nullptr},
    {31, 24, XKB_KEY_o, nullptr},
    {32, 22, XKB_KEY_u, nullptr},
    {33, 26, XKB_KEY_bracketleft, nullptr},
    {34, 23, XKB_KEY_i, nullptr},
    {35, 25, XKB_KEY_p, nullptr},
    {36, 28, XKB_KEY_Return, "Return"},
    {37, 38, XKB_KEY_l, nullptr},
    {38, 36, XKB_KEY_j, nullptr},
    {39, 40, XKB_KEY_apostrophe, nullptr},
    {40, 37, XKB_KEY_k, nullptr},
    {41, 39, XKB_KEY_semicolon, nullptr},
    {42, 43, XKB_KEY_backslash, nullptr},
    {43, 51, XKB_KEY_comma, nullptr},
    {44, 53, XKB_KEY_slash, nullptr},
    {45, 49, XKB_KEY_n, nullptr},
    {46, 50, XKB_KEY_m, nullptr},
    {47, 52, XKB_KEY_period, nullptr},
    {48, 15, XKB_KEY_Tab, "Tab"},
    {49, 57, XKB_KEY_space, "Space"},
    {50, 41, XKB_KEY_grave, nullptr},
    {51, 14, XKB_KEY_BackSpace, "Backspace"},
    {53, 1, XKB_KEY_Escape, "Escape"},
    {54, 97, XKB_KEY_Control_R, "Right Ctrl"},
    {55, 29, XKB_KEY_Control_L, "Ctrl"},
    {56, 42, XKB_KEY_Shift_L, "Shift"},
    {57, 58, XKB_KEY_Caps_Lock, "Caps Lock"},
    {58, 56, XKB_KEY_Alt_L, "Alt"},
    {59, 125, XKB_KEY_Super_L, "Super"},
    {60, 54, XKB_KEY_Shift_R, "Right Shift"},
    {61, 100, XKB_KEY_ISO_Level3_Shift, "Right Alt"},
    {62, 126, XKB_KEY_Super_R, "Right Super"},
    {64, 187, XKB_KEY_F17, "F17"},
    {65, 83, XKB_KEY_KP_Decimal, "Keypad ."},
    {67, 55, XKB_KEY_KP_Multiply, "Keypad *"},
    {69, 78, XKB_KEY_KP_Add, "Keypad +"},
    {71, 69, XKB_KEY_Num_Lock, "Num Lock"},
    {72, 115, XKB_KEY_XF86AudioRaiseVolume, "Volume Up"},
    {73, 114, XKB_KEY_XF86AudioLowerVolume, "Volume Down"},
    {74, 113, XKB_KEY_XF86AudioMute, "Mute"},
    {75, 98, XKB_KEY_KP_Divide, "Keypad /"},
    {76, 96, XKB_KEY_KP_Enter, "Enter"},
    {78, 74, XKB_KEY_KP_Subtract, "Keypad -"},
    {79, 188, XKB_KEY_F18, "F18"},
    {80, 189, XKB_KEY_F19, "F19"},
    {81, 117, XKB_KEY_KP_Equal, "Keypad ="},
    {82, 82, XKB_KEY_KP_0, "Keypad 0"},
    {83, 79, XKB_KEY_KP_1, "Keypad 1"},
    {84, 80, XKB_KEY_KP_2, "Keypad 2"},
    {85, 81, XKB_KEY_KP_3, "Keypad 3"},
    {86, 75, XKB_KEY_KP_4, "Keypad 4"},
    {87, 76, XKB_KEY_KP_5, "Keypad 5"},
    {88, 77, XKB_KEY_KP_6, "Keypad 6"},
    {89, 71, XKB_KEY_KP_7, "Keypad 7"},
    {90, 190, XKB_KEY_F20, "F20"},
    {91, 72, XKB_KEY_KP_8, "Keypad 8"},
    {92, 73, XKB_KEY_KP_9, "Keypad 9"},
    {96, 63, XKB_KEY_F5, "F5"},
    {97, 64, XKB_KEY_F6, "F6"},
    {98, 65, XKB_KEY_F7, "F7"},
    {99, 61, XKB_KEY_F3, "F3"},
    {100, 66, XKB_KEY_F8, "F8"},
    {101, 67, XKB_KEY_F9, "F9"},
    {103, 87, XKB_KEY_F11, "F11"},
    {105, 183, XKB_KEY_F13, "F13"},
    {106, 186, XKB_KEY_F16, "F16"},
    {107, 184, XKB_KEY_F14, "F14"},
    {109, 68, XKB_KEY_F10, "F10"},
    {111, 88, XKB_KEY_F12, "F12"},
    {113, 185, XKB_KEY_F15, "F15"},
    {114, 110, XKB_KEY_Insert, "Insert"}, // the Help key sits where Insert is
    {115, 102, XKB_KEY_Home, "Home"},
    {116, 104, XKB_KEY_Prior, "Page Up"},
    {117, 111, XKB_KEY_Delete, "Delete"},
    {118, 62, XKB_KEY_F4, "F4"},
    {119, 107, XKB_KEY_End, "End"},
    {120, 60, XKB_KEY_F2, "F2"},
    {121, 109, XKB_KEY_Next, "Page Down"},
    {122, 59, XKB_KEY_F1, "F1"},
    {123, 105, XKB_KEY_Left, "Left Arrow"},
    {124, 106, XKB_KEY_Right, "Right Arrow"},
    {125, 108, XKB_KEY_Down, "Down Arrow"},
    {126, 103, XKB_KEY_Up, "Up Arrow"},
};

// Rows store evdev codes, and both keycode lookups apply this same offset, so one undoes the
// other. Stored code 9 has evdev code 47 and thus X11 keycode 55.
constexpr quint32 kX11KeycodeOffset = 8;

// Returns a pointer into the constant table, valid for the whole run, or null for a code without a
// row; callers must check before reading it.
const VirtualKeyRow* rowForVirtualKey(quint16 virtualKey)
{
    // The stored codes have gaps, so a code cannot serve as an index: 52 has no row, and the row
    // at index 52 is that of code 53.
    for (const VirtualKeyRow& row : kRows)
        if (row.virtualKey == virtualKey)
            return &row;
    return nullptr;
}

} // namespace

namespace VirtualKeyTable {

std::span<const VirtualKeyRow> rows()
{
    // The span refers to an array with static storage, so callers may keep it.
    return kRows;
}

std::optional<quint32> xKeycode(quint16 virtualKey)
{
    // Stored code 0 finds evdev code 30 and gives 38. Code 52 finds no row and gives no keycode,
    // which callers must tell apart from a real one.
    if (const VirtualKeyRow* row = rowForVirtualKey(virtualKey))
        return row->evdevCode + kX11KeycodeOffset;
    return std::nullopt;
}

std::optional<quint16> virtualKeyForXKeycode(quint32 keycode)
{
    // The offset is added to the row's code, not taken from the argument: subtracting it from a
    // keycode below 8 would wrap around. Keycode 38 matches 30 + 8 and gives stored code 0, which
    // is a valid key, so test the optional itself and not its value.
    for (const VirtualKeyRow& row : rows())
        if (row.evdevCode + kX11KeycodeOffset == keycode)
            return row.virtualKey;
    return std::nullopt;
}

std::optional<quint32> keysym(quint16 virtualKey)
{
    // The result does not depend on the active layout. For stored code 61 it is the level 3 shift
    // keysym, not that of a right Alt key.
    if (const VirtualKeyRow* row = rowForVirtualKey(virtualKey))
        return row->keysym;
    return std::nullopt;
}

std::optional<quint16> virtualKeyForKeysym(quint32 sym)
{
    // Rows hold letters in lower case only, so capitals are moved down first: XKB_KEY_A, 0x41,
    // becomes 0x61, XKB_KEY_a. Without this step a capital would match no row. Other shifted
    // symbols are not folded, so the keysym of an exclamation mark finds nothing although the 1
    // key has a row.
    if (sym >= XKB_KEY_A && sym <= XKB_KEY_Z)
        sym += XKB_KEY_a - XKB_KEY_A;
    // The scan stops at the first match, so a new row that repeats a keysym would never be found
    // from here.
    for (const VirtualKeyRow& row : rows())
        if (row.keysym == sym)
            return row.virtualKey;
    return std::nullopt;
}

QString fixedName(quint16 virtualKey)
{
    const VirtualKeyRow* row = rowForVirtualKey(virtualKey);
    // Empty has two causes: a code without a row, such as 52, and a row without a name, such as 0.
    // Code 36 gives "Return".
    return row && row->name ? QString::fromLatin1(row->name) : QString();
}

} // namespace VirtualKeyTable
} // namespace Platform

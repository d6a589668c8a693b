#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <span>

namespace Platform {

// Virtual key codes in the stored format: they name a key by its place on the keyboard
// (the place of "A" on a US layout), whatever the layout types there.
namespace VirtualKey {
inline constexpr quint16 ANSI_V = 9;
inline constexpr quint16 Return = 36;
inline constexpr quint16 Tab = 48;
inline constexpr quint16 Space = 49;
inline constexpr quint16 Delete = 51; // backspace
inline constexpr quint16 Escape = 53;
inline constexpr quint16 Help = 114; // Insert on PC keyboards
inline constexpr quint16 ForwardDelete = 117;
inline constexpr quint16 LeftArrow = 123;
inline constexpr quint16 RightArrow = 124;
inline constexpr quint16 DownArrow = 125;
inline constexpr quint16 UpArrow = 126;
} // namespace VirtualKey

// One key: its stored virtual key code, its Linux input (evdev) code, which fixes its X11
// keycode (evdev + 8), the keysym it has on a US layout, and a name for keys that type nothing.
struct VirtualKeyRow {
    quint16 virtualKey;
    quint16 evdevCode;
    quint32 keysym;
    const char* name; // nullptr for keys that type a character
};

// The one table between stored key codes and X11 keycodes and keysyms, both ways.
namespace VirtualKeyTable {
std::span<const VirtualKeyRow> rows();
std::optional<quint32> xKeycode(quint16 virtualKey);
std::optional<quint16> virtualKeyForXKeycode(quint32 keycode);
// The US-layout keysym of the key.
std::optional<quint32> keysym(quint16 virtualKey);
// The key whose US-layout keysym this is (letters in either case).
std::optional<quint16> virtualKeyForKeysym(quint32 keysym);
// "Return", "Tab", "F5", "Left Arrow" …; empty for keys that type a character.
QString fixedName(quint16 virtualKey);
} // namespace VirtualKeyTable

} // namespace Platform

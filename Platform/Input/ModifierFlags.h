#pragma once

#include <QtGlobal>

namespace Platform {

// Modifier flags in the stored format (the bits of imported files and stored shortcuts).
namespace ModifierFlags {
inline constexpr quint64 CapsLock = 1u << 16;
inline constexpr quint64 Shift = 1u << 17;
inline constexpr quint64 Control = 1u << 18;
inline constexpr quint64 Option = 1u << 19;
inline constexpr quint64 Command = 1u << 20;
inline constexpr quint64 NumericPad = 1u << 21;
inline constexpr quint64 Function = 1u << 23;
// The device-independent part; the low bits name the left or right key and are ignored here.
inline constexpr quint64 DeviceIndependentMask = 0xffff0000u;
} // namespace ModifierFlags

// The modifiers of a Linux keyboard. They map one to one onto the stored flags: Ctrl is
// stored as Command, Super as Control, Alt as Option, Shift as Shift, Caps Lock as Caps Lock,
// so that Ctrl+C recorded here is the Command-C of an imported file.
enum class Modifier : quint8 {
    Shift = 1,
    Ctrl = 2,
    Alt = 4,
    Super = 8,
    CapsLock = 16,
};
using Modifiers = quint8;

inline constexpr Modifiers operator|(Modifier a, Modifier b)
{
    return Modifiers(quint8(a) | quint8(b));
}
inline constexpr Modifiers operator|(Modifiers a, Modifier b)
{
    return Modifiers(a | quint8(b));
}
inline constexpr bool hasModifier(Modifiers set, Modifier m)
{
    return (set & quint8(m)) != 0;
}

Modifiers modifiersFromStoredFlags(quint64 flags);
quint64 storedFlagsFromModifiers(Modifiers modifiers);

} // namespace Platform

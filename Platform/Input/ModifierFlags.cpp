/*
 * Translates between stored flags and the compact Linux modifier set, both ways through one table,
 * so the two directions cannot disagree.
 */
#include "ModifierFlags.h"

#include <array>
#include <utility>

namespace Platform {

namespace {

constexpr std::array<std::pair<Modifier, quint64>, 5> kModifierTable{{
    {Modifier::Shift, ModifierFlags::Shift},
    {Modifier::Ctrl, ModifierFlags::Command},
    {Modifier::Alt, ModifierFlags::Option},
    {Modifier::Super, ModifierFlags::Control},
    {Modifier::CapsLock, ModifierFlags::CapsLock},
}};

} // namespace

Modifiers modifiersFromStoredFlags(quint64 flags)
{
    // Flags without a table row, such as Function, are dropped. 0x120000 gives Shift and Ctrl, 1 +
    // 2 = 3.
    Modifiers result = 0;
    for (const auto& [modifier, flag] : kModifierTable)
        if (flags & flag)
            result |= quint8(modifier);
    return result;
}

quint64 storedFlagsFromModifiers(Modifiers modifiers)
{
    quint64 result = 0;
    for (const auto& [modifier, flag] : kModifierTable)
        if (hasModifier(modifiers, modifier))
            result |= flag;
    return result;
}

} // namespace Platform

/*
 * Compares chords by key code and masked flags, so left and right Shift count as equal.
 */
#include "KeyChord.h"

#include "ModifierFlags.h"

namespace Platform {

bool operator==(const KeyChord& a, const KeyChord& b)
{
    return a.keyCode == b.keyCode && (a.modifierFlags & ModifierFlags::DeviceIndependentMask) ==
                                         (b.modifierFlags & ModifierFlags::DeviceIndependentMask);
}

} // namespace Platform

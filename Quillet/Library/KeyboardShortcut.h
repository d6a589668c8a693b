#pragma once

#include <QtGlobal>

namespace Quillet {

// One keyboard shortcut as the shortcut recorder gives it: a stored key code with the stored
// modifier-flag bits.
struct KeyboardShortcut {
    qint64 keyCode = 0;
    quint64 modifierFlags = 0;
    friend bool operator==(const KeyboardShortcut&, const KeyboardShortcut&) = default;
};

} // namespace Quillet

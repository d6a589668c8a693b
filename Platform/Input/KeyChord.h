#pragma once

#include <QtGlobal>

namespace Platform {

// A key with modifiers, both in the stored format. Two chords with the same code and the
// same device-independent flags are the same chord.
struct KeyChord {
    quint16 keyCode = 0;
    quint64 modifierFlags = 0;

    friend bool operator==(const KeyChord& a, const KeyChord& b);
};

} // namespace Platform

#pragma once

#include <QString>
#include <QtGlobal>

namespace Quillet {

// A key combination as snippets store it: a virtual key code of the stored format with its
// modifier flag bits (Command 1 << 20, Option 1 << 19, Control 1 << 18, Shift 1 << 17, ...).
struct KeyCombination {
    qint64 code = 0;
    qint64 modFlags = 0;

    friend bool operator==(const KeyCombination&, const KeyCombination&) = default;

    // A key code that names a key and flags within the known modifier bits. Snippet text may
    // come from imported files; anything else must never be posted.
    bool isKnown() const;
    // As the shortcut recorder writes it ("Ctrl+Shift+C": the stored Command is Ctrl, Control
    // is Meta, Option is Alt); empty when the combination is not known.
    QString text() const;
};

} // namespace Quillet

#pragma once

#include "Quillet/Library/KeyboardShortcut.h"

#include <QKeyCombination>
#include <QString>
#include <optional>

namespace Platform {
class KeyboardService;
}

class QKeyEvent;

namespace Quillet {

// Between Qt's key events and the stored key codes and modifier flags, through the one key
// table of the platform layer.
namespace ShortcutKeys {

// The stored key of a key event: from its X11 keycode when the event has one (the place on
// the keyboard, whatever the layout), else from Qt's key. None for modifier keys and for keys
// the table does not know.
std::optional<quint16> keyCodeFor(const QKeyEvent& event);
std::optional<quint16> keyCodeForQtKey(int key, Qt::KeyboardModifiers modifiers);
// Shift, Ctrl, Alt and Super in the stored flag bits (Ctrl is stored as Command).
quint64 flagsFor(Qt::KeyboardModifiers modifiers);
bool isModifierKey(int key);
std::optional<KeyboardShortcut> shortcutFor(QKeyCombination combination);

// What the user reads: "Ctrl+Alt+K", with the key named as the current layout names it (the
// table's US names without a keyboard service). Without a key name the modifiers stand alone.
QString modifiersText(quint64 flags);
QString displayText(const KeyboardShortcut& shortcut, const Platform::KeyboardService* keyboard);

} // namespace ShortcutKeys
} // namespace Quillet

#pragma once

#include "Quillet/Library/KeyboardShortcut.h"

#include <QString>
#include <functional>
#include <optional>

namespace Platform {
class HotKeyRegistry;
class KeyboardService;
} // namespace Platform

namespace Quillet {

// What recorders consult: the keyboard (key names of the current layout, whether the X server
// grants a grab) and the program's hot keys. The program installs them once at launch; a
// recorder without them names keys by the table and checks no grabs.
struct ShortcutRecorderServices {
    Platform::KeyboardService* keyboard = nullptr;
    Platform::HotKeyRegistry* hotKeys = nullptr;
    // The title of a menu item of the program's windows that uses the shortcut, or empty.
    // The title of a menu item or action that uses the shortcut, or empty; by default the
    // program's windows are searched.
    std::function<QString(const KeyboardShortcut&)> menuItemUsing;

    static void install(ShortcutRecorderServices services);
    static const ShortcutRecorderServices& installed();
};

// Which recorded shortcuts may be used. A global hot key needs a modifier that no typing uses
// (F keys alone are fine), must not be another hot key of the program and must be granted by
// the X server; a key macro only presses keys, so any key goes there, also Tab and bare keys.
class ShortcutValidator {
public:
    enum class Mode { HotKey, KeyMacro };
    struct Verdict {
        enum class Kind { Accepted, Invalid, Refused };
        Kind kind = Kind::Accepted;
        QString explanation; // for a refusal
    };

    explicit ShortcutValidator(Mode mode, ShortcutRecorderServices services = ShortcutRecorderServices::installed());

    Mode mode() const { return m_mode; }
    const ShortcutRecorderServices& services() const { return m_services; }
    // Refuse shortcuts that a menu item of the program already uses.
    void setChecksMenuItems(bool checks) { m_checksMenuItems = checks; }

    // `own` is the shortcut the recorder's owner holds registered already; recording it again is
    // no clash.
    Verdict validate(const KeyboardShortcut& candidate, const std::optional<KeyboardShortcut>& own) const;
    static bool isFunctionKey(qint64 keyCode);

private:
    bool isValidHotKey(const KeyboardShortcut& candidate) const;
    bool isGrantedByServer(const KeyboardShortcut& candidate) const;

    Mode m_mode;
    ShortcutRecorderServices m_services;
    bool m_checksMenuItems = false;
};

} // namespace Quillet

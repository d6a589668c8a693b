#pragma once

#include "KeyChord.h"
#include "KeyboardService.h"
#include "Platform/Status.h"

#include <QHash>
#include <QList>
#include <functional>
#include <optional>

namespace Platform {

// The program's global hot keys, keyed by key code and modifier flags. Two parts of the
// program may record the same shortcut (two folders, a folder and the menu shortcut): they
// share one grab, the newest registration's action runs, and unregistering one leaves the
// other working. A clash is written to the log. Main thread only.
class HotKeyRegistry {
public:
    using Action = std::function<void()>;
    using Token = quint64;

    explicit HotKeyRegistry(KeyboardService& keyboard);
    ~HotKeyRegistry();
    HotKeyRegistry(const HotKeyRegistry&) = delete;
    HotKeyRegistry& operator=(const HotKeyRegistry&) = delete;

    // Registers the shortcut; nothing when the desktop refuses it (another program holds the
    // key), with the reason in `status`.
    std::optional<Token> registerShortcut(const KeyChord& chord, Action action, Status* status = nullptr);
    // Ends one registration; unknown tokens are ignored.
    void unregisterShortcut(Token token);
    bool isRegistered(const KeyChord& chord) const;
    // How many registrations share the shortcut.
    int registrations(const KeyChord& chord) const;

private:
    struct Registration {
        Token token;
        Action action;
    };
    struct Shortcut {
        KeyChord chord;
        int grab = 0;                      // the keyboard service's id
        QList<Registration> registrations; // the newest last
    };
    static KeyChord normalized(const KeyChord& chord);
    void pressed(KeyChord chord);

    KeyboardService& m_keyboard;
    QList<Shortcut> m_shortcuts;
    Token m_nextToken = 1;
};

} // namespace Platform

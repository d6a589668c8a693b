#pragma once

#include "Platform/Input/KeyChord.h"
#include "Platform/Input/ModifierFlags.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

struct xcb_connection_t;

namespace Platform {

// The keyboard as xkbcommon sees it: the server's keymap, the live state (modifiers, layout)
// as the server reports it, and the compose table of the locale for dead keys.
class XkbKeyboard {
public:
    XkbKeyboard();
    ~XkbKeyboard();
    XkbKeyboard(const XkbKeyboard&) = delete;
    XkbKeyboard& operator=(const XkbKeyboard&) = delete;

    enum class Load { Failed, Unchanged, Changed };
    // Fetches the keymap (and at first the state) of the core keyboard; again when the server
    // announces a new one.
    Load load(xcb_connection_t* connection, qint32 deviceId, QString* error);
    void updateState(quint32 baseMods, quint32 latchedMods, quint32 lockedMods, qint32 baseGroup,
                     qint32 latchedGroup, qint32 lockedGroup);

    quint32 keysym(quint32 keycode) const;
    static bool isModifierKeysym(quint32 keysym);
    // The characters the key types now, after dead keys and compose; empty while a sequence
    // is open. Feeds the compose state, so call it once per press.
    QString typeKey(quint32 keycode);

    // Core modifier masks (the 8 real modifiers) of the current keymap.
    quint16 coreModifiers() const; // in effect now
    quint16 numLockMask() const { return m_numLockMask; }
    quint16 coreMaskFor(Modifiers modifiers) const;
    quint64 storedFlagsFor(quint16 coreMask) const;
    Modifiers modifiersOfKey(quint32 keycode) const; // the modifier a modifier key sets

    // Every key and core modifier mask that types `character` in the current layout.
    QList<std::pair<quint32, quint16>> keysForCharacter(const QString& character) const;
    // The keycode that types `keysym` without modifiers in the current layout, if any.
    std::optional<quint32> keycodeForKeysym(quint32 keysym) const;

    // Snapshots that other threads may read: character → key, and key code → name.
    QHash<QString, KeyChord> characterTable() const;
    QHash<quint16, QString> keyNameTable() const;

private:
    quint16 maskOfKeysym(quint32 keysym) const;
    quint32 currentLayout() const;
    void findModifierMasks();

    struct Handles;
    std::unique_ptr<Handles> m;
    quint16 m_altMask = 8;      // Mod1
    quint16 m_superMask = 64;   // Mod4
    quint16 m_numLockMask = 16; // Mod2
};

} // namespace Platform

/*
 * Shares one keyboard grab among all registrations of the same chord. Chords are normalized before
 * they are stored or compared, so each has one Shortcut entry, which lives as long as it has
 * registrations. The keyboard service calls pressed, which looks up the entry and runs its newest
 * action. The service is held by reference and must outlive the registry.
 */
#include "HotKeyRegistry.h"

#include "ModifierFlags.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcHotKeys, "quillet.platform.input.hotkeys", QtWarningMsg)

namespace Platform {

HotKeyRegistry::HotKeyRegistry(KeyboardService& keyboard) : m_keyboard(keyboard) {}

HotKeyRegistry::~HotKeyRegistry()
{
    // The grabbed callbacks capture this registry, so none may stay registered after it is gone.
    for (const Shortcut& shortcut : std::as_const(m_shortcuts))
        m_keyboard.unregisterHotKey(shortcut.grab);
}

// Caps Lock is no part of a shortcut: the grab holds with and without it.
KeyChord HotKeyRegistry::normalized(const KeyChord& chord)
{
    // Command with Caps Lock, 0x110000, becomes 0x100000; the low bits for the left or right key
    // go as well.
    return {chord.keyCode,
            chord.modifierFlags & ModifierFlags::DeviceIndependentMask & ~ModifierFlags::CapsLock};
}

std::optional<HotKeyRegistry::Token> HotKeyRegistry::registerShortcut(const KeyChord& chord, Action action,
                                                                      Status* status)
{
    const KeyChord key = normalized(chord);
    // Taken before the grab is tried, so a refused shortcut uses up a number. Tokens are never
    // reused.
    const Token token = m_nextToken++;
    const auto found = std::find_if(m_shortcuts.begin(), m_shortcuts.end(),
                                    [&](const Shortcut& s) { return s.chord == key; });
    // A known chord joins the existing grab; the service is not asked again.
    if (found != m_shortcuts.end()) {
        qCWarning(lcHotKeys) << "two shortcuts of the program are the same key (code" << key.keyCode
                             << "flags" << Qt::hex << key.modifierFlags << Qt::dec
                             << "); the one recorded last wins";
        found->registrations.append({token, std::move(action)});
        if (status)
            *status = Status::success();
        return token;
    }
    Status grabbed;
    // The callback carries the chord, not the action, so registrations added or removed later take
    // effect without a new grab.
    const std::optional<int> grab = m_keyboard.registerHotKey(
        key, [this, key] { pressed(key); }, &grabbed);
    if (!grab) {
        // Covers a service that returns no id yet reports success: the caller still gets a
        // failure.
        if (status)
            *status = grabbed.ok ? Status::failure(QCoreApplication::translate(
                                       "Platform", "The shortcut is taken by another program."))
                                 : grabbed;
        return std::nullopt;
    }
    m_shortcuts.append({key, *grab, {{token, std::move(action)}}});
    if (status)
        *status = Status::success();
    return token;
}

void HotKeyRegistry::unregisterShortcut(Token token)
{
    for (auto it = m_shortcuts.begin(); it != m_shortcuts.end(); ++it) {
        const qsizetype removed =
            it->registrations.removeIf([token](const Registration& r) { return r.token == token; });
        if (removed == 0)
            continue;
        // The grab goes only with its last registration. Erasing invalidates the iterator, and a
        // token occurs once, so the search ends here.
        if (it->registrations.isEmpty()) {
            m_keyboard.unregisterHotKey(it->grab);
            m_shortcuts.erase(it);
        }
        return;
    }
}

bool HotKeyRegistry::isRegistered(const KeyChord& chord) const
{
    return registrations(chord) > 0;
}

int HotKeyRegistry::registrations(const KeyChord& chord) const
{
    const KeyChord key = normalized(chord);
    for (const Shortcut& shortcut : m_shortcuts)
        if (shortcut.chord == key)
            return int(shortcut.registrations.size());
    return 0;
}

void HotKeyRegistry::pressed(KeyChord chord)
{
    // The chord comes from the callback and is already normalized. The loop must end after the
    // action, which may have changed the list.
    for (const Shortcut& shortcut : std::as_const(m_shortcuts)) {
        if (shortcut.chord == chord && !shortcut.registrations.isEmpty()) {
            // A copy: the action may unregister itself.
            const Action action = shortcut.registrations.last().action;
            if (action)
                action();
            return;
        }
    }
}

} // namespace Platform

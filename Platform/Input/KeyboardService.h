#pragma once

#include "InputEvent.h"
#include "KeyChord.h"
#include "Platform/Status.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace Platform {

// Whether the keyboard of other applications can be watched and typed into; the stand-in for
// the accessibility trust. `explanation` says why not, in words for the user.
struct InputAvailability {
    bool trusted = false;
    QString explanation;
};

// Where a posted key goes: past the watcher like a typed key, or straight to the application
// without the watcher ever reporting it.
enum class KeyPostTarget { Session, PastWatcher };

// The keyboard of the desktop: watching key and mouse presses of every application, holding
// back trigger keys until they are judged, global hot keys, posting keys, and the keys of the
// current layout. Every report comes through the one handler, on the main thread; the handler
// may call the service itself.
class KeyboardService {
public:
    // Answers whether to consume a consumable key event. For every other event the answer is
    // ignored: those have reached the application already.
    using EventHandler = std::function<bool(const InputEvent&)>;
    using HotKeyAction = std::function<void()>;

    virtual ~KeyboardService() = default;

    virtual InputAvailability availability() const = 0;

    virtual Status startWatching(EventHandler handler) = 0;
    // Stopping also lets go of the trigger keys: none is held back while nothing watches.
    virtual void stopWatching() = 0;
    virtual bool isWatching() const = 0;

    // The characters whose keys (on the current layout, followed when it changes) are held back
    // when pressed and reported as consumable, replacing the previous set. A held-back press
    // is let through when the handler declines or does not answer in time.
    virtual Status setTriggerCharacters(const QStringList& characters) = 0;

    // Global hot keys: `action` runs on the main thread at each press, whether or not the
    // keyboard is watched; the press never reaches an application.
    virtual std::optional<int> registerHotKey(const KeyChord& chord, HotKeyAction action, Status* status) = 0;
    virtual void unregisterHotKey(int id) = 0;
    virtual bool isHotKeyRegistered(const KeyChord& chord) const = 0;

    // Presses and releases the key with exactly these modifiers, whatever the user holds; no
    // modifier stays pressed afterwards.
    virtual Status postKey(const KeyChord& chord, KeyPostTarget target) = 0;
    // Presses the keys one after the other, as postKey would, in one go.
    virtual Status postKeys(const QList<KeyChord>& chords, KeyPostTarget target) = 0;

    // Holds back the keys and mouse buttons that the user presses from now on, while the
    // program posts its own keys, so that the two never interleave. The held presses reach the
    // applications in the order typed once the hold ends: at releaseUserInput, or by itself
    // when `bound` has passed, so that typing never freezes. Holding again while held moves the
    // bound. Answers false when nothing can be held; the user's keys then go through as usual.
    virtual bool holdUserInput(std::chrono::milliseconds bound) = 0;
    virtual void releaseUserInput() = 0;
    virtual bool isHoldingUserInput() const = 0;

    // The desktop-file id of the application in front, or empty.
    virtual QString frontmostApplicationId() const = 0;

    // The key (and the modifiers) that types `character` on the current layout.
    virtual std::optional<KeyChord> keyForCharacter(const QString& character) const = 0;
    // What the key is called on the current layout: the character it types ("V", "Ö") or its
    // name ("Return", "F5").
    virtual QString keyName(quint16 keyCode) const = 0;
};

} // namespace Platform

#pragma once

// The inside of X11KeyboardWorker, shared by its source files. Only they include it.
#include "InputLog.h"
#include "Platform/Input/DesktopApplicationResolver.h"
#include "X11KeyboardWorker.h"
#include "X11SharedState.h"
#include "XkbKeyboard.h"

#include <QSocketNotifier>
#include <cstdlib>
#include <deque>
#include <vector>

// X11 headers last: their macros clash with Qt.
#include <xcb/xcb.h>
#include <xcb/xinput.h>
// xkb.h names a field `explicit`.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon-x11.h>

namespace Platform {
namespace X11Internal {

constexpr quint16 kLockMask = XCB_MOD_MASK_LOCK;
constexpr qint64 kPostedKeyLifetimeMs = 2000;

struct Grab {
    quint32 keycode;
    quint16 mask; // without Caps Lock and Num Lock, which are grabbed in every combination
    friend bool operator==(const Grab&, const Grab&) = default;
};

struct HotKey {
    KeyChord chord;
    Grab grab;
};

struct PostedRecord {
    quint32 keycode;
    bool hidden;
    qint64 at;
};

// A trigger grab made or undone at a request: keys the server read before it had the old state.
struct GrabChange {
    quint32 sequence;
    Grab grab;
    bool grabbed;
};

struct PendingTrigger {
    quint32 keycode;
    InputEvent event;
    bool hidden;
};

template <typename T> struct Freed {
    T* value;
    explicit Freed(T* v) : value(v) {}
    ~Freed() { std::free(value); }
    Freed(const Freed&) = delete;
    Freed& operator=(const Freed&) = delete;
    T* operator->() const { return value; }
    explicit operator bool() const { return value != nullptr; }
};

xcb_atom_t internAtom(xcb_connection_t* c, const char* name);
QByteArray readProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
// The focus window of a master keyboard (the core one without), or none when it is the root,
// PointerRoot or nothing.
xcb_window_t focusWindow(xcb_connection_t* c, xcb_window_t root, std::optional<quint16> master);
// The top-level window of an application that holds `window` (the one that names its class).
xcb_window_t clientWindowOf(xcb_connection_t* c, xcb_window_t window);
bool selectXkbEvents(xcb_connection_t* c, qint32 deviceId);
// The slave device through which XTest presses arrive, to tell our own presses from typed ones.
quint16 xtestKeyboardId(xcb_connection_t* c);
// The user's slave keyboards and pointers, each with its master: every attached one but the
// XTest devices of the core master pair, through which this program posts.
QList<std::pair<quint16, quint16>> userInputDevices(xcb_connection_t* c, quint16 coreKeyboard);

} // namespace X11Internal

struct X11KeyboardWorker::Private {
    using Grab = X11Internal::Grab;
    using HotKey = X11Internal::HotKey;

    QObject* owner = nullptr; // the worker: context of the delayed steps on its thread
    X11SharedState* shared = nullptr;
    Deliver deliver;
    HotKeyPressed hotKeyPressed;
    HoldBackTimeouts timeouts;
    QString ownId;
    qint64 ownPid = 0;

    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    uint8_t xiOpcode = 0;
    uint8_t xiFirstEvent = 0; // of the XInput 1 device events, which XTest takes for a given device
    uint8_t xkbEventBase = 0;
    qint32 keyboardId = -1;
    quint16 xtestId = 0;
    xcb_atom_t netActiveWindow = XCB_ATOM_NONE;
    xcb_atom_t gtkApplicationId = XCB_ATOM_NONE;
    xcb_atom_t netWmPid = XCB_ATOM_NONE;
    std::unique_ptr<QSocketNotifier> notifier;

    XkbKeyboard keyboard;
    DesktopApplicationResolver resolver;
    xcb_window_t activeWindow = XCB_WINDOW_NONE;
    QString frontmost;
    // Another master keyboard has a focus of its own: the window it typed into last, and its
    // application.
    QHash<quint16, std::pair<xcb_window_t, QString>> focusOfMaster;
    bool watching = false;
    bool lost = false;

    QStringList triggerCharacters;
    QList<Grab> triggerGrabs;
    std::deque<X11Internal::GrabChange> grabChanges; // not yet older than the last key read
    QHash<int, HotKey> hotKeys;
    int nextHotKeyId = 1;
    std::deque<X11Internal::PostedRecord> posted;
    std::deque<X11Internal::PendingTrigger> pending;
    std::deque<X11Internal::PostedRecord>
        swallowed; // presses no window gets, see releaseKeysDownBeforeTheHold
    struct HeldInput {
        uint8_t type; // core event type, as XTest takes it
        quint32 detail;
        qint16 x, y;    // where a button went down
        quint16 master; // of the device it came from
        quint16 mods;   // the core modifiers it came with
    };
    struct HeldPress {
        bool button;
        quint32 detail;
        quint16 master;
        friend bool operator==(const HeldPress&, const HeldPress&) = default;
    };
    QList<quint16> heldDevices;
    std::vector<HeldInput> heldInput;
    QList<HeldPress> replayedDown;    // typed again, not yet let go
    QHash<quint16, quint16> masterOf; // of each held device
    quint64 holdGeneration = 0;
    bool replayPaused = false; // at a replayed trigger, until its verdict
    // Keys whose press reached their master before the hold (it came to our grab) and whose
    // release did not yet: the master has them down.
    QList<HeldPress> caughtDown;
    quint32 frozenTrigger = 0; // the keycode of the trigger held back last
    quint16 lastUserKeyMaster = 0; // the master of the last key the user typed
    bool heldForVerdict = false; // the hold was taken at a trigger press, for its verdict
    quint64 pauseGeneration = 0;

    quint16 ignoredMasks() const { return X11Internal::kLockMask | keyboard.numLockMask(); }
    QList<quint16> maskVariants() const
    {
        const quint16 numLock = keyboard.numLockMask();
        return {0, X11Internal::kLockMask, numLock, quint16(X11Internal::kLockMask | numLock)};
    }

    InputAvailability open();
    void close();
    void readEvents();
    void readEventsSoon();
    void handle(xcb_generic_event_t* event);
    void handleXkb(xcb_generic_event_t* event);
    void reloadKeymap();
    void publishLayout();
    void onRawKey(const xcb_input_raw_key_press_event_t* raw);
    void onRawButton(const xcb_input_raw_button_press_event_t* raw);
    void onGrabbedKeyPress(const xcb_key_press_event_t* press);
    void release(xcb_timestamp_t time, bool consume);
    void holdKeysQueuedBehindTheTrigger(xcb_timestamp_t time);
    bool takePosted(quint32 keycode, bool* hidden);
    bool takeSwallowed(quint32 keycode);
    bool isTriggerGrab(quint32 keycode, quint16 mods) const;
    bool wasTriggerGrab(quint32 keycode, quint16 mods, quint32 sequence);
    void noteGrabChange(quint32 sequence, const Grab& grab, bool grabbed);
    void forgetGrabChangesBefore(quint32 sequence);
    void updateFrontmost();
    QString applicationOfWindow(xcb_window_t window);
    QString applicationTypedInto(quint16 master);

    bool grab(const QList<Grab>& grabs, bool sync);
    void ungrab(const QList<Grab>& grabs);
    QList<Grab> grabsForCharacter(const QString& character) const;
    std::optional<Grab> grabForChord(const KeyChord& chord) const;
    Status grabTriggers();
    void regrabAll();

    bool holdUserInput(std::chrono::milliseconds bound);
    void holdDuringVerdict();
    void releaseUserInput();
    void endHold();
    void onHeldInput(const xcb_input_key_press_event_t* event);
    bool isLetGoDuringTheHold(quint32 keycode) const;
    void keepKeysTypedDuringTheGrab(const QList<quint16>& masters, QList<HeldPress> ours);
    bool replayHeldInput(bool last, bool stopAtTrigger);
    void resumeReplay();
    void finishHold();
    void releaseKeysDownBeforeTheHold();
    std::vector<HeldInput> keysLeftDown(QList<HeldPress>& stuck) const;
    bool grabMasterToSetRight(quint16 master);
    void fakeKey(bool press, quint32 keycode, quint16 master);
    Status postKeys(const QList<KeyChord>& chords, KeyPostTarget target);
};

} // namespace Platform

#include "X11KeyboardWorker.h"

#include "InputLog.h"
#include "Platform/Input/DesktopApplicationResolver.h"
#include "Platform/Input/VirtualKey.h"
#include "X11SharedState.h"
#include "XkbKeyboard.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSocketNotifier>
#include <QTimer>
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

namespace {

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

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    Freed reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QByteArray readProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    if (window == XCB_WINDOW_NONE || property == XCB_ATOM_NONE)
        return {};
    Freed reply(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    const int length = xcb_get_property_value_length(reply.value);
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.value)), length);
}

bool selectXkbEvents(xcb_connection_t* c, qint32 deviceId)
{
    const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                            XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    const uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                              XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                              XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                              XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    const uint16_t stateParts = XCB_XKB_STATE_PART_MODIFIER_BASE | XCB_XKB_STATE_PART_MODIFIER_LATCH |
                                XCB_XKB_STATE_PART_MODIFIER_LOCK | XCB_XKB_STATE_PART_GROUP_BASE |
                                XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.affectState = stateParts;
    details.stateDetails = stateParts;
    const xcb_void_cookie_t cookie =
        xcb_xkb_select_events_aux_checked(c, deviceId, events, 0, 0, mapParts, mapParts, &details);
    Freed error(xcb_request_check(c, cookie));
    return !error;
}

// The slave device through which XTest presses arrive, to tell our own presses from typed ones.
quint16 xtestKeyboardId(xcb_connection_t* c)
{
    Freed reply(
        xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr));
    if (!reply)
        return 0;
    for (auto it = xcb_input_xi_query_device_infos_iterator(reply.value); it.rem;
         xcb_input_xi_device_info_next(&it)) {
        const QByteArray name(xcb_input_xi_device_info_name(it.data),
                              xcb_input_xi_device_info_name_length(it.data));
        if (it.data->type == XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD && name.contains("XTEST"))
            return it.data->deviceid;
    }
    return 0;
}

} // namespace

struct X11KeyboardWorker::Private {
    QObject* owner = nullptr; // the worker: context of the delayed steps on its thread
    X11SharedState* shared = nullptr;
    Deliver deliver;
    HoldBackTimeouts timeouts;
    QString ownId;
    qint64 ownPid = 0;

    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    uint8_t xiOpcode = 0;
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
    bool watching = false;
    bool lost = false;

    QStringList triggerCharacters;
    QList<Grab> triggerGrabs;
    QHash<int, HotKey> hotKeys;
    int nextHotKeyId = 1;
    std::deque<PostedRecord> posted;
    std::deque<PendingTrigger> pending;

    quint16 ignoredMasks() const { return kLockMask | keyboard.numLockMask(); }
    QList<quint16> maskVariants() const
    {
        const quint16 numLock = keyboard.numLockMask();
        return {0, kLockMask, numLock, quint16(kLockMask | numLock)};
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
    bool takePosted(quint32 keycode, bool* hidden);
    bool isTriggerGrab(quint32 keycode, quint16 mods) const;
    void updateFrontmost();

    bool grab(const QList<Grab>& grabs, bool sync);
    void ungrab(const QList<Grab>& grabs);
    QList<Grab> grabsForCharacter(const QString& character) const;
    std::optional<Grab> grabForChord(const KeyChord& chord) const;
    Status grabTriggers();
    void regrabAll();
};

X11KeyboardWorker::X11KeyboardWorker(X11SharedState* shared, Deliver deliver, HoldBackTimeouts timeouts,
                                     QString ownApplicationId, qint64 ownPid)
    : d(std::make_unique<Private>())
{
    d->owner = this;
    d->shared = shared;
    d->deliver = std::move(deliver);
    d->timeouts = timeouts;
    d->ownId = std::move(ownApplicationId);
    d->ownPid = ownPid;
}

X11KeyboardWorker::~X11KeyboardWorker()
{
    close();
}

InputAvailability X11KeyboardWorker::open()
{
    return d->open();
}

void X11KeyboardWorker::close()
{
    d->close();
}

InputAvailability X11KeyboardWorker::Private::open()
{
    const auto unavailable = [this](const char* why) {
        qCWarning(lcPlatformInput) << "the keyboard cannot be watched:" << why;
        close();
        return InputAvailability{false, QCoreApplication::translate("Platform", why)};
    };
    int screenNumber = 0;
    c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c))
        return unavailable(QT_TRANSLATE_NOOP("Platform", "There is no connection to the X11 display."));
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; --screenNumber, xcb_screen_next(&it))
        if (screenNumber == 0)
            root = it.data->root;
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c, &xcb_test_id);
    if (!xtest || !xtest->present)
        return unavailable(
            QT_TRANSLATE_NOOP("Platform", "The X11 display lacks the XTEST extension, which types keys."));
    // A request to a missing extension would close the connection: ask for its presence first.
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(c, &xcb_input_id);
    const auto lacksXInput = [&] {
        if (!xinput || !xinput->present)
            return true;
        Freed version(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
        return !version || version->major_version < 2 ||
               (version->major_version == 2 && version->minor_version < 2);
    };
    if (lacksXInput())
        return unavailable(QT_TRANSLATE_NOOP(
            "Platform", "The X11 display lacks XInput 2.2, which reports the keys of every application."));
    xiOpcode = xinput->major_opcode;
    if (!xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &xkbEventBase,
                                     nullptr))
        return unavailable(QT_TRANSLATE_NOOP("Platform", "The X11 display lacks the XKEYBOARD extension."));
    keyboardId = xkb_x11_get_core_keyboard_device_id(c);
    QString error;
    if (keyboardId < 0 || keyboard.load(c, keyboardId, &error) == XkbKeyboard::Load::Failed ||
        !selectXkbEvents(c, keyboardId))
        return unavailable(QT_TRANSLATE_NOOP("Platform", "The keymap of the X11 display cannot be read."));

    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } rawMask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
              XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
    Freed selectError(xcb_request_check(c, xcb_input_xi_select_events_checked(c, root, 1, &rawMask.head)));
    const uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    Freed propertyError(
        xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &rootEvents)));
    if (selectError || propertyError)
        return unavailable(QT_TRANSLATE_NOOP(
            "Platform", "The X11 display refuses to report the keys of other applications."));

    xtestId = xtestKeyboardId(c);
    netActiveWindow = internAtom(c, "_NET_ACTIVE_WINDOW");
    gtkApplicationId = internAtom(c, "_GTK_APPLICATION_ID");
    netWmPid = internAtom(c, "_NET_WM_PID");
    publishLayout();
    updateFrontmost();

    notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [this] { readEvents(); });
    readEvents();
    return {true, {}};
}

void X11KeyboardWorker::Private::close()
{
    notifier.reset();
    if (!c)
        return;
    if (!xcb_connection_has_error(c)) {
        ungrab(triggerGrabs);
        for (const HotKey& hotKey : std::as_const(hotKeys))
            ungrab({hotKey.grab});
        xcb_flush(c);
    }
    xcb_disconnect(c);
    c = nullptr;
    triggerGrabs.clear();
    hotKeys.clear();
}

void X11KeyboardWorker::Private::readEvents()
{
    if (!c)
        return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        handle(event);
        std::free(event);
    }
    if (xcb_connection_has_error(c) && !lost) {
        lost = true;
        notifier->setEnabled(false);
        qCWarning(lcPlatformInput) << "the connection to the X11 display broke; keys are no longer watched";
    }
}

// A round trip reads every event that came with the reply into xcb's queue, and the socket
// notifier never hears of them; so each request answered on this thread reads the queue after
// it. Later, not at once: the caller on the main thread is still waiting for the answer.
void X11KeyboardWorker::Private::readEventsSoon()
{
    if (notifier)
        QMetaObject::invokeMethod(
            notifier.get(), [this] { readEvents(); }, Qt::QueuedConnection);
}

void X11KeyboardWorker::Private::handle(xcb_generic_event_t* event)
{
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_GE_GENERIC) {
        const auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
        if (generic->extension != xiOpcode)
            return;
        if (generic->event_type == XCB_INPUT_RAW_KEY_PRESS)
            onRawKey(reinterpret_cast<xcb_input_raw_key_press_event_t*>(event));
        else if (generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS)
            onRawButton(reinterpret_cast<xcb_input_raw_button_press_event_t*>(event));
    } else if (type == xkbEventBase) {
        handleXkb(event);
    } else if (type == XCB_KEY_PRESS) {
        onGrabbedKeyPress(reinterpret_cast<xcb_key_press_event_t*>(event));
    } else if (type == XCB_PROPERTY_NOTIFY) {
        if (reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == netActiveWindow)
            updateFrontmost();
    } else if (type == 0) {
        const auto* error = reinterpret_cast<xcb_generic_error_t*>(event);
        qCWarning(lcPlatformInput) << "X11 error" << error->error_code << "for request" << error->major_code;
    }
}

void X11KeyboardWorker::Private::handleXkb(xcb_generic_event_t* event)
{
    struct Any {
        uint8_t response_type;
        uint8_t xkbType;
        uint16_t sequence;
        xcb_timestamp_t time;
        uint8_t deviceID;
    };
    const auto* any = reinterpret_cast<const Any*>(event);
    if (any->deviceID != keyboardId)
        return;
    switch (any->xkbType) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY:
    case XCB_XKB_MAP_NOTIFY:
        reloadKeymap();
        break;
    case XCB_XKB_STATE_NOTIFY: {
        const auto* state = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
        const quint32 groupBefore =
            state->changed &
            (XCB_XKB_STATE_PART_GROUP_BASE | XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK);
        keyboard.updateState(state->baseMods, state->latchedMods, state->lockedMods, state->baseGroup,
                             state->latchedGroup, state->lockedGroup);
        if (groupBefore) { // another layout of the keymap: other keys type the trigger characters
            publishLayout();
            regrabAll();
        }
        break;
    }
    default:
        break;
    }
}

void X11KeyboardWorker::Private::reloadKeymap()
{
    QString error;
    switch (keyboard.load(c, keyboardId, &error)) {
    case XkbKeyboard::Load::Failed:
        qCWarning(lcPlatformInput) << "the new keymap cannot be read:" << error;
        break;
    case XkbKeyboard::Load::Unchanged:
        break;
    case XkbKeyboard::Load::Changed:
        publishLayout();
        regrabAll();
        break;
    }
}

void X11KeyboardWorker::Private::publishLayout()
{
    shared->setLayout(keyboard.characterTable(), keyboard.keyNameTable());
}

bool X11KeyboardWorker::Private::takePosted(quint32 keycode, bool* hidden)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    while (!posted.empty() && now - posted.front().at > kPostedKeyLifetimeMs)
        posted.pop_front();
    for (auto it = posted.begin(); it != posted.end(); ++it) {
        if (it->keycode == keycode) {
            *hidden = it->hidden;
            posted.erase(posted.begin(), it + 1);
            return true;
        }
    }
    return false;
}

bool X11KeyboardWorker::Private::isTriggerGrab(quint32 keycode, quint16 mods) const
{
    return triggerGrabs.contains(Grab{keycode, quint16(mods & ~ignoredMasks())});
}

void X11KeyboardWorker::Private::onRawKey(const xcb_input_raw_key_press_event_t* raw)
{
    const quint32 keycode = raw->detail;
    bool hidden = false;
    const bool isPosted = raw->sourceid == xtestId && xtestId != 0 && takePosted(keycode, &hidden);
    const quint32 sym = keyboard.keysym(keycode);
    const std::optional<quint16> virtualKey = VirtualKeyTable::virtualKeyForXKeycode(keycode);
    if (XkbKeyboard::isModifierKeysym(sym) || !virtualKey)
        return;
    const quint16 mods = keyboard.coreModifiers();
    InputEvent event;
    event.key.keyCode = *virtualKey;
    event.key.modifierFlags = keyboard.storedFlagsFor(mods);
    event.key.characters = hidden ? QString() : keyboard.typeKey(keycode);
    event.key.applicationId = frontmost;
    event.key.isRepeat = raw->flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT;
    event.key.posted = isPosted;
    // A held-back key also arrives as a key press of the grab, right after this raw event;
    // it is reported from there, with the verdict.
    if (isTriggerGrab(keycode, mods)) {
        pending.push_back({keycode, event, hidden});
        while (pending.size() > 16)
            pending.pop_front();
        return;
    }
    if (watching && !hidden)
        deliver(event, nullptr, nullptr);
}

void X11KeyboardWorker::Private::onRawButton(const xcb_input_raw_button_press_event_t* raw)
{
    if (!watching)
        return;
    InputEvent event;
    event.type = InputEvent::Type::MouseDown;
    event.button = int(raw->detail);
    event.key.applicationId = frontmost;
    deliver(event, nullptr, nullptr);
}

// Held-back keys: the keyboard is frozen until the verdict. Consuming ends the grab at once, so
// that keys typed while the trigger is still down reach the application as usual.
void X11KeyboardWorker::Private::onGrabbedKeyPress(const xcb_key_press_event_t* press)
{
    const quint16 mods = press->state & 0xff & ~ignoredMasks();
    for (auto it = hotKeys.cbegin(); it != hotKeys.cend(); ++it) {
        if (it->grab == Grab{press->detail, mods}) {
            xcb_ungrab_keyboard(c, press->time);
            xcb_flush(c);
            InputEvent event;
            event.type = InputEvent::Type::HotKey;
            event.hotKeyId = it.key();
            event.key.keyCode = it->chord.keyCode;
            event.key.modifierFlags = it->chord.modifierFlags;
            event.key.applicationId = frontmost;
            deliver(event, nullptr, nullptr);
            return;
        }
    }
    PendingTrigger trigger{press->detail, {}, false};
    const auto found = std::find_if(pending.begin(), pending.end(),
                                    [&](const PendingTrigger& p) { return p.keycode == press->detail; });
    if (found != pending.end()) {
        trigger = *found;
        pending.erase(pending.begin(), found + 1);
    } else { // the raw event was not seen (the grab is older than the watching)
        trigger.event.key.keyCode = VirtualKeyTable::virtualKeyForXKeycode(press->detail).value_or(0);
        trigger.event.key.modifierFlags = keyboard.storedFlagsFor(press->state & 0xff);
        trigger.event.key.characters = keyboard.typeKey(press->detail);
        trigger.event.key.applicationId = frontmost;
    }
    if (!watching || trigger.hidden) {
        release(press->time, false);
        return;
    }
    if (trigger.event.key.posted) { // reported, never held back
        deliver(trigger.event, nullptr, nullptr);
        release(press->time, false);
        return;
    }
    trigger.event.key.consumable = true;
    const xcb_timestamp_t time = press->time;
    auto held = std::make_shared<HeldKey>();
    QObject* context = owner;
    deliver(trigger.event, held, [this, context, held, time](bool consume) {
        QMetaObject::invokeMethod(
            context,
            [this, held, time, consume] {
                if (held->settle())
                    release(time, consume);
            },
            Qt::QueuedConnection);
    });
    QTimer::singleShot(timeouts.answer, owner, [this, held, time] {
        if (held->expireUnlessClaimed()) {
            qCWarning(lcPlatformInput)
                << "the program did not take up a held-back key in time; it goes through";
            release(time, false);
            return;
        }
        QTimer::singleShot(timeouts.judging, owner, [this, held, time] {
            if (held->settle()) {
                qCWarning(lcPlatformInput) << "no verdict on a held-back key in time; it goes through";
                release(time, false);
            }
        });
    });
}

// Ending the grab also thaws the keyboard; thawing first would hand the keys queued behind the
// trigger to the grab, and they would be lost.
void X11KeyboardWorker::Private::release(xcb_timestamp_t time, bool consume)
{
    if (!c)
        return;
    if (consume)
        xcb_ungrab_keyboard(c, time);
    else
        xcb_allow_events(c, XCB_ALLOW_REPLAY_KEYBOARD, time);
    xcb_flush(c);
}

void X11KeyboardWorker::Private::updateFrontmost()
{
    const QByteArray active = readProperty(c, root, netActiveWindow, XCB_ATOM_WINDOW);
    const xcb_window_t window =
        active.size() >= 4 ? *reinterpret_cast<const quint32*>(active.constData()) : 0;
    if (window == activeWindow && !frontmost.isEmpty())
        return;
    activeWindow = window;
    WindowApplicationHints hints;
    if (window != XCB_WINDOW_NONE) {
        hints.gtkApplicationId =
            QString::fromUtf8(readProperty(c, window, gtkApplicationId, XCB_GET_PROPERTY_TYPE_ANY));
        const QList<QByteArray> wmClass =
            readProperty(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
        hints.wmInstance = wmClass.size() > 0 ? QString::fromLocal8Bit(wmClass[0]) : QString();
        hints.wmClass = wmClass.size() > 1 ? QString::fromLocal8Bit(wmClass[1]) : QString();
        const QByteArray pid = readProperty(c, window, netWmPid, XCB_ATOM_CARDINAL);
        hints.pid = pid.size() >= 4 ? *reinterpret_cast<const quint32*>(pid.constData()) : 0;
        frontmost = resolver.resolve(hints, ownId, ownPid);
    } else {
        frontmost.clear();
    }
    shared->setFrontmost(frontmost);
}

bool X11KeyboardWorker::Private::grab(const QList<Grab>& grabs, bool sync)
{
    std::vector<xcb_void_cookie_t> cookies;
    for (const Grab& g : grabs)
        for (const quint16 variant : maskVariants())
            cookies.push_back(xcb_grab_key_checked(c, 0, root, g.mask | variant, xcb_keycode_t(g.keycode),
                                                   XCB_GRAB_MODE_ASYNC,
                                                   sync ? XCB_GRAB_MODE_SYNC : XCB_GRAB_MODE_ASYNC));
    bool failed = false;
    for (const xcb_void_cookie_t& cookie : cookies)
        if (Freed error(xcb_request_check(c, cookie)); error)
            failed = true;
    if (failed) // another program holds one of the combinations: none of ours stays
        ungrab(grabs);
    return !failed;
}

void X11KeyboardWorker::Private::ungrab(const QList<Grab>& grabs)
{
    for (const Grab& g : grabs)
        for (const quint16 variant : maskVariants())
            xcb_ungrab_key(c, xcb_keycode_t(g.keycode), root, g.mask | variant);
    // A round trip, so that the server has let go before the caller goes on: a key typed next
    // on another connection could be served first otherwise.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

QList<Grab> X11KeyboardWorker::Private::grabsForCharacter(const QString& character) const
{
    QList<Grab> grabs;
    for (const auto& [keycode, mask] : keyboard.keysForCharacter(character))
        if (!grabs.contains(Grab{keycode, mask}))
            grabs.append({keycode, mask});
    return grabs;
}

std::optional<Grab> X11KeyboardWorker::Private::grabForChord(const KeyChord& chord) const
{
    const std::optional<quint32> keycode = VirtualKeyTable::xKeycode(chord.keyCode);
    if (!keycode)
        return std::nullopt;
    Modifiers modifiers = modifiersFromStoredFlags(chord.modifierFlags);
    modifiers &= ~quint8(Modifier::CapsLock);
    return Grab{*keycode, keyboard.coreMaskFor(modifiers)};
}

Status X11KeyboardWorker::Private::grabTriggers()
{
    int refused = 0;
    for (const QString& character : std::as_const(triggerCharacters)) {
        QList<Grab> grabs;
        for (const Grab& g : grabsForCharacter(character))
            if (!triggerGrabs.contains(g) &&
                std::none_of(hotKeys.cbegin(), hotKeys.cend(), [&](const HotKey& h) { return h.grab == g; }))
                grabs.append(g);
        if (grab(grabs, true))
            triggerGrabs += grabs;
        else
            ++refused;
    }
    if (refused == 0)
        return Status::success();
    // The characters themselves are settings or parts of abbreviations: not for the log.
    qCWarning(lcPlatformInput) << refused << "of" << triggerCharacters.size()
                               << "trigger keys are taken by another program";
    return Status::failure(QCoreApplication::translate(
        "Platform", "%n trigger key(s) are taken by another program.", nullptr, refused));
}

void X11KeyboardWorker::Private::regrabAll()
{
    ungrab(triggerGrabs);
    triggerGrabs.clear();
    for (auto it = hotKeys.begin(); it != hotKeys.end(); ++it) {
        ungrab({it->grab});
        if (const std::optional<Grab> g = grabForChord(it->chord)) {
            it->grab = *g;
            if (!grab({*g}, false))
                qCWarning(lcPlatformInput)
                    << "a hot key is taken by another program after the keymap changed";
        }
    }
    grabTriggers();
}

void X11KeyboardWorker::setWatching(bool watching)
{
    d->watching = watching;
    if (!watching)
        d->pending.clear();
}

Status X11KeyboardWorker::setTriggerCharacters(const QStringList& characters)
{
    if (!d->c)
        return Status::failure(
            QCoreApplication::translate("Platform", "There is no connection to the X11 display."));
    d->ungrab(d->triggerGrabs);
    d->triggerGrabs.clear();
    d->triggerCharacters = characters;
    d->triggerCharacters.removeDuplicates();
    d->readEventsSoon();
    return d->grabTriggers();
}

std::optional<int> X11KeyboardWorker::registerHotKey(const KeyChord& chord, Status* status)
{
    const auto fail = [status](const char* why) -> std::optional<int> {
        if (status)
            *status = Status::failure(QCoreApplication::translate("Platform", why));
        return std::nullopt;
    };
    if (!d->c)
        return fail(QT_TRANSLATE_NOOP("Platform", "There is no connection to the X11 display."));
    const std::optional<Grab> g = d->grabForChord(chord);
    if (!g)
        return fail(QT_TRANSLATE_NOOP("Platform", "The shortcut's key is not on this keyboard."));
    for (const HotKey& hotKey : std::as_const(d->hotKeys))
        if (hotKey.grab == *g)
            return fail(QT_TRANSLATE_NOOP("Platform", "The shortcut is already in use."));
    if (d->triggerGrabs.contains(*g)) { // the hot key wins over a held-back trigger
        d->ungrab({*g});
        d->triggerGrabs.removeAll(*g);
    }
    d->readEventsSoon();
    if (!d->grab({*g}, false))
        return fail(QT_TRANSLATE_NOOP("Platform", "The shortcut is taken by another program."));
    if (status)
        *status = Status::success();
    d->hotKeys.insert(d->nextHotKeyId, {chord, *g});
    return d->nextHotKeyId++;
}

void X11KeyboardWorker::unregisterHotKey(int id)
{
    const auto it = d->hotKeys.constFind(id);
    if (it == d->hotKeys.cend())
        return;
    d->ungrab({it->grab});
    d->hotKeys.erase(it);
}

// Presses the key with exactly the chord's modifiers: modifiers the user holds that the chord
// lacks are released first, and the ones the chord needs are pressed and released again. The
// user's modifiers are not pressed again afterwards: if the user let go meanwhile, that would
// leave a modifier stuck.
Status X11KeyboardWorker::postKey(const KeyChord& chord, KeyPostTarget target)
{
    const std::optional<quint32> keycode = VirtualKeyTable::xKeycode(chord.keyCode);
    if (!d->c || !keycode)
        return Status::failure(
            QCoreApplication::translate("Platform", "The key cannot be typed on this display."));
    d->readEventsSoon();
    Freed keymap(xcb_query_keymap_reply(d->c, xcb_query_keymap(d->c), nullptr));
    if (!keymap)
        return Status::failure(QCoreApplication::translate("Platform", "The keyboard state cannot be read."),
                               true);
    const Modifiers wanted = modifiersFromStoredFlags(chord.modifierFlags) & ~quint8(Modifier::CapsLock);
    std::vector<xcb_void_cookie_t> cookies;
    const auto fake = [&](uint8_t type, quint32 code) {
        cookies.push_back(xcb_test_fake_input_checked(d->c, type, uint8_t(code), XCB_CURRENT_TIME,
                                                      XCB_WINDOW_NONE, 0, 0, 0));
    };
    Modifiers held = 0;
    for (quint32 code = 8; code < 256; ++code) {
        if (!(keymap->keys[code / 8] & (1 << (code % 8))))
            continue;
        const Modifiers role = d->keyboard.modifiersOfKey(code);
        if (role & wanted)
            held |= role;
        else if (role)
            fake(XCB_KEY_RELEASE, code);
    }
    QList<quint32> pressed;
    const std::pair<Modifier, quint32> roles[] = {{Modifier::Ctrl, XKB_KEY_Control_L},
                                                  {Modifier::Shift, XKB_KEY_Shift_L},
                                                  {Modifier::Alt, XKB_KEY_Alt_L},
                                                  {Modifier::Super, XKB_KEY_Super_L}};
    for (const auto& [role, sym] : roles) {
        if (!hasModifier(wanted, role) || hasModifier(held, role))
            continue;
        if (const std::optional<quint32> code = d->keyboard.keycodeForKeysym(sym)) {
            fake(XCB_KEY_PRESS, *code);
            pressed.prepend(*code);
        }
    }
    d->posted.push_back(
        {*keycode, target == KeyPostTarget::PastWatcher, QDateTime::currentMSecsSinceEpoch()});
    fake(XCB_KEY_PRESS, *keycode);
    fake(XCB_KEY_RELEASE, *keycode);
    for (const quint32 code : std::as_const(pressed))
        fake(XCB_KEY_RELEASE, code);
    bool failed = false;
    for (const xcb_void_cookie_t& cookie : cookies)
        if (Freed error(xcb_request_check(d->c, cookie)); error)
            failed = true;
    if (failed) {
        for (const quint32 code : std::as_const(pressed)) // whatever went through, nothing stays down
            xcb_test_fake_input(d->c, XCB_KEY_RELEASE, uint8_t(code), XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0,
                                0);
        xcb_flush(d->c);
        return Status::failure(
            QCoreApplication::translate("Platform", "The X11 display refused a typed key."), true);
    }
    return Status::success();
}

} // namespace Platform

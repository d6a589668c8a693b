/*
 * Connects to the X server, checks and selects what it needs, and turns the server's events into
 * reports. Once open() has succeeded, a socket notifier drives readEvents(), and handle() passes
 * each event on by its kind: keymap and group changes, the active window, raw presses, grabbed
 * presses. A raw key press becomes an InputEvent that is either delivered at once or parked in
 * `pending`, when a trigger grab held the key back. Because the server runs behind our requests,
 * grab changes are kept with their sequence numbers, and each key is judged by the grabs in force
 * when the server read it. One thread uses all this state, so it has no locks.
 */
#include "Platform/Input/VirtualKey.h"
#include "X11KeyboardWorkerPrivate.h"

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>

namespace Platform {

using namespace X11Internal;

// Makes no X11 call, as the object is still on its creator's thread; open() connects later.
// `shared` is not owned and must outlive the worker.
X11KeyboardWorker::X11KeyboardWorker(X11SharedState* shared, Deliver deliver, HotKeyPressed hotKeyPressed,
                                     HoldBackTimeouts timeouts, QString ownApplicationId, qint64 ownPid)
    : d(std::make_unique<Private>())
{
    d->owner = this;
    d->shared = shared;
    d->deliver = std::move(deliver);
    d->hotKeyPressed = std::move(hotKeyPressed);
    d->timeouts = timeouts;
    d->ownId = std::move(ownApplicationId);
    d->ownPid = ownPid;
}

X11KeyboardWorker::~X11KeyboardWorker()
{
    // Harmless after an explicit close(), which leaves no connection behind.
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
    // Every failed check leaves through here, so an unavailable keyboard has no connection and `c`
    // is null again. The log gets the source text, the caller the translated one.
    const auto unavailable = [this](const char* why) {
        qCWarning(lcPlatformInput) << "the keyboard cannot be watched:" << why;
        close();
        return InputAvailability{false, QCoreApplication::translate("Platform", why)};
    };
    int screenNumber = 0;
    // xcb_connect returns an object even when it fails; it must still be disconnected, which
    // close() does.
    c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c))
        return unavailable(QT_TRANSLATE_NOOP("Platform", "There is no connection to the X11 display."));
    // The screen number counts down to 0 at the wanted screen. With screenNumber 1 the first root
    // is passed over, the counter drops to 0 and the second root is taken.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; --screenNumber, xcb_screen_next(&it))
        if (screenNumber == 0)
            root = it.data->root;
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(c, &xcb_test_id);
    if (!xtest || !xtest->present)
        return unavailable(
            QT_TRANSLATE_NOOP("Platform", "The X11 display lacks the XTEST extension, which types keys."));
    // A request to a missing extension would close the connection: ask for its presence first.
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(c, &xcb_input_id);
    // XInput wants the client to announce its version before it uses version 2 requests, so this
    // query is more than a check. 2.1 counts as lacking, 2.2 and 3.0 pass, and so does a missing
    // reply count as lacking.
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
    // Generic events carry this opcode, by which handle() tells XInput's from those of other
    // extensions.
    xiOpcode = xinput->major_opcode;
    xiFirstEvent = xinput->first_event;
    if (!xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &xkbEventBase,
                                     nullptr))
        return unavailable(QT_TRANSLATE_NOOP("Platform", "The X11 display lacks the XKEYBOARD extension."));
    keyboardId = xkb_x11_get_core_keyboard_device_id(c);
    QString error;
    if (keyboardId < 0 || keyboard.load(c, keyboardId, &error) == XkbKeyboard::Load::Failed ||
        !selectXkbEvents(c, keyboardId))
        return unavailable(QT_TRANSLATE_NOOP("Platform", "The keymap of the X11 display cannot be read."));

    // The request reads the mask straight behind its header, and the 1 says that it is one 32-bit
    // word long, so both must lie together in memory. Selected on the root for all master devices,
    // raw presses arrive whichever window has the focus.
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } rawMask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
              XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
    // The checked requests wait for the server's answer, so a refusal shows here and not later as
    // an error event. Null means success.
    Freed selectError(xcb_request_check(c, xcb_input_xi_select_events_checked(c, root, 1, &rawMask.head)));
    const uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    Freed propertyError(
        xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &rootEvents)));
    if (selectError || propertyError)
        return unavailable(QT_TRANSLATE_NOOP(
            "Platform", "The X11 display refuses to report the keys of other applications."));

    xtestId = xtestKeyboardId(c);
    // updateFrontmost() reads properties by these atoms, so they must be known before it runs.
    netActiveWindow = internAtom(c, "_NET_ACTIVE_WINDOW");
    gtkApplicationId = internAtom(c, "_GTK_APPLICATION_ID");
    netWmPid = internAtom(c, "_NET_WM_PID");
    publishLayout();
    updateFrontmost();

    notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [this] { readEvents(); });
    // The replies awaited above may have brought events into xcb's queue, for which the notifier
    // would not fire.
    readEvents();
    return {true, {}};
}

void X11KeyboardWorker::Private::close()
{
    // The notifier goes before xcb_disconnect closes the descriptor it watches.
    notifier.reset();
    if (!c)
        return;
    // On a broken connection no request would arrive any more, so only the local state is cleared.
    if (!xcb_connection_has_error(c)) {
        finishHold();
        ungrab(triggerGrabs);
        for (const HotKey& hotKey : std::as_const(hotKeys))
            ungrab({hotKey.grab});
        // xcb buffers requests; the flush sends the ungrabs before the connection ends.
        xcb_flush(c);
    }
    xcb_disconnect(c);
    // The null marks the closed state, on which a second close() returns early.
    c = nullptr;
    triggerGrabs.clear();
    hotKeys.clear();
}

void X11KeyboardWorker::Private::readEvents()
{
    if (!c)
        return;
    // The loop empties the whole queue, since events left in it would not wake the notifier. Each
    // event is freed after handle(), so whatever must last is copied out of it.
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        handle(event);
        std::free(event);
    }
    // An xcb connection never recovers from an error, and its descriptor could go on waking the
    // notifier, so the notifier is switched off. `lost` keeps the warning to one.
    if (xcb_connection_has_error(c) && !lost) {
        lost = true;
        if (notifier)
            notifier->setEnabled(false);
        qCWarning(lcPlatformInput) << "the connection to the X11 display broke; keys are no longer watched";
    }
}

// A round trip reads every event that came with the reply into xcb's queue, and the socket
// notifier never hears of them; so each request answered on this thread reads the queue after
// it. Later, not at once: the caller on the main thread is still waiting for the answer.
void X11KeyboardWorker::Private::readEventsSoon()
{
    // The notifier is also the context of the call, so a close() drops a read that is still
    // queued.
    if (notifier)
        QMetaObject::invokeMethod(
            notifier.get(), [this] { readEvents(); }, Qt::QueuedConnection);
}

void X11KeyboardWorker::Private::handle(xcb_generic_event_t* event)
{
    // The top bit only marks events that another client sent, so it is cut off: 0x82 is read as 2,
    // XCB_KEY_PRESS.
    const uint8_t type = event->response_type & 0x7f;
    // The event's sequence number names the last of our requests that the server had done, so
    // older grab changes are settled before the event is looked at.
    forgetGrabChangesBefore(event->full_sequence);
    if (type == XCB_GE_GENERIC) {
        const auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
        if (generic->extension != xiOpcode)
            return;
        // The range tested next takes in presses and releases of keys and buttons, whose events
        // share one layout; onHeldInput can therefore take them as one type.
        if (generic->event_type == XCB_INPUT_RAW_KEY_PRESS)
            onRawKey(reinterpret_cast<xcb_input_raw_key_press_event_t*>(event));
        else if (generic->event_type >= XCB_INPUT_KEY_PRESS &&
                 generic->event_type <= XCB_INPUT_BUTTON_RELEASE)
            onHeldInput(reinterpret_cast<xcb_input_key_press_event_t*>(event));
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
        // Errors of requests sent without a check arrive among the events, with type 0.
        const auto* error = reinterpret_cast<xcb_generic_error_t*>(event);
        qCWarning(lcPlatformInput) << "X11 error" << error->error_code << "for request" << error->major_code;
    }
}

void X11KeyboardWorker::Private::handleXkb(xcb_generic_event_t* event)
{
    // All XKB events come under one event code. This is the head they have in common, with the
    // kind in the second byte, so it can be read before the exact type is known.
    struct Any {
        uint8_t response_type;
        uint8_t xkbType;
        uint16_t sequence;
        xcb_timestamp_t time;
        uint8_t deviceID;
    };
    const auto* any = reinterpret_cast<const Any*>(event);
    // Other keyboards have a keymap and state of their own, which must not overwrite those of the
    // core keyboard.
    if (any->deviceID != keyboardId)
        return;
    switch (any->xkbType) {
    case XCB_XKB_NEW_KEYBOARD_NOTIFY:
    case XCB_XKB_MAP_NOTIFY:
        reloadKeymap();
        break;
    case XCB_XKB_STATE_NOTIFY: {
        const auto* state = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
        // Not zero when the base, latched or locked group is among the changes. A press of Shift
        // alone changes modifiers only, so the grabs and the published layout stay.
        const quint32 groupBefore =
            state->changed &
            (XCB_XKB_STATE_PART_GROUP_BASE | XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK);
        // The state is updated before the layout is published below, since publishLayout() reads
        // its tables from `keyboard`.
        keyboard.updateState(state->baseMods, state->latchedMods, state->lockedMods, state->baseGroup,
                             state->latchedGroup, state->lockedGroup);
        if (groupBefore) { // another layout of the keymap: other keys type the trigger characters
            regrabAll();
            publishLayout();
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
    // Only a real change touches the grabs. After a failure the grabs and the published tables
    // stay as they were.
    switch (keyboard.load(c, keyboardId, &error)) {
    case XkbKeyboard::Load::Failed:
        qCWarning(lcPlatformInput) << "the new keymap cannot be read:" << error;
        break;
    case XkbKeyboard::Load::Unchanged:
        break;
    case XkbKeyboard::Load::Changed:
        regrabAll();
        publishLayout(); // once its keys are held back
        break;
    }
}

void X11KeyboardWorker::Private::publishLayout()
{
    // The main thread looks up characters and key names in these tables without waiting for this
    // thread.
    shared->setLayout(keyboard.characterTable(), keyboard.keyNameTable());
}

// Tells whether a press is one that this program posted, and uses up its record. `hidden` is
// written only on a match, so the caller must set it beforehand.
bool X11KeyboardWorker::Private::takePosted(quint32 keycode, bool* hidden)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Records are in order of time, so the expired ones are at the front. One made at 1000 still
    // counts at 3000 and is dropped at 3001.
    while (!posted.empty() && now - posted.front().at > kPostedKeyLifetimeMs)
        posted.pop_front();
    for (auto it = posted.begin(); it != posted.end(); ++it) {
        if (it->keycode == keycode) {
            *hidden = it->hidden;
            // Posted presses arrive in the order they were sent, so records before the match wait
            // for presses that will not come. With A, B and C recorded, the arrival of B removes A
            // and B and leaves C.
            posted.erase(posted.begin(), it + 1);
            return true;
        }
    }
    return false;
}

bool X11KeyboardWorker::Private::takeSwallowed(quint32 keycode)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    while (!swallowed.empty() && now - swallowed.front().at > kPostedKeyLifetimeMs)
        swallowed.pop_front();
    const auto it = std::find_if(swallowed.begin(), swallowed.end(),
                                 [&](const PostedRecord& record) { return record.keycode == keycode; });
    if (it == swallowed.end())
        return false;
    // Unlike in takePosted(), only the match goes; earlier records stay for their own presses.
    swallowed.erase(it);
    return true;
}

bool X11KeyboardWorker::Private::isTriggerGrab(quint32 keycode, quint16 mods) const
{
    // Grabs are listed without Caps Lock and Num Lock, so these are cut from the modifiers first.
    // Shift with Caps Lock, 1 | 2 = 3, is looked up as 1.
    return triggerGrabs.contains(Grab{keycode, quint16(mods & ~ignoredMasks())});
}

// Whether the server held the key back: it read the key at `sequence`, the last of our requests
// it had done then, and the grabs may have changed since (a new layout moves them).
bool X11KeyboardWorker::Private::wasTriggerGrab(quint32 keycode, quint16 mods, quint32 sequence)
{
    forgetGrabChangesBefore(sequence);
    const Grab grab{keycode, quint16(mods & ~ignoredMasks())};
    // What is left are changes the server had not made when it read the key. If the key was read
    // at sequence 40 and its grab undone at 42, `grabbed` is false and the answer is true,
    // although triggerGrabs no longer has the grab.
    for (const GrabChange& change : grabChanges)
        if (change.grab == grab)
            return !change.grabbed; // the first change still to come tells the state before it
    return triggerGrabs.contains(grab);
}

void X11KeyboardWorker::Private::noteGrabChange(quint32 sequence, const Grab& grab, bool grabbed)
{
    // Changes must be noted in the order of their requests: the lookup takes the first match, and
    // forgetting stops at the first newer entry.
    grabChanges.push_back({sequence, grab, grabbed});
    while (grabChanges.size() > 1024) // long done: no key came for a long while
        grabChanges.pop_front();
}

// Changes done before an event the server sent held for every later event too.
void X11KeyboardWorker::Private::forgetGrabChangesBefore(quint32 sequence)
{
    // The signed difference stays right when the 32-bit counter wraps: 5 - 0xFFFFFFFE gives 7, so
    // the change counts as older. An equal number counts as done too.
    while (!grabChanges.empty() && qint32(sequence - grabChanges.front().sequence) >= 0)
        grabChanges.pop_front();
}

void X11KeyboardWorker::Private::onRawKey(const xcb_input_raw_key_press_event_t* raw)
{
    // Presses through the XTest device are left out, as they do not show which master the user
    // types on.
    if (raw->sourceid != xtestId)
        lastUserKeyMaster = raw->deviceid;
    if (heldDevices.contains(raw->sourceid))
        return; // reported when it is typed again after the hold
    const quint32 keycode = raw->detail;
    bool hidden = false;
    // The presses that set right what a hold left down come through the user's master: no typing.
    if (raw->sourceid != xtestId && takeSwallowed(keycode))
        return;
    // Other programs can type through the same XTest device, so the device alone proves nothing; a
    // record of our own must match as well. While xtestId is 0, no key counts as posted.
    const bool isPosted = raw->sourceid == xtestId && xtestId != 0 && takePosted(keycode, &hidden);
    const quint32 sym = keyboard.keysym(keycode);
    const std::optional<quint16> virtualKey = VirtualKeyTable::virtualKeyForXKeycode(keycode);
    // Modifiers and keys without a virtual key are not reported; modifiers show up in the flags of
    // the keys pressed with them.
    if (XkbKeyboard::isModifierKeysym(sym) || !virtualKey)
        return;
    // A raw event carries no modifiers, so they come from the state that handleXkb() keeps up to
    // date.
    const quint16 mods = keyboard.coreModifiers();
    InputEvent event;
    event.key.keyCode = *virtualKey;
    event.key.modifierFlags = keyboard.storedFlagsFor(mods);
    // A hidden key is kept away from typeKey() and carries no text.
    event.key.characters = hidden ? QString() : keyboard.typeKey(keycode);
    event.key.applicationId = applicationTypedInto(raw->deviceid);
    event.key.isRepeat = raw->flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT;
    event.key.posted = isPosted;
    // A held-back key also arrives as a key press of the grab, right after this raw event;
    // it is reported from there, with the verdict.
    if (wasTriggerGrab(keycode, mods, raw->full_sequence)) {
        pending.push_back({keycode, event, hidden});
        // At most 16 presses wait for their grab event. The oldest go first, so presses whose grab
        // event never comes cannot pile up.
        while (pending.size() > 16)
            pending.pop_front();
        return;
    }
    // Hidden presses are not reported at all. Without `held` and `verdict` the handler gets the
    // key as not consumable.
    if (watching && !hidden)
        deliver(event, nullptr, nullptr);
}

void X11KeyboardWorker::Private::onRawButton(const xcb_input_raw_button_press_event_t* raw)
{
    // As with keys, presses from held devices are not reported from their raw events.
    if (!watching || heldDevices.contains(raw->sourceid))
        return;
    InputEvent event;
    event.type = InputEvent::Type::MouseDown;
    event.button = int(raw->detail);
    // A click is put down to the application in front at that moment, not to the window under the
    // pointer.
    event.key.applicationId = frontmost;
    deliver(event, nullptr, nullptr);
}

// The window manager's active window, or the window with the focus when it names none: it
// unsets the active window when a second master keyboard takes its focus elsewhere, while the
// core keyboard's focus stays where it was.
void X11KeyboardWorker::Private::updateFrontmost()
{
    const QByteArray active = readProperty(c, root, netActiveWindow, XCB_ATOM_WINDOW);
    // A missing or short property counts as no active window, which leads to the question for the
    // focus below.
    xcb_window_t window = active.size() >= 4 ? *reinterpret_cast<const quint32*>(active.constData()) : 0;
    if (window == XCB_WINDOW_NONE)
        window = focusWindow(c, root, std::nullopt);
    // The same window needs no second lookup unless it gave no application id. It is then tried
    // again, since a window may set its properties late.
    if (window == activeWindow && !frontmost.isEmpty())
        return;
    activeWindow = window;
    frontmost = applicationOfWindow(window);
    // This thread works with its own copy; the shared one is for the main thread.
    shared->setFrontmost(frontmost);
}

// A key goes to the focus of the master keyboard it came through: the core keyboard's is the
// application in front, another master's is where that one types.
QString X11KeyboardWorker::Private::applicationTypedInto(quint16 master)
{
    if (master == quint16(keyboardId))
        return frontmost;
    const xcb_window_t window = focusWindow(c, root, master);
    if (window == XCB_WINDOW_NONE)
        return frontmost;
    // A new entry starts with window 0, which the focus cannot be here, so the first key always
    // looks the application up. Later keys in the same window spare the property requests; the
    // focus itself is asked for each time.
    auto& [known, application] = focusOfMaster[master];
    if (window != known) {
        known = window;
        application = applicationOfWindow(window);
    }
    return application;
}

QString X11KeyboardWorker::Private::applicationOfWindow(xcb_window_t focus)
{
    // The focus may be on an inner window, while the properties read below belong to the
    // application's top-level window.
    const xcb_window_t window = clientWindowOf(c, focus);
    WindowApplicationHints hints;
    if (window != XCB_WINDOW_NONE) {
        hints.gtkApplicationId =
            QString::fromUtf8(readProperty(c, window, gtkApplicationId, XCB_GET_PROPERTY_TYPE_ANY));
        // WM_CLASS holds two strings, each ended by a zero byte: "xterm\0XTerm\0" splits into
        // "xterm", "XTerm" and an empty rest. A missing property gives a single empty part, so
        // both hints stay empty.
        const QList<QByteArray> wmClass =
            readProperty(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
        hints.wmInstance = wmClass.size() > 0 ? QString::fromLocal8Bit(wmClass[0]) : QString();
        hints.wmClass = wmClass.size() > 1 ? QString::fromLocal8Bit(wmClass[1]) : QString();
        const QByteArray pid = readProperty(c, window, netWmPid, XCB_ATOM_CARDINAL);
        // A pid of 0 stands for a window that does not name its process.
        hints.pid = pid.size() >= 4 ? *reinterpret_cast<const quint32*>(pid.constData()) : 0;
        return resolver.resolve(hints, ownId, ownPid);
    }
    // The empty result makes updateFrontmost() look again next time, even for the same window.
    return {};
}

void X11KeyboardWorker::setWatching(bool watching)
{
    // Turning the watching on just sets the flag, without any grab. Turning it off also undoes the
    // trigger grabs and ends a hold, but leaves the hot keys registered.
    d->watching = watching;
    if (watching)
        return;
    // Nothing judges trigger keys now: they go straight to the applications again.
    d->pending.clear();
    // After a close() there is no connection to send the ungrabs to. They go out before the list
    // is cleared, because the list says what to undo.
    if (d->c && !d->triggerGrabs.isEmpty())
        d->ungrab(d->triggerGrabs);
    d->triggerGrabs.clear();
    // The characters are forgotten too, so they must be set again after watching restarts.
    d->triggerCharacters.clear();
    d->releaseUserInput();
}

} // namespace Platform

// Holding the user's typing while the program posts its keys. Device grabs of the user's slave
// keyboards and pointers bring their presses to this connection instead of the focused window;
// our own presses come through the XTest devices of the core master pair, which are not grabbed.
// At the end the held presses are typed again through XTest, in the order they came, so they
// land after the snippet. (A synchronous grab would keep them in the server, but a grabbed slave
// is detached from its master, and the server drops what it queued for it.)
#include "X11KeyboardWorkerPrivate.h"

#include <QDateTime>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace Platform {

using namespace X11Internal;

bool X11KeyboardWorker::holdUserInput(std::chrono::milliseconds bound)
{
    d->heldForVerdict = false; // the program's hold from now on, a trigger's verdict ends it no more
    return d->holdUserInput(bound);
}

void X11KeyboardWorker::releaseUserInput()
{
    // A hold taken for a trigger still being judged is not the program's (its earlier hold has
    // ended): the trigger's verdict ends it, in order with the trigger.
    if (d->heldForVerdict)
        return;
    d->releaseUserInput();
}

bool X11KeyboardWorker::Private::holdUserInput(std::chrono::milliseconds bound)
{
    if (!c || xcb_connection_has_error(c))
        return false;
    readEventsSoon();
    replayPaused = false; // a replayed trigger started this one: what is still held waits for it
    if (heldDevices.isEmpty()) {
        QList<quint16> devices;
        masterOf.clear();
        for (const auto& [device, master] : userInputDevices(c, quint16(keyboardId))) {
            devices.append(device);
            masterOf.insert(device, master);
        }
        std::vector<xcb_input_xi_grab_device_cookie_t> cookies;
        const uint32_t mask = XCB_INPUT_XI_EVENT_MASK_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_KEY_RELEASE |
                              XCB_INPUT_XI_EVENT_MASK_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_BUTTON_RELEASE;
        for (const quint16 device : devices)
            cookies.push_back(xcb_input_xi_grab_device(c, root, XCB_CURRENT_TIME, XCB_CURSOR_NONE, device,
                                                       XCB_INPUT_GRAB_MODE_22_ASYNC,
                                                       XCB_INPUT_GRAB_MODE_22_ASYNC, 0, 1, &mask));
        bool failed = devices.isEmpty();
        for (qsizetype i = 0; i < devices.size(); ++i) {
            Freed reply(xcb_input_xi_grab_device_reply(c, cookies[size_t(i)], nullptr));
            if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS)
                heldDevices.append(devices[i]);
            else
                failed = true;
        }
        if (failed) { // holding some devices and not others would mix the order all the same
            qCWarning(lcPlatformInput) << "the keyboard cannot be held during an expansion";
            endHold();
            return false;
        }
    }
    const quint64 generation = ++holdGeneration;
    QTimer::singleShot(bound, owner, [this, generation] {
        if (generation != holdGeneration || heldDevices.isEmpty())
            return;
        qCWarning(lcPlatformInput) << "an expansion held the keyboard too long; it is let go";
        endHold();
    });
    shared->setHolding(true);
    return true;
}

void X11KeyboardWorker::Private::releaseUserInput()
{
    ++holdGeneration;
    endHold();
}

void X11KeyboardWorker::Private::onHeldInput(const xcb_input_key_press_event_t* event)
{
    if (!heldDevices.contains(event->deviceid))
        return;
    const bool button =
        event->event_type == XCB_INPUT_BUTTON_PRESS || event->event_type == XCB_INPUT_BUTTON_RELEASE;
    const bool press =
        event->event_type == XCB_INPUT_KEY_PRESS || event->event_type == XCB_INPUT_BUTTON_PRESS;
    uint8_t type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    if (button)
        type = press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE;
    // A bound keeps a runaway device from growing the list without end.
    if (heldInput.size() < 4096)
        heldInput.push_back({type, event->detail, qint16(event->root_x >> 16), qint16(event->root_y >> 16),
                             masterOf.value(event->deviceid), quint16(event->mods.effective & 0xff)});
}

// A release the hold took without its press: the key went down before the hold, and its master
// still has it down. (Once the replay runs, such releases are settled; a press typed again
// may have left its release behind.)
bool X11KeyboardWorker::Private::isLetGoDuringTheHold(quint32 keycode) const
{
    if (replayPaused || !replayedDown.isEmpty())
        return false;
    bool down = false;
    for (const HeldInput& input : heldInput)
        if (input.detail == keycode && (input.type == XCB_KEY_PRESS || input.type == XCB_KEY_RELEASE)) {
            if (input.type == XCB_KEY_RELEASE && !down)
                return true;
            down = input.type == XCB_KEY_PRESS;
        }
    return false;
}

// Keys go through the XTest keyboard of the master they came to, so that they reach that master's
// focus with its modifiers; buttons through ours, at the place they went down.
void X11KeyboardWorker::Private::fakeKey(bool press, quint32 keycode, quint16 master)
{
    if (master == 0 || master == quint16(keyboardId))
        xcb_test_fake_input(c, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, uint8_t(keycode), XCB_CURRENT_TIME,
                            XCB_WINDOW_NONE, 0, 0, 0);
    else // XInput 1 device events: DeviceKeyPress is the first after the valuator event, then
         // DeviceKeyRelease
        xcb_test_fake_input(c, uint8_t(xiFirstEvent + (press ? 1 : 2)), uint8_t(keycode), XCB_CURRENT_TIME,
                            root, 0, 0, uint8_t(master));
}

// A key that was down when the hold began, and let go during it, is still down for its master:
// the grab kept the release from it, and our release alone would be dropped, our device never
// having pressed it. So it is pressed and let go through the master's XTest keyboard while we
// grab the master, which keeps that press from every window.
void X11KeyboardWorker::Private::releaseKeysDownBeforeTheHold()
{
    QList<HeldPress> stuck;
    std::vector<HeldInput> kept = keysLeftDown(stuck);
    if (stuck.isEmpty()) {
        caughtDown.clear();
        return;
    }
    // Only where our grab holds: else the press would type into a window.
    QList<quint16> masters;
    for (const HeldPress& press : std::as_const(stuck))
        if (!masters.contains(press.master) && grabMasterToSetRight(press.master))
            masters.append(press.master);
    kept = keysLeftDown(stuck); // the tries may have read more held keys
    caughtDown.clear();
    heldInput = std::move(kept);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QList<HeldPress> ours; // each press and release of ours that the grab will bring
    for (const HeldPress& press : std::as_const(stuck)) {
        if (!masters.contains(press.master))
            continue;
        fakeKey(true, press.detail, press.master);
        fakeKey(false, press.detail, press.master);
        swallowed.push_back({press.detail, true, now}); // its raw press is no key the user typed
        ours << press << press;
    }
    for (const quint16 master : std::as_const(masters))
        xcb_input_xi_ungrab_device(c, XCB_CURRENT_TIME, master);
    keepKeysTypedDuringTheGrab(masters, ours);
}

// The keys the hold left down on their master (`stuck`), and the held input without their
// lone releases.
std::vector<X11KeyboardWorker::Private::HeldInput>
X11KeyboardWorker::Private::keysLeftDown(QList<HeldPress>& stuck) const
{
    QList<HeldPress> pressed, caught = caughtDown;
    std::vector<HeldInput> kept;
    stuck.clear();
    for (const HeldInput& input : heldInput) {
        const bool button = input.type == XCB_BUTTON_PRESS || input.type == XCB_BUTTON_RELEASE;
        // A button is left as it is: the press may belong to a window's implicit grab, which our
        // grab cannot take over, and then the window would get a click of ours. At worst the
        // user's next click only lets the button go.
        if (button) {
            kept.push_back(input);
            continue;
        }
        const HeldPress press{false, input.detail, input.master};
        if (input.type == XCB_KEY_PRESS) {
            pressed.append(press);
        } else if (!pressed.removeOne(press)) {
            if (!stuck.contains(press))
                stuck.append(press);
            continue;
        } else if (caught.removeOne(press) && !stuck.contains(press)) {
            stuck.append(press); // typed again after its master lets it go
        }
        kept.push_back(input);
    }
    return kept;
}

// The server repeats a key left down on its master; a repeat may just have taken our trigger grab
// and frozen the keyboard, and then the master cannot be grabbed. Such a repeat is read and let
// go (no one typed it, see onGrabbedKeyPress) before the next try.
bool X11KeyboardWorker::Private::grabMasterToSetRight(quint16 master)
{
    const uint32_t mask = XCB_INPUT_XI_EVENT_MASK_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_KEY_RELEASE;
    for (int attempt = 0; attempt < 5; ++attempt) {
        Freed reply(xcb_input_xi_grab_device_reply(
            c,
            xcb_input_xi_grab_device(c, root, XCB_CURRENT_TIME, XCB_CURSOR_NONE, master,
                                     XCB_INPUT_GRAB_MODE_22_ASYNC, XCB_INPUT_GRAB_MODE_22_ASYNC, 0, 1, &mask),
            nullptr));
        if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS)
            return true;
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        readEvents();
    }
    return false;
}

// The grab of a master also takes the keys the user types on it meanwhile, without their raw
// events: they are held with the rest, not lost.
void X11KeyboardWorker::Private::keepKeysTypedDuringTheGrab(const QList<quint16>& masters, QList<HeldPress> ours)
{
    if (masters.isEmpty())
        return;
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::vector<xcb_generic_event_t*> others;
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(c)) {
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        const bool key = (event->response_type & 0x7f) == XCB_GE_GENERIC && generic->extension == xiOpcode &&
                         (generic->event_type == XCB_INPUT_KEY_PRESS || generic->event_type == XCB_INPUT_KEY_RELEASE);
        const auto* input = reinterpret_cast<const xcb_input_key_press_event_t*>(event);
        if (!key || !masters.contains(input->deviceid)) {
            others.push_back(event);
            continue;
        }
        // A server repeat of a key left down, sent before ours let it go: nobody typed it.
        const bool repeat = input->flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT;
        if (!repeat && !ours.removeOne(HeldPress{false, input->detail, input->deviceid}))
            heldInput.push_back({uint8_t(input->event_type == XCB_INPUT_KEY_PRESS ? XCB_KEY_PRESS : XCB_KEY_RELEASE),
                                 input->detail, 0, 0, input->deviceid, quint16(input->mods.effective & 0xff)});
        std::free(event);
    }
    for (xcb_generic_event_t* event : others) {
        handle(event);
        std::free(event);
    }
}

// Typed again through XTest: they reach the focused window, and the watcher sees them as typed
// keys, so that a trigger among them expands in its turn. At such a trigger the replay stops
// until its verdict: when it starts an expansion, the keys after it are held for that one.
// Answers whether it stopped there.
bool X11KeyboardWorker::Private::replayHeldInput(bool last, bool stopAtTrigger)
{
    size_t done = 0;
    bool stopped = false;
    for (; done < heldInput.size() && !stopped; ++done) {
        const HeldInput& input = heldInput[done];
        const bool button = input.type == XCB_BUTTON_PRESS || input.type == XCB_BUTTON_RELEASE;
        if (button) {
            xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, input.x, input.y, 0);
            xcb_test_fake_input(c, input.type, uint8_t(input.detail), XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0,
                                0);
        } else {
            fakeKey(input.type == XCB_KEY_PRESS, input.detail, input.master);
        }
        const HeldPress press{button, input.detail, input.master};
        if (input.type == XCB_KEY_PRESS || input.type == XCB_BUTTON_PRESS) {
            if (!replayedDown.contains(press))
                replayedDown.append(press);
        } else {
            replayedDown.removeAll(press);
        }
        stopped = stopAtTrigger && watching && input.type == XCB_KEY_PRESS &&
                  isTriggerGrab(input.detail, input.mods);
    }
    heldInput.erase(heldInput.begin(), heldInput.begin() + qsizetype(done));
    if (!last)
        return stopped;
    // A press whose release comes after the hold would stay down on our device, where the
    // user's release never reaches it: it goes up now.
    for (const HeldPress& press : std::as_const(replayedDown)) {
        if (press.button)
            xcb_test_fake_input(c, XCB_BUTTON_RELEASE, uint8_t(press.detail), XCB_CURRENT_TIME,
                                XCB_WINDOW_NONE, 0, 0, 0);
        else
            fakeKey(false, press.detail, press.master);
    }
    replayedDown.clear();
    return stopped;
}

void X11KeyboardWorker::Private::endHold()
{
    shared->setHolding(false);
    if (!c || xcb_connection_has_error(c) || heldDevices.isEmpty()) {
        finishHold();
        return;
    }
    // Everything the grabs caught so far first.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    readEvents();
    releaseKeysDownBeforeTheHold();
    resumeReplay();
}

// The devices are let go only once a look finds nothing more held: a key the grab takes just
// before it is let go is typed again only after, and a key typed in that moment would overtake
// it. A user typing on without pause is let go after some looks all the same.
void X11KeyboardWorker::Private::resumeReplay()
{
    replayPaused = false;
    if (!c || heldDevices.isEmpty())
        return;
    for (int look = 0; look < 20; ++look) {
        if (replayHeldInput(false, true)) {
            // Should the verdict not come (the key was no trigger after all), the replay goes on.
            replayPaused = true;
            xcb_flush(c);
            const quint64 generation = ++pauseGeneration;
            QTimer::singleShot(300, owner, [this, generation] {
                if (replayPaused && generation == pauseGeneration)
                    resumeReplay();
            });
            return;
        }
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        readEvents();
        if (heldInput.empty())
            break;
    }
    finishHold();
}

// Lets go; what came in between the last look and the end follows at once.
void X11KeyboardWorker::Private::finishHold()
{
    replayPaused = false;
    heldForVerdict = false;
    if (c && !xcb_connection_has_error(c) && !heldDevices.isEmpty()) {
        for (const quint16 device : std::as_const(heldDevices))
            xcb_input_xi_ungrab_device(c, XCB_CURRENT_TIME, device);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        readEvents();
        replayHeldInput(true, false);
        xcb_flush(c);
    }
    heldDevices.clear();
    heldInput.clear();
    replayedDown.clear();
    caughtDown.clear();
}

} // namespace Platform

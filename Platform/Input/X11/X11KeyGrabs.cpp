// Holding back trigger keys and hot keys: passive key grabs on the root window, in every
// combination with Caps Lock and Num Lock, checked, and undone as a whole when one fails.
#include "Platform/Input/VirtualKey.h"
#include "X11KeyboardWorkerPrivate.h"

#include <QCoreApplication>
#include <QTimer>
#include <utility>
#include <vector>

namespace Platform {

using namespace X11Internal;

// Held-back keys: the keyboard is frozen until the verdict. Consuming ends the grab at once, so
// that keys typed while the trigger is still down reach the application as usual.
void X11KeyboardWorker::Private::onGrabbedKeyPress(const xcb_key_press_event_t* press)
{
    const quint16 mods = press->state & 0xff & ~ignoredMasks();
    for (auto it = hotKeys.cbegin(); it != hotKeys.cend(); ++it) {
        if (it->grab == Grab{press->detail, mods}) {
            xcb_ungrab_keyboard(c, press->time);
            xcb_flush(c);
            hotKeyPressed(it.key());
            return;
        }
    }
    PendingTrigger trigger{press->detail, {}, false};
    const auto found = std::find_if(pending.begin(), pending.end(),
                                    [&](const PendingTrigger& p) { return p.keycode == press->detail; });
    const bool seen = found != pending.end();
    if (seen) {
        trigger = *found;
        pending.erase(pending.begin(), found + 1);
    }
    if ((!seen || trigger.event.key.isRepeat) && isLetGoDuringTheHold(press->detail)) {
        // The server's repeat of a key still down on its master only because the hold took
        // its release: nobody typed it.
        xcb_ungrab_keyboard(c, press->time);
        xcb_flush(c);
        return;
    }
    if (!seen) { // the raw event was not seen (the grab is older than the watching)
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
    frozenTrigger = press->detail;
    holdDuringVerdict();
    const xcb_timestamp_t time = press->time;
    auto held = std::make_shared<HeldKey>();
    QObject* context = owner;
    deliver(trigger.event, held, [this, context, time](bool consume) {
        QMetaObject::invokeMethod(
            context, [this, time, consume] { release(time, consume); }, // settled by the main thread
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

// The keys typed while the main thread judges a trigger are held from the press on: queued
// behind the frozen trigger, the server would drop them when an expansion's hold took the
// keyboard, or hand them to the application before the expansion's Delete presses. A busy main
// thread (a save at launch, a large merge) makes that wait longer than the gap between two keys.
void X11KeyboardWorker::Private::holdDuringVerdict()
{
    if (!heldDevices.isEmpty()) // an expansion, or the replay of its held keys, holds them already
        return;
    const auto bound = timeouts.answer + timeouts.judging + std::chrono::milliseconds(250);
    heldForVerdict = holdUserInput(std::chrono::duration_cast<std::chrono::milliseconds>(bound));
}

// Keys typed after a trigger and before the hold took their devices wait behind the frozen
// trigger; ending the grab would hand them to the application ahead of the expansion's Deletes.
// An active grab takes them instead (the trigger's own grab ends at the trigger's release, which
// may wait among them), and they are held first, before what the hold caught after them.
// The grab's reply comes after every one of them; their raw events were passed over as held.
void X11KeyboardWorker::Private::holdKeysQueuedBehindTheTrigger(xcb_timestamp_t time)
{
    Freed grabbed(xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
    if (!grabbed || grabbed->status != XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_keyboard(c, time);
        return;
    }
    std::vector<HeldInput> queued;
    std::vector<xcb_generic_event_t*> others;
    bool triggerUp = false;
    const auto take = [&] {
        while (xcb_generic_event_t* event = xcb_poll_for_queued_event(c)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
                const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
                // The consumed trigger's release: nobody saw its press, so nobody needs it.
                if (type == XCB_KEY_RELEASE && key->detail == frozenTrigger && !std::exchange(triggerUp, true)) {
                    std::free(event);
                    continue;
                }
                queued.push_back({type, key->detail, 0, 0, 0, quint16(key->state & 0xff)});
                // Its master saw the press: a release that the hold takes later leaves it down
                // there, and a toolkit would take the press typed again for a repeat.
                const HeldPress down{false, key->detail, 0};
                if (type == XCB_KEY_PRESS)
                    caughtDown.append(down);
                else
                    caughtDown.removeOne(down);
                std::free(event);
            } else {
                others.push_back(event);
            }
        }
    };
    take();
    // And any that reached the grab before it ended.
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    take();
    // The raw events among them tell whose keys these are.
    for (xcb_generic_event_t* event : others) {
        handle(event);
        std::free(event);
    }
    for (HeldInput& input : queued)
        input.master = lastUserKeyMaster;
    for (HeldPress& down : caughtDown)
        down.master = lastUserKeyMaster;
    heldInput.insert(heldInput.begin(), queued.cbegin(), queued.cend());
}

// Ending the grab also thaws the keyboard.
void X11KeyboardWorker::Private::release(xcb_timestamp_t time, bool consume)
{
    if (!c)
        return;
    // An expansion that the trigger started took the hold over, and it goes on. Else the devices
    // are let go before the trigger is typed again (a grabbed device would take its replay), and
    // what was typed meanwhile follows it.
    const bool letHoldGo = std::exchange(heldForVerdict, false) && !heldDevices.isEmpty();
    if (letHoldGo) {
        ++holdGeneration;
        shared->setHolding(false);
        for (const quint16 device : std::as_const(heldDevices))
            xcb_input_xi_ungrab_device(c, XCB_CURRENT_TIME, device);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        readEvents();
        heldDevices.clear();
    }
    if (consume && !heldDevices.isEmpty())
        holdKeysQueuedBehindTheTrigger(time);
    else if (consume)
        xcb_ungrab_keyboard(c, time);
    else
        xcb_allow_events(c, XCB_ALLOW_REPLAY_KEYBOARD, time);
    xcb_flush(c);
    if (letHoldGo) {
        releaseKeysDownBeforeTheHold();
        replayHeldInput(true, false);
        xcb_flush(c);
        heldInput.clear();
        replayedDown.clear();
        return;
    }
    if (replayPaused) // a replayed trigger that started nothing: the rest of the held keys follow
        resumeReplay();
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
    if (failed) { // another program holds one of the combinations: none of ours stays
        ungrab(grabs);
        return false;
    }
    if (sync && !cookies.empty())
        for (const Grab& g : grabs)
            noteGrabChange(cookies.back().sequence, g, true);
    return true;
}

void X11KeyboardWorker::Private::ungrab(const QList<Grab>& grabs)
{
    for (const Grab& g : grabs) {
        xcb_void_cookie_t last{};
        for (const quint16 variant : maskVariants())
            last = xcb_ungrab_key(c, xcb_keycode_t(g.keycode), root, g.mask | variant);
        if (triggerGrabs.contains(g))
            noteGrabChange(last.sequence, g, false);
    }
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

// Grabs that stay the same are kept: undone and made again, they would let a key typed in
// between go through.
void X11KeyboardWorker::Private::regrabAll()
{
    QList<Grab> wanted;
    for (const QString& character : std::as_const(triggerCharacters))
        wanted += grabsForCharacter(character);
    QList<Grab> gone; // no longer a trigger's, or a hot key's now
    for (const Grab& g : std::as_const(triggerGrabs))
        if (!wanted.contains(g) || std::any_of(hotKeys.cbegin(), hotKeys.cend(),
                                               [&](const HotKey& h) { return grabForChord(h.chord) == g; }))
            gone.append(g);
    if (!gone.isEmpty())
        ungrab(gone);
    for (const Grab& g : std::as_const(gone))
        triggerGrabs.removeAll(g);
    for (auto it = hotKeys.begin(); it != hotKeys.end(); ++it) {
        const std::optional<Grab> g = grabForChord(it->chord);
        if (g == it->grab)
            continue;
        ungrab({it->grab});
        if (g) {
            it->grab = *g;
            if (!grab({*g}, false))
                qCWarning(lcPlatformInput)
                    << "a hot key is taken by another program after the keymap changed";
        }
    }
    grabTriggers();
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

} // namespace Platform

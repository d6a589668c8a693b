#include "Platform/Input/VirtualKey.h"
#include "X11KeyboardWorkerPrivate.h"

#include <QCoreApplication>
#include <QDateTime>
#include <vector>

namespace Platform {

using namespace X11Internal;

Status X11KeyboardWorker::postKeys(const QList<KeyChord>& chords, KeyPostTarget target)
{
    return d->postKeys(chords, target);
}

// Presses each key with exactly the chord's modifiers: modifiers the user holds that the chord
// lacks are released first, and the ones the chord needs are pressed and released again. The
// user's modifiers are not pressed again afterwards: if the user let go meanwhile, that would
// leave a modifier stuck. All presses go out together after one look at the keyboard: a row of
// keys costs one round trip, not two per key.
Status X11KeyboardWorker::Private::postKeys(const QList<KeyChord>& chords, KeyPostTarget target)
{
    std::vector<quint32> keycodes;
    for (const KeyChord& chord : chords) {
        const std::optional<quint32> keycode = VirtualKeyTable::xKeycode(chord.keyCode);
        if (!c || !keycode)
            return Status::failure(
                QCoreApplication::translate("Platform", "The key cannot be typed on this display."));
        keycodes.push_back(*keycode);
    }
    if (chords.isEmpty())
        return Status::success();
    readEventsSoon();
    Freed keymap(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
    if (!keymap)
        return Status::failure(QCoreApplication::translate("Platform", "The keyboard state cannot be read."),
                               true);
    std::vector<xcb_void_cookie_t> cookies;
    const auto fake = [&](uint8_t type, quint32 code) {
        cookies.push_back(
            xcb_test_fake_input_checked(c, type, uint8_t(code), XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0));
    };
    // The user's modifiers, by role, that are down now.
    Modifiers heldRoles = 0;
    QList<quint32> heldCodes;
    for (quint32 code = 8; code < 256; ++code) {
        if (!(keymap->keys[code / 8] & (1 << (code % 8))))
            continue;
        if (const Modifiers role = keyboard.modifiersOfKey(code)) {
            heldRoles |= role;
            heldCodes.append(code);
        }
    }
    const std::pair<Modifier, quint32> roles[] = {{Modifier::Ctrl, XKB_KEY_Control_L},
                                                  {Modifier::Shift, XKB_KEY_Shift_L},
                                                  {Modifier::Alt, XKB_KEY_Alt_L},
                                                  {Modifier::Super, XKB_KEY_Super_L}};
    for (qsizetype i = 0; i < chords.size(); ++i) {
        const Modifiers wanted =
            modifiersFromStoredFlags(chords[i].modifierFlags) & ~quint8(Modifier::CapsLock);
        // The user's modifiers that this chord lacks go up for good, once.
        Modifiers stillHeld = 0;
        for (qsizetype h = heldCodes.size() - 1; h >= 0; --h) {
            const Modifiers role = keyboard.modifiersOfKey(heldCodes[h]);
            if (role & wanted) {
                stillHeld |= role;
            } else {
                fake(XCB_KEY_RELEASE, heldCodes[h]);
                heldCodes.removeAt(h);
            }
        }
        heldRoles = stillHeld;
        QList<quint32> forChord;
        for (const auto& [role, sym] : roles) {
            if (!hasModifier(wanted, role) || hasModifier(heldRoles, role))
                continue;
            if (const std::optional<quint32> code = keyboard.keycodeForKeysym(sym)) {
                fake(XCB_KEY_PRESS, *code);
                forChord.prepend(*code);
            }
        }
        posted.push_back(
            {keycodes[size_t(i)], target == KeyPostTarget::PastWatcher, QDateTime::currentMSecsSinceEpoch()});
        fake(XCB_KEY_PRESS, keycodes[size_t(i)]);
        fake(XCB_KEY_RELEASE, keycodes[size_t(i)]);
        for (const quint32 code : std::as_const(forChord))
            fake(XCB_KEY_RELEASE, code);
    }
    // Checked after the caller went on: waiting for the answer would cost a round trip. A key
    // the display refused is reported in the log, and nothing of ours stays down.
    xcb_flush(c);
    QMetaObject::invokeMethod(
        owner,
        [this, cookies = std::move(cookies), keycodes = std::move(keycodes), heldCodes] {
            if (!c)
                return;
            bool failed = false;
            for (const xcb_void_cookie_t& cookie : cookies)
                if (Freed error(xcb_request_check(c, cookie)); error)
                    failed = true;
            readEvents(); // the round trip may have queued events that the socket will not announce
            if (!failed)
                return;
            qCWarning(lcPlatformInput) << "the X11 display refused a typed key";
            QList<quint32> ours(keycodes.cbegin(), keycodes.cend());
            for (const quint32 sym : {XKB_KEY_Control_L, XKB_KEY_Shift_L, XKB_KEY_Alt_L, XKB_KEY_Super_L})
                if (const std::optional<quint32> code = keyboard.keycodeForKeysym(sym))
                    ours.append(*code);
            for (const quint32 code : std::as_const(ours))
                if (!heldCodes.contains(code))
                    xcb_test_fake_input(c, XCB_KEY_RELEASE, uint8_t(code), XCB_CURRENT_TIME, XCB_WINDOW_NONE,
                                        0, 0, 0);
            xcb_flush(c);
        },
        Qt::QueuedConnection);
    return Status::success();
}

} // namespace Platform

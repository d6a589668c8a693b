#include "Platform/Input/VirtualKey.h"
#include "X11KeyboardWorkerPrivate.h"

#include <QCoreApplication>
#include <QDateTime>
#include <vector>

namespace Platform {

using namespace X11Internal;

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
        pressed.prepend(*keycode); // whatever went through, nothing stays down
        for (const quint32 code : std::as_const(pressed))
            xcb_test_fake_input(d->c, XCB_KEY_RELEASE, uint8_t(code), XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0,
                                0);
        xcb_flush(d->c);
        return Status::failure(
            QCoreApplication::translate("Platform", "The X11 display refused a typed key."), true);
    }
    return Status::success();
}

} // namespace Platform

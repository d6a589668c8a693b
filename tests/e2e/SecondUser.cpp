/*
 * Adds a second master keyboard and pointer to a running X server and posts key events through
 * that master's own XTest keyboard. The constructor creates the pair, looks up its devices by name
 * and opens the keyboard; the key methods then use the opened device, while focus and repeat rate
 * are set on the master. Focus has to be given to a window before typing, or the keys have no
 * target there. Requests are buffered by Xlib, so the methods flush or sync wherever the timing of
 * the keys matters.
 */
#include "SecondUser.h"

#include "Platform/Input/VirtualKey.h"

#include <QByteArray>
#include <QThread>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <cstring>

namespace QuilletTest {

namespace {

constexpr char kName[] = "quillet test user";

// The id of the device with this name, or 0.
int deviceNamed(Display* display, const QByteArray& name)
{
    // XIAllDevices covers masters and slaves alike. No device carries the id 0, which XInput2
    // reserves, so 0 can stand for "not found". If two devices share the name, the last one listed
    // wins.
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(display, XIAllDevices, &count);
    int id = 0;
    for (int i = 0; i < count; ++i)
        if (name == devices[i].name)
            id = devices[i].deviceid;
    XIFreeDeviceInfo(devices);
    return id;
}

} // namespace

SecondUser::SecondUser(const QString& display) : m_display(XOpenDisplay(display.toLatin1().constData()))
{
    // Each early return leaves m_keyboard null, which isReady() reports; callers check that before
    // they type.
    if (!m_display)
        return;
    int opcode = 0, event = 0, error = 0, major = 2, minor = 2;
    // A client has to announce its XInput2 version before it sends other XInput2 requests, so this
    // comes before the hierarchy change.
    if (!XQueryExtension(m_display, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(m_display, &major, &minor) != Success)
        return;
    XIAddMasterInfo add{};
    add.type = XIAddMaster;
    add.name = const_cast<char*>(kName);
    add.send_core = True;
    add.enable = True;
    XIChangeHierarchy(m_display, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&add), 1);
    // The server makes the new devices while it handles the request. The sync waits for that, so
    // that the lookups by name below can find them.
    XSync(m_display, False);
    m_masterKeyboard = deviceNamed(m_display, QByteArray(kName) + " keyboard");
    // The server derives the names from the master's: "quillet test user keyboard" is the master,
    // "quillet test user XTEST keyboard" the slave that takes faked events.
    const int xtest = deviceNamed(m_display, QByteArray(kName) + " XTEST keyboard");
    if (m_masterKeyboard && xtest)
        m_keyboard = XOpenDevice(m_display, XID(xtest));
}

SecondUser::~SecondUser()
{
    if (!m_display)
        return;
    if (m_keyboard)
        XCloseDevice(m_display, static_cast<XDevice*>(m_keyboard));
    XCloseDisplay(m_display); // takes the master pair with it
}

bool SecondUser::focusWhereTheCoreKeyboardIs()
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    // None and PointerRoot are special values and not windows, so there is nothing to hand the
    // focus to.
    if (focus == None || focus == PointerRoot)
        return false;
    const bool set = XISetFocus(m_display, m_masterKeyboard, focus, CurrentTime) == Success;
    XSync(m_display, False);
    return set;
}

bool SecondUser::type(const QString& text, std::chrono::milliseconds interval)
{
    auto* device = static_cast<XDevice*>(m_keyboard);
    // Goes from keysym to virtual key to X keycode. X keycodes start at 8, so 0 is free to mean
    // that either step found nothing.
    const auto keycodeOf = [](quint32 keysym) -> unsigned {
        const auto key = Platform::VirtualKeyTable::virtualKeyForKeysym(keysym);
        const auto keycode = key ? Platform::VirtualKeyTable::xKeycode(*key) : std::nullopt;
        return keycode ? *keycode : 0;
    };
    const unsigned shift = keycodeOf(0xffe1);
    for (const QChar character : text) {
        const bool upper = character.isUpper();
        // Latin letters have their character code as keysym, so 'A' is looked up as 'a' (0x61) and
        // typed with Shift held.
        const quint32 keysym = character == u'\n'   ? 0xff0d
                               : character == u'\t' ? 0xff09
                                                    : quint32(character.toLower().unicode());
        const unsigned keycode = keycodeOf(keysym);
        // Stops at the first character without a key; the characters before it have been typed by
        // then.
        if (!keycode || !shift)
            return false;
        // Held down for half the interval, as fingers do: a trigger is still down when the
        // program starts to work.
        if (upper)
            XTestFakeDeviceKeyEvent(m_display, device, shift, True, nullptr, 0, CurrentTime);
        XTestFakeDeviceKeyEvent(m_display, device, keycode, True, nullptr, 0, CurrentTime);
        // Without this flush the press would wait in Xlib's buffer and go out together with the
        // release.
        XFlush(m_display);
        QThread::msleep(quint64(interval.count() / 2));
        XTestFakeDeviceKeyEvent(m_display, device, keycode, False, nullptr, 0, CurrentTime);
        if (upper)
            XTestFakeDeviceKeyEvent(m_display, device, shift, False, nullptr, 0, CurrentTime);
        XFlush(m_display);
        // The rest of the interval, so that odd values add up: 25 ms is 12 ms down and 13 ms up.
        QThread::msleep(quint64(interval.count() - interval.count() / 2));
    }
    XSync(m_display, False);
    return true;
}

void SecondUser::press(unsigned keycode)
{
    // The key stays down, and may repeat, until release() is called with the same keycode.
    XTestFakeDeviceKeyEvent(m_display, static_cast<XDevice*>(m_keyboard), keycode, True, nullptr, 0,
                            CurrentTime);
    XSync(m_display, False);
}

bool SecondUser::setRepeatRate(std::chrono::milliseconds delay, std::chrono::milliseconds interval)
{
    // XKB is addressed by the master's device id, so the core keyboard keeps its own rate.
    const bool set = XkbSetAutoRepeatRate(m_display, unsigned(m_masterKeyboard), unsigned(delay.count()),
                                          unsigned(interval.count()));
    XSync(m_display, False);
    return set;
}

void SecondUser::tapTogether(std::initializer_list<unsigned> keycodes)
{
    auto* device = static_cast<XDevice*>(m_keyboard);
    for (const unsigned keycode : keycodes) {
        // No flush or pause between the keys: the pairs collect in the buffer in order, and the
        // one sync at the end sends them.
        XTestFakeDeviceKeyEvent(m_display, device, keycode, True, nullptr, 0, CurrentTime);
        XTestFakeDeviceKeyEvent(m_display, device, keycode, False, nullptr, 0, CurrentTime);
    }
    XSync(m_display, False);
}

void SecondUser::release(unsigned keycode)
{
    XTestFakeDeviceKeyEvent(m_display, static_cast<XDevice*>(m_keyboard), keycode, False, nullptr, 0,
                            CurrentTime);
    XSync(m_display, False);
}

} // namespace QuilletTest

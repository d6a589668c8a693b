/*
 * Plays a user and a receiving application over one X connection. The input goes through XTest to
 * whatever has the focus or lies under the pointer, which need not be the fixture's own window.
 * The other methods use the connection unchecked, so isOpen has to hold first, and
 * receivedKeyPresses needs a window from openWindow.
 */
#include "X11Fixture.h"

#include "Platform/Input/VirtualKey.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace QuilletTest {

bool spinUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so even a timeout of 0 tries it once. Events are
    // handled on the calling thread between tries, so the condition may read what their handlers
    // change.
    while (!condition()) {
        if (timer.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

X11Fixture::X11Fixture(const QString& display) : m_display(XOpenDisplay(display.toLatin1().constData())) {}

X11Fixture::~X11Fixture()
{
    if (m_display)
        XCloseDisplay(m_display);
}

unsigned long X11Fixture::openWindow(const char* instance, const char* wmClass, long pid)
{
    m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 20, 20, 300, 200, 0, 0,
                                   WhitePixel(m_display, DefaultScreen(m_display)));
    XClassHint hint{const_cast<char*>(instance), const_cast<char*>(wmClass)};
    XSetClassHint(m_display, m_window, &hint);
    // Class, pid and event mask are set before the window is mapped, so that a window manager
    // finds them when it appears and no key is missed. Format 32 data is passed as C longs, hence
    // the type of `pid`.
    const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
    XChangeProperty(m_display, m_window, pidAtom, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    XSelectInput(m_display, m_window, KeyPressMask | FocusChangeMask);
    XMapWindow(m_display, m_window);
    XFlush(m_display);
    return m_window;
}

void X11Fixture::press(unsigned keycode)
{
    XTestFakeKeyEvent(m_display, keycode, True, CurrentTime);
    XFlush(m_display);
}

void X11Fixture::release(unsigned keycode)
{
    XTestFakeKeyEvent(m_display, keycode, False, CurrentTime);
    XFlush(m_display);
}

void X11Fixture::tap(unsigned keycode)
{
    press(keycode);
    release(keycode);
}

bool X11Fixture::typeText(const QString& text)
{
    constexpr unsigned shiftKeycode = 50; // the left Shift of the test server's layout
    for (const QChar character : text) {
        // Capitals are their letter's key with Shift.
        const bool capital = character >= u'A' && character <= u'Z';
        const QChar base = capital ? character.toLower() : character;
        // Latin-1 keysyms equal their character codes, and 0xff0d is Return. "A" becomes "a",
        // keysym 0x61, tapped between a press and a release of Shift.
        const quint32 keysym = base == u'\n' ? 0xff0du : quint32(base.unicode());
        const auto key = Platform::VirtualKeyTable::virtualKeyForKeysym(keysym);
        const auto keycode = key ? Platform::VirtualKeyTable::xKeycode(*key) : std::nullopt;
        // The characters before this one have already been typed.
        if (!keycode)
            return false;
        if (capital)
            press(shiftKeycode);
        tap(*keycode);
        if (capital)
            release(shiftKeycode);
    }
    return true;
}

void X11Fixture::click(unsigned button)
{
    XTestFakeButtonEvent(m_display, button, True, CurrentTime);
    XTestFakeButtonEvent(m_display, button, False, CurrentTime);
    XFlush(m_display);
}

QList<unsigned> X11Fixture::receivedKeyPresses()
{
    // The round trip brings in the events the server has sent so far; False keeps them queued. The
    // loop takes them off the queue, so m_received holds the full history in order.
    XSync(m_display, False);
    XEvent event;
    while (XCheckTypedWindowEvent(m_display, m_window, KeyPress, &event))
        m_received.append(event.xkey.keycode);
    return m_received;
}

QList<unsigned> X11Fixture::keysDown()
{
    char keys[32];
    XQueryKeymap(m_display, keys);
    QList<unsigned> down;
    // The keymap has one bit per keycode, and X keycodes start at 8. Keycode 38 is bit 6 of byte
    // 4.
    for (unsigned code = 8; code < 256; ++code)
        if (keys[code / 8] & (1 << (code % 8)))
            down.append(code);
    return down;
}

} // namespace QuilletTest

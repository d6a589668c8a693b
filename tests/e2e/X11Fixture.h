#pragma once

#include <QList>
#include <QString>
#include <chrono>
#include <functional>

struct _XDisplay;

namespace QuilletTest {

// Runs the Qt event loop until `condition` holds or `timeout` passes; true when it held.
bool spinUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

// A client of the test's X server: a window of another application that records the keys it
// receives, and XTest typing as a user would.
class X11Fixture {
public:
    explicit X11Fixture(const QString& display);
    ~X11Fixture();
    X11Fixture(const X11Fixture&) = delete;
    X11Fixture& operator=(const X11Fixture&) = delete;

    bool isOpen() const { return m_display != nullptr; }
    // Maps a window with this WM_CLASS and _NET_WM_PID; answers its id.
    unsigned long openWindow(const char* instance, const char* wmClass, long pid);
    // Presses or releases an X keycode through XTest.
    void press(unsigned keycode);
    void release(unsigned keycode);
    void tap(unsigned keycode);
    // Types text as on a US layout (capitals with Shift), a line feed as Return; false at a character without
    // a key.
    bool typeText(const QString& text);
    void click(unsigned button);
    // The keycodes of the key presses the window received so far.
    QList<unsigned> receivedKeyPresses();
    // The X keycodes that are down now.
    QList<unsigned> keysDown();

private:
    ::_XDisplay* m_display = nullptr;
    unsigned long m_window = 0;
    QList<unsigned> m_received;
};

} // namespace QuilletTest

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

struct _XDisplay;

namespace QuilletTest {

// The process that owns a window by its _NET_WM_PID (-1 when it does not say).
qint64 pidOfWindow(::_XDisplay* display, unsigned long window);
// The mapped windows of a process that the window manager does not manage (popups).
int popupsOf(::_XDisplay* display, qint64 pid);

// An area on the screen: a window's or a popup's.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};
// Where the first mapped popup of a process is on the screen.
std::optional<ScreenRect> popupAreaOf(::_XDisplay* display, qint64 pid);

// The process of the window that the window manager says is active (-1: none).
qint64 activeWindowPid(::_XDisplay* display);
// The mapped top-level window of a process whose title starts with `title` (0: none).
unsigned long clientWindowOf(::_XDisplay* display, qint64 pid, const QByteArray& title);
// Where that window is on the screen.
std::optional<ScreenRect> windowAreaOf(::_XDisplay* display, qint64 pid, const QByteArray& title);
// Where the window of `pid` that a window of `host` holds is on the screen (a docked tray icon).
std::optional<ScreenRect> dockedWindowAreaOf(::_XDisplay* display, qint64 pid, qint64 host);

// Horizontal bands of an area, as offsets from its top, whose rows hold a pixel that passes.
struct Band {
    int top = 0, bottom = 0;
    int centre() const { return (top + bottom) / 2; }
};
// The bands of the area on the screen whose rows hold at least `atLeast` pixels of which `passes`
// holds (red, green, blue).
QList<Band> bandsOf(::_XDisplay* display, const ScreenRect& area,
                    const std::function<bool(int, int, int)>& passes, int atLeast = 1);

// X errors of windows that vanish while a test looks at them are expected: ignored.
void ignoreXErrors();
// What the screen shows, saved as NAME.png in the working folder for a look after a failure.
void saveScreen(::_XDisplay* display, const QString& name);

} // namespace QuilletTest

#pragma once

#include <QtGlobal>
#include <optional>

struct _XDisplay;

namespace QuilletTest {

// The process that owns a window by its _NET_WM_PID (-1 when it does not say).
qint64 pidOfWindow(::_XDisplay* display, unsigned long window);
// The mapped windows of a process that the window manager does not manage (popups).
int popupsOf(::_XDisplay* display, qint64 pid);

struct PopupArea {
    int x = 0, y = 0, width = 0, height = 0;
};
// Where the first mapped popup of a process is on the screen.
std::optional<PopupArea> popupAreaOf(::_XDisplay* display, qint64 pid);

} // namespace QuilletTest

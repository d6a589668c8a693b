#pragma once

class QWindow;

namespace Platform {

// Asks the window manager to activate the window as a pager would (_NET_ACTIVE_WINDOW with
// source indication 2), which focus-stealing prevention lets through. False when the request
// could not be sent (no X11 connection, no window id, an X error); the caller then activates
// the window directly.
bool requestWindowActivation(QWindow* window);

} // namespace Platform

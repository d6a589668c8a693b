/*
 * Sends a window activation request over Qt's own X11 connection. Each precondition is checked in
 * turn, and the first one missing ends the call with false, before anything is sent.
 */
#include "WindowActivation.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstring>
#include <xcb/xcb.h>

namespace Platform {

namespace {

// The 0 lets the server create a missing atom, so XCB_ATOM_NONE means that the request failed, not
// that the name is unknown. The reply belongs to the caller and is freed here.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

bool requestWindowActivation(QWindow* window)
{
    // winId() creates the native window if there is none yet.
    if (!window || !window->winId())
        return false;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const xcb_atom_t activeWindow = internAtom(connection, "_NET_ACTIVE_WINDOW");
    if (activeWindow == XCB_ATOM_NONE)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.rem)
        return false;

    xcb_client_message_event_t event;
    // The whole event goes over the wire, so its unused fields must be zero too.
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = activeWindow;
    event.data.data32[0] = 2; // source indication: a pager, which window managers obey
    event.data.data32[1] = XCB_CURRENT_TIME;
    event.data.data32[2] = XCB_NONE;
    // The message goes to the root window with the masks that a window manager listens for there.
    // The check waits for the server and reports X errors only, not whether the window manager
    // complied.
    const xcb_void_cookie_t cookie =
        xcb_send_event_checked(connection, 0, screens.data->root,
                               XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                               reinterpret_cast<const char*>(&event));
    if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
        std::free(error);
        return false;
    }
    xcb_flush(connection);
    return true;
}

} // namespace Platform

/*
 * Reads and changes the active window over an X connection of its own. createWindowActivation()
 * opens the connection, finds the root window of the default screen and hands both to the X11
 * class, or falls back to the class that does nothing. The active window is then read from a root
 * window property and checked against the real keyboard focus, while a switch is requested by a
 * message to the root window.
 */
#include "X11WindowActivation.h"

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace Platform {

namespace {

// Owns the connection it is given and closes it when destroyed.
class X11WindowActivation final : public WindowActivation {
public:
    X11WindowActivation(xcb_connection_t* connection, xcb_window_t root)
        : m_connection(connection), m_root(root)
    {
        // Looked up once, as the atom stays the same for the connection's life. Without a reply it
        // stays XCB_ATOM_NONE, and both public methods then do nothing.
        const char* name = "_NET_ACTIVE_WINDOW";
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr);
        if (reply)
            m_activeWindow = reply->atom;
        free(reply);
    }
    ~X11WindowActivation() override { xcb_disconnect(m_connection); }

    // The result 0 covers no active window, a failed query and a switch still under way.
    WindowId activeWindow() const override
    {
        if (m_activeWindow == XCB_ATOM_NONE)
            return 0;
        // Asks for one 32-bit unit, the 4 bytes that the length test below expects.
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, m_root, m_activeWindow, XCB_ATOM_WINDOW, 0, 1),
            nullptr);
        WindowId window = 0;
        // The value lies inside the reply, so it is copied out before the reply is freed.
        if (reply && reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply) >= 4)
            window = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        free(reply);
        // The window manager announces the switch before the keyboard has moved; keys posted in
        // between would go astray.
        return window != 0 && focusIsWithin(xcb_window_t(window)) ? window : 0;
    }

    void activate(WindowId window) override
    {
        if (window == 0 || m_activeWindow == XCB_ATOM_NONE)
            return;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = xcb_window_t(window);
        event.type = m_activeWindow;
        // Source 2, a pager: the user asked for the switch, so focus-stealing prevention lets it through.
        event.data.data32[0] = 2;
        event.data.data32[1] = XCB_CURRENT_TIME;
        // Not checked for errors, so a failed request goes unnoticed by the caller.
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        // xcb buffers requests; without the flush the message could wait until some later call.
        xcb_flush(m_connection);
    }

private:
    // Climbs from the focused window through its parents. With the focus in a grandchild of
    // `window`, the third comparison matches. Each step costs a round trip to the server, hence
    // the bound of 8. A window that vanishes on the way gives no reply and ends the climb with
    // false.
    bool focusIsWithin(xcb_window_t window) const
    {
        xcb_get_input_focus_reply_t* focus =
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
        xcb_window_t current = focus ? focus->focus : XCB_WINDOW_NONE;
        free(focus);
        // A toolkit may give the focus to a child of its top-level window.
        for (int depth = 0; depth < 8 && current != XCB_WINDOW_NONE && current != m_root; ++depth) {
            if (current == window)
                return true;
            xcb_query_tree_reply_t* tree =
                xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, current), nullptr);
            current = tree ? tree->parent : XCB_WINDOW_NONE;
            free(tree);
        }
        return false;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    xcb_atom_t m_activeWindow = XCB_ATOM_NONE;
};

} // namespace

// The result is never null, so callers need no check for a missing display.
std::unique_ptr<WindowActivation> createWindowActivation()
{
    if (!std::getenv("DISPLAY"))
        return std::make_unique<NoWindowActivation>();
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        // xcb reports a failed connection through an object in an error state, which still has to
        // be released.
        if (connection)
            xcb_disconnect(connection);
        return std::make_unique<NoWindowActivation>();
    }
    // The display name selects the screen: ":0.1" sets screenNumber to 1, and the loop advances
    // once from the first screen.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return std::make_unique<NoWindowActivation>();
    }
    // From here on the new object is responsible for disconnecting.
    return std::make_unique<X11WindowActivation>(connection, screens.data->root);
}

} // namespace Platform

// Small checked requests of the keyboard worker.
#include "X11KeyboardWorkerPrivate.h"

#include <cstring>

namespace Platform::X11Internal {

// Waits for the server's answer. The 0 asks the server to create an atom it does not know yet, so
// XCB_ATOM_NONE here means that the request failed; readProperty() takes that value and answers
// with nothing.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    Freed reply(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QByteArray readProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    // Neither value can name a real property, so the round trip is saved. This also lets callers
    // pass on a failed internAtom() or an empty focusWindow() unchecked.
    if (window == XCB_WINDOW_NONE || property == XCB_ATOM_NONE)
        return {};
    // The length counts 32-bit units: at most 4096 bytes come back, and a longer value is cut
    // there. A property of another type than asked for comes without its value, so it reads as
    // empty too.
    Freed reply(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    const int length = xcb_get_property_value_length(reply.value);
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.value)), length);
}

// With a master keyboard given, its own XInput focus is asked for, else the core focus. A failed
// request and a focus on no particular window both give XCB_WINDOW_NONE.
xcb_window_t focusWindow(xcb_connection_t* c, xcb_window_t root, std::optional<quint16> master)
{
    xcb_window_t focus = XCB_WINDOW_NONE;
    if (master) {
        Freed reply(xcb_input_xi_get_focus_reply(c, xcb_input_xi_get_focus(c, *master), nullptr));
        focus = reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
    } else {
        Freed reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        focus = reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
    }
    // PointerRoot means that keys go to whatever window is under the pointer. It is a constant and
    // no window id, so it must not reach requests that expect a window.
    return focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == root ? xcb_window_t(XCB_WINDOW_NONE) : focus;
}

// Climbs from the given window to the nearest one with a WM_CLASS. When none is found it answers
// with the window it was given, not with the last level it reached.
xcb_window_t clientWindowOf(xcb_connection_t* c, xcb_window_t window)
{
    // Toolkits may give the focus to a child of their top-level window; a few levels up at most.
    xcb_window_t level = window;
    for (int depth = 0; depth < 8 && level != XCB_WINDOW_NONE; ++depth) {
        if (!readProperty(c, level, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).isEmpty())
            return level;
        Freed tree(xcb_query_tree_reply(c, xcb_query_tree(c, level), nullptr));
        // A parent that is the root means this level was already the top-level window, so climbing
        // further cannot help.
        if (!tree || tree->parent == XCB_WINDOW_NONE || tree->parent == tree->root)
            break;
        level = tree->parent;
    }
    return window;
}

// The request is checked, so this waits for the server and true means that it accepted the
// selection.
bool selectXkbEvents(xcb_connection_t* c, qint32 deviceId)
{
    const uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                            XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
    const uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                              XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                              XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                              XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
    // These six parts are the six values XkbKeyboard::updateState() takes; a change in one that is
    // not selected would go unreported.
    const uint16_t stateParts = XCB_XKB_STATE_PART_MODIFIER_BASE | XCB_XKB_STATE_PART_MODIFIER_LATCH |
                                XCB_XKB_STATE_PART_MODIFIER_LOCK | XCB_XKB_STATE_PART_GROUP_BASE |
                                XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
    xcb_xkb_select_events_details_t details{};
    details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
    details.affectState = stateParts;
    details.stateDetails = stateParts;
    // The two zeros are the clear and select-all masks. With both empty, the server takes the
    // choice for each event from the map parts and the details.
    const xcb_void_cookie_t cookie =
        xcb_xkb_select_events_aux_checked(c, deviceId, events, 0, 0, mapParts, mapParts, &details);
    Freed error(xcb_request_check(c, cookie));
    return !error;
}

// The first slave keyboard in the server's list with XTEST in its name. 0 stands for none found or
// a failed query, so a caller must check for it before using it as a device.
quint16 xtestKeyboardId(xcb_connection_t* c)
{
    Freed reply(
        xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr));
    if (!reply)
        return 0;
    for (auto it = xcb_input_xi_query_device_infos_iterator(reply.value); it.rem;
         xcb_input_xi_device_info_next(&it)) {
        const QByteArray name(xcb_input_xi_device_info_name(it.data),
                              xcb_input_xi_device_info_name_length(it.data));
        if (it.data->type == XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD && name.contains("XTEST"))
            return it.data->deviceid;
    }
    return 0;
}

// Pairs each enabled slave device with the master it is attached to. An empty list can also mean
// that the query failed.
QList<std::pair<quint16, quint16>> userInputDevices(xcb_connection_t* c, quint16 coreKeyboard)
{
    Freed reply(
        xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr));
    if (!reply)
        return {};
    // For a master device the attachment is its partner: with keyboard 3 paired with pointer 2,
    // this becomes 2. It takes a pass of its own because slaves may be listed before the master.
    quint16 corePointer = 0;
    for (auto it = xcb_input_xi_query_device_infos_iterator(reply.value); it.rem;
         xcb_input_xi_device_info_next(&it))
        if (it.data->deviceid == coreKeyboard)
            corePointer = it.data->attachment;
    QList<std::pair<quint16, quint16>> devices;
    for (auto it = xcb_input_xi_query_device_infos_iterator(reply.value); it.rem;
         xcb_input_xi_device_info_next(&it)) {
        const xcb_input_xi_device_info_t* info = it.data;
        // Masters are passed over, and so are floating slaves, which have a type of their own and
        // no master.
        if (info->type != XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD &&
            info->type != XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER)
            continue;
        const QByteArray name(xcb_input_xi_device_info_name(it.data),
                              xcb_input_xi_device_info_name_length(it.data));
        // Only the XTest devices of the core pair are ours. Those of other masters stay in the
        // list like any other device.
        const bool ours =
            (info->attachment == coreKeyboard || info->attachment == corePointer) && name.contains("XTEST");
        if (!ours && info->enabled)
            devices.append({info->deviceid, info->attachment});
    }
    return devices;
}

} // namespace Platform::X11Internal

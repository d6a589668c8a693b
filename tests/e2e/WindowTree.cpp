#include "WindowTree.h"

// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
// clang-format on

namespace QuilletTest {

qint64 pidOfWindow(Display* x, unsigned long window)
{
    const Atom wmPid = XInternAtom(x, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    qint64 pid = -1;
    if (XGetWindowProperty(x, Window(window), wmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && count == 1)
        pid = qint64(*reinterpret_cast<const unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

namespace {

// The mapped windows of the process that the window manager does not manage, with their
// attributes.
template <typename Visit> void visitPopups(Display* x, qint64 pid, Visit visit)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count))
        return;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(x, children[i], &attributes) && attributes.override_redirect &&
            attributes.map_state == IsViewable && pidOfWindow(x, children[i]) == pid)
            visit(attributes);
    }
    XFree(children);
}

} // namespace

int popupsOf(Display* x, qint64 pid)
{
    int found = 0;
    visitPopups(x, pid, [&](const XWindowAttributes&) { ++found; });
    return found;
}

std::optional<PopupArea> popupAreaOf(Display* x, qint64 pid)
{
    std::optional<PopupArea> area;
    visitPopups(x, pid, [&](const XWindowAttributes& attributes) {
        if (!area)
            area = PopupArea{attributes.x, attributes.y, attributes.width, attributes.height};
    });
    return area;
}

} // namespace QuilletTest

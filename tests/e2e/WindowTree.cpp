/*
 * Looks at a running X server from outside: it matches windows to processes by their _NET_WM_PID,
 * works out where they are on the screen and reads the pixels shown there. Popups are sought among
 * the root's direct children, managed windows in the window manager's client list, and docked
 * icons by a walk down the tree. Each answer is a snapshot. A window can vanish between two
 * requests, so ignoreXErrors has to be in force first: Xlib's default handler would end the
 * process.
 */
#include "WindowTree.h"

#include <QDir>
#include <QImage>
#include <cstdio>

// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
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
    // Xlib hands out format 32 items as C longs, 8 bytes each on 64-bit Linux, so the pid is read
    // as an unsigned long. A missing property or one of another type leaves count at 0, and the
    // answer stays -1.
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
        // The pid costs another round trip, so it is asked last. The parent here is the root, so
        // the attributes' x and y are already screen coordinates, which popupAreaOf relies on.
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

std::optional<ScreenRect> popupAreaOf(Display* x, qint64 pid)
{
    std::optional<ScreenRect> area;
    visitPopups(x, pid, [&](const XWindowAttributes& attributes) {
        // XQueryTree lists children from the bottom of the stack up, so with several popups the
        // lowest one is kept.
        if (!area)
            area = ScreenRect{attributes.x, attributes.y, attributes.width, attributes.height};
    });
    return area;
}

namespace {

std::optional<ScreenRect> areaOnScreen(Display* x, Window window)
{
    XWindowAttributes attributes;
    Window child = 0;
    int rootX = 0, rootY = 0;
    // The attributes' x and y count from the parent, which may be a window manager's frame, so the
    // origin is translated to the root: a window at 2, 20 in a frame at 100, 50 is at 102, 70.
    if (!XGetWindowAttributes(x, window, &attributes) || attributes.map_state != IsViewable ||
        !XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &rootX, &rootY, &child))
        return std::nullopt;
    return ScreenRect{rootX, rootY, attributes.width, attributes.height};
}

bool titleStartsWith(Display* x, Window window, const QByteArray& title)
{
    const Atom name = XInternAtom(x, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long length = 0, after = 0;
    unsigned char* text = nullptr;
    // The 1024 counts 32-bit units, so up to 4096 bytes of the title are read.
    if (XGetWindowProperty(x, window, name, 0, 1024, False, utf8, &type, &format, &length, &after, &text) !=
            Success ||
        !text)
        return false;
    const bool matches = QByteArray(reinterpret_cast<const char*>(text), int(length)).startsWith(title);
    XFree(text);
    return matches;
}

// The first window below `window` of `pid` inside a window of `host`.
std::optional<ScreenRect> findDocked(Display* x, Window window, qint64 pid, qint64 host, bool insideHost)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, window, &root, &parent, &children, &count))
        return std::nullopt;
    // Once a host window is passed, everything below it counts as inside, however deep the icon
    // sits.
    const bool inside = insideHost || pidOfWindow(x, window) == host;
    std::optional<ScreenRect> found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        if (inside && pidOfWindow(x, children[i]) == pid)
            found = areaOnScreen(x, children[i]);
        // A match that is not viewable gives no area, so the search goes on below it and then
        // among its siblings.
        if (!found)
            found = findDocked(x, children[i], pid, host, inside);
    }
    if (children)
        XFree(children);
    return found;
}

} // namespace

qint64 activeWindowPid(Display* x)
{
    const Atom active = XInternAtom(x, "_NET_ACTIVE_WINDOW", False);
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, DefaultRootWindow(x), active, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) != Success ||
        !data)
        return -1;
    const Window window = count == 1 ? *reinterpret_cast<const Window*>(data) : 0;
    XFree(data);
    return window ? pidOfWindow(x, window) : -1;
}

unsigned long clientWindowOf(Display* x, qint64 pid, const QByteArray& title)
{
    const Atom clientList = XInternAtom(x, "_NET_CLIENT_LIST", False);
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, DefaultRootWindow(x), clientList, 0, 4096, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) != Success ||
        !data)
        return 0;
    const auto* windows = reinterpret_cast<const Window*>(data);
    Window found = 0;
    // The area is asked for only to skip windows that are not viewable; its value is dropped.
    for (unsigned long i = 0; i < count && !found; ++i)
        if (pidOfWindow(x, windows[i]) == pid && titleStartsWith(x, windows[i], title) &&
            areaOnScreen(x, windows[i]))
            found = windows[i];
    XFree(data);
    return found;
}

std::optional<ScreenRect> windowAreaOf(Display* x, qint64 pid, const QByteArray& title)
{
    const Window window = clientWindowOf(x, pid, title);
    return window ? areaOnScreen(x, window) : std::nullopt;
}

std::optional<ScreenRect> dockedWindowAreaOf(Display* x, qint64 pid, qint64 host)
{
    return findDocked(x, DefaultRootWindow(x), pid, host, false);
}

QList<Band> bandsOf(Display* x, const ScreenRect& rect, const std::function<bool(int, int, int)>& passes,
                    int atLeast)
{
    QList<Band> found;
    // An image of the root includes the windows over it, so the bands show what is visible there.
    // A rectangle reaching past the screen makes the request fail and gives an empty list.
    XImage* image = XGetImage(x, DefaultRootWindow(x), rect.x, rect.y, unsigned(rect.width),
                              unsigned(rect.height), AllPlanes, ZPixmap);
    if (!image)
        return found;
    bool inBand = false;
    for (int row = 0; row < rect.height; ++row) {
        int passing = 0;
        // Counting stops as soon as the row qualifies. With `atLeast` at 0 no pixel is tested and
        // the whole area is one band.
        for (int column = 0; column < rect.width && passing < atLeast; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            passing += passes(int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff)) ? 1 : 0;
        }
        const bool hit = passing >= atLeast;
        // A hit after a miss opens a band and each further hit moves its bottom, which is
        // inclusive: hits in rows 3 to 5 and 9 give {3, 5} and {9, 9}.
        if (hit && !inBand)
            found.append({row, row});
        if (hit)
            found.last().bottom = row;
        inBand = hit;
    }
    XDestroyImage(image);
    return found;
}

void ignoreXErrors()
{
    // The handler holds for the whole process and every connection in it; failed requests then
    // show only in their return values.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

void saveScreen(Display* x, const QString& name)
{
    const int width = DisplayWidth(x, DefaultScreen(x));
    const int height = DisplayHeight(x, DefaultScreen(x));
    XImage* image = XGetImage(x, DefaultRootWindow(x), 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image)
        return;
    QImage picture(width, height, QImage::Format_RGB32);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            picture.setPixel(column, row, QRgb(XGetPixel(image, column, row)) | 0xff000000u);
    XDestroyImage(image);
    picture.save(name + QStringLiteral(".png"));
    std::fprintf(stderr, "the screen: %s.png\n", qPrintable(QDir::current().filePath(name)));
}

} // namespace QuilletTest

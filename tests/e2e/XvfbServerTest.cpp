/*
 * Starts a private X server, maps a plain Xlib window on it and waits until the window is viewable
 * and then reported by the server object as active.
 */
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

using QuilletTest::XvfbServer;

TEST(XvfbServer, mapsAWindowThatBecomesActive)
{
    XvfbServer server;
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();

    Display* display = XOpenDisplay(server.display().toLatin1().constData());
    ASSERT_NE(display, nullptr);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 200, 100, 0, 0,
                                              WhitePixel(display, DefaultScreen(display)));
    XStoreName(display, window, "fixture window");
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    // Xlib queues requests on the client side; the flush sends the map request before the waiting
    // starts.
    XFlush(display);

    const bool mapped = XvfbServer::waitFor([&] {
        XWindowAttributes attributes{};
        // IsViewable also requires mapped ancestors, so IsUnviewable does not count.
        return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
    });
    EXPECT_TRUE(mapped);
    const bool active = XvfbServer::waitFor([&] { return server.activeWindow() == window; });
    EXPECT_TRUE(active) << "active window: " << server.activeWindow() << ", ours: " << window;

    XDestroyWindow(display, window);
    XCloseDisplay(display);
}

/*
 * Runs an X server and a window manager as child processes and watches them over an X connection
 * of its own. The order in start() matters: the server reports the display number it chose, the
 * connection is opened with that number, and openbox then gets an environment naming the display.
 * Waiting is done by polling through waitFor(), and openbox counts as ready once it has framed a
 * probe window.
 */
#include "XvfbServer.h"

#include <QElapsedTimer>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace QuilletTest {

// Keeps the Xlib types out of the header. The display stays null until startServer() has
// connected, so an object that was never started has nothing to close.
struct XvfbServer::Connection {
    Display* display = nullptr;
    ~Connection()
    {
        if (display)
            XCloseDisplay(display);
    }
};

namespace {

// The first window id held by a WINDOW property of the root window, or 0.
unsigned long rootWindowProperty(Display* display, const char* name)
{
    // False creates the atom if nobody has used the name yet; the property is then simply not
    // found and the answer is 0.
    const Atom property = XInternAtom(display, name, False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long window = 0;
    // Asks for one item. Xlib returns items of format 32 as an array of long, which is 8 bytes on
    // 64-bit Linux, hence the read through unsigned long.
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success
        && data && count == 1 && format == 32)
        window = *reinterpret_cast<unsigned long*>(data);
    // Xlib can allocate a buffer even when it returns no items, so this does not depend on the
    // checks above.
    if (data)
        XFree(data);
    return window;
}

// A managed window has been reparented into a frame by the window manager.
bool isManaged(Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return false;
    // The list of children is not used, but Xlib allocates it for the caller to free.
    if (children)
        XFree(children);
    return parent != root;
}

} // namespace

XvfbServer::XvfbServer() : m_connection(std::make_unique<Connection>()) {}

XvfbServer::~XvfbServer()
{
    // Closed while the server still runs: Xlib's default handler for a lost connection ends the
    // whole process. The window manager goes next, as it is a client of the server too.
    m_connection.reset();
    for (QProcess* process : {&m_windowManager, &m_server}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
        process->waitForFinished(5000);
    }
}

// Tests the condition at least once, even with a timeout of zero, and looks at the clock just
// between tests, so a slow condition can overrun the limit. It sleeps without running an event
// loop.
bool XvfbServer::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeout.count())
            return false;
        QThread::msleep(10);
    }
    return true;
}

bool XvfbServer::start(QString* error) { return startServer(error) && startWindowManager(error); }

bool XvfbServer::startServer(QString* error)
{
    // -displayfd makes the server choose a free display and write its number to stdout.
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), QStringLiteral("1280x800x24"),
                                            QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_server.waitForStarted(10000)) {
        *error = QStringLiteral("Xvfb does not start: ") + m_server.errorString();
        return false;
    }
    // The number may come in pieces, "1" and then "2" with a line end, so the line end alone tells
    // that it is complete. A server that exits ends the wait early, which is why the line end is
    // checked again afterwards.
    QByteArray number;
    const bool announced = waitFor([&] {
        m_server.waitForReadyRead(50);
        number += m_server.readAllStandardOutput();
        return number.contains('\n') || m_server.state() == QProcess::NotRunning;
    });
    if (!announced || !number.contains('\n')) {
        *error = QStringLiteral("Xvfb gave no display number: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
        return false;
    }
    m_display = u':' + QString::fromLatin1(number.trimmed());
    m_connection->display = XOpenDisplay(m_display.toLatin1().constData());
    if (!m_connection->display) {
        *error = QStringLiteral("cannot connect to ") + m_display;
        return false;
    }
    return true;
}

bool XvfbServer::startWindowManager(QString* error)
{
    // Needs m_display, so the server has to be up and its number known by now.
    m_windowManager.setProcessEnvironment(environment());
    m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_windowManager.setStandardOutputFile(QProcess::nullDevice());
    m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_windowManager.waitForStarted(10000)) {
        *error = QStringLiteral("openbox does not start: ") + m_windowManager.errorString();
        return false;
    }
    if (!waitFor([this] { return windowManagerIsRunning(); })) {
        *error = QStringLiteral("openbox did not take over the display");
        return false;
    }
    return true;
}

// Openbox announces itself before it handles map requests, and one sent in that gap is
// lost; so a probe window is mapped (again, if need be) until the manager takes it in.
bool XvfbServer::windowManagerIsRunning() const
{
    Display* display = m_connection->display;
    if (rootWindowProperty(display, "_NET_SUPPORTING_WM_CHECK") == 0)
        return false;
    const Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    bool managed = false;
    // One call can take about five seconds, 20 tries of 250 ms each.
    for (int attempt = 0; attempt < 20 && !managed; ++attempt) {
        XMapWindow(display, probe);
        XFlush(display);
        managed = waitFor([&] { return isManaged(display, probe); }, std::chrono::milliseconds(250));
        // Mapping a window that is already mapped does nothing, so it is unmapped to make the next
        // attempt a new request.
        if (!managed)
            XUnmapWindow(display, probe);
    }
    XDestroyWindow(display, probe);
    // Waits until the server has handled the destruction, so the probe no longer exists there when
    // the tests begin.
    XSync(display, False);
    return managed;
}

unsigned long XvfbServer::activeWindow() const
{
    return rootWindowProperty(m_connection->display, "_NET_ACTIVE_WINDOW");
}

QProcessEnvironment XvfbServer::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    // Without this a program that prefers Wayland could open its windows in the user's session
    // instead.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Replaces the offscreen platform that the test's own main may have set, which child programs
    // would otherwise inherit and so show no window here.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

} // namespace QuilletTest

#pragma once

#include <QProcess>
#include <QProcessEnvironment>

#include <functional>
#include <QString>

#include <chrono>
#include <memory>

namespace QuilletTest {

// A private X server (Xvfb on a free display) with the openbox window manager, for the
// end-to-end tests. Everything it started ends with it.
class XvfbServer {
public:
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts the server and the window manager and waits until both answer. On failure
    // `error` says why.
    bool start(QString* error);

    QString display() const { return m_display; }
    // The environment for programs that are to run on this server.
    QProcessEnvironment environment() const;

    // The window that the window manager says is active (0 when none).
    unsigned long activeWindow() const;
    // Waits until `condition` holds or `timeout` passes; true when it held.
    static bool waitFor(const std::function<bool()>& condition,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    bool startServer(QString* error);
    bool startWindowManager(QString* error);
    bool windowManagerIsRunning() const;

    struct Connection;
    QProcess m_server;
    QProcess m_windowManager;
    QString m_display;
    std::unique_ptr<Connection> m_connection;
};

} // namespace QuilletTest

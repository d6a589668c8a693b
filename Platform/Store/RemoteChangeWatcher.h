#pragma once

// Notices commits by other connections to the store file; private to the store.

#include <QObject>

#include <functional>
#include <memory>

namespace Platform {

class SqliteConnection;

class RemoteChangeWatcher {
public:
    // `changed` runs on the main thread after a commit by any other connection.
    RemoteChangeWatcher(std::shared_ptr<SqliteConnection> connection, QObject* guard, std::function<void()> changed);

    void check();

private:
    void schedule();

    std::shared_ptr<SqliteConnection> m_connection;
    QObject* m_guard;
    std::function<void()> m_changed;
    qint64 m_version = -1;
};

} // namespace Platform

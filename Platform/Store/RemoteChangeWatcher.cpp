#include "RemoteChangeWatcher.h"

#include "SqliteConnection.h"

#include "Platform/Dispatch.h"

namespace Platform {

namespace {

constexpr double pollInterval = 0.5;

} // namespace

RemoteChangeWatcher::RemoteChangeWatcher(std::shared_ptr<SqliteConnection> connection, QObject* guard,
                                         std::function<void()> changed)
    : m_connection(std::move(connection)), m_guard(guard), m_changed(std::move(changed))
{
    // data_version changes whenever another connection has committed; reading it costs
    // next to nothing, so polling is cheap.
    check();
    schedule();
}

void RemoteChangeWatcher::check()
{
    const auto version = m_connection->scalar(QStringLiteral("PRAGMA data_version"));
    if (!version)
        return;
    const qint64 current = version->toLongLong();
    const bool changed = m_version >= 0 && current != m_version;
    m_version = current;
    if (changed)
        m_changed();
}

void RemoteChangeWatcher::schedule()
{
    Dispatch::mainAfter(pollInterval, Guard(m_guard), [this] {
        check();
        schedule();
    });
}

} // namespace Platform

/*
 * Holds the last known state of the login item and signals when it changes. A switch writes the
 * entry and reads it back, while refresh just reads. startRefreshing begins a chain of delayed
 * steps, each of which refreshes and schedules the next, until stopRefreshing cancels the pending
 * one.
 */
#include "LaunchAtLoginModel.h"

#include "Platform/Log.h"
#include "Platform/LoginItem/LoginItem.h"

namespace Quillet {

LaunchAtLoginModel::LaunchAtLoginModel(Platform::LoginItem* loginItem, QObject* parent)
    : QObject(parent), m_loginItem(loginItem), m_enabled(loginItem && loginItem->isEnabled())
{
}

LaunchAtLoginModel::~LaunchAtLoginModel()
{
    m_nextRefresh.cancel();
}

QString LaunchAtLoginModel::caption() const
{
    if (m_enabled)
        return tr("Ensure that Quillet is running when you need it.");
    return tr("Ensure that Quillet is running when you need it. The app will launch in the background.");
}

// Signals even when the state stayed the same: after a failed write the user's check box has
// already flipped, and the signal is what sets it back and shows the error.
void LaunchAtLoginModel::setEnabled(bool enabled)
{
    if (!m_loginItem)
        return;
    const Platform::Status status = m_loginItem->setEnabled(enabled);
    m_lastError = status.ok ? QString() : status.error;
    if (!status.ok)
        Platform::Log::write(QStringLiteral("ERROR: #loginItem - ") + status.error);
    // The entry as it now is, whether the write worked or not.
    m_enabled = m_loginItem->isEnabled();
    emit changed();
}

void LaunchAtLoginModel::refresh()
{
    // Without a login item the state reads as off.
    const bool enabled = m_loginItem && m_loginItem->isEnabled();
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit changed();
}

void LaunchAtLoginModel::startRefreshing()
{
    // Dropping the pending step first keeps a repeated call from running two chains side by side.
    m_nextRefresh.cancel();
    m_refreshing = true;
    refresh();
    scheduleRefresh();
}

void LaunchAtLoginModel::stopRefreshing()
{
    m_refreshing = false;
    m_nextRefresh.cancel();
}

void LaunchAtLoginModel::scheduleRefresh()
{
    m_nextRefresh = Platform::Dispatch::mainAfter(refreshInterval, this, [this] {
        if (!m_refreshing)
            return;
        refresh();
        scheduleRefresh();
    });
}

} // namespace Quillet

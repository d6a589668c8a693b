#pragma once

#include "Platform/Dispatch.h"

#include <QObject>
#include <QString>

namespace Platform {
class LoginItem;
}

namespace Quillet {

// The launch-at-login row: the state is the autostart entry itself, read again while the
// settings window is in use, so that an entry removed by hand shows as off. Only the user's
// switch writes the entry.
class LaunchAtLoginModel : public QObject {
    Q_OBJECT
public:
    static constexpr double refreshInterval = 1.5;

    // `loginItem` may be null: the row then shows off and cannot be switched.
    explicit LaunchAtLoginModel(Platform::LoginItem* loginItem, QObject* parent = nullptr);
    ~LaunchAtLoginModel() override;

    bool isAvailable() const { return m_loginItem != nullptr; }
    bool isEnabled() const { return m_enabled; }
    QString caption() const;
    // Why the last switch failed; empty after a success.
    const QString& lastError() const { return m_lastError; }

    void setEnabled(bool enabled);
    // Reads the entry again; writes nothing.
    void refresh();
    // The periodic read while the window is active; at most one runs.
    void startRefreshing();
    void stopRefreshing();
    bool isRefreshing() const { return m_refreshing; }

signals:
    void changed();

private:
    void scheduleRefresh();

    Platform::LoginItem* m_loginItem;
    bool m_enabled = false;
    bool m_refreshing = false;
    QString m_lastError;
    Platform::StepHandle m_nextRefresh;
};

} // namespace Quillet

/*
 * Declares a notifier that remembers the id the server gave each accepted notice, so that later
 * signals can be matched to the caller's own identifier.
 */
#pragma once

#include "Notifier.h"

#include <QDBusConnection>
#include <QHash>

class QDBusPendingCallWatcher;

namespace Platform {

// Notifications through the org.freedesktop.Notifications service on the session bus.
class FreedesktopNotifier final : public Notifier {
    Q_OBJECT
public:
    explicit FreedesktopNotifier(QDBusConnection connection = QDBusConnection::sessionBus(),
                                 QObject* parent = nullptr);

    void post(const NotificationRequest& request, std::function<void(Status)> completion) override;
    void removeAllDelivered() override;

private slots:
    // The constructor connects both slots by their signature text, so a changed name or parameter
    // type must be changed there too.
    void onActionInvoked(uint id, const QString& action);
    void onNotificationClosed(uint id, uint reason);

private:
    void finish(std::function<void(Status)> completion, Status status);

    QDBusConnection m_connection;
    QHash<uint, QString> m_delivered; // notification id → request identifier
};

} // namespace Platform

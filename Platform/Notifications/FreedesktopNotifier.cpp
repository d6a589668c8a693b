/*
 * Sends notices to the desktop's notification service over D-Bus and translates its answers back.
 * post() makes an asynchronous Notify call; the reply carries the server's id, which m_delivered
 * maps to the caller's identifier. Later signals from the server bring only that id, so the table
 * decides whether a signal concerns this object and which request it belongs to. Results reach the
 * caller through finish(), which defers them with Dispatch::mainAsync.
 */
#include "FreedesktopNotifier.h"

#include "Platform/Dispatch.h"
#include "Platform/Log.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>

namespace Platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

} // namespace

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection connection, QObject* parent)
    : Notifier(parent), m_connection(std::move(connection))
{
    // Without a bus there is nothing to subscribe to; post() reports the missing connection to its
    // caller.
    if (!m_connection.isConnected())
        return;
    m_connection.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                         SLOT(onActionInvoked(uint, QString)));
    m_connection.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                         SLOT(onNotificationClosed(uint, uint)));
}

void FreedesktopNotifier::finish(std::function<void(Status)> completion, Status status)
{
    if (completion)
        Dispatch::mainAsync(this, [completion = std::move(completion), status] { completion(status); });
}

void FreedesktopNotifier::post(const NotificationRequest& request, std::function<void(Status)> completion)
{
    if (!m_connection.isConnected()) {
        finish(std::move(completion),
               Status::failure(QCoreApplication::translate("Platform",
                                                           "There is no D-Bus session bus, so no notice "
                                                           "can be shown: %1")
                                   .arg(m_connection.lastError().message())));
        return;
    }
    QStringList actions;
    // The service expects one flat list in which identifiers and titles alternate: the pair (open,
    // Show) becomes "open", "Show".
    for (const auto& [identifier, title] : request.actions)
        actions << identifier << title;
    QVariantMap hints;
    if (!QGuiApplication::desktopFileName().isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName());
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The 0 asks for a new notice instead of replacing one, the empty string names no icon, and -1
    // leaves the display time to the server.
    call << QGuiApplication::applicationDisplayName() << uint(0) << QString() << request.title << request.body
         << actions << hints << int(-1);
    // The watcher is a child of this object, so a reply that comes after its destruction calls
    // nothing.
    auto* watcher = new QDBusPendingCallWatcher(m_connection.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, identifier = request.identifier,
             completion = std::move(completion)](QDBusPendingCallWatcher* w) {
                const QDBusPendingReply<uint> reply = *w;
                w->deleteLater();
                if (reply.isError()) {
                    finish(completion, Status::failure(reply.error().message(), true));
                    return;
                }
                // The id is known only now, so signals can be matched to the request from here on.
                m_delivered.insert(reply.value(), identifier);
                finish(completion, Status::success());
            });
}

void FreedesktopNotifier::removeAllDelivered()
{
    for (auto it = m_delivered.cbegin(); it != m_delivered.cend(); ++it) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
        call << it.key();
        m_connection.asyncCall(call);
    }
    // Cleared without waiting for the server; the closing signals that follow find no entry, and
    // removing a missing key does nothing.
    m_delivered.clear();
}

void FreedesktopNotifier::onActionInvoked(uint id, const QString& action)
{
    const auto it = m_delivered.constFind(id);
    // The entry stays in the table after an action; it goes when the server reports the notice
    // closed.
    if (it != m_delivered.cend()) // other programs' notices are not ours to answer
        emit actionInvoked(*it, action);
}

void FreedesktopNotifier::onNotificationClosed(uint id, uint)
{
    m_delivered.remove(id);
}

} // namespace Platform

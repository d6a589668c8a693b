#pragma once

#include "Platform/Status.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <utility>

namespace Platform {

// One notice for the user's notification centre.
struct NotificationRequest {
    QString identifier; // the caller's name for it, handed back in answers
    QString title;
    QString body;
    QList<std::pair<QString, QString>> actions; // action identifier and its button title
};

// The desktop's notifications. Failures come back as values, never as a crash: there may be no
// notification service or no session bus at all.
class Notifier : public QObject {
    Q_OBJECT
public:
    // The action identifier of a click on the notice itself.
    static inline const QString DefaultAction = QStringLiteral("default");

    using QObject::QObject;
    // `completion` runs later on the main thread, once the notification centre took the notice
    // or refused it.
    virtual void post(const NotificationRequest& request, std::function<void(Status)> completion) = 0;
    // Takes every notice of this program that is still shown off the screen.
    virtual void removeAllDelivered() = 0;

signals:
    void actionInvoked(const QString& requestIdentifier, const QString& actionIdentifier);
};

} // namespace Platform

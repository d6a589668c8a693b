#pragma once

#include "Notifier.h"

namespace Platform {

// Notifications of unit tests: records the notices, answers at once (or with the failure it
// was given), and plays the user choosing an action.
class FakeNotifier final : public Notifier {
    Q_OBJECT
public:
    using Notifier::Notifier;

    void setFailure(Status failure) { m_failure = std::move(failure); }
    const QList<NotificationRequest>& shown() const { return m_shown; }
    int removals() const { return m_removals; }
    void chooseAction(const QString& requestIdentifier, const QString& actionIdentifier)
    {
        emit actionInvoked(requestIdentifier, actionIdentifier);
    }

    void post(const NotificationRequest& request, std::function<void(Status)> completion) override;
    void removeAllDelivered() override
    {
        ++m_removals;
        m_shown.clear();
    }

private:
    Status m_failure;
    QList<NotificationRequest> m_shown;
    int m_removals = 0;
};

} // namespace Platform

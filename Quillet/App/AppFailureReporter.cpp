/*
 * Keeps a record of each library failure and passes it to the user through a notification or the
 * presenter's dialogs.
 */
#include "AppFailureReporter.h"

#include "Platform/Notifications/Notifier.h"
#include "ShellPresenter.h"

#include <QCoreApplication>

namespace Quillet {

AppFailureReporter::AppFailureReporter(ShellPresenter& presenter, Platform::Notifier* notifier,
                                       QString storeFile)
    : m_presenter(presenter), m_notifier(notifier), m_storeFile(std::move(storeFile))
{
}

void AppFailureReporter::storeUnavailable(const QString& message)
{
    m_storeWasUnavailable = true;
    m_presenter.showStoreUnavailable(message, m_storeFile);
}

void AppFailureReporter::saveFailed(const QString& message)
{
    // Recorded before the quitting check, so lastSaveFailure() is right even when nothing is
    // shown.
    m_lastSaveFailure = message;
    if (m_quitting)
        return;
    if (!m_notifier) {
        m_presenter.showSaveFailed(message);
        return;
    }
    Platform::NotificationRequest request;
    request.identifier = QStringLiteral("save-failed");
    request.title = QCoreApplication::translate("AppFailureReporter", "Your changes could not be saved");
    request.body = message;
    // The callback captures the presenter and not this object, so it may run after the reporter is
    // gone; the presenter must outlive it.
    ShellPresenter* presenter = &m_presenter;
    m_notifier->post(request, [presenter, message](Platform::Status status) {
        if (!status)
            presenter->showSaveFailed(message);
    });
}

} // namespace Quillet

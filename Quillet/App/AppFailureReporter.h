#pragma once

#include "Quillet/Library/PersistenceFailureReporter.h"

#include <QPointer>
#include <QString>

namespace Platform {
class Notifier;
}

namespace Quillet {

class ShellPresenter;

// Tells the user of the library's failures: a failed save by a notification (a dialog when no
// notification can be shown), a library that cannot be opened by a dialog that names the file.
class AppFailureReporter final : public PersistenceFailureReporter {
public:
    // `notifier` may be null: dialogs only.
    AppFailureReporter(ShellPresenter& presenter, Platform::Notifier* notifier, QString storeFile);

    void storeUnavailable(const QString& message) override;
    void saveFailed(const QString& message) override;

    bool storeWasUnavailable() const { return m_storeWasUnavailable; }
    // What the last failed save reported.
    const QString& lastSaveFailure() const { return m_lastSaveFailure; }
    // While the program ends, failures are only logged: the quit decision has told the user.
    void setQuitting(bool quitting) { m_quitting = quitting; }

private:
    ShellPresenter& m_presenter;
    QPointer<Platform::Notifier> m_notifier;
    QString m_storeFile;
    QString m_lastSaveFailure;
    bool m_storeWasUnavailable = false;
    bool m_quitting = false;
};

} // namespace Quillet

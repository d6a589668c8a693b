#pragma once

#include "CrashReporterModel.h"
#include "CrashReporterView.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace Platform {
class Defaults;
}

namespace Quillet {


// After a crash: finds the reports that earlier runs left, asks through the consent window,
// and then sends them to the configured address (https; none is built in), or, without one,
// saves each with its description where the user can attach it. Declining removes them.
// Main thread.
class CrashReporterAC : public QObject {
    Q_OBJECT
public:
    struct Services {
        Platform::Defaults& defaults;
        QString folder;
        QUrl endpoint; // empty: reports are saved, not sent
        // A report was saved at this folder for the user (also when sending failed).
        std::function<void(const QString& folder)> saved;
    };

    explicit CrashReporterAC(Services services, QObject* parent = nullptr);
    ~CrashReporterAC() override;

    // Shows the consent window when reports wait; true when it did.
    bool startCrashReporting();
    CrashReporterView* window() const { return m_window; }
    const std::optional<QString>& crashUserProvidedDescription() const { return m_description; }

    // What the user answered.
    void userConfirmed(bool send, const QString& attachmentText);

    // Saves the report and its description side by side in a new folder under `folder`/saved.
    static QString saveReport(const QString& folder, const QString& report, const QString& attachmentText);

signals:
    // Every waiting report was sent, saved or removed.
    void finished();

private:
    void upload(const QString& report);
    void reportEnded(const QString& report, bool sent);

    Services m_services;
    std::unique_ptr<CrashReporterModel> m_model;
    QPointer<CrashReporterView> m_window;
    QNetworkAccessManager* m_network = nullptr;
    QStringList m_pending;
    std::optional<QString> m_description;
};

} // namespace Quillet

#pragma once

#include "Updater.h"

#include <QByteArray>
#include <QPointer>

class QNetworkAccessManager;
class QNetworkReply;

namespace Platform {

// Fetches the signed version manifest over HTTPS and compares its version with ours.
class HttpsUpdater final : public Updater {
    Q_OBJECT
public:
    struct Configuration {
        QUrl manifestUrl;      // https only
        QByteArray publicKey;  // raw Ed25519 key, 32 bytes
        QString currentVersion;
    };

    explicit HttpsUpdater(Configuration configuration, QObject* parent = nullptr);
    ~HttpsUpdater() override;

    // A configuration that can be checked: an https address and a key of the right size.
    static bool isUsable(const Configuration& configuration);

    bool canCheckForUpdates() const override;
    void checkForUpdatesInBackground() override { start(false); }
    void checkForUpdates() override { start(true); }

    int requestsStarted() const { return m_requestsStarted; }

private:
    void start(bool userInitiated);
    void finish(QNetworkReply* reply, bool userInitiated);
    void fail(const QString& message, bool userInitiated);

    Configuration m_configuration;
    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    int m_requestsStarted = 0;
};

} // namespace Platform

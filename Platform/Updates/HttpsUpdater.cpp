/*
 * Runs one update check at a time. start() requests the manifest, and the reply's finished signal
 * leads to finish(), which has UpdateManifest verify and parse the body and then compares
 * versions. Whether the user asked travels with the request and decides which outcomes are
 * signalled. A non-null m_reply marks a running check.
 */
#include "HttpsUpdater.h"

#include "Platform/Log.h"
#include "UpdateManifest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace Platform {

HttpsUpdater::HttpsUpdater(Configuration configuration, QObject* parent)
    : Updater(parent), m_configuration(std::move(configuration)), m_network(new QNetworkAccessManager(this))
{
}

HttpsUpdater::~HttpsUpdater()
{
    // A check cut short by the quit tells nothing: its end must not reach a half-gone updater.
    if (m_reply) {
        // abort() emits finished at once, so the disconnect has to come first.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

bool HttpsUpdater::isUsable(const Configuration& configuration)
{
    // The key is counted in raw bytes: hex or base64 text of the same key is longer and is
    // refused.
    return configuration.manifestUrl.isValid() && configuration.manifestUrl.scheme() == QLatin1String("https")
           && configuration.publicKey.size() == 32;
}

bool HttpsUpdater::canCheckForUpdates() const { return isUsable(m_configuration) && !m_reply; }

void HttpsUpdater::start(bool userInitiated)
{
    if (!canCheckForUpdates())
        return;
    QNetworkRequest request(m_configuration.manifestUrl);
    // Never to a plain-text address, whatever a server answers.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Milliseconds without any data before the transfer is aborted.
    request.setTransferTimeout(30'000);
    ++m_requestsStarted;
    m_reply = m_network->get(request);
    QNetworkReply* reply = m_reply;
    // Stops an oversized answer while it still arrives; the abort leads to finish() with an error,
    // like any failed request.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > UpdateManifest::maximumSize)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, userInitiated] { finish(reply, userInitiated); });
    // Sent after m_reply is set, so a listener that asks canCheckForUpdates() gets the same
    // answer.
    emit canCheckForUpdatesChanged(false);
}

void HttpsUpdater::finish(QNetworkReply* reply, bool userInitiated)
{
    // Deletion is deferred because this runs inside a signal of the reply itself.
    reply->deleteLater();
    // Cleared before the signal, so a listener may start the next check at once; the rest of this
    // function uses only its own `reply`.
    m_reply = nullptr;
    emit canCheckForUpdatesChanged(canCheckForUpdates());
    if (reply->error() != QNetworkReply::NoError) {
        fail(reply->errorString(), userInitiated);
        return;
    }
    const UpdateManifest::Result result = UpdateManifest::read(reply->readAll(), m_configuration.publicKey);
    if (!result.manifest) {
        fail(result.error, userInitiated);
        return;
    }
    if (UpdateManifest::compareVersions(result.manifest->version, m_configuration.currentVersion) > 0)
        emit updateAvailable(result.manifest->version, result.manifest->link, userInitiated);
    else if (userInitiated)
        emit upToDate(m_configuration.currentVersion);
}

void HttpsUpdater::fail(const QString& message, bool userInitiated)
{
    Log::write(QStringLiteral("WARNING: #upd8chk - The update check failed: ") + message);
    if (userInitiated)
        emit checkFailed(message);
}

} // namespace Platform

/*
 * Finds the local Syncthing configuration, reduces it to an address, a key, folder paths and
 * device ids, and uses these to call its REST interface. find hands each candidate file to parse,
 * which gives a configuration only when the key is present and localAddress accepts the interface.
 * SyncEngineShare keeps that configuration and builds its calls through request; the answers
 * arrive later as signals, so the event loop has to run. A successful share also updates the kept
 * folder list, which shares reads.
 */
#include "SyncEngineShare.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QUuid>
#include <QXmlStreamReader>

namespace Quillet {

namespace {

constexpr qint64 maxConfigBytes = 16 * 1024 * 1024;
constexpr int requestTimeoutMs = 10000;

QString stateHome()
{
    // A variable that is set but empty counts as unset.
    const QString set = qEnvironmentVariable("XDG_STATE_HOME");
    return set.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/state") : set;
}

// The interface's address as this program may use it: on this machine, over HTTP(S).
std::optional<QUrl> localAddress(const QString& address, bool tls)
{
    // A Unix socket has no host and port to make an HTTP address from.
    if (address.isEmpty() || address.startsWith(u"unix"))
        return std::nullopt;
    QUrl url(QStringLiteral("%1://%2").arg(tls ? u"https" : u"http", address));
    const QString host = url.host();
    const QHostAddress ip(host);
    // Listening everywhere: reached here on the loopback address.
    if (host == u"0.0.0.0" || host == u"::")
        url.setHost(QStringLiteral("127.0.0.1"));
    else if (host != u"localhost" && !ip.isLoopback())
        return std::nullopt;
    if (!url.isValid() || url.port() <= 0)
        return std::nullopt;
    return url;
}

QString canonical(const QString& path)
{
    // canonicalFilePath resolves symbolic links but is empty for a path that does not exist; the
    // cleaned path then stands in, so such folders can still be compared.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(path) : resolved;
}

} // namespace

std::optional<SyncEngineConfig> SyncEngineConfig::find()
{
    const QStringList candidates{
        stateHome() + QStringLiteral("/syncthing/config.xml"),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/syncthing/config.xml")};
    // A file that is missing, too large or refused by parse does not end the search; the next
    // candidate gets its turn.
    for (const QString& path : candidates) {
        QFile file(path);
        if (file.size() > maxConfigBytes || !file.open(QIODevice::ReadOnly))
            continue;
        if (std::optional<SyncEngineConfig> config = parse(file.readAll()))
            return config;
    }
    return std::nullopt;
}

std::optional<SyncEngineConfig> SyncEngineConfig::parse(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    SyncEngineConfig config;
    QString address;
    bool tls = false;
    // Devices have address elements too, so address and apikey count only between the start and
    // end of gui.
    bool inGui = false;
    bool sawRoot = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement && reader.name() == u"gui")
            inGui = false;
        if (token != QXmlStreamReader::StartElement)
            continue;
        const auto name = reader.name();
        if (reader.qualifiedName() == u"configuration" && !sawRoot) {
            sawRoot = true;
        } else if (name == u"folder" && !inGui) {
            config.folderPaths.append(reader.attributes().value(QLatin1StringView("path")).toString());
        } else if (name == u"device" && reader.attributes().hasAttribute(QLatin1StringView("id"))) {
            const QString id = reader.attributes().value(QLatin1StringView("id")).toString();
            // A device is listed at the top level and again inside each folder shared with it, so
            // the ids repeat.
            if (!config.deviceIds.contains(id))
                config.deviceIds.append(id);
        } else if (name == u"gui") {
            inGui = true;
            tls = reader.attributes().value(QLatin1StringView("tls")) == u"true";
        } else if (inGui && name == u"address") {
            address = reader.readElementText().trimmed();
        } else if (inGui && name == u"apikey") {
            config.apiKey = reader.readElementText().trimmed().toUtf8();
        }
    }
    // Checked after the whole file is read: a truncated file ends in a reader error and gives
    // nothing, even if the key and folders were already found.
    if (reader.hasError() || !sawRoot || config.apiKey.isEmpty())
        return std::nullopt;
    const std::optional<QUrl> url = localAddress(address, tls);
    if (!url)
        return std::nullopt;
    config.address = *url;
    return config;
}

bool SyncEngineConfig::shares(const QString& path) const
{
    const QString wanted = canonical(path);
    for (const QString& shared : folderPaths) {
        // Only a leading "~/" is expanded: "~/Notes" loses its first character and becomes the
        // home path plus "/Notes".
        QString expanded = shared;
        if (expanded.startsWith(u"~/"))
            expanded = QDir::homePath() + expanded.mid(1);
        if (canonical(expanded) == wanted)
            return true;
    }
    return false;
}

SyncEngineShare::SyncEngineShare(SyncEngineConfig config, QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_network(new QNetworkAccessManager(this))
{
    // The key goes to this machine's interface alone: through no proxy, after no redirect.
    m_network->setProxy(QNetworkProxy::NoProxy);
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

SyncEngineShare::~SyncEngineShare() = default;

QNetworkRequest SyncEngineShare::request(const QString& path) const
{
    QUrl url = m_config.address;
    url.setPath(path);
    QNetworkRequest request(url);
    request.setRawHeader("X-API-Key", m_config.apiKey);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // A stalled transfer is aborted and still ends in finished, so the caller gets an answer
    // instead of waiting on.
    request.setTransferTimeout(requestTimeoutMs);
    return request;
}

void SyncEngineShare::probe()
{
    QNetworkReply* reply = m_network->get(request(QStringLiteral("/rest/system/ping")));
    // With this as the context, the handler does not run once the object is gone. The reply is
    // still emitting here, hence deleteLater and not delete.
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        // The pong is required as well as a reply without error, so another program answering on
        // that port is not taken for Syncthing. An answer cut off at 4096 bytes does not parse and
        // counts as not running.
        const QJsonObject answer = QJsonDocument::fromJson(reply->read(4096)).object();
        emit running(reply->error() == QNetworkReply::NoError && answer.value(u"ping").toString() == u"pong");
    });
}

void SyncEngineShare::share(const QString& path, const QString& label)
{
    QJsonArray devices;
    for (const QString& device : std::as_const(m_config.deviceIds))
        devices.append(QJsonObject{{QStringLiteral("deviceID"), device}});
    // The id is "quillet-" plus ten hex digits, new on each call, so sharing one path twice asks
    // for two folders; shares tells beforehand whether the path is already listed.
    const QString id = QStringLiteral("quillet-") + QUuid::createUuid().toString(QUuid::Id128).left(10);
    const QJsonObject folder{{QStringLiteral("id"), id},
                             {QStringLiteral("label"), label},
                             {QStringLiteral("path"), path},
                             {QStringLiteral("type"), QStringLiteral("sendreceive")},
                             {QStringLiteral("devices"), devices}};
    QNetworkReply* reply = m_network->put(request(QStringLiteral("/rest/config/folders/") + id),
                                          QJsonDocument(folder).toJson(QJsonDocument::Compact));
    connect(reply, &QNetworkReply::finished, this, [this, reply, path] {
        reply->deleteLater();
        // Without an HTTP response the attribute is empty and the status 0, which makes the
        // message below use the network error text.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Redirects are not followed, so a 3xx reply can finish without a network error; the
        // status range turns it into a failure.
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300) {
            // Added before the signal, so a receiver that calls shares already sees the new
            // folder.
            m_config.folderPaths.append(path);
            emit shared(true, tr("The folder is shared in Syncthing with the devices it knows."));
            return;
        }
        // The error names the address and status, never the key.
        emit shared(false, tr("Syncthing did not share the folder (%1).")
                               .arg(status > 0 ? tr("status %1").arg(status) : reply->errorString()));
    });
}

} // namespace Quillet

#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;

namespace Quillet {

// What the settings need of a Syncthing on this machine, read from its configuration file: where
// its REST interface listens (on this machine only), its key, the folders it shares already and
// the devices it knows.
struct SyncEngineConfig {
    QUrl address;
    QByteArray apiKey; // never logged, never shown
    QStringList folderPaths;
    QStringList deviceIds;

    // The configuration in the standard places ($XDG_STATE_HOME/syncthing, then
    // $XDG_CONFIG_HOME/syncthing), when one can be used.
    static std::optional<SyncEngineConfig> find();
    // Nothing for a file that is not such a configuration, has no key, or whose interface does
    // not listen on this machine (the key must never leave it).
    static std::optional<SyncEngineConfig> parse(const QByteArray& xml);
    bool shares(const QString& path) const;
};

// Asks the local Syncthing, through its REST interface, whether it runs and to share a folder with
// the devices it knows.
class SyncEngineShare : public QObject {
    Q_OBJECT
public:
    explicit SyncEngineShare(SyncEngineConfig config, QObject* parent = nullptr);
    ~SyncEngineShare() override;

    const SyncEngineConfig& config() const { return m_config; }
    // Answers through `running`.
    void probe();
    // Adds the folder to the engine's configuration; answers through `shared`.
    void share(const QString& path, const QString& label);

signals:
    void running(bool isRunning);
    void shared(bool ok, const QString& message);

private:
    QNetworkRequest request(const QString& path) const;

    SyncEngineConfig m_config;
    QNetworkAccessManager* m_network;
};

} // namespace Quillet

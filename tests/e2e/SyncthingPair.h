#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <array>
#include <memory>
#include <optional>

namespace QuilletTest {

// Two Syncthing instances on the loopback interface that replicate one folder between them,
// as two machines of one user would. Each has a home of its own, knows the other through its
// configuration, listens and answers its REST interface on 127.0.0.1 only, and has discovery,
// relays, NAT traversal, usage and crash reporting and upgrades switched off, so nothing goes
// anywhere but the loopback interface. Everything it starts ends with it, also when the test
// process dies.
class SyncthingPair {
public:
    SyncthingPair();
    ~SyncthingPair();
    SyncthingPair(const SyncthingPair&) = delete;
    SyncthingPair& operator=(const SyncthingPair&) = delete;

    // Makes both homes, starts both instances and waits until they are connected and their
    // folders idle. On failure `error` says why (the instances' output included).
    bool start(QString* error);
    void stop();

    // The replicated folder of side 0 or 1.
    QString folder(int side) const;
    // Both sides idle, needing nothing, each having all of the other's folder.
    bool isInSync() const;
    // A GET of the side's REST interface; none when it does not answer.
    std::optional<QJsonObject> get(int side, const QString& pathAndQuery) const;
    QString deviceId(int side) const;
    QString listenAddress(int side) const;
    // What the instances printed so far (for a failed test's report).
    QString output() const;

    static constexpr const char* folderId = "quillet-library";

private:
    struct Instance {
        QString name;
        QString root;
        QString home;
        QString folder;
        QString deviceId;
        QString apiKey;
        quint16 guiPort = 0;
        quint16 listenPort = 0;
        std::unique_ptr<QProcess> process;
    };
    bool makeHome(Instance& instance, QString* error);
    bool writeConfig(const Instance& self, const Instance& peer, QString* error) const;
    bool launch(Instance& instance, QString* error);
    bool isReady(int side) const;
    std::optional<QString> failure(int side);
    bool attempt(QString* error);
    void stop(Instance& instance);

    QTemporaryDir m_root;
    std::array<Instance, 2> m_instances;
};

} // namespace QuilletTest

#pragma once

#include <QObject>
#include <QStringList>

class QLocalSocket;
class QSocketNotifier;

namespace Quillet {

// One program per user. The first start takes a lock file beside the socket and holds it for
// its life, then listens on a local socket in the private runtime folder; a later start finds
// the lock taken and hands its files (or a reopen) to the holder. Only peers of the same user
// are heard, a message is bounded in size, and its files pass OpenedFiles.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maximumMessageSize = 256 * 1024;
    // Later starts heard at once; more wait in the socket's backlog.
    static constexpr int maximumPeers = 32;

    enum class Role {
        Running,    // this start is the one program (also when there is no private runtime folder)
        HandedOver, // the running program got the files
        Unanswered, // another start holds the lock but did not take the files in time
    };

    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // "$XDG_RUNTIME_DIR/Quillet/quillet.socket"; empty when there is no private runtime folder.
    static QString defaultSocketPath();

    // Takes the lock and listens, or gives the files (none: a reopen) to the start that holds
    // the lock, waiting up to `timeoutMs` for it to listen.
    Role claim(const QStringList& absolutePaths, int timeoutMs = 10000);
    // From now on the messages of later starts are read; until then they wait in the socket.
    void acceptLaterStarts();

signals:
    void reopenRequested();
    void filesOpened(const QStringList& paths);

private:
    enum class Lock { Taken, HeldByAnother, Unavailable };
    Lock takeLock();
    bool handOver(const QStringList& absolutePaths, int timeoutMs) const;
    enum class Listening { Yes, AnotherListens, Failed };
    Listening listen();
    void accept();
    void pauseAccepting(double seconds);
    void updateNotifier();
    void adopt(qintptr descriptor);
    void read(QLocalSocket* socket);
    void handle(const QByteArray& message);

    QString m_socketPath;
    int m_lock = -1;
    int m_listener = -1;
    QSocketNotifier* m_notifier = nullptr;
    int m_peers = 0;
    bool m_accepting = false;
    bool m_paused = false;
    bool m_acceptFailing = false;
};

} // namespace Quillet

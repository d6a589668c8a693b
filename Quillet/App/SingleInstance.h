#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace Quillet {

// One program per user: the first start listens on a local socket in the private runtime
// folder; a later start hands its files (or a reopen) to it and exits. Only peers of the same
// user are heard, a message is bounded in size, and its files pass OpenedFiles.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maximumMessageSize = 256 * 1024;

    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // "$XDG_RUNTIME_DIR/Quillet/quillet.socket"; empty when there is no private runtime folder.
    static QString defaultSocketPath();

    // When another start listens, gives it the files (none: a reopen) and answers true.
    bool handOver(const QStringList& absolutePaths, int timeoutMs = 2000) const;
    // Listens for later starts; a socket left behind by an ended program is replaced.
    bool listen();

signals:
    void reopenRequested();
    void filesOpened(const QStringList& paths);

private:
    void accept();
    void read(QLocalSocket* socket);
    void handle(const QByteArray& message);

    QString m_socketPath;
    QLocalServer* m_server = nullptr;
};

} // namespace Quillet

#include "SingleInstance.h"

#include "OpenedFiles.h"
#include "Platform/Dispatch.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <sys/socket.h>
#include <unistd.h>

namespace Quillet {

namespace {

constexpr double readTimeout = 5.0;

bool peerIsThisUser(qintptr descriptor)
{
    struct ucred credentials = {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), m_socketPath(std::move(socketPath))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath()
{
    const QString folder = Platform::Paths::runtimeFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("quillet.socket"));
}

bool SingleInstance::handOver(const QStringList& absolutePaths, int timeoutMs) const
{
    if (m_socketPath.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QJsonObject message;
    if (absolutePaths.isEmpty())
        message.insert(QStringLiteral("reopen"), true);
    else
        message.insert(QStringLiteral("files"), QJsonArray::fromStringList(absolutePaths));
    socket.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstance::listen()
{
    if (m_socketPath.isEmpty())
        return false;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    if (m_server->listen(m_socketPath))
        return true;
    // Nobody answered on it (handOver came first), so it is left over from an ended run.
    QLocalServer::removeServer(m_socketPath);
    if (m_server->listen(m_socketPath))
        return true;
    Platform::Log::write(QStringLiteral("WARNING: #sglinst - Cannot listen for later starts: ") +
                         m_server->errorString());
    return false;
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket->socketDescriptor())) {
            Platform::Log::write(QStringLiteral("WARNING: #sglpeer - Refused a start of another user."));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        Platform::Dispatch::mainAfter(readTimeout, socket, [socket] { socket->abort(); });
        read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket)
{
    if (socket->bytesAvailable() > maximumMessageSize) {
        Platform::Log::write(
            QStringLiteral("WARNING: #sglsize - Refused an oversized message of a later start."));
        socket->abort();
        return;
    }
    if (!socket->canReadLine())
        return;
    const QByteArray line = socket->readLine(maximumMessageSize);
    socket->disconnectFromServer();
    handle(line);
}

void SingleInstance::handle(const QByteArray& message)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(message, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        Platform::Log::write(
            QStringLiteral("WARNING: #sglmsg - Ignored an unreadable message of a later start."));
        return;
    }
    const QJsonObject object = document.object();
    QStringList paths;
    for (const QJsonValue& value : object.value(QStringLiteral("files")).toArray())
        if (value.isString())
            paths.append(value.toString());
    if (paths.isEmpty()) {
        emit reopenRequested();
        return;
    }
    const QStringList kept = OpenedFiles::accepted(paths);
    if (!kept.isEmpty())
        emit filesOpened(kept);
}

} // namespace Quillet

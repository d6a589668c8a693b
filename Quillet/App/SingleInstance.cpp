/*
 * Lets one start run and turns later starts into messages to it. A start tries for a file lock;
 * the winner binds a local socket, and a loser connects to it and sends one line of JSON. In the
 * winner, connections wait in the backlog until acceptLaterStarts(); each then passes a uid check,
 * a bounded read and a parse, and may end as a signal. The lock decides who may remove a leftover
 * socket file, so it is taken before the socket is touched and released after it.
 */
#include "SingleInstance.h"

#include "OpenedFiles.h"
#include "Platform/Dispatch.h"
#include "Platform/Log.h"
#include "Platform/Paths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace Quillet {

namespace {

// Seconds a connection may live after it is adopted; without this limit silent peers could fill
// all maximumPeers places for good.
constexpr double readTimeout = 5.0;
constexpr double acceptRetryDelay = 0.2;
constexpr int backlog = 64;
constexpr unsigned long handOverRetryMs = 10;

// The kernel reports the uid the peer had when it connected, so nothing the peer sends matters
// here. A failed query counts as another user.
bool peerIsThisUser(int descriptor)
{
    struct ucred credentials = {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

// False when the path does not fit. Its size must stay below the array's, so that the zeroed
// address keeps a null after the copied bytes: of the 108 bytes on Linux, a path may use 107.
bool socketAddress(const QString& path, sockaddr_un& address)
{
    const QByteArray native = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (native.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    return true;
}

// A listening socket on `path`, or -1 with errno set (EADDRINUSE: the file exists).
int bindListener(const sockaddr_un& address)
{
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0)
        return -1;
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(descriptor, backlog) == 0)
        return descriptor;
    // close() may overwrite errno, and listen() decides by EADDRINUSE whether to probe and try
    // again.
    const int error = errno;
    ::close(descriptor);
    errno = error;
    return -1;
}

// Whether a program listens on the socket file at `address`. Only a refused connection
// proves that nobody does; any other failure leaves the file alone.
enum class Probe { Listening, Refused, Unknown };
Probe probe(const sockaddr_un& address)
{
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0)
        return Probe::Unknown;
    const int result = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int error = errno;
    ::close(descriptor);
    // EAGAIN from a non-blocking connect to a local socket means a full backlog, and a backlog
    // needs a listener.
    if (result == 0 || error == EAGAIN || error == EINPROGRESS)
        return Probe::Listening;
    return error == ECONNREFUSED ? Probe::Refused : Probe::Unknown;
}

bool acceptMayRetry(int error)
{
    return error == EINTR || error == ECONNABORTED || error == EPROTO;
}

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), m_socketPath(std::move(socketPath))
{
}

// The lock goes last: if it went first, a new start could bind its own socket file and this
// destructor would then remove it.
SingleInstance::~SingleInstance()
{
    if (m_listener >= 0) {
        // The socket file is ours while the lock is: no later start removes it.
        QFile::remove(m_socketPath);
        ::close(m_listener);
    }
    if (m_lock >= 0)
        ::close(m_lock);
}

QString SingleInstance::defaultSocketPath()
{
    const QString folder = Platform::Paths::runtimeFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("quillet.socket"));
}

// Each round tries the lock anew, so when the holder ends while this start waits, this start can
// take over instead of reporting Unanswered. The body runs once even with a timeout of 0.
SingleInstance::Role SingleInstance::claim(const QStringList& absolutePaths, int timeoutMs)
{
    if (m_socketPath.isEmpty())
        return Role::Running;
    const QDeadlineTimer deadline(timeoutMs);
    do {
        switch (takeLock()) {
        case Lock::Unavailable:
            return Role::Running; // logged; this start runs alone
        case Lock::Taken:
            if (listen() != Listening::AnotherListens)
                return Role::Running; // a failure to listen was logged; this start runs alone
            // A program that holds no lock (an older version) listens: it gets the files.
            ::close(m_lock);
            m_lock = -1;
            return handOver(absolutePaths, int(deadline.remainingTime())) ? Role::HandedOver
                                                                          : Role::Unanswered;
        case Lock::HeldByAnother:
            break;
        }
        // The holder of the lock may still be starting to listen.
        if (handOver(absolutePaths, int(qMax<qint64>(deadline.remainingTime(), 1))))
            return Role::HandedOver;
        QThread::msleep(handOverRetryMs);
    } while (!deadline.hasExpired());
    Platform::Log::write(
        QStringLiteral("WARNING: #sglwait - Another start runs but did not answer; this start ends."));
    return Role::Unanswered;
}

// The flock counts, not the file: the lock file stays on disk and says nothing about a running
// program. O_CLOEXEC keeps programs executed from here from holding the lock on.
SingleInstance::Lock SingleInstance::takeLock()
{
    const QByteArray path = QFile::encodeName(m_socketPath + QStringLiteral(".lock"));
    const int descriptor = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        Platform::Log::write(QStringLiteral("WARNING: #sglinst - Cannot make the instance lock: ") +
                             QString::fromLocal8Bit(::strerror(errno)));
        return Lock::Unavailable;
    }
    // Held for this object's life; the system lets it go when the program ends in any way.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(descriptor);
        if (error == EWOULDBLOCK)
            return Lock::HeldByAnother;
        Platform::Log::write(QStringLiteral("WARNING: #sglinst - Cannot take the instance lock: ") +
                             QString::fromLocal8Bit(::strerror(error)));
        return Lock::Unavailable;
    }
    m_lock = descriptor;
    return Lock::Taken;
}

SingleInstance::Listening SingleInstance::listen()
{
    sockaddr_un address;
    if (!socketAddress(m_socketPath, address)) {
        Platform::Log::write(QStringLiteral("WARNING: #sglinst - The socket path is too long to listen."));
        return Listening::Failed;
    }
    int descriptor = bindListener(address);
    // At most four binds in all. For a file left by an ended run, the first bind fails with
    // EADDRINUSE, the probe is refused, the file is removed and the second bind can succeed. An
    // Unknown probe keeps the file and just tries again.
    for (int attempt = 0; descriptor < 0 && errno == EADDRINUSE && attempt < 3; ++attempt) {
        const Probe found = probe(address);
        if (found == Probe::Listening)
            return Listening::AnotherListens;
        // Refused: left over from an ended run. The lock keeps any other start from doing this.
        if (found == Probe::Refused)
            QFile::remove(m_socketPath);
        descriptor = bindListener(address);
    }
    if (descriptor < 0) {
        Platform::Log::write(QStringLiteral("WARNING: #sglinst - Cannot listen for later starts: ") +
                             QString::fromLocal8Bit(::strerror(errno)));
        return Listening::Failed;
    }
    m_listener = descriptor;
    m_notifier = new QSocketNotifier(qintptr(descriptor), QSocketNotifier::Read, this);
    m_notifier->setEnabled(false);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::accept);
    return Listening::Yes;
}

void SingleInstance::acceptLaterStarts()
{
    m_accepting = true;
    updateNotifier();
}

// Both flags meet here, so the end of a pause cannot start accepting before acceptLaterStarts().
// Without a listener there is no notifier to switch.
void SingleInstance::updateNotifier()
{
    if (m_notifier)
        m_notifier->setEnabled(m_accepting && !m_paused);
}

void SingleInstance::accept()
{
    while (m_peers < maximumPeers) {
        const int descriptor = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor >= 0) {
            m_acceptFailing = false;
            adopt(descriptor);
            continue;
        }
        const int error = errno;
        if (acceptMayRetry(error))
            continue;
        if (error != EAGAIN && error != EWOULDBLOCK) {
            // Out of descriptors or memory: the socket stays; later starts wait in the backlog.
            if (!std::exchange(m_acceptFailing, true))
                Platform::Log::write(QStringLiteral("WARNING: #sglaccept - Cannot take a later start now: ") +
                                     QString::fromLocal8Bit(::strerror(error)));
            // The waiting connection keeps the listener readable, so an enabled notifier would
            // fire again and again while the error lasts.
            pauseAccepting(acceptRetryDelay);
        }
        return;
    }
    pauseAccepting(0); // until a peer is done
}

// With 0 seconds no timer is set: the pause then lasts until the destroyed handler in adopt() sees
// a free place.
void SingleInstance::pauseAccepting(double seconds)
{
    m_paused = true;
    updateNotifier();
    if (seconds <= 0)
        return;
    Platform::Dispatch::mainAfter(seconds, this, [this] {
        m_paused = false;
        updateNotifier();
    });
}

void SingleInstance::adopt(qintptr descriptor)
{
    if (!peerIsThisUser(int(descriptor))) {
        Platform::Log::write(QStringLiteral("WARNING: #sglpeer - Refused a start of another user."));
        ::close(int(descriptor));
        return;
    }
    auto* socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(int(descriptor));
        delete socket;
        return;
    }
    // Counted until the object is destroyed, not merely disconnected. At 32 peers accepting
    // pauses; the first to go makes it 31 and turns the notifier on again.
    ++m_peers;
    connect(socket, &QObject::destroyed, this, [this] {
        --m_peers;
        if (m_paused && m_peers < maximumPeers) {
            m_paused = false;
            updateNotifier();
        }
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
    Platform::Dispatch::mainAfter(readTimeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    read(socket);
}

// True means the whole line was written, not that the holder acted on it; no answer comes back.
// timeoutMs bounds each wait on its own, so the call as a whole can take longer.
bool SingleInstance::handOver(const QStringList& absolutePaths, int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QJsonObject message;
    if (absolutePaths.isEmpty())
        message.insert(QStringLiteral("reopen"), true);
    else
        message.insert(QStringLiteral("files"), QJsonArray::fromStringList(absolutePaths));
    // The newline marks the end for read(). Compact JSON holds no other, since a line break inside
    // a path is written as an escape. One file gives {"files":["/tmp/a"]}, none gives
    // {"reopen":true}.
    socket.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(timeoutMs))
            return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

void SingleInstance::read(QLocalSocket* socket)
{
    // Checked before looking for the newline, so a line that never ends cannot grow without limit:
    // 262144 bytes pass, 262145 end the connection.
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
    // The reopen key itself is not looked at: {"reopen":true}, {} and {"files":[7]} all count as a
    // reopen, since none has a string under files.
    if (paths.isEmpty()) {
        emit reopenRequested();
        return;
    }
    // When none of the named files is accepted, nothing is emitted, not even a reopen.
    const QStringList kept = OpenedFiles::accepted(paths);
    if (!kept.isEmpty())
        emit filesOpened(kept);
}

} // namespace Quillet

/*
 * Runs two syncthing processes as a pair that replicates one folder. start() makes each home once,
 * then tries up to three times to pick ports, write both configurations, launch both engines and
 * poll their REST interface until they are connected and idle. A retry keeps the homes but takes
 * new ports, and stop() must run in between to end what the failed attempt launched. The two
 * Instance records carry paths, ids, keys and ports from step to step, and get() reads its port
 * and key from them.
 */
#include "SyncthingPair.h"

#include "tests/support/XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace QuilletTest {

namespace {

// Bounds the polling of one attempt, not of start() as a whole: three attempts may poll for 3 × 60
// = 180 seconds.
constexpr auto startTimeout = std::chrono::seconds(60);
constexpr int attempts = 3;

// Free ports on the loopback interface, all held at once so they differ. Another test may take
// one before the instance binds it; the instance then fails to listen and the pair starts again
// on other ports.
QList<quint16> freePorts(int count)
{
    QList<int> sockets;
    QList<quint16> ports;
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed port asks the kernel to choose a free one, which getsockname() then reads
        // back.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            if (fd >= 0)
                ::close(fd);
            // A failed socket is skipped, not retried, so the list can be shorter than count;
            // attempt() checks its size before indexing.
            continue;
        }
        sockets.append(fd);
        ports.append(ntohs(address.sin_port));
    }
    for (const int fd : sockets)
        ::close(fd);
    return ports;
}

QString randomKey()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString key;
    // sizeof counts the terminating NUL, so 63 bytes give bounded(62), an index from 0 to 61 that
    // never picks the NUL.
    for (int i = 0; i < 32; ++i)
        key += QChar::fromLatin1(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet) - 1)]);
    return key;
}

// The instances' environment: their home is their HOME, nothing may upgrade or restart itself,
// and no monitor process forks the engine (a child that the test could not end with it).
QProcessEnvironment environmentFor(const QString& root)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), root);
    // These would take precedence over HOME and could lead an instance to the directories of the
    // user running the tests.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        environment.remove(QString::fromLatin1(name));
    for (const char* name : {"STNOUPGRADE", "STNORESTART", "STNODEFAULTFOLDER", "STMONITORED"})
        environment.insert(QString::fromLatin1(name), QStringLiteral("1"));
    return environment;
}

// Ends with the test process, even when that one is killed or crashes.
void endWithParent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

QString xmlEscaped(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

SyncthingPair::SyncthingPair()
{
    // The names become directories under m_root, so they must differ, and they go into the XML
    // unescaped, so they must stay free of markup characters.
    m_instances[0].name = QStringLiteral("left");
    m_instances[1].name = QStringLiteral("right");
}

// Ends the engines before m_root is destroyed and its directory removed. QProcess's own destructor
// would kill them without a chance to shut down.
SyncthingPair::~SyncthingPair() { stop(); }

QString SyncthingPair::folder(int side) const { return m_instances[size_t(side)].folder; }
QString SyncthingPair::deviceId(int side) const { return m_instances[size_t(side)].deviceId; }
QString SyncthingPair::listenAddress(int side) const
{
    return QStringLiteral("tcp://127.0.0.1:%1").arg(m_instances[size_t(side)].listenPort);
}

bool SyncthingPair::start(QString* error)
{
    if (!m_root.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    for (Instance& instance : m_instances)
        if (!makeHome(instance, error))
            return false;
    for (int i = 0; i < attempts; ++i) {
        if (attempt(error))
            return true;
        std::fprintf(stderr, "the sync engines start again: %s\n", qPrintable(*error));
        // Runs after the last attempt too, so a failed start() leaves no engine behind. attempt()
        // does not clean up after itself and may return with just one side launched.
        stop();
    }
    return false;
}

// A home with its own key and certificate; the configuration is written before each start.
bool SyncthingPair::makeHome(Instance& instance, QString* error)
{
    instance.root = m_root.filePath(instance.name);
    instance.home = instance.root + QStringLiteral("/home");
    instance.folder = instance.root + QStringLiteral("/library");
    instance.apiKey = randomKey();
    // The folder marker, which the engine wants before it syncs a folder.
    QDir().mkpath(instance.folder + QStringLiteral("/.stfolder"));
    QProcess generate;
    generate.setProcessEnvironment(environmentFor(instance.root));
    generate.setProcessChannelMode(QProcess::MergedChannels);
    // Runs in the child between fork and exec, and the setting survives the exec. Linux sends the
    // signal when the thread that started the child ends, so start() must be called on a thread
    // that lives as long as the engines are needed.
    generate.setChildProcessModifier(endWithParent);
    generate.start(QStringLiteral("syncthing"), {QStringLiteral("generate"), QStringLiteral("--home=") + instance.home,
                                                 QStringLiteral("--no-default-folder")});
    if (!generate.waitForFinished(60000) || generate.exitCode() != 0) {
        *error = QStringLiteral("syncthing generate failed: ") + generate.errorString() + u' ' +
                 QString::fromLocal8Bit(generate.readAll());
        return false;
    }
    const QString printed = QString::fromLocal8Bit(generate.readAll());
    const qsizetype at = printed.indexOf(QStringLiteral("Device ID: "));
    if (at < 0) {
        *error = QStringLiteral("syncthing generate printed no device id: ") + printed;
        return false;
    }
    // The label is 11 characters long and the id 63: eight groups of seven joined by seven dashes,
    // 8 × 7 + 7. REST answers are looked up by this id, so it has to be exact.
    instance.deviceId = printed.mid(at + 11, 63).trimmed();
    return true;
}

// Describes the pair as self sees it: the peer is given a fixed loopback address with its listen
// port. Both sides' ports must therefore be assigned before either configuration is written.
bool SyncthingPair::writeConfig(const Instance& self, const Instance& peer, QString* error) const
{
    // The folder is shared with both devices, and these lines fill %3 below. The first arg() call
    // there fills %1 to %9 and the second the remaining %10 and %11, so the arguments must keep
    // their order.
    const QString devices = QStringLiteral(R"(    <device id="%1" introducedBy=""></device>
    <device id="%2" introducedBy=""></device>
)")
                                .arg(self.deviceId, peer.deviceId);
    // Every option that would reach beyond the loopback interface is set, not left to its default.
    const QString config =
        QStringLiteral(R"(<configuration version="36">
  <folder id="%1" label="Library" path="%2" type="sendreceive" rescanIntervalS="5" fsWatcherEnabled="true" fsWatcherDelayS="1" ignorePerms="false" autoNormalize="true">
    <filesystemType>basic</filesystemType>
%3    <markerName>.stfolder</markerName>
  </folder>
  <device id="%4" name="%5" compression="metadata" introducer="false">
    <address>dynamic</address>
  </device>
  <device id="%6" name="%7" compression="metadata" introducer="false">
    <address>tcp://127.0.0.1:%8</address>
    <autoAcceptFolders>false</autoAcceptFolders>
  </device>
  <gui enabled="true" tls="false" debugging="false">
    <address>127.0.0.1:%9</address>
    <apikey>%10</apikey>
    <theme>default</theme>
  </gui>
  <options>
    <listenAddress>tcp://127.0.0.1:%11</listenAddress>
    <globalAnnounceEnabled>false</globalAnnounceEnabled>
    <localAnnounceEnabled>false</localAnnounceEnabled>
    <announceLANAddresses>false</announceLANAddresses>
    <relaysEnabled>false</relaysEnabled>
    <natEnabled>false</natEnabled>
    <stunKeepaliveStartS>0</stunKeepaliveStartS>
    <stunKeepaliveMinS>0</stunKeepaliveMinS>
    <urAccepted>-1</urAccepted>
    <crashReportingEnabled>false</crashReportingEnabled>
    <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
    <startBrowser>false</startBrowser>
    <restartOnWakeup>false</restartOnWakeup>
    <setLowPriority>false</setLowPriority>
    <reconnectionIntervalS>1</reconnectionIntervalS>
  </options>
</configuration>
)")
            .arg(QString::fromLatin1(folderId), xmlEscaped(self.folder), devices, self.deviceId, self.name,
                 peer.deviceId, peer.name, QString::number(peer.listenPort), QString::number(self.guiPort))
            .arg(self.apiKey, QString::number(self.listenPort));
    QFile file(self.home + QStringLiteral("/config.xml"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(config.toUtf8()) < 0) {
        *error = QStringLiteral("cannot write the configuration of ") + self.name;
        return false;
    }
    return true;
}

// Success means only that the process started, not that it listens or answers; attempt() polls for
// that. The log is appended to, so output() also shows earlier attempts.
bool SyncthingPair::launch(Instance& instance, QString* error)
{
    instance.process = std::make_unique<QProcess>();
    instance.process->setProcessEnvironment(environmentFor(instance.root));
    // A file, not a pipe: nobody may need to read the output for the instance to go on.
    instance.process->setProcessChannelMode(QProcess::MergedChannels);
    instance.process->setStandardOutputFile(instance.root + QStringLiteral("/output.log"), QIODevice::Append);
    instance.process->setChildProcessModifier(endWithParent);
    instance.process->start(QStringLiteral("syncthing"),
                            {QStringLiteral("serve"), QStringLiteral("--home=") + instance.home,
                             QStringLiteral("--no-browser"), QStringLiteral("--no-restart"),
                             QStringLiteral("--no-upgrade"), QStringLiteral("--logflags=0")});
    if (!instance.process->waitForStarted(10000)) {
        *error = QStringLiteral("syncthing does not start: ") + instance.process->errorString();
        return false;
    }
    return true;
}

bool SyncthingPair::attempt(QString* error)
{
    const QList<quint16> ports = freePorts(4);
    if (ports.size() != 4) {
        *error = QStringLiteral("no free ports");
        return false;
    }
    // Side 0 gets ports[0] for REST and ports[2] for syncing, side 1 gets ports[1] and ports[3].
    for (int i = 0; i < 2; ++i) {
        m_instances[size_t(i)].guiPort = ports[i];
        m_instances[size_t(i)].listenPort = ports[i + 2];
    }
    for (int i = 0; i < 2; ++i)
        if (!writeConfig(m_instances[size_t(i)], m_instances[size_t(1 - i)], error))
            return false;
    for (Instance& instance : m_instances)
        if (!launch(instance, error))
            return false;
    // Set anew by each poll. The predicate returns true on a failure as well, to end the wait
    // early, so ready alone does not mean success and both have to be checked.
    std::optional<QString> failed;
    const bool ready = XvfbServer::waitFor(
        [&] {
            failed = failure(0);
            if (!failed)
                failed = failure(1);
            return failed || (isReady(0) && isReady(1));
        },
        startTimeout);
    if (!ready || failed) {
        *error = (failed ? *failed : QStringLiteral("the instances did not connect in time")) + u'\n' + output();
        return false;
    }
    return true;
}

// Why a side cannot come up on these ports: it ended, or its listener has an error.
std::optional<QString> SyncthingPair::failure(int side)
{
    Instance& instance = m_instances[size_t(side)];
    if (instance.process->state() == QProcess::NotRunning)
        return instance.name + QStringLiteral(" ended");
    // No answer is not a failure: an engine still starting up refuses the connection, and a later
    // poll asks again.
    const std::optional<QJsonObject> status = get(side, QStringLiteral("/rest/system/status"));
    if (!status)
        return std::nullopt;
    // The listeners are keyed by their configured address, so listenAddress() must spell it
    // exactly as writeConfig() does. An entry that is absent becomes an empty object and counts as
    // no failure.
    const QJsonValue listener =
        status->value(QStringLiteral("connectionServiceStatus")).toObject().value(listenAddress(side));
    const QJsonValue listenError = listener.toObject().value(QStringLiteral("error"));
    if (listenError.isString() && !listenError.toString().isEmpty())
        return instance.name + QStringLiteral(" cannot listen: ") + listenError.toString();
    return std::nullopt;
}

bool SyncthingPair::isReady(int side) const
{
    const std::optional<QJsonObject> connections = get(side, QStringLiteral("/rest/system/connections"));
    if (!connections)
        return false;
    // Connections are keyed by device id, and 1 - side is the other side: side 0 looks for the id
    // of side 1. An absent entry makes toBool() false, hence not connected.
    const QJsonObject peer = connections->value(QStringLiteral("connections"))
                                 .toObject()
                                 .value(deviceId(1 - side))
                                 .toObject();
    if (!peer.value(QStringLiteral("connected")).toBool())
        return false;
    const std::optional<QJsonObject> status =
        get(side, QStringLiteral("/rest/db/status?folder=") + QString::fromLatin1(folderId));
    return status && status->value(QStringLiteral("state")).toString() == u"idle";
}

bool SyncthingPair::isInSync() const
{
    std::array<QJsonObject, 2> status;
    for (int side = 0; side < 2; ++side) {
        const std::optional<QJsonObject> folderStatus =
            get(side, QStringLiteral("/rest/db/status?folder=") + QString::fromLatin1(folderId));
        const std::optional<QJsonObject> completion =
            get(side, QStringLiteral("/rest/db/completion?folder=%1&device=%2")
                          .arg(QString::fromLatin1(folderId), deviceId(1 - side)));
        // A missing number must not pass for zero: toInt(-1) turns an absent needTotalItems or
        // needItems into -1, which fails the comparison, and an absent completion reads as 0.0,
        // below 100.
        if (!folderStatus || !completion || folderStatus->value(QStringLiteral("state")).toString() != u"idle" ||
            folderStatus->value(QStringLiteral("needTotalItems")).toInt(-1) != 0 ||
            completion->value(QStringLiteral("completion")).toDouble() < 100.0 ||
            completion->value(QStringLiteral("needItems")).toInt(-1) != 0)
            return false;
        status[size_t(side)] = *folderStatus;
    }
    // A side that has not yet heard of a change can be idle and need nothing. If one side counts 3
    // global files and the other 2, the checks above may pass on both, and only this comparison
    // shows that they differ.
    for (const char* key : {"globalFiles", "globalDirectories", "globalDeleted", "globalBytes", "localFiles"})
        if (status[0].value(QString::fromLatin1(key)) != status[1].value(QString::fromLatin1(key)))
            return false;
    return true;
}

// HTTP/1.0, so the answer comes whole and unchunked, and the connection closes after it.
std::optional<QJsonObject> SyncthingPair::get(int side, const QString& pathAndQuery) const
{
    const Instance& instance = m_instances[size_t(side)];
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), instance.guiPort);
    if (!socket.waitForConnected(2000))
        return std::nullopt;
    // A single arg() call with three strings substitutes in one pass, so percent escapes in the
    // path are not taken for markers. The path goes out as given, so callers must encode it
    // themselves.
    socket.write(QStringLiteral("GET %1 HTTP/1.0\r\nHost: 127.0.0.1:%2\r\nX-API-Key: %3\r\n\r\n")
                     .arg(pathAndQuery, QString::number(instance.guiPort), instance.apiKey)
                     .toLatin1());
    QByteArray answer;
    // Waiting also sends the request buffered above. It ends when the engine closes the connection
    // or after 10 seconds without data; the readAll() after the loop collects what arrived with
    // the close.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000))
        answer += socket.readAll();
    answer += socket.readAll();
    const qsizetype bodyAt = answer.indexOf("\r\n\r\n");
    // In "HTTP/1.0 200 OK" the status code starts at index 9. Any other code gives none, just as a
    // refused connection does, so callers cannot tell the two apart.
    if (!answer.startsWith("HTTP/1.") || answer.mid(9, 3) != "200" || bodyAt < 0)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(answer.mid(bodyAt + 4));
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

QString SyncthingPair::output() const
{
    QString text;
    for (const Instance& instance : m_instances) {
        QFile log(instance.root + QStringLiteral("/output.log"));
        text += instance.name + QStringLiteral(":\n") +
                QString::fromLocal8Bit(log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray());
    }
    return text;
}

void SyncthingPair::stop()
{
    for (Instance& instance : m_instances)
        stop(instance);
}

void SyncthingPair::stop(Instance& instance)
{
    // Makes repeated calls harmless, such as the destructor's after a failed start().
    if (!instance.process)
        return;
    if (instance.process->state() != QProcess::NotRunning) {
        // SIGTERM lets the engine shut down in order, and SIGKILL follows only after 10 seconds.
        // The last wait collects a killed process and returns at once for one already finished.
        // The sides stop one after the other, so the worst case is 2 × (10 + 5) = 30 seconds.
        instance.process->terminate();
        if (!instance.process->waitForFinished(10000))
            instance.process->kill();
        instance.process->waitForFinished(5000);
    }
    instance.process.reset();
}

} // namespace QuilletTest

/*
 * Tests how the engine's XML configuration is parsed and located, and how the settings model uses
 * the result to offer and carry out sharing a folder. One generated configuration feeds the tests,
 * with the interface address as the part that varies. The sharing test points it at a loopback
 * HTTP server that records requests and replies with a status the test can change. Server, model
 * and test rely on one event loop, so each asynchronous step is followed by a wait that pumps
 * events before results are checked.
 */
#include "Quillet/Preferences/SettingsController.h"
#include "Quillet/Settings/SyncSettingsModel.h"
#include "Quillet/Sync/SyncEngineShare.h"
#include "tests/Preferences/SettingsTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Quillet;

namespace {

const QByteArray key = "k3y-that-must-stay-private";

QByteArray config(const QString& address, const QString& sharedPath = QStringLiteral("/srv/music"))
{
    // The three-argument arg() fills the markers by number, not by position: %2, the path, comes
    // first in the text although it is the second argument. It replaces them in one pass, so a
    // marker-like sequence inside a value stays as it is.
    return QStringLiteral(R"(<configuration version="37">
    <folder id="music" label="Music" path="%2" type="sendreceive">
        <device id="AAAAAAA-AAAAAAA" introducedBy=""></device>
    </folder>
    <device id="AAAAAAA-AAAAAAA" name="desk"></device>
    <device id="BBBBBBB-BBBBBBB" name="laptop"></device>
    <gui enabled="true" tls="false">
        <address>%1</address>
        <apikey>%3</apikey>
    </gui>
</configuration>)")
        .arg(address, sharedPath, QString::fromLatin1(key))
        .toUtf8();
}

TEST(SyncEngineConfig, isReadOnlyWhenItsInterfaceListensOnThisMachine)
{
    const auto local = SyncEngineConfig::parse(config(QStringLiteral("127.0.0.1:8384")));
    ASSERT_TRUE(local);
    EXPECT_EQ(local->address, QUrl(QStringLiteral("http://127.0.0.1:8384")));
    EXPECT_EQ(local->apiKey, key);
    // The first device also appears inside the folder element, yet the list holds it once.
    EXPECT_EQ(local->deviceIds, (QStringList{"AAAAAAA-AAAAAAA", "BBBBBBB-BBBBBBB"}));
    // The configured path has no trailing slash, so this checks that the comparison ignores one.
    EXPECT_TRUE(local->shares(QStringLiteral("/srv/music/")));
    EXPECT_FALSE(local->shares(QStringLiteral("/srv/other")));
    const auto everywhere = SyncEngineConfig::parse(config(QStringLiteral("0.0.0.0:8385")));
    ASSERT_TRUE(everywhere);
    EXPECT_EQ(everywhere->address, QUrl(QStringLiteral("http://127.0.0.1:8385")));
    // The key must never travel to another machine, nor be read from a file that is no configuration.
    for (const QByteArray& refused :
         {config(QStringLiteral("192.168.1.5:8384")), config(QStringLiteral("example.org:8384")),
          config(QStringLiteral("unix:///run/user/1/st.sock")), config(QString()),
          QByteArray(config(QStringLiteral("127.0.0.1:8384"))).replace(key, ""), QByteArray("<configuration"),
          QByteArray("garbage")})
        EXPECT_FALSE(SyncEngineConfig::parse(refused)) << refused.constData();
}

TEST(SyncEngineConfig, isFoundInTheStateFolder)
{
    QTemporaryDir state;
    const QByteArray before = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    EXPECT_FALSE(SyncEngineConfig::find());
    QDir().mkpath(state.filePath(QStringLiteral("syncthing")));
    QFile file(state.filePath(QStringLiteral("syncthing/config.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(config(QStringLiteral("127.0.0.1:8384")));
    file.close();
    const auto found = SyncEngineConfig::find();
    // Put back before the next assertion, because a failing ASSERT returns from the test at once
    // and would leave the variable pointing at the temporary folder.
    qputenv("XDG_STATE_HOME", before);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->apiKey, key);
}

// A REST interface on the loopback address that answers every request with one status.
class FakeEngine {
public:
    FakeEngine()
    {
        // EXPECT is used because ASSERT contains a return statement that a constructor can't use.
        // No port is given, so the system picks a free one.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // A request may arrive over several readyRead signals, so the bytes collected so
                // far must outlive each call of the handler.
                auto* buffer = new QByteArray;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QByteArray head = buffer->left(end);
                    // Stays 0 when there is no such header, so a GET is complete at its blank
                    // line.
                    qsizetype length = 0;
                    for (const QByteArray& line : head.split('\n'))
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                    // The 4 is the blank-line separator. With the head ending at 100 and a length
                    // of 20, nothing is answered until 124 bytes are there.
                    if (buffer->size() < end + 4 + length)
                        return;
                    // Recorded before the reply is written, so a client that has seen the answer
                    // finds its request in the list.
                    requests.append({head, buffer->mid(end + 4, length)});
                    const QByteArray body = head.startsWith("GET /rest/system/ping") ? "{\"ping\":\"pong\"}" : "{}";
                    socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\n"
                                  "Content-Length: " + QByteArray::number(body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                    delete buffer;
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }

    struct Request {
        QByteArray head;
        QByteArray body;
    };
    QList<Request> requests;
    // Read when each reply is built, so a change applies to the next request answered.
    int status = 200;

private:
    QTcpServer m_server;
};

// Runs the event loop until the condition holds or 20 seconds pass, and returns its final value.
// Blocking instead would also stop the fake engine from answering.
bool waitFor(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return condition();
}

TEST(SyncEngineShare, theSettingsOfferToShareTheFolderWithTheEnginesDevicesOnce)
{
    FakeEngine engine;
    QTemporaryDir shared;
    QuilletTest::SettingsFiles files;
    auto settings = files.makeController();
    SyncSettingsModel model(*settings, nullptr, QStringLiteral("/nonexistent-data"));
    model.setEngine(new SyncEngineShare(*SyncEngineConfig::parse(config(engine.address()))));
    EXPECT_FALSE(model.offersShare()); // off: nothing to share
    ASSERT_TRUE(model.choose(shared.path()));
    ASSERT_TRUE(waitFor([&] { return model.offersShare(); }));
    // Choosing the folder sends just a ping; nothing is shared until share() is called.
    ASSERT_EQ(engine.requests.size(), 1);
    EXPECT_TRUE(engine.requests[0].head.startsWith("GET /rest/system/ping"));

    engine.status = 403;
    model.share();
    ASSERT_TRUE(waitFor([&] { return !model.shareMessage().isEmpty(); }));
    EXPECT_TRUE(model.shareMessage().contains(QStringLiteral("403")));
    EXPECT_TRUE(model.offersShare()); // may be tried again

    engine.status = 200;
    model.share();
    // The third request follows the ping and the refused attempt. Waiting for the new text as well
    // keeps the earlier 403 message from passing as the result.
    ASSERT_TRUE(waitFor([&] { return engine.requests.size() == 3 && !model.offersShare() &&
                                     model.shareMessage().contains(QStringLiteral("shared")); }));
    const FakeEngine::Request& put = engine.requests[2];
    EXPECT_TRUE(put.head.startsWith("PUT /rest/config/folders/quillet-")) << put.head.constData();
    EXPECT_TRUE(put.head.contains("X-API-Key: " + key)) << put.head.constData();
    const QJsonObject folder = QJsonDocument::fromJson(put.body).object();
    EXPECT_EQ(folder.value(u"path").toString(), shared.path());
    EXPECT_EQ(folder.value(u"type").toString(), QStringLiteral("sendreceive"));
    EXPECT_EQ(folder.value(u"devices").toArray().size(), 2);
    // The id in the request path must match the one in the body.
    EXPECT_TRUE(put.head.contains(folder.value(u"id").toString().toUtf8()));
    EXPECT_FALSE(model.shareMessage().contains(QString::fromLatin1(key)));
}

} // namespace

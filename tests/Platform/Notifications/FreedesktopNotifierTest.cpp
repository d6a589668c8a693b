/*
 * Tests the D-Bus notifier against a small notification server on a bus of its own, so the
 * desktop's real service is never involved. A notice travels from post over the private bus to the
 * server's Notify slot, and the id returned there ties later signals and the closing to that
 * notice. Server and notifier live in the same thread, so both move on only while the event loop
 * runs, which is why the tests wait with it. Failures without a service or a bus and the fake
 * notifier are checked with the same helper.
 */
#include "Platform/Notifications/FreedesktopNotifier.h"

#include "Platform/Notifications/FakeNotifier.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

using namespace Platform;

namespace {

// A notification centre of our own, on a private bus.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList summaries, bodies, actions;
    QList<uint> closed;

public slots:
    // The name and the parameter types form the D-Bus signature, so they must match the call even
    // where the values are not used.
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList& requestedActions, const QVariantMap&, int)
    {
        summaries << summary;
        bodies << body;
        actions = requestedActions;
        // Counted after the append, so the first notice gets 42. The tests below rely on that
        // number.
        return 41 + uint(summaries.size());
    }
    void CloseNotification(uint id) { closed << id; }
};

// A session bus that exists only for one test, with nothing to start on demand.
class PrivateBus {
public:
    // Writes the bus configuration, starts the daemon and reads its address. False means that the
    // bus cannot be used; connect needs the address and so comes after a successful start.
    bool start()
    {
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        // The socket lies in the temporary folder, and the policy lets any connection own names
        // and send to others.
        config.write(
            "<busconfig><type>session</type><listen>unix:dir=" + QFile::encodeName(m_dir.path()) +
            "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
            "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
        config.close();
        // With --nofork the daemon stays the child that the destructor can end. Its address comes
        // out on standard output, where readLine below finds it.
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000))
            return false;
        // The address may arrive in pieces, so this waits for a whole line. It gives up when the
        // daemon ends or is silent for 5 seconds, and the address then stays empty.
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(5000)) {
        }
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        return !m_address.isEmpty();
    }
    // Qt keeps connections by name for the whole process and hands back the existing one for a
    // name in use, so each connection here needs a name of its own.
    QDBusConnection connect(const QString& name) { return QDBusConnection::connectToBus(m_address, name); }
    ~PrivateBus()
    {
        // Waits after asking, because destroying a QProcess that still runs kills it.
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

// Turns the callback of post into a result to return, running the event loop for up to 5 seconds.
// An empty optional means that no answer came, which differs from an answer that reports failure.
std::optional<Status> waitForCompletion(Notifier& notifier, const NotificationRequest& request)
{
    std::optional<Status> result;
    notifier.post(request, [&](Status status) { result = status; });
    (void)QTest::qWaitFor([&] { return result.has_value(); }, 5000);
    return result;
}

const NotificationRequest kNotice{QStringLiteral("n1"),
                                  QStringLiteral("Auto-Paste deactivated"),
                                  QStringLiteral("Press Ctrl+V to insert snippet."),
                                  {{QStringLiteral("DoNotShowAgain"), QStringLiteral("Don't show again")}}};

TEST(FreedesktopNotifier, showsANoticeAndHandsBackTheChosenAction)
{
    // Declared first and therefore destroyed last, so the bus is still there while the notifier
    // and the server go.
    PrivateBus bus;
    ASSERT_TRUE(bus.start());
    QDBusConnection serverConnection = bus.connect(QStringLiteral("server"));
    NotificationServer server;
    // The name and the object must both be there before the notifier posts, since nothing on this
    // bus would start a service for it.
    ASSERT_TRUE(serverConnection.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(serverConnection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                                QDBusConnection::ExportAllSlots));

    FreedesktopNotifier notifier(bus.connect(QStringLiteral("client")));
    const std::optional<Status> status = waitForCompletion(notifier, kNotice);
    ASSERT_TRUE(status && status->ok) << (status ? status->error.toStdString() : "no answer");
    EXPECT_EQ(server.summaries, QStringList{kNotice.title});
    EXPECT_EQ(server.bodies, QStringList{kNotice.body});
    EXPECT_EQ(server.actions,
              (QStringList{QStringLiteral("DoNotShowAgain"), QStringLiteral("Don't show again")}));

    // Listens before the signals are sent, so that no answer can slip by.
    QSignalSpy answers(&notifier, &Notifier::actionInvoked);
    const auto actionInvoked = [] {
        return QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                          QStringLiteral("org.freedesktop.Notifications"),
                                          QStringLiteral("ActionInvoked"));
    };
    // Id 7 was never given to this notifier. Messages of one connection arrive in order, so once
    // the answer for 42 is in, this one has been passed over, and the count of 1 proves it.
    serverConnection.send(actionInvoked() << uint(7) << QStringLiteral("default")); // another program's
    serverConnection.send(actionInvoked() << uint(42) << QStringLiteral("DoNotShowAgain"));
    ASSERT_TRUE(answers.wait(5000));
    ASSERT_EQ(answers.size(), 1);
    // The caller gets back the identifier of its request, not the number 42 that the server gave.
    EXPECT_EQ(answers[0][0].toString(), QStringLiteral("n1"));
    EXPECT_EQ(answers[0][1].toString(), QStringLiteral("DoNotShowAgain"));

    notifier.removeAllDelivered();
    // The server's slot runs only when the event loop does, so the closing is waited for and not
    // checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.closed == QList<uint>{42}; }, 5000));
}

TEST(FreedesktopNotifier, failsWithAMessageWithoutAServiceOrABus)
{
    PrivateBus bus;
    ASSERT_TRUE(bus.start());
    // The bus works but nobody owns the notification name, so the call itself fails.
    FreedesktopNotifier noService(bus.connect(QStringLiteral("lonely")));
    const std::optional<Status> refused = waitForCompletion(noService, kNotice);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->ok);
    EXPECT_FALSE(refused->error.isEmpty());

    // No socket exists at this path, so the connection is dead from the start and the error names
    // D-Bus.
    FreedesktopNotifier noBus(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nobus")));
    const std::optional<Status> failed = waitForCompletion(noBus, kNotice);
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->ok);
    EXPECT_TRUE(failed->error.contains(QStringLiteral("D-Bus"))) << failed->error.toStdString();
    noBus.removeAllDelivered(); // nothing to take back, and no crash
}

TEST(FakeNotifier, recordsNoticesAndAnswers)
{
    FakeNotifier notifier;
    EXPECT_TRUE(waitForCompletion(notifier, kNotice)->ok);
    ASSERT_EQ(notifier.shown().size(), 1);
    notifier.setFailure(Status::failure(QStringLiteral("not allowed")));
    EXPECT_EQ(waitForCompletion(notifier, kNotice)->error, QStringLiteral("not allowed"));
    // The refused notice is not recorded, so the count is still that of the first.
    EXPECT_EQ(notifier.shown().size(), 1);
}

} // namespace

#include "FreedesktopNotifierTest.moc"

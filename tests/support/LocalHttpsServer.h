/*
 * Serves one settable document over HTTPS on localhost and keeps the raw bytes of the last
 * request. The constructor has openssl write a key and a self-signed certificate into a temporary
 * folder, loads both into the server and adds the certificate to the default TLS configuration of
 * the process, which the destructor puts back. Requests then come in through the event loop to
 * answer(), which replies with whatever serve() stored last.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace QuilletTest {

// A local HTTPS server with a certificate made for this run, trusted by this process only.
class LocalHttpsServer {
public:
    LocalHttpsServer()
    {
        const QString key = m_folder.filePath(QStringLiteral("key.pem"));
        const QString certificate = m_folder.filePath(QStringLiteral("certificate.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("ec"), QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                       QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"), QStringLiteral("-keyout"), key,
                       QStringLiteral("-out"), certificate});
        EXPECT_TRUE(openssl.waitForFinished(30'000));
        EXPECT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
        QFile certificateFile(certificate);
        QFile keyFile(key);
        EXPECT_TRUE(certificateFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        const QSslCertificate made(&certificateFile, QSsl::Pem);
        QSslConfiguration server = QSslConfiguration::defaultConfiguration();
        server.setLocalCertificate(made);
        server.setPrivateKey(QSslKey(&keyFile, QSsl::Ec, QSsl::Pem));
        m_server.setSslConfiguration(server);

        // Kept before the default is changed, so the destructor can restore it. Two servers alive
        // at once have to end in reverse order, or the older default comes back too early.
        m_trusted = QSslConfiguration::defaultConfiguration();
        QSslConfiguration client = m_trusted;
        client.addCaCertificate(made);
        QSslConfiguration::setDefaultConfiguration(client);

        // QSslServer puts a connection in the queue after its TLS handshake, and this signal marks
        // that moment; newConnection can come while the queue is still empty.
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
    }
    ~LocalHttpsServer() { QSslConfiguration::setDefaultConfiguration(m_trusted); }

    // The path is just a name for the client: answer() gives the same document for any path or
    // method.
    QUrl url() const { return QUrl(QStringLiteral("https://localhost:%1/manifest").arg(m_server.serverPort())); }
    void serve(QByteArray document) { m_document = std::move(document); }
    int requests() const { return m_requests; }
    // The last request as it came: the request line, the headers and the body.
    const QByteArray& lastRequest() const { return m_last; }

private:
    void answer(QTcpSocket* socket)
    {
        // One buffer serves all connections, so requests have to come one after another. A request
        // may arrive in pieces; the early returns below leave the pieces here until the next
        // readyRead.
        m_request += socket->readAll();
        const qsizetype headersEnd = m_request.indexOf("\r\n\r\n");
        if (headersEnd < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray& line : m_request.left(headersEnd).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (m_request.size() < headersEnd + 4 + length)
            return;
        // Moves the finished request out and leaves the buffer empty for the next connection.
        m_last = std::exchange(m_request, {});
        ++m_requests;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                      + QByteArray::number(m_document.size()) + "\r\n\r\n" + m_document);
        socket->disconnectFromHost();
    }

    QTemporaryDir m_folder;
    QSslServer m_server;
    QSslConfiguration m_trusted;
    QByteArray m_document;
    QByteArray m_request;
    QByteArray m_last;
    int m_requests = 0;
};

} // namespace QuilletTest

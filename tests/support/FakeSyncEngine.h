/*
 * Takes HTTP requests on a loopback port, records them and closes each connection after its reply.
 * The constructor wires the whole path: a new connection gets its own buffer, arriving data is
 * added to it, and once the headers and the announced body are there the request is stored and
 * answered. All of this runs from Qt signals, so the thread that made the object has to keep its
 * event loop turning while a client waits.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace QuilletTest {

// A REST interface on the loopback address that answers every request with one status.
class FakeSyncEngine {
public:
    FakeSyncEngine()
    {
        // No port is given, so the system picks a free one; address() reports it.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                auto* buffer = new QByteArray;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QByteArray head = buffer->left(end);
                    // Stays 0 without a Content-Length header, so such a request is complete as
                    // soon as its headers end.
                    qsizetype length = 0;
                    for (const QByteArray& line : head.split('\n'))
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                    // The 4 is the length of the blank line's two line ends: with headers of 120
                    // bytes and a body of 30, the request is whole at 154.
                    if (buffer->size() < end + 4 + length)
                        return;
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
    // Read when a reply is written, so a test can change it between requests.
    int status = 200;

private:
    QTcpServer m_server;
};

} // namespace QuilletTest

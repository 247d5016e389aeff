#pragma once
// Plain HTTP/1.0 requests on loopback, for the stand-in's test hooks and
// pages. A bare socket, so that no network manager threads of Qt's run beside
// the code under test.
//
// Header only; it needs Qt Network.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QTcpSocket>

namespace lctest {

struct RawReply
{
    int status = 0;  // 0: no answer
    QByteArray body;
    QByteArray location;  // the Location header
    QByteArray cookie;    // the first Set-Cookie's name=value
};

// One request; the reply once the peer closes (15 s between reads at most).
inline RawReply rawRequest(int port, const QString& method, const QString& path, const QByteArray& body = {},
                           const QByteArray& cookie = {}, const QByteArray& contentType = "application/json")
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    if (!socket.waitForConnected(5000)) return {};
    QByteArray request = method.toLatin1() + ' ' + path.toUtf8() +
                         " HTTP/1.0\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                         "\r\nContent-Type: " + contentType +
                         "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (!cookie.isEmpty()) request += "Cookie: " + cookie + "\r\n";
    request += "\r\n" + body;
    socket.write(request);
    QByteArray reply;
    while (socket.waitForReadyRead(15000)) reply += socket.readAll();
    reply += socket.readAll();
    const int split = reply.indexOf("\r\n\r\n");
    if (split < 0) return {};
    const QList<QByteArray> head = reply.left(split).split('\n');
    RawReply out;
    out.status = head.isEmpty() ? 0 : head.first().split(' ').value(1).toInt();
    for (const QByteArray& line : head) {
        if (line.toLower().startsWith("location:")) out.location = line.mid(9).trimmed();
        if (line.toLower().startsWith("set-cookie:") && out.cookie.isEmpty())
            out.cookie = line.mid(11).trimmed().split(';').first();
    }
    out.body = reply.mid(split + 4);
    return out;
}

}  // namespace lctest

#pragma once
// Shared pieces of the messaging tests: a collector of channel records, the
// stand-in service's IM test routes, and seeds.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ServiceProcess.h"
#include "TestEnv.h"
#include "YnImRecords.h"

namespace imtest {

// Records handed to a callback on any thread, read on the test's thread.
class Collector
{
public:
    std::function<void(const SharedYnBasePtr&)> callback()
    {
        return [this](const SharedYnBasePtr& r) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_records.push_back(r);
        };
    }
    std::vector<SharedYnBasePtr> all()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_records;
    }
    std::vector<SharedYnBasePtr> ofType(int type)
    {
        std::vector<SharedYnBasePtr> out;
        for (const auto& r : all())
            if (r && r->type == type) out.push_back(r);
        return out;
    }
    bool waitFor(int type, std::size_t count, int ms = 10000)
    {
        return lctest::pumpUntil([&] { return ofType(type).size() >= count; }, ms);
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_records.clear();
    }

private:
    std::mutex m_lock;
    std::vector<SharedYnBasePtr> m_records;
};

// One blocking HTTP request to the service (its test routes).
inline QByteArray http(int port, const QByteArray& method, const QByteArray& path,
                       const QByteArray& body = {})
{
    QTcpSocket s;
    s.connectToHost("127.0.0.1", static_cast<quint16>(port));
    if (!s.waitForConnected(5000)) return {};
    QByteArray req = method + " " + path +
                     " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
                     "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    s.write(req);
    s.waitForBytesWritten(5000);
    QByteArray reply;
    while (s.state() == QAbstractSocket::ConnectedState && s.waitForReadyRead(5000)) reply += s.readAll();
    reply += s.readAll();
    const int split = reply.indexOf("\r\n\r\n");
    return split < 0 ? QByteArray() : reply.mid(split + 4);
}

// The events the service received from a user: [{event, args}].
inline QJsonArray events(int port, int userId)
{
    return QJsonDocument::fromJson(http(port, "GET", "/_test/im/events?user=" + QByteArray::number(userId)))
        .array();
}

inline int countEvents(int port, int userId, const QString& name)
{
    int n = 0;
    for (const auto& e : events(port, userId))
        if (e.toObject()["event"].toString() == name) ++n;
    return n;
}

inline void push(int port, int userId, const QJsonObject& what)
{
    http(port, "POST", "/_test/im/push?user=" + QByteArray::number(userId), QJsonDocument(what).toJson());
}

// A seed file for the service (--seed): {"im": im}.
class Seed
{
public:
    explicit Seed(const QJsonObject& im)
    {
        m_file.open();
        m_file.write(QJsonDocument(QJsonObject{{"im", im}}).toJson());
        m_file.flush();
    }
    QString path() const { return m_file.fileName(); }

private:
    QTemporaryFile m_file;
};

inline QStringList seedArgs(const Seed& seed)
{
    return {QStringLiteral("--seed"), seed.path()};
}

}  // namespace imtest

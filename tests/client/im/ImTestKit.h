#pragma once
// Shared pieces of the messaging tests: a collector of channel records, the
// stand-in service's IM test routes, and seeds.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "RawHttp.h"
#include "RecordInbox.h"
#include "ServiceProcess.h"
#include "TestEnv.h"
#include "YnImRecords.h"

namespace imtest {

// Records handed to a callback on any thread, read on the test's thread.
using Collector = lctest::RecordInbox;

// One blocking HTTP request to the service (its test routes): the body.
inline QByteArray http(int port, const QByteArray& method, const QByteArray& path,
                       const QByteArray& body = {})
{
    return lctest::rawRequest(port, QString::fromLatin1(method), QString::fromUtf8(path), body).body;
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

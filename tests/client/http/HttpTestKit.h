#pragma once
// Helpers shared by the tests of the HTTP data services: talking to the
// stand-in's test hooks (request log, faults) and waiting with the UI
// thread's events running.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <functional>
#include <string>

#include "ServiceProcess.h"
#include "StandInHttp.h"
#include "TestEnv.h"
#include "YnHttpW.h"

namespace httptest {

// GET or POST on the stand-in with a library object of its own.
inline QByteArray call(const QString& url, const char* postBody = nullptr)
{
    IHttpLibrary* lib = CreateHttpLibrary();
    IHttpLibrary::IHttpResponse* reply = lib->createResponse();
    const std::wstring u = url.toStdWString();
    if (postBody)
        lib->post(u.c_str(), QString::fromUtf8(postBody).toStdWString().c_str(), reply);
    else
        lib->get(u.c_str(), nullptr, reply);
    QByteArray body(reply->bodyData(), int(reply->bodySize()));
    lib->releaseResponse(&reply);
    DestoryHttpLibrary(&lib);
    return body;
}

// What the service received since the last clear (test hook paths left out).
inline QJsonArray requestLog(lctest::ServiceProcess& svc)
{
    return QJsonDocument::fromJson(call(svc.httpUrl() + "/_test/requests")).array();
}

// Empties the log once the HTTP manager's earlier requests have reached it.
inline void clearRequestLog(lctest::ServiceProcess& svc)
{
    lctest::waitHttpIdle();
    call(svc.httpUrl() + "/_test/requests/clear", "");
}

// kind: "slow" (ms), "broken", "status", "close"; for the next `times`
// requests of path.
inline void armFault(lctest::ServiceProcess& svc, const QString& path, const QString& kind, int ms = 0,
                     int times = 1)
{
    const QByteArray body =
        QJsonDocument(QJsonObject{{"path", path}, {"kind", kind}, {"ms", ms}, {"times", times}})
            .toJson(QJsonDocument::Compact);
    call(svc.httpUrl() + "/_test/fault", body.constData());
}

inline void clearFaults(lctest::ServiceProcess& svc)
{
    call(svc.httpUrl() + "/_test/fault/clear", "");
}

// Runs the UI thread's events until the condition holds or the time is up.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    return lctest::pumpUntil(done, timeoutMs);
}

// Runs the UI thread's events for a while (to see that nothing arrives).
inline void spin(int ms)
{
    lctest::pumpFor(ms);
}

// The entries of the request log for one path.
inline QJsonArray requestsTo(lctest::ServiceProcess& svc, const QString& path)
{
    QJsonArray out;
    for (const auto& v : requestLog(svc))
        if (v.toObject()["path"].toString() == path) out.append(v);
    return out;
}

}  // namespace httptest

#pragma once
// The ads tests' fixtures: the stand-in service with its message channel, a
// signed-in user, a recording receiver, a scripted live view, and main and
// live windows that write what they are given into a journal.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ServiceProcess.h"
#include "TestEnv.h"
#include "YnAdsImpl.h"
#include "YnAdsMgr.h"
#include "YnCfg.h"
#include "YnCurrentUser.h"
#include "YnDbMgr.h"
#include "YnFakeForms.h"
#include "YnHttpMgr.h"
#include "YnHttpParams.h"
#include "YnHttpTable.h"
#include "YnLiveApiRecords.h"
#include "YnLiveReply.h"
#include "YnPopupLive.h"

namespace adstest {

inline lctest::ServiceProcess& service()
{
    static lctest::ServiceProcess* s = [] {
        auto* p = new lctest::ServiceProcess();
        if (p->isRunning()) {
            CYnHttpMgr::instance().urls().setLoopbackPort(p->port());
            CYnHttpMgr::instance().setTest(true);
        }
        return p;
    }();
    return *s;
}

// A plain HTTP/1.0 request to the stand-in: status and body.
inline std::pair<int, QByteArray> http(const QString& method, const QString& path,
                                       const QByteArray& body = {}, const QByteArray& cookie = {})
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(service().port()));
    if (!socket.waitForConnected(5000)) return {0, {}};
    QByteArray request = method.toLatin1() + ' ' + path.toUtf8() +
                         " HTTP/1.0\r\nHost: 127.0.0.1:" + QByteArray::number(service().port()) + "\r\n" +
                         "Content-Type: " +
                         (method == "POST" && !body.startsWith('{') ? "application/x-www-form-urlencoded"
                                                                    : "application/json") +
                         "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (!cookie.isEmpty()) request += "Cookie: " + cookie + "\r\n";
    request += "\r\n" + body;
    socket.write(request);
    QByteArray reply;
    while (socket.waitForReadyRead(15000)) reply += socket.readAll();
    reply += socket.readAll();
    const int split = reply.indexOf("\r\n\r\n");
    if (split < 0) return {0, {}};
    const int status = reply.left(split).split('\n').first().split(' ').value(1).toInt();
    return {status, reply.mid(split + 4)};
}

// The session cookie of a user, signed in by id through the test hooks.
inline QByteArray cookieOf(int userId)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(service().port()));
    if (!socket.waitForConnected(5000)) return {};
    const QByteArray body = "uid=" + QByteArray::number(userId);
    socket.write(
        "POST /v2/session HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: "
        "application/x-www-form-urlencoded\r\nContent-Length: " +
        QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray reply;
    while (socket.waitForReadyRead(15000)) reply += socket.readAll();
    for (const QByteArray& line : reply.split('\n')) {
        if (!line.toLower().startsWith("set-cookie:")) continue;
        return line.mid(11).trimmed().split(';').first();
    }
    return {};
}

// Signs the process's user in: the HTTP manager's session cookie, the
// current user and the user's database in the home folder.
inline bool signIn(int userId, const QString& home)
{
    if (!service().isRunning()) return false;
    ynInstallLiveReplyReaders();
    if (CYnHttpMgr::instance().request(eHttpApiSession, ynHttpParams(L"uid=%d", userId).c_str(), 0, false,
                                       false, nullptr) != 0)
        return false;
    auto login = std::make_shared<_YnUserLogin>();
    login->id = userId;
    CYnCurrentUser::instance().setLogin(login, true);
    CYnCfg::instance().setUserFolders(userId);
    CYnDbMgr::instance().openUserDbAt(0, std::wstring());
    CYnDbMgr::instance().openUserDbAt(userId, (home + "/db-" + QString::number(userId) + "/").toStdWString());
    return true;
}

// Connections of the message channel per user id.
inline int connectionsOf(int userId)
{
    const QJsonObject counts =
        QJsonDocument::fromJson(http("GET", "/_test/message/connections").second).object();
    return counts.value(QString::number(userId)).toInt();
}

inline int push(const QByteArray& json)
{
    const auto r = http("POST", "/_test/message/push", json);
    return QJsonDocument::fromJson(r.second).object().value("sent").toInt();
}

// Records a channel hands on, from any thread.
class Inbox
{
public:
    CYnLiveNotify::Receiver receiver()
    {
        return [this](const SharedYnBasePtr& r) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_records.push_back(r);
        };
    }
    std::vector<SharedYnBasePtr> records()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_records;
    }
    size_t size() { return records().size(); }
    void clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_records.clear();
    }

private:
    std::mutex m_lock;
    std::vector<SharedYnBasePtr> m_records;
};

// The live manager as the ads manager sees it, set by the test.
class ScriptedLiveView : public IYnAdsLiveView
{
public:
    State state() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_state;
    }
    void requestLiveLists() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_listRequests;
    }
    void set(const State& s)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_state = s;
    }
    int listRequests()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_listRequests;
    }

private:
    std::mutex m_lock;
    State m_state;
    int m_listRequests = 0;
};

// The main window's popup calls and the live window's events, journalled.
class PopupMainForm : public lctest::FakeMainForm
{
public:
    explicit PopupMainForm(lctest::Journal& j) : FakeMainForm(j) {}
    void showPopupLive(const SharedYnPopupLivePtr& p) override
    {
        shown.push_back(p);
        log("showPopupLive(" + std::to_string(p ? p->getChannelId() : -1) + ")");
    }
    void closePopupLive(const SharedYnPopupLivePtr& p) override
    {
        closed.push_back(p);
        log("closePopupLive(" + std::to_string(p ? p->getChannelId() : -1) + ")");
    }
    std::vector<SharedYnPopupLivePtr> shown;
    std::vector<SharedYnPopupLivePtr> closed;
};

class EventLiveForm : public lctest::FakeLiveForm
{
public:
    explicit EventLiveForm(lctest::Journal& j) : FakeLiveForm(j) {}
    void onLiveEvent(const SharedYnBasePtr& r) override
    {
        events.push_back(r);
        log("onLiveEvent(" + std::to_string(r ? r->type : -1) + ")");
    }
    std::vector<SharedYnBasePtr> events;
};

}  // namespace adstest

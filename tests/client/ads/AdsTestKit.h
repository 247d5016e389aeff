#pragma once
// The ads tests' fixtures: the stand-in service with its message channel, a
// signed-in user, a recording receiver, a scripted live view, and main and
// live windows that write what they are given into a journal.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "RecordInbox.h"
#include "ServiceProcess.h"
#include "StandInSession.h"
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
    return lctest::sharedStandIn();
}

// A request to the stand-in: status and body (a body that is not JSON goes
// as a form).
inline std::pair<int, QByteArray> http(const QString& method, const QString& path,
                                       const QByteArray& body = {}, const QByteArray& cookie = {})
{
    const bool form = method == "POST" && !body.startsWith('{');
    const lctest::RawReply r =
        lctest::rawRequest(service().port(), method, path, body, cookie,
                           form ? "application/x-www-form-urlencoded" : "application/json");
    return {r.status, r.body};
}

// The session cookie of a user, signed in by id through the test hooks.
inline QByteArray cookieOf(int userId)
{
    return lctest::rawRequest(service().port(), "POST", "/v2/session", "uid=" + QByteArray::number(userId),
                              {}, "application/x-www-form-urlencoded")
        .cookie;
}

// Signs the process's user in (lctest::signInAtStandIn), with the live
// replies' readers and the user's folders.
inline bool signIn(int userId, const QString& home)
{
    ynInstallLiveReplyReaders();
    if (!lctest::signInAtStandIn(userId, home)) return false;
    CYnCfg::instance().setUserFolders(userId);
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
using Inbox = lctest::RecordInbox;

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

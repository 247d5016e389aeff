#pragma once
// What the two room chat benchmarks share: the signed-in student against the
// stand-in, a live manager in a room with the real chat client (quiet media,
// a ready SDK), and a live window that hands every chat text to the bench.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "LiveRoomStandIns.h"
#include "ServiceProcess.h"
#include "TestEnv.h"
#include "YnCurrentUser.h"
#include "YnDbMgr.h"
#include "YnFakeForms.h"
#include "YnHttpMgr.h"
#include "YnHttpParams.h"
#include "YnLiveChatImpl.h"
#include "YnLiveMgr.h"
#include "YnLiveReply.h"

namespace lcbench {

// The live window of the room: every chat text goes to `onText`.
class ChatTextForm : public lctest::FakeWindow<IYnLiveForm>
{
public:
    explicit ChatTextForm(lctest::Journal& j) : FakeWindow(j, "live", eIdLive) {}
    void setRoomInfo(const SharedYnLiveItemPtr&) override {}
    void setRoleMode(int) override {}
    void remindAlreadyOpened() override {}
    void onLiveEvent(const SharedYnBasePtr& r) override
    {
        if (auto m = std::dynamic_pointer_cast<_YnLiveChatMessage>(r)) onText(m->message);
    }
    void onVideoFrame2(const SdkVideoFrame*) override {}
    void onVideoFrame1(const SdkVideoFrame*) override {}

protected:
    virtual void onText(const std::wstring& text) = 0;
};

// Points the HTTP manager at the stand-in and signs `uid` in, with the
// databases under `home`; false (and a line on stderr) when it failed.
// `port` is the stand-in's on 127.0.0.1.
inline bool signInStudent(int port, const lctest::TempHome& home, int uid)
{
    CYnHttpMgr& http = CYnHttpMgr::instance();
    http.urls().setLoopbackPort(port);
    http.setTest(true);
    ynInstallLiveReplyReaders();
    CYnDbMgr::instance().openShared((home.path() + "/All Users/db/").toStdWString());
    CYnDbMgr::instance().initGlobalTables();
    if (http.request(eHttpApiSession, ynHttpParams(L"uid=%d", uid).c_str(), 0, false, false, nullptr) != 0) {
        std::fprintf(stderr, "sign-in failed\n");
        return false;
    }
    auto login = std::make_shared<_YnUserLogin>();
    login->id = uid;
    CYnCurrentUser::instance().setLogin(login, true);
    CYnDbMgr::instance().openUserDbAt(uid, (home.path() + "/db/").toStdWString());
    return true;
}

inline bool signInStudent(const lctest::ServiceProcess& service, const lctest::TempHome& home, int uid)
{
    if (!service.isRunning()) {
        std::fprintf(stderr, "the stand-in did not start: %s\n", service.errorString().toStdString().c_str());
        return false;
    }
    return signInStudent(service.port(), home, uid);
}

// A live manager of `uid` entering `course`: its own chat client and
// connection, quiet media, a ready SDK.
inline std::shared_ptr<CYnLiveMgr> enterRoom(int uid, int course)
{
    auto mgr = std::make_shared<CYnLiveMgr>();
    YnLiveNeighbours n;
    n.media = [](const SharedYnLiveItemPtr&, const CYnLiveNotify::Receiver&) -> IYnLiveRoomMedia* {
        return new lctest::QuietMedia;
    };
    const std::weak_ptr<CYnLiveMgr> weak = mgr;
    n.chat = CYnLiveChatImpl::factory([weak] { return ynLiveChatRoomOf(weak); });
    n.sdk = std::make_shared<lctest::ReadySdk>();
    mgr->setNeighbours(n);
    mgr->setLoginUser(uid);
    mgr->enterLiveCourse(course);
    return mgr;
}

}  // namespace lcbench

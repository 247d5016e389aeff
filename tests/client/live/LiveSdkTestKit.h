#pragma once
// The media controller's test kit: an SDK manager of the test's own, signed
// in at both stand-ins (a real user signature from the service's module),
// recording fakes of the live room service (receiver, user map, frame sinks),
// and a fixture that opens a controller and waits for it to go.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../sdk/SdkTestKit.h"
#include "YnCfg.h"
#include "YnCurrentUser.h"
#include "YnDbMgr.h"
#include "YnDbPeers.h"
#include "YnDbWriteBack.h"
#include "YnLiveSdkImpl.h"
#include "YnSdkMgr.h"

namespace livekit {

using avkit::control;
using sdkkit::LogTap;

const int kUserId = 10001;
const int kLiveId = 3721;

inline std::wstring serviceSig(const QString& identifier)
{
    QProcess node;
    node.start("node", {lctest::sourceDir() + "/service/lib/usersig.js", identifier});
    if (!node.waitForFinished(20000)) return std::wstring();
    return QString::fromUtf8(node.readAllStandardOutput().trimmed()).toStdWString();
}

inline const std::wstring& userSig()
{
    static const std::wstring sig = serviceSig(QString::number(kUserId));
    return sig;
}

inline bool onUiThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

inline std::string text(const SharedYnBasePtr& r)
{
    return std::to_string(r->type) + ":" + std::to_string(r->value);
}

// What the receiver got, in order, with the thread of each record.
class Receiver : public avkit::Waitable
{
public:
    CYnLiveNotify::Receiver bind()
    {
        return [this](const SharedYnBasePtr& record) {
            update([&] {
                m_records.push_back(record);
                m_onUi.push_back(onUiThread());
            });
        };
    }
    std::vector<SharedYnBasePtr> records()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_records;
    }
    // "type:value" of every record (or only of those handed over on the UI
    // thread).
    std::vector<std::string> texts(bool uiOnly = false)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<std::string> out;
        for (size_t i = 0; i < m_records.size(); ++i)
            if (!uiOnly || m_onUi[i]) out.push_back(text(m_records[i]));
        return out;
    }
    // The records of the given types, as "type:value".
    std::vector<std::string> only(const std::set<int>& types)
    {
        std::vector<std::string> out;
        for (const auto& r : records())
            if (types.count(r->type)) out.push_back(text(r));
        return out;
    }
    size_t count(int type, int value = -999)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        size_t n = 0;
        for (const auto& r : m_records)
            if (r->type == type && (value == -999 || r->value == value)) ++n;
        return n;
    }
    template <class T>
    std::vector<std::shared_ptr<T>> of(int type)
    {
        std::vector<std::shared_ptr<T>> out;
        for (const auto& r : records())
            if (r->type == type)
                if (auto t = std::dynamic_pointer_cast<T>(r)) out.push_back(t);
        return out;
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_records.clear();
        m_onUi.clear();
    }

private:
    std::vector<SharedYnBasePtr> m_records;
    std::vector<bool> m_onUi;
};

// The user map's media setters, recorded as "camera 205 1".
class UserMap : public IYnLiveUserMedia
{
public:
    void setUserAudio(int id, bool on) override { add("audio", id, on); }
    void setUserCamera(int id, bool on) override { add("camera", id, on); }
    void setUserScreen(int id, bool on) override { add("screen", id, on); }
    std::vector<std::string> calls()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls;
    }
    bool has(const std::string& call)
    {
        for (const auto& c : calls())
            if (c == call) return true;
        return false;
    }

private:
    void add(const char* what, int id, bool on)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.push_back(std::string(what) + " " + std::to_string(id) + " " + (on ? "1" : "0"));
    }
    std::mutex m_lock;
    std::vector<std::string> m_calls;
};

// One frame sink: counts frames, keeps the identifiers it saw and the last
// frame counter of the stand-in's mark.
struct Sink
{
    std::atomic<int> frames{0};
    std::atomic<uint64_t> lastCounter{0};
    std::mutex lock;
    std::set<std::string> identifiers;

    static void receive(SdkVideoFrame* frame, void* data)
    {
        auto* self = static_cast<Sink*>(data);
        uint64_t counter = 0;
        if (frame->data && frame->dataSize >= 8) std::memcpy(&counter, frame->data, 8);
        self->lastCounter = counter;
        {
            std::lock_guard<std::mutex> guard(self->lock);
            self->identifiers.insert(frame->identifier ? frame->identifier : "");
        }
        ++self->frames;
    }
    std::set<std::string> seen()
    {
        std::lock_guard<std::mutex> guard(lock);
        return identifiers;
    }
    void reset()
    {
        std::lock_guard<std::mutex> guard(lock);
        identifiers.clear();
        frames = 0;
    }
};

struct Sinks
{
    Sink localCamera, localScreen, remoteCamera, remoteScreen;
    YnLiveFrameSinks pairs()
    {
        YnLiveFrameSinks s;
        s.localCamera = {&Sink::receive, &localCamera};
        s.localScreen = {&Sink::receive, &localScreen};
        s.remoteCamera = {&Sink::receive, &remoteCamera};
        s.remoteScreen = {&Sink::receive, &remoteScreen};
        return s;
    }
};

// Pumps the UI thread's events until the text was logged (n times) since the
// log's mark.
inline bool logged(const QString& text, int n = 1, int ms = 20000)
{
    return lctest::pumpUntil([&] { return LogTap::get().since().count(text) >= n; }, ms);
}

inline int countOf(const std::vector<std::string>& calls, const std::string& prefix)
{
    int n = 0;
    for (const auto& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

class LiveSdkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(userSig().empty()) << "node service/lib/usersig.js gave nothing";
        ASSERT_NE(avkit::library().control, nullptr);
        control().Reset();
        imcore::test::reset();
        LogTap::get().mark();
        CYnLiveSdkImpl::Timing fast;
        fast.enterMs = 200;
        fast.statMs = 5000;
        fast.retryFirstMs = 20;
        CYnLiveSdkImpl::setTiming(fast);
        home = std::make_unique<lctest::TempHome>();
        cfg = std::make_unique<CYnCfg>();
        options.cfg = cfg.get();
        options.sdkLogFolder = (home->path() + "/sdklog").toStdWString();
        mgr = std::make_unique<CYnSdkMgr>(options);
        CYnCurrentUser::instance().updateLogin([](_YnUserLogin& login) { login.id = kUserId; });
    }

    void TearDown() override
    {
        closeController();
        EXPECT_EQ(0, CYnLiveSdkImpl::instances());
        mgr.reset();
        EXPECT_EQ(0, control().LiveContexts());
        if (userDb) {
            CYnDbWriteBackMgr::instance().flush(std::chrono::seconds(20));
            CYnDbMgr::instance().openUserDbAt(0, L"");
        }
        cfg.reset();
        home.reset();
        imcore::test::reset();
        control().Reset();
        CYnLiveSdkImpl::setTiming(CYnLiveSdkImpl::Timing());
    }

    // The SDK manager signed in and ready (the device room left again).
    void signIn()
    {
        mgr->login(std::to_wstring(kUserId), userSig());
        ASSERT_TRUE(
            lctest::pumpUntil([&] { return mgr->m_bDeviceReady.load() && !mgr->m_sdkImpl.hasRoom(); }, 10000))
            << LogTap::get().since().toStdString();
    }

    // A controller of the course, bound to the recording fakes.
    CYnLiveSdkImpl* open(int liveId = kLiveId, const std::wstring& name = L"数学课 第1讲")
    {
        item = std::make_shared<_YnLiveItem>();
        item->liveId = liveId;
        item->liveName = name;
        controller = new CYnLiveSdkImpl(item, receiver.bind(), *mgr, *cfg);
        controller->setUserMedia(&users);
        controller->setFrameSinks(sinks.pairs());
        return controller;
    }

    void post(int command) { controller->postMessage(0, command); }

    // Signs in, opens a controller and enters its room.
    void enterRoom(int liveId = kLiveId)
    {
        signIn();
        open(liveId);
        post(eLiveSdkCmdEnterRoom);
        ASSERT_TRUE(waitRecord(eLiveEventRoomEntered, 0)) << LogTap::get().since().toStdString();
        ASSERT_TRUE(mgr->m_sdkImpl.hasRoom());
    }

    // On stage with the speaker's rights granted.
    void goOnStage()
    {
        control().SetStageMembers({"100", std::to_string(kUserId)});
        const size_t granted = receiver.count(eLiveEventCameraListEmpty, 0);
        post(eLiveSdkCmdGoOnStage);
        ASSERT_TRUE(
            lctest::pumpUntil([&] { return receiver.count(eLiveEventCameraListEmpty, 0) > granted; }));
    }

    bool waitRecord(int type, int value = -999, size_t n = 1, int ms = 20000)
    {
        return lctest::pumpUntil([&] { return receiver.count(type, value) >= n; }, ms);
    }

    // Stops the controller as the live manager does and waits until it has
    // deleted itself.
    bool closeController(int ms = 10000)
    {
        if (!controller) return true;
        if (CYnLiveSdkImpl::instances() > 0) controller->stop();
        controller = nullptr;
        return lctest::pumpUntil([] { return CYnLiveSdkImpl::instances() == 0; }, ms);
    }

    // The per-user database of the signed-in user (share sizes).
    void openUserDb()
    {
        const std::wstring folder = home->path().toStdWString() + L"/user/db/";
        CYnDbMgr::instance().openUserDbAt(kUserId, folder);
        ASSERT_TRUE(CYnDbWriteBackMgr::instance().flush(std::chrono::seconds(20)));
        userDb = true;
    }

    std::unique_ptr<lctest::TempHome> home;
    std::unique_ptr<CYnCfg> cfg;
    CYnSdkMgr::Options options;
    std::unique_ptr<CYnSdkMgr> mgr;
    SharedYnLiveItemPtr item;
    CYnLiveSdkImpl* controller = nullptr;
    Receiver receiver;
    UserMap users;
    Sinks sinks;
    bool userDb = false;
};

}  // namespace livekit

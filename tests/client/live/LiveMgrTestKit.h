/*
 * Surrounds a CYnLiveMgr with recorders, so that a test can drive it and read back in order what
 * it asked for. SetUp hands the manager factory functions; opening a room calls them, and each
 * call stores the receiver and the item in a fresh Probe. A test plays the producer by sending
 * records or frames through that probe, then looks at what arrived in LiveForm. Media and chat
 * objects delete themselves in stop(), so the shared probe may outlive them while raw pointers to
 * them may not. TearDown signs out and checks that no such object is left.
 */
#pragma once
// The live manager's test kit: recording fakes of its neighbours (the room's
// media and chat objects, the SDK states, the fan-medal service), recording
// live and main windows, and a fixture that signs a user in at the stand-in
// (a per-user database in a temporary HOME, a session cookie) and builds a
// manager of the test's own on those fakes.
//
// The fakes write what they are asked into one journal; the room objects end
// their own lives when stopped, as the real ones do, and leave what they saw
// in a probe the test keeps.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ServiceProcess.h"
#include "StandInHttp.h"
#include "StandInSession.h"
#include "TestEnv.h"
#include "YnCfg.h"
#include "YnCurrentUser.h"
#include "YnDbMgr.h"
#include "YnDbWriteBack.h"
#include "YnFakeForms.h"
#include "YnHttpMgr.h"
#include "YnHttpParams.h"
#include "YnLiveMgr.h"
#include "YnLiveSdkRecords.h"

namespace livemgr {

using lctest::Journal;

// A QCoreApplication must exist before this is called, as its thread is taken to be the UI thread.
inline bool onUiThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// ---------------------------------------------------------------------------
// Room objects

// What a room object was given and what it may still use after it is gone.
struct Probe
{
    // Guards the fields that are read or replaced while another thread may be sending. The fixture
    // fills in receiver and item before the probe is handed to anyone, so it does that without the
    // lock.
    std::mutex lock;
    CYnLiveNotify::Receiver receiver;
    YnLiveFrameSinks sinks;
    // Borrowed, not owned. It is set for media objects and stays null in a chat's probe.
    IYnLiveUserMedia* userMedia = nullptr;
    SharedYnLiveItemPtr item;
    // Set just before the room object deletes itself, so a test can learn of the stop without
    // touching the object.
    std::atomic<bool> stopped{false};

    // The receiver is copied under the lock and called after the lock is released. The mutex is
    // not recursive, so a receiver that led back to setFrameSinks or setUserMedia would otherwise
    // deadlock. It also works after the room object is gone, which lets a test play a record that
    // arrives late.
    void send(const SharedYnBasePtr& record)
    {
        CYnLiveNotify::Receiver r;
        {
            std::lock_guard<std::mutex> guard(lock);
            r = receiver;
        }
        if (r) r(record);
    }
    // The two flags choose one of four sinks: camera true with remote false gives localCamera, and
    // both false gives localScreen. As in send, the call is made outside the lock, and a sink that
    // was not set is skipped.
    void frame(bool camera, bool remote, SdkVideoFrame* frame)
    {
        YnLiveFrameSink sink;
        {
            std::lock_guard<std::mutex> guard(lock);
            sink = camera ? (remote ? sinks.remoteCamera : sinks.localCamera)
                          : (remote ? sinks.remoteScreen : sinks.localScreen);
        }
        if (sink.function) sink.function(frame, sink.data);
    }
};

// Must be created with new, because stop() deletes it. Everything a test may want to see later
// goes into the journal or the probe, not into the object.
class FakeMedia : public IYnLiveRoomMedia
{
public:
    // Counts the living objects. The counter sits inside a static member function, so this header
    // can be included in several sources and they still share one count.
    static std::atomic<int>& instances()
    {
        static std::atomic<int> n{0};
        return n;
    }

    FakeMedia(Journal& journal, std::shared_ptr<Probe> probe, int liveId)
        : m_journal(journal), m_probe(std::move(probe)), m_liveId(liveId)
    {
        ++instances();
    }
    ~FakeMedia() override
    {
        // Destroying a std::thread that is still joinable ends the program, so the work is awaited
        // first. For the same reason stop() must not be called from that work: a thread cannot
        // join itself.
        if (m_thread.joinable()) m_thread.join();
        --instances();
    }

    // Runs `work` on a thread of the object's own (joined when it goes).
    void runOnOwnThread(std::function<void(Probe&)> work)
    {
        // Earlier work is finished first, since assigning to a joinable thread would end the
        // program. One piece of work runs at a time.
        if (m_thread.joinable()) m_thread.join();
        // The thread holds the shared probe and not the object, so the work has no need of this.
        std::shared_ptr<Probe> probe = m_probe;
        m_thread = std::thread([probe, work] { work(*probe); });
    }
    // Lets a test wait for the work without stopping the object. Calling it again, or with no work
    // started, does nothing.
    void join()
    {
        if (m_thread.joinable()) m_thread.join();
    }

    // The journal and the probe are written first because no member may be touched after the
    // delete. The fixture's raw media pointer is invalid from here on.
    void stop() override
    {
        m_journal.add("media.stop()");
        m_probe->stopped = true;
        delete this;
    }
    void postCommand(int command) override { m_journal.add("media.cmd(" + std::to_string(command) + ")"); }
    int getLiveId() override { return m_liveId; }
    // The answer is fixed, 70 for device 1032 and 0 for the others, and setVolume does not change
    // it. Volume changes are checked through the journal.
    int getVolume(int device) override { return device == 1032 ? 70 : 0; }
    void setVolume(int device, int value) override
    {
        m_journal.add("media.setVolume(" + std::to_string(device) + "," + std::to_string(value) + ")");
    }
    // This always succeeds, so when the manager's openMic returns false in a test with a room, the
    // refusal was the manager's own.
    bool openMic() override
    {
        m_journal.add("media.openMic()");
        return true;
    }
    void setChannelUser(bool on) override
    {
        m_journal.add(std::string("media.channelUser(") + (on ? "1" : "0") + ")");
    }
    void loadShareSizes() override { m_journal.add("media.loadShareSizes()"); }
    bool isCameraOpen() override { return cameraOpen.load(); }
    bool isScreenSharing() override { return screenSharing.load(); }
    // Takes the probe's lock because a frame may be sent from another thread while the sinks are
    // being replaced.
    void setFrameSinks(const YnLiveFrameSinks& sinks) override
    {
        std::lock_guard<std::mutex> guard(m_probe->lock);
        m_probe->sinks = sinks;
    }
    // The pointer remains in the probe after stop(), so a test can tell whether the manager took
    // it back.
    void setUserMedia(IYnLiveUserMedia* userMedia) override
    {
        std::lock_guard<std::mutex> guard(m_probe->lock);
        m_probe->userMedia = userMedia;
    }

    // What the user pushes herself (read from the chat's thread).
    std::atomic<bool> cameraOpen{false};
    std::atomic<bool> screenSharing{false};

private:
    Journal& m_journal;
    std::shared_ptr<Probe> m_probe;
    int m_liveId;
    std::thread m_thread;
};

// Follows the same rule of life as FakeMedia: made with new, deleted by its own stop(). It has no
// thread to wait for.
class FakeChat : public IYnLiveRoomChat
{
public:
    static std::atomic<int>& instances()
    {
        static std::atomic<int> n{0};
        return n;
    }

    // The teacher is held by reference to the fixture's atomic, so a test can change who is
    // teaching while the room is open. The fixture must outlive the chat.
    FakeChat(Journal& journal, std::shared_ptr<Probe> probe, std::atomic<int>& teacher)
        : m_journal(journal), m_probe(std::move(probe)), m_teacher(teacher)
    {
        ++instances();
    }
    ~FakeChat() override { --instances(); }

    void stop() override
    {
        m_journal.add("chat.stop()");
        m_probe->stopped = true;
        delete this;
    }
    int livingTeacherId() override { return m_teacher.load(); }
    void sendSpeak(int userId, bool on) override
    {
        m_journal.add("chat.sendSpeak(" + std::to_string(userId) + "," + (on ? "1" : "0") + ")");
    }
    void sendCancelHandsUp() override { m_journal.add("chat.sendCancelHandsUp()"); }
    void sendControlHandsUp(bool on) override
    {
        m_journal.add(std::string("chat.sendControlHandsUp(") + (on ? "1" : "0") + ")");
    }
    // The four values are joined by commas without escaping, so type 1 with addresses a, b and c
    // is logged as "chat.setPushStreamUrls(1,a,b,c)".
    void setPushStreamUrls(int type, const std::string& rtmp, const std::string& hls,
                           const std::string& flv) override
    {
        m_journal.add("chat.setPushStreamUrls(" + std::to_string(type) + "," + rtmp + "," + hls + "," + flv +
                      ")");
    }
    void requestLiveAds() override { m_journal.add("chat.requestLiveAds()"); }
    void requestLatestVote() override { m_journal.add("chat.requestLatestVote()"); }

private:
    Journal& m_journal;
    std::shared_ptr<Probe> m_probe;
    std::atomic<int>& m_teacher;
};

// One object serves the whole test and is shared with the manager, so a flag set by the test
// counts from the manager's next question.
class FakeSdk : public IYnLiveSdkState
{
public:
    explicit FakeSdk(Journal& journal) : m_journal(journal) {}
    bool devicesReady() override { return ready.load(); }
    bool roomActive() override { return active.load(); }
    // Reports success whatever the id, so the journal is the place to see which ids were muted or
    // unmuted.
    bool muteAudio(const std::string& id, bool mute) override
    {
        m_journal.add("sdk.mute(" + id + "," + (mute ? "1" : "0") + ")");
        return true;
    }
    // Both flags start true, so a room opens without a wait unless the test says otherwise.
    std::atomic<bool> ready{true};
    std::atomic<bool> active{true};

private:
    Journal& m_journal;
};

// It sends no answer by itself. A test that needs one uses the fixture's fansReceiver.
class FakeFans : public IYnLiveFansMedal
{
public:
    explicit FakeFans(Journal& journal) : m_journal(journal) {}
    void requestFansMedal() override { m_journal.add("fans.request()"); }
    void selectFansMedal(int id) override { m_journal.add("fans.select(" + std::to_string(id) + ")"); }

private:
    Journal& m_journal;
};

// ---------------------------------------------------------------------------
// Windows

class LiveForm : public lctest::FakeWindow<IYnLiveForm>
{
public:
    // The name "live" becomes the prefix in the journal, so log("closeForm()") is found there as
    // "live.closeForm()".
    explicit LiveForm(Journal& j) : FakeWindow(j, "live", eIdLive) {}

    void setRoomInfo(const SharedYnLiveItemPtr& item) override
    {
        log("setRoomInfo(" + std::to_string(item ? item->liveId : 0) + ")");
    }
    void setRoleMode(int role) override { log("setRoleMode(" + std::to_string(role) + ")"); }
    void remindAlreadyOpened() override { log("remindAlreadyOpened()"); }
    // Records are kept in a list of their own and not in the journal, so a test that compares the
    // whole journal is not upset by events. Calls from outside the UI thread are counted here.
    void onLiveEvent(const SharedYnBasePtr& record) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_events.push_back(record);
        if (!onUiThread()) ++m_offUi;
    }
    // The numbering is easy to mix up: the second frame call is the camera and the first is the
    // screen.
    void onVideoFrame2(const SdkVideoFrame* frame) override { onFrame(true, frame); }
    void onVideoFrame1(const SdkVideoFrame* frame) override { onFrame(false, frame); }
    // The call is logged before the hook runs, so "live.closeForm()" stands ahead of whatever the
    // hook causes, such as "media.stop()". Without a hook the room stays open.
    void closeForm() override
    {
        log("closeForm()");
        if (onClose) onClose();
    }

    // Returns a copy, so the helpers below can walk the records without holding the lock while
    // more arrive.
    std::vector<SharedYnBasePtr> events()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_events;
    }
    std::vector<int> types()
    {
        std::vector<int> out;
        for (const auto& e : events()) out.push_back(e->type);
        return out;
    }
    int count(int type)
    {
        int n = 0;
        for (int t : types()) n += t == type;
        return n;
    }
    // Walks to the end and keeps the newest match; the result is null when there is no record of
    // that type.
    SharedYnBasePtr last(int type)
    {
        SharedYnBasePtr found;
        for (const auto& e : events())
            if (e->type == type) found = e;
        return found;
    }
    // Empties just the records. The counters for frames and for calls off the UI thread keep
    // running.
    void clearEvents()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_events.clear();
    }
    int offUi() const { return m_offUi.load(); }
    int frames(bool camera) const { return camera ? m_cameraFrames.load() : m_screenFrames.load(); }
    // Stays true once a single frame has arrived on the UI thread, however many came elsewhere.
    bool framesOnUi() const { return m_frameOnUi.load(); }

    std::function<void()> onClose;

private:
    void onFrame(bool camera, const SdkVideoFrame*)
    {
        if (onUiThread()) m_frameOnUi = true;
        // The frame itself is not looked at; the count alone shows whether pictures got through
        // and by which path.
        ++(camera ? m_cameraFrames : m_screenFrames);
    }

    // Guards the record list. The counters are atomic and need no lock.
    std::mutex m_lock;
    std::vector<SharedYnBasePtr> m_events;
    std::atomic<int> m_offUi{0};
    std::atomic<int> m_cameraFrames{0};
    std::atomic<int> m_screenFrames{0};
    std::atomic<bool> m_frameOnUi{false};
};

// The course-list operations of the main window, as "main.op(group:ids)".
class MainForm : public lctest::FakeMainForm
{
public:
    explicit MainForm(Journal& j) : FakeMainForm(j) {}

    // Ids are separated by one space and a null item counts as 0, so the items 3021, null and 3022
    // give "3021 0 3022".
    static std::string ids(const LiveItems& items)
    {
        std::string out;
        for (const auto& item : items)
            out += (out.empty() ? "" : " ") + std::to_string(item ? item->liveId : 0);
        return out;
    }
    void clearLiveList() override { log("clearLiveList()"); }
    void addLiveGroups(const LiveGroups& groups) override
    {
        log("addLiveGroups(" + std::to_string(groups.size()) + ")");
    }
    // The single item is wrapped in a list so that it prints in the same form as the calls that
    // take several.
    void addLiveItem(int g, const SharedYnLiveItemPtr& item) override { log(op("addLiveItem", g, {item})); }
    void addLiveItems(int g, const LiveItems& items) override { log(op("addLiveItems", g, items)); }
    void updateLiveItems(int g, const LiveItems& items) override { log(op("updateLiveItems", g, items)); }
    void removeLiveItems(int g, const LiveItems& items) override { log(op("removeLiveItems", g, items)); }
    void clearLiveGroup(int g) override { log("clearLiveGroup(" + std::to_string(g) + ")"); }
    void setLiveGroupLoadFailed(int g, bool failed) override
    {
        log("setLiveGroupLoadFailed(" + std::to_string(g) + ":" + (failed ? "1" : "0") + ")");
    }
    void doAction(int action) override { log("doAction(" + std::to_string(action) + ")"); }

private:
    // Builds the text the tests search for: name "addLiveItem", group 2 and an item with id -1
    // give "addLiveItem(2:-1)".
    static std::string op(const char* name, int g, const LiveItems& items)
    {
        return std::string(name) + "(" + std::to_string(g) + ":" + ids(items) + ")";
    }
};

// ---------------------------------------------------------------------------
// The stand-in, shared by a binary's tests

inline lctest::ServiceProcess& service()
{
    // The process is not started afresh for each test, so faults, logged requests and beacons stay
    // in it until a test removes them.
    return lctest::sharedStandIn();
}

// A plain HTTP/1.0 request on loopback (lctest::rawRequest): status, and the
// body followed by a line with the Location header.
inline std::pair<int, QByteArray> rawHttp(int port, const QString& method, const QString& path,
                                          const QByteArray& body = {}, const QByteArray& cookie = {})
{
    const lctest::RawReply r = lctest::rawRequest(port, method, path, body, cookie);
    // Status 0 stands for no usable reply, and the body is then left empty, without the extra
    // line.
    if (!r.status) return {0, {}};
    // The line break is added even when there is no Location, so whoever wants the body alone has
    // to cut this last part off.
    return {r.status, r.body + "\n" + r.location};
}

// A request to the stand-in (its test hooks and pages).
inline std::pair<int, QByteArray> http(const QString& method, const QString& path,
                                       const QByteArray& body = {}, const QByteArray& cookie = {})
{
    return rawHttp(service().port(), method, path, body, cookie);
}

// Empties the stand-in's request log once the HTTP manager's earlier
// requests have reached it: what is counted after this was asked after it.
inline void clearRequests()
{
    lctest::waitHttpIdle();
    http("DELETE", "/_test/requests");
}

inline QJsonArray beacons()
{
    // Only the first line is parsed, which drops the Location line that rawHttp adds. If it is not
    // a JSON array the result is an empty one.
    return QJsonDocument::fromJson(http("GET", "/_test/beacons").second.split('\n').first()).array();
}

inline void clearBeacons()
{
    http("DELETE", "/_test/beacons");
}

// Signs `userId` in at the stand-in (lctest::signInAtStandIn), then empties
// the database write-back queue.
inline bool signIn(int userId, const QString& home)
{
    if (!lctest::signInAtStandIn(userId, home)) return false;
    CYnDbWriteBackMgr::instance().flush();
    return true;
}

// ---------------------------------------------------------------------------
// Fixture: a manager on the fakes, a signed-in user, recording windows.

class LiveMgrTest : public ::testing::Test
{
protected:
    // Tests put this id in a course's channel or normal list to choose the role mode that the
    // manager should arrive at.
    static constexpr int kMe = 10001;

    // The neighbours are set before the user is given to the manager, so that whatever signing in
    // sets off already meets the fakes.
    void SetUp() override
    {
        ASSERT_TRUE(service().isRunning()) << service().errorString().toStdString();
        ASSERT_TRUE(signIn(kMe, home.path()));
        sdk = std::make_shared<FakeSdk>(journal);
        mgr = std::make_unique<CYnLiveMgr>();
        YnLiveNeighbours& n = neighbours;
        // Each room gets a new probe and mediaProbe moves on to it. A test that wants to send from
        // an earlier room has to keep its own copy of the pointer first.
        n.media = [this](const SharedYnLiveItemPtr& item,
                         const CYnLiveNotify::Receiver& r) -> IYnLiveRoomMedia* {
            auto probe = std::make_shared<Probe>();
            probe->receiver = r;
            probe->item = item;
            mediaProbe = probe;
            journal.add("media.new(" + std::to_string(item ? item->liveId : 0) + ")");
            // The fixture does not own this object and does not clear the pointer when stop()
            // deletes it, so it may be used only while the room is open.
            media = new FakeMedia(journal, probe, item ? item->liveId : 0);
            return media;
        };
        n.chat = [this](const SharedYnLiveItemPtr& item,
                        const CYnLiveNotify::Receiver& r) -> IYnLiveRoomChat* {
            auto probe = std::make_shared<Probe>();
            probe->receiver = r;
            probe->item = item;
            chatProbe = probe;
            journal.add("chat.new(" + std::to_string(item ? item->liveId : 0) + ")");
            return new FakeChat(journal, probe, teacher);
        };
        n.fansMedal = [this](const CYnLiveNotify::Receiver& r) {
            // Kept so that a test can answer in place of the medal service, which has no probe.
            fansReceiver = r;
            return std::unique_ptr<IYnLiveFansMedal>(new FakeFans(journal));
        };
        n.sdk = sdk;
        n.openShareLink = [this](const std::wstring& target) { shareLinks.push_back(target); };
        n.tellUser = [this](const std::wstring& text) { told.push_back(text); };
        mgr->setNeighbours(n);
        mgr->setLoginUser(kMe);
    }

    // Signing out makes the manager stop an open room, and the short pumping lets queued calls run
    // while the manager still exists. The two counts then show that every media and chat object
    // was stopped. The check for null matters when SetUp failed before the manager was made.
    void TearDown() override
    {
        if (mgr) mgr->setLoginUser(0);
        lctest::pumpFor(20);
        mgr.reset();
        EXPECT_EQ(FakeMedia::instances().load(), 0);
        EXPECT_EQ(FakeChat::instances().load(), 0);
    }

    // Courses of a group as a first reply would bring them.
    static SharedYnLiveItemPtr course(int liveId, int type, int realId = 0)
    {
        auto item = std::make_shared<_YnLiveItem>();
        item->liveId = liveId;
        item->type = type;
        item->realId = realId;
        item->status = 1;
        item->liveName = L"course " + std::to_wstring(liveId);
        item->courseType = 'L';
        // Derived from the id so that courses differ: 3021 gives 921. Ids that share their last
        // two digits share the value too.
        item->scheduleId = 900 + liveId % 100;
        return item;
    }
    // An open class is a course of type 4 that already carries its room information. The first
    // channel user becomes the teacher, so {10002} gives 10002 and an empty list gives 0.
    static SharedYnLiveItemPtr openClass(int liveId, int realId, std::vector<int> channelUsers,
                                         std::vector<int> normalUsers = {})
    {
        auto item = course(liveId, 4, realId);
        item->roomInfo = std::make_shared<_YnLiveMgr>();
        // Has to come before the next line, which moves the list away.
        item->roomInfo->teacherId = channelUsers.empty() ? 0 : channelUsers.front();
        item->roomInfo->channelUsers = std::move(channelUsers);
        item->roomInfo->normalUsers = std::move(normalUsers);
        return item;
    }

    // Opens an open class (no room request) with the signed-in user as a
    // normal user and waits for the room to be opened on the UI thread.
    void openRoom(int liveId = 8001, std::vector<int> channelUsers = {10002})
    {
        mgr->mergeLiveItems({openClass(liveId, 501, channelUsers, {kMe})}, 4, true);
        // The search below starts at this position, so a role line left by an earlier room in the
        // same test cannot be taken for this one.
        const int from = static_cast<int>(journal.lines().size());
        ASSERT_TRUE(mgr->openLiveCourse(4, liveId));
        ASSERT_TRUE(
            lctest::pumpUntil([&] { return journal.indexOf("live.setRoleMode(2)", from) >= 0; }, 5000))
            << journal.text();
    }

    // Gives the user a control record of its own and then switches on the listed flags. Without
    // flags the user can neither be speaking nor forbidden until the test says so.
    static std::shared_ptr<_YnUserLive> user(int id, std::initializer_list<int> flags = {})
    {
        auto u = std::make_shared<_YnUserLive>();
        u->id = id;
        u->username = L"user" + std::to_wstring(id);
        u->userControl = std::make_shared<_YnUserControl>();
        for (int f : flags) CYnLiveUserMapImpl::setUserFlag(u, f, true);
        return u;
    }

    // The type can be changed because other user records use the same message class. The list is
    // moved into the message.
    static SharedYnBasePtr online(std::vector<SharedYnUserLivePtr> users, int type = eLiveEventUsersOnline)
    {
        auto m = createLiveMessage<_YnLiveChatOnlineMessage>(type);
        m->users = std::move(users);
        return m;
    }
    static SharedYnBasePtr control(int type, int userId, bool on)
    {
        auto m = createLiveMessage<_YnLiveOneControlMessage>(type);
        m->userId = userId;
        m->on = on;
        return m;
    }

    // Sends records from a thread of its own, as a producer does.
    static void fromThread(const std::shared_ptr<Probe>& probe, std::vector<SharedYnBasePtr> records)
    {
        // The thread takes copies of the probe and the records and sends them in the order given.
        std::thread t([probe, records] {
            for (const auto& r : records) probe->send(r);
        });
        // After the join the receiver has returned for each record. What the manager passed on to
        // the UI thread may still be waiting, so a test has to pump before it looks at the window.
        t.join();
    }

    lctest::TempHome home;
    // Declared ahead of the fakes and windows that refer to it. Members are destroyed in reverse
    // order, so the journal outlives them.
    Journal journal;
    YnLiveNeighbours neighbours;
    std::shared_ptr<FakeSdk> sdk;
    // TearDown resets this by hand, so the manager is gone before the windows, which are declared
    // after it and would otherwise be destroyed first.
    std::unique_ptr<CYnLiveMgr> mgr;
    LiveForm liveForm{journal};
    MainForm mainForm{journal};
    FakeMedia* media = nullptr;
    std::shared_ptr<Probe> mediaProbe;
    std::shared_ptr<Probe> chatProbe;
    std::atomic<int> teacher{0};
    CYnLiveNotify::Receiver fansReceiver;
    std::vector<std::wstring> shareLinks;
    std::vector<std::wstring> told;
};

}  // namespace livemgr

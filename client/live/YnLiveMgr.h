#pragma once
// The live manager: the owner of everything on the live-course side. It keeps
// the signed-in user's course groups in step with the service and the local
// database for the main window, opens and closes the one live room at a time
// (its media and chat objects, its user map with the control flags, the VIP
// rankings), sends the room's course, ranking, treasure, share and statistics
// requests, and routes every live record to the live window.
//
// The road of a record: a room object hands it to its holder on its own
// thread; onRoomRecord applies the user-map, control and VIP changes there and
// queues it; on the UI thread onLiveNotify applies what touches the windows
// and calls the live form's event entry.
//
// Rooms: each open room has a serial number. The receivers bound to a room's
// objects carry it, and so do the records the manager makes for the room, so
// a record of a room that has been closed (or replaced) is dropped on both
// threads and never reaches the next room's map or form. A receiver that
// outlives the manager reaches nothing.
//
// Threads: every entry point runs on the UI thread; onRoomRecord on the
// producer's thread; reply callbacks on the HTTP workers, which bring their
// results to the UI thread through the manager's notification. The live lock
// (the user map's) guards the map, the own flags, the room objects and the
// open course; the course maps and last week's VIP map have their own locks,
// this week's VIP list one of its own.
//
// The program has one manager, made on first use on the UI thread and torn
// down before the application object (instance / releaseInstance); tests
// build their own.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "YnListRetries.h"
#include "YnLiveApiRecords.h"
#include "YnLiveChatRecords.h"
#include "YnLiveRecords.h"
#include "YnLiveRoomObjects.h"
#include "YnLiveUserMap.h"
#include "YnMap.h"
#include "YnNotify.h"
#include "YnServices.h"
#include "YnTimer.h"

class CYnCfg;
class IYnLiveForm;
class IYnMainForm;
struct _YnHttpResult;

class CYnLiveMgr : public CYnNotify, public CYnLiveUserMapImpl, public IYnLiveService
{
public:
    typedef ::_YnItemNotify _YnItemNotify;
    typedef CYnMap<int, SharedYnLiveItemPtr> ItemMap;

    // Limits of the waits the manager keeps for a room.
    static constexpr int kOpenRetryMs = 1000;        // devices not listed yet
    static constexpr int kOpenGiveUpMs = 30000;      // ... then the user is told
    static constexpr int kEnterDelayMs = 1000;       // a new course after closing the open one
    static constexpr int kControlRetryMs = 2000;     // live control before the AV room is active
    static constexpr int kControlRetryTries = 30;    // ... then it is given up
    static constexpr int kOnlineFlushMs = 10000;     // cached online users reach the form at the latest
    static constexpr int kRefreshPeriodMs = 300000;  // course lists
    static constexpr int kListRetryMs = 5000;        // a list that failed, doubling up to the refresh period

    explicit CYnLiveMgr(CYnCfg* cfg = nullptr);
    ~CYnLiveMgr() override;

    // The program's manager (UI thread on first use), and its teardown (on
    // the UI thread, which also deletes the chat clients still waiting for
    // their release).
    static CYnLiveMgr& instance();
    static std::shared_ptr<CYnLiveMgr> sharedInstance();
    static void releaseInstance();

    // How long an open waits for the SDK's devices before the user is told
    // (tests shorten it).
    void setOpenGiveUpMs(int ms) { m_openGiveUpMs = ms; }
    // The first wait before a course list that failed is asked for again
    // (tests shorten it).
    void setListRetryMs(int ms) { m_listRetries.setFirstMs(ms); }

    // The neighbours (UI thread, before the first room). The fan-medal
    // service is made from its factory the first time one is given.
    void setNeighbours(const YnLiveNeighbours& neighbours);

    // ---- life (live main object, UI thread)
    void setLoginUser(int userId) override;
    void startLiveList() override;

    // ---- rooms (handles, UI thread)
    void enterLiveCourse(int liveId) override;
    bool openLiveCourse(int groupId, int liveId) override;
    void closeLiveCourse() override;
    // A room without a course list: the configured room and teacher.
    bool openConfiguredRoom();
    int getLiveId();
    std::wstring getLiveName() override;
    bool isManagedCourse();
    int getDeviceState(int device) override;
    void setDeviceVolume(int device, int value);
    bool isCameraOpen();
    bool isScreenSharing();
    bool openMic() override;
    bool updateUserInfo(const SharedYnUserLivePtr& user);

    // ---- course lists, requests and statistics
    void requestLiveLists(bool first);
    void requestMgrLive(int first) override;
    void requestVipLive(int first) override;
    void requestOpenLive(int first) override;
    void requestPublicChannel(int first) override;
    void requestVipList(bool lastWeek, int teacherId);
    void requestTeacherVipLists();
    void requestLiveAds();
    void sendTreasure(const std::shared_ptr<YnTreasureSend>& draw);
    void digTreasure() override;
    void digTreasureInfo() override;
    void openHyperLink() override;
    std::wstring getLiveViewUrl() override;
    std::wstring getCoursewareUrl() override;
    std::wstring getTeacherCountUrl() override;
    void refreshLiveItem(const SharedYnLiveItemPtr& item);
    void requestFansMedal() override;
    void selectFansMedal(int medalId) override;

    // Merges one list reply into its group (any thread) and hands the change
    // on; applies a change to the main window (UI thread).
    // recovered: the group's list had failed until this reply.
    void mergeLiveItems(const std::vector<SharedYnLiveItemPtr>& items, int groupId, bool first,
                        bool recovered = false);
    void applyItemNotify(const std::shared_ptr<_YnItemNotify>& change);

    // ---- records
    // The receiver of the services that are not bound to a room (the fan
    // medals): any thread.
    void onLiveRecord(const SharedYnBasePtr& record);
    // The receiver of a room's objects: records of another room are dropped.
    void onRoomRecord(const SharedYnBasePtr& record, std::uint64_t room, int tries = 0);
    // The notification's owner callback (UI thread).
    void onLiveNotify(const SharedYnBasePtr& record, void* user);

    // ---- the user map (Part of the room)
    void setSpeaking(int userId, bool on) override;
    void setForbid(int userId, bool on) override;
    void setHandsUp(int userId, bool on) override;
    void setMyLiveControl(bool on) override;
    void setRoomLiveControl(bool on) override;
    void setLiveControl(int userId, bool on) override;
    void setHandsUpControl(int userId, bool on) override;
    void setMyHandsUpControl(bool on) override;
    void setAudioStream(int userId, bool on) override;
    void setCameraStream(int userId, bool on) override;
    void setScreenStream(int userId, bool on) override;
    void addUsers(const std::vector<SharedYnUserLivePtr>& users) override;
    void removeUsers(const std::vector<int>& userIds) override;
    bool updateUser(const SharedYnUserLivePtr& user) override;

    // ---- IYnLiveService (the core and the handles)
    mycpp::myLock& lock() override { return liveLock(); }
    IYnLiveChat* chat() override;
    IYnLiveMedia* media() override;
    SharedYnLiveItemPtr currentItem() override;
    int roomTeacherId() override;
    void requestVipList(int teacherUid, bool lastWeek) override;
    void sendTreasure(const SharedYnBasePtr& treasure) override;
    void updateUserInfo(const std::shared_ptr<_YnUser>& user) override;
    SharedYnUserLivePtr findUser(int userId) override;
    bool isForbid(int userId) override { return CYnLiveUserMapImpl::isForbid(userId); }
    bool roomFlagFirst() override { return myLiveControl.load(); }
    bool roomFlagSecond() override { return roomLiveControl.load(); }
    bool roomFlagFourth() override { return roomHandsUpControl.load(); }

    // ---- state, read under the live lock or on the UI thread (tests,
    // diagnostics, the ads manager)
    int currentUserId() const { return m_currentUserId.load(); }
    IYnLiveRoomMedia* liveSdk() { return m_liveSdk; }
    IYnLiveRoomChat* liveChat() { return m_liveChat; }
    SharedYnLiveItemPtr liveItem() { return m_liveItem; }
    std::uint64_t roomSerial() const { return m_roomSerial.load(); }
    std::vector<SharedYnLiveGroupPtr> liveGroups() { return m_liveGroups.values(); }
    std::shared_ptr<ItemMap> groupItems(int groupId) { return m_liveGroupItems.find(groupId); }
    std::vector<SharedYnUserLivePtr> vipWeek();
    std::vector<SharedYnUserLivePtr> vipLastWeek() { return m_vipLastWeek.values(); }
    bool isOnlineFlushed() const { return m_onlineFlushed; }
    std::vector<SharedYnUserLivePtr> onlineCacheUsers() const;
    bool isRefreshRunning() const { return m_refreshTimer.isRunning(); }
    // A devices-ready wait or a delayed entry is pending.
    bool hasPendingOpen() const { return m_pendingOpen.active || m_enterPending; }
    std::int64_t openTime() const { return m_openTime; }
    // Records and jobs waiting for the UI thread.
    std::size_t pendingCount() { return m_items.size() + m_uiCallbacks.size(); }

private:
    // What the room objects' receivers and the reply callbacks reach the
    // manager through. The destructor closes it and waits for a call that is
    // inside, so one that outlives the manager reaches nothing.
    struct Gate
    {
        std::atomic<CYnLiveMgr*> mgr{nullptr};
        std::atomic<int> busy{0};

        template <class F>
        void enter(F f)
        {
            busy.fetch_add(1);
            if (CYnLiveMgr* m = mgr.load()) f(*m);
            busy.fetch_sub(1);
        }
        void close();
    };
    class RoomLink;
    struct PendingOpen
    {
        bool active = false;
        int groupId = 0;
        int liveId = 0;
        std::int64_t since = 0;  // steady ms
        unsigned token = 0;
    };
    struct VipRequests
    {
        bool inFlight = false;
        bool queued = false;
        int teacherId = 0;
        std::uint64_t room = 0;
        // A ranking that failed is asked for again; a later answer ends it.
        int failures = 0;
        unsigned retryToken = 0;
    };

    // Rooms
    IYnLiveForm* liveForm();
    IYnMainForm* mainForm();
    std::uint64_t beginRoom(const SharedYnLiveItemPtr& item);
    bool createMedia(std::uint64_t room);
    void createChat(std::uint64_t room);
    void onRoomInfo(std::uint64_t room, int code, const SharedYnBasePtr& record);
    void onRoomOpened();
    void stopRoomObjects();
    void openWhenReady(int groupId, int liveId);
    void onOpenTick(unsigned token);
    void sendBeacons();
    void flushOnlineCache(std::uint64_t room);
    void retryControlLive(const SharedYnBasePtr& record, std::uint64_t room, int tries);
    void forwardFrame(std::uint64_t room, bool camera, SdkVideoFrame* frame);

    // Records
    void handOn(const SharedYnBasePtr& record, std::uint64_t room);
    bool applyOnProducer(const SharedYnBasePtr& record, std::uint64_t room, int tries);
    void countGift(const std::shared_ptr<_YnLiveChatGiftMessage>& gift);
    void applyMedalWorn(const SharedYnFansMedalDataArrayPtr& medals);
    void applyVipRanking(const std::shared_ptr<_YnLiveChatOnlineMessage>& ranking);
    void postRoomJob(std::uint64_t room, const std::function<void()>& job, int delayMs);
    void dropRoomJobs();

    // Courses
    void resetCourseCache();
    void loadCourseCache();
    void requestLiveList(int apiIndex, int groupId, bool first);
    void onLiveListFailed(int groupId, unsigned login);
    bool liveListAnswered(int groupId, unsigned login);
    void fetchChannelImages(const std::vector<SharedYnLiveItemPtr>& items);
    void fetchUserAvatars(const std::vector<SharedYnUserLivePtr>& users, std::uint64_t room);
    void sendVipRequest(bool lastWeek, int teacherId, std::uint64_t room);
    void onVipReply(bool lastWeek, int teacherId, std::uint64_t room,
                    const std::shared_ptr<_YnHttpResult>& result);
    void onVipFailed(bool lastWeek, int teacherId, std::uint64_t room, int code);
    void vipRequestDone(bool lastWeek, std::uint64_t room);
    void onTreasureReply(int sentType, int failType, std::uint64_t room,
                         const std::shared_ptr<_YnHttpResult>& result);
    int courseIdOf(const SharedYnLiveItemPtr& item) const;

    void logMissing(int which, const char* text);
    // The chat or media object under the live lock; no-ops without them.
    void postMedia(int command);

    CYnCfg& m_cfg;
    std::shared_ptr<Gate> m_gate;

    mutable std::mutex m_neighboursLock;
    YnLiveNeighbours m_neighbours;
    std::atomic<unsigned> m_missingLogged{0};

    std::atomic<int> m_currentUserId{0};
    std::atomic<unsigned> m_loginSerial{0};  // replies of an earlier sign-in are dropped
    // The course lists that failed and their next try, by group id; emptied
    // with each change of user.
    std::mutex m_listRetryLock;  // the login serial changes under it
    CYnListRetries m_listRetries{kListRetryMs, kRefreshPeriodMs};
    CYnMap<int, SharedYnLiveGroupPtr> m_liveGroups;
    CYnMap<int, std::shared_ptr<ItemMap>> m_liveGroupItems;

    mutable std::mutex m_vipLock;  // this week's list
    std::vector<SharedYnUserLivePtr> m_vipWeek;
    CYnMap<int, SharedYnUserLivePtr> m_vipLastWeek;
    std::mutex m_vipRequestLock;
    VipRequests m_vipRequests[2];

    // UI thread.
    bool m_onlineFlushed = false;
    std::shared_ptr<_YnLiveChatOnlineMessage> m_onlineCache;
    std::unordered_map<int, size_t> m_onlineCacheIndex;  // user id -> place in the cache

    std::unique_ptr<IYnLiveFansMedal> m_fansMedal;
    CYnTimer m_refreshTimer;

    // Guarded by the live lock.
    IYnLiveRoomMedia* m_liveSdk = nullptr;
    IYnLiveRoomChat* m_liveChat = nullptr;
    SharedYnLiveItemPtr m_liveItem;
    std::shared_ptr<RoomLink> m_roomLink;
    std::atomic<std::uint64_t> m_roomSerial{0};
    std::uint64_t m_nextRoom = 0;
    std::int64_t m_openTime = 0;
    int m_roomUserId = 0;  // who attended the open room (its beacons name him)

    // The jobs of the open room (retries, the online flush), dropped when it
    // closes.
    std::mutex m_roomJobsLock;
    std::vector<int> m_roomJobs;

    // Where frames go (set on the UI thread, read on the media's threads).
    std::atomic<IYnLiveForm*> m_frameForm{nullptr};

    // UI thread.
    PendingOpen m_pendingOpen;
    int m_openGiveUpMs = kOpenGiveUpMs;
    bool m_enterPending = false;
    unsigned m_enterToken = 0;
};

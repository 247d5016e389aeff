#pragma once
// The media side of one open live course. The live manager builds one when a
// course opens and lets go of it when the course closes; it then leaves its
// AV room and deletes itself.
//
// The controller enters and leaves the course's AV room (and enters again
// after a failure or a drop), keeps the user's rights in the room (audience,
// or speaker while on stage), opens and closes the devices, pushes the camera
// and the screen, asks for the video of other members and relays video frames
// to the live window's sinks. Every outcome the room window needs leaves it
// as a record through its CYnLiveNotify base.
//
// Threads: every step that talks to the SDKs runs on the UI thread: the
// numbered commands posted to the hidden window, the timers, the calls the
// live manager and the handles make (under the live lock), and the second
// half of every SDK completion. On the SDKs' threads the controller only
// changes its atomic flags, reports records, queues video requests and posts
// work to the UI thread. Frames stay on the thread that delivers them: no
// copy, allocation, lock or log line per frame.
//
// Life: the controller deletes itself on the UI thread, from its own window
// (never inside a caller's call), once the room is left after close() or
// stop(). Completions and listeners it handed out are bound through a link
// that the destructor cuts first, so one that comes later does nothing; the
// wrapper's handlers and frame receivers that are still its own are cleared.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "YnCfg.h"
#include "YnLiveMediaLinks.h"
#include "YnLiveNotify.h"
#include "YnLiveSdkRecords.h"
#include "YnMap.h"
#include "YnServices.h"
#include "YnTimer.h"
#include "YnWindow.h"

class CYnSdkMgr;
class CYnSdkImpl;
struct _YnSdkDeviceOperation;
struct _YnSdkStreamUrl;

class CYnLiveSdkImpl : public CYnWindow, public CYnLiveNotify, public IYnLiveMedia
{
public:
    typedef std::function<void(int)> Handler;

    // Authority bits: audience, and every right for the stage.
    static constexpr uint64_t kAudienceRights = 171;
    static constexpr uint64_t kStageRights = ~0ull;

    // The program's controller: the process-wide SDK manager and
    // configuration.
    CYnLiveSdkImpl(const SharedYnLiveItemPtr& item, const Receiver& receiver);
    // The same on a given SDK manager and configuration (tests).
    CYnLiveSdkImpl(const SharedYnLiveItemPtr& item, const Receiver& receiver, CYnSdkMgr& sdk, CYnCfg& cfg);

    // Controllers alive in the process (each deletes itself).
    static int instances();

    // The periods of the enter and statistics timers and the first delay of
    // a retry (then doubled, five tries); tests shorten them.
    struct Timing
    {
        int enterMs = 10000;
        int statMs = 5000;
        int retryFirstMs = 500;
    };
    static void setTiming(const Timing& timing);
    static Timing timing();

    // CYnWindow: the command table, and the retry timers.
    void onMessage(WPARAM wParam, LPARAM lParam) override;
    void onTimer(WPARAM id, LPARAM lParam) override;
    // Closing the window is closing the controller; the window itself goes
    // with the controller.
    void destroy() override;

    // CYnLiveNotify
    // Silences the records, then closes.
    void stop() override;
    // Leaves the room (closing the devices and pushes) and deletes the
    // controller afterwards; without a room it is deleted at once (on its
    // window's next turn).
    void close() override;

    // The course's live id, whatever the configured environment.
    int getLiveId() const;
    int roomNumber() const { return m_roomNumber; }

    // Set by the live manager before it posts the first entry.
    void setChannelUser(bool on) { m_channelUser.store(on); }
    void setUserMedia(IYnLiveUserMedia* userMedia) { m_userMedia.store(userMedia); }
    // Replaces the four sinks together. When it returns, no frame is handed
    // to a replaced sink any more.
    void setFrameSinks(const YnLiveFrameSinks& sinks);

    // Room devices.
    bool openMic() override;
    void closeMic() override;
    bool openPlayer() override;
    void closePlayer() override;
    bool startAccompany(const std::string& a, const std::string& b);
    bool startAccompany(const std::wstring& a, const std::wstring& b) override;
    void stopAccompany() override;
    bool openCamera() override;
    void closeCamera() override;
    void setAudioEnabled(bool on) override;
    bool openTestMic(const std::string& id) override;
    bool openTestPlayer(const std::string& id) override;
    bool openTestCamera(const std::string& id) override;
    // 1032 microphone, 1033 speaker, 1036 accompaniment; 0 for anything else.
    int getVolume(int code);
    void setVolume(int volume, int code);
    void detectDevices();

    // Pushes, screen share and share sizes.
    bool startVideoPush() override;
    void stopVideoPush(const Handler& done);
    bool startScreenPush() override;
    void stopScreenPush(const Handler& done) override;
    bool startVideo();
    void stopVideo() override;
    bool startScreenShare(const YnRect& rect) override;
    void stopScreenShare() override;
    bool startScreen(const YnRect& rect);
    void stopScreen();
    bool changeScreenShareSize(const YnRect& rect);
    void loadShareSizes() override;
    void addShareSize(int width, int height) override;
    void removeShareSize(int id) override;

    // The controller's road for every record it builds: derived records of
    // other members' video, the video request queue and the shown flags,
    // then the receiver.
    void notify(const SharedYnBasePtr& record);
    void updateNetworkStat();

    // What the handles read.
    bool isCameraOpen() override { return m_cameraOpen.load(); }
    bool isScreenSharing() override { return m_screenShareOpen.load(); }
    // The own pushes as the chat reports them.
    bool isVideoStreaming() const { return m_cameraStream.load(); }
    bool isScreenStreaming() const { return m_screenStream.load(); }

    // A snapshot of the state flags (tests, diagnostics).
    struct Flags
    {
        bool devicesEnabled, screenShareOpen, cameraOpen, micOpen, micReopen, playerOpen, playerReopen;
        bool accompanyOn, screenPush, videoPush, rightsGranted, onStage, closing, channelUser;
        bool cameraStream, screenStream, cameraShown, screenShown, viewBusy;
        uint64_t videoChannel, screenChannel;
        uint32_t currentRoomId;
        size_t viewQueue;
        std::set<std::pair<int, int>> views;  // (member, source) the room took
    };
    Flags flags();

private:
    // What the SDKs' threads reach the controller through: the destructor
    // cuts it first, waiting for a call that is inside.
    struct Link
    {
        std::recursive_mutex lock;
        CYnLiveSdkImpl* self = nullptr;
    };
    // One push stream (camera or screen).
    struct Push
    {
        Push(int kind_, int streamKind_, int reportCode_, const char* name_)
            : kind(kind_), streamKind(streamKind_), reportCode(reportCode_), name(name_)
        {
        }
        const int kind;        // the push kind: 5 camera, 8 screen
        const int streamKind;  // of the address record: 3 camera, 1 screen
        const int reportCode;  // 1047, 1048
        const char* const name;
        std::atomic<bool> requested{false};  // asked for and not stopped since
        std::atomic<uint64_t> channel{0};    // the running push; 0 while none is known
        std::atomic<uint64_t> serial{0};     // the request whose answer counts
        bool pending = false;                // UI thread: asked, no answer yet
    };
    // Read by every frame of every stream: a cache line of its own, which no
    // other allocation shares.
    struct alignas(64) Sinks
    {
        YnLiveFrameSinks pairs;
    };
    enum AuthorityPurpose { eAuthStage, eAuthAudience, eAuthMic, eAuthMicDrop };
    struct Authority
    {
        AuthorityPurpose purpose;
        std::string micId;
        uint64_t micSerial;
    };
    enum { eMsgCommand = 0, eMsgJobs = 1, eMsgDelete = 2 };

    ~CYnLiveSdkImpl() override;

    // Binding of what the SDKs call: the handler runs only while the
    // controller lives, and never after its destructor began.
    template <class F>
    auto bound(F f)
    {
        std::shared_ptr<Link> link = m_link;
        return [link, f](auto&&... args) {
            std::lock_guard<std::recursive_mutex> guard(link->lock);
            if (link->self) f(*link->self, std::forward<decltype(args)>(args)...);
        };
    }
    // A completion that finishes on the UI thread.
    Handler uiHandler(void (CYnLiveSdkImpl::*method)(int));
    void postJob(std::function<void()> job);
    void runJobs();
    void deleteLater();

    // Room.
    void enterRoom();
    void leaveRoom();
    void exitForReentry();
    void bindListeners();
    void onEnterRoom(int result);
    void onRoomSettled(int result);
    void onRoomExit(int result);
    void onLeaveRoom(int result);
    void roomLost();
    void parkForSdkLogout();
    void goOnStage();
    void leaveStage();
    // Asks for rights now or after the request in flight; false when the
    // SDK refused it at once.
    bool requestAuthority(const Authority& authority);
    bool sendAuthority();
    void onAuthority(int result);
    void failAuthority(const Authority& authority, int result);
    void onStageRights(int result);
    void onAudienceRights(int result);
    void onMicRights(int result, const std::string& micId, uint64_t serial);
    void onMicRightsDropped(int result);
    // The stage's rights are no longer held (left, refused, or the room
    // went): a microphone waiting for them is forgotten.
    void forgetStageRights();
    // Opens the microphone that waited for the stage's rights.
    void openAwaitedMic();
    // A rights change that failed because there is no room any more (it was
    // left or dropped): expected, not an error.
    static bool roomGone(int result);
    bool retry(UINT command);
    void resetRetry(UINT command);
    void stopTimers();

    // Devices.
    bool chooseDevice(int kind, std::string* id);
    bool openTestDevice(int kind, const std::string& id);
    void onDeviceOperation(int result, const _YnSdkDeviceOperation& operation);
    void onDeviceDetect(int kind, bool present, bool inUse);

    // Pushes.
    bool startPush(Push& push);
    void stopPush(Push& push, const Handler& done);
    void onPushResult(Push& push, uint64_t serial, int error, uint64_t channelId,
                      const std::vector<_YnSdkStreamUrl>& urls);
    void onShareSizesLoaded(const std::vector<SharedYnLiveShareSizeItemPtr>& items);

    // Members, views and frames.
    void onMemberEvent(int event, const std::vector<std::string>& ids);
    // A member's camera or screen video came or went (the SDK's thread).
    void memberCamera(int member, bool on, IYnLiveUserMedia* users);
    void memberScreen(int member, bool on, IYnLiveUserMedia* users);
    void requestNextView();
    void onViewRequestDone(int result);
    void resetViews();
    static void onLocalFrame(SdkVideoFrame* frame, void* data);
    static void onRemoteFrame(SdkVideoFrame* frame, void* data);
    void relayFrame(SdkVideoFrame* frame, bool remote);

    void report(int type, int value);
    // Takes another member's camera record into the remote camera state:
    // its new value (0 on, 1 off) when the record changed it, else -1.
    int memberCameraChange(int member, bool on);
    int ownUserId() const;
    CYnSdkImpl& av();

    static std::atomic<int> s_instances;
    static std::atomic<int> s_enterMs;
    static std::atomic<int> s_statMs;
    static std::atomic<int> s_retryFirstMs;

    CYnSdkMgr& m_sdk;
    CYnCfg& m_cfg;
    const SharedYnLiveItemPtr m_item;
    const std::shared_ptr<Link> m_link;

    // The state flags. Written on the UI thread and, for the stream and
    // shown flags, on the SDK's threads.
    std::atomic<bool> m_devicesEnabled{true};
    std::atomic<bool> m_screenShareOpen{false};
    std::atomic<bool> m_cameraOpen{false};
    std::atomic<bool> m_micOpen{false};
    std::atomic<bool> m_micReopen{false};
    std::atomic<bool> m_playerOpen{false};
    std::atomic<bool> m_playerReopen{false};
    std::atomic<bool> m_accompanyOn{false};
    std::unique_ptr<Push> m_screenPush;
    std::unique_ptr<Push> m_videoPush;
    const int m_roomOffset;  // the environment's offset when the controller was built
    const int m_roomNumber;
    std::atomic<uint32_t> m_currentRoomId{0};
    std::atomic<bool> m_rightsGranted{false};
    std::atomic<bool> m_onStage{false};
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_channelUser{false};
    std::atomic<bool> m_cameraStream{false};
    std::atomic<bool> m_screenStream{false};
    std::atomic<bool> m_cameraShown{false};
    std::atomic<bool> m_screenShown{false};
    std::atomic<IYnLiveUserMedia*> m_userMedia{nullptr};
    std::atomic<bool> m_userMediaMissingLogged{false};

    // UI thread.
    bool m_entering = false;        // an entry was issued and has not completed
    bool m_waitingForRoom = false;  // another's entry or leave is under way: entering waits for it
    bool m_parked = false;          // the SDK manager left the room for its logout
    bool m_deletePending = false;
    int m_retries[20] = {};
    uint64_t m_micSerial = 0;  // a closeMic cancels a microphone waiting for its rights
    // On stage: the stage's rights arrived for this stay on the stage in this
    // room. Until then an opened microphone waits for them (its id kept).
    bool m_stageRightsHeld = false;
    bool m_micAwaitsStage = false;
    std::string m_micAwaitsId;
    bool m_shareSizesLoaded = false;

    // Members with camera or screen video (guarded by m_memberLock): the
    // stream flags say whether any member still has that video.
    std::mutex m_memberLock;
    std::set<int> m_cameraMembers;
    std::set<int> m_screenMembers;
    // The other members whose last camera record said their camera is on
    // (guarded by m_memberLock): the remote camera state they make.
    std::set<int> m_memberCameras;
    // The members who left the room and sent no video since (guarded by
    // m_memberLock): their videos are not asked for.
    std::set<int> m_departedMembers;

    // Rights requests, one at a time (the SDK has one completion slot for
    // them): the one in flight and those waiting (UI thread).
    bool m_authorityBusy = false;
    Authority m_authorityCurrent{eAuthAudience, std::string(), 0};
    std::deque<Authority> m_authorityQueue;

    CYnMap<int, int> m_shareSizeIds;

    // The frame sinks: replaced whole, the old ones kept until the
    // controller goes (a frame in flight may still read one).
    std::atomic<const Sinks*> m_sinks;
    std::mutex m_sinksLock;
    std::list<std::unique_ptr<Sinks>> m_allSinks;

    CYnTimer m_enterTimer;
    CYnTimer m_statTimer;
    std::vector<CYnTimer*> m_timers;

    // Video requests: the queue of member records, whether one request is
    // outstanding, the (member, source) pairs the room took and those asked
    // for now.
    std::mutex m_viewLock;
    bool m_viewBusy = false;
    uint64_t m_viewGeneration = 0;  // a new room's requests start afresh
    std::deque<SharedYnBasePtr> m_viewQueue;
    std::set<std::pair<int, int>> m_views;
    std::set<std::pair<int, int>> m_viewsAsked;

    // Work brought to the UI thread.
    std::mutex m_jobsLock;
    std::deque<std::function<void()>> m_jobs;
};

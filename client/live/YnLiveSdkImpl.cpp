// The media controller's life, its command table, the AV room and the rights
// in it. Devices are in YnLiveSdkDevice.cpp, pushes and share sizes in
// YnLiveSdkPush.cpp, records, members, views and frames in YnLiveSdkView.cpp.
#include "YnLiveSdkImpl.h"

#include <YnLog.h>

#include "YnDbPeers.h"
#include "YnSdkMgr.h"

namespace {

const char* const kLogFile = "live\\YnLiveSdkImpl";

// A refused leave, stage or audience request is tried again after 0.5 s,
// then 1, 2, 4 and 8 s; then the controller gives up on it.
const int kRetryTries = 5;

SharedYnLiveItemPtr itemOrEmpty(const SharedYnLiveItemPtr& item)
{
    return item ? item : std::make_shared<_YnLiveItem>();
}

}  // namespace

std::atomic<int> CYnLiveSdkImpl::s_instances{0};
std::atomic<int> CYnLiveSdkImpl::s_enterMs{Timing().enterMs};
std::atomic<int> CYnLiveSdkImpl::s_statMs{Timing().statMs};
std::atomic<int> CYnLiveSdkImpl::s_retryFirstMs{Timing().retryFirstMs};

void CYnLiveSdkImpl::setTiming(const Timing& timing)
{
    s_enterMs.store(timing.enterMs);
    s_statMs.store(timing.statMs);
    s_retryFirstMs.store(timing.retryFirstMs);
}

CYnLiveSdkImpl::Timing CYnLiveSdkImpl::timing()
{
    Timing t;
    t.enterMs = s_enterMs.load();
    t.statMs = s_statMs.load();
    t.retryFirstMs = s_retryFirstMs.load();
    return t;
}

CYnLiveSdkImpl::CYnLiveSdkImpl(const SharedYnLiveItemPtr& item, const Receiver& receiver)
    : CYnLiveSdkImpl(item, receiver, CYnSdkMgr::instance(), CYnCfg::instance())
{
}

CYnLiveSdkImpl::CYnLiveSdkImpl(const SharedYnLiveItemPtr& item, const Receiver& receiver, CYnSdkMgr& sdk,
                               CYnCfg& cfg)
    : CYnLiveNotify(receiver, itemOrEmpty(item))
    , m_sdk(sdk)
    , m_cfg(cfg)
    , m_item(itemOrEmpty(item))
    , m_link(std::make_shared<Link>())
    , m_screenPush(std::make_unique<Push>(eSdkDeviceLocalScreen, _YnLiveSdkStream::eKindScreen,
                                          eLiveEventScreenPush, "screen"))
    , m_videoPush(std::make_unique<Push>(eSdkDeviceCamera, _YnLiveSdkStream::eKindCamera, eLiveEventVideoPush,
                                         "video"))
    , m_roomOffset(cfg.getRoomIdOffset())
    , m_roomNumber(m_item->liveId + m_roomOffset)
{
    create();
    m_link->self = this;
    static const Sinks noSinks;
    m_sinks.store(&noSinks);

    m_enterTimer.period = s_enterMs.load();
    m_enterTimer.setCallback([this](int, int) { postMessage(eMsgCommand, eLiveSdkCmdEnterRoom); }, 0);
    m_statTimer.period = s_statMs.load();
    m_statTimer.setCallback([this](int, int) { postMessage(eMsgCommand, eLiveSdkCmdNetworkStat); }, 0);
    m_timers = {&m_enterTimer, &m_statTimer};

    av().setLocalVideoCallback(&CYnLiveSdkImpl::onLocalFrame, this);
    av().setRemoteVideoCallback(&CYnLiveSdkImpl::onRemoteFrame, this);
    s_instances.fetch_add(1);
}

CYnLiveSdkImpl::~CYnLiveSdkImpl()
{
    // Nothing the SDKs call reaches this object from here on; a call that
    // is inside is waited for.
    {
        std::lock_guard<std::recursive_mutex> guard(m_link->lock);
        m_link->self = nullptr;
    }
    for (CYnTimer* timer : m_timers) timer->stop();
    m_timers.clear();
    for (UINT id :
         {eLiveSdkCmdLeave, eLiveSdkCmdReenterRoom, eLiveSdkCmdAudienceRights, eLiveSdkCmdStageRights})
        killTimer(id);
    // The wrapper's frame receivers, completions and listeners that are
    // still this controller's; what a newer controller bound stays.
    av().clearHandlersOf(this);
    s_instances.fetch_sub(1);
}

int CYnLiveSdkImpl::instances()
{
    return s_instances.load();
}

CYnSdkImpl& CYnLiveSdkImpl::av()
{
    return m_sdk.m_sdkImpl;
}

int CYnLiveSdkImpl::getLiveId() const
{
    return m_roomNumber - m_roomOffset;
}

// ---------------------------------------------------------------------------
// Work on the UI thread

CYnLiveSdkImpl::Handler CYnLiveSdkImpl::uiHandler(void (CYnLiveSdkImpl::*method)(int))
{
    return bound([method](CYnLiveSdkImpl& self, int result) {
        self.postJob([&self, method, result] { (self.*method)(result); });
    });
}

void CYnLiveSdkImpl::postJob(std::function<void()> job)
{
    {
        std::lock_guard<std::mutex> guard(m_jobsLock);
        m_jobs.push_back(std::move(job));
    }
    postMessage(eMsgJobs, 0);
}

void CYnLiveSdkImpl::runJobs()
{
    // One job per message: jobs keep their place among the commands that
    // were posted between them.
    std::function<void()> job;
    {
        std::lock_guard<std::mutex> guard(m_jobsLock);
        if (m_jobs.empty()) return;
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
    }
    if (!m_deletePending) job();
}

void CYnLiveSdkImpl::deleteLater()
{
    if (m_deletePending) return;
    m_deletePending = true;
    stopTimers();
    postMessage(eMsgDelete, 0);
}

void CYnLiveSdkImpl::onMessage(WPARAM wParam, LPARAM lParam)
{
    if (wParam == eMsgDelete) {
        delete this;
        return;
    }
    if (wParam == eMsgJobs) {
        runJobs();
        return;
    }
    if (wParam != eMsgCommand || m_deletePending) return;
    switch (lParam) {
        case eLiveSdkCmdLeave:
            leaveRoom();
            break;
        case eLiveSdkCmdNetworkStat:
            updateNetworkStat();
            break;
        case eLiveSdkCmdStopVideo:
            stopVideo();
            break;
        case eLiveSdkCmdStopScreen:
            stopScreen();
            break;
        case eLiveSdkCmdExitRoom:
            if (av().hasRoom()) av().exitRoom(uiHandler(&CYnLiveSdkImpl::onLeaveRoom), this);
            break;
        case eLiveSdkCmdEnterRoom:
            enterRoom();
            break;
        case eLiveSdkCmdReenterRoom:
            exitForReentry();
            break;
        case eLiveSdkCmdAudienceRights:
            if (!m_onStage.load()) requestAuthority(Authority{eAuthAudience, std::string(), 0});
            break;
        case eLiveSdkCmdStageRights:
            if (m_onStage.load()) requestAuthority(Authority{eAuthStage, std::string(), 0});
            break;
        case eLiveSdkCmdOpenMic:
            openMic();
            break;
        case eLiveSdkCmdCloseMic:
            closeMic();
            break;
        case eLiveSdkCmdGoOnStage:
            goOnStage();
            break;
        case eLiveSdkCmdLeaveStage:
            leaveStage();
            break;
        case eLiveSdkCmdNextView:
            requestNextView();
            break;
        case eLiveSdkCmdStartVideoPush:
            startVideoPush();
            break;
        case eLiveSdkCmdStartScreenPush:
            startScreenPush();
            break;
        default:
            break;
    }
}

void CYnLiveSdkImpl::onTimer(WPARAM id, LPARAM)
{
    // The retry timers carry the command they repeat.
    if (m_deletePending) return;
    onMessage(eMsgCommand, static_cast<LPARAM>(id));
}

bool CYnLiveSdkImpl::retry(UINT command)
{
    int& tries = m_retries[command];
    if (tries >= kRetryTries) {
        tries = 0;
        return false;
    }
    setTimer(command, static_cast<UINT>(s_retryFirstMs.load() << tries));
    ++tries;
    return true;
}

void CYnLiveSdkImpl::resetRetry(UINT command)
{
    m_retries[command] = 0;
    killTimer(command);
}

void CYnLiveSdkImpl::stopTimers()
{
    m_enterTimer.stop();
    m_statTimer.stop();
    for (UINT id :
         {eLiveSdkCmdLeave, eLiveSdkCmdReenterRoom, eLiveSdkCmdAudienceRights, eLiveSdkCmdStageRights})
        killTimer(id);
}

// ---------------------------------------------------------------------------
// Closing

void CYnLiveSdkImpl::destroy()
{
    close();
}

void CYnLiveSdkImpl::stop()
{
    CYnLiveNotify::stop();
    close();
}

void CYnLiveSdkImpl::close()
{
    // Once: a second close while the leave is under way changes nothing.
    if (m_deletePending || m_closing.exchange(true)) return;
    // No entry and no rights change any more: only the leave goes on.
    m_enterTimer.stop();
    for (UINT id : {eLiveSdkCmdReenterRoom, eLiveSdkCmdAudienceRights, eLiveSdkCmdStageRights}) killTimer(id);
    const bool ownRoom =
        av().hasRoom() && m_currentRoomId.load() != 0 && av().roomId() == m_currentRoomId.load();
    if (ownRoom || m_entering)
        postMessage(eMsgCommand, eLiveSdkCmdLeave);
    else
        deleteLater();
}

// ---------------------------------------------------------------------------
// The room

void CYnLiveSdkImpl::bindListeners()
{
    CYnSdkImpl& sdk = av();
    sdk.m_exitRoomCallback.set(uiHandler(&CYnLiveSdkImpl::onRoomExit), this);
    const auto device = bound([](CYnLiveSdkImpl& self, int result, const _YnSdkDeviceOperation& operation) {
        self.onDeviceOperation(result, operation);
    });
    sdk.setAudioDeviceCallback(device, this);
    sdk.setVideoDeviceCallback(device, this);
    sdk.setMemberEventCallback(bound([](CYnLiveSdkImpl& self, int event, std::vector<std::string>& ids) {
                                   self.onMemberEvent(event, ids);
                               }),
                               this);
    sdk.setDeviceDetectCallback(
        bound([](CYnLiveSdkImpl& self, int kind, bool present, bool inUse) {
            self.postJob([&self, kind, present, inUse] { self.onDeviceDetect(kind, present, inUse); });
        }),
        this);
}

void CYnLiveSdkImpl::enterRoom()
{
    if (m_closing.load()) return;
    if (m_entering) {
        // One entry at a time: the one under way answers for both.
        YNLOG_NOTICE(kLogFile) << "enterRoom: an entry is under way";
        return;
    }
    if (m_parked) {
        if (m_sdk.chainState() != CYnSdkMgr::eSdkChainReady) {
            YNLOG_NOTICE(kLogFile) << "enterRoom: the SDK is logged out, the room waits";
            return;
        }
        m_parked = false;
    }
    if (m_waitingForRoom) return;
    CYnSdkImpl& sdk = av();
    if (sdk.whenRoomSettles(uiHandler(&CYnLiveSdkImpl::onRoomSettled), this)) {
        // An entry or a leave is under way (an older course's, or the SDK
        // manager's): its answer is its own, and this entry starts when it
        // has come.
        YNLOG_NOTICE(kLogFile) << "enterRoom: waiting for the room under way";
        m_waitingForRoom = true;
        return;
    }
    if (sdk.hasRoom()) {
        if (sdk.roomId() == m_currentRoomId.load()) return;
        // The room of another course (or of the device check) is left
        // first; its leave enters this one.
        sdk.exitRoom(uiHandler(&CYnLiveSdkImpl::onRoomExit), this);
        return;
    }
    bindListeners();
    m_entering = sdk.enterRoom(static_cast<uint32_t>(m_roomNumber), m_channelUser.load(),
                               uiHandler(&CYnLiveSdkImpl::onEnterRoom), this);
    if (!m_entering) {
        YNLOG_ERROR(kLogFile) << "进入房间失败.";
        report(eLiveEventRoomEntered, 1);
        m_enterTimer.start();
    }
}

void CYnLiveSdkImpl::onEnterRoom(int result)
{
    m_entering = false;
    if (m_closing.load()) {
        // Closed while entering: a room that was entered is left again.
        if (result == 0) {
            m_currentRoomId.store(av().roomId());
            postMessage(eMsgCommand, eLiveSdkCmdLeave);
        } else
            deleteLater();
        return;
    }
    if (result != 0) {
        m_enterTimer.start();
        return;
    }
    m_enterTimer.stop();
    // The video requests started afresh when the last room went; members
    // this room announced meanwhile are already queued.
    m_currentRoomId.store(av().roomId());
    openPlayer();
    m_statTimer.start();
    report(eLiveEventRoomEntered, 0);
    detectDevices();
    report(eLiveEventMicOpened, 1);
    report(eLiveEventCameraListEmpty, 1);
    // A user who was on stage when the room went away gets the stage's
    // rights again.
    if (m_onStage.load()) requestAuthority(Authority{eAuthStage, std::string(), 0});
}

void CYnLiveSdkImpl::onRoomSettled(int)
{
    m_waitingForRoom = false;
    enterRoom();
}

void CYnLiveSdkImpl::onRoomExit(int result)
{
    if (m_closing.load()) {
        postMessage(eMsgCommand, eLiveSdkCmdLeave);
        return;
    }
    if (result != 0) {
        // The room is still held: leave it again, a few times, then let the
        // enter timer try later.
        if (!retry(eLiveSdkCmdReenterRoom)) {
            YNLOG_ERROR(kLogFile) << "exitRoom refused " << result << ", entering again later";
            m_enterTimer.start();
        }
        return;
    }
    resetRetry(eLiveSdkCmdReenterRoom);
    roomLost();
    if (m_sdk.chainState() != CYnSdkMgr::eSdkChainReady) {
        parkForSdkLogout();
        return;
    }
    postMessage(eMsgCommand, eLiveSdkCmdEnterRoom);
}

void CYnLiveSdkImpl::roomLost()
{
    m_currentRoomId.store(0);
    forgetStageRights();
    m_statTimer.stop();
    resetViews();
    // The SDK closed the room's devices with it; they open again after the
    // next entry.
    m_micOpen.store(false);
    m_playerOpen.store(false);
    m_cameraOpen.store(false);
    m_accompanyOn.store(false);
    m_screenShareOpen.store(false);
}

void CYnLiveSdkImpl::parkForSdkLogout()
{
    // The SDK manager left the room for its logout: no entry until it is
    // ready again (and a command asks for one).
    YNLOG_NOTICE(kLogFile) << "room left for the SDK logout";
    m_parked = true;
    stopTimers();
    m_authorityBusy = false;
    m_authorityQueue.clear();
    report(eLiveEventSdkReport1050, 0);
}

void CYnLiveSdkImpl::exitForReentry()
{
    if (m_closing.load()) return;
    CYnSdkImpl& sdk = av();
    if (!sdk.hasRoom()) {
        postMessage(eMsgCommand, eLiveSdkCmdEnterRoom);
        return;
    }
    sdk.exitRoom(uiHandler(&CYnLiveSdkImpl::onRoomExit), this);
}

void CYnLiveSdkImpl::leaveRoom()
{
    if (m_entering) return;  // the entry's answer leaves the room or deletes
    // The pushes are stopped at the IM SDK only while its login is there;
    // devices are closed and the room is left in any case.
    if (m_sdk.isLoggedIn()) {
        stopVideoPush(Handler());
        stopScreenPush(Handler());
    } else {
        for (Push* push : {m_videoPush.get(), m_screenPush.get()}) {
            push->requested.store(false);
            push->channel.store(0);
            push->serial.fetch_add(1);
            push->pending = false;
        }
    }
    closeMic();
    closePlayer();
    closeCamera();
    stopScreenShare();
    CYnSdkImpl& sdk = av();
    const bool ownRoom =
        sdk.hasRoom() && m_currentRoomId.load() != 0 && sdk.roomId() == m_currentRoomId.load();
    if (!ownRoom) {
        onLeaveRoom(0);
        return;
    }
    sdk.exitRoom(uiHandler(&CYnLiveSdkImpl::onLeaveRoom), this);
}

void CYnLiveSdkImpl::onLeaveRoom(int result)
{
    if (result != 0) {
        if (retry(eLiveSdkCmdLeave)) return;
        YNLOG_ERROR(kLogFile) << "leaving the room failed " << result;
        if (m_closing.load()) deleteLater();
        return;
    }
    resetRetry(eLiveSdkCmdLeave);
    m_currentRoomId.store(0);
    forgetStageRights();
    m_statTimer.stop();
    if (m_closing.load()) {
        deleteLater();
        return;
    }
    report(eLiveEventSdkReport1050, 0);
    m_enterTimer.start();
}

// ---------------------------------------------------------------------------
// Stage and rights

void CYnLiveSdkImpl::goOnStage()
{
    if (m_onStage.load()) return;
    forgetStageRights();
    m_onStage.store(true);
    resetRetry(eLiveSdkCmdAudienceRights);
    resetRetry(eLiveSdkCmdStageRights);
    requestAuthority(Authority{eAuthStage, std::string(), 0});
}

void CYnLiveSdkImpl::leaveStage()
{
    if (!m_onStage.load()) return;
    closeMic();
    stopAccompany();
    closeCamera();
    stopScreenShare();
    stopVideoPush(Handler());
    stopScreenPush(Handler());
    resetRetry(eLiveSdkCmdStageRights);
    resetRetry(eLiveSdkCmdAudienceRights);
    m_onStage.store(false);
    forgetStageRights();
    requestAuthority(Authority{eAuthAudience, std::string(), 0});
}

bool CYnLiveSdkImpl::requestAuthority(const Authority& authority)
{
    if (m_authorityBusy) {
        m_authorityQueue.push_back(authority);
        return true;
    }
    m_authorityCurrent = authority;
    return sendAuthority();
}

bool CYnLiveSdkImpl::sendAuthority()
{
    const Authority authority = m_authorityCurrent;
    const uint64_t bits =
        authority.purpose == eAuthStage || authority.purpose == eAuthMic ? kStageRights : kAudienceRights;
    m_authorityBusy = av().changeAuthority(bits, uiHandler(&CYnLiveSdkImpl::onAuthority), this);
    if (m_authorityBusy) return true;
    // Refused at once (no room, or the SDK said no): no completion follows.
    failAuthority(authority, av().hasRoom() ? 1 : tencent::av::AV_ERR_NOT_IN_ROOM);
    if (!m_authorityBusy && !m_authorityQueue.empty()) {
        m_authorityCurrent = m_authorityQueue.front();
        m_authorityQueue.pop_front();
        sendAuthority();
    }
    return false;
}

void CYnLiveSdkImpl::onAuthority(int result)
{
    if (!m_authorityBusy) return;  // a request of a context that is gone
    m_authorityBusy = false;
    const Authority authority = m_authorityCurrent;
    switch (authority.purpose) {
        case eAuthStage:
            onStageRights(result);
            break;
        case eAuthAudience:
            onAudienceRights(result);
            break;
        case eAuthMic:
            onMicRights(result, authority.micId, authority.micSerial);
            break;
        case eAuthMicDrop:
            onMicRightsDropped(result);
            break;
    }
    if (!m_authorityBusy && !m_authorityQueue.empty()) {
        m_authorityCurrent = m_authorityQueue.front();
        m_authorityQueue.pop_front();
        sendAuthority();
    }
}

void CYnLiveSdkImpl::failAuthority(const Authority& authority, int result)
{
    switch (authority.purpose) {
        case eAuthStage:
            onStageRights(result);
            break;
        case eAuthAudience:
            onAudienceRights(result);
            break;
        case eAuthMic:
            // openMic returns false for it.
            YNLOG_ERROR(kLogFile) << "切换DC失败.";
            break;
        case eAuthMicDrop:
            onMicRightsDropped(result);
            break;
    }
}

void CYnLiveSdkImpl::onStageRights(int result)
{
    if (result != 0) {
        YNLOG_ERROR(kLogFile) << "切换DC失败.";
        if (!m_onStage.load() || m_closing.load()) return;
        if (retry(eLiveSdkCmdStageRights)) return;
        // Still refused: the user is not on stage after all.
        YNLOG_ERROR(kLogFile) << "stage rights refused, leaving the stage";
        m_onStage.store(false);
        forgetStageRights();
        report(eLiveEventMicOpened, 1);
        report(eLiveEventCameraListEmpty, 1);
        return;
    }
    resetRetry(eLiveSdkCmdStageRights);
    m_rightsGranted.store(true);
    if (!m_onStage.load()) return;  // left meanwhile; the audience request follows
    m_stageRightsHeld = true;
    report(eLiveEventMicOpened, 0);
    report(eLiveEventCameraListEmpty, 0);
    YNLOG_NOTICE(kLogFile) << "切换DC成功";
    openAwaitedMic();
}

void CYnLiveSdkImpl::forgetStageRights()
{
    m_stageRightsHeld = false;
    m_micAwaitsStage = false;
}

bool CYnLiveSdkImpl::roomGone(int result)
{
    return result == tencent::av::AV_ERR_NOT_IN_ROOM;
}

void CYnLiveSdkImpl::onAudienceRights(int result)
{
    if (result != 0) {
        // Leaving (or dropped), the room is gone before the audience's
        // rights are asked back: the SDK says so, and that is all.
        if (roomGone(result))
            YNLOG_NOTICE(kLogFile) << "切换OC失败. the room is already left (" << result << ")";
        else
            YNLOG_ERROR(kLogFile) << "切换OC失败. (" << result << ")";
        if (m_onStage.load() || m_closing.load()) return;
        if (!retry(eLiveSdkCmdAudienceRights))
            YNLOG_ERROR(kLogFile) << "audience rights refused, the speaker rights stay";
        return;
    }
    resetRetry(eLiveSdkCmdAudienceRights);
    report(eLiveEventMicOpened, 1);
    report(eLiveEventCameraListEmpty, 1);
    m_rightsGranted.store(false);
    YNLOG_NOTICE(kLogFile) << "切换OC成功";
}

CYnLiveSdkImpl::Flags CYnLiveSdkImpl::flags()
{
    Flags f;
    f.devicesEnabled = m_devicesEnabled.load();
    f.screenShareOpen = m_screenShareOpen.load();
    f.cameraOpen = m_cameraOpen.load();
    f.micOpen = m_micOpen.load();
    f.micReopen = m_micReopen.load();
    f.playerOpen = m_playerOpen.load();
    f.playerReopen = m_playerReopen.load();
    f.accompanyOn = m_accompanyOn.load();
    f.screenPush = m_screenPush->requested.load();
    f.videoPush = m_videoPush->requested.load();
    f.rightsGranted = m_rightsGranted.load();
    f.onStage = m_onStage.load();
    f.closing = m_closing.load();
    f.channelUser = m_channelUser.load();
    f.cameraStream = m_cameraStream.load();
    f.screenStream = m_screenStream.load();
    f.cameraShown = m_cameraShown.load();
    f.screenShown = m_screenShown.load();
    f.videoChannel = m_videoPush->channel.load();
    f.screenChannel = m_screenPush->channel.load();
    f.currentRoomId = m_currentRoomId.load();
    std::lock_guard<std::mutex> guard(m_viewLock);
    f.viewBusy = m_viewBusy;
    f.viewQueue = m_viewQueue.size();
    f.views = m_views;
    return f;
}

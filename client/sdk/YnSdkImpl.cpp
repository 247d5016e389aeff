#include "YnSdkImpl.h"

#include <YnLog.h>
#include <dlfcn.h>
#include <mycpp/myFile.h>
#include <mycpp/myString.h>

#include <thread>

using namespace tencent::av;

namespace {

const char* const kLogFile = "sdk\\YnSdkImpl";
const char* const kLibraryName = "libqavsdk.so";

}  // namespace

CYnSdkImpl::CYnSdkImpl(const std::wstring& libraryPath)
    : m_callback(this, &CYnSdkImpl::OnStartContextComplete)
{
    m_localCameraParam = {std::string(), 0, 0, 8, VIDEO_SRC_CAMERA};
    m_localScreenParam = {std::string(), 0, 0, 8, VIDEO_SRC_SCREEN};
    m_remoteScreenParam = {std::string(), 0, 0, 8, VIDEO_SRC_SCREEN};
    m_remoteCameraParam = {std::string(), 0, 0, 8, VIDEO_SRC_CAMERA};

    // Only the library in the program folder (or the absolute path a test
    // names) is loaded: never one found through the search path or the
    // current folder.
    const std::wstring path = libraryPath.empty() ? mycpp::myFile::getAbsCurrentPath() + L"/" +
                                                        mycpp::myString::toString(kLibraryName)
                                                  : libraryPath;
    const std::string native = mycpp::myString::WideToUTF8(path);
    if (native.empty() || native[0] != '/') {
        YNLOG_ERROR(kLogFile) << "AV SDK library path is not absolute, not loaded: " << native;
    } else {
        m_library = ::dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_library) {
            const char* why = ::dlerror();
            YNLOG_ERROR(kLogFile) << "AV SDK library not loaded: " << (why ? why : native.c_str());
        }
    }
    if (m_library) {
        m_getVersion = reinterpret_cast<AVAPI_GetVersion_t>(::dlsym(m_library, "AVAPI_GetVersion"));
        m_createContext = reinterpret_cast<AVAPI_CreateContext_t>(::dlsym(m_library, "AVAPI_CreateContext"));
        m_enableCrashReport =
            reinterpret_cast<AVAPI_EnableCrashReport_t>(::dlsym(m_library, "AVAPI_EnableCrashReport"));
        if (!m_getVersion || !m_createContext)
            YNLOG_ERROR(kLogFile) << "AV SDK library lacks " << (m_getVersion ? "" : "AVAPI_GetVersion ")
                                  << (m_createContext ? "" : "AVAPI_CreateContext");
        if (m_enableCrashReport) m_enableCrashReport(false, true);
    }
    resetRoom();
}

CYnSdkImpl::~CYnSdkImpl()
{
    // The context goes first: releasing it stops every SDK thread, so no
    // completion, notice or frame can reach this object afterwards. The
    // completion object is detached by m_callback's own destructor. The
    // library stays loaded.
    releaseContext();
}

bool CYnSdkImpl::createContext()
{
    if (!m_pContext.load() && m_library && m_createContext) m_pContext.store(m_createContext());
    return m_pContext.load() != nullptr;
}

bool CYnSdkImpl::startContext(const _YnSdkAvConfig& config, const Handler& done)
{
    AVContext* context = m_pContext.load();
    if (!m_library || !m_getVersion || !m_createContext || !m_enableCrashReport || !context) return false;
    m_startHandler = done;
    StartParam param;
    param.sdkAppId = config.sdkAppId;
    param.accountType = config.accountType;
    param.appIdAt3rd = config.appIdText;
    param.identifier = config.identifier;
    param.engineCtrlType = config.flag;
    const int result = context->Start(param, m_callback.get());
    if (result != AV_OK) {
        // Refused at once: no completion will come.
        m_startHandler.clear();
        YN_AV_RESULT(result, "CYnSdkImpl::startContext");
        return false;
    }
    return true;
}

void CYnSdkImpl::OnStartContextComplete(int result, const std::string& msg)
{
    YN_AV_RESULT_MSG(result, msg, "CYnSdkImpl::OnStartContextComplete");
    m_startHandler.call(result);
}

void CYnSdkImpl::StopContext(const Handler& done)
{
    AVContext* context = m_pContext.load();
    if (!context) return;
    const int result = context->Stop();
    m_startHandler.clear();
    YN_AV_RESULT(result, "CYnSdkImpl::StopContext");
    if (done) done(result);
}

void CYnSdkImpl::releaseContext()
{
    AVContext* context = m_pContext.exchange(nullptr);
    if (!context) return;
    resetRoom();
    // Joins the SDK's threads; a report that was running meanwhile may have
    // set room objects again, so they are cleared once more afterwards.
    context->Destroy();
    resetRoom();
    // The context's answers went with it: the requests still under way are
    // dropped unanswered, and whoever waits for the room to settle goes on.
    {
        std::lock_guard<std::mutex> guard(m_roomLock);
        m_entries.clear();
        m_exits.clear();
        m_exitOnce.clear();
        m_leaving = false;
    }
    settle();
}

CYnSdkImpl::SlotPtr CYnSdkImpl::makeSlot(const Handler& handler, const void* tag)
{
    auto slot = std::make_shared<Slot>();
    slot->set(handler, tag);
    return slot;
}

void CYnSdkImpl::settle()
{
    std::vector<SlotPtr> waiters;
    {
        std::lock_guard<std::mutex> guard(m_roomLock);
        if (!m_entries.empty() || m_leaving) return;
        waiters.swap(m_settleWaiters);
    }
    for (auto& w : waiters) w->call(0);
}

bool CYnSdkImpl::whenRoomSettles(const Handler& settled, const void* tag)
{
    std::lock_guard<std::mutex> guard(m_roomLock);
    if (m_entries.empty() && !m_leaving) return false;
    m_settleWaiters.push_back(makeSlot(settled, tag));
    return true;
}

void CYnSdkImpl::resetRoom()
{
    m_pRoom.store(nullptr);
    m_pAudioCtrl.store(nullptr);
    m_pVideoCtrl.store(nullptr);
    m_pAudioDeviceMgr.store(nullptr);
    m_pVideoDeviceMgr.store(nullptr);
    m_audioDeviceListener.clear();
    m_videoDeviceListener.clear();
    m_memberListener.clear();
    m_detectListener.clear();
    std::lock_guard<std::mutex> guard(m_stateLock);
    m_micId.clear();
    m_playerId.clear();
    m_cameraId.clear();
    m_viewList.clear();
    m_viewIdentifiers.clear();
    // The frame receivers stay: the SDK stops every video of a room before it
    // reports the room left, and the media controller that set them enters
    // again after a drop without setting them anew. It clears them itself
    // when it goes.
}

bool CYnSdkImpl::enterRoom(uint32_t roomId, bool isPlayer, const Handler& done, const void* tag)
{
    AVContext* context = m_pContext.load();
    YNLOG_NOTICE(kLogFile) << "CYnSdkImpl::enterRoom  authBits=" << static_cast<int>(kAudienceBits)
                           << "  roomId  " << roomId << "  isPlayer  " << isPlayer
                           << (context ? "" : "  no context");
    if (!context) return false;
    {
        // The SDK's answer to an entry does not say which room it is for,
        // and a later entry may be answered first: one at a time.
        std::lock_guard<std::mutex> guard(m_roomLock);
        if (!m_entries.empty()) {
            YNLOG_WARN(kLogFile) << "CYnSdkImpl::enterRoom refused: another entry is under way";
            return false;
        }
    }
    PendingEntry entry;
    if (done) {
        m_enterRoomHandler.set(done, tag);
        entry.slot = makeSlot(done, tag);
    }
    EnterParam param;
    param.roomId = roomId;
    param.authBits = kAudienceBits;
    param.audioCategory = isPlayer ? 1 : 2;
    param.createRoom = true;
    param.videoRecvMode = 1;
    param.screenRecvMode = 0;
    int result;
    {
        std::lock_guard<std::mutex> guard(m_roomLock);
        result = context->EnterRoom(this, param);
        if (result == AV_OK) m_entries.push_back(entry);
    }
    if (result != AV_OK) {
        YN_AV_RESULT(result, "CYnSdkImpl::enterRoom");
        return false;
    }
    return true;
}

void CYnSdkImpl::OnEnterRoomComplete(int result, const std::string& msg)
{
    YNLOG_NOTICE(kLogFile) << "CYnSdkImpl::OnEnterRoomComplete " << result << " " << msg;
    YN_AV_RESULT_MSG(result, msg, "CYnSdkImpl::OnEnterRoomComplete");
    AVContext* context = m_pContext.load();
    if (!context) return;  // released meanwhile: nobody waits any more
    // The answer belongs to the entry under way.
    PendingEntry entry;
    {
        std::lock_guard<std::mutex> guard(m_roomLock);
        if (!m_entries.empty()) {
            entry = m_entries.front();
            m_entries.pop_front();
        }
    }
    auto answer = [&](int r) {
        if (entry.slot)
            entry.slot->call(r);
        else
            m_enterRoomHandler.call(r);
    };
    if (result != AV_OK) {
        answer(result);
        // A refused entry while an earlier one holds its room leaves that
        // room as it is.
        if (!m_pRoom.load()) resetRoom();
        settle();
        return;
    }
    m_pRoom.store(context->GetRoom());
    if (!m_pAudioCtrl.load()) m_pAudioCtrl.store(context->GetAudioCtrl());
    if (!m_pVideoCtrl.load()) m_pVideoCtrl.store(context->GetVideoCtrl());
    m_pAudioDeviceMgr.store(context->GetAudioDeviceMgr());
    m_pVideoDeviceMgr.store(context->GetVideoDeviceMgr());
    AVAudioDeviceMgr* audio = m_pAudioDeviceMgr.load();
    AVVideoDeviceMgr* video = m_pVideoDeviceMgr.load();
    if (!m_pRoom.load() || !m_pAudioCtrl.load() || !m_pVideoCtrl.load() || !audio || !video) {
        resetRoom();
        YN_AV_RESULT(1, "CYnSdkImpl::OnEnterRoomComplete");
        answer(1);
        settle();
        return;
    }
    audio->SetDeviceDetectNotify(&CYnSdkImpl::OnAudioDeviceDetectNotify, this);
    audio->SetDeviceOperationCallback(&CYnSdkImpl::OnAudioDeviceOperationCallback, this);
    video->SetDeviceOperationCallback(&CYnSdkImpl::OnVideoDeviceOperationCallback, this);
    if (AVVideoDevice* remote = video->GetDevice(DEVICE_REMOTE_VIDEO)) {
        remote->SetPreviewParam(m_remoteCameraParam.text, m_remoteCameraParam.width,
                                m_remoteCameraParam.height, m_remoteCameraParam.colorFormat);
        remote->SetPreviewCallback(&CYnSdkImpl::onRemoteFrame, this);
    }
    if (AVVideoDevice* remote = video->GetDevice(DEVICE_REMOTE_SCREEN)) {
        remote->SetPreviewParam(m_remoteScreenParam.text, m_remoteScreenParam.width,
                                m_remoteScreenParam.height, m_remoteScreenParam.colorFormat);
        remote->SetPreviewCallback(&CYnSdkImpl::onRemoteFrame, this);
    }
    answer(0);
    settle();
}

void CYnSdkImpl::exitRoom(const Handler& done, const void* tag)
{
    AVContext* context = m_pContext.load();
    if (!context) return;
    SlotPtr request;
    if (done) {
        m_exitRoomCallback.set(done, tag);
        request = makeSlot(done, tag);
    }
    int result;
    {
        std::lock_guard<std::mutex> guard(m_roomLock);
        if (m_leaving) {
            // The room goes already: this request is told with that leave.
            if (request) m_exits.push_back(request);
            return;
        }
        result = context->ExitRoom();
        if (result == AV_OK) {
            m_leaving = true;
            if (request) m_exits.push_back(request);
        }
    }
    YN_AV_RESULT(result, "CYnSdkImpl::exitRoom");
    if (result == AV_OK) return;
    if (request)
        request->call(result);
    else
        m_exitRoomCallback.call(result);
}

void CYnSdkImpl::exitRoomOnce(const Handler& done)
{
    AVContext* context = m_pContext.load();
    if (!context) return;
    int result;
    {
        std::lock_guard<std::mutex> guard(m_roomLock);
        if (m_leaving) {
            if (done) m_exitOnce.push_back(done);
            return;
        }
        result = context->ExitRoom();
        if (result == AV_OK) {
            m_leaving = true;
            if (done) m_exitOnce.push_back(done);
        }
    }
    YN_AV_RESULT(result, "CYnSdkImpl::exitRoom");
    if (result != AV_OK && done) done(result);
}

void CYnSdkImpl::OnRoomLeft()
{
    OnExitRoomComplete(0, std::string());
}

void CYnSdkImpl::OnRoomDropped(int code, const std::string& msg)
{
    OnExitRoomComplete(code, msg);
}

void CYnSdkImpl::OnExitRoomComplete(int result, const std::string& msg)
{
    YN_AV_RESULT_MSG(result, msg, "CYnSdkImpl::OnExitRoomComplete");
    resetRoom();
    std::vector<Handler> once;
    std::vector<SlotPtr> exits;
    {
        std::lock_guard<std::mutex> guard(m_roomLock);
        once.swap(m_exitOnce);
        exits.swap(m_exits);
        m_leaving = false;
    }
    for (auto& h : once) h(0);
    // Each leave asked for is told; the listener only of a leave nobody
    // asked for, or one the SDK manager asked for, and not when its owner
    // asked for this leave and was just told.
    const void* listener = m_exitRoomCallback.tag();
    bool ownerAsked = false;
    for (auto& request : exits) {
        if (request->tag() == listener) ownerAsked = true;
        request->call(0);
    }
    if (exits.empty() || (!once.empty() && !ownerAsked)) m_exitRoomCallback.call(0);
    settle();
}

uint32_t CYnSdkImpl::roomId() const
{
    AVRoomMulti* room = m_pRoom.load();
    return room ? room->GetRoomId() : 0;
}

bool CYnSdkImpl::changeAuthority(uint64_t bits, const Handler& done, const void* tag)
{
    AVRoomMulti* room = m_pRoom.load();
    if (!room) return false;
    m_authorityHandler.set(done, tag);
    const int result =
        room->ChangeAuthority(bits, std::string(), &CYnSdkImpl::OnChangeCompleteCallback, this);
    if (result != AV_OK) {
        // Refused at once: no completion follows.
        YN_AV_RESULT(result, "CYnSdkImpl::changeAuthority");
        return false;
    }
    return true;
}

void CYnSdkImpl::OnChangeCompleteCallback(int result, const std::string& msg, void* data)
{
    YN_AV_RESULT_MSG(result, msg, "CYnSdkImpl::OnChangeCompleteCallback");
    if (auto* self = static_cast<CYnSdkImpl*>(data)) self->m_authorityHandler.call(result);
}

bool CYnSdkImpl::requestViewList(const std::vector<std::string>& ids, const std::vector<View>& views,
                                 const Handler& done, const void* tag)
{
    AVRoomMulti* room = m_pRoom.load();
    if (!room || ids.empty() || ids.size() != views.size()) return false;
    m_viewHandler.set(done, tag);
    const int result =
        room->RequestViewList(ids, views, &CYnSdkImpl::OnRequestViewListCompleteCallback, this);
    if (result != AV_OK) {
        YN_AV_RESULT(result, "CYnSdkImpl::requestViewList");
        return false;
    }
    return true;
}

void CYnSdkImpl::OnRequestViewListCompleteCallback(const std::vector<std::string>& ids,
                                                   const std::vector<View>& views, int result,
                                                   const std::string& msg, void* data)
{
    YN_AV_RESULT_MSG(result, msg, "CYnSdkImpl::OnRequestViewListCompleteCallback");
    auto* self = static_cast<CYnSdkImpl*>(data);
    if (!self) return;
    if (result == AV_OK) {
        // A refused list is not the room's: the next request builds on the
        // last one the room took.
        std::lock_guard<std::mutex> guard(self->m_stateLock);
        self->m_viewList = views;
        self->m_viewIdentifiers = ids;
    }
    self->m_viewHandler.call(result);
}

bool CYnSdkImpl::muteAudio(const std::string& id, bool mute)
{
    if (id.empty()) return false;
    AVRoomMulti* room = m_pRoom.load();
    if (!room) return false;
    AVEndpoint* endpoint = room->GetEndpointById(id);
    if (!endpoint) return false;
    const bool ok = endpoint->MuteAudio(mute);
    YN_AV_RESULT(ok ? 0 : 1, "CYnSdkImpl::muteAudio");
    return ok;
}

void CYnSdkImpl::OnMemberEvent(int event, std::vector<std::string> ids)
{
    m_memberListener.call(event >= 1 && event <= 8 ? event : 0, ids);
}

void CYnSdkImpl::OnPrivilegeDiffNotify(int privilege)
{
    YN_AV_RESULT(privilege, "CYnSdkImpl::OnPrivilegeDiffNotify");
}

std::vector<View> CYnSdkImpl::getViewList() const
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_viewList;
}

std::vector<std::string> CYnSdkImpl::getViewIdentifiers() const
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_viewIdentifiers;
}

unsigned CYnSdkImpl::FrameSlot::stripeOfThisThread()
{
    static std::atomic<unsigned> next{0};
    thread_local const unsigned stripe = next.fetch_add(1, std::memory_order_relaxed) % kStripes;
    return stripe;
}

void CYnSdkImpl::FrameSlot::relay(SdkVideoFrame* frame)
{
    Stripe& stripe = stripes[stripeOfThisThread()];
    for (;;) {
        const unsigned g = generation.load();
        std::atomic<unsigned>& count = stripe.inReceiver[g & 1];
        count.fetch_add(1);
        // Counted in only while the generation still holds: a change that
        // moved it on does not wait for this frame, so it must not go on.
        if (generation.load() != g) {
            count.fetch_sub(1);
            continue;
        }
        const Pair& pair = pairs[g & 1];
        if (pair.receiver) pair.receiver(frame, pair.data);
        count.fetch_sub(1);
        return;
    }
}

void CYnSdkImpl::FrameSlot::change(FrameReceiver receiver, void* data, const void* onlyData)
{
    std::lock_guard<std::mutex> guard(changeLock);
    const unsigned g = generation.load();
    if (onlyData && pairs[g & 1].data != onlyData) return;
    moveOn(g, onlyData ? Pair() : Pair{receiver, data});
}

void CYnSdkImpl::FrameSlot::waitForFrames()
{
    std::lock_guard<std::mutex> guard(changeLock);
    const unsigned g = generation.load();
    moveOn(g, pairs[g & 1]);
}

void CYnSdkImpl::FrameSlot::moveOn(unsigned g, const Pair& next)
{
    // No frame reads the other pair: the last change waited for its frames.
    pairs[(g + 1) & 1] = next;
    generation.store(g + 1);
    // A frame that counts itself in after its stripe was read here sees the
    // new generation and leaves without the old pair.
    for (Stripe& stripe : stripes)
        while (stripe.inReceiver[g & 1].load() != 0) std::this_thread::yield();
}

void CYnSdkImpl::setReceiver(FrameSlot& slot, FrameReceiver receiver, void* data)
{
    slot.change(receiver, data);
}

void CYnSdkImpl::relay(FrameSlot& slot, SdkVideoFrame* frame)
{
    slot.relay(frame);
}

void CYnSdkImpl::setLocalVideoCallback(FrameReceiver receiver, void* data)
{
    setReceiver(m_localFrames, receiver, data);
}

void CYnSdkImpl::setRemoteVideoCallback(FrameReceiver receiver, void* data)
{
    setReceiver(m_remoteFrames, receiver, data);
}

void CYnSdkImpl::onLocalFrame(SdkVideoFrame* frame, void* data)
{
    if (auto* self = static_cast<CYnSdkImpl*>(data)) relay(self->m_localFrames, frame);
}

void CYnSdkImpl::onRemoteFrame(SdkVideoFrame* frame, void* data)
{
    if (auto* self = static_cast<CYnSdkImpl*>(data)) relay(self->m_remoteFrames, frame);
}

void CYnSdkImpl::clearHandlersOf(const void* tag)
{
    if (!tag) return;
    m_enterRoomHandler.clearIf(tag);
    m_exitRoomCallback.clearIf(tag);
    m_authorityHandler.clearIf(tag);
    m_viewHandler.clearIf(tag);
    m_audioDeviceListener.clearIf(tag);
    m_videoDeviceListener.clearIf(tag);
    m_memberListener.clearIf(tag);
    m_detectListener.clearIf(tag);
    std::vector<SlotPtr> requests;
    {
        std::lock_guard<std::mutex> guard(m_roomLock);
        for (const auto& e : m_entries)
            if (e.slot) requests.push_back(e.slot);
        requests.insert(requests.end(), m_exits.begin(), m_exits.end());
        requests.insert(requests.end(), m_settleWaiters.begin(), m_settleWaiters.end());
    }
    // Cleared, not taken out: an entry still takes its answer in its turn.
    for (auto& r : requests) r->clearIf(tag);
    for (FrameSlot* slot : {&m_localFrames, &m_remoteFrames}) slot->change(nullptr, nullptr, tag);
}

void CYnSdkImpl::waitForFrames()
{
    for (FrameSlot* slot : {&m_localFrames, &m_remoteFrames}) slot->waitForFrames();
}

// What the controller reports and relays: its record road, the network
// statistics, the members' media events, the queue of video requests and the
// frames. Member events and frames run on the SDK's threads; the video
// requests and the statistics on the UI thread.
#include <YnLog.h>

#include <QString>
#include <cstdio>
#include <iterator>

#include "YnCurrentUser.h"
#include "YnLiveSdkImpl.h"
#include "YnSdkMgr.h"

namespace {

const char* const kLogFile = "live\\YnLiveSdkImpl";

// A member identifier: the decimal text of a user id that fits an int.
bool parseMemberId(const std::string& text, int* id)
{
    if (text.empty() || text.size() > 10) return false;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > 0x7fffffff) return false;
    *id = static_cast<int>(value);
    return true;
}

// An identifier as it may be logged: bounded, printable ASCII.
std::string loggableId(const std::string& text)
{
    std::string out;
    for (char c : text.substr(0, 32)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
    if (text.size() > 32) out += "...";
    return out;
}

std::wstring rateText(uint32_t kbps)
{
    char text[32];
    if (kbps <= 1000)
        std::snprintf(text, sizeof text, "%d Kbv/s", static_cast<int>(kbps));
    else
        std::snprintf(text, sizeof text, "%0.2f Mbv/s", kbps / 1024.0);
    return QString::fromLatin1(text).toStdWString();
}

}  // namespace

int CYnLiveSdkImpl::ownUserId() const
{
    return CYnCurrentUser::instance().userId();
}

void CYnLiveSdkImpl::report(int type, int value)
{
    notify(makeLiveRecord(type, value));
}

// ---------------------------------------------------------------------------
// Records

void CYnLiveSdkImpl::notify(const SharedYnBasePtr& record)
{
    if (!record) return;
    const int type = record->type;
    if (type == eLiveEventCameraOpened || type == eLiveEventMemberScreen) {
        auto member = std::dynamic_pointer_cast<_YnLiveSdkOneControl>(record);
        if (member && member->memberId != ownUserId()) {
            // Another member's video: the window hears its state first, and
            // the video is asked for (or given up) in turn. The remote camera
            // state is that of all the other members' cameras: one member's
            // camera going, or the record of a member who has none, leaves
            // another member's running camera on.
            if (type == eLiveEventMemberScreen) {
                report(eLiveEventScreenState, member->on ? 0 : 1);
            } else {
                const int state = memberCameraChange(member->memberId, member->on);
                if (state >= 0) report(eLiveEventCameraState, state);
            }
            {
                std::lock_guard<std::mutex> guard(m_viewLock);
                m_viewQueue.push_back(record);
            }
            postMessage(eMsgCommand, eLiveSdkCmdNextView);
        }
    }
    if ((type == eLiveEventCameraClosed || type == eLiveEventCameraState) && record->value != 0)
        m_cameraShown.store(false);
    if ((type == eLiveEventScreenDevice || type == eLiveEventScreenState) && record->value != 0)
        m_screenShown.store(false);
    CYnLiveNotify::notify(record);
}

int CYnLiveSdkImpl::memberCameraChange(int member, bool on)
{
    std::lock_guard<std::mutex> guard(m_memberLock);
    const bool before = !m_memberCameras.empty();
    if (on)
        m_memberCameras.insert(member);
    else
        m_memberCameras.erase(member);
    const bool after = !m_memberCameras.empty();
    if (before == after) return -1;
    return after ? 0 : 1;
}

void CYnLiveSdkImpl::updateNetworkStat()
{
    if (m_closing.load()) return;
    tencent::av::AVRoomMulti* room = av().m_pRoom.load();
    if (!room) return;
    tencent::av::RoomStat stat;
    if (!room->GetRoomStat(&stat)) return;
    auto record = std::make_shared<_YnLiveSdkNetworkStat>();
    record->type = eLiveEventNetworkStat;
    record->firstRate = rateText(stat.sendKbps);
    record->firstQuality = stat.upQuality <= 2 ? 1 : 0;
    record->secondRate = rateText(stat.recvKbps);
    record->secondQuality = stat.downQuality <= 2 ? 1 : 0;
    notify(record);
}

// ---------------------------------------------------------------------------
// Member events (the SDK's thread)

void CYnLiveSdkImpl::onMemberEvent(int event, const std::vector<std::string>& ids)
{
    const bool leave = event == tencent::av::MEMBER_EVENT_LEAVE;
    if (!leave &&
        (event < tencent::av::MEMBER_EVENT_HAS_CAMERA || event > tencent::av::MEMBER_EVENT_NO_SCREEN))
        return;
    IYnLiveUserMedia* users = m_userMedia.load();
    if (!users && !m_userMediaMissingLogged.exchange(true))
        YNLOG_ERROR(kLogFile) << "no live user map: the members' media is not recorded";
    for (const std::string& text : ids) {
        int member = 0;
        if (!parseMemberId(text, &member)) {
            YNLOG_ERROR(kLogFile) << "member id is no decimal user id, skipped: " << loggableId(text);
            continue;
        }
        switch (event) {
            case tencent::av::MEMBER_EVENT_LEAVE: {
                // A member's video goes with the member: the room need not
                // say so before the leave (a program that ends, or a room
                // that tells only the leave), and a camera or screen counted
                // after it would keep the view on a picture that never comes.
                bool camera, screen;
                {
                    std::lock_guard<std::mutex> guard(m_memberLock);
                    camera = m_cameraMembers.count(member) != 0;
                    screen = m_screenMembers.count(member) != 0;
                    m_departedMembers.insert(member);
                }
                if (camera) memberCamera(member, false, users);
                if (screen) memberScreen(member, false, users);
                break;
            }
            case tencent::av::MEMBER_EVENT_HAS_CAMERA:
            case tencent::av::MEMBER_EVENT_NO_CAMERA:
                memberCamera(member, event == tencent::av::MEMBER_EVENT_HAS_CAMERA, users);
                break;
            case tencent::av::MEMBER_EVENT_HAS_SCREEN:
            case tencent::av::MEMBER_EVENT_NO_SCREEN:
                memberScreen(member, event == tencent::av::MEMBER_EVENT_HAS_SCREEN, users);
                break;
            case tencent::av::MEMBER_EVENT_HAS_AUDIO:
            case tencent::av::MEMBER_EVENT_NO_AUDIO:
                // Not reported: the user map lets the member's audio through
                // or not.
                if (users) users->setUserAudio(member, event == tencent::av::MEMBER_EVENT_HAS_AUDIO);
                break;
            default:
                break;
        }
    }
}

void CYnLiveSdkImpl::memberCamera(int member, bool on, IYnLiveUserMedia* users)
{
    {
        // The stream flag says whether any member still has a camera: one
        // member's going does not stop another's.
        std::lock_guard<std::mutex> guard(m_memberLock);
        if (on) {
            m_cameraMembers.insert(member);
            m_departedMembers.erase(member);  // back in the room
        } else {
            m_cameraMembers.erase(member);
        }
        m_cameraStream.store(!m_cameraMembers.empty());
        if (m_cameraMembers.empty()) m_cameraShown.store(false);
    }
    auto record = std::make_shared<_YnLiveSdkOneControl>();
    record->type = eLiveEventCameraOpened;
    record->memberId = member;
    record->on = on;
    if (users) users->setUserCamera(member, on);
    notify(record);
}

void CYnLiveSdkImpl::memberScreen(int member, bool on, IYnLiveUserMedia* users)
{
    bool stream;
    {
        std::lock_guard<std::mutex> guard(m_memberLock);
        if (on) {
            m_screenMembers.insert(member);
            m_departedMembers.erase(member);
        } else {
            m_screenMembers.erase(member);
        }
        stream = !m_screenMembers.empty();
        m_screenStream.store(stream);
        if (!stream) m_screenShown.store(false);
    }
    YNLOG_NOTICE(kLogFile) << "eEventHasScreen : " << (stream ? 1 : 0);
    auto record = std::make_shared<_YnLiveSdkOneControl>();
    record->type = eLiveEventMemberScreen;
    record->memberId = member;
    record->on = on;
    if (users) users->setUserScreen(member, on);
    notify(record);
}

// ---------------------------------------------------------------------------
// Video requests (UI thread)

void CYnLiveSdkImpl::resetViews()
{
    {
        std::lock_guard<std::mutex> guard(m_viewLock);
        // An answer to a request of the room that went is not this room's.
        ++m_viewGeneration;
        m_viewBusy = false;
        m_viewQueue.clear();
        m_views.clear();
        m_viewsAsked.clear();
    }
    // The next room tells its members' cameras and screens afresh: a member
    // counted in the room that went would keep the stream flags on there.
    std::lock_guard<std::mutex> guard(m_memberLock);
    m_memberCameras.clear();
    m_departedMembers.clear();
    m_cameraMembers.clear();
    m_screenMembers.clear();
    m_cameraStream.store(false);
    m_screenStream.store(false);
    m_cameraShown.store(false);
    m_screenShown.store(false);
}

void CYnLiveSdkImpl::requestNextView()
{
    SharedYnBasePtr next;
    std::set<std::pair<int, int>> wanted;
    uint64_t generation;
    {
        std::lock_guard<std::mutex> guard(m_viewLock);
        if (m_viewBusy) return;
        if (m_viewQueue.empty()) return;
        next = m_viewQueue.front();
        m_viewQueue.pop_front();
        m_viewBusy = true;
        wanted = m_views;
        generation = m_viewGeneration;
    }
    const auto member = std::dynamic_pointer_cast<_YnLiveSdkOneControl>(next);
    const int source =
        next->type == eLiveEventMemberScreen ? tencent::av::VIDEO_SRC_SCREEN : tencent::av::VIDEO_SRC_CAMERA;
    const std::pair<int, int> key(member ? member->memberId : 0, source);
    // The room is asked for the whole set of wanted videos: a video that
    // came is added once, one that went is taken out.
    const std::set<std::pair<int, int>> granted = wanted;
    if (member && member->on)
        wanted.insert(key);
    else if (member)
        wanted.erase(key);
    {
        // Nor is any video asked for of a member who left the room (one who
        // left with camera and screen is told as two records): the room
        // refuses a request that names a member who has gone, and every
        // request after it would name that member again.
        std::lock_guard<std::mutex> guard(m_memberLock);
        for (auto it = wanted.begin(); it != wanted.end();)
            it = m_departedMembers.count(it->first) ? wanted.erase(it) : std::next(it);
    }
    const bool changed = wanted != granted;
    const auto done = [this] {
        {
            std::lock_guard<std::mutex> guard(m_viewLock);
            m_viewBusy = false;
        }
        postMessage(eMsgCommand, eLiveSdkCmdNextView);
    };
    if (!changed) {
        done();
        return;
    }
    if (wanted.empty()) {
        // The last wanted video went with its source; nothing is left to ask.
        {
            std::lock_guard<std::mutex> guard(m_viewLock);
            m_views.clear();
        }
        done();
        return;
    }
    std::vector<std::string> identifiers;
    std::vector<tencent::av::View> views;
    for (const auto& pair : wanted) {
        identifiers.push_back(std::to_string(pair.first));
        tencent::av::View view;
        view.videoSrcType = pair.second;
        view.sizeType = 1;
        views.push_back(view);
    }
    YNLOG_NOTICE(kLogFile) << "requestViewList :" << source;
    {
        std::lock_guard<std::mutex> guard(m_viewLock);
        m_viewsAsked = wanted;
    }
    const Handler answer = bound([generation](CYnLiveSdkImpl& self, int result) {
        self.postJob([&self, generation, result] {
            {
                std::lock_guard<std::mutex> guard(self.m_viewLock);
                if (generation != self.m_viewGeneration) return;
            }
            self.onViewRequestDone(result);
        });
    });
    if (!av().requestViewList(identifiers, views, answer, this)) {
        // Refused at once: no answer follows, the next request goes on.
        YNLOG_ERROR(kLogFile) << "requestViewList refused";
        done();
    }
}

void CYnLiveSdkImpl::onViewRequestDone(int result)
{
    if (m_currentRoomId.load() != 0 && !m_closing.load()) m_statTimer.start();
    {
        std::lock_guard<std::mutex> guard(m_viewLock);
        if (result == 0) m_views = m_viewsAsked;
        m_viewBusy = false;
    }
    postMessage(eMsgCommand, eLiveSdkCmdNextView);
}

// ---------------------------------------------------------------------------
// Frames (the thread that delivers them)

void CYnLiveSdkImpl::setFrameSinks(const YnLiveFrameSinks& sinks)
{
    auto next = std::make_unique<Sinks>();
    next->pairs = sinks;
    {
        std::lock_guard<std::mutex> guard(m_sinksLock);
        m_sinks.store(next.get(), std::memory_order_release);
        m_allSinks.push_back(std::move(next));
    }
    // A frame that read the old sinks has left them when this returns.
    av().waitForFrames();
}

void CYnLiveSdkImpl::onLocalFrame(SdkVideoFrame* frame, void* data)
{
    static_cast<CYnLiveSdkImpl*>(data)->relayFrame(frame, false);
}

void CYnLiveSdkImpl::onRemoteFrame(SdkVideoFrame* frame, void* data)
{
    static_cast<CYnLiveSdkImpl*>(data)->relayFrame(frame, true);
}

void CYnLiveSdkImpl::relayFrame(SdkVideoFrame* frame, bool remote)
{
    if (!frame) return;
    const YnLiveFrameSinks& sinks = m_sinks.load(std::memory_order_acquire)->pairs;
    const bool camera = frame->sourceType == tencent::av::VIDEO_SRC_CAMERA;
    if (!camera && frame->sourceType != tencent::av::VIDEO_SRC_SCREEN) return;
    const YnLiveFrameSink& sink = camera ? (remote ? sinks.remoteCamera : sinks.localCamera)
                                         : (remote ? sinks.remoteScreen : sinks.localScreen);
    if (!sink.function) return;
    std::atomic<bool>& shown = camera ? m_cameraShown : m_screenShown;
    if (!shown.load(std::memory_order_relaxed)) {
        // The first frame of a stream that is there is reported once (a
        // remote one as another member's video); a frame of a stream nobody
        // announced is dropped.
        if (!(camera ? m_cameraStream : m_screenStream).load()) return;
        if (!shown.exchange(true))
            CYnLiveNotify::notify(makeStreamStatus(
                eLiveEventStreamStatus4, camera ? eLiveEventCameraOpened : eLiveEventMemberScreen, remote));
    }
    if (m_devicesEnabled.load(std::memory_order_relaxed)) sink.function(frame, sink.data);
}

// The room's speaking rules as the client keeps them: the user map's
// operations. A user's speech flag drives the own microphone and the muting
// of other users' audio; withdrawing a control withdraws the hands and speech
// that depended on it and tells the room through the chat. The service
// decides the rights; the map mirrors what the room reported.
//
// Every operation holds the live lock (re-entrant) for its whole run; media
// commands are posted (never waited for) and the chat's senders only queue
// their emits, so both are called under it.
#include <YnLog.h>

#include <string>

#include "YnLiveMgr.h"
#include "YnLiveSdkRecords.h"

namespace {

const char* const kLogFile = "live\\YnLiveMgr";

// The record to keep in the map for `user`, with a control record. A room
// user's control record is never replaced once the record has been handed
// out: the lists read its flags on the UI thread while this thread sets
// them, through the pointer they took. A record that has none gets a copy
// with one instead, and the record given stays as it was.
SharedYnUserLivePtr withControl(const SharedYnUserLivePtr& user)
{
    if (!user || user->userControl) return user;
    auto copy = std::make_shared<_YnUserLive>(*user);
    copy->userControl = std::make_shared<_YnUserControl>();
    return copy;
}

}  // namespace

void CYnLiveMgr::setSpeaking(int userId, bool on)
{
    mycpp::myAutoLock guard(liveLock());
    _YnUserControl* c = controlOf(userId);
    if (!c) return;
    c->speaking = on ? 1 : 0;
    if (on) c->handsUp = 0;
    if (userId == myUserId()) {
        postMedia(on ? eLiveSdkCmdOpenMic : eLiveSdkCmdCloseMic);
        return;
    }
    const std::string id = std::to_string(userId);
    if (!c->audioStream) {
        YNLOG_NOTICE(kLogFile) << "记录关闭声音uid:" << userId;
        return;
    }
    std::shared_ptr<IYnLiveSdkState> sdk;
    {
        std::lock_guard<std::mutex> lock(m_neighboursLock);
        sdk = m_neighbours.sdk;
    }
    if (sdk) sdk->muteAudio(id, !on);
    if (on)
        YNLOG_NOTICE(kLogFile) << "接收声音uid:" << userId;
    else
        YNLOG_NOTICE(kLogFile) << "关闭声音uid:" << userId;
}

void CYnLiveMgr::setForbid(int userId, bool on)
{
    mycpp::myAutoLock guard(liveLock());
    _YnUserControl* c = controlOf(userId);
    if (!c) return;
    if (on) {
        c->speaking = 0;
        c->handsUp = 0;
        if (c->audioStream && userId == myUserId()) postMedia(eLiveSdkCmdCloseMic);
    }
    c->forbid = on ? 1 : 0;
}

void CYnLiveMgr::setHandsUp(int userId, bool on)
{
    mycpp::myAutoLock guard(liveLock());
    if (_YnUserControl* c = controlOf(userId)) c->handsUp = on ? 1 : 0;
}

void CYnLiveMgr::setMyLiveControl(bool on)
{
    mycpp::myAutoLock guard(liveLock());
    myLiveControl = on;
}

void CYnLiveMgr::setRoomLiveControl(bool on)
{
    mycpp::myAutoLock guard(liveLock());
    roomLiveControl = on;
}

void CYnLiveMgr::setLiveControl(int userId, bool on)
{
    mycpp::myAutoLock guard(liveLock());
    _YnUserControl* c = controlOf(userId);
    if (!c) return;
    c->liveControl = on ? 1 : 0;
    if (!m_liveSdk || !m_liveChat) return;

    const int me = myUserId();
    if (userId == me) {
        roomLiveControl = on;
        myLiveControl = on;
        if (on) {
            m_liveSdk->postCommand(eLiveSdkCmdGoOnStage);
            m_liveSdk->postCommand(eLiveSdkCmdOpenMic);
            return;
        }
        m_liveSdk->postCommand(eLiveSdkCmdLeaveStage);
        m_liveSdk->postCommand(eLiveSdkCmdCloseMic);
        // The teacher leaves the stage: everything that hung on the control
        // is withdrawn, one message per flag.
        for (auto& entry : m_map) {
            if (!entry.second || !entry.second->userControl) continue;
            _YnUserControl& u = *entry.second->userControl;
            if (u.handsUpControl) {
                u.handsUpControl = 0;
                m_liveChat->sendControlHandsUp(false);
            }
            if (u.handsUp) {
                u.handsUp = 0;
                m_liveChat->sendCancelHandsUp();
            }
            if (u.speaking) {
                u.speaking = 0;
                m_liveChat->sendSpeak(entry.first, false);
            }
        }
        return;
    }
    if (on) return;
    _YnUserControl* mine = controlOf(me);
    if (!mine) return;
    if (mine->speaking) {
        mine->speaking = 0;
        m_liveChat->sendSpeak(me, false);
        m_liveSdk->postCommand(eLiveSdkCmdCloseMic);
    }
    if (mine->handsUp) {
        mine->handsUp = 0;
        m_liveChat->sendCancelHandsUp();
    }
}

void CYnLiveMgr::setHandsUpControl(int userId, bool on)
{
    mycpp::myAutoLock guard(liveLock());
    _YnUserControl* c = controlOf(userId);
    if (!c) return;
    const int me = myUserId();
    if (userId == me) myHandsUpControl = on;
    roomHandsUpControl = on;
    c->handsUpControl = on ? 1 : 0;
    if (on) return;
    if (!myLiveControl.load()) {
        // A listener: the own raised hand goes down with the control.
        _YnUserControl* mine = controlOf(me);
        if (mine && mine->handsUp) {
            mine->handsUp = 0;
            if (m_liveChat) m_liveChat->sendCancelHandsUp();
        }
        return;
    }
    // The teacher: every hand goes down, nothing is sent.
    for (auto& entry : m_map)
        if (entry.second && entry.second->userControl) entry.second->userControl->handsUp = 0;
}

void CYnLiveMgr::setMyHandsUpControl(bool on)
{
    setHandsUpControl(myUserId(), on);
}

void CYnLiveMgr::setAudioStream(int userId, bool on)
{
    mycpp::myAutoLock guard(liveLock());
    auto it = m_map.find(userId);
    const bool present = it != m_map.end() && it->second;
    if (!on) {
        if (!present || !it->second->userControl) return;
        _YnUserControl& c = *it->second->userControl;
        c.audioStream = 0;
        if (c.speaking) YNLOG_NOTICE(kLogFile) << "停止下麦声音uid:" << userId;
        return;
    }
    if (!present) {
        auto placeholder = std::make_shared<_YnUserLive>();
        placeholder->id = userId;
        placeholder->isPlaceholder = 1;
        placeholder->userControl = std::make_shared<_YnUserControl>();
        placeholder->userControl->audioStream = 1;
        m_map[userId] = placeholder;
        return;
    }
    SharedYnUserLivePtr user = withControl(it->second);
    it->second = user;
    _YnUserControl& c = *user->userControl;
    c.audioStream = 1;
    if (userId == myUserId()) return;
    const char* line = c.liveControl ? "接收主讲声音uid:" : (c.speaking ? "接收上麦声音uid:" : nullptr);
    if (!line) return;
    std::shared_ptr<IYnLiveSdkState> sdk;
    {
        std::lock_guard<std::mutex> lock(m_neighboursLock);
        sdk = m_neighbours.sdk;
    }
    if (sdk) sdk->muteAudio(std::to_string(userId), false);
    YNLOG_NOTICE(kLogFile) << line << userId;
}

void CYnLiveMgr::setCameraStream(int userId, bool on)
{
    mycpp::myAutoLock guard(liveLock());
    if (_YnUserControl* c = controlOf(userId)) c->cameraStream = on ? 1 : 0;
}

void CYnLiveMgr::setScreenStream(int userId, bool on)
{
    mycpp::myAutoLock guard(liveLock());
    if (_YnUserControl* c = controlOf(userId)) c->screenStream = on ? 1 : 0;
}

void CYnLiveMgr::addUsers(const std::vector<SharedYnUserLivePtr>& users)
{
    mycpp::myAutoLock guard(liveLock());
    for (const SharedYnUserLivePtr& given : users) {
        if (!given) continue;
        const SharedYnUserLivePtr user = withControl(given);
        if (user->userControl->liveControl) roomLiveControl = true;
        if (user->userControl->handsUpControl) roomHandsUpControl = true;
        auto placed = m_map.try_emplace(user->id, user);
        auto it = placed.first;
        if (placed.second || !it->second) {
            it->second = user;
            continue;
        }
        const SharedYnUserLivePtr& present = it->second;
        if (!present->isPlaceholder) continue;  // a known user keeps the record it has
        if (present->userControl) {
            user->userControl->audioStream = present->userControl->audioStream;
            user->userControl->cameraStream = present->userControl->cameraStream;
            user->userControl->screenStream = present->userControl->screenStream;
        }
        it->second = user;
    }
}

void CYnLiveMgr::removeUsers(const std::vector<int>& userIds)
{
    mycpp::myAutoLock guard(liveLock());
    for (int id : userIds) m_map.erase(id);
}

bool CYnLiveMgr::updateUser(const SharedYnUserLivePtr& user)
{
    if (!user) return false;
    mycpp::myAutoLock guard(liveLock());
    auto it = m_map.find(user->id);
    if (it == m_map.end() || !it->second) return false;
    it->second->copyFrom(user);
    return true;
}

// The live manager's two record entry points: the receiver that runs on the
// producer's thread (user map, control, VIP) and the owner callback that runs
// on the UI thread (windows, rankings, fan medals) and hands the record to the
// live form.
#include <YnLog.h>

#include <algorithm>

#include "YnCurrentUser.h"
#include "YnFormRegistry.h"
#include "YnForms.h"
#include "YnLiveMgr.h"
#include "YnLiveSdkRecords.h"

namespace {

// Takes live-room records in two steps: shared state is changed first under the live lock, then
// whatever should be shown is wrapped with its room serial and sent through notify to
// onLiveNotify. Both steps compare the serial, so a record left over from a closed room is
// dropped, while serial 0 skips the test. Joined users may be held in a cache that is released
// once, by a VIP update or by a timer started when the room opens. The weekly ranking has its own
// lock; where both are held, the live lock is taken first.
const char* const kLogFile = "live\\YnLiveMgr";

// A record on its way to the UI thread with the room it belongs to (0: none).
struct _YnLiveRoomRecord : public _YnBase
{
    SharedYnBasePtr record;
    std::uint64_t room = 0;
};

// What one gift of a kind adds to a VIP contribution.
int giftScore(int kind)
{
    switch (kind) {
        case 1:
            return 10;
        case 2:
            return 100;
        case 3:
            return 200;
        case 4:
            return 1;
        // An unknown kind scores 0, so countGift leaves the contribution unchanged but still
        // counts the gift.
        default:
            return 0;
    }
}

// The stream state of a camera (1034) or screen (1035) record of the media.
// The remote states (1038, 1040) are other members' videos: the window shows
// them, but the user's own buttons do not follow them.
SharedYnBasePtr streamStatusOf(const _YnBase& record, int stream, bool roomLiveControl)
{
    // The value is tested first: 0 gives status 4 whatever the control flag says. Any other value
    // gives status 3 while the room is under live control and status 0 otherwise.
    const int type = record.value == 0
                         ? eLiveEventStreamStatus4
                         : (roomLiveControl ? eLiveEventStreamStatus3 : eLiveEventStreamStatus0);
    const bool member = record.type == eLiveEventCameraState || record.type == eLiveEventScreenState;
    return makeStreamStatus(type, stream, member);
}

}  // namespace

void CYnLiveMgr::handOn(const SharedYnBasePtr& record, std::uint64_t room)
{
    if (!record || !isEnabled()) return;
    // The room travels in a wrapper, so the record itself stays unmarked. The wrapper repeats the
    // record's type and shares ownership, which keeps the record alive until the UI side unwraps
    // it.
    auto wrapped = std::make_shared<_YnLiveRoomRecord>();
    wrapped->type = record->type;
    wrapped->record = record;
    wrapped->room = room;
    notify(wrapped);
}

void CYnLiveMgr::onLiveRecord(const SharedYnBasePtr& record)
{
    onRoomRecord(record, 0);
}

// The live lock covers both the room check and the state change. The final hand-on waits until the
// lock is released, and happens only if applyOnProducer returns true.
void CYnLiveMgr::onRoomRecord(const SharedYnBasePtr& record, std::uint64_t room, int tries)
{
    if (!record) return;
    bool pass = false;
    {
        mycpp::myAutoLock guard(liveLock());
        if (room != 0 && room != m_roomSerial.load()) return;  // a closed room's
        pass = applyOnProducer(record, room, tries);
    }
    if (pass) handOn(record, room);
}

// Expects the live lock to be held by the caller; the map operations take it again, which works
// because it is re-entrant. True sends the record on to the UI, false ends its way here, either
// because it is unusable, fully consumed or waiting for a retry.
bool CYnLiveMgr::applyOnProducer(const SharedYnBasePtr& record, std::uint64_t room, int tries)
{
    switch (record->type) {
        case eLiveEventUserListReset:
            clear();
            return true;
        case eLiveEventUsersOnline: {
            auto online = std::dynamic_pointer_cast<_YnLiveChatOnlineMessage>(record);
            if (!online) return false;
            {
                // One hold of the ranking's lock for the whole list.
                mycpp::myAutoLock vipGuard(m_vipLastWeek.getLock());
                const auto& vips = m_vipLastWeek.rawMap();
                if (!vips.empty()) {
                    for (const SharedYnUserLivePtr& user : online->users) {
                        if (!user) continue;
                        const auto vip = vips.find(user->id);
                        if (vip != vips.end() && vip->second) user->copyVipFrom(*vip->second);
                    }
                }
            }
            // Runs after the VIP fields are filled in, because addUsers may store a copy of a
            // record that has no control part, and that copy would miss later changes to the
            // original.
            addUsers(online->users);
            return true;
        }
        case eLiveEventUsersOffline:
            if (auto offline = std::dynamic_pointer_cast<_YnLiveChatOfflineMessage>(record))
                removeUsers(std::vector<int>(offline->userIds.begin(), offline->userIds.end()));
            return true;
        case eLiveEventUsersUpdate: {
            auto update = std::dynamic_pointer_cast<_YnLiveChatOnlineMessage>(record);
            if (!update || update->users.empty() || !update->users.front()) return false;
            SharedYnUserLivePtr cached = find(update->users.front()->id);
            if (!cached) return false;
            const SharedYnUserLivePtr& changed = update->users.front();
            cached->name = changed->name;
            if (!changed->nickname.empty()) cached->nickname = changed->nickname;
            // The form gets the map's own record in place of the received one, so it also sees the
            // control flags kept there. Only the name and a non-empty nickname are taken from the
            // update.
            update->users.assign(1, cached);
            return true;
        }
        case eLiveEventForbidSpeak:
        case eLiveEventHandsUp:
        case eLiveEventCancelHandsUp:
        case eLiveEventAllowSpeak:
        case eLiveEventStopSpeak:
        case eLiveEventControl: {
            auto control = std::dynamic_pointer_cast<_YnLiveOneControlMessage>(record);
            if (!control) return true;
            switch (record->type) {
                case eLiveEventForbidSpeak:
                    setForbid(control->userId, control->on);
                    break;
                // Both types share one branch because the direction comes from the record's on
                // flag, not from its type.
                case eLiveEventHandsUp:
                case eLiveEventCancelHandsUp:
                    setHandsUp(control->userId, control->on);
                    break;
                case eLiveEventAllowSpeak:
                case eLiveEventStopSpeak:
                    setSpeaking(control->userId, control->on);
                    break;
                default:
                    setHandsUpControl(control->userId, control->on);
                    break;
            }
            return true;
        }
        case eLiveEventGotControl:
            setMyLiveControl(true);
            setRoomLiveControl(true);
            return true;
        case eLiveEventControlLive: {
            auto control = std::dynamic_pointer_cast<_YnLiveOneControlMessage>(record);
            if (!control) return true;
            std::shared_ptr<IYnLiveSdkState> sdk;
            {
                std::lock_guard<std::mutex> guard(m_neighboursLock);
                sdk = m_neighbours.sdk;
            }
            if (sdk && !sdk->roomActive()) {
                // The control waits for the audio/video room, as long as its
                // own room lasts and no longer than 30 tries.
                if (tries >= kControlRetryTries) {
                    // Tries start at 0, so with a limit of 30 the runs numbered 0 to 29 each post
                    // another one and run 30 gives up. The record then never reaches the form.
                    YNLOG_WARN(kLogFile) << "live control of user " << control->userId
                                         << " given up: the audio/video room did not become active";
                    return false;
                }
                // The job goes back through onRoomRecord, so the room is checked again before each
                // try. The lambda holds the record by shared pointer, and returning false keeps
                // the UI from showing a control that is not applied yet.
                postRoomJob(
                    room, [this, record, room, tries] { onRoomRecord(record, room, tries + 1); },
                    kControlRetryMs);
                return false;
            }
            setLiveControl(control->userId, control->on);
            // Needed besides setLiveControl, which changes the room's flag only when the control
            // belongs to the current user.
            setRoomLiveControl(control->on);
            if (control->on) {
                requestVipList(true, control->userId);
                requestVipList(false, control->userId);
            } else {
                m_vipLastWeek.clear();
                std::lock_guard<std::mutex> guard(m_vipLock);
                m_vipWeek.clear();
            }
            return true;
        }
        case eLiveEventCameraClosed:
        case eLiveEventCameraState:
            // The derived status is handed on from inside the switch, so it is queued ahead of the
            // camera record itself, which follows when this returns true.
            handOn(streamStatusOf(*record, eLiveEventCameraOpened, roomLiveControl.load()), room);
            return true;
        case eLiveEventScreenDevice:
        case eLiveEventScreenState:
            handOn(streamStatusOf(*record, eLiveEventMemberScreen, roomLiveControl.load()), room);
            return true;
        case eLiveEventPushStream: {
            auto stream = std::dynamic_pointer_cast<_YnLiveSdkStream>(record);
            if (stream && m_liveChat)
                m_liveChat->setPushStreamUrls(stream->kind, stream->rtmpUrl, stream->hlsUrl, "");
            // The URLs are consumed by the chat, so the form is not told about this record.
            return false;
        }
        default:
            return true;
    }
}

// ---------------------------------------------------------------------------
// UI thread

void CYnLiveMgr::onLiveNotify(const SharedYnBasePtr& incoming, void*)
{
    auto wrapped = std::dynamic_pointer_cast<_YnLiveRoomRecord>(incoming);
    const SharedYnBasePtr record = wrapped ? wrapped->record : incoming;
    const std::uint64_t room = wrapped ? wrapped->room : 0;
    if (!record) return;
    // Checked a second time because the room may have closed while the record was waiting for the
    // UI thread.
    if (room != 0 && room != m_roomSerial.load()) return;

    IYnLiveForm* form = nullptr;
    switch (record->type) {
        case eLiveEventCourseList:
            applyItemNotify(std::dynamic_pointer_cast<_YnItemNotify>(record));
            return;
        case eLiveEventRoomOpened:
            onRoomOpened();
            return;
        case eLiveEventUsersOnline: {
            auto online = std::dynamic_pointer_cast<_YnLiveChatOnlineMessage>(record);
            if (!online) return;
            int teacher = 0;
            {
                mycpp::myAutoLock guard(liveLock());
                teacher = m_liveChat ? m_liveChat->livingTeacherId() : 0;
            }
            form = liveForm();
            if (!m_onlineFlushed && teacher != 0) {
                // Held back until last week's ranking is known (or 10 s
                // passed), each user once.
                // Found through an index by id: a room of thousands sends
                // them all in each list.
                auto& cache = m_onlineCache->users;
                for (const SharedYnUserLivePtr& user : online->users) {
                    if (!user) continue;
                    // try_emplace either reserves the next slot or returns the known one. With ids
                    // 7 and 9 in slots 0 and 1, a newer record for 7 replaces slot 0 and the size
                    // stays 2. If the slot no longer holds that id, the user is appended and the
                    // index is pointed at the new place.
                    const auto placed = m_onlineCacheIndex.try_emplace(user->id, cache.size());
                    const size_t at = placed.first->second;
                    if (!placed.second && at < cache.size() && cache[at]->id == user->id) {
                        cache[at] = user;
                    } else {
                        placed.first->second = cache.size();
                        cache.push_back(user);
                    }
                }
            } else if (form) {
                auto refresh = createLiveMessage<_YnLiveChatOnlineMessage>(eLiveEventUsersRefresh);
                refresh->code = 0;
                refresh->users = online->users;
                form->onLiveEvent(refresh);
            }
            break;
        }
        case eLiveEventGift: {
            auto gift = std::dynamic_pointer_cast<_YnLiveChatGiftMessage>(record);
            if (!gift) return;
            countGift(gift);
            break;
        }
        case eLiveEventFansMedalWorn: {
            auto medals = std::dynamic_pointer_cast<YnFansMedalDataArray>(record);
            if (!medals || medals->items.empty() || !medals->items.front()) return;
            const std::shared_ptr<_YnFansMedal> medal = medals->items.front();
            const int owner = medal->getUserId();
            {
                mycpp::myAutoLock guard(liveLock());
                SharedYnUserLivePtr user = find(owner);
                if (!user) return;
                user->fanMedal = medal->getMedalName();
                user->fanMedalLevel = medal->getLevel();
            }
            // When the medal belongs to the current user, the own medal data is requested again.
            if (owner == CYnCurrentUser::instance().userId()) requestFansMedal();
            break;
        }
        case eLiveEventVipRanking: {
            auto ranking = std::dynamic_pointer_cast<_YnLiveChatOnlineMessage>(record);
            if (!ranking) return;
            applyVipRanking(ranking);
            fetchUserAvatars(ranking->users, room);
            break;
        }
        case eLiveEventVipUpdate: {
            auto update = std::dynamic_pointer_cast<_YnLiveChatOnlineMessage>(record);
            if (!update) return;
            update->code = 0;
            // A nonzero value ends the holding back of joined users, and they reach the form
            // before this update does. Later calls do nothing, since the flush happens once.
            if (update->value != 0) flushOnlineCache(room);
            break;
        }
        case eLiveEventAds: {
            auto ads = std::dynamic_pointer_cast<YnLiveAdsDataWrap>(record);
            if (!ads) return;
            // One missing or untitled item drops the whole successful batch. An empty list and a
            // failed reply (nonzero code) still go to the form.
            if (ads->code == 0 && std::any_of(ads->items.begin(), ads->items.end(),
                                              [](const std::shared_ptr<YnLiveAdsData>& item) {
                                                  return !item || item->title.empty();
                                              }))
                return;
            break;
        }
        default:
            break;
    }
    if (!form) form = liveForm();
    if (form) form->onLiveEvent(record);
}

void CYnLiveMgr::onRoomOpened()
{
    IYnLiveForm* form = liveForm();
    std::uint64_t room = 0;
    bool adsCourse = false;
    {
        mycpp::myAutoLock guard(liveLock());
        if (!m_liveItem) return;
        room = m_roomSerial.load();
        const int me = CYnCurrentUser::instance().userId();
        if (form) {
            // The order matters: a user who matches both tests gets role 1. Role 0 is left for
            // those who match neither.
            if (m_liveItem->isChannelUser(me))
                form->setRoleMode(1);
            else if (m_liveItem->isNormalUser(me))
                form->setRoleMode(2);
            else
                form->setRoleMode(0);
            form->setRoomInfo(m_liveItem);
        }
        const SharedYnLiveMgrPtr info = m_liveItem->roomInfo;
        if (info && info->treasure && info->treasure->treasureId != 0) {
            info->treasure->courseId = courseIdOf(m_liveItem);
            info->treasure->type = eLiveEventTreasure;
            handOn(info->treasure, room);
        }
        adsCourse = info && info->courseType == 'R';
    }
    requestFansMedal();
    {
        mycpp::myAutoLock guard(liveLock());
        if (m_liveChat) {
            if (adsCourse) m_liveChat->requestLiveAds();
            m_liveChat->requestLatestVote();
        }
        if (m_liveSdk) m_liveSdk->loadShareSizes();
    }
    // The fallback for a ranking that does not arrive. The captured serial stops this timer from
    // flushing the cache of a room opened later.
    postRoomJob(
        room, [this, room] { flushOnlineCache(room); }, kOnlineFlushMs);
}

void CYnLiveMgr::flushOnlineCache(std::uint64_t room)
{
    if (room != m_roomSerial.load() || m_onlineFlushed) return;
    // Set before the empty test, so that even with nothing cached, later user lists go straight to
    // the form.
    m_onlineFlushed = true;
    if (m_onlineCache->users.empty()) return;
    auto flushed = createLiveMessage<_YnLiveChatOnlineMessage>(eLiveEventUsersRefresh);
    flushed->code = 0;
    flushed->users.swap(m_onlineCache->users);
    // The index holds positions in the list that was just swapped out, so it has to be emptied
    // along with it.
    m_onlineCacheIndex.clear();
    if (IYnLiveForm* form = liveForm()) form->onLiveEvent(flushed);
}

std::vector<SharedYnUserLivePtr> CYnLiveMgr::onlineCacheUsers() const
{
    return m_onlineCache->users;
}

void CYnLiveMgr::countGift(const std::shared_ptr<_YnLiveChatGiftMessage>& gift)
{
    bool askAgain = false;
    bool repaint = false;
    {
        std::lock_guard<std::mutex> guard(m_vipLock);
        auto it = std::find_if(m_vipWeek.begin(), m_vipWeek.end(),
                               [&](const SharedYnUserLivePtr& u) { return u && u->id == gift->userId; });
        if (it == m_vipWeek.end()) {
            askAgain = true;
        } else {
            _YnUserLive& sender = **it;
            ++sender.vipGiftCount;
            // Widened to 64 bits before multiplying, so a large number cannot overflow int. Three
            // gifts of kind 2 add 3 * 100 = 300.
            sender.vipContribution += static_cast<std::int64_t>(giftScore(gift->giftType)) * gift->number;
            repaint = true;
            const auto i = it - m_vipWeek.begin();
            // The ranking is requested again when the sender has no place yet or has overtaken the
            // entry before it, for example 500 against 450. A tie does not count as overtaking.
            askAgain = sender.vipPlace == 0 || (i > 0 && m_vipWeek[i - 1] &&
                                                sender.vipContribution > m_vipWeek[i - 1]->vipContribution);
        }
    }
    const std::uint64_t room = m_roomSerial.load();
    if (repaint) handOn(makeLiveRecord(eLiveEventRepaintUsers, 0), room);
    if (!askAgain) return;
    int teacher = -1;
    {
        // Taken only after the ranking's lock is released: applyOnProducer takes the two in the
        // opposite order, so nesting them here could deadlock.
        mycpp::myAutoLock guard(liveLock());
        if (m_liveChat) teacher = m_liveChat->livingTeacherId();
    }
    if (teacher >= 0) requestVipList(false, teacher);
}

// Value 0 replaces the weekly list that countGift updates. For other values the message only
// supplies the ids: the VIP fields come from m_vipLastWeek and are copied to users present in both
// maps.
void CYnLiveMgr::applyVipRanking(const std::shared_ptr<_YnLiveChatOnlineMessage>& ranking)
{
    if (ranking->value == 0) {
        std::lock_guard<std::mutex> guard(m_vipLock);
        m_vipWeek = ranking->users;
        return;
    }
    mycpp::myAutoLock guard(liveLock());
    for (const SharedYnUserLivePtr& ranked : ranking->users) {
        if (!ranked) continue;
        SharedYnUserLivePtr vip = m_vipLastWeek.find(ranked->id);
        SharedYnUserLivePtr user = find(ranked->id);
        if (vip && user) user->copyVipFrom(*vip);
    }
}

bool CYnLiveMgr::updateUserInfo(const SharedYnUserLivePtr& user)
{
    if (!user) return false;
    SharedYnUserLivePtr cached;
    {
        mycpp::myAutoLock guard(liveLock());
        if (!updateUser(user)) return false;
        cached = find(user->id);
    }
    auto update = createLiveMessage<_YnLiveChatOnlineMessage>(eLiveEventUsersUpdate);
    // Sends the map's merged record, not the one passed in. The shared pointer keeps it valid even
    // if the user is removed after the lock is released.
    update->users.push_back(cached);
    handOn(update, m_roomSerial.load());
    return true;
}

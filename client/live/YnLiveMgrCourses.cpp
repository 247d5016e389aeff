// The live manager's course lists, the room's requests (rankings, treasure,
// share link), the page addresses of a course and the statistics beacons.
#include <YnLog.h>

#include <QObject>
#include <QThread>
#include <algorithm>
#include <ctime>
#include <map>
#include <set>

#include "YnCfg.h"
#include "YnCurrentUser.h"
#include "YnDbLiveImpl.h"
#include "YnFormRegistry.h"
#include "YnForms.h"
#include "YnHttpMgr.h"
#include "YnHttpParams.h"
#include "YnImgMgr.h"
#include "YnLiveMgr.h"
#include "YnLiveSdkRecords.h"
#include "YnLiveSiteKey.h"

namespace {

const char* const kLogFile = "live\\YnLiveMgr";

// The groups of the course lists: API row and the text of a failed reply.
struct GroupRow
{
    int groupId;
    int apiIndex;
    const char* failText;
};

// The retry in onLiveListFailed takes its API index from here, while requestMgrLive and its three
// siblings name the same pairs themselves. A group added or renumbered has to change in both
// places, or a retry would ask for another list than the first request did.
const GroupRow kGroupRows[] = {
    {1, eHttpApiGetMgrLive, "get live mgr error"},
    {2, eHttpApiLiveList, "get live vip error"},
    {3, eHttpApiGetOpenLive, "get live public error"},
    {4, eHttpApiPublicChannelList, "get live common error"},
};

// The result points into the constant table, so it stays valid for the whole run. An unknown id
// gives null, which both callers test before they use the row.
const GroupRow* groupRowOf(int groupId)
{
    for (const GroupRow& row : kGroupRows)
        if (row.groupId == groupId) return &row;
    return nullptr;
}

// Groups 1 and 4 show nothing when empty; the others a placeholder row.
bool showsPlaceholder(int groupId)
{
    return groupId != 1 && groupId != 4;
}

// Widened to 64 bits because the beacons print it with %lld; a narrower time value would not match
// that format.
std::int64_t nowSeconds()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace

// ---------------------------------------------------------------------------
// The cache

void CYnLiveMgr::resetCourseCache()
{
    // The held data goes in every case; the busy test below only decides whether the window's list
    // is cleared along with it.
    m_liveGroups.clear();
    m_liveGroupItems.clear();
    if (m_cfg.isBusy()) return;
    auto clearList = [this] {
        if (IYnMainForm* main = mainForm()) main->clearLiveList();
    };
    // The window may only be touched on its own thread. There the list is already empty when this
    // method returns; from another thread the clearing is queued and happens later.
    if (QThread::currentThread() == windowObject()->thread())
        clearList();
    else
        postUiCallback(clearList, 0);
}

// Gives each stored group an item map, even one without items. That map is what marks a group as
// present: mergeLiveItems and onLiveListFailed drop whatever arrives for a group without one, so
// this has to run before list replies can have an effect.
void CYnLiveMgr::loadCourseCache()
{
    CYnDbLiveImpl table;
    std::vector<SharedYnLiveGroupPtr> groups;
    table.getGroups(groups);
    for (const SharedYnLiveGroupPtr& group : groups) {
        if (!group) continue;
        m_liveGroups.insert(group->id, group);
        std::vector<SharedYnLiveItemPtr> items;
        table.getItems(group->id, items);
        auto map = std::make_shared<ItemMap>();
        // Items are keyed by live id, the same key the merge uses to tell new courses from known
        // ones.
        for (const SharedYnLiveItemPtr& item : items)
            if (item) map->insert(item->liveId, item);
        m_liveGroupItems.insert(group->id, map);
    }
}

// Shows the stored courses at once and then asks the server, so the user sees a list before the
// first reply. With no window yet, the requests and the refresh timer start all the same.
void CYnLiveMgr::startLiveList()
{
    if (IYnMainForm* main = mainForm()) {
        const std::vector<SharedYnLiveGroupPtr> groups = m_liveGroups.values();
        main->addLiveGroups(groups);
        for (const SharedYnLiveGroupPtr& group : groups) {
            std::shared_ptr<ItemMap> map = m_liveGroupItems.find(group->id);
            const std::vector<SharedYnLiveItemPtr> items =
                map ? map->values() : std::vector<SharedYnLiveItemPtr>();
            // A group without items still needs a decision: an empty group 2 gets a placeholder
            // row, an empty group 1 stays blank.
            if (!items.empty())
                main->addLiveItems(group->id, items);
            else if (showsPlaceholder(group->id))
                main->addLiveItem(group->id, makePlaceholderItem(group->id));
        }
    }
    // True makes each reply replace the stored rows as a whole instead of being compared with
    // them.
    requestLiveLists(true);
    m_refreshTimer.start();
}

// ---------------------------------------------------------------------------
// List requests and their merge

void CYnLiveMgr::requestLiveLists(bool first)
{
    requestMgrLive(first);
    requestVipLive(first);
    requestOpenLive(first);
    requestPublicChannel(first);
}

void CYnLiveMgr::requestMgrLive(int first)
{
    requestLiveList(eHttpApiGetMgrLive, 1, first != 0);
}

void CYnLiveMgr::requestVipLive(int first)
{
    requestLiveList(eHttpApiLiveList, 2, first != 0);
}

void CYnLiveMgr::requestOpenLive(int first)
{
    requestLiveList(eHttpApiGetOpenLive, 3, first != 0);
}

void CYnLiveMgr::requestPublicChannel(int first)
{
    requestLiveList(eHttpApiPublicChannelList, 4, first != 0);
}

// Common path of the four lists. The reply is checked for its user, then goes either to
// onLiveListFailed or, through liveListAnswered, to mergeLiveItems. The login number is taken now,
// at sending, so that a later sign-in makes the two differ.
void CYnLiveMgr::requestLiveList(int apiIndex, int groupId, bool first)
{
    // A reply that comes back after the user changed belongs to nobody.
    const unsigned login = m_loginSerial.load();
    // The reply can come after the manager is gone. Holding the gate weakly keeps nothing alive,
    // and the manager is reached only through enter.
    const std::weak_ptr<Gate> gate = m_gate;
    CYnHttpMgr::instance().request(
        apiIndex, nullptr, 0, false, true,
        [gate, login, groupId, first](const std::shared_ptr<_YnHttpResult>& result) {
            auto g = gate.lock();
            if (!g) return;
            g->enter([&](CYnLiveMgr& mgr) {
                if (login != mgr.m_loginSerial.load()) return;
                // The cast also gives null when the status is 0 but the data is missing or of
                // another type, so such a reply counts as a failure and leaves the held list
                // alone.
                auto list = result && result->code == 0
                                ? std::dynamic_pointer_cast<_YnLiveItemArray>(result->data)
                                : nullptr;
                if (!list) {
                    // An error status, a reset connection, a reply over the
                    // size cap or cut by the time-out: nothing is known of
                    // the list, which is not the same as an empty one.
                    if (const GroupRow* row = groupRowOf(groupId)) YNLOG_WARN(kLogFile) << row->failText;
                    mgr.onLiveListFailed(groupId, login);
                    return;
                }
                // Asked before the merge, so that the end of a failure travels in the same change
                // record as the rows and the window handles both together.
                const bool recovered = mgr.liveListAnswered(groupId, login);
                mgr.mergeLiveItems(list->items, groupId, first, recovered);
            });
        });
}

// Tells the window that the list could not be loaded and plans another try. The cached items and
// the local table are not touched, so the courses known so far stay.
void CYnLiveMgr::onLiveListFailed(int groupId, unsigned login)
{
    // A group the window does not show is not asked for again.
    if (!m_liveGroupItems.find(groupId)) return;
    const GroupRow* row = groupRowOf(groupId);
    if (!row) return;
    // Filled in by failed() and checked again when the delay is over. A try that was answered, or
    // overtaken by a change of user, is then no longer wanted and sends nothing.
    unsigned token = 0;
    const int delay = m_listRetries.failed(groupId, login, token);
    // A negative delay means there is nothing to plan; the window is not told again either.
    if (delay < 0) return;
    auto change = std::make_shared<_YnItemNotify>();
    change->groupId = groupId;
    change->failed = true;
    handOn(change, 0);
    const int apiIndex = row->apiIndex;
    postUiCallback(
        [this, groupId, apiIndex, login, token] {
            // The retry passes false for first, so its reply is compared with the held items even
            // if the failed request was a first one.
            if (m_listRetries.wanted(groupId, login, token)) requestLiveList(apiIndex, groupId, false);
        },
        delay);
}

bool CYnLiveMgr::liveListAnswered(int groupId, unsigned login)
{
    // The answer ends the failure and the try still pending with it.
    return m_listRetries.answered(groupId, login);
}

// Brings a reply into the item map and the local table and records the differences for
// applyItemNotify. There are three cases: a first reply replaces everything, a later empty one
// clears the group, and any other is compared by live id.
void CYnLiveMgr::mergeLiveItems(const std::vector<SharedYnLiveItemPtr>& replyItems, int groupId, bool first,
                                bool recovered)
{
    std::shared_ptr<ItemMap> map = m_liveGroupItems.find(groupId);
    if (!map) return;
    std::vector<SharedYnLiveItemPtr> items;
    items.reserve(replyItems.size());
    for (const SharedYnLiveItemPtr& item : replyItems) {
        if (!item) continue;
        // The group comes from the request, not from the reply. refreshLiveItem later uses this
        // field to find the right map first.
        item->groupId = groupId;
        items.push_back(item);
    }

    auto change = std::make_shared<_YnItemNotify>();
    change->first = first;
    change->groupId = groupId;
    change->recovered = recovered;
    CYnDbLiveImpl table;

    if (first) {
        {
            // One lock spans the clearing and the refill, so a reader that takes it never meets a
            // half-filled map. It ends before the table work, which does not need it.
            mycpp::myAutoLock guard(map->getLock());
            map->rawMap().clear();
            for (const SharedYnLiveItemPtr& item : items) map->rawMap()[item->liveId] = item;
        }
        // The old rows go first; otherwise courses missing from the reply would stay in the table
        // and come back at the next loadCourseCache.
        table.removeGroupItems(groupId);
        table.setItems(groupId, items);
        change->added = items;
    } else if (items.empty()) {
        // Reached only for a valid reply that holds no usable item, since failures never get this
        // far. The group is therefore really empty and is cleared in the table, the map and the
        // window.
        table.removeGroupItems(groupId);
        map->clear();
        change->cleared = true;
    } else {
        auto byId = [](const SharedYnLiveItemPtr& a, const SharedYnLiveItemPtr& b) {
            return a->liveId < b->liveId;
        };
        // The comparison works on a copy of the held items. With 1, 2, 3 held and 2, 3, 4 in the
        // reply, 1 is removed, 4 is added, and 2 and 3 are updated.
        std::vector<SharedYnLiveItemPtr> old = map->values();
        std::vector<SharedYnLiveItemPtr> fresh = items;
        std::sort(old.begin(), old.end(), byId);
        // Rows reach the window in order of live id here, while a first reply keeps the server's
        // order. The stable sort leaves entries with equal ids in the order they came.
        std::stable_sort(fresh.begin(), fresh.end(), byId);
        std::set<int> oldIds, freshIds;
        for (const auto& item : old) oldIds.insert(item->liveId);
        for (const auto& item : fresh) freshIds.insert(item->liveId);

        for (const auto& item : old)
            if (!freshIds.count(item->liveId)) change->removed.push_back(item);
        // An id found on both sides counts as updated without comparing its fields, so unchanged
        // courses are written and handed on as well.
        for (const auto& item : fresh)
            (oldIds.count(item->liveId) ? change->updated : change->added).push_back(item);

        if (!change->removed.empty()) {
            // The change record keeps the removed items alive after the map has dropped them,
            // because the window still needs them to take out its rows.
            table.removeItems(change->removed);
            for (const auto& item : change->removed) map->erase(item->liveId);
        }
        if (!change->added.empty()) {
            table.setItems(groupId, change->added);
            for (const auto& item : change->added) map->insert(item->liveId, item);
        }
        if (!change->updated.empty()) {
            table.setItems(groupId, change->updated);
            for (const auto& item : change->updated) map->insert(item->liveId, item);
        }
    }
    handOn(change, 0);
}

// Window side of mergeLiveItems and onLiveListFailed. The order of the tests matters: a failure
// carries no rows and ends at once, and a first or cleared change replaces the group, so the three
// difference lists are not looked at after it.
void CYnLiveMgr::applyItemNotify(const std::shared_ptr<_YnItemNotify>& change)
{
    if (!change) return;
    IYnMainForm* main = mainForm();
    if (!main) return;
    const int group = change->groupId;
    if (change->failed) {
        main->setLiveGroupLoadFailed(group, true);
        return;
    }
    // Stands before the early returns below, since a first or an empty reply can also be the one
    // that ends a failure. Any later and the failure mark would stay on the group.
    if (change->recovered) main->setLiveGroupLoadFailed(group, false);
    if (change->first) {
        main->clearLiveGroup(group);
        main->addLiveItems(group, change->added);
        if (group == 4) fetchChannelImages(change->added);
        return;
    }
    if (change->cleared) {
        main->clearLiveGroup(group);
        if (showsPlaceholder(group)) main->addLiveItem(group, makePlaceholderItem(group));
        return;
    }
    if (!change->removed.empty()) main->removeLiveItems(group, change->removed);
    if (!change->added.empty()) {
        main->addLiveItems(group, change->added);
        if (group == 4) fetchChannelImages(change->added);
    }
    if (!change->updated.empty()) {
        main->updateLiveItems(group, change->updated);
        if (group == 4) fetchChannelImages(change->updated);
    }
}

// Loads the pictures of the given channels and repaints once after the last of them, not once per
// picture.
void CYnLiveMgr::fetchChannelImages(const std::vector<SharedYnLiveItemPtr>& items)
{
    // Starts at the full count, so no early completion can bring it to zero while items are still
    // to be visited. With three items, one without an address, it goes from 3 to 2 in the loop and
    // the two completions take it to 0. It is atomic because completions may run on another thread
    // than the loop.
    auto pending = std::make_shared<std::atomic<int>>(static_cast<int>(items.size()));
    const std::weak_ptr<Gate> gate = m_gate;
    auto repaint = [gate] {
        if (auto g = gate.lock())
            g->enter([](CYnLiveMgr& mgr) {
                if (IYnMainForm* main = mgr.mainForm()) main->doAction(14);
            });
    };
    for (const SharedYnLiveItemPtr& item : items) {
        if (!item || item->imageUrl.empty()) {
            --*pending;
            continue;
        }
        CYnImgMgr::instance().getImage(
            item->imageUrl, item->liveId, CYnImgMgr::eImgLive, std::wstring(),
            [item, pending, repaint](int code, const std::shared_ptr<_YnImg>& image) {
                // A failed download keeps the old picture but is still counted below; otherwise
                // one missing picture would hold back the repaint of all the others.
                if (code == 0 && image) item->image = image;
                if (--*pending == 0) repaint();
            });
    }
    // Covers the case where the loop itself counted down to zero, for example when no item has an
    // address or the list is empty. No completion would then be left to repaint.
    if (pending->load() == 0) repaint();
}

// Copies newer course details into the cached item with the same live id. The item's own group is
// searched first, then all groups, and only the first match is changed. Neither the window nor the
// table is told here.
void CYnLiveMgr::refreshLiveItem(const SharedYnLiveItemPtr& fresh)
{
    if (!fresh) return;
    std::vector<std::shared_ptr<ItemMap>> maps;
    if (auto own = m_liveGroupItems.find(fresh->groupId)) maps.push_back(own);
    // The own group's map turns up again in this list. That costs one more lookup and changes
    // nothing, because a match would already have ended the loop.
    for (const auto& entry : m_liveGroupItems.copy()) maps.push_back(entry.second);
    for (const std::shared_ptr<ItemMap>& map : maps) {
        if (!map) continue;
        mycpp::myAutoLock guard(map->getLock());
        auto it = map->rawMap().find(fresh->liveId);
        if (it == map->rawMap().end() || !it->second) continue;
        // The cached object is changed in place rather than replaced, so everyone who shares the
        // pointer sees the new values. Fields outside the five compared here, such as the picture,
        // stay as they are.
        _YnLiveItem& cached = *it->second;
        if (cached.status != fresh->status || cached.categoryId != fresh->categoryId ||
            cached.startTime != fresh->startTime || cached.passStatus != fresh->passStatus ||
            cached.liveName != fresh->liveName) {
            cached.status = fresh->status;
            cached.categoryId = fresh->categoryId;
            cached.startTime = fresh->startTime;
            cached.passStatus = fresh->passStatus;
            cached.liveName = fresh->liveName;
        }
        return;
    }
}

// ---------------------------------------------------------------------------
// VIP rankings

void CYnLiveMgr::requestTeacherVipLists()
{
    int teacher = 0;
    {
        mycpp::myAutoLock guard(liveLock());
        if (!m_liveItem || !m_liveItem->roomInfo) return;
        // The id is copied so that the live lock is free again before the two requests go out.
        teacher = m_liveItem->roomInfo->teacherId;
    }
    requestVipList(true, teacher);
    requestVipList(false, teacher);
}

// Each ranking has its own slot, 1 for last week and 0 for the current one. If three calls arrive
// while a request is under way, they lead to one further request, with the teacher of the last
// call.
void CYnLiveMgr::requestVipList(bool lastWeek, int teacherId)
{
    YNLOG_DEBUG(kLogFile) << "CYnLiveMgr::requestVipList";
    const std::uint64_t room = m_roomSerial.load();
    {
        // Gift bursts ask again and again: one request in flight, one queued.
        std::lock_guard<std::mutex> guard(m_vipRequestLock);
        VipRequests& state = m_vipRequests[lastWeek ? 1 : 0];
        // What an earlier room left behind, including a request that never released the slot, must
        // not block this room.
        if (state.room != room) state = VipRequests();
        state.room = room;
        if (state.inFlight) {
            state.queued = true;
            state.teacherId = teacherId;
            return;
        }
        state.inFlight = true;
    }
    // Sent after the lock is released: a failed send calls vipRequestDone at once, which takes the
    // same mutex and would otherwise block on itself.
    sendVipRequest(lastWeek, teacherId, room);
}

void CYnLiveMgr::sendVipRequest(bool lastWeek, int teacherId, std::uint64_t room)
{
    const std::wstring params = ynHttpParams(L"teacher_uid=%d&expand=user", teacherId);
    const std::weak_ptr<Gate> gate = m_gate;
    const int sent = CYnHttpMgr::instance().request(
        lastWeek ? eHttpApiLastNobleList : eHttpApiNewNobleList, params.c_str(), 0, false, true,
        [gate, lastWeek, teacherId, room](const std::shared_ptr<_YnHttpResult>& result) {
            if (auto g = gate.lock())
                g->enter([&](CYnLiveMgr& mgr) { mgr.onVipReply(lastWeek, teacherId, room, result); });
        });
    // A non-zero result is taken as not sent, so no reply is expected to free the slot. Without
    // this call the ranking would stay marked as in flight and later calls would only queue.
    if (sent != 0) vipRequestDone(lastWeek, room);
}

// Ends one request and starts the queued one, if any. The slot is marked busy again under the same
// lock, so no other call can slip a second request in between.
void CYnLiveMgr::vipRequestDone(bool lastWeek, std::uint64_t room)
{
    int teacherId = 0;
    {
        std::lock_guard<std::mutex> guard(m_vipRequestLock);
        VipRequests& state = m_vipRequests[lastWeek ? 1 : 0];
        if (state.room != room) return;
        state.inFlight = false;
        if (!state.queued) return;
        state.queued = false;
        state.inFlight = true;
        teacherId = state.teacherId;
    }
    sendVipRequest(lastWeek, teacherId, room);
}

// Hands a ranking to the room as a clear record, the sorted list and the user's own place, in that
// order, or goes to onVipFailed. At the end it frees the slot for a queued request.
void CYnLiveMgr::onVipReply(bool lastWeek, int teacherId, std::uint64_t room,
                            const std::shared_ptr<_YnHttpResult>& result)
{
    // A reply for a room that was left returns without freeing the slot; the next requestVipList
    // sees another room number and starts with a fresh one. Room 0 is let through because it
    // stands for no open room.
    if (room != 0 && room != m_roomSerial.load()) return;
    auto wrap =
        result && result->code == 0 ? std::dynamic_pointer_cast<YnVipDataArrayWrap>(result->data) : nullptr;
    if (!wrap) {
        // Code 12 is used when there is no result at all, 13 when the status was good but the data
        // is missing or of another type. Otherwise the reply's own code is passed on.
        const int code = !result ? 12 : (result->code != 0 ? result->code : 13);
        onVipFailed(lastWeek, teacherId, room, code);
    } else {
        std::lock_guard<std::mutex> guard(m_vipRequestLock);
        VipRequests& state = m_vipRequests[lastWeek ? 1 : 0];
        if (state.room == room) {
            state.failures = 0;
            // A retry still waiting compares this number with the one it was given, so raising it
            // cancels that retry.
            ++state.retryToken;
        }
    }
    if (wrap) {
        handOn(makeLiveRecord(eLiveEventVipClear, lastWeek ? 1 : 0), room);

        auto ranking = createLiveMessage<_YnLiveChatOnlineMessage>(eLiveEventVipRanking);
        ranking->value = lastWeek ? 1 : 0;
        for (const auto& entry : wrap->items) {
            if (!entry) continue;
            auto user = std::make_shared<_YnUserLive>();
            user->id = entry->userId;
            user->avatarUrl = entry->avatarUrl;
            // The rows and cards show the name, else the nick name: the
            // name the room shows everybody by when the ranking has it,
            // else the account's.
            user->name = entry->nickName;
            user->nickname = entry->userName;
            user->vipPlace = entry->rankNo;
            user->sortKey = entry->rankNo;
            user->vipContribution = entry->rankValue;
            user->vipColour = vipColourOfPlace(entry->rankNo);
            ranking->users.push_back(user);
        }
        // Ordered by contribution, highest first; equal ones keep the server's order.
        // Contributions 50, 80, 50 become 80 and then the two 50s as they came. The place shown is
        // still the server's rank, not the position in this list.
        std::stable_sort(ranking->users.begin(), ranking->users.end(),
                         [](const SharedYnUserLivePtr& a, const SharedYnUserLivePtr& b) {
                             return a->vipContribution > b->vipContribution;
                         });
        // Stored before the waiting users are let through at the end of this method, so last
        // week's places are known by then.
        if (lastWeek)
            for (const auto& user : ranking->users) m_vipLastWeek.insert(user->id, user);
        handOn(ranking, room);

        if (wrap->mine) {
            auto update = createLiveMessage<_YnLiveChatOnlineMessage>(eLiveEventVipUpdate);
            update->value = lastWeek ? 1 : 0;
            const int me = CYnCurrentUser::instance().userId();
            if (SharedYnUserLivePtr roomUser = find(me)) {
                // A new record is filled rather than the room's own user, which others share. If
                // the user is not in the room's list, the update goes out without anyone in it.
                auto user = std::make_shared<_YnUserLive>();
                user->id = me;
                user->avatarUrl = roomUser->avatarUrl;
                user->username = roomUser->username;
                user->nickname = roomUser->nickname;
                user->name = roomUser->name;
                user->vipPlace = wrap->mine->rankNo;
                user->vipContribution = wrap->mine->rankValue;
                user->vipColour = vipColourOfPlace(wrap->mine->rankNo);
                // Rank 0 would sort before rank 1, so it is given 10000 as its sort key and falls
                // behind the placed users; rank 3 simply stays 3.
                user->sortKey = wrap->mine->rankNo != 0 ? wrap->mine->rankNo : 10000;
                if (lastWeek) m_vipLastWeek.insert(user->id, user);
                update->users.push_back(user);
            }
            handOn(update, room);
        }
    }
    // Users who came online before the ranking was known wait for it; any
    // reply of last week's ranking, even a failed one, lets them through.
    if (lastWeek)
        postRoomJob(
            room, [this, room] { flushOnlineCache(room); }, 0);
    // Comes last, so a queued request starts only after this reply has been handed on. The one
    // early return above has no need of it.
    vipRequestDone(lastWeek, room);
}

void CYnLiveMgr::onVipFailed(bool lastWeek, int teacherId, std::uint64_t room, int code)
{
    // Outside a room there is no panel to tell nor a ranking to ask for.
    if (room == 0) return;
    unsigned token = 0;
    int delay = 0;
    {
        std::lock_guard<std::mutex> guard(m_vipRequestLock);
        VipRequests& state = m_vipRequests[lastWeek ? 1 : 0];
        if (state.room != room) return;
        // The wait is worked out from the failures before this one, so the first failure counts as
        // 0. The count grows with each further failure and goes back to 0 with a good reply.
        delay = ynListRetryWait(m_listRetries.firstMs(), state.failures, kRefreshPeriodMs);
        ++state.failures;
        // A new number also cancels the retry of an earlier failure, leaving at most one valid
        // retry for each ranking.
        token = ++state.retryToken;
    }
    // The panel says the ranking could not be loaded, which an empty list
    // would not: nobody knows whether anyone gave anything. What it shows
    // stays.
    auto failure = makeLiveRecord(eLiveEventVipClear, lastWeek ? 1 : 0);
    failure->code = code;
    handOn(failure, room);
    postRoomJob(
        room,
        [this, lastWeek, teacherId, room, token] {
            {
                // The lock covers only the check and ends before requestVipList, which takes the
                // same mutex itself.
                std::lock_guard<std::mutex> guard(m_vipRequestLock);
                const VipRequests& state = m_vipRequests[lastWeek ? 1 : 0];
                if (state.room != room || state.retryToken != token) return;
            }
            requestVipList(lastWeek, teacherId);
        },
        delay);
}

// Returns a copy of the list made under the lock, so callers can walk it freely. The users in it
// are still the shared objects.
std::vector<SharedYnUserLivePtr> CYnLiveMgr::vipWeek()
{
    std::lock_guard<std::mutex> guard(m_vipLock);
    return m_vipWeek;
}

void CYnLiveMgr::fetchUserAvatars(const std::vector<SharedYnUserLivePtr>& users, std::uint64_t room)
{
    // UI thread: the counter is only touched here and in the completions.
    auto pending = std::make_shared<int>(static_cast<int>(users.size()));
    const std::weak_ptr<Gate> gate = m_gate;
    for (const SharedYnUserLivePtr& user : users) {
        if (!user || user->avatarUrl.empty()) {
            // Users without an address are counted off straight away. If nobody has one, no
            // repaint record is sent, since no avatar has changed.
            --*pending;
            continue;
        }
        CYnImgMgr::instance().getImage(
            user->avatarUrl, user->id, CYnImgMgr::eImgUser, std::wstring(),
            [user, pending, gate, room](int code, const std::shared_ptr<_YnImg>& image) {
                // A failed load leaves the avatar as it was and still counts, so the repaint does
                // not wait for it.
                if (code == 0 && image) user->avatar = image;
                if (--*pending != 0) return;
                if (auto g = gate.lock())
                    g->enter([&](CYnLiveMgr& mgr) {
                        mgr.handOn(makeLiveRecord(eLiveEventRepaintUsers, 0), room);
                    });
            });
    }
}

void CYnLiveMgr::requestLiveAds()
{
    // Held across the call, so the chat object that was tested is also the one that is used.
    mycpp::myAutoLock guard(liveLock());
    if (m_liveChat) m_liveChat->requestLiveAds();
}

// ---------------------------------------------------------------------------
// Treasure

void CYnLiveMgr::sendTreasure(const std::shared_ptr<YnTreasureSend>& draw)
{
    YNLOG_DEBUG(kLogFile) << "CYnLiveMgr::sendTreasure";
    if (!draw) return;
    std::uint64_t room = 0;
    {
        mycpp::myAutoLock guard(liveLock());
        if (!m_liveItem) return;
        // Writes into the caller's object. The course id and the room number are read under one
        // lock and so belong to the same room.
        draw->liveCourseId = courseIdOf(m_liveItem);
        room = m_roomSerial.load();
    }
    const std::wstring params =
        ynHttpParams(L"amount=%d&expire_duration=%d&live_course_id=%d&number=%d&signal=%s", draw->amount,
                     draw->expireDuration, draw->liveCourseId, draw->number, draw->signal);
    const std::weak_ptr<Gate> gate = m_gate;
    CYnHttpMgr::instance().request(eHttpApiSendTreasure, params.c_str(), 0, false, true,
                                   [gate, room](const std::shared_ptr<_YnHttpResult>& result) {
                                       if (auto g = gate.lock())
                                           g->enter([&](CYnLiveMgr& mgr) {
                                               // Success and failure use the same event type here;
                                               // the code in the record tells them apart.
                                               mgr.onTreasureReply(eLiveEventTreasureSent,
                                                                   eLiveEventTreasureSent, room, result);
                                           });
                                   });
}

void CYnLiveMgr::digTreasure()
{
    // At the normal level: when a dig shows nothing, the log tells whether
    // it was sent, answered and handed to the window.
    const int me = CYnCurrentUser::instance().userId();
    int courseId = 0;
    std::uint64_t room = 0;
    {
        mycpp::myAutoLock guard(liveLock());
        if (!m_liveItem || !m_liveChat) {
            YNLOG_NOTICE(kLogFile) << "dig treasure: no room open, nothing sent";
            return;
        }
        if (m_liveChat->livingTeacherId() == me) {
            YNLOG_NOTICE(kLogFile) << "dig treasure: the living teacher reads the details instead";
            // This runs with the live lock held and digTreasureInfo takes it again, so it relies
            // on a lock that the same thread may take twice.
            digTreasureInfo();
            return;
        }
        courseId = courseIdOf(m_liveItem);
        room = m_roomSerial.load();
    }
    YNLOG_NOTICE(kLogFile) << "dig treasure: request for course " << courseId << ", user " << me;
    const std::wstring params = ynHttpParams(L"&live_course_id=%d&user_id=%d", courseId, me);
    const std::weak_ptr<Gate> gate = m_gate;
    CYnHttpMgr::instance().request(eHttpApiDigTreasure, params.c_str(), 0, false, true,
                                   [gate, room](const std::shared_ptr<_YnHttpResult>& result) {
                                       if (auto g = gate.lock())
                                           g->enter([&](CYnLiveMgr& mgr) {
                                               mgr.onTreasureReply(eLiveEventTreasureDug,
                                                                   eLiveEventTreasureDug, room, result);
                                           });
                                   });
}

void CYnLiveMgr::digTreasureInfo()
{
    YNLOG_DEBUG(kLogFile) << "CYnLiveMgr::digTreasureInfo";
    int courseId = 0;
    std::uint64_t room = 0;
    {
        mycpp::myAutoLock guard(liveLock());
        if (!m_liveItem || !m_liveChat) return;
        // Only the living teacher gets the details; for anyone else the call ends silently. That
        // lets onTreasureReply call it without checking the role first.
        if (m_liveChat->livingTeacherId() != CYnCurrentUser::instance().userId()) return;
        courseId = courseIdOf(m_liveItem);
        room = m_roomSerial.load();
    }
    const std::wstring params = ynHttpParams(L"&live_course_id=%d", courseId);
    const std::weak_ptr<Gate> gate = m_gate;
    CYnHttpMgr::instance().request(eHttpApiTreasureDigInfo, params.c_str(), 0, false, true,
                                   [gate, room](const std::shared_ptr<_YnHttpResult>& result) {
                                       if (auto g = gate.lock())
                                           g->enter([&](CYnLiveMgr& mgr) {
                                               // Details that arrive have their own event, while a
                                               // failure is reported as a failed send.
                                               mgr.onTreasureReply(eLiveEventTreasureInfo,
                                                                   eLiveEventTreasureSent, room, result);
                                           });
                                   });
}

// Common end of sending, digging and reading the details. A reply becomes a record of sentType on
// success and of failType otherwise, and is dropped once the room has changed.
void CYnLiveMgr::onTreasureReply(int sentType, int failType, std::uint64_t room,
                                 const std::shared_ptr<_YnHttpResult>& result)
{
    const bool dig = sentType == eLiveEventTreasureDug;
    if (room != m_roomSerial.load()) {
        if (dig) YNLOG_NOTICE(kLogFile) << "dig treasure: answer of a room no longer open, dropped";
        return;
    }
    SharedYnBasePtr data = result ? result->data : nullptr;
    if (result && result->code == 0 && data) {
        if (dig) YNLOG_NOTICE(kLogFile) << "dig treasure: answer, " << data->value << " points found";
        // The reply's own data object becomes the record, which keeps the values parsed from the
        // server. Only its type and code are set anew.
        data->type = sentType;
        data->code = 0;
        handOn(data, room);
        return;
    }
    // The server's own status and message when it sent them, else the
    // transport's code.
    const int status = data && data->code != 0 ? data->code : (result ? result->code : 12);
    if (dig) {
        YNLOG_NOTICE(kLogFile) << "dig treasure: answer, status " << status << " "
                               << (data ? data->text : std::wstring());
        // 400: the treasures are all gone, which the chest shows as
        // nothing found rather than as a refusal.
        if (status == 400) {
            // Sent without a code or a text, and the return keeps the failure record below from
            // following it.
            handOn(makeLiveRecord(eLiveEventTreasureDug, 0), room);
            return;
        }
    }
    // The details are requested in addition to the failure record, not instead of it. The test
    // looks at sentType, so a failed details request, which also reports as a send, cannot start
    // another one and loop.
    if (sentType == eLiveEventTreasureSent && data && data->code == 409) digTreasureInfo();
    // The server's text is preferred; without one, a fixed message makes sure the user sees
    // something.
    auto failure = makeLiveRecord(failType, 0, data && !data->text.empty() ? data->text : L"请求失败");
    failure->code = status;
    handOn(failure, room);
}

// ---------------------------------------------------------------------------
// Share link and page addresses

void CYnLiveMgr::openHyperLink()
{
    YNLOG_NOTICE(kLogFile) << "openHyperLink";
    int courseId = 0;
    {
        mycpp::myAutoLock guard(liveLock());
        if (!m_liveItem) return;
        courseId = courseIdOf(m_liveItem);
    }
    const std::wstring params = ynHttpParams(L"id=%d&full=1", courseId);
    const std::weak_ptr<Gate> gate = m_gate;
    CYnHttpMgr::instance().request(
        eHttpApiShareSubject, params.c_str(), 0, false, true,
        [gate](const std::shared_ptr<_YnHttpResult>& result) {
            // A failed request ends here without telling the user; the opener is only called for a
            // good reply with data.
            if (!result || result->code != 0 || !result->data) return;
            const std::wstring target = result->data->text;
            if (auto g = gate.lock())
                g->enter([&](CYnLiveMgr& mgr) {
                    mgr.postUiCallback(
                        [&mgr, target] {
                            std::function<void(const std::wstring&)> open;
                            {
                                // The opener is copied under the lock and called after it is
                                // released, so it may run long or use the same lock without
                                // blocking.
                                std::lock_guard<std::mutex> guard(mgr.m_neighboursLock);
                                open = mgr.m_neighbours.openShareLink;
                            }
                            if (open)
                                open(target);
                            else
                                mgr.logMissing(5, "the share-link opener");
                        },
                        0);
                });
        });
}

// Builds the address of the course page, or an empty string when no room is open. An open class
// with real id 77 gives ?id=77&open=1, another course with live id 12 gives ?id=12.
std::wstring CYnLiveMgr::getLiveViewUrl()
{
    mycpp::myAutoLock guard(liveLock());
    if (!m_liveItem) return std::wstring();
    const std::wstring page = CYnHttpMgr::instance().getPageUrl(eHttpUrlCourseView);
    const std::wstring id = m_liveItem->isOpenClass() ? std::to_wstring(m_liveItem->realId) + L"&open=1"
                                                      : std::to_wstring(m_liveItem->liveId);
    const auto me = CYnCurrentUser::instance().loginSnapshot();
    // For these three roles the user's own id is added, as in ?id=12&spread_id=5 for user 5.
    // Without a signed-in user the plain address is returned.
    if (me && (me->isHeadTeacher() || me->isMonitor() || me->isGroupLeader()))
        return page + L"?id=" + id + L"&spread_id=" + std::to_wstring(me->id);
    return page + L"?id=" + id;
}

// Empty when no room is open, so callers have to test the result before they open it.
std::wstring CYnLiveMgr::getCoursewareUrl()
{
    mycpp::myAutoLock guard(liveLock());
    if (!m_liveItem) return std::wstring();
    return CYnHttpMgr::instance().getPageUrl(eHttpUrlCourseware) + L"?course_id=" +
           std::to_wstring(courseIdOf(m_liveItem));
}

std::wstring CYnLiveMgr::getTeacherCountUrl()
{
    mycpp::myAutoLock guard(liveLock());
    if (!m_liveItem) return std::wstring();
    return CYnHttpMgr::instance().getPageUrl(eHttpUrlTeacherCountClientData) + L"?id=" +
           std::to_wstring(courseIdOf(m_liveItem));
}

// ---------------------------------------------------------------------------
// Statistics beacons (inside closeLiveCourse, under the live lock)

void CYnLiveMgr::sendBeacons()
{
    // Needs the room's course, so it has to run before the closing clears m_liveItem; afterwards
    // it would send nothing.
    if (!m_liveItem) return;
    // The attendance names the user who opened the room: a sign-out forgets
    // the user before it closes the room.
    CYnHttpMgr& http = CYnHttpMgr::instance();
    const std::wstring key = ynLiveSiteKey(http.isTest());
    const int me = CYnCurrentUser::instance().userId();
    // This beacon and the attendance below do not exclude each other: a living teacher who leaves
    // an ordinary course sends both.
    if (m_liveChat && m_liveChat->livingTeacherId() == me) {
        const std::wstring params = ynHttpParams(L"sh=%s&ass=l&et=le&tid=%d&cid=%d&sid=%d&tm=%lld", key, me,
                                                 m_liveItem->liveId, m_liveItem->scheduleId, nowSeconds());
        http.request(eHttpApiS, params.c_str(), 0, false, true, nullptr);
    }
    // Open classes send no attendance. For other courses the record spans from the opening time to
    // now, both in seconds, and no reply is awaited.
    if (!m_liveItem->isOpenClass()) {
        // An unknown course type goes as an empty letter, not as a NUL.
        const std::wstring letter = m_liveItem->courseType
                                        ? std::wstring(1, static_cast<wchar_t>(m_liveItem->courseType))
                                        : std::wstring();
        const std::wstring params =
            ynHttpParams(L"sh=%s&ass=l&et=e&uid=%d&cid=%d&sid=%d&bt=%lld&nt=%lld&tp=%s", key, m_roomUserId,
                         m_liveItem->liveId, m_liveItem->scheduleId, m_openTime, nowSeconds(), letter);
        http.request(eHttpApiS, params.c_str(), 0, false, true, nullptr);
    }
}

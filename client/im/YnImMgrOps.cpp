// The operations the UI calls: sending, friends and friend groups, stored
// history, the look-ups of the chat window, and the UI-thread filing of each
// received message.
#include <YnLog.h>

#include <algorithm>

#include "YnCurrentUser.h"
#include "YnDbContactImpl.h"
#include "YnDbMessage.h"
#include "YnDbWriteBack.h"
#include "YnFormRegistry.h"
#include "YnForms.h"
#include "YnImMgr.h"

namespace {

const char* const kLogFile = "im\\YnImMgr";

IYnMainForm* mainForm()
{
    return dynamic_cast<IYnMainForm*>(getForm(eIdMain));
}

template <class T>
std::shared_ptr<T> makeContent(int contentType, bool isTroop, int fromId, int destId)
{
    auto message = std::make_shared<T>();
    message->contentType = contentType;
    message->session = isTroop ? eImSessionTroop : eImSessionPrivate;
    message->fromId = fromId;
    message->toId = destId;
    message->isRead = false;
    return message;
}

}  // namespace

void CYnImMgr::sendTextMessage(unsigned timestamp, const std::wstring& text, int destId, bool isTroop)
{
    auto message = makeContent<_YnImIoMessageText>(eImContentText, isTroop, m_signIn->userId.load(), destId);
    message->text = text;
    // Filed before it goes out: the result may come back before the emit
    // returns, and it finds the message by this key.
    if (SharedIYnDialogPtr dialog = getDialog(isTroop, destId)) {
        // A resend keeps the failed mark of the first try, so that its
        // delivery takes the mark off the page.
        if (auto earlier = dialog->getMessages()->find(static_cast<int>(timestamp), false))
            if (earlier->value != 0) message->value = earlier->value;
        dialog->getMessages()->insert(static_cast<int>(timestamp), message, true);
    }
    std::shared_ptr<CYnImIoImpl> channel = io();
    if (channel) {
        channel->emitTextMessage(destId, text, timestamp, isTroop);
        return;
    }
    auto failed = std::make_shared<_YnImIoSendMessage>();
    failed->isTroop = isTroop;
    failed->destId = destId;
    failed->timestamp = timestamp;
    failed->value = eImSendFailed;
    onIoNotify(failed);
}

void CYnImMgr::sendImageMessage(bool isTroop, const std::wstring& localPath, unsigned timestamp, int destId)
{
    auto message =
        makeContent<_YnImIoMessageImage>(eImContentPicture, isTroop, m_signIn->userId.load(), destId);
    message->localPath = localPath;
    if (SharedIYnDialogPtr dialog = getDialog(isTroop, destId)) {
        // A resend keeps the failed mark of the first try, so that its
        // delivery takes the mark off the page.
        if (auto earlier = dialog->getMessages()->find(static_cast<int>(timestamp), false))
            if (earlier->value != 0) message->value = earlier->value;
        dialog->getMessages()->insert(static_cast<int>(timestamp), message, true);
    }
    if (std::shared_ptr<CYnImIoImpl> channel = io()) {
        channel->sendPictureMessage(isTroop, destId, timestamp, localPath);
        return;
    }
    auto failed = std::make_shared<_YnImIoSendMessage>();
    failed->isTroop = isTroop;
    failed->destId = destId;
    failed->timestamp = timestamp;
    failed->value = eImSendFailed;
    onIoNotify(failed);
}

void CYnImMgr::removeFriend(int groupId, int friendId, bool removeMyself)
{
    SharedYnUserContactPtr contact = find(friendId);
    if (!contact) return;
    // The friend group he is in: -1 or one of the user's own (0 and up),
    // whether or not its group object is filed yet. The fixed local lists
    // below -1 (teachers, class teacher, recent contacts) are never taken,
    // even when their group object has not been read yet.
    bool taken = false;
    {
        mycpp::myAutoLock guard(contactLock());
        for (int id : std::set<int>(contact->groupIds)) {
            if (id < -1) continue;
            SharedYnImGroupPtr group = m_friendGroups.find(id);
            if (group && !isServerGroup(group)) continue;
            contact->groupIds.erase(id);
            groupId = id;
            taken = true;
            break;
        }
    }
    if (!taken && !isServerGroup(m_friendGroups.find(groupId))) return;
    if (IYnMainForm* main = mainForm()) main->removeContact(groupId, contact);
    if (std::shared_ptr<CYnImIoImpl> channel = io()) channel->removeFriend(friendId, removeMyself);
    removeFromGroup(groupId, friendId);
}

void CYnImMgr::removeFromGroup(int groupId, int userId)
{
    std::shared_ptr<MemberMap> members = m_groupMembers.find(groupId);
    SharedYnImGroupPtr group = m_friendGroups.find(groupId);
    if (!members) return;
    SharedYnUserContactPtr contact = members->find(userId, true);
    if (!contact || !group) return;
    {
        mycpp::myAutoLock guard(contactLock());
        contact->confirmedFriend = 0;
        contact->groupIds.erase(groupId);
        if (contact->groupIds.empty()) contact->isFriend = 0;
    }
    recount(group, members);
    CYnDbContactImpl table;
    table.removeItem(userId, groupId);
    table.setItem(contact, -5);
}

void CYnImMgr::setFriendRemark(const std::wstring& remark, int userId)
{
    SharedYnUserContactPtr contact = find(userId);
    if (!contact) return;
    std::shared_ptr<CYnImIoImpl> channel = io();
    for (int groupId : groupIdsOf(contact)) {
        if (isServerGroup(m_friendGroups.find(groupId)) && channel)
            channel->updateFriendRemarkNick(userId, remark, groupId);
    }
}

void CYnImMgr::updateFriend(int userId, int groupId, const std::wstring& remark)
{
    SharedYnUserContactPtr contact = find(userId);
    if (!contact) return;
    {
        mycpp::myAutoLock guard(contactLock());
        contact->confirmedFriend = 1;
    }
    const std::set<int> groups = groupIdsOf(contact);
    std::wstring kept;
    {
        mycpp::myAutoLock guard(contactLock());
        kept = contact->remark;
    }
    if (groups.count(groupId)) {
        // No remark typed, or the one kept: nothing to ask. An empty one
        // would clear the remark the service keeps.
        if (!remark.empty() && remark != kept) setFriendRemark(remark, userId);
        return;
    }
    IYnMainForm* main = mainForm();
    CYnDbContactImpl table;
    for (int id : groups) {
        SharedYnImGroupPtr group = m_friendGroups.find(id);
        if (!group) continue;
        if (!isServerGroup(group)) {
            table.setItem(contact, id);
            if (main) main->updateContact(id, contact);
        } else {
            removeFromGroup(id, userId);
            if (main) main->removeContact(id, contact);
        }
    }
    table.setItem(contact, groupId);
    if (main) main->addContact(groupId, contact);
    addFriendToGroup(groupId, contact);
    // The move keeps the remark the friend has unless another one is given.
    if (std::shared_ptr<CYnImIoImpl> channel = io())
        channel->updateFriendRemarkNick(userId, remark.empty() ? kept : remark, groupId);
}

void CYnImMgr::addFriendToGroup(int groupId, const SharedYnUserContactPtr& contact)
{
    if (contact) {
        std::lock_guard<std::mutex> guard(m_listSyncLock);
        GroupListSync& sync = m_listSync[groupId];
        sync.localAdds[contact->id] = sync.asked;
    }
    mergeIntoGroup(contact, m_friendGroups.find(groupId), m_groupMembers.find(groupId));
}

void CYnImMgr::askGroupList(const std::shared_ptr<CYnImIoImpl>& channel, int groupId)
{
    if (!channel) return;
    {
        std::lock_guard<std::mutex> guard(m_listSyncLock);
        ++m_listSync[groupId].asked;
    }
    channel->getFriends(groupId);
}

std::set<int> CYnImMgr::answerGroupList(int groupId)
{
    std::set<int> keep;
    std::lock_guard<std::mutex> guard(m_listSyncLock);
    GroupListSync& sync = m_listSync[groupId];
    ++sync.answered;
    for (auto it = sync.localAdds.begin(); it != sync.localAdds.end();) {
        if (sync.answered <= it->second) {
            keep.insert(it->first);
            ++it;
        } else {
            // A reply asked after the add knows the service's answer on him.
            it = sync.localAdds.erase(it);
        }
    }
    return keep;
}

std::vector<SharedYnImGroupPtr> CYnImMgr::getFriendGroups()
{
    std::vector<SharedYnImGroupPtr> out;
    for (const SharedYnImGroupPtr& group : m_friendGroups.values()) {
        if (isServerGroup(group)) out.push_back(group);
    }
    return out;
}

int CYnImMgr::loadHistoryMessages(Messages& out, const SharedIYnDialogPtr& dialog)
{
    if (!dialog) return 0;
    auto page = std::make_shared<YnDbMessageList>();
    std::int64_t* mark = dialog->getHistoryTime();
    const CYnDbMessageMark before{static_cast<int>(*mark), *dialog->getHistoryId(),
                                  *dialog->getHistorySender()};
    CYnDbMessageMgr::instance().impl().getMessages(dialog, page, before, olderHistoryBelow(dialog));
    out.insert(out.end(), page->begin(), page->end());
    if (!page->empty() && page->back()) {
        const CYnDbMessageMark next = CYnDbMessageImpl::markOf(*page->back());
        *mark = next.date;
        *dialog->getHistoryId() = next.id;
        *dialog->getHistorySender() = next.sender;
    }
    // Paged back to what the service holds and this computer does not (or
    // past what is stored): it is asked for before the walk goes on.
    if (page->size() < std::size_t(CYnDbMessageImpl::ePageSize)) fetchOlderHistory(dialog);
    return static_cast<int>(page->size());
}

int CYnImMgr::countHistoryMessages(const SharedIYnDialogPtr& dialog)
{
    if (!dialog) return 0;
    const CYnDbMessageMark before{static_cast<int>(*dialog->getHistoryTime()), *dialog->getHistoryId(),
                                  *dialog->getHistorySender()};
    const int count = CYnDbMessageMgr::instance().impl().getCount(dialog, before);
    if (count > 0) return count;
    // None stored, but older ones wait with the service: the page offers them.
    return hasOlderHistory(dialog) ? 1 : 0;
}

void CYnImMgr::readHistory(const SharedIYnDialogPtr& dialog, const YnHistoryRead& read,
                           const YnHistoryDone& done, const std::function<void()>& stalled)
{
    if (!dialog) return;
    auto pending = std::make_shared<PendingRead>();
    pending->userId = m_signIn->userId.load();
    pending->lockFailures = CYnDbWriteBackMgr::instance().lockFailures();
    pending->stalled = stalled;
    const int limit = std::max(0, read.limit);
    const int gapBelow = olderHistoryBelow(dialog);
    const CYnDbMessageImpl& table = CYnDbMessageMgr::instance().impl();
    const std::shared_ptr<ReadLife> life = m_readLife;
    // Once, on the worker thread; on to the UI thread while this object lives.
    auto answer = [life, dialog, limit, done, pending](const std::shared_ptr<YnHistoryPage>& page) {
        if (pending->answered.exchange(true)) return;
        std::lock_guard<std::mutex> guard(life->lock);
        CYnImMgr* self = life->self;
        if (!self) return;
        self->postUiCallback(
            [self, dialog, limit, page, done, pending] {
                // Another sign-in's database answered nothing of this one.
                if (pending->userId != self->m_signIn->userId.load()) return;
                // Older ones than this computer holds may wait with the
                // service: offered, and fetched once the page is paged back
                // to them.
                if (!page->more && self->hasOlderHistory(dialog)) page->more = true;
                // The page reached them (or the end of what is stored):
                // asked for now, so the walk goes on through them in order.
                if (limit > 0 && page->messages.size() < std::size_t(limit)) self->fetchOlderHistory(dialog);
                if (done) done(*page);
            },
            0);
    };
    // Off this thread, once everything received so far is stored: the page
    // it reads goes on exactly where the messages the page shows end.
    CYnDbWriteBackMgr& worker = CYnDbWriteBackMgr::instance();
    worker.getAfterWrites(
        table.database(),
        table.pageQuery(dialog, CYnDbMessageMark{read.beforeDate, read.beforeId, read.beforeSender}, limit,
                        gapBelow),
        [limit, answer](IDbRecord* record) {
            auto page = std::make_shared<YnHistoryPage>();
            YnDbMessageList rows;
            page->more = CYnDbMessageImpl::readPage(record, limit, rows);
            page->messages.assign(rows.begin(), rows.end());
            answer(page);
        });
    // Done after the read's step: a read that could not run at all (no
    // table yet, say) is answered as finding nothing, never left waiting.
    worker.whenWritten(table.database(), [answer, pending](bool) {
        if (pending->answered) return;
        YNLOG_WARN(kLogFile) << "a page of the stored history could not be read";
        answer(std::make_shared<YnHistoryPage>());
    });
    watchRead(pending);
}

void CYnImMgr::watchRead(const std::shared_ptr<PendingRead>& pending)
{
    // The worker could not take the database lock since the read was asked
    // (another client holds it): the reader hears it once; the read stays
    // queued and is answered when the lock comes back.
    postUiCallback(
        [this, pending] {
            if (pending->answered || pending->userId != m_signIn->userId.load()) return;
            if (CYnDbWriteBackMgr::instance().lockFailures() > pending->lockFailures) {
                if (pending->stalled) pending->stalled();
                return;
            }
            watchRead(pending);
        },
        kReadWatchMs);
}

std::wstring CYnImMgr::getAvatarPath(int userId)
{
    SharedYnUserContactPtr contact = find(userId);
    if (!contact) return std::wstring();
    mycpp::myAutoLock guard(contactLock());
    return contact->avatar ? contact->avatar->localPath : std::wstring();
}

SharedIYnDialogPtr CYnImMgr::getSelfDialog()
{
    return CYnCurrentUser::instance().login();
}

SharedYnUserContactPtr CYnImMgr::getChatContact(int userId)
{
    if (SharedYnUserContactPtr known = find(userId)) return known;
    // A stranger: the live room's record of the user when the room knows
    // them, else a contact of its own, online and no friend.
    LiveRoomContact lookup;
    {
        std::lock_guard<std::mutex> guard(m_partsLock);
        lookup = m_liveRoomContact;
    }
    SharedYnUserContactPtr contact = lookup ? lookup(userId) : nullptr;
    mycpp::myAutoLock guard(contactLock());
    // Filed only while the user is still unknown: a friend list or a user's
    // record that came meanwhile on the channel's thread stays as it came.
    if (SharedYnUserContactPtr known = find(userId)) return known;
    if (contact) {
        contact->liveRoom = 1;
    } else {
        contact = std::make_shared<_YnUserContact>();
        contact->id = userId;
        contact->online = 1;
        contact->isFriend = 0;
    }
    insert(userId, contact, true);
    return contact;
}

void CYnImMgr::deliverMessageItem(const std::shared_ptr<_YnImIoMessages>& page,
                                  const SharedYnImIoMessageItemPtr& item)
{
    if (!page || !item) return;
    if (item->contentType == eImContentApply || item->contentType == eImContentResponse) {
        auto request = std::dynamic_pointer_cast<_YnImIoMessageFriend>(item);
        if (!request || !request->user) return;
        mergeUsers({request->user}, true);
        const bool answer = item->contentType == eImContentResponse;
        lastSessions()->showRequest(request->user, request, answer ? 1 : 2);
        if (answer && request->action != 2) {
            if (IYnMainForm* main = mainForm()) main->addContact(-1, request->user);
        }
        return;
    }
    auto content = std::dynamic_pointer_cast<_YnImIoMessageContent>(item);
    if (!content) return;
    if (content->session == eImSessionPrivate && getContact(content->fromId)->isRefuse()) return;
    if (content->session != eImSessionTroop && content->toId != m_signIn->userId.load()) return;
    // A picture is filed at once as well, still loading, so the page keeps
    // the order of the messages; its file fills it when the download ends.
    if (content->contentType != eImContentText && content->contentType != eImContentPicture) return;
    SharedIYnDialogPtr dialog = getDialog(page->isTroop, page->isTroop ? content->toId : content->fromId);
    if (dialog) dialogs()->addMessage(content, dialog);
}

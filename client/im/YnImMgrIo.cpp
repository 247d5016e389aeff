// The channel's results on the producer's thread: caches and tables first,
// follow-up requests, then the record goes on to the UI thread.
#include <YnLog.h>
#include <mycpp/myString.h>

#include <QUrl>
#include <algorithm>

#include "YnCurrentUser.h"
#include "YnDbContactImpl.h"
#include "YnDbContactTroopImpl.h"
#include "YnDbMessage.h"
#include "YnDbTroop.h"
#include "YnDbWriteBack.h"
#include "YnFormRegistry.h"
#include "YnForms.h"
#include "YnHttpMgr.h"
#include "YnImMgr.h"

namespace {

const char* const kLogFile = "im\\YnImMgr";

}  // namespace

void CYnImMgr::onIoNotify(const SharedYnBasePtr& record)
{
    if (!record) return;
    std::shared_ptr<CYnImIoImpl> channel = io();
    switch (record->type) {
        case eImLoginState: {
            // Signed in again by itself: the service issued a new session and
            // revoked the older ones. The web requests (uploads, pictures)
            // carry the new one from now on, before anything else asks.
            auto login = std::dynamic_pointer_cast<_YnUserLogin>(record);
            if (!login || record->value != 0 || login->sessionToken.empty()) break;
            if (login->id != m_signIn->userId.load() || login->id == 0) break;
            const std::wstring token = login->sessionToken;
            CYnHttpMgr::instance().setCookie(mycpp::myString::urlEncode(token));
            CYnCurrentUser::instance().updateLogin([token](_YnUserLogin& me) { me.sessionToken = token; });
            break;
        }
        case eImFriendStatus: {
            auto status = std::dynamic_pointer_cast<_YnImIoFriendStatus>(record);
            if (!status) break;
            for (int id : status->userIds) {
                std::set<int> groups;
                {
                    mycpp::myAutoLock guard(contactLock());
                    SharedYnUserContactPtr contact = find(id);
                    if (!contact || contact->online == status->online) continue;
                    contact->online = status->online;
                    setDisplayFlags(*contact);
                    groups = contact->groupIds;
                }
                for (int groupId : groups)
                    recount(m_friendGroups.find(groupId), m_groupMembers.find(groupId));
            }
            break;
        }
        case eImFriends: {
            auto friends = std::dynamic_pointer_cast<_YnImIoFriends>(record);
            if (!friends) return;
            // A failed reply changes nothing; an accepted one, even empty, is
            // the group's whole member list.
            const bool accepted = friends->value == 0;
            const std::set<int> keep = answerGroupList(friends->groupId);
            if (accepted) {
                mergeGroupContacts(friends->groupId, friends->friends, keep);
                listAnswered(friends->groupId);
            } else {
                listFailed(friends->groupId);
            }
            friendListReceived();
            if (accepted) mergeUsers(friends->friends, true);
            return;
        }
        case eImFriendGroups: {
            auto groups = std::dynamic_pointer_cast<_YnImIoFriendGroups>(record);
            if (!groups) return;
            if (groups->value != 0) {
                // The groups known so far stay; none of their lists is asked.
                listFailed(kGroupListKey);
                friendListReceived();
                return;
            }
            CYnDbContactImpl table;
            for (const SharedYnImGroupPtr& group : groups->groups) {
                if (!group) continue;
                m_friendGroups.insert(group->id, group, true);
                // A group first seen here gets its member list now, so that
                // its members show before the next sign-in.
                if (!m_groupMembers.find(group->id))
                    m_groupMembers.insert(group->id, std::make_shared<MemberMap>(), false);
                table.setGroup(group->name, group->id, group->type, group->info);
                ++m_signIn->pendingLists;
                if (channel) askGroupList(channel, group->id);
            }
            listAnswered(kGroupListKey);
            friendListReceived();
            return;
        }
        case eImFriendRemove:
            // The channel's record carries only the friend's id.
            if (!std::dynamic_pointer_cast<_YnImIoFriendRemove>(record)) {
                onFriendRemoved(record->value);
                return;
            }
            break;
        case eImMessages: {
            auto page = std::dynamic_pointer_cast<_YnImIoMessages>(record);
            if (!page) break;
            std::vector<int> ids;
            for (const SharedYnImIoMessageItemPtr& item : page->items) {
                const bool later = onMessageItem(page, item);
                auto content = std::dynamic_pointer_cast<_YnImIoMessageContent>(item);
                if (content && !later) ids.push_back(content->id);
            }
            if (!ids.empty()) confirmWhenStored(page->isTroop, page->conversationId, ids);
            break;
        }
        case eImSendMessage: {
            auto result = std::dynamic_pointer_cast<_YnImIoSendMessage>(record);
            if (!result) break;
            // The result goes on in every case: a send to a conversation
            // the cache did not hold yet (a troop whose list is still on its
            // way) has no filed message, and its sender still hears of it.
            SharedIYnDialogPtr dialog = getDialog(result->isTroop, result->destId);
            if (!dialog) break;
            std::shared_ptr<_YnImIoMessageContent> message =
                dialog->getMessages()->find(static_cast<int>(result->timestamp), false);
            if (!message) break;
            if (result->value != eImOk) {
                message->value = eImSendFailed;
                break;
            }
            message->id = result->messageId;
            message->date = result->date;
            std::int64_t* mark = dialog->getHistoryTime();
            if (*mark <= 0) {
                *mark = result->date;
                *dialog->getHistoryId() = result->messageId;
                *dialog->getHistorySender() = message->fromId;
            }
            lastSessions()->update(message, dialog);
            break;
        }
        case eImUnread: {
            auto unread = std::dynamic_pointer_cast<_YnImIoUnreadMessage>(record);
            if (!unread || !channel) break;
            for (const auto& entry : unread->privateUnread) {
                if (entry.second > 0) channel->queryMessages(false, entry.first);
            }
            // Troops with waiting messages are set aside, then those the
            // troop cache knows are fetched; a troop whose list has not come
            // (refused, or not yet) is fetched by the troop list's step on
            // the UI thread. Each side looks after its own change, under one
            // lock, so a list that comes at this very moment misses none.
            bool waiting = false;
            {
                std::lock_guard<std::mutex> guard(m_listSyncLock);
                for (const auto& entry : unread->troopUnread) {
                    if (entry.second <= 0) continue;
                    m_unreadTroops.insert(entry.first);
                    waiting = true;
                }
            }
            if (waiting) {
                std::function<void()> observer;
                {
                    std::lock_guard<std::mutex> guard(m_partsLock);
                    observer = m_unreadTroopsObserver;
                }
                if (observer) observer();
                fetchUnreadTroops();
            }
            channel->getApplyAddFriend();
            channel->getResponseAddFriend();
            break;
        }
        case eImSignature:
            if (record->value == 0) {
                const std::wstring signature = record->text;
                CYnCurrentUser::instance().updateLogin(
                    [signature](_YnUserLogin& me) { me.signature = signature; }, true);
            }
            break;
        case eImRemark: {
            auto remark = std::dynamic_pointer_cast<_YnImIoUpdateRemark>(record);
            if (!remark) break;
            SharedYnUserContactPtr contact = find(remark->userId);
            if (!contact) return;
            if (remark->value == 0) {
                std::set<int> groups;
                {
                    mycpp::myAutoLock guard(contactLock());
                    contact->remark = remark->text;
                    groups = contact->groupIds;
                }
                CYnDbContactImpl table;
                for (int groupId : groups) table.setItem(contact, groupId);
            }
            break;
        }
        case eImTroops: {
            auto troopList = std::dynamic_pointer_cast<_IMIOTroop>(record);
            if (!troopList) break;
            if (troopList->value != 0 || !troopList->head) {
                // The troops known so far stay as they are.
                listFailed(kTroopListKey);
                return;
            }
            // Stored as the server sent it; the cache merges it on the UI
            // thread, where the windows read the troops.
            CYnDbTroop::instance().setTroops(troopList->head);
            break;
        }
        case eImTroopMembers: {
            auto members = std::dynamic_pointer_cast<_IMIOTroopMember>(record);
            if (!members) break;
            CYnDbTroopMember::instance().setMembers(members->head);
            break;
        }
        case eImTroopMemberChange: {
            auto change = std::dynamic_pointer_cast<_IMIOTroopMemberChange>(record);
            if (!change || !channel) break;
            const int status = troops()->getTroopStatus(change->troopId);
            if (status >= 0 && status != 1) {
                const int version = troops()->getMemberVersion(change->troopId);
                channel->getGroupMember(version, 0, change->troopId, 1,
                                        std::make_shared<_IMTroopMemberHead>());
            } else {
                channel->getGroup(false);
            }
            break;
        }
        default:
            break;
    }
    notify(record);
}

void CYnImMgr::confirmWhenStored(bool isTroop, int conversationId, const std::vector<int>& ids)
{
    const std::weak_ptr<CYnImIoImpl> channel = io();
    // After the rows queued so far are in the file; a row given up (its
    // account's database was closed) confirms nothing, and the service
    // keeps the message for the next sign-in.
    CYnDbWriteBackMgr::instance().whenWritten(eYnDbUser,
                                              [channel, isTroop, conversationId, ids](bool written) {
                                                  if (!written) return;
                                                  if (auto io = channel.lock())
                                                      io->stored(isTroop, conversationId, ids);
                                              });
}

void CYnImMgr::onFriendRemoved(int userId)
{
    SharedYnUserContactPtr contact = find(userId, true);
    if (!contact) return;
    auto record = std::make_shared<_YnImIoFriendRemove>();
    record->userId = contact->id;
    record->contact = contact;
    CYnDbContactImpl table;
    for (int groupId : groupIdsOf(contact)) {
        SharedYnImGroupPtr group = m_friendGroups.find(groupId);
        // The teachers, the class teacher and the recent contacts keep him.
        if (!group || (group->type == 0 && group->id != -1)) continue;
        record->groupIds.push_back(groupId);
        std::shared_ptr<MemberMap> members = m_groupMembers.find(groupId);
        bool wasMember = false;
        {
            mycpp::myAutoLock guard(contactLock());
            contact->groupIds.erase(groupId);
            wasMember = members && members->find(userId, true);
            if (wasMember) {
                contact->confirmedFriend = 0;
                if (contact->groupIds.empty()) contact->isFriend = 0;
            }
        }
        if (!wasMember) continue;
        recount(group, members);
        table.removeItem(userId, groupId);
        table.setItem(contact, -5);
    }
    notify(record);
}

bool CYnImMgr::onMessageItem(const std::shared_ptr<_YnImIoMessages>& page,
                             const SharedYnImIoMessageItemPtr& item)
{
    if (!page || !item) return false;
    switch (item->contentType) {
        case eImContentApply:
            if (auto request = std::dynamic_pointer_cast<_YnImIoMessageFriend>(item))
                lastSessions()->addRequest(request);
            return false;
        case eImContentResponse: {
            auto answer = std::dynamic_pointer_cast<_YnImIoMessageFriend>(item);
            if (!answer || answer->action == 2 || !answer->user) return false;
            {
                mycpp::myAutoLock guard(contactLock());
                answer->user->confirmedFriend = 1;
            }
            addFriendToGroup(-1, answer->user);
            CYnDbContactImpl table;
            table.setItem(answer->user, -1);
            table.removeItem(answer->id, -5);
            return false;
        }
        default:
            break;
    }

    auto content = std::dynamic_pointer_cast<_YnImIoMessageContent>(item);
    if (!content) return false;
    const int myId = m_signIn->userId.load();
    // Signed out meanwhile (a quit under way): nothing of the page is stored,
    // so nothing of it is confirmed and the service keeps it for the next
    // sign-in.
    if (myId == 0) return true;
    if (content->session != eImSessionTroop && content->toId != myId) {
        YNLOG_ERROR(kLogFile) << L"服务逻辑出错，不应该收到自己的消息.";
        return false;
    }
    if (content->session == eImSessionPrivate && getContact(content->fromId)->isRefuse()) return false;

    const int dialogId = page->isTroop ? content->toId : content->fromId;
    if (content->contentType != eImContentText && content->contentType != eImContentPicture) return false;
    SharedIYnDialogPtr dialog = getDialog(page->isTroop, dialogId);
    if (!dialog) return false;
    bool unnamed = false;
    {
        mycpp::myAutoLock guard(contactLock());
        unnamed = dialog->isUser() && dialog->getName().empty();
    }
    if (unnamed) {
        if (auto channel = io()) channel->getUserInfo(dialog->getId());
    }
    // A picture is stored and confirmed as a message at once, whatever
    // becomes of its file: until the file is in, its row holds the
    // picture's address, and the picture is asked for again later.
    lastSessions()->update(content, dialog);
    if (content->contentType == eImContentPicture) {
        if (auto picture = std::dynamic_pointer_cast<_YnImIoMessageImage>(content))
            startPicture(picture, page->isTroop, false);
    }
    return false;
}

bool CYnImMgr::loadPicture(const std::shared_ptr<_YnImIoMessageImage>& picture,
                           const SharedIYnDialogPtr& dialog, bool byUser)
{
    if (!picture || !dialog || picture->contentType != eImContentPicture) return false;
    startPicture(picture, dialog->isTroop(), byUser);
    return true;
}

void CYnImMgr::startPicture(const std::shared_ptr<_YnImIoMessageImage>& picture, bool isTroop, bool byUser)
{
    const YnImMessageKey key = ynImMessageKey(*picture);
    auto& peers = CYnDbPeers::instance();
    // Only pictures on the service's own endpoints are fetched without the
    // user: any other address (another machine, another program on this
    // one, the user's own network) counts as a picture that could not be
    // had, until the user asks for it.
    const bool allowed = !picture->url.empty() && peers.getImage &&
                         (byUser || CYnHttpMgr::instance().urls().isServiceAddress(picture->url));
    {
        std::lock_guard<std::mutex> guard(m_picturesLock);
        auto& waiting = m_picturesLoading[key];
        const bool running = !waiting.empty();
        if (std::find(waiting.begin(), waiting.end(), picture) == waiting.end()) waiting.push_back(picture);
        if (running) return;
    }
    if (!allowed) {
        YNLOG_NOTICE(kLogFile) << "a picture address outside the service: not downloaded";
        onPictureLoaded(key, isTroop, 12, nullptr);
        return;
    }
    // A one-off download: the image manager checks the address, the size
    // and that the file is a picture.
    peers.getImage(picture->url, 0, 0, [this, key, isTroop](int error, const std::shared_ptr<_YnImg>& image) {
        onPictureLoaded(key, isTroop, error, image);
    });
}

void CYnImMgr::onPictureLoaded(const YnImMessageKey& key, bool isTroop, int error,
                               const std::shared_ptr<_YnImg>& image)
{
    std::vector<std::shared_ptr<_YnImIoMessageImage>> waiting;
    {
        std::lock_guard<std::mutex> guard(m_picturesLock);
        auto it = m_picturesLoading.find(key);
        if (it != m_picturesLoading.end()) {
            waiting.swap(it->second);
            m_picturesLoading.erase(it);
        }
        if (waiting.empty()) return;
        if (error == 0 && image) {
            m_picturesFailed.erase(key);
        } else {
            m_picturesFailed[key] = FailedPicture{waiting.front(), isTroop};
            if (m_picturesFailed.size() > kFailedPicturesKept)
                m_picturesFailed.erase(m_picturesFailed.begin());
        }
    }
    const std::wstring path = (error == 0 && image) ? image->localPath : std::wstring();
    const std::shared_ptr<_YnImIoMessageImage>& first = waiting.front();
    SharedIYnDialogPtr dialog = getDialog(isTroop, isTroop ? first->toId : first->fromId);
    // The copies are the page's too: their state changes on the UI thread,
    // and the page redraws what it shows.
    runOnUi([this, waiting, dialog, path] {
        for (const auto& picture : waiting) {
            if (path.empty()) {
                picture->loadFailed = true;
            } else {
                picture->localPath = path;
                picture->loadFailed = false;
            }
        }
        if (!path.empty()) CYnDbMessageMgr::instance().setPicturePath(waiting.front());
        if (!dialog) return;
        for (const auto& picture : waiting) dialogs()->pictureLoaded(picture, dialog);
    });
}

void CYnImMgr::retryFailedPictures(const SharedIYnDialogPtr& only)
{
    std::vector<FailedPicture> failed;
    {
        std::lock_guard<std::mutex> guard(m_picturesLock);
        for (const auto& entry : m_picturesFailed) {
            const FailedPicture& f = entry.second;
            if (only && (only->isTroop() != f.isTroop ||
                         only->getId() != (f.isTroop ? f.picture->toId : f.picture->fromId)))
                continue;
            failed.push_back(f);
        }
    }
    for (const FailedPicture& f : failed) startPicture(f.picture, f.isTroop, false);
}

void CYnImMgr::conversationOpened(const SharedIYnDialogPtr& dialog)
{
    if (!dialog) return;
    fetchHistory(dialog);
    retryFailedPictures(dialog);
}

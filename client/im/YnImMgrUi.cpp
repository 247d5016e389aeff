// The UI-thread side: each record reaches the forms it concerns (looked up
// in the registry at every step, a missing one skips its step), the friend
// list merges, and the look-ups other parts of the client call.
#include <YnLog.h>
#include <mycpp/myString.h>

#include <QString>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <thread>

#include "YnCurrentUser.h"
#include "YnDbContactImpl.h"
#include "YnDbContactTroopImpl.h"
#include "YnDbTroop.h"
#include "YnFormRegistry.h"
#include "YnForms.h"
#include "YnImGroup.h"
#include "YnImMgr.h"

namespace {

const char* const kLogFile = "im\\YnImMgr";

template <class T>
T* formOf(int id)
{
    return dynamic_cast<T*>(getForm(id));
}

IYnMainForm* mainForm()
{
    return formOf<IYnMainForm>(eIdMain);
}
IYnChatForm* chatForm()
{
    return formOf<IYnChatForm>(eIdChat);
}
IYnDataFormTroop* troopCard()
{
    return formOf<IYnDataFormTroop>(eIdDataTroop);
}

SharedYnUserContactPtr asContact(const SharedIYnDialogPtr& dialog)
{
    return std::dynamic_pointer_cast<_YnUserContact>(dialog);
}

}  // namespace

void CYnImMgr::onNotify(const SharedYnBasePtr& record, void*)
{
    if (!record) return;
    Observer observer;
    {
        std::lock_guard<std::mutex> guard(m_partsLock);
        observer = m_observer;
    }
    if (observer) observer(record);
    onUiNotify(record);

    switch (record->type) {
        case eImLoginState: {
            if (record->value == 0) resumeSession(std::dynamic_pointer_cast<_YnUserLogin>(record));
            LoginStateHandler handler;
            {
                std::lock_guard<std::mutex> guard(m_partsLock);
                handler = m_loginState;
            }
            if (handler)
                handler(record->value == 0 ? 1 : 0);
            else
                ynImMissing("CYnLoginHandle", "setLoginState");
            break;
        }
        case eImSignedOut:
            if (auto channel = io()) {
                channel->disconnect(true);
                channel->wipePassword();
            }
            if (IYnMainForm* main = mainForm()) {
                main->doAction(15);
            } else {
                SignedOutHandler handler;
                {
                    std::lock_guard<std::mutex> guard(m_partsLock);
                    handler = m_signedOut;
                }
                if (handler)
                    handler();
                else
                    ynImMissing("CYnLiveMain", "signedInElsewhere");
            }
            break;
        case eImFriendRemove: {
            auto removed = std::dynamic_pointer_cast<_YnImIoFriendRemove>(record);
            if (!removed) break;
            // The contact is out of the map by now; the record carries it.
            SharedYnUserContactPtr contact =
                removed->contact ? removed->contact : findContact(removed->userId);
            if (!contact) break;
            for (int groupId : removed->groupIds) hideGroupContact(contact, groupId);
            dialogs()->erase(contact);
            // An open conversation with him shows him as no friend any more
            // (its title offers to add him again).
            if (IYnChatForm* chat = chatForm()) chat->refreshDialogPage(1, contact);
            refreshFriendCards();
            break;
        }
        case eImMessages: {
            auto page = std::dynamic_pointer_cast<_YnImIoMessages>(record);
            if (!page) break;
            for (const SharedYnImIoMessageItemPtr& item : page->items) deliverMessageItem(page, item);
            break;
        }
        case eImSignature:
            showSignatureResult(record);
            break;
        case eImStorageNotice:
            // A balloon at the tray icon.
            if (IYnSystemTray* tray = formOf<IYnSystemTray>(eIdTray))
                tray->setValue(7, CYnValue(record->text));
            break;
        case eImRemark:
            showRemarkResult(std::dynamic_pointer_cast<_YnImIoUpdateRemark>(record));
            break;
        case eImTroops: {
            auto troopList = std::dynamic_pointer_cast<_IMIOTroop>(record);
            if (!troopList || troopList->value != 0 || !troopList->head) break;
            troops()->applyTroops(troopList->head);
            troops()->requestTroopDetails(troopList->head);
            fetchUnreadTroops();
            if (troopList->fetchUnreadAfter) {
                if (auto channel = io()) channel->getUnread(true);
            }
            const std::vector<SharedIMTroopPtr> list = troops()->getTroops();
            if (IYnMainForm* main = mainForm()) main->updateTroops(list);
            // The list is shown before its notice goes.
            if (m_listRetries.answered(kTroopListKey, m_listSerial.load())) showListState(kTroopListKey);
            troops()->removeInvalidSessions();
            if (IYnDataFormTroop* card = troopCard()) card->onTroopsLoaded(list);
            break;
        }
        case eImTroopMembers: {
            auto members = std::dynamic_pointer_cast<_IMIOTroopMember>(record);
            if (!members) break;
            if (members->head && members->head->members && !members->head->members->empty())
                troops()->applyMembers(members->troopId, members->head);
            if (IYnDataFormTroop* card = troopCard()) card->onTroopChanged(getTroop(members->troopId));
            break;
        }
        case eImUsers:
        case eImUsersKeep:
            if (auto users = std::dynamic_pointer_cast<_IMIOUser>(record))
                mergeUsers(users->users, record->type == eImUsers);
            break;
        case eImTroopMemberUpdate:
            if (auto update = std::dynamic_pointer_cast<_IMIOTroopMemberUpdate>(record)) {
                if (update->member && update->contact) {
                    if (auto cache = std::dynamic_pointer_cast<CYnImTroopCache>(troops()))
                        cache->setMemberUser(update->member, update->contact);
                    else
                        update->member->contact = update->contact;
                }
                if (IYnChatForm* chat = chatForm()) chat->updateTroopMember(update->member);
            }
            break;
        case eImCreateTroop:
            if (auto created = std::dynamic_pointer_cast<_IMIOCreateTroop>(record)) {
                if (auto* wizard = formOf<IYnCreateTroop>(eIdCreateTroop))
                    wizard->onCreateResult(created->status, created->troopId, created->message);
            }
            break;
        case eImLiveCourses:
            if (std::dynamic_pointer_cast<_YnImLiveCourseArray>(record)) {
                if (auto* wizard = formOf<IYnCreateTroop>(eIdCreateTroop)) wizard->onCoursesLoaded();
            }
            break;
        case eImLiveCourseInfo:
            if (auto info = std::dynamic_pointer_cast<_YnImLiveCourseInfo>(record)) {
                troops()->setTroopLiveCourse(info->troop, info->course);
            }
            if (IYnDataFormTroop* card = troopCard()) card->setCourseLabel();
            break;
        case eImLiveCourseMembers:
            if (auto page = std::dynamic_pointer_cast<_YnImLiveCourseMemberHead>(record)) {
                if (auto* wizard = formOf<IYnCreateTroop>(eIdCreateTroop)) wizard->setMemberPage(page);
                if (auto* picker = formOf<IYnTroopMember>(eIdTroopMember)) picker->setMemberPage(page);
            }
            break;
        case eImTroopLogo:
            if (auto image = std::dynamic_pointer_cast<_YnImg>(record)) {
                troops()->setTroopLogo(image);
                if (IYnMainForm* main = mainForm()) main->repaintList();
                if (IYnDataFormTroop* card = troopCard()) card->refreshTroop();
            }
            break;
        case eImUpdateAvatar:
            if (auto changed = std::dynamic_pointer_cast<_IMIOUpdateAvatar>(record))
                notifyContactChanged(changed->dialog);
            break;
        case eImGroupContacts:
            showGroupContacts(std::dynamic_pointer_cast<_YnItemNotify>(record));
            refreshFriendCards();
            break;
        case eImListState:
            showListState(record->value);
            break;
        default:
            break;
    }
}

void CYnImMgr::onUiNotify(const SharedYnBasePtr& record)
{
    switch (record->type) {
        case eImFriendStatus: {
            auto status = std::dynamic_pointer_cast<_YnImIoFriendStatus>(record);
            if (!status) return;
            auto list = std::make_shared<std::vector<SharedIMTroopMemberPtr>>();
            for (int id : status->userIds) refreshUserViews(id, list);
            if (IYnChatForm* chat = chatForm()) chat->updateTroopMembersAlt(list);
            return;
        }
        case eImSendMessage: {
            auto result = std::dynamic_pointer_cast<_YnImIoSendMessage>(record);
            if (result) onSendResult(result);
            return;
        }
        case eImTroopHandle:
            if (auto handle = std::dynamic_pointer_cast<_IMIOTroopHandle>(record)) onTroopOperation(handle);
            return;
        default:
            return;
    }
}

void CYnImMgr::fetchUnreadTroops()
{
    std::set<int> waiting;
    {
        std::lock_guard<std::mutex> guard(m_listSyncLock);
        waiting = m_unreadTroops;
    }
    // A known troop is taken out under the lock: of two threads that find it
    // at once, one fetches it.
    std::set<int> known;
    for (int id : waiting) {
        if (!getTroop(id)) continue;
        std::lock_guard<std::mutex> guard(m_listSyncLock);
        if (m_unreadTroops.erase(id)) known.insert(id);
    }
    if (known.empty()) return;
    std::shared_ptr<CYnImIoImpl> channel = io();
    if (!channel) return;
    for (int id : known) channel->queryMessages(true, id);
}

// The channel signed the same session in again by itself (the first sign-in
// reaches the login presenter, not here): whatever was sent meanwhile is
// fetched. The channel hands each message on once.
void CYnImMgr::resumeSession(const std::shared_ptr<_YnUserLogin>& login)
{
    const int me = m_signIn->userId.load();
    std::shared_ptr<CYnImIoImpl> channel = io();
    if (!login || !channel || me == 0 || login->id != me) return;
    YNLOG_NOTICE(kLogFile) << "signed in again: fetching what was missed";
    channel->fetchMissed();
    // The open conversation's newer messages, also those the service
    // counted as delivered to the connection that went.
    if (SharedIYnDialogPtr open = dialogs()->activeDialog())
        channel->queryNewer(open->isTroop(), open->getId());
    // Pictures that could not be had are asked for again.
    retryFailedPictures();
}

void CYnImMgr::onSendResult(const std::shared_ptr<_YnImIoSendMessage>& result)
{
    // The conversation the message went to, a troop's too.
    SharedIYnDialogPtr peer = getDialog(result->isTroop, result->destId);
    IYnChatForm* chat = chatForm();
    const int key = static_cast<int>(result->timestamp);
    if (result->value != eImOk) {
        if (chat) chat->setMessageState(true, peer, getSelfDialog(), key);
        return;
    }
    if (!peer) return;
    _IYnDialog::MessageMap* pending = peer->getMessages();
    std::shared_ptr<_YnImIoMessageContent> message = pending->find(key, false);
    if (!message) return;
    if (message->value != 0) {
        if (chat) chat->setMessageState(false, peer, getSelfDialog(), key);
    } else {
        // Delivered: the entry is done with, chat form or not.
        pending->erase(key);
    }
}

void CYnImMgr::showSignatureResult(const SharedYnBasePtr& record)
{
    const int myId = CYnCurrentUser::instance().userId();
    IYnMainForm* main = mainForm();
    auto* card = formOf<IYnDataForm>(eIdDataBase);
    const bool cardShown = card && card->isFormVisible();
    if (record->value == 0) {
        // The signature just accepted; the held user record may not have
        // taken it yet.
        if (main) main->setStringValue(9, record->text);
        if (cardShown) card->setSignature(myId, record->text);
    } else {
        const std::wstring current = CYnCurrentUser::instance().loginSnapshot()->signature;
        if (main) main->setStringValue(11, current);
        if (cardShown) card->onSignatureFailed(myId, current);
    }
}

void CYnImMgr::showRemarkResult(const std::shared_ptr<_YnImIoUpdateRemark>& record)
{
    if (!record) return;
    SharedYnUserContactPtr contact = find(record->userId);
    if (!contact) return;
    IYnMainForm* main = mainForm();
    if (record->value != 0) {
        if (main) main->setIntValue(10, record->userId);
        std::wstring remark;
        {
            mycpp::myAutoLock guard(contactLock());
            remark = contact->remark;
        }
        for (int id : {eIdDataBase, eIdDataExtend}) {
            auto* card = formOf<IYnDataForm>(id);
            if (card && card->isFormVisible()) card->setRemark(record->userId, remark);
        }
        return;
    }
    if (!main) return;
    {
        mycpp::myAutoLock guard(contactLock());
        for (int groupId : groupIdsOf(contact)) main->updateContact(groupId, contact);
    }
    main->updateSession(contact);
}

void CYnImMgr::onTroopOperation(const std::shared_ptr<_IMIOTroopHandle>& record)
{
    bool refresh = true;
    IYnChatForm* chat = chatForm();
    std::shared_ptr<IYnImTroopCache> cache = troops();
    const std::vector<int> ids = record->userIds ? *record->userIds : std::vector<int>();
    // A refusal changes nothing here; the windows that asked hear of it (the
    // picker, the wizard and the troop card read the status themselves).
    const bool accepted = record->status == 0;
    switch (record->operation) {
        case 2:
            if (accepted)
                removeTroop(getTroop(record->troopId));
            else
                tellTroopRefusal(record, false);
            break;
        case 3:
            if (auto* picker = formOf<IYnTroopMember>(eIdTroopMember)) picker->onAddMembersResult(record);
            if (auto* wizard = formOf<IYnCreateTroop>(eIdCreateTroop)) wizard->onAddMembersResult(record);
            if (chat && accepted) {
                for (int id : ids) {
                    if (SharedIMTroopMemberPtr member = cache->getTroopMember(record->troopId, id))
                        chat->updateTroopMember(member);
                }
            }
            refresh = false;
            break;
        case 4: {
            SharedIMTroopMemberPtr myself = cache->getTroopMember(record->troopId, m_signIn->userId.load());
            bool removedMe = false;
            for (int id : ids)
                if (myself && id == myself->id) removedMe = true;
            refresh = false;
            if (!accepted) {
                tellTroopRefusal(record, removedMe);
                break;
            }
            for (int id : ids) {
                if (chat)
                    chat->removeTroopMember(record->troopId,
                                            cache->getTroopMemberUserId(record->troopId, id));
            }
            if (removedMe) {
                SharedIMTroopPtr troop = getTroop(record->troopId);
                if (troop) {
                    CYnDbTroop::instance().setTroop(troop);
                    removeTroop(troop);
                }
            }
            break;
        }
        case 5: {
            if (IYnDataFormTroop* card = troopCard()) card->onTroopRequestResult(record);
            if (!accepted) break;
            if (chat) chat->refreshDialogPage(1, getDialog(true, record->troopId));
            if (SharedIMTroopPtr troop = getTroop(record->troopId)) {
                if ((!troop->logoImage || troop->logoImage->localPath.empty()) && !troop->logo.empty())
                    refreshDialogAvatar(troop, true);
                CYnDbTroop::instance().setTroop(troop);
            }
            break;
        }
        case 6:
            if (!accepted) {
                tellTroopRefusal(record, false);
                break;
            }
            // The cache takes the accepted change before the windows look.
            if (!ids.empty()) {
                if (auto troopCache = std::dynamic_pointer_cast<CYnImTroopCache>(cache))
                    troopCache->applyMemberUpdate(record->troopId, ids.front(), record->classNick,
                                                  record->forbid, record->role);
            }
            if (chat) {
                for (int id : ids) {
                    const int userId = cache->getTroopMemberUserId(record->troopId, id);
                    if (SharedIMTroopMemberPtr member = cache->getTroopMember(record->troopId, userId))
                        chat->updateTroopMember(member);
                }
            }
            break;
        default:
            break;
    }
    if (!refresh) return;
    if (IYnMainForm* main = mainForm()) main->repaintList();
    if (IYnDataFormTroop* card = troopCard()) card->refreshTroop();
}

// Once per refused removal, dissolution or member change, in the chat window
// when it is shown (its member menu asked), else in the main window.
void CYnImMgr::tellTroopRefusal(const std::shared_ptr<_IMIOTroopHandle>& record, bool self)
{
    QString what;
    switch (record->operation) {
        case 2:
            what = QStringLiteral("解散群失败");
            break;
        case 4:
            what = self ? QStringLiteral("退出群失败") : QStringLiteral("请出群失败");
            break;
        default:
            what = QStringLiteral("设置失败");
            break;
    }
    const QString reason = QString::fromStdWString(record->message);
    const std::wstring text =
        (reason.isEmpty() ? QStringLiteral("%1，错误码：%2").arg(what).arg(record->status)
                          : QStringLiteral("%1：%2").arg(what, reason))
            .toStdWString();
    YNLOG_NOTICE(kLogFile) << "troop operation " << record->operation << " of troop " << record->troopId
                           << " refused: " << record->status;
    IYnChatForm* chat = chatForm();
    if (chat && chat->isFormVisible()) {
        chat->setStringValue(kChatNoticeKey, text);
        return;
    }
    if (IYnMainForm* main = mainForm()) main->setStringValue(kMainNoticeKey, text);
}

void CYnImMgr::removeTroop(const SharedIMTroopPtr& troop)
{
    if (!troop) return;
    troops()->markTroopLeft(troop);
    if (IYnMainForm* main = mainForm()) main->updateTroop(troop);
    if (IYnChatForm* chat = chatForm()) chat->closeTroopDialog(troop->id);
    troops()->removeInvalidSessions();
}

void CYnImMgr::hideGroupContact(const SharedIYnDialogPtr& dialog, int groupId)
{
    SharedYnUserContactPtr contact = asContact(dialog);
    if (!contact || dialog->isTroop()) return;
    IYnMainForm* main = mainForm();
    if (!main) return;
    mycpp::myAutoLock guard(contactLock());
    main->removeContact(groupId, contact);
    main->updateContactGroup(getFriendGroup(groupId));
}

void CYnImMgr::refreshUserViews(int userId, const SharedIMTroopMemberListPtr& list)
{
    troops()->forEachTroop(userId, list);
    SharedYnUserContactPtr contact = find(userId);
    if (!contact) return;
    if (IYnChatForm* chat = chatForm()) chat->refreshDialogPage(2, contact);
    IYnMainForm* main = mainForm();
    if (!main) return;
    mycpp::myAutoLock guard(contactLock());
    for (int groupId : groupIdsOf(contact)) {
        if (groupId == -4) continue;
        main->updateContact(groupId, contact);
        main->updateContactGroup(getFriendGroup(groupId));
    }
}

void CYnImMgr::showContacts()
{
    if (!waitMainForm()) return;
    IYnMainForm* main = mainForm();
    if (!main) return;
    main->clearContactList();
    // Every troop known so far: its list and members may have come before
    // this window (while the verification prompt was up, or on a busy
    // machine), and then nothing else shows them.
    main->updateTroops(troops()->getTroops());
    mycpp::myAutoLock guard(contactLock());
    main->addContactGroups(m_friendGroups.values());
    for (const auto& entry : m_groupMembers.copy()) {
        if (entry.second) main->addContacts(entry.first, entry.second->values());
    }
    lastSessions()->fillMainForm();
    showListState(kShowAllLists);
    runOnUi([this] { refreshFriendCards(); });
}

void CYnImMgr::showGroupContacts(const std::shared_ptr<_YnItemNotify>& record)
{
    if (!record) return;
    IYnMainForm* main = mainForm();
    if (!main) return;
    // The rows read the contacts' fields, which the channel's thread may be
    // changing again for a later list (a contact in two groups).
    mycpp::myAutoLock guard(contactLock());
    if (!record->removed.empty()) main->removeContacts(record->groupId, record->removed);
    if (!record->added.empty()) main->addContacts(record->groupId, record->added);
    if (!record->kept.empty()) main->updateContacts(record->groupId, record->kept);
}

void CYnImMgr::refreshFriendCards()
{
    // A card can be opened (from a live room or a troop) before the
    // sign-in's friend lists are in; it reads the flag when it is filled.
    for (int id : {eIdDataBase, eIdDataExtend}) {
        auto* card = formOf<IYnDataForm>(id);
        if (card && card->isFormVisible()) card->refreshFriend();
    }
}

void CYnImMgr::notifyContactChanged(const SharedIYnDialogPtr& dialog)
{
    if (!dialog) return;
    if (!isUiThread()) {
        auto record = std::make_shared<_IMIOUpdateAvatar>();
        record->dialog = dialog;
        onIoNotify(record);
        return;
    }
    IYnMainForm* main = mainForm();
    if (!main) return;
    if (dialog->isTroop()) {
        main->repaintList();
    } else if (SharedYnUserContactPtr contact = asContact(dialog)) {
        bool loaded = false;
        {
            mycpp::myAutoLock guard(contactLock());
            loaded = contact->avatar != nullptr;
        }
        if (!loaded) return;
        mycpp::myAutoLock guard(contactLock());
        for (int groupId : groupIdsOf(contact)) main->updateContact(groupId, contact);
    }
    if (IYnChatForm* chat = chatForm()) chat->refreshDialogPage(0, dialog);
}

bool CYnImMgr::waitMainForm()
{
    if (mainForm()) return true;
    if (isUiThread() || m_mainFormMissing.load()) return false;
    const int bound = m_mainFormWaitMs.load();
    for (int waited = 0; waited < bound; waited += 100) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (mainForm()) return true;
    }
    m_mainFormMissing.store(true);
    YNLOG_WARN(kLogFile) << "no main form after " << bound << " ms: the lists wait for showContacts";
    return false;
}

// ---------------------------------------------------------------------------
// Friend lists (IO thread)

void CYnImMgr::mergeGroupContacts(int groupId, const Contacts& list, const std::set<int>& keep)
{
    // Never waits for the main window: this runs inside the channel's
    // delivery, and while it waited every request of the UI thread waited
    // too (the verification prompt stayed unpainted). Without a main window
    // the maps take the list and showContacts shows it later.
    const bool shown = mainForm() != nullptr;
    auto record = std::make_shared<_YnItemNotify>();
    record->groupId = groupId;
    std::shared_ptr<MemberMap> members = m_groupMembers.find(groupId);
    CYnDbContactImpl table;
    if (members) {
        auto byId = [](const SharedYnUserContactPtr& a, const SharedYnUserContactPtr& b) {
            return a->id < b->id;
        };
        Contacts oldList = members->values();
        Contacts newList;
        for (const SharedYnUserContactPtr& c : list) {
            if (c) newList.push_back(c);
        }
        std::stable_sort(oldList.begin(), oldList.end(), byId);
        std::stable_sort(newList.begin(), newList.end(), byId);
        std::set<int> oldIds, newIds;
        for (const auto& c : oldList) oldIds.insert(c->id);
        for (const auto& c : newList) newIds.insert(c->id);

        for (const auto& c : oldList) {
            if (!newIds.count(c->id) && !keep.count(c->id)) record->removed.push_back(c);
        }
        if (!record->removed.empty()) {
            table.removeItems(groupId, record->removed);
            for (const auto& c : record->removed) {
                members->erase(c->id);
                mycpp::myAutoLock guard(contactLock());
                c->groupIds.erase(groupId);
            }
        }
        SharedYnImGroupPtr group = getFriendGroup(groupId);
        auto merge = [&](Contacts& part) {
            if (part.empty()) return;
            table.setItems(groupId, part);
            for (auto& c : part) {
                mergeIntoGroup(c, group, members);
                if (SharedYnUserContactPtr known = find(c->id)) c = known;
            }
        };
        for (const auto& c : newList) (oldIds.count(c->id) ? record->kept : record->added).push_back(c);
        merge(record->added);
        merge(record->kept);
        recount(group, members);
    } else {
        if (!list.empty()) table.setItems(groupId, list);
        record->added = list;
    }
    if (shown) {
        notify(record);
    } else if (mainForm()) {
        // The main window came while the list was merged: it may have read
        // the maps before or after; a full fill is right either way.
        runOnUi([this] { showContacts(); });
    } else {
        runOnUi([this] { refreshFriendCards(); });
    }
}

void CYnImMgr::mergeUsers(const Contacts& users, bool overwrite)
{
    for (const SharedYnUserContactPtr& user : users) {
        if (!user) continue;
        SharedYnUserContactPtr contact;
        bool wantsAvatar = false;
        {
            mycpp::myAutoLock guard(contactLock());
            contact = find(user->id);
            if (!contact) {
                insert(user->id, user, true);
                contact = user;
            } else if (overwrite && contact != user && user->id != CYnCurrentUser::instance().userId()) {
                // The signed-in user's own entry keeps the profile of the
                // sign-in and the profile edits.
                contact->copyFrom(user);
            }
            wantsAvatar =
                !contact->avatarUrl.empty() && (!contact->avatar || contact->avatar->localPath.empty());
        }
        if (wantsAvatar) refreshDialogAvatar(contact, true);
    }
}

int CYnImMgr::friendListReceived()
{
    const int left = --m_signIn->pendingLists;
    if (left == 0) {
        if (auto channel = io()) channel->getUnread(false);
    }
    return left;
}

// ---------------------------------------------------------------------------
// Look-ups

SharedYnUserContactPtr CYnImMgr::lookupContact(int userId)
{
    return find(userId);
}

void CYnImMgr::withContactFields(const std::function<void()>& work)
{
    mycpp::myAutoLock guard(contactLock());
    if (work) work();
}

SharedYnUserContactPtr CYnImMgr::findContact(int userId)
{
    SharedYnUserContactPtr contact = find(userId);
    if (!contact) {
        if (auto channel = io()) channel->getUserInfo(userId);
    }
    return contact;
}

SharedYnUserContactPtr CYnImMgr::getContact(int userId)
{
    mycpp::myAutoLock guard(contactLock());
    SharedYnUserContactPtr contact = find(userId);
    if (!contact) {
        contact = std::make_shared<_YnUserContact>();
        contact->id = userId;
        insert(userId, contact, true);
    }
    return contact;
}

SharedIYnDialogPtr CYnImMgr::getDialog(bool isTroop, int id)
{
    if (isTroop) return getTroop(id);
    return getChatContact(id);
}

SharedIMTroopPtr CYnImMgr::getTroop(int troopId)
{
    return troops()->getTroop(troopId);
}

SharedIMTroopPtr CYnImMgr::getOrAddTroop(int troopId)
{
    return troops()->getOrAddTroop(troopId);
}

SharedIMTroopMemberPtr CYnImMgr::getOrAddTroopMember(int troopId, int userId)
{
    return troops()->getOrAddTroopMember(troopId, userId);
}

SharedYnImGroupPtr CYnImMgr::getFriendGroup(int groupId)
{
    return m_friendGroups.find(groupId);
}

std::wstring CYnImMgr::getGroupInfo()
{
    return troops()->dumpTroops();
}

std::wstring CYnImMgr::getGroupMemberInfo(int troopId)
{
    return troops()->dumpTroopMembers(troopId);
}

std::wstring CYnImMgr::showUserInfo(int userId)
{
    SharedYnUserContactPtr contact = findContact(userId);
    if (!contact) return L"Cann't to find user,id=" + std::to_wstring(userId) + L"\r\n";
    mycpp::myAutoLock guard(contactLock());
    std::wstring text = L"Show user information,id=" + std::to_wstring(userId) + L"\r\n";
    text += L"Avatar=" + contact->avatarUrl + L"\r\n";
    if (contact->avatar)
        text += L"pImg:" + contact->avatar->localPath + L"\r\n(" + contact->avatar->url + L")\r\n";
    else
        text += L"pImg:null\r\n";
    return text;
}

std::shared_ptr<_YnImg> CYnImMgr::downloadTroopLogo(const std::wstring& url, int troopId)
{
    auto& peers = CYnDbPeers::instance();
    if (!peers.getImage) {
        ynImMissing("CYnImgMgr", "getImage");
        return nullptr;
    }
    peers.getImage(url, troopId, 5, [this, troopId](int error, const std::shared_ptr<_YnImg>& image) {
        if (error != 0 || !image) return;
        // The image manager's record stays as it published it; the logo
        // record travels as a copy.
        auto logo = std::make_shared<_YnImg>(*image);
        logo->imgType = 5;
        logo->imgId = troopId;
        logo->type = eImTroopLogo;
        onIoNotify(logo);
    });
    return nullptr;
}

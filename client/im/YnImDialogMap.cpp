#include "YnImDialogMap.h"

#include <YnLog.h>

#include "YnDbContactTroopImpl.h"
#include "YnDbMessage.h"
#include "YnFormRegistry.h"
#include "YnForms.h"
#include "YnHttpMgr.h"
#include "YnHttpParams.h"
#include "YnImMgr.h"

namespace {

template <class T>
T* formOf(int id)
{
    return dynamic_cast<T*>(getForm(id));
}

}  // namespace

CYnImDialogMap::CYnImDialogMap(CYnImMgr& owner)
    : m_owner(owner), m_life(std::make_shared<CYnImDialogMap*>(this))
{
}

CYnImDialogMap::~CYnImDialogMap()
{
    *m_life = nullptr;
}

CYnImDialogMap::Key CYnImDialogMap::keyOf(const SharedIYnDialogPtr& dialog)
{
    return Key(dialog->isTroop(), dialog->getId());
}

bool CYnImDialogMap::sameDialog(const SharedIYnDialogPtr& a, const SharedIYnDialogPtr& b)
{
    return a && b && a->getId() == b->getId() && a->isTroop() == b->isTroop() && a->isUser() == b->isUser();
}

CYnImDialogMap::Entry CYnImDialogMap::find(const SharedIYnDialogPtr& dialog)
{
    if (!dialog) return nullptr;
    auto it = m_entries.find(keyOf(dialog));
    return it == m_entries.end() ? nullptr : it->second;
}

void CYnImDialogMap::showInChatForm(const SharedYnImUserMsgPtr& update, const Entry& entry)
{
    if (update->activate) {
        entry->pending.clear();
        entry->trayUpdate.reset();
        update->dialog->setUnreadCount(0);
    } else {
        update->dialog->setUnreadCount(static_cast<int>(entry->pending.size()));
    }
    IYnChatForm* chat = formOf<IYnChatForm>(eIdChat);
    if (!chat) return;
    chat->doAction(4);
    chat->openDialog(update);
    refreshDialogAvatar(update->dialog, true);
}

void CYnImDialogMap::showEntry(const Entry& entry, bool activate)
{
    auto update = std::make_shared<_YnImUserMsg>();
    update->activate = activate;
    update->dialog = entry->dialog;
    update->messages = entry->pending;
    showInChatForm(update, entry);
}

void CYnImDialogMap::refreshDialogRows(const SharedIYnDialogPtr& dialog)
{
    IYnMainForm* main = formOf<IYnMainForm>(eIdMain);
    if (!main || !dialog) return;
    main->updateSession(dialog);
    if (dialog->isTroop()) {
        main->repaintList();
    } else if (auto contact = std::dynamic_pointer_cast<_YnUserContact>(dialog)) {
        mycpp::myAutoLock guard(m_owner.contactLock());
        for (int groupId : m_owner.groupIdsOf(contact)) main->updateContact(groupId, contact);
    }
}

void CYnImDialogMap::requestPeerData(const Entry& entry)
{
    if (!entry || !entry->dialog) return;
    // The page opens: a history this computer may lack comes from the
    // service, and pictures that could not be had are tried again.
    m_owner.conversationOpened(entry->dialog);
    IYnChatForm* chat = formOf<IYnChatForm>(eIdChat);
    if (!chat) return;
    const SharedIYnDialogPtr dialog = entry->dialog;
    if (dialog->isTroop()) {
        auto members = std::make_shared<std::vector<SharedIMTroopMemberPtr>>();
        if (m_owner.troops()->getTroopMembers(dialog->getId(), *members))
            chat->setTroopMemberList(dialog, members);
        return;
    }
    if (!dialog->isUser()) return;
    const std::wstring params = ynHttpParams(L"user_id=%d", dialog->getId());
    const std::weak_ptr<CYnImDialogMap*> life = m_life;
    const std::weak_ptr<_YnImMsg> weakEntry = entry;
    for (int row : {eHttpApiGetAdminMgrLive, eHttpApiGetRecommendByUser}) {
        CYnHttpMgr::instance().request(
            row, params.c_str(), 0, true, true,
            [life, weakEntry, dialog, row](const std::shared_ptr<_YnHttpResult>& r) {
                std::shared_ptr<CYnImDialogMap*> self = life.lock();
                if (!self || !*self || !r || r->code != 0) return;
                auto lives = std::dynamic_pointer_cast<_YnImLiveCourseArray>(r->data);
                if (!lives || lives->courses.empty()) return;
                mycpp::myAutoLock guard((*self)->m_lock);
                if (row == eHttpApiGetAdminMgrLive) {
                    lives->kind = 0;
                } else {
                    std::shared_ptr<_YnImMsg> e = weakEntry.lock();
                    if (!e || !e->open) return;
                }
                IYnChatForm* form = formOf<IYnChatForm>(eIdChat);
                if (!form) return;
                form->doAction(4);
                form->setPeerLives(dialog, lives);
            });
    }
}

void CYnImDialogMap::openDialog(const SharedIYnDialogPtr& dialog)
{
    if (!dialog) return;
    mycpp::myAutoLock guard(m_lock);
    Entry entry = find(dialog);
    if (!entry) {
        entry = std::make_shared<_YnImMsg>();
        entry->open = true;
        entry->current = true;
        entry->dialog = dialog;
        m_entries.emplace(keyOf(dialog), entry);
        showEntry(entry, true);
        requestPeerData(entry);
        refreshDialogRows(dialog);
        return;
    }
    if (m_active) {
        if (sameDialog(dialog, m_active->dialog)) {
            if (IYnChatForm* chat = formOf<IYnChatForm>(eIdChat)) chat->doAction(4);
            return;
        }
        m_active->current = false;
    }
    m_active = entry;
    showEntry(entry, true);
    const bool wasOpen = entry->open;
    const bool wasCurrent = entry->current;
    if (!wasOpen) {
        requestPeerData(entry);
        refreshDialogRows(dialog);
    }
    if (!wasCurrent) refreshDialogRows(dialog);
    entry->open = true;
    entry->current = true;
}

void CYnImDialogMap::clearPage(const SharedIYnDialogPtr& dialog)
{
    *dialog->getHistoryTime() = 0;
    *dialog->getHistoryId() = 0;
    *dialog->getHistorySender() = 0;
    dialog->getMessages()->clear();
}

void CYnImDialogMap::closeDialog(const SharedIYnDialogPtr& dialog)
{
    mycpp::myAutoLock guard(m_lock);
    Entry entry = find(dialog);
    if (!entry || !entry->open) return;
    clearPage(entry->dialog);
    entry->open = false;
    // The closed page is no current page any more, whether or not it was
    // the one made current last.
    entry->current = false;
    if (m_active && sameDialog(m_active->dialog, entry->dialog)) {
        m_active->current = false;
        m_active->dialog->getMessages()->clear();
        m_active.reset();
    }
}

void CYnImDialogMap::closeAllDialogs()
{
    mycpp::myAutoLock guard(m_lock);
    for (auto& kv : m_entries) {
        if (!kv.second->open) continue;
        clearPage(kv.second->dialog);
        kv.second->open = false;
        kv.second->current = false;
    }
    if (m_active) {
        m_active->current = false;
        clearPage(m_active->dialog);
        m_active.reset();
    }
}

void CYnImDialogMap::reopenDialogs()
{
    mycpp::myAutoLock guard(m_lock);
    for (auto& kv : m_entries) {
        const Entry& entry = kv.second;
        if (entry->open) continue;
        entry->open = true;
        if (entry->pending.empty()) continue;
        auto update = std::make_shared<_YnImUserMsg>();
        update->dialog = entry->dialog;
        update->messages = entry->pending;
        if (!m_active) {
            m_active = entry;
            update->activate = true;
        }
        showInChatForm(update, entry);
        requestPeerData(entry);
        refreshDialogRows(entry->dialog);
    }
}

bool CYnImDialogMap::takeFirst(const Key& conversation, const SharedYnImIoMessageItemPtr& message)
{
    auto content = std::dynamic_pointer_cast<_YnImIoMessageContent>(message);
    // Only the service's messages carry an id that names them.
    if (!content || content->id == 0) return true;
    HandedOn& handed = m_handedOn[conversation];
    const YnImMessageKey key = ynImMessageKey(*content);
    if (!handed.keys.insert(key).second) return false;
    handed.order.push_back(key);
    if (handed.order.size() > kHandedOnKept) {
        handed.keys.erase(handed.order.front());
        handed.order.pop_front();
    }
    return true;
}

void CYnImDialogMap::addMessage(const SharedYnImIoMessageItemPtr& message, const SharedIYnDialogPtr& dialog)
{
    addMessageOnce(message, dialog);
}

bool CYnImDialogMap::addMessageOnce(const SharedYnImIoMessageItemPtr& message,
                                    const SharedIYnDialogPtr& dialog)
{
    if (!message || !dialog) return false;
    mycpp::myAutoLock guard(m_lock);
    if (!takeFirst(keyOf(dialog), message)) return false;
    Entry entry = find(dialog);
    if (!entry) {
        entry = std::make_shared<_YnImMsg>();
        entry->dialog = dialog;
        m_entries.emplace(keyOf(dialog), entry);
    }
    std::int64_t* mark = entry->dialog->getHistoryTime();
    // The history of a page shows what is older than the first message it
    // got since it opened: the oldest of those still unread, which the
    // page will show too.
    if (*mark <= 0) {
        const SharedYnImIoMessageItemPtr& first = entry->pending.empty() ? message : entry->pending.front();
        const CYnDbMessageMark at = CYnDbMessageImpl::markOf(*first);
        *mark = at.date;
        *entry->dialog->getHistoryId() = at.id;
        *entry->dialog->getHistorySender() = at.sender;
    }
    if (entry->current) {
        auto update = std::make_shared<_YnImUserMsg>();
        update->activate = true;
        update->dialog = entry->dialog;
        update->messages.push_back(message);
        showInChatForm(update, entry);
        return true;
    }
    entry->pending.push_back(message);
    if (entry->open) {
        entry->trayUpdate.reset();
        // Its page shows the others already: it takes the new one (handing
        // it every unread message again cost a flood's square).
        auto update = std::make_shared<_YnImUserMsg>();
        update->dialog = entry->dialog;
        update->messages.push_back(message);
        showInChatForm(update, entry);
        return true;
    }
    // The tray's update of this conversation takes the new message; the list
    // is copied only when a page took some of the unread messages meanwhile.
    SharedYnImUserMsgPtr update = entry->trayUpdate;
    if (update && update->messages.size() + 1 == entry->pending.size()) {
        update->messages.push_back(message);
    } else {
        update = std::make_shared<_YnImUserMsg>();
        update->dialog = entry->dialog;
        update->messages = entry->pending;
        entry->trayUpdate = update;
    }
    entry->dialog->setUnreadCount(static_cast<int>(entry->pending.size()));
    refreshDialogRows(entry->dialog);
    if (IYnSystemTray* tray = formOf<IYnSystemTray>(eIdTray)) tray->addMessage(0, update);
    refreshDialogAvatar(entry->dialog, true);
    return true;
}

void CYnImDialogMap::pictureLoaded(const SharedYnImIoMessageItemPtr& message,
                                   const SharedIYnDialogPtr& dialog)
{
    if (!message || !dialog) return;
    mycpp::myAutoLock guard(m_lock);
    Entry entry = find(dialog);
    // Without a page the picture is still among the unread ones and shows
    // its file when the page opens.
    if (!entry || !entry->open) return;
    IYnChatForm* chat = formOf<IYnChatForm>(eIdChat);
    if (!chat) return;
    // The page redraws the picture where it shows it (as loaded, or as one
    // that could not be had); it adds nothing, and the unread count stays.
    auto update = std::make_shared<_YnImUserMsg>();
    update->dialog = entry->dialog;
    update->refreshOnly = true;
    update->messages.push_back(message);
    chat->openDialog(update);
}

bool CYnImDialogMap::erase(const SharedIYnDialogPtr& dialog)
{
    if (!dialog) return false;
    mycpp::myAutoLock guard(m_lock);
    auto it = m_entries.find(keyOf(dialog));
    if (it == m_entries.end()) return false;
    if (m_active == it->second) m_active.reset();
    m_entries.erase(it);
    return true;
}

void CYnImDialogMap::removeFriendDialog(const SharedIYnDialogPtr& dialog, int groupId)
{
    mycpp::myAutoLock guard(m_lock);
    m_owner.hideGroupContact(dialog, groupId);
    erase(dialog);
}

void CYnImDialogMap::reset()
{
    std::map<Key, Entry> dropped;
    std::map<Key, HandedOn> handed;
    {
        mycpp::myAutoLock guard(m_lock);
        dropped.swap(m_entries);
        handed.swap(m_handedOn);
    }
    mycpp::myAutoLock guard(m_lock);
    m_active.reset();
}

void CYnImDialogMap::findDialog(const SharedIYnDialogPtr& dialog)
{
    mycpp::myAutoLock guard(m_lock);
    (void)find(dialog);
}

int CYnImDialogMap::pendingCount(const SharedIYnDialogPtr& dialog)
{
    mycpp::myAutoLock guard(m_lock);
    Entry entry = find(dialog);
    return entry ? static_cast<int>(entry->pending.size()) : 0;
}

bool CYnImDialogMap::isOpen(const SharedIYnDialogPtr& dialog)
{
    mycpp::myAutoLock guard(m_lock);
    Entry entry = find(dialog);
    return entry && entry->open;
}

bool CYnImDialogMap::isCurrent(const SharedIYnDialogPtr& dialog)
{
    mycpp::myAutoLock guard(m_lock);
    Entry entry = find(dialog);
    return entry && entry->current;
}

SharedIYnDialogPtr CYnImDialogMap::activeDialog()
{
    mycpp::myAutoLock guard(m_lock);
    return m_active ? m_active->dialog : nullptr;
}

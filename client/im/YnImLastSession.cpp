/*
 * Keeps the list of open conversations and the incoming friend requests, and passes changes in
 * both to the main form, the friend box and the tray. Work that may run on other threads saves to
 * the database and posts an _IMLastSession notice; onSessionNotify takes the notices, updates the
 * summary's maps and calls the forms. Older requests are read a page at a time on a detached
 * thread, which leaves its result in m_page under m_pageLock. That thread and the HTTP reply reach
 * the object through the shared Life record, whose self pointer the destructor clears.
 */
#include "YnImLastSession.h"

#include <YnLog.h>
#include <mycpp/myThread.h>

#include <chrono>
#include <thread>

#include "YnDbContactCheckImpl.h"
#include "YnDbContactImpl.h"
#include "YnDbContactTroopImpl.h"
#include "YnDbMessage.h"
#include "YnFormRegistry.h"
#include "YnForms.h"
#include "YnHttpMgr.h"
#include "YnHttpParams.h"
#include "YnImMgr.h"

namespace {

const char* const kLogFile = "im\\YnImMgr";

// Gives null when the registered form is not a T, as well as when there is no form, so callers
// test the result before use.
template <class T>
T* formOf(int id)
{
    return dynamic_cast<T*>(getForm(id));
}

}  // namespace

CYnImLastSession::CYnImLastSession(CYnImMgr& owner)
    : m_owner(owner), m_summary(std::make_shared<_YnImUserCheckMsg>()), m_life(std::make_shared<Life>())
{
    m_life->self = this;
    setCallback([this](const SharedYnBasePtr& record, void* user) { onSessionNotify(record, user); }, this);
}

CYnImLastSession::~CYnImLastSession()
{
    // Notices are switched off before waiting for the lock, and clearing self comes last. A page
    // read holds the same lock for its whole run, so the destructor can block for as long as that
    // read takes.
    setEnabled(false);
    // A page being read finishes first; a later one finds nobody.
    std::lock_guard<std::mutex> guard(m_life->lock);
    m_life->self = nullptr;
}

// The troop flag is part of the key because troops and users may share a number: troop 5 gives
// (true, 5) and user 5 gives (false, 5), two separate sessions.
CYnImLastSession::Key CYnImLastSession::keyOf(const SharedIYnDialogPtr& dialog)
{
    return Key(dialog->isTroop(), dialog->getId());
}

bool CYnImLastSession::hasSession(const SharedIYnDialogPtr& dialog)
{
    return dialog && m_sessions.contains(keyOf(dialog));
}

void CYnImLastSession::post(int code, const SharedIYnDialogPtr& dialog,
                            const SharedYnImIoMessageItemPtr& message)
{
    auto notice = std::make_shared<_IMLastSession>();
    notice->type = code;
    notice->dialog = dialog;
    notice->message = message;
    notify(notice);
}

// ---------------------------------------------------------------------------
// Sessions

void CYnImLastSession::update(const SharedYnImIoMessageItemPtr& message, const SharedIYnDialogPtr& dialog)
{
    if (!message || !dialog) return;
    // A troop the user left (the cache's status, read under its lock: this
    // may run on the IO thread).
    if (dialog->isTroop() && m_owner.troops()->getTroopStatus(dialog->getId()) == 1) return;
    // When the cache answers with a negative status, the status carried by the troop object itself
    // decides.
    if (auto troop = std::dynamic_pointer_cast<_IMTroop>(dialog)) {
        if (m_owner.troops()->getTroopStatus(troop->id) < 0 && troop->status == 1) return;
    }
    // Saved before the session lookup, so messages of both known and new sessions are stored,
    // while those dropped above are not.
    CYnDbMessageMgr::instance().addMessage(message);
    const Key key = keyOf(dialog);
    if (m_sessions.contains(key)) {
        post(eSessionChanged, dialog, message);
        return;
    }
    // The size is tested before the insert, so a list already holding kMaxSessions entries asks
    // for one to go. The notice carries no dialog: the handler lets the main form name the session
    // to drop.
    if (m_sessions.size() >= kMaxSessions) post(eSessionsTooMany, nullptr);
    // The dialog's concrete type selects the table. The -4 for contacts has to match the one
    // removeSession passes, or the stored row would not be found again.
    if (auto troop = std::dynamic_pointer_cast<_IMTroop>(dialog))
        CYnDbContactTroopImpl::instance().setItem(-4, troop);
    else if (auto contact = std::dynamic_pointer_cast<_YnUserContact>(dialog))
        CYnDbContactImpl().setItem(contact, -4);
    m_sessions.insert(key, dialog, false);
    post(eSessionAdded, dialog, message);
}

// Deletes the stored row at once, but the entry in m_sessions goes only when the notice is
// handled; until then hasSession can still answer true.
void CYnImLastSession::removeSession(const SharedIYnDialogPtr& dialog)
{
    if (!dialog) return;
    if (dialog->isTroop())
        CYnDbContactTroopImpl::instance().removeItem(dialog->getId());
    else
        CYnDbContactImpl().removeItem(dialog->getId(), -4);
    post(eSessionRemoved, dialog);
}

void CYnImLastSession::fileSession(const SharedIYnDialogPtr& dialog, bool replace)
{
    if (dialog) m_sessions.insert(keyOf(dialog), dialog, replace);
}

void CYnImLastSession::fillMainForm()
{
    IYnMainForm* main = formOf<IYnMainForm>(eIdMain);
    if (!main) return;
    for (const SharedIYnDialogPtr& dialog : m_sessions.values()) main->addSession(dialog);
    if (m_summary->latest) main->addCheckMessage(m_summary);
}

// ---------------------------------------------------------------------------
// Friend requests

void CYnImLastSession::addRequest(const SharedYnImIoMessageFriendPtr& item)
{
    // Only the database is written here. The summary's latest, seen and unseen entries change in
    // the eRequestArrived handler.
    if (!item) return;
    CYnDbContactCheckImpl().set(item);
    if (item->user) CYnDbContactImpl().setItem(item->user, -5);
    auto notice = std::make_shared<_IMLastSession>();
    notice->type = eRequestArrived;
    notice->message = item;
    notify(notice);
}

void CYnImLastSession::fileStoredRequests(const std::vector<SharedYnImIoMessageFriendPtr>& items)
{
    if (items.empty()) return;
    {
        // Fills the same fields as queryPage, under the same lock, so the next queryMoreMessage
        // continues from the date of the last item given here.
        std::lock_guard<std::mutex> guard(m_pageLock);
        m_page = items;
        m_more = static_cast<int>(items.size()) >= kRequestPage;
        if (items.back()) m_summary->pageMark = items.back()->date;
    }
    post(eRequestsPaged, nullptr);
}

// One non-empty name is enough; a contact with both empty counts as a stranger. The lock is the
// one held by the HTTP reply in showRequest while it writes these fields.
bool CYnImLastSession::detailsKnown(const SharedYnUserContactPtr& contact)
{
    mycpp::myAutoLock guard(m_owner.contactLock());
    return !contact->name.empty() || !contact->username.empty();
}

// The box gets the request only if the caller allows it and the box is marked open; in the
// remaining cases it goes to the tray.
void CYnImLastSession::tellRequest(int kind, bool boxLookedUp, const SharedYnImUserMsgPtr& update,
                                   const SharedYnImIoMessageFriendPtr& item)
{
    IYnFriendBoxForm* box = boxLookedUp ? formOf<IYnFriendBoxForm>(eIdFriendBox) : nullptr;
    if (box && m_summary->boxOpen) {
        box->addRequest(item);
        return;
    }
    if (IYnSystemTray* tray = formOf<IYnSystemTray>(eIdTray)) tray->addMessage(kind, update);
}

void CYnImLastSession::showRequest(const SharedIYnDialogPtr& dialog, const SharedYnImIoMessageFriendPtr& item,
                                   int kind)
{
    if (!dialog || !item || (kind != 1 && kind != 2)) return;
    // Kind 2 may go to the friend box, with the tray as fallback; kind 1 goes straight to the
    // tray.
    const bool boxLookedUp = kind == 2;
    auto update = std::make_shared<_YnImUserMsg>();
    update->dialog = dialog;
    update->requests.push_back(item);
    // The contact keeps the notice for its preview line, without the notice's
    // link back to the contact itself: the two would hold each other alive
    // after the contact list lets the contact go.
    auto kept = std::make_shared<_YnImIoMessageFriend>(*item);
    kept->user.reset();
    *dialog->getNotifyMessage() = kept;
    auto contact = std::dynamic_pointer_cast<_YnUserContact>(dialog);
    if (dialog->isTroop() || !dialog->isUser() || !contact) return;
    if (detailsKnown(contact)) {
        IYnFriendBoxForm* box = boxLookedUp ? formOf<IYnFriendBoxForm>(eIdFriendBox) : nullptr;
        if (box && box->isFormVisible())
            box->addRequest(item);
        else if (IYnSystemTray* tray = formOf<IYnSystemTray>(eIdTray))
            tray->addMessage(kind, update);
        refreshDialogAvatar(contact, true);
        return;
    }
    // A bare stranger: the notice waits for the member's details.
    const std::weak_ptr<Life> life = m_life;
    const std::wstring params = ynHttpParams(L"id=%d", contact->id);
    CYnHttpMgr::instance().request(
        eHttpApiMemberView, params.c_str(), 0, true, true,
        [life, contact, kind, boxLookedUp, update, item](const std::shared_ptr<_YnHttpResult>& result) {
            std::shared_ptr<Life> l = life.lock();
            if (!l || !result || result->code != 0) return;
            auto read = std::dynamic_pointer_cast<_YnUserLogin>(result->data);
            if (!read) return;
            // Held to the end of the callback, so the destructor cannot finish while self is in
            // use.
            std::lock_guard<std::mutex> guard(l->lock);
            CYnImLastSession* self = l->self;
            if (!self) return;
            {
                // The inner block frees the contact lock before the avatar refresh and the form
                // calls, which need not run under it.
                mycpp::myAutoLock contactGuard(self->m_owner.contactLock());
                contact->roleId = read->roleId;
                contact->gender = read->gender;
                contact->name = read->name;
                contact->nickname = read->nickname;
                contact->username = read->username;
            }
            refreshDialogAvatar(contact, true);
            self->tellRequest(kind, boxLookedUp, update, item);
        });
}

void CYnImLastSession::markSeen()
{
    // For an id present in both maps the unseen request wins: seen {7: A} and unseen {7: B} end as
    // seen {7: B}.
    for (const auto& kv : m_summary->unseen) m_summary->seen[kv.first] = kv.second;
    m_summary->unseen.clear();
    post(eRequestsSeen, nullptr);
}

void CYnImLastSession::showFriendBox()
{
    // Runs first so that the loop below, which walks only the seen map, also shows the requests
    // that were unseen until now.
    markSeen();
    m_summary->boxOpen = true;
    IYnFriendBoxForm* box = formOf<IYnFriendBoxForm>(eIdFriendBox);
    if (!box) return;
    for (const auto& kv : m_summary->seen) box->addRequest(kv.second);
    box->updateLoadState();
    box->showForm();
    if (IYnSystemTray* tray = formOf<IYnSystemTray>(eIdTray)) tray->setMessageBoxState(2, 0);
}

void CYnImLastSession::closeFriendBox()
{
    m_summary->boxOpen = false;
}

void CYnImLastSession::setCheckAction(int userId, int action)
{
    CYnDbContactCheckImpl().setAction(action, userId);
    // A request may sit in either map, so both are searched. The action is set on the shared item
    // itself, and other holders of that pointer see it too.
    for (auto* list : {&m_summary->unseen, &m_summary->seen}) {
        auto it = list->find(userId);
        if (it != list->end() && it->second) it->second->action = action;
    }
}

bool CYnImLastSession::hasMore()
{
    std::lock_guard<std::mutex> guard(m_pageLock);
    return m_more;
}

void CYnImLastSession::queryMoreMessage()
{
    // Counted before the thread starts, so a waitQueryIdle called right afterwards already sees
    // the query. The catch below takes the count back if no thread could be created.
    ++m_queries;
    const std::weak_ptr<Life> life = m_life;
    try {
        std::thread([life] {
            mycpp::myThread::setCurrentThreadName("doQueryMoreMessage");
            std::shared_ptr<Life> l = life.lock();
            if (l) {
                std::lock_guard<std::mutex> guard(l->lock);
                if (l->self) {
                    l->self->queryPage();
                    --l->self->m_queries;
                }
            }
        }).detach();
    } catch (const std::exception& e) {
        --m_queries;
        YNLOG_ERROR(kLogFile) << "queryMoreMessage : no thread (" << e.what() << ")";
    }
}

void CYnImLastSession::queryPage()
{
    // One page at a time: the next one starts below the page read before it.
    std::lock_guard<std::mutex> serial(m_queryLock);
    int mark = 0;
    {
        // m_pageLock is held only to copy the mark and later to store the result, so hasMore does
        // not wait for the database read between them.
        std::lock_guard<std::mutex> guard(m_pageLock);
        mark = m_summary->pageMark;
    }
    std::vector<SharedYnImIoMessageFriendPtr> page;
    // A mark of 0 means no page has been read yet and is passed on as -1.
    CYnDbContactCheckImpl().getItems(mark == 0 ? -1 : mark, page);
    {
        std::lock_guard<std::mutex> guard(m_pageLock);
        if (!page.empty()) {
            // A page takes its oldest second whole, so a full page may hold
            // more than four: older requests may remain after any of them.
            m_more = static_cast<int>(page.size()) >= kRequestPage;
            m_page = page;
            if (page.back()) m_summary->pageMark = page.back()->date;
        }
    }
    // Sent for an empty page as well, so that the box still refreshes its load state.
    post(eRequestsPaged, nullptr);
}

bool CYnImLastSession::waitQueryIdle(int ms)
{
    // Polls in steps of 10 ms: with ms = 25 it sleeps at 0, 10 and 20 and gives up at 30. With ms
    // = 0 it answers without sleeping.
    for (int waited = 0; m_queries.load() > 0; waited += 10) {
        if (waited >= ms) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Notices on the UI thread

void CYnImLastSession::onSessionNotify(const SharedYnBasePtr& record, void*)
{
    auto notice = std::dynamic_pointer_cast<_IMLastSession>(record);
    if (!notice) return;
    IYnMainForm* main = formOf<IYnMainForm>(eIdMain);
    switch (notice->type) {
        case eSessionAdded:
        case eSessionChanged:
            // Done even without a main form, so the dialog has its last message when fillMainForm
            // adds it later.
            if (notice->dialog && notice->message) *notice->dialog->getLastMessage() = notice->message;
            if (main && notice->dialog) {
                if (notice->type == eSessionAdded)
                    main->addSession(notice->dialog);
                else
                    main->updateSession(notice->dialog);
            }
            break;
        case eSessionRemoved:
            if (!notice->dialog) break;
            m_sessions.erase(keyOf(notice->dialog));
            if (main) main->removeSession(notice->dialog);
            break;
        case eSessionsTooMany:
            if (main) {
                if (SharedIYnDialogPtr oldest = main->lastSessionDialog()) {
                    m_sessions.erase(keyOf(oldest));
                    main->removeSession(oldest);
                }
            }
            break;
        case eRequestsPaged: {
            std::vector<SharedYnImIoMessageFriendPtr> page;
            {
                std::lock_guard<std::mutex> guard(m_pageLock);
                // The swap empties m_page, so a further notice does not deliver the same items
                // twice, and the form calls below run without the lock.
                page.swap(m_page);
            }
            IYnFriendBoxForm* box = formOf<IYnFriendBoxForm>(eIdFriendBox);
            for (const auto& item : page) {
                if (!item) continue;
                if (box && m_summary->boxOpen) box->addRequest(item);
                // Stored pages go straight to the seen map and do not count as unseen. They set
                // latest only while it is empty, so a request that has just arrived keeps that
                // place.
                m_summary->seen[item->id] = item;
                if (!m_summary->latest) m_summary->latest = item;
            }
            if (box) box->updateLoadState();
            break;
        }
        case eRequestArrived: {
            auto item = std::dynamic_pointer_cast<_YnImIoMessageFriend>(notice->message);
            if (!item) break;
            // A new arrival replaces latest unconditionally, and is filed as seen if the box is
            // open, otherwise as unseen until markSeen moves it.
            m_summary->latest = item;
            (m_summary->boxOpen ? m_summary->seen : m_summary->unseen)[item->id] = item;
            if (main) main->addCheckMessage(m_summary);
            if (m_summary->boxOpen) {
                if (auto* box = formOf<IYnFriendBoxForm>(eIdFriendBox)) box->addRequest(item);
            }
            break;
        }
        case eRequestsSeen:
            if (main) main->updateCheckMessage(m_summary);
            if (m_summary->boxOpen && m_summary->latest) {
                if (auto* box = formOf<IYnFriendBoxForm>(eIdFriendBox)) box->addRequest(m_summary->latest);
            }
            break;
        default:
            break;
    }
}

// A conversation's history fetched again from the service where this
// computer's copy may lack messages (see YnImHistory.h).
#include <YnLog.h>

#include <set>

#include "YnDbMessage.h"
#include "YnDbWriteBack.h"
#include "YnFormRegistry.h"
#include "YnForms.h"
#include "YnImMgr.h"

namespace {

const char* const kLogFile = "im\\YnImMgr";

}  // namespace

void CYnImMgr::fetchHistory(const SharedIYnDialogPtr& dialog)
{
    if (!dialog || (!dialog->isTroop() && !dialog->isUser())) return;
    const bool isTroop = dialog->isTroop();
    const int id = dialog->getId();
    long long since = 0;
    if (!m_history.needs(isTroop, id, &since)) return;
    {
        std::lock_guard<std::mutex> guard(m_historyLock);
        if (!m_historyFetching.insert({isTroop, id}).second) return;
    }
    YNLOG_NOTICE(kLogFile) << "fetching the history of " << (isTroop ? "troop " : "user ") << id << " from "
                           << since;
    fetchHistoryPage(isTroop, id, since, 0, 0, m_signIn->userId.load());
}

void CYnImMgr::fetchHistoryPage(bool isTroop, int id, long long since, int before, int pages, int userId)
{
    std::shared_ptr<CYnImIoImpl> channel = io();
    if (!channel || userId == 0) {
        finishHistory(isTroop, id, false);
        return;
    }
    channel->getHistory(
        isTroop, id, before, kHistoryPageSize,
        [this, isTroop, id, since, pages, userId](const CYnImIoImpl::HistoryPage& page) {
            // Another user signed in meanwhile: nothing of it is stored.
            if (!page.ok || userId != m_signIn->userId.load()) {
                finishHistory(isTroop, id, false);
                return;
            }
            bool older = false;
            for (const auto& item : page.items) {
                auto content = std::dynamic_pointer_cast<_YnImIoMessageContent>(item);
                if (!content ||
                    (content->contentType != eImContentText && content->contentType != eImContentPicture))
                    continue;
                // Only this conversation's messages are taken.
                const bool ours = isTroop ? content->session == eImSessionTroop && content->toId == id
                                          : content->session == eImSessionPrivate &&
                                                ((content->fromId == id && content->toId == userId) ||
                                                 (content->fromId == userId && content->toId == id));
                if (!ours) continue;
                if (since > 0 && content->date < since) {
                    older = true;
                    continue;
                }
                content->isRead = true;
                // A message stored already stays as it is (a picture keeps
                // its file); one that is missing is added, once.
                CYnDbMessageMgr::instance().addMessage(content);
            }
            const bool more = page.elements >= kHistoryPageSize && page.lastId > 0 && !older;
            if (more && pages + 1 < kHistoryPages)
                fetchHistoryPage(isTroop, id, since, page.lastId, pages + 1, userId);
            else
                finishHistory(isTroop, id, true);
        });
}

void CYnImMgr::finishHistory(bool isTroop, int id, bool complete)
{
    auto done = [this, isTroop, id] {
        std::lock_guard<std::mutex> guard(m_historyLock);
        m_historyFetching.erase({isTroop, id});
    };
    if (!complete) {
        // Asked again the next time the conversation opens.
        done();
        return;
    }
    CYnDbWriteBackMgr::instance().whenWritten(eYnDbUser, [this, isTroop, id, done](bool written) {
        runOnUi([this, isTroop, id, done, written] {
            done();
            if (!written) return;
            m_history.fetched(isTroop, id, everyConversation());
            SharedIYnDialogPtr dialog = getDialog(isTroop, id);
            auto* chat = dynamic_cast<IYnChatForm*>(getForm(eIdChat));
            // An open page offers what is stored now.
            if (chat && dialog) chat->refreshDialogPage(4, dialog);
        });
    });
}

std::vector<CYnImHistoryGaps::Conversation> CYnImMgr::everyConversation()
{
    std::vector<CYnImHistoryGaps::Conversation> out;
    // Only once the friend and troop lists of this sign-in are all in.
    std::shared_ptr<CYnImIoImpl> channel = io();
    if (!channel || channel->unreadGate() != CYnImIoImpl::eGateOpen || m_signIn->pendingLists.load() != 0)
        return out;
    const int self = m_signIn->userId.load();
    std::set<int> friends;
    for (const auto& members : m_groupMembers.values()) {
        if (!members) continue;
        for (const SharedYnUserContactPtr& contact : members->values())
            if (contact && contact->id > 0 && contact->id != self) friends.insert(contact->id);
    }
    for (int id : friends) out.emplace_back(false, id);
    for (const SharedIMTroopPtr& troop : troops()->getTroops())
        if (troop && troop->getId() > 0) out.emplace_back(true, troop->getId());
    return out;
}

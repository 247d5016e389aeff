// A conversation's history fetched again from the service where this
// computer's copy may lack messages (see YnImHistory.h), and what a bounded
// fetch left with the service asked for when the user looks further back.
#include <YnLog.h>

#include "YnDbMessage.h"
#include "YnDbWriteBack.h"
#include "YnFormRegistry.h"
#include "YnForms.h"
#include "YnImMgr.h"

namespace {

const char* const kLogFile = "im\\YnImMgr";

}  // namespace

std::atomic<int> CYnImMgr::s_historyPages{CYnImMgr::kHistoryPages};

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

bool CYnImMgr::storeHistoryPage(bool isTroop, int id, long long floor, int userId,
                                const CYnImIoImpl::HistoryPage& page)
{
    bool below = false;
    for (const auto& item : page.items) {
        auto content = std::dynamic_pointer_cast<_YnImIoMessageContent>(item);
        if (!content || (content->contentType != eImContentText && content->contentType != eImContentPicture))
            continue;
        // Only this conversation's messages are taken.
        const bool ours = isTroop ? content->session == eImSessionTroop && content->toId == id
                                  : content->session == eImSessionPrivate &&
                                        ((content->fromId == id && content->toId == userId) ||
                                         (content->fromId == userId && content->toId == id));
        if (!ours) continue;
        if (floor > 0 && content->date < floor) {
            below = true;
            continue;
        }
        content->isRead = true;
        // A message stored already stays as it is (a picture keeps its
        // file); one that is missing is added, once.
        CYnDbMessageMgr::instance().addMessage(content);
    }
    return below;
}

void CYnImMgr::fetchHistoryPage(bool isTroop, int id, long long since, int before, int pages, int userId)
{
    std::shared_ptr<CYnImIoImpl> channel = io();
    if (!channel || userId == 0) {
        finishHistory(isTroop, id, userId, nullptr);
        return;
    }
    channel->getHistory(
        isTroop, id, before, kHistoryPageSize,
        [this, isTroop, id, since, before, pages, userId](const CYnImIoImpl::HistoryPage& page) {
            // Another user signed in meanwhile: nothing of it is stored.
            if (!page.ok || userId != m_signIn->userId.load()) {
                finishHistory(isTroop, id, userId, nullptr);
                return;
            }
            const bool older = storeHistoryPage(isTroop, id, since, userId, page);
            // A page that does not go further back is the end, whatever the
            // service says.
            const bool more =
                page.elements >= kHistoryPageSize && page.lastId > 0 && (before == 0 || page.lastId < before);
            if (more && !older && pages + 1 < s_historyPages.load()) {
                fetchHistoryPage(isTroop, id, since, page.lastId, pages + 1, userId);
                return;
            }
            // Stopped at the bound: what is older stays with the service,
            // asked for when the user pages back to it.
            const int left = more && !older ? page.lastId : 0;
            if (left > 0)
                YNLOG_NOTICE(kLogFile) << "the history of " << (isTroop ? "troop " : "user ") << id
                                       << " was fetched as far as its bound: older than message " << left
                                       << " is asked for when wanted";
            finishHistory(isTroop, id, userId, [this, isTroop, id, since, more, left] {
                m_history.fetched(isTroop, id);
                if (!more)
                    m_history.dropOlder(isTroop, id);
                else if (left > 0)
                    m_history.addOlder(isTroop, id, CYnImHistoryGaps::Older{left, since});
            });
        });
}

void CYnImMgr::fetchOlderHistory(const SharedIYnDialogPtr& dialog)
{
    if (!dialog || (!dialog->isTroop() && !dialog->isUser())) return;
    const bool isTroop = dialog->isTroop();
    const int id = dialog->getId();
    CYnImHistoryGaps::Older older;
    if (!m_history.older(isTroop, id, &older)) return;
    {
        // One fetch of a conversation at a time: a page that waits for it
        // is told once what it brought is stored (refreshDialogPage).
        std::lock_guard<std::mutex> guard(m_historyLock);
        if (!m_historyFetching.insert({isTroop, id}).second) return;
    }
    const int userId = m_signIn->userId.load();
    std::shared_ptr<CYnImIoImpl> channel = io();
    if (!channel || userId == 0) {
        finishHistory(isTroop, id, userId, nullptr);
        return;
    }
    YNLOG_NOTICE(kLogFile) << "asking the service for the history of " << (isTroop ? "troop " : "user ") << id
                           << " older than message " << older.before;
    channel->getHistory(isTroop, id, older.before, kHistoryPageSize,
                        [this, isTroop, id, older, userId](const CYnImIoImpl::HistoryPage& page) {
                            if (!page.ok || userId != m_signIn->userId.load()) {
                                finishHistory(isTroop, id, userId, nullptr);
                                return;
                            }
                            const bool below = storeHistoryPage(isTroop, id, older.floor, userId, page);
                            const int next = page.elements >= kHistoryPageSize && !below ? page.lastId : 0;
                            finishHistory(isTroop, id, userId, [this, isTroop, id, older, next] {
                                m_history.olderFetched(isTroop, id, older, next);
                            });
                        });
}

bool CYnImMgr::hasOlderHistory(const SharedIYnDialogPtr& dialog) const
{
    if (!dialog || (!dialog->isTroop() && !dialog->isUser())) return false;
    return m_history.older(dialog->isTroop(), dialog->getId(), nullptr);
}

int CYnImMgr::olderHistoryBelow(const SharedIYnDialogPtr& dialog) const
{
    if (!dialog || (!dialog->isTroop() && !dialog->isUser())) return 0;
    CYnImHistoryGaps::Older older;
    return m_history.older(dialog->isTroop(), dialog->getId(), &older) ? older.before : 0;
}

void CYnImMgr::finishHistory(bool isTroop, int id, int userId, const std::function<void()>& stored)
{
    auto done = [this, isTroop, id] {
        std::lock_guard<std::mutex> guard(m_historyLock);
        m_historyFetching.erase({isTroop, id});
    };
    if (!stored) {
        // Asked again the next time the conversation opens or is paged back.
        done();
        return;
    }
    CYnDbWriteBackMgr::instance().whenWritten(
        eYnDbUser, [this, isTroop, id, userId, done, stored](bool written) {
            runOnUi([this, isTroop, id, userId, done, stored, written] {
                done();
                if (!written || userId != m_signIn->userId.load()) return;
                stored();
                SharedIYnDialogPtr dialog = getDialog(isTroop, id);
                auto* chat = dynamic_cast<IYnChatForm*>(getForm(eIdChat));
                // An open page offers what is stored now.
                if (chat && dialog) chat->refreshDialogPage(4, dialog);
            });
        });
}

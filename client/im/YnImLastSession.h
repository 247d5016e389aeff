#pragma once
// The recent sessions (every conversation that had a message since the list
// was loaded, at most about 100) and the friend requests (received, and the
// answers to the user's own). Changes are stored in the tables and reach the
// main form, the friend-request box and the tray on the UI thread through
// this object's own notifier, so a session may be updated from the IO
// thread. Older requests are paged in from the table on a thread of its own
// ("doQueryMoreMessage"), one page at a time.
//
// A dialog's last message and last request are written on the UI thread
// only (in the notices), where the main form reads them.
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "YnImSeams.h"
#include "YnMap.h"
#include "YnNotify.h"

class CYnImMgr;

class CYnImLastSession : public CYnNotify, public IYnImLastSession
{
public:
    // Notice codes.
    enum {
        eSessionAdded = 0,
        eSessionChanged = 1,
        eSessionRemoved = 2,
        eSessionsTooMany = 3,
        eRequestsPaged = 4,
        eRequestArrived = 5,
        eRequestsSeen = 6
    };
    static constexpr std::size_t kMaxSessions = 100;
    static constexpr int kRequestPage = 4;

    // The UI notice: its code in `type`.
    struct _IMLastSession : public _YnBase
    {
        SharedIYnDialogPtr dialog;
        SharedYnImIoMessageItemPtr message;  // the dialog's new last message
    };

    explicit CYnImLastSession(CYnImMgr& owner);
    ~CYnImLastSession() override;

    void update(const SharedYnImIoMessageItemPtr& message, const SharedIYnDialogPtr& dialog) override;
    void addRequest(const SharedYnImIoMessageFriendPtr& item) override;
    void showRequest(const SharedIYnDialogPtr& dialog, const SharedYnImIoMessageFriendPtr& item,
                     int kind) override;
    void fillMainForm() override;
    void removeSession(const SharedIYnDialogPtr& dialog) override;
    void fileSession(const SharedIYnDialogPtr& dialog, bool replace) override;
    void fileStoredRequests(const std::vector<SharedYnImIoMessageFriendPtr>& items) override;
    void showFriendBox() override;
    void closeFriendBox() override;
    void setCheckAction(int userId, int action) override;
    void queryMoreMessage() override;
    bool hasMore() override;

    void onSessionNotify(const SharedYnBasePtr& record, void*);
    SharedYnImUserCheckMsgPtr summary() const { return m_summary; }
    std::size_t sessionCount() { return m_sessions.size(); }
    bool hasSession(const SharedIYnDialogPtr& dialog);
    // Waits (bounded) until no page of older requests is being read.
    bool waitQueryIdle(int ms);

private:
    typedef std::pair<bool, int> Key;
    static Key keyOf(const SharedIYnDialogPtr& dialog);
    void post(int code, const SharedIYnDialogPtr& dialog,
              const SharedYnImIoMessageItemPtr& message = nullptr);
    void markSeen();
    void queryPage();
    bool detailsKnown(const SharedYnUserContactPtr& contact);
    void tellRequest(int kind, bool boxLookedUp, const SharedYnImUserMsgPtr& update,
                     const SharedYnImIoMessageFriendPtr& item);

    CYnImMgr& m_owner;
    CYnMap<Key, SharedIYnDialogPtr> m_sessions;
    SharedYnImUserCheckMsgPtr m_summary;  // UI thread, except pageMark (m_pageLock)

    std::mutex m_pageLock;  // guards the page buffer, `more` and pageMark
    std::vector<SharedYnImIoMessageFriendPtr> m_page;
    bool m_more = false;

    // The paging thread reaches this object through its life record; one
    // page is read at a time.
    struct Life
    {
        std::mutex lock;
        CYnImLastSession* self = nullptr;
    };
    std::shared_ptr<Life> m_life;
    std::mutex m_queryLock;
    std::atomic<int> m_queries{0};
};

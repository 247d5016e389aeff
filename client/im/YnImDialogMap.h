#pragma once
// The chat dialog registry: per conversation (a contact or a troop, told
// apart by kind and id) whether it has a page in the chat window, whether
// that page is the current one, and the received messages not yet shown as
// read. It decides where an arriving message goes: the current page, a
// background page as unread, or the tray's new-message box.
//
// UI thread only. Every public operation holds the registry's lock for its
// whole length, also while it calls the main form, the chat form and the
// tray.
#include <mycpp/myLock.h>

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "YnImSeams.h"

class CYnImMgr;

// One conversation's entry.
struct _YnImMsg
{
    bool open = false;
    bool current = false;
    SharedIYnDialogPtr dialog;
    std::vector<SharedYnImIoMessageItemPtr> pending;  // oldest first
    // The tray's update of this conversation while it has no page: it holds
    // the same messages as `pending` and grows with it, so a new message
    // costs the same however many are unread. Dropped whenever `pending`
    // changes in another way.
    SharedYnImUserMsgPtr trayUpdate;
};

class CYnImDialogMap : public IYnImDialogMap
{
public:
    explicit CYnImDialogMap(CYnImMgr& owner);
    ~CYnImDialogMap() override;

    void openDialog(const SharedIYnDialogPtr& dialog) override;
    void closeDialog(const SharedIYnDialogPtr& dialog) override;
    void closeAllDialogs() override;
    void reopenDialogs() override;
    void addMessage(const SharedYnImIoMessageItemPtr& message, const SharedIYnDialogPtr& dialog) override;
    // As addMessage; false (and nothing done) for a message that was handed
    // on before.
    bool addMessageOnce(const SharedYnImIoMessageItemPtr& message, const SharedIYnDialogPtr& dialog);
    bool erase(const SharedIYnDialogPtr& dialog) override;
    void reset() override;
    void findDialog(const SharedIYnDialogPtr& dialog) override;
    // Hides the contact in that friend group's view, then drops its entry.
    void removeFriendDialog(const SharedIYnDialogPtr& dialog, int groupId);

    int pendingCount(const SharedIYnDialogPtr& dialog);
    bool isOpen(const SharedIYnDialogPtr& dialog);
    bool isCurrent(const SharedIYnDialogPtr& dialog);
    SharedIYnDialogPtr activeDialog() override;
    void pictureLoaded(const SharedYnImIoMessageItemPtr& message, const SharedIYnDialogPtr& dialog) override;

private:
    typedef std::pair<bool, int> Key;  // (troop, id)
    typedef std::shared_ptr<_YnImMsg> Entry;

    static Key keyOf(const SharedIYnDialogPtr& dialog);
    static bool sameDialog(const SharedIYnDialogPtr& a, const SharedIYnDialogPtr& b);
    Entry find(const SharedIYnDialogPtr& dialog);
    void showInChatForm(const SharedYnImUserMsgPtr& update, const Entry& entry);
    void showEntry(const Entry& entry, bool activate);
    void refreshDialogRows(const SharedIYnDialogPtr& dialog);
    void requestPeerData(const Entry& entry);
    void clearPage(const SharedIYnDialogPtr& dialog);

    // Records the received message as handed on; false when it was already.
    bool takeFirst(const Key& conversation, const SharedYnImIoMessageItemPtr& message);

    CYnImMgr& m_owner;
    mycpp::myLock m_lock;
    std::map<Key, Entry> m_entries;
    // Per conversation, the received messages handed on (to a page, the
    // unread count or the tray) since the registry was reset, the oldest
    // first: a message the channel hands on twice (a page fetched again
    // before its confirmation) is shown and counted once. Kept beyond an
    // entry's end; at most kHandedOnKept per conversation.
    struct HandedOn
    {
        std::set<YnImMessageKey> keys;
        std::deque<YnImMessageKey> order;
    };
    static constexpr std::size_t kHandedOnKept = 20000;
    std::map<Key, HandedOn> m_handedOn;
    Entry m_active;
    // HTTP replies reach the registry only while it lives.
    std::shared_ptr<CYnImDialogMap*> m_life;
};

/*
 * Turns calls on the messaging windows into short journal lines, so that a test can check which
 * window was called, with what, and in which order. Each fake passes the journal it is given to
 * its base and logs through that; fakes built on one journal therefore share a single sequence.
 * Dialogs are written through one helper, and records as an id or a count. Where a line is too
 * little to check, the fake also keeps the objects themselves in a public vector.
 */
#pragma once
// Recording fake windows of the messaging tests: the chat window, the
// friend-request box and a main window that writes its session, contact and
// check-message calls into the journal ("main.addSession(P:10002)").
#include <memory>
#include <string>

#include "YnFakeForms.h"
#include "YnImRecords.h"

namespace imtest {

// Troop 301 becomes "G:301" and user 10002 "P:10002", so equal ids of the two kinds stay apart; a
// null dialog becomes "-".
inline std::string dialogName(const SharedIYnDialogPtr& d)
{
    if (!d) return "-";
    return std::string(d->isTroop() ? "G:" : "P:") + std::to_string(d->getId());
}

class ImMainForm : public lctest::FakeMainForm
{
public:
    explicit ImMainForm(lctest::Journal& j) : FakeMainForm(j) {}
    void addSession(const SharedIYnDialogPtr& d) override
    {
        // Duplicates are not filtered: a dialog added twice has two rows, and one removal takes
        // away only the older.
        rows.push_back(d);
        log("addSession(" + dialogName(d) + ")");
    }
    void updateSession(const SharedIYnDialogPtr& d) override { log("updateSession(" + dialogName(d) + ")"); }
    void removeSession(const SharedIYnDialogPtr& d) override
    {
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            if (*it == d) {
                rows.erase(it);
                // The erase invalidates the iterator, so the loop must end here.
                break;
            }
        }
        // Logged even when no row matched, so the line proves the call and not that a row went
        // away.
        log("removeSession(" + dialogName(d) + ")");
    }
    // The bottom row: the oldest session added.
    SharedIYnDialogPtr lastSessionDialog() override { return rows.empty() ? nullptr : rows.front(); }
    void addCheckMessage(const SharedYnImUserCheckMsgPtr& m) override
    {
        // 0 stands for a null record as well as for one without a latest request.
        log("addCheckMessage(" + std::to_string(m && m->latest ? m->latest->id : 0) + ")");
    }
    void updateCheckMessage(const SharedYnImUserCheckMsgPtr&) override { log("updateCheckMessage()"); }
    void updateContact(int groupId, const SharedYnUserContactPtr& c) override
    {
        log("updateContact(" + std::to_string(groupId) + "," + std::to_string(c ? c->id : 0) + ")");
    }
    void updateTroops(const Troops& troops) override
    {
        log("updateTroops(" + std::to_string(troops.size()) + ")");
    }
    void updateTroop(const SharedIMTroopPtr& t) override { log("updateTroop(" + dialogName(t) + ")"); }
    void repaintList() override { log("repaintList()"); }
    std::vector<SharedIYnDialogPtr> rows;
};

class ImChatForm : public lctest::FakeWindow<IYnChatForm>
{
public:
    explicit ImChatForm(lctest::Journal& j) : FakeWindow(j, "chat", eIdChat) {}
    void refreshDialogPage(int what, const SharedIYnDialogPtr& d) override
    {
        log("refreshDialogPage(" + std::to_string(what) + "," + dialogName(d) + ")");
    }
    // The flag is logged as 1 or 0; the second dialog is left out of the line.
    void setMessageState(bool failed, const SharedIYnDialogPtr& c, const SharedIYnDialogPtr&,
                         int key) override
    {
        log("setMessageState(" + std::to_string(failed) + "," + dialogName(c) + "," + std::to_string(key) +
            ")");
    }
    void setTroopMemberList(const SharedIYnDialogPtr& d, const SharedIMTroopMemberListPtr& m) override
    {
        log("setTroopMemberList(" + dialogName(d) + "," + std::to_string(m ? m->size() : 0) + ")");
    }
    void setPeerLives(const SharedIYnDialogPtr& d, const SharedYnImLiveCourseArrayPtr& lives) override
    {
        // Kind -1 marks a null list, which a count of 0 alone could not tell from an empty one.
        log("setPeerLives(" + dialogName(d) + "," + std::to_string(lives ? lives->kind : -1) + "," +
            std::to_string(lives ? lives->courses.size() : 0) + ")");
    }
    void openDialog(const SharedYnImUserMsgPtr& u) override
    {
        // Kept whole because the line gives only the number of messages, not their content. The
        // update must not be null, as its fields are read unchecked; two messages for user 10002
        // with activate set log "openDialog(P:10002,1,2)".
        updates.push_back(u);
        log("openDialog(" + dialogName(u->dialog) + "," + std::to_string(u->activate) + "," +
            std::to_string(u->messages.size()) + ")");
    }
    void updateTroopMembers(const SharedIMTroopMemberListPtr& m) override
    {
        log("updateTroopMembers(" + std::to_string(m ? m->size() : 0) + ")");
    }
    void updateTroopMember(const SharedIMTroopMemberPtr& m) override
    {
        log("updateTroopMember(" + std::to_string(m ? m->userId : 0) + ")");
    }
    // These two leave no trace in the journal, so a test cannot tell whether they were called.
    void updateTroopMembersAlt(const SharedIMTroopMemberListPtr&) override {}
    void updateTroopMemberAlt(const SharedIMTroopMemberPtr&) override {}
    void removeTroopMember(int troopId, int userId) override
    {
        log("removeTroopMember(" + std::to_string(troopId) + "," + std::to_string(userId) + ")");
    }
    void closeTroopDialog(int troopId) override { log("closeTroopDialog(" + std::to_string(troopId) + ")"); }
    std::vector<SharedYnImUserMsgPtr> updates;
};

class ImFriendBox : public lctest::FakeWindow<IYnFriendBoxForm>
{
public:
    explicit ImFriendBox(lctest::Journal& j) : FakeWindow(j, "box", eIdFriendBox) {}
    void addRequest(const SharedYnImIoMessageFriendPtr& r) override
    {
        log("addRequest(" + std::to_string(r ? r->id : 0) + ")");
    }
    // Removing and clearing requests is silent too.
    void removeRequest(int) override {}
    void clearRequests() override {}
    void updateLoadState() override { log("updateLoadState()"); }
};

// A tray that keeps what it was given.
class ImTray : public lctest::FakeTray
{
public:
    explicit ImTray(lctest::Journal& j) : FakeTray(j) {}
    void addMessage(int kind, const SharedYnImUserMsgPtr& item) override
    {
        items.push_back(item);
        // The base still handles the message, so keeping the item adds to its behaviour and does
        // not replace it.
        FakeTray::addMessage(kind, item);
    }
    // In order of arrival, whatever their kind, which is not kept here.
    std::vector<SharedYnImUserMsgPtr> items;
};

}  // namespace imtest

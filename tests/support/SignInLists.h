#pragma once
// The lists the messaging sign-in asks the service for, seen where the
// windows take them: on the UI thread, through the manager's observer, which
// sees each record just before the windows do. A test that reads these
// lists, or opens a window that an arriving list would reset (a troop's
// member list puts its open card back on the read page), waits until they
// are in, not for a fixed time: on a busy machine any fixed time is too
// short now and then.
#include <map>
#include <set>

#include "YnImMgr.h"
#include "YnImRecords.h"

namespace lctest {

class SignInLists
{
public:
    explicit SignInLists(CYnImMgr& im) : m_im(im)
    {
        m_im.setObserver([this](const SharedYnBasePtr& record) { see(record); });
    }
    ~SignInLists() { m_im.setObserver(nullptr); }
    SignInLists(const SignInLists&) = delete;
    SignInLists& operator=(const SignInLists&) = delete;

    // The friend lists and the troop list are in (the unread counts are
    // asked for once both are), and so is the member list of every troop
    // the troop list named.
    bool listsIn() const
    {
        if (!m_unread || !m_troopList) return false;
        for (int id : m_listed)
            if (memberLists(id) == 0) return false;
        return true;
    }
    // A page of the friend requests the service holds is in (asked for once
    // the unread counts are: a user the service holds none for gets none).
    bool requestsIn() const { return m_requestPages > 0; }
    // The member lists of the troop seen so far.
    int memberLists(int troopId) const
    {
        const auto found = m_members.find(troopId);
        return found == m_members.end() ? 0 : found->second;
    }

private:
    void see(const SharedYnBasePtr& record)
    {
        if (!record) return;
        switch (record->type) {
            case eImUnread:
                m_unread = true;
                break;
            case eImTroops: {
                auto list = std::dynamic_pointer_cast<_IMIOTroop>(record);
                if (!list || list->value != 0 || !list->head) break;
                m_troopList = true;
                // The sign-in asks for the members of the troops that are
                // in use.
                for (const SharedIMTroopPtr& troop : list->head->troops)
                    if (troop && troop->id > 0 && troop->status == 0) m_listed.insert(troop->id);
                break;
            }
            case eImTroopMembers:
                if (auto members = std::dynamic_pointer_cast<_IMIOTroopMember>(record))
                    ++m_members[members->troopId];
                break;
            case eImMessages: {
                auto page = std::dynamic_pointer_cast<_YnImIoMessages>(record);
                if (!page) break;
                for (const SharedYnImIoMessageItemPtr& item : page->items) {
                    if (std::dynamic_pointer_cast<_YnImIoMessageFriend>(item)) {
                        ++m_requestPages;
                        break;
                    }
                }
                break;
            }
            default:
                break;
        }
    }

    CYnImMgr& m_im;
    bool m_unread = false;
    bool m_troopList = false;
    std::set<int> m_listed;
    std::map<int, int> m_members;
    int m_requestPages = 0;
};

}  // namespace lctest

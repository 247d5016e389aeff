// Lists that could not be loaded: the friend groups, a friend group's list
// and the troop list. The failure is kept per list, the main window says so
// where it would otherwise show an empty list, and the list is asked for
// again on a timer (5 s, doubling up to five minutes) or when the user asks.
#include <YnLog.h>

#include "YnCurrentUser.h"
#include "YnFormRegistry.h"
#include "YnForms.h"
#include "YnImMgr.h"

namespace {

const char* const kLogFile = "im\\YnImMgr";

IYnMainForm* mainForm()
{
    return dynamic_cast<IYnMainForm*>(getForm(eIdMain));
}

}  // namespace

void CYnImMgr::listFailed(int key)
{
    const unsigned serial = m_listSerial.load();
    unsigned token = 0;
    const int delay = m_listRetries.failed(key, serial, token);
    if (delay < 0) return;
    YNLOG_WARN(kLogFile) << "list " << key << " could not be loaded; asked again in " << delay << " ms";
    notify(std::make_shared<_YnBase>(eImListState, key));
    postUiCallback(
        [this, key, serial, token] {
            if (m_listRetries.wanted(key, serial, token)) askListAgain(key);
        },
        delay);
}

void CYnImMgr::listAnswered(int key)
{
    // Ends the failure and the try still pending with it.
    if (m_listRetries.answered(key, m_listSerial.load()))
        notify(std::make_shared<_YnBase>(eImListState, key));
}

void CYnImMgr::askListAgain(int key)
{
    std::shared_ptr<CYnImIoImpl> channel = io();
    const int me = m_signIn->userId.load();
    if (!channel || me == 0) return;
    if (key == kTroopListKey) {
        channel->getGroup(false);
        return;
    }
    // Each friend list is counted as the sign-in counts it: its answer, or
    // its failure, is one list received.
    if (key == kGroupListKey) {
        ++m_signIn->pendingLists;
        channel->getFriendGroups();
        return;
    }
    if (key == -3) {
        const int inviter = CYnCurrentUser::instance().loginSnapshot()->inviteUserId;
        if (inviter <= 0 || inviter == me) return;
        ++m_signIn->pendingLists;
        channel->getUserInfo(inviter, -3);
        return;
    }
    if (!m_friendGroups.find(key)) return;
    ++m_signIn->pendingLists;
    askGroupList(channel, key);
}

void CYnImMgr::reloadFailedLists(bool troops)
{
    const unsigned serial = m_listSerial.load();
    for (int key : m_listRetries.failedKeys()) {
        if ((key == kTroopListKey) != troops) continue;
        if (m_listRetries.tryNow(key, serial)) askListAgain(key);
    }
}

bool CYnImMgr::contactGroupLoadFailed(int groupId)
{
    if (m_listRetries.isFailed(groupId)) return true;
    // Without the list of the groups no server group's list is asked.
    return m_listRetries.isFailed(kGroupListKey) && isServerGroup(m_friendGroups.find(groupId));
}

void CYnImMgr::showListState(int key)
{
    IYnMainForm* main = mainForm();
    if (!main) return;
    // The troops this computer knows are already shown (the window's fill
    // shows them), also while the list fails.
    if (key == kTroopListKey || key == kShowAllLists) main->setTroopsLoadFailed(isListFailed(kTroopListKey));
    if (key == kTroopListKey) return;
    for (const SharedYnImGroupPtr& group : m_friendGroups.values()) {
        if (!group || group->id == -4) continue;
        if (key == kShowAllLists || key == kGroupListKey || key == group->id)
            main->setContactGroupLoadFailed(group->id, contactGroupLoadFailed(group->id));
    }
}

// The rest of the messaging service as the core calls it: forwarded to the
// part that owns each operation (dialog registry, channel, troop cache,
// recent sessions, live-course worker).
#include "YnImMgr.h"

void CYnImMgr::openDialog(const SharedIYnDialogPtr& dialog)
{
    dialogs()->openDialog(dialog);
}
void CYnImMgr::reopenDialogs()
{
    dialogs()->reopenDialogs();
}
void CYnImMgr::closeDialog(const SharedIYnDialogPtr& dialog)
{
    dialogs()->closeDialog(dialog);
}
void CYnImMgr::closeAllDialogs()
{
    dialogs()->closeAllDialogs();
}
void CYnImMgr::findDialog(const SharedIYnDialogPtr& dialog)
{
    dialogs()->findDialog(dialog);
}

void CYnImMgr::applyAddFriend(int toUser, const std::wstring& remark)
{
    if (auto channel = io()) channel->applyAddFriend(toUser, remark);
}

void CYnImMgr::responseApplyAddFriend(int toUser, const std::wstring& remark, int action,
                                      const std::wstring& remarkNick)
{
    if (auto channel = io()) channel->responseApplyAddFriend(toUser, remark, action, remarkNick);
}

void CYnImMgr::answerFriendRequest(int toUser, const std::wstring& remark, int action,
                                   const std::wstring& remarkNick,
                                   const std::function<void(int, const std::wstring&)>& done)
{
    // The answer comes back on the UI thread, once.
    auto onUi = [this, done](int status, const std::wstring& message) {
        if (done) runOnUi([done, status, message] { done(status, message); });
    };
    auto channel = io();
    if (!channel || !channel->requests()) {
        onUi(-1, std::wstring());
        return;
    }
    channel->requests()->answerFriendRequest(toUser, remark, action, remarkNick, onUi);
}

void CYnImMgr::updateProfile(const std::wstring& signature)
{
    if (auto channel = io()) channel->updateProfile(signature);
}

void CYnImMgr::createGroup(const std::wstring& name, const std::wstring& avatarLocal, int autoJoin,
                           int liveCourseId, const std::shared_ptr<std::vector<int>>& members)
{
    if (auto channel = io())
        channel->createGroup(liveCourseId, autoJoin, name, avatarLocal,
                             members ? *members : std::vector<int>());
}

int CYnImMgr::addGroupMember(int groupId, const std::vector<int>& userIds)
{
    auto channel = io();
    return channel ? channel->addGroupMember(groupId, std::make_shared<std::vector<int>>(userIds)) : 0;
}

int CYnImMgr::removeGroupMember(int groupId, int memberId)
{
    auto channel = io();
    return channel ? channel->removeGroupMember(groupId, memberId) : 0;
}

int CYnImMgr::removeGroup(int groupId)
{
    if (auto channel = io()) channel->removeGroup(groupId);
    return 0;
}

int CYnImMgr::updateGroup(int groupId, const std::wstring& name, const std::wstring& logo, int autoJoin,
                          int tempChat)
{
    auto channel = io();
    return channel ? channel->updateGroup(groupId, name, logo, autoJoin, tempChat) : 0;
}

int CYnImMgr::updateGroupMember(int groupId, int memberId, const std::wstring& classNick, int forbid,
                                int role)
{
    auto channel = io();
    return channel ? channel->updateGroupMember(groupId, memberId, classNick, forbid, role) : 0;
}

void CYnImMgr::mergeTroop(const SharedIMTroopPtr& troop)
{
    troops()->mergeTroop(troop);
}
void CYnImMgr::refreshTroops()
{
    troops()->refreshTroops();
}
void CYnImMgr::refreshTroopMembers(int troopId)
{
    troops()->refreshTroopMembers(troopId);
}
void CYnImMgr::clearTroopTable()
{
    troops()->clearTroopTable();
}
void CYnImMgr::clearTroopMemberTable()
{
    troops()->clearTroopMemberTable();
}

void CYnImMgr::downloadTroopLogo(const SharedIMTroopPtr& troop)
{
    if (!troop || troop->logo.empty()) return;
    if (auto image = downloadTroopLogo(troop->logo, troop->id)) troop->logoImage = image;
}

void CYnImMgr::showFriendBox()
{
    lastSessions()->showFriendBox();
}
void CYnImMgr::clearBoxOpen()
{
    lastSessions()->closeFriendBox();
}
void CYnImMgr::setCheckAction(int userId, int action)
{
    lastSessions()->setCheckAction(userId, action);
}
void CYnImMgr::queryMoreMessage()
{
    lastSessions()->queryMoreMessage();
}
bool CYnImMgr::hasMoreRequests()
{
    return lastSessions()->hasMore();
}

void CYnImMgr::getLiveCourse()
{
    api()->getLiveCourse();
}
void CYnImMgr::getLiveCourseInfo(const SharedIMTroopPtr& troop)
{
    api()->getLiveCourseInfo(troop);
}
void CYnImMgr::getLiveCourseMember(const SharedYnImLiveCourseMemberHeadPtr& query)
{
    api()->getLiveCourseMember(query);
}

void CYnImMgr::uploadImage(const std::wstring& path, const UploadCallback& callback)
{
    // The worker answers on an HTTP thread; the caller hears it on the UI
    // thread.
    api()->uploadImage(path, [this, callback](bool ok, const std::wstring& url) {
        if (callback) runOnUi([callback, ok, url] { callback(ok, url); });
    });
}

#pragma once
// The parts of the messaging service that the manager and the channel call
// but that are built on their own: the troop cache, the chat dialog registry,
// the recent sessions with the friend requests, the live-course worker, and
// the channel's friend, user, troop and picture requests. Each is reached
// through a small interface holding just the operations called here.
//
// The interfaces' own implementations are stand-ins: the first call of each
// operation writes one log line ("<part>::<op> is not available") and the
// operation answers with the least its callers can live with (nothing
// found, nothing done). The real parts replace them through the manager's
// and the channel's install operations.
#include <sio_message.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "YnImRecords.h"

// One log line per operation of a stand-in, the first time it is used.
void ynImMissing(const char* part, const char* op);

// The troop cache (troops and their members of the signed-in user).
class IYnImTroopCache
{
public:
    virtual ~IYnImTroopCache() = default;

    virtual void reset();
    virtual void loadLocal();
    virtual SharedIMTroopPtr getTroop(int troopId);
    // Never empty.
    virtual SharedIMTroopPtr getOrAddTroop(int troopId);
    virtual SharedIMTroopMemberPtr getOrAddTroopMember(int troopId, int userId);
    virtual SharedIMTroopMemberPtr getTroopMember(int troopId, int userId);
    // 0 when absent.
    virtual int getTroopMemberUserId(int troopId, int memberId);
    // -1 troop not cached, 0 no member list, else the member version.
    virtual int getMemberVersion(int troopId);
    virtual std::vector<SharedIMTroopPtr> getTroops();
    // The troop list version ("0" when there is none).
    virtual std::wstring getTroopVersion();
    // False when the troop is not cached or has no member list.
    virtual bool getTroopMembers(int troopId, std::vector<SharedIMTroopMemberPtr>& out);
    // The troop's status (-1 when it is not cached), read from any thread.
    virtual int getTroopStatus(int troopId);
    // Stores a troop's live course (UI thread; readers elsewhere take the
    // cache's lock).
    virtual void setTroopLiveCourse(const SharedIMTroopPtr& troop,
                                    const std::shared_ptr<_YnImLiveCourse>& course);
    // The user left the troop: status 1 (UI thread).
    virtual void markTroopLeft(const SharedIMTroopPtr& troop);
    virtual SharedIMTroopPtr mergeTroop(const SharedIMTroopPtr& troop);
    virtual void applyTroops(const std::shared_ptr<_IMTroopHead>& head);
    virtual void requestTroopDetails(const std::shared_ptr<_IMTroopHead>& head);
    virtual void applyMembers(int troopId, const std::shared_ptr<_IMTroopMemberHead>& head);
    virtual void setTroopLogo(const std::shared_ptr<_YnImg>& image);
    virtual void forEachTroop(int userId, const SharedIMTroopMemberListPtr& out);
    virtual void removeInvalidSessions();
    virtual void refreshTroops();
    virtual void refreshTroopMembers(int troopId);
    // The stand-ins of these two still queue the tables' clean-up statements:
    // the tray's quit relies on them.
    virtual void clearTroopTable();
    virtual void clearTroopMemberTable();
    virtual std::wstring dumpTroops();
    virtual std::wstring dumpTroopMembers(int troopId);
};

// The chat dialog registry: where an arriving message is shown.
class IYnImDialogMap
{
public:
    virtual ~IYnImDialogMap() = default;

    virtual void reset();
    virtual void addMessage(const SharedYnImIoMessageItemPtr& message, const SharedIYnDialogPtr& dialog);
    virtual bool erase(const SharedIYnDialogPtr& dialog);
    virtual void openDialog(const SharedIYnDialogPtr& dialog);
    virtual void closeDialog(const SharedIYnDialogPtr& dialog);
    virtual void closeAllDialogs();
    virtual void reopenDialogs();
    virtual void findDialog(const SharedIYnDialogPtr& dialog);
    // The conversation of the current page, or none.
    virtual SharedIYnDialogPtr activeDialog();
    // A received picture filed earlier (shown as loading) has its file now.
    virtual void pictureLoaded(const SharedYnImIoMessageItemPtr& message, const SharedIYnDialogPtr& dialog);
};

// The recent sessions and the friend-request lists.
class IYnImLastSession
{
public:
    virtual ~IYnImLastSession() = default;

    // A chat message of the conversation arrived or was sent (any thread):
    // stored in ynMessages, the session added or refreshed.
    virtual void update(const SharedYnImIoMessageItemPtr& message, const SharedIYnDialogPtr& dialog);
    // A friend request received (IO thread).
    virtual void addRequest(const SharedYnImIoMessageFriendPtr& item);
    // kind 2 a request received, 1 an answer to an own request (UI thread).
    virtual void showRequest(const SharedIYnDialogPtr& dialog, const SharedYnImIoMessageFriendPtr& item,
                             int kind);
    virtual void fillMainForm();
    // Drops a recent session (a troop the user no longer belongs to).
    virtual void removeSession(const SharedIYnDialogPtr& dialog);
    // Sign-in filing: a session read from the tables (an existing entry
    // stays unless `replace`), and the newest stored requests, newest first.
    virtual void fileSession(const SharedIYnDialogPtr& dialog, bool replace);
    virtual void fileStoredRequests(const std::vector<SharedYnImIoMessageFriendPtr>& items);
    virtual void showFriendBox();
    virtual void closeFriendBox();
    virtual void setCheckAction(int userId, int action);
    virtual void queryMoreMessage();
    virtual bool hasMore();
};

// The live-course worker (HTTP requests of the messaging views).
class IYnImIoAPI
{
public:
    typedef std::function<void(const SharedYnBasePtr&)> Callback;
    typedef std::function<void(bool ok, const std::wstring& url)> UploadDone;

    virtual ~IYnImIoAPI() = default;

    virtual void setCallback(const Callback& callback);
    virtual void getLiveCourse();
    virtual void getLiveCourseInfo(const SharedIMTroopPtr& troop);
    virtual void getLiveCourseMember(const SharedYnImLiveCourseMemberHeadPtr& head);
    virtual void uploadImage(const std::wstring& path, const UploadDone& done);
};

// The channel's friend, user, troop and picture requests and its two troop
// events. They emit on the channel's socket and hand their records to the
// channel's notify (CYnImIoImpl::socket(), CYnImIoImpl::notify()).
class IYnImIoRequests
{
public:
    virtual ~IYnImIoRequests() = default;

    virtual void getFriendGroups();
    virtual void getFriends(int groupId);
    // With a group id the reply also comes back as that group's member list.
    virtual void getUserInfo(const std::vector<int>& userIds, int groupId);
    virtual void getUserInfo(const std::vector<int>& userIds);
    // One user's full record for the callback (socket.io thread); no record.
    virtual void getUserInfoEx(int userId, const std::function<void(const SharedYnUserContactPtr&)>& done);
    virtual void applyAddFriend(int toUser, const std::wstring& remark);
    virtual void responseApplyAddFriend(int toUser, const std::wstring& remark, int action,
                                        const std::wstring& remarkNick);
    // With the acknowledgement's status and message for `done` (socket.io
    // thread; -1 when the answer was not an acknowledgement).
    virtual void answerFriendRequest(int toUser, const std::wstring& remark, int action,
                                     const std::wstring& remarkNick,
                                     const std::function<void(int, const std::wstring&)>& done);
    virtual void removeFriend(int friendId, bool removeMyself);
    virtual void updateProfile(const std::wstring& signature);
    virtual void updateFriendRemarkNick(int friendId, const std::wstring& remarkNick, int groupId);
    virtual void createGroup(int liveCourseId, int autoJoin, const std::wstring& name,
                             const std::wstring& logoPath, const std::vector<int>& members);
    virtual void removeGroup(int troopId);
    virtual void getGroup(bool fetchUnreadAfter);
    virtual void getGroupMember(int localVersion, int serverVersion, int troopId, int page,
                                const std::shared_ptr<_IMTroopMemberHead>& head);
    // The troop requests return their request id.
    virtual int addGroupMember(int troopId, const std::shared_ptr<std::vector<int>>& userIds);
    virtual int removeGroupMember(int troopId, int memberId);
    virtual int updateGroup(int troopId, const std::wstring& name, const std::wstring& logo, int autoJoin,
                            int tempChat);
    virtual int updateGroupMember(int troopId, int memberId, const std::wstring& classNick, int forbid,
                                  int role);
    virtual void getAllOnlineGroupMembers();
    // Announces the picture, uploads it and sends it.
    virtual void sendPictureMessage(bool isTroop, int destId, unsigned timestamp, const std::wstring& path);
    virtual void onEventMemberChange(const std::string& name, const sio::message::ptr& data, bool hasAck);
    virtual void onEventGroupChange();
};

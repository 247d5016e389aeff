// The server's events on the channel, and the requests built behind
// IYnImIoRequests, reached under the channel's own names.
#include <YnLog.h>

#include "YnImIoImpl.h"
#include "YnImSeams.h"

namespace {

// The same name as in YnImIoFetch.cpp, so the events and the fetches they set off are logged
// together.
const char* const kLogFile = "im\\YnImIoImpl";

bool isKind(const sio::message::ptr& data, sio::message::flag kind)
{
    // A null message is of no kind, so callers need no null check of their own.
    return data && data->get_flag() == kind;
}

}  // namespace

void CYnImIoImpl::registerEvents(const sio::socket::ptr& socket)
{
    // Without a socket nothing is registered. The listeners get the weak life reference and not a
    // plain pointer to this object, because the socket may keep them longer than the channel
    // lives.
    if (!socket) return;
    const std::weak_ptr<Life> life = m_life;
    // Wraps a handler taking the channel, the event's name, its data and the acknowledgement flag.
    // The reply list stops at the wrapper: no handler here fills an answer through it, and only
    // memberChange is passed the flag.
    auto on = [&](const char* name, auto handler) {
        auto listener = guarded(
            life, [handler](CYnImIoImpl* self, const std::string& event, const sio::message::ptr& data,
                            bool needAck, sio::message::list&) { handler(self, event, data, needAck); });
        socket->on(name,
                   sio::socket::event_listener_aux(
                       [listener](const std::string& event, const sio::message::ptr& data, bool needAck,
                                  sio::message::list& reply) { listener(event, data, needAck, reply); }));
    };
    on("logout",
       [](CYnImIoImpl* self, const std::string&, const sio::message::ptr&, bool) { self->onEventLogout(); });
    on("online", [](CYnImIoImpl* self, const std::string&, const sio::message::ptr& data, bool) {
        self->onEventOnline(data, true);
    });
    on("offline", [](CYnImIoImpl* self, const std::string&, const sio::message::ptr& data, bool) {
        self->onEventOnline(data, false);
    });
    on("message", [](CYnImIoImpl* self, const std::string&, const sio::message::ptr& data, bool) {
        self->onEventMessage(data, false);
    });
    // The event serves as a signal only: its data is ignored and the list of requests is asked for
    // anew. responseAddFriend works the same way with the list of answers.
    on("applyAddFriend", [](CYnImIoImpl* self, const std::string&, const sio::message::ptr&, bool) {
        self->getApplyAddFriend();
    });
    on("removeFriend", [](CYnImIoImpl* self, const std::string&, const sio::message::ptr& data, bool) {
        self->onEventRemoveFriend(data);
    });
    on("responseAddFriend", [](CYnImIoImpl* self, const std::string&, const sio::message::ptr&, bool) {
        self->getResponseAddFriend();
    });
    // Troop messages take the same path as private ones; the flag alone selects the kind of
    // conversation to fetch.
    on("gmessage", [](CYnImIoImpl* self, const std::string&, const sio::message::ptr& data, bool) {
        self->onEventMessage(data, true);
    });
    on("memberChange", [](CYnImIoImpl* self, const std::string& name, const sio::message::ptr& data,
                          bool needAck) { self->requests()->onEventMemberChange(name, data, needAck); });
    on("groupChange", [](CYnImIoImpl* self, const std::string&, const sio::message::ptr&, bool) {
        self->requests()->onEventGroupChange();
    });
}

void CYnImIoImpl::onEventLogout()
{
    notify(std::make_shared<_YnBase>(eImSignedOut, 0));
}

void CYnImIoImpl::onEventOnline(const sio::message::ptr& data, bool online)
{
    // Serves both events, told apart by the flag. Data that is no array is ignored, while an empty
    // array still sends a record without ids.
    if (!isKind(data, sio::message::flag_array)) return;
    auto record = std::make_shared<_YnImIoFriendStatus>();
    record->online = online ? 1 : 0;
    const auto& ids = data->get_vector();
    // The offline event is logged in the online wording as well.
    YNLOG_NOTICE(kLogFile) << "onEventOnline : [size:" << static_cast<unsigned>(ids.size()) << "]";
    for (const auto& element : ids) {
        const int id = sioMessageToInt(element, 0);
        record->userIds.push_back(id);
        YNLOG_NOTICE(kLogFile) << "    onEventOnline : [User ID:" << id << "]";
    }
    notify(record);
}

void CYnImIoImpl::onEventMessage(const sio::message::ptr& data, bool isTroop)
{
    if (!isKind(data, sio::message::flag_object)) return;
    // Nothing of the message is taken from the event, only the conversation's id, which starts a
    // fetch at 0. Several events in a row may start fetches that cross; getMessagesAck drops what
    // another page has handed on already.
    getMessages(isTroop, ynSioInt(data, "sid"), 0);
}

void CYnImIoImpl::onEventRemoveFriend(const sio::message::ptr& data)
{
    // Checked first, so that a malformed event does not report the removal of a friend.
    if (!isKind(data, sio::message::flag_object)) return;
    notify(std::make_shared<_YnBase>(eImFriendRemove, ynSioInt(data, "userId")));
}

// ---------------------------------------------------------------------------
// Requests behind IYnImIoRequests

void CYnImIoImpl::getFriendGroups()
{
    requests()->getFriendGroups();
}
void CYnImIoImpl::getFriends(int groupId)
{
    requests()->getFriends(groupId);
}
void CYnImIoImpl::getUserInfo(int userId, int groupId)
{
    // A single user is asked for as a list of one, so both forms take the same path. The forms
    // without a group below call the request's own form without one, rather than making up a group
    // id here.
    requests()->getUserInfo(std::vector<int>{userId}, groupId);
}
void CYnImIoImpl::getUserInfo(const std::vector<int>& userIds, int groupId)
{
    requests()->getUserInfo(userIds, groupId);
}
void CYnImIoImpl::getUserInfo(int userId)
{
    requests()->getUserInfo(std::vector<int>{userId});
}
void CYnImIoImpl::getUserInfo(const std::vector<int>& userIds)
{
    requests()->getUserInfo(userIds);
}
void CYnImIoImpl::applyAddFriend(int toUser, const std::wstring& remark)
{
    requests()->applyAddFriend(toUser, remark);
}
void CYnImIoImpl::responseApplyAddFriend(int toUser, const std::wstring& remark, int action,
                                         const std::wstring& remarkNick)
{
    requests()->responseApplyAddFriend(toUser, remark, action, remarkNick);
}
void CYnImIoImpl::removeFriend(int friendId, bool removeMyself)
{
    requests()->removeFriend(friendId, removeMyself);
}
void CYnImIoImpl::updateProfile(const std::wstring& signature)
{
    requests()->updateProfile(signature);
}
void CYnImIoImpl::updateFriendRemarkNick(int friendId, const std::wstring& remarkNick, int groupId)
{
    requests()->updateFriendRemarkNick(friendId, remarkNick, groupId);
}
void CYnImIoImpl::createGroup(int liveCourseId, int autoJoin, const std::wstring& name,
                              const std::wstring& logoPath, const std::vector<int>& members)
{
    requests()->createGroup(liveCourseId, autoJoin, name, logoPath, members);
}
void CYnImIoImpl::removeGroup(int troopId)
{
    requests()->removeGroup(troopId);
}
void CYnImIoImpl::getGroup(bool fetchUnreadAfter)
{
    // With the flag set, the answer is meant to go on to the unread counts: fetchMissed relies on
    // it to open the troop half of the gate.
    requests()->getGroup(fetchUnreadAfter);
}
void CYnImIoImpl::getGroupMember(int localVersion, int serverVersion, int troopId, int page,
                                 const std::shared_ptr<_IMTroopMemberHead>& head)
{
    requests()->getGroupMember(localVersion, serverVersion, troopId, page, head);
}
int CYnImIoImpl::addGroupMember(int troopId, const std::shared_ptr<std::vector<int>>& userIds)
{
    // The result is handed back unchanged, as in the three calls below, so its meaning is set by
    // the request and not here. The list of users is shared, not copied, and should not be changed
    // by the caller afterwards.
    return requests()->addGroupMember(troopId, userIds);
}
int CYnImIoImpl::removeGroupMember(int troopId, int memberId)
{
    return requests()->removeGroupMember(troopId, memberId);
}
int CYnImIoImpl::updateGroup(int troopId, const std::wstring& name, const std::wstring& logo, int autoJoin,
                             int tempChat)
{
    // This call and updateGroupMember pass each value on as given, with no check or default added
    // at this level; a value meaning "leave as it is" would have to be understood by the request.
    return requests()->updateGroup(troopId, name, logo, autoJoin, tempChat);
}
int CYnImIoImpl::updateGroupMember(int troopId, int memberId, const std::wstring& classNick, int forbid,
                                   int role)
{
    return requests()->updateGroupMember(troopId, memberId, classNick, forbid, role);
}
void CYnImIoImpl::getAllOnlineGroupMembers()
{
    requests()->getAllOnlineGroupMembers();
}
void CYnImIoImpl::sendPictureMessage(bool isTroop, int destId, unsigned timestamp, const std::wstring& path)
{
    // Unlike a text, which emitTextMessage builds itself, a picture goes through the requests
    // object, as it starts from a local path and not from content ready to send.
    requests()->sendPictureMessage(isTroop, destId, timestamp, path);
}

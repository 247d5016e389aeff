#pragma once
// The channel's own friend, user, troop and picture requests: each emits one
// socket.io event on the channel's socket and turns its acknowledgement into
// one record handed to the channel's notify (the IM manager's onIoNotify).
//
// Threads: the requests are emitted on their caller's thread (the UI thread
// for the windows' calls, the socket.io thread for follow-ups); the
// acknowledgements run on the socket.io client's network thread, the picture
// upload's continuation on an HTTP worker.
//
// Replies are outside input: a reply that is no object, or whose "data",
// "groups", "members" or "friends" is of another kind, or whose elements are
// no objects, counts as missing (an error line and no record, or the
// record that reports a missing reply). Elements without a positive "id" or
// "userId" are skipped; at most kMaxElements elements are read. Contacts are
// read into fresh records first and merged into the shared contact under the
// contact lock (CYnImIoImpl::writeContact); troops and members travel as
// fresh records that the troop cache merges on the UI thread.
#include <mycpp/myTimer.h>
#include <sio_message.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "YnImIoImpl.h"
#include "YnImSeams.h"

class CYnImIoRequests : public IYnImIoRequests
{
public:
    // A reply never makes the channel read more elements than this.
    static constexpr std::size_t kMaxElements = 1000;
    // Members of one "getGroupMember" page.
    static constexpr int kMemberPageSize = 200;

    typedef std::function<std::wstring()> VersionSource;
    typedef std::function<void(const std::wstring& path,
                               const std::function<void(bool, const std::wstring&)>& done)>
        Uploader;
    typedef std::function<void(const SharedYnUserContactPtr& contact)> UserDone;

    // A list request (the friend groups, a friend list, the troop list)
    // whose acknowledgement has not come after this long counts as answered
    // with nothing: the list could not be loaded. A late acknowledgement is
    // dropped. Tests shorten it.
    static constexpr int kListTimeoutMs = 30000;
    static void setListTimeoutMs(int ms);
    static int listTimeoutMs();

    explicit CYnImIoRequests(CYnImIoImpl& channel);

    // The troop list version sent with "getGroup" (the troop cache's) and the
    // picture upload of a new troop's logo (the live-course worker's).
    void setTroopVersion(const VersionSource& source);
    void setUploader(const Uploader& uploader);

    // --- friends and users
    void getFriendGroups() override;
    void getFriends(int groupId) override;
    void getUserInfo(const std::vector<int>& userIds, int groupId) override;
    void getUserInfo(const std::vector<int>& userIds) override;
    void getUserInfoEx(int userId, const UserDone& done) override;
    void applyAddFriend(int toUser, const std::wstring& remark) override;
    void responseApplyAddFriend(int toUser, const std::wstring& remark, int action,
                                const std::wstring& remarkNick) override;
    void answerFriendRequest(int toUser, const std::wstring& remark, int action,
                             const std::wstring& remarkNick,
                             const std::function<void(int, const std::wstring&)>& done) override;
    void removeFriend(int friendId, bool removeMyself) override;
    void updateProfile(const std::wstring& signature) override;
    void updateFriendRemarkNick(int friendId, const std::wstring& remarkNick, int groupId) override;

    // --- troops
    void createGroup(int liveCourseId, int autoJoin, const std::wstring& name, const std::wstring& logoPath,
                     const std::vector<int>& members) override;
    // With `done` the result goes to it instead of a type-19 record.
    void createGroup(int liveCourseId, int autoJoin, const std::wstring& name, const std::wstring& logoPath,
                     const std::vector<int>& members,
                     const std::function<void(int status, int troopId)>& done);
    void removeGroup(int troopId) override;
    void getGroup(bool fetchUnreadAfter) override;
    void getGroupMember(int localVersion, int serverVersion, int troopId, int page,
                        const std::shared_ptr<_IMTroopMemberHead>& head) override;
    int addGroupMember(int troopId, const std::shared_ptr<std::vector<int>>& userIds) override;
    int removeGroupMember(int troopId, int memberId) override;
    int updateGroup(int troopId, const std::wstring& name, const std::wstring& logo, int autoJoin,
                    int tempChat) override;
    int updateGroupMember(int troopId, int memberId, const std::wstring& classNick, int forbid,
                          int role) override;
    void getAllOnlineGroupMembers() override;
    void onEventMemberChange(const std::string& name, const sio::message::ptr& data, bool hasAck) override;
    void onEventGroupChange() override;

    // --- sending pictures
    void sendPictureMessage(bool isTroop, int destId, unsigned timestamp, const std::wstring& path) override;
    void emitPictureNotice(unsigned timestamp, int destId, bool isTroop);
    void emitPictureMessage(unsigned timestamp, int destId, const std::wstring& url, bool isTroop);

    // --- the acknowledgement handlers (public for the tests' tables)
    void getFriendGroupsAck(const sio::message::list& ack);
    void getFriendsAck(int groupId, const sio::message::list& ack);
    // Record 14 from a "getUserInfo" reply; false when it gave none.
    bool _getUserAck(const sio::message::list& ack);
    // Record 15 from a "getGroupMember" page's member array.
    void _getUserAckGroup(const sio::message::ptr& members);
    void getUserInfoExAck(const UserDone& done, const sio::message::list& ack);
    void applyAddFriendAck(const sio::message::list& ack);
    void responseApplyAddFriendAck(const sio::message::list& ack);
    void answerFriendRequestAck(const std::function<void(int, const std::wstring&)>& done,
                                const sio::message::list& ack);
    void removeFriendAck(int friendId, const sio::message::list& ack);
    void updateProfileAck(const std::wstring& signature, const sio::message::list& ack);
    void updateFriendRemarkNickAck(int groupId, int friendId, const std::wstring& remark,
                                   const sio::message::list& ack);
    void postUpdateResult(const std::wstring& text, int code, int type, int userId, int groupId);
    // Troop acknowledgements.
    void createGroupAck(const std::wstring& logoPath, const std::shared_ptr<std::vector<int>>& members,
                        const std::function<void(int, int)>& done, const sio::message::list& ack);
    void removeGroupAck(int troopId, int requestId, const sio::message::list& ack);
    void getGroupAck(bool fetchUnreadAfter, const sio::message::list& ack, int retries = 0);
    void getGroupMemberAck(int troopId, const std::shared_ptr<_IMTroopMemberHead>& head, int page,
                           int localVersion, const sio::message::list& ack);
    void addGroupMemberAck(int requestId, const std::shared_ptr<std::vector<int>>& userIds, int troopId,
                           const sio::message::list& ack);
    void removeGroupMemberAck(int requestId, int memberId, int troopId, const sio::message::list& ack);
    void updateGroupAck(int requestId, int troopId, const sio::message::list& ack);
    void updateGroupMemberAck(int requestId, int troopId, int memberId, const std::wstring& classNick,
                              int forbid, int role, const sio::message::list& ack);
    void getAllOnlineGroupMembersAck(const sio::message::list& ack);
    void pictureNoticeAck(const sio::message::list& ack);

    // One user object read into a fresh contact, as the full reader does
    // (id, inviter, online, gender, name, username, avatar, signature,
    // remark, roles and medals). False when the object is no object.
    static bool readUser(const sio::message::ptr& object, _YnUserContact& fresh);

private:
    template <class F>
    void withChannel(F f) const;
    template <class F>
    sio::socket::ack_function ack(F f) const;
    // As ack, called exactly once: with the acknowledgement, or with an
    // empty list when none came within the list time-out.
    template <class F>
    sio::socket::ack_function listAck(const char* name, F f) const;
    void emit(const std::string& name, const sio::message::list& args, const sio::socket::ack_function& ack);
    void deliver(const std::shared_ptr<_YnBase>& record);
    // The shared contact of the user id, the fresh record's fields of `what`
    // copied into it under the contact lock.
    enum Columns { eColumnsFull, eColumnsUserAck, eColumnsMember };
    SharedYnUserContactPtr mergeUser(const _YnUserContact& fresh, int medal, Columns what);
    std::wstring troopVersion() const;
    // The troop list asked at a sign-in is asked again this often when its
    // reply is refused, malformed or missing.
    static constexpr int kGroupRetries = 1;
    void emitGetGroup(bool fetchUnreadAfter, int retries);

    static void noAnswerInTime(const char* name);

    void onPictureUploaded(unsigned timestamp, int destId, bool isTroop, bool ok, const std::wstring& url);

    std::weak_ptr<CYnImIoImpl::Life> m_life;
    mutable std::mutex m_hookLock;  // guards the two hooks
    VersionSource m_troopVersion;
    Uploader m_uploader;
};

template <class F>
void CYnImIoRequests::withChannel(F f) const
{
    std::shared_ptr<CYnImIoImpl::Life> life = m_life.lock();
    if (!life) return;
    std::lock_guard<std::recursive_mutex> guard(life->lock);
    if (life->self) f(*life->self);
}

template <class F>
sio::socket::ack_function CYnImIoRequests::listAck(const char* name, F f) const
{
    auto answered = std::make_shared<std::atomic<bool>>(false);
    const sio::socket::ack_function handle = ack(f);
    mycpp::ynTimer::setTimer(
        listTimeoutMs(),
        [answered, handle, name] {
            if (answered->exchange(true)) return;
            noAnswerInTime(name);
            handle(sio::message::list());
        },
        false);
    return [answered, handle](const sio::message::list& a) {
        if (!answered->exchange(true)) handle(a);
    };
}

// An acknowledgement that runs only while the channel lives.
template <class F>
sio::socket::ack_function CYnImIoRequests::ack(F f) const
{
    CYnImIoRequests* self = const_cast<CYnImIoRequests*>(this);
    return CYnImIoImpl::guarded(m_life, [self, f](CYnImIoImpl* channel, const sio::message::list& list) {
        // A request object the channel no longer uses may still have
        // acknowledgements in flight: they go to the channel's current one
        // only when it is this object.
        if (channel->requests().get() != self) return;
        f(self, list);
    });
}

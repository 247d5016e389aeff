#pragma once
// The records of the messaging service: every result, server event and local
// change travels as one of these, a _YnBase whose `type` is an eImEventType
// code. The producer fills a record whole before handing it on; holders keep
// shared pointers and convert with std::dynamic_pointer_cast, doing nothing
// when the record is of another class.
//
// The message, friend-request, friend-group and troop records that the tables
// read and write are declared with the tables (YnDbPeers.h); the rest live
// here.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "YnBase.h"
#include "YnDbPeers.h"
#include "YnPeerRecords.h"
#include "YnUser.h"

enum eImEventType {
    eImLoginState = 1,          // sign-in or connection state; value 0 signed in, else a reason code
    eImSignedOut = 2,           // the account signed in elsewhere
    eImFriendStatus = 3,        // presence of a list of users
    eImFriends = 4,             // the members of one friend group
    eImFriendGroups = 5,        // the friend groups
    eImFriendRemove = 6,        // a friend was removed
    eImMessages = 7,            // a page of messages or of friend requests
    eImSendMessage = 8,         // the result of sending one message
    eImUnread = 9,              // unread counts per conversation
    eImSignature = 10,          // result of changing the own signature
    eImRemark = 11,             // result of changing a friend's remark
    eImTroops = 12,             // the troop list
    eImTroopMembers = 13,       // the members of one troop
    eImUsers = 14,              // user records to merge, overwriting
    eImUsersKeep = 15,          // user records to merge, keeping known contacts
    eImTroopMemberChange = 16,  // a troop's membership changed on the server
    eImTroopMemberUpdate = 17,  // one cached troop member changed
    eImTroopHandle = 18,        // result of a troop operation
    eImCreateTroop = 19,        // result of creating a troop
    eImLiveCourses = 20,        // the signed-in user's live courses
    eImLiveCourseInfo = 21,     // one troop's live course was stored
    eImLiveCourseMembers = 22,  // one page of a live course's members
    eImTroopLogo = 23,          // a troop logo was loaded
    eImUpdateAvatar = 24,       // a contact's or troop's picture or name changed
    eImUnused = 25,             // never produced
    eImGroupContacts = 26,      // differences of one friend group
    eImStorageNotice = 27,      // the user is told about the local history (value: eImNotice...)
    eImListState = 28,          // a list could not be loaded, or came after that (value: its key)
};

// What the user is told about the local history, once per run each.
enum { eImNoticeNoSpace = 1, eImNoticeRebuilt = 2 };

// Result codes of the login state and of sending.
enum eImResultCode {
    eImOk = 0,
    eImNoReply = 2,         // an update request's acknowledgement carried no argument
    eImSendFailed = 11,     // "发送信息失败。"
    eImConnectFailed = 12,  // connection failed, closed or re-established; empty sign-in reply
    eImDisconnected = 14,   // disconnect(true)
    eImRefusedBase = 15,    // + the server's status: the sign-in was refused
};

// Conversation kinds of a content message (its `session`) and of the
// per-conversation maps (private 0, troop 1).
enum { eImSessionTroop = 0, eImSessionPrivate = 1, eImSessionOther = -1 };
enum { eImConversationPrivate = 0, eImConversationTroop = 1 };

// Content types of a message item.
enum {
    eImContentText = 1,
    eImContentPicture = 5,
    eImContentPictureNotice = 6,
    eImContentApply = 7,
    eImContentResponse = 8
};

// Type 7: a page of chat items or of friend-request items, in reply order.
struct _YnImIoMessages : public _YnBase
{
    _YnImIoMessages() { type = eImMessages; }
    bool isTroop = false;
    // A page of chat items: the conversation fetched (user or troop id).
    int conversationId = 0;
    std::vector<std::shared_ptr<_YnImIoMessageItem>> items;
};

// Type 8: value 0 delivered, 11 failed.
struct _YnImIoSendMessage : public _YnBase
{
    _YnImIoSendMessage() { type = eImSendMessage; }
    bool isTroop = false;
    int messageId = 0;
    int destId = 0;
    int date = 0;
    unsigned int timestamp = 0;  // the sender's key of the message
};

// Type 9: (conversation id, unread count) per private conversation and troop.
struct _YnImIoUnreadMessage : public _YnBase
{
    _YnImIoUnreadMessage() { type = eImUnread; }
    std::vector<std::pair<int, int>> privateUnread;
    std::vector<std::pair<int, int>> troopUnread;
};

// Type 5.
struct _YnImIoFriendGroups : public _YnBase
{
    _YnImIoFriendGroups() { type = eImFriendGroups; }
    std::vector<std::shared_ptr<_YnImGroup>> groups;
};

// Type 4: value is the reply status (2 no argument), text its "messages".
struct _YnImIoFriends : public _YnBase
{
    _YnImIoFriends() { type = eImFriends; }
    int groupId = 0;
    std::vector<std::shared_ptr<_YnUserContact>> friends;
};

// Type 3: online 1 the users came online, 0 they went offline.
struct _YnImIoFriendStatus : public _YnBase
{
    _YnImIoFriendStatus() { type = eImFriendStatus; }
    int online = 0;
    std::vector<int> userIds;
};

// Type 6 as the manager hands it to the UI: the friend and every friend group
// it left. The contact itself travels along, because it is already out of
// the contact map when the UI thread removes its rows.
struct _YnImIoFriendRemove : public _YnBase
{
    _YnImIoFriendRemove() { type = eImFriendRemove; }
    int userId = 0;
    std::vector<int> groupIds;
    std::shared_ptr<_YnUserContact> contact;
};

// Type 11: value the result code, text the remark that was sent.
struct _YnImIoUpdateRemark : public _YnBase
{
    _YnImIoUpdateRemark() { type = eImRemark; }
    int userId = 0;
    int groupId = 0;
};

// Types 14 and 15.
struct _IMIOUser : public _YnBase
{
    explicit _IMIOUser(int kind = eImUsers) { type = kind; }
    std::vector<std::shared_ptr<_YnUserContact>> users;
};

// Type 24.
struct _IMIOUpdateAvatar : public _YnBase
{
    _IMIOUpdateAvatar() { type = eImUpdateAvatar; }
    std::shared_ptr<_IYnDialog> dialog;
};

// Type 12.
// The troops of the head are fresh records read from the reply; the cache
// merges them into its own objects on the UI thread. With fetchUnreadAfter
// the unread counts are asked for once they are merged.
struct _IMIOTroop : public _YnBase
{
    _IMIOTroop() { type = eImTroops; }
    std::shared_ptr<_IMTroopHead> head;
    bool fetchUnreadAfter = false;
};

// Type 13: fresh member records of every page, merged by the cache on the
// UI thread.
struct _IMIOTroopMember : public _YnBase
{
    _IMIOTroopMember() { type = eImTroopMembers; }
    std::shared_ptr<_IMTroopMemberHead> head;
    int troopId = 0;
};

// Type 16.
struct _IMIOTroopMemberChange : public _YnBase
{
    _IMIOTroopMemberChange() { type = eImTroopMemberChange; }
    int troopId = 0;
};

// Type 17.
struct _IMIOTroopMemberUpdate : public _YnBase
{
    _IMIOTroopMemberUpdate() { type = eImTroopMemberUpdate; }
    std::shared_ptr<_IMTroopMember> member;
    // The member's user as it was loaded; the member takes it on the UI
    // thread.
    std::shared_ptr<_YnUserContact> contact;
};

// Type 19.
struct _IMIOCreateTroop : public _YnBase
{
    _IMIOCreateTroop() { type = eImCreateTroop; }
    int status = 0;
    int troopId = 0;
    std::wstring message;
};

// Type 18. Operations: 2 remove troop, 3 add members, 4 remove a member,
// 5 change the troop, 6 change a member.
struct _IMIOTroopHandle : public _YnBase
{
    _IMIOTroopHandle() { type = eImTroopHandle; }
    int troopId = 0;
    int requestId = 0;
    int operation = 0;
    int status = 0;
    std::wstring message;
    std::shared_ptr<std::vector<int>> userIds;
    // Operation 6: what was asked (-9999 and an empty text: not given); the
    // cache takes it on the UI thread when the status is 0.
    std::wstring classNick;
    int forbid = -9999;
    int role = -9999;
};

// Live courses of the messaging views. -9999 marks a value that is not given.
constexpr int kImNotGiven = -9999;

struct _YnImLiveCourse
{
    int id = kImNotGiven;
    int courseId = kImNotGiven;
    char courseType = 0;  // 'V' VIP, 'L' live, 'Q' question
    std::wstring name;
    int userId = kImNotGiven;
    bool isVip() const { return courseType == 'V'; }
};

// kind: 0 managed, 1 signed up, 2 recommended, 3 the user's own, 4 one troop's.
struct _YnImLiveCourseArray : public _YnBase
{
    _YnImLiveCourseArray() { type = eImLiveCourses; }
    int kind = 0;
    std::vector<std::shared_ptr<_YnImLiveCourse>> courses;
};

// One troop's live course, read on an HTTP worker and stored into the troop
// on the UI thread (type eImLiveCourseInfo).
struct _YnImLiveCourseInfo : public _YnBase
{
    _YnImLiveCourseInfo() { type = eImLiveCourseInfo; }
    SharedIMTroopPtr troop;
    std::shared_ptr<_YnImLiveCourse> course;
};

struct _YnImLiveCourseMemberCtx
{
    int liveCourseId = kImNotGiven;
    int uid = kImNotGiven;
    std::wstring username;
    int startTime = kImNotGiven;
    int endTime = kImNotGiven;
    int inviterUid = kImNotGiven;
    int page = 1;
    bool asc = false;
};

struct _YnImLiveCourseMember
{
    int userId = 0;
    std::wstring username;
    int createTime = 0;
    bool flag = false;
};

struct _YnImLiveCourseMemberHead : public _YnBase
{
    _YnImLiveCourseMemberHead() { type = eImLiveCourseMembers; }
    int groupId = kImNotGiven;
    std::shared_ptr<_YnImLiveCourseMemberCtx> ctx = std::make_shared<_YnImLiveCourseMemberCtx>();
    std::shared_ptr<std::vector<std::shared_ptr<_YnImLiveCourseMember>>> members =
        std::make_shared<std::vector<std::shared_ptr<_YnImLiveCourseMember>>>();
};

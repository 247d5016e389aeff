#pragma once
// What the tables read and write of their neighbours: the picture record of
// the image cache, the messaging records (messages, friend requests, contact
// groups, troops and members) and the live-course records, and the few
// look-ups of the messaging and image managers that the row readers call.
//
// The managers sit above this library (they use the tables), so they reach
// down through hooks they install at construction instead of being called by
// name. Without an installed hook the row readers make fresh records, which
// is what a caller without a messaging service (a tool, a test) wants.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "YnBase.h"
#include "YnUser.h"

// ---------------------------------------------------------------------------
// Image cache

// One stored picture: the row of ynImg (the image cache's record).
struct _YnImg : public _YnBase
{
    int imgId = 0;
    int imgType = 0;
    std::wstring url;
    std::wstring localPath;
    int hashCode = 0;
};

// The 31-bit hash of a URL over its UTF-16 code units (h = h * 131 + c).
int ynDbUrlHash(const std::wstring& url);
// True when the file exists and decodes as a picture; a file that exists but
// does not decode is deleted.
bool ynDbIsImageFile(const std::wstring& path);

// ---------------------------------------------------------------------------
// Messaging records

struct _YnImIoMessageItem : public _YnBase
{
    int id = 0;
    int contentType = 0;  // 1 text, 5 picture, 6 picture notice, 7/8 friend request
    int date = 0;         // seconds
};

struct _YnImIoMessageContent : public _YnImIoMessageItem
{
    int session = 0;  // 1 one-to-one, 0 troop
    int fromId = 0;
    int toId = 0;
    bool isRead = false;
};

struct _YnImIoMessageText : public _YnImIoMessageContent
{
    std::wstring text;
};

struct _YnImIoMessageImage : public _YnImIoMessageContent
{
    bool uploading = false;
    std::wstring url;
    std::wstring localPath;
    unsigned int timestamp = 0;
    // A received picture whose file could not be had (yet): it shows as
    // such, with a way to try again. UI thread.
    bool loadFailed = false;
};

// What tells one received message from another: the service's id with the
// sender, the date and the kind (after a restart the service may give an id
// again, to another message).
typedef std::tuple<int, int, int, int> YnImMessageKey;
inline YnImMessageKey ynImMessageKey(const _YnImIoMessageContent& m)
{
    return YnImMessageKey(m.id, m.fromId, m.date, m.contentType);
}

struct _YnImIoMessageFriend : public _YnImIoMessageItem
{
    int action = 0;
    std::wstring remark;
    std::shared_ptr<_YnUserContact> user;
};

// A page update of one conversation, handed to the chat window or to the
// tray's new-message box: make the page current and its messages read
// (`activate`) or add them as unread; the messages oldest first, or the
// friend notices from the partner in arrival order (their contentType is 7
// for a request to the user, 8 for an answer to the user's own request).
struct _YnImUserMsg : public _YnBase
{
    bool activate = false;
    SharedIYnDialogPtr dialog;
    std::vector<std::shared_ptr<_YnImIoMessageItem>> messages;
    std::vector<std::shared_ptr<_YnImIoMessageFriend>> requests;
    // Only the state of messages the page shows changed (a received
    // picture's file came or could not be had): the page redraws those it
    // shows and adds nothing.
    bool refreshOnly = false;
};
typedef std::shared_ptr<_YnImUserMsg> SharedYnImUserMsgPtr;
Q_DECLARE_METATYPE(SharedYnImUserMsgPtr)

// The friend-request summary the session list shows (UI thread only): the
// newest request, the ones that arrived while the friend-request box was
// closed, and those already shown, each by the other person's user id.
struct _YnImUserCheckMsg
{
    int pageMark = 0;      // date of the oldest request read from the table so far
    bool boxOpen = false;  // the friend-request box is showing
    std::shared_ptr<_YnImIoMessageFriend> latest;
    std::map<int, std::shared_ptr<_YnImIoMessageFriend>> unseen;
    std::map<int, std::shared_ptr<_YnImIoMessageFriend>> seen;
};
typedef std::shared_ptr<_YnImUserCheckMsg> SharedYnImUserCheckMsgPtr;
Q_DECLARE_METATYPE(SharedYnImUserCheckMsgPtr)

struct _YnImGroup : public _YnBase
{
    int id = 0;
    int type = 1;
    int count = 0;
    std::wstring name;
    std::wstring info;
};

struct _IMTroopMember;
struct _YnImLiveCourse;  // the live course of a troop (messaging records)

// The members of one troop and their version (a decimal text; empty counts
// as 0).
struct _IMTroopMemberHead
{
    std::wstring version;
    std::shared_ptr<std::vector<std::shared_ptr<_IMTroopMember>>> members =
        std::make_shared<std::vector<std::shared_ptr<_IMTroopMember>>>();
};

// A troop (study group), a conversation partner like a contact. One object
// per troop id lives in the troop cache; every holder sees its changes.
// Status: 0 valid, 1 no longer valid for the signed-in user.
//
// The fields and the member list are changed only on the UI thread (the
// cache merges what the channel read into fresh records there), so the
// windows read them without a lock; the member queries below are UI-thread
// operations too.
struct _IMTroop : public _IYnDialog
{
    std::wstring getName() override { return name; }
    int getId() override { return id; }
    std::shared_ptr<_YnImg> getAvatar() override { return logoImage; }
    void setAvatar(const std::shared_ptr<_YnImg>& image) override { logoImage = image; }
    bool isTroop() override { return true; }
    bool isUser() override { return false; }
    int getStateFlags() override { return 0; }
    bool isStranger() override { return false; }
    int getUnreadCount() override { return unreadCount; }
    void setUnreadCount(int count) override { unreadCount = count; }
    int getIdent() override { return 0; }
    std::wstring getSignature() override { return std::wstring(); }
    std::wstring getAvatarUrl() override { return logo; }
    MessageMap* getMessages() override { return &messages; }
    std::int64_t* getHistoryTime() override { return &historyTime; }
    std::shared_ptr<_YnImIoMessageItem>* getNotifyMessage() override { return &notifyMessage; }
    std::shared_ptr<_YnImIoMessageItem>* getLastMessage() override { return &lastMessage; }

    // Member queries; a troop without a member list answers with nothing.
    // A user id of 0 means the signed-in user.
    std::shared_ptr<_IMTroopMember> getOwner() const;
    // False (and `out` untouched) without a member list; else `out` holds
    // the managers in list order and the result says whether there is one.
    bool getManagers(std::vector<std::shared_ptr<_IMTroopMember>>& out) const;
    std::shared_ptr<_IMTroopMember> getMyself() const;
    bool isOwner(int userId) const;
    bool isOwnerOrManager(int userId) const;
    std::shared_ptr<_IMTroopMember> getMemberByUser(int userId) const;
    // The member head, made empty when the troop has none.
    std::shared_ptr<_IMTroopMemberHead> getMemberHead();
    // The eight numbers, logo, logo picture, name and member head of the
    // other troop; the live course stays.
    void copyFrom(const _IMTroop& other);

    int autoJoin = 0;
    int courseId = 0;
    int createTime = 0;
    int creator = 0;
    int forbid = 0;
    int tempChat = 0;
    int id = 0;
    int status = 0;
    std::wstring logo;
    std::shared_ptr<_YnImg> logoImage;
    std::wstring name;
    std::shared_ptr<_IMTroopMemberHead> memberHead;
    std::shared_ptr<_YnImLiveCourse> liveCourse;
};

struct _IMTroopMember
{
    // The member's user record (the messaging manager's contact of userId).
    std::shared_ptr<_YnUserContact> getUser();
    bool isMyself() const;

    int id = 0;
    int groupId = 0;
    int userId = 0;
    int forbid = 0;
    int role = 0;  // 2 owner, 1 manager
    int status = 0;
    int createTime = 0;
    std::wstring avatar;
    std::wstring nick;
    std::wstring username;
    std::wstring gender;
    std::wstring classNick;
    int online = 0;
    std::vector<std::wstring> medals;
    std::shared_ptr<_YnUserContact> contact;
};

struct _IMTroopHead
{
    std::wstring version;
    std::vector<std::shared_ptr<_IMTroop>> troops;
};

// ---------------------------------------------------------------------------
// Live-course records

struct _YnLiveGroup
{
    int id = 0;
    std::wstring name;
    std::wstring info;
    std::wstring url;
};

struct _YnLiveMgr;  // a room's information (live room service)

// One live course. The table keeps the columns up to imageUrl; the fields
// after them come from the list replies and the room (live room service)
// and start empty for a course read back from the table.
struct _YnLiveItem
{
    bool isLiving() const { return status == 1; }
    bool isManaged() const { return type == 2; }
    bool isVip() const { return type == 3; }
    bool isOpenClass() const { return type == 4; }
    // Tests against the room information (false without it); defined by the
    // live room service, which owns _YnLiveMgr.
    bool isChannelUser(int userId) const;
    bool isNormalUser(int userId) const;
    bool isRoomUser(int userId) const;

    int liveId = 0;
    int type = 0;
    int status = 0;
    int groupId = 0;
    int categoryId = 0;
    int scheduleId = 0;
    int realId = 0;
    int passStatus = 0;
    std::int64_t startTime = 0;
    std::int64_t endTime = 0;
    std::wstring liveName;
    std::wstring livePass;  // the channel's password: never logged
    std::wstring teacher;
    std::wstring imageUrl;

    int sort = 0;
    int livingStatus = 0;
    char courseType = 0;
    std::shared_ptr<_YnImg> image;
    std::shared_ptr<_YnLiveMgr> roomInfo;
    // The room password the user typed during this run; kept in memory only
    // (never stored, never logged) and kept by list refreshes.
    std::wstring enteredPass;
};

// ---------------------------------------------------------------------------
// Hooks of the managers above

struct CYnDbPeers
{
    // CYnImMgr::getContact: the shared contact of a user id (never empty).
    std::function<std::shared_ptr<_YnUserContact>(int userId)> getContact;
    // CYnImMgr::getOrAddTroop / getOrAddTroopMember (never empty).
    std::function<std::shared_ptr<_IMTroop>(int troopId)> getOrAddTroop;
    std::function<std::shared_ptr<_IMTroopMember>(int troopId, int userId)> getOrAddTroopMember;
    // The messaging manager's signed-in user id (0 when nobody is).
    std::function<int()> signedInUserId;
    // CYnImMgr::notifyContactChanged.
    std::function<void(const std::shared_ptr<_IYnDialog>&)> notifyContactChanged;
    // CYnImgMgr::getImage(url, imgId, imgType, extra, callback(code, image)).
    std::function<void(const std::wstring& url, int imgId, int imgType,
                       const std::function<void(int, const std::shared_ptr<_YnImg>&)>& done)>
        getImage;

    static CYnDbPeers& instance();

    // The hooks or, without them, a fresh record.
    static std::shared_ptr<_YnUserContact> contact(int userId);
    static std::shared_ptr<_IMTroop> troop(int troopId);
    static std::shared_ptr<_IMTroopMember> troopMember(int troopId, int userId);
    static int myUserId();
};

#pragma once
// The user records shared by the whole client: any person (_YnUser), a person
// known to the messaging service and a conversation partner (_YnUserContact),
// the signed-in account (_YnUserLogin), extra profile data (_YnUserExtend) and
// the remembered account row with its switches (_YnUserConfig).
#include <QMetaType>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "YnBase.h"
#include "YnMap.h"

struct _YnImg;                 // decoded picture record of the image cache
struct _YnImIoMessageItem;     // messaging message record
struct _YnImIoMessageContent;  // messaging content message record
struct _YnImLiveCourseArray;   // messaging live-course list

struct _YnUser : public _YnBase
{
    std::wstring getShowName(int kind) const;
    std::wstring getNameOrNick() const;

    bool isVip(bool inRoom) const;
    bool isGroupLeader() const;
    bool isMonitor() const;
    bool isHeadTeacher() const;
    bool hasFlag9() const;
    // True when this is the signed-in account.
    bool isSelf() const;

    void copyFrom(const std::shared_ptr<_YnUser>& other);

    std::int32_t id = 0;
    std::int32_t inviteUserId = 0;  // 0 or negative: none
    std::int32_t roleId = 0;
    std::int32_t liveRoleId = 0;
    std::int32_t ident = 1;
    std::uint32_t roleFlags = 0;  // bit 2 VIP, 6 group leader, 7 monitor, 8 head teacher, 9
    std::wstring name;
    std::wstring nickname;
    std::wstring username;
    std::wstring avatarUrl;
    std::shared_ptr<_YnImg> avatar;
};

// Display name by kind on a plain or shared pointer; "" for an empty one.
std::wstring getShowName(const _YnUser* user, int kind);
std::wstring getShowName(const std::shared_ptr<_YnUser>& user, int kind);

// A conversation partner (a contact or a troop); the key of the chat and
// session maps. Its messages map's lock is the dialog's lock: hold it while
// walking or changing the messages. The other members are UI-thread only.
struct _IYnDialog
{
    typedef CYnMap<int, std::shared_ptr<_YnImIoMessageContent>> MessageMap;

    virtual ~_IYnDialog() = default;

    virtual std::wstring getName() = 0;
    virtual int getId() = 0;
    virtual std::shared_ptr<_YnImg> getAvatar() = 0;
    virtual void setAvatar(const std::shared_ptr<_YnImg>& image) = 0;
    virtual bool isTroop() = 0;
    virtual bool isUser() = 0;
    virtual int getStateFlags() = 0;
    virtual bool isStranger() = 0;
    virtual int getUnreadCount() = 0;
    virtual void setUnreadCount(int count) = 0;
    virtual int getIdent() = 0;
    virtual std::wstring getSignature() = 0;
    virtual std::wstring getAvatarUrl() = 0;
    virtual MessageMap* getMessages() = 0;
    virtual std::int64_t* getHistoryTime() = 0;
    virtual std::shared_ptr<_YnImIoMessageItem>* getNotifyMessage() = 0;
    virtual std::shared_ptr<_YnImIoMessageItem>* getLastMessage() = 0;
    // The id of the message whose date historyTime is: a second may hold
    // thousands of messages, and the history goes on below that very one
    // (0: below the whole second).
    std::int32_t* getHistoryId() { return &historyId; }
    // And its sender: a private conversation may hold one id once each way
    // (0: below every message of that date and id).
    std::int32_t* getHistorySender() { return &historySender; }

    std::int64_t historyTime = 0;
    std::int32_t historyId = 0;
    std::int32_t historySender = 0;
    std::int32_t unreadCount = 0;
    MessageMap messages;
    std::shared_ptr<_YnImIoMessageItem> notifyMessage;
    std::shared_ptr<_YnImIoMessageItem> lastMessage;
};

typedef std::shared_ptr<_IYnDialog> SharedIYnDialogPtr;

struct _YnUserContact : public _YnUser, public _IYnDialog
{
    _YnUserContact() { unreadCount = 0; }

    // remark, else username, else nickname
    std::wstring getShowName() const;
    using _YnUser::getShowName;
    bool isRefuse() const { return refused != 0; }

    void copyFrom(const std::shared_ptr<_YnUserContact>& other);

    // _IYnDialog
    std::wstring getName() override { return getShowName(); }
    int getId() override { return id; }
    std::shared_ptr<_YnImg> getAvatar() override { return avatar; }
    void setAvatar(const std::shared_ptr<_YnImg>& image) override { avatar = image; }
    bool isTroop() override { return false; }
    bool isUser() override { return true; }
    int getStateFlags() override { return stateFlags; }
    bool isStranger() override { return confirmedFriend == 0; }
    int getUnreadCount() override { return unreadCount; }
    void setUnreadCount(int count) override { unreadCount = count; }
    int getIdent() override { return ident; }
    std::wstring getSignature() override { return signature; }
    std::wstring getAvatarUrl() override { return avatarUrl; }
    MessageMap* getMessages() override { return &messages; }
    std::int64_t* getHistoryTime() override { return &historyTime; }
    std::shared_ptr<_YnImIoMessageItem>* getNotifyMessage() override { return &notifyMessage; }
    std::shared_ptr<_YnImIoMessageItem>* getLastMessage() override { return &lastMessage; }

    std::int32_t online = 0;
    std::int32_t gender = 0;  // 0 secret, 1 male, 2 female
    std::wstring remark;
    std::wstring signature;
    std::int32_t reserved1 = 0;  // copied with the record, set by nothing
    std::int32_t reserved2 = 0;
    std::int32_t stateFlags = 0;
    std::uint8_t confirmedFriend = 0;
    std::uint8_t isFriend = 1;
    std::set<std::int32_t> groupIds;
    std::uint8_t refused = 0;
    std::uint8_t liveRoom = 0;  // made from a user of the open live room
    // For the signed-in user: the live courses of the messaging views (UI
    // thread).
    std::shared_ptr<_YnImLiveCourseArray> liveCourses;
};

typedef std::shared_ptr<_YnUserContact> SharedYnUserContactPtr;

struct _YnUserExtend : public _YnBase
{
    std::wstring qq;
    std::wstring email;
    std::wstring mobile;
    std::wstring inviteUserName;
};

struct _YnUserLogin : public _YnUserContact
{
    void copyFrom(const std::shared_ptr<_YnUserLogin>& other);
    using _YnUserContact::copyFrom;

    std::wstring reserved1Text;  // copied with the record, filled by nothing
    std::wstring reserved2Text;
    std::wstring reserved3Text;
    std::wstring sessionToken;  // the login reply's "sign": a secret
    std::wstring qcloudSign;    // the IM SDK user signature: a secret
    std::wstring registerDate;  // yyyy-mm-dd
    std::uint8_t verified = 0;
    std::shared_ptr<_YnUserExtend> extend;
};

typedef std::shared_ptr<_YnUserLogin> SharedYnUserLoginPtr;

// One remembered account row (table ynUser) in memory.
struct _YnUserConfig
{
    std::int32_t userId = 0;  // -9999 when a look-up finds no row
    std::wstring username;
    std::wstring password;  // clear in memory only; enciphered in the table
    std::wstring avatarUrl;
    std::uint8_t isTopmost = 1;
    std::uint8_t isPlayWindowTopmost = 0;
    std::uint8_t isPrompt = 1;
    std::uint8_t isHideTray = 1;
    std::uint8_t isRemember = 0;
    std::uint8_t isAutoLogin = 0;
    std::uint8_t isAutoHide = 1;
    std::uint8_t shotType = 0;
    std::uint8_t sendType = 0;
    std::int64_t loginDt = 0;
};

Q_DECLARE_METATYPE(SharedIYnDialogPtr)
Q_DECLARE_METATYPE(SharedYnUserContactPtr)
Q_DECLARE_METATYPE(SharedYnUserLoginPtr)

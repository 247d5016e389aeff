#pragma once
// Records read from the live API's replies that the live manager uses: a
// room's information, the noble (VIP) rankings, a treasure draw's details, the
// front cover pictures (the room's ads), the fan medals, and the treasure of a
// room. The reply readers fill them on an HTTP worker; the requester sets the
// type code and hands them on. Lists hold shared entries in reply order.
#include <QMetaType>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "YnBase.h"
#include "YnLiveEventType.h"
#include "YnUser.h"

// One treasure draw: the room's own (from the room information) or one
// announced on the global message channel (eLiveEventTreasure).
struct YNTeasureMsg : public _YnBase
{
    int courseId = 0;
    int expireDuration = 30;  // seconds the treasure can be dug
    int delayDuration = 10;   // seconds before the draw opens
    int treasureId = 0;       // 0: no draw
    int teacherUid = 0;
    std::wstring teacherName;
    std::wstring signal;
    int kind = 1;
};

typedef std::shared_ptr<YNTeasureMsg> SharedYNTeasureMsgPtr;

// A treasure draw the teacher publishes (travels as a _YnBase).
struct YnTreasureSend : public _YnBase
{
    int amount = 0;
    int expireDuration = 0;
    int liveCourseId = 0;  // set by the live manager
    int number = 0;
    std::wstring signal;
};

// The information of one live room.
struct _YnLiveMgr : public _YnBase
{
    bool hasChannelUser(int userId) const;
    bool hasNormalUser(int userId) const;

    int flowers = 0;
    int teacherId = 0;
    std::wstring teacherAvatar;
    std::wstring teacherName;
    std::wstring courseName;
    std::uint8_t courseType = 0;  // a letter; 'R' enables the live ads
    SharedYNTeasureMsgPtr treasure = std::make_shared<YNTeasureMsg>();
    std::vector<int> channelUsers;
    std::vector<int> normalUsers;
    std::uint8_t rewardEnable = 0;
    std::uint8_t giftType1 = 0;
    std::uint8_t giftType2 = 0;
    std::uint8_t giftType3 = 0;
    std::uint8_t giftType4 = 0;
};

typedef std::shared_ptr<_YnLiveMgr> SharedYnLiveMgrPtr;

// One user of a noble ranking.
struct _YnVipData : public _YnBase
{
    std::wstring avatarUrl;
    int rankNo = -1;
    int userId = -1;
    std::wstring userName;
    // The name the room shows for the user ("nickname"); empty when the
    // reply has none.
    std::wstring nickName;
    int rankValue = -1;
};

// The signed-in user's own place.
struct YnVipUserMine : public _YnBase
{
    int rankNo = 0;
    int rankValue = 0;
};

// A noble ranking (this week's or last week's).
struct YnVipDataArrayWrap : public _YnBase
{
    std::vector<std::shared_ptr<_YnVipData>> items;
    std::shared_ptr<YnVipUserMine> mine;  // empty when the reply has no "user"
};

typedef std::shared_ptr<YnVipDataArrayWrap> SharedYnVipDataArrayWrapPtr;

// One user who dug at a treasure draw.
struct YNDigPerson
{
    std::wstring avatarUrl;
    std::wstring score;
    std::wstring time;
    std::wstring userId;
    std::wstring userName;
};

// A room's treasure draw and its diggers (eLiveEventTreasureInfo).
struct YNUserDigInfo : public _YnBase
{
    int restCount = -1;
    int restTime = -1;
    int spendTime = -1;
    int spendTime2 = -1;
    std::vector<std::shared_ptr<YNDigPerson>> digPersons;
    std::string replyJson;  // the whole reply, indented
};

typedef std::shared_ptr<YNUserDigInfo> SharedYNUserDigInfoPtr;

// One front cover picture.
struct YnLiveAdsData : public _YnBase
{
    std::wstring imageUrl;
    std::wstring link;
    std::wstring title;
};

// The room's ads (eLiveEventAds).
struct YnLiveAdsDataWrap : public _YnBase
{
    std::vector<std::shared_ptr<YnLiveAdsData>> items;
};

// The signed-in user's role codes (the non-null entries of "identify").
struct _YnUserRoles : public _YnBase
{
    std::vector<std::string> roles;
};

// The user's score for gifts (eLiveEventUserScore).
struct _YnUserScore : public _YnUser
{
    int perGiftScore = 0;  // 0 makes the reply a failure
    int availableScore = 0;
};

// The result of sending a flower (eLiveEventFlowerResult).
struct _YnLiveChatFlowerResultMessage : public _YnBase
{
    int result = 0;       // 0 sent, 9 failed, 10 too early
    int waitTime = 0;     // seconds before the next flower; -1 on failure
    int flowerCount = 0;  // the teacher's total after sending
};

// The result of buying a gift with score (eLiveEventGiftResult).
struct YnLiveChatGiftExchange : public _YnBase
{
    int giftType = -1;  // set by the requester
    int availableScore = 0;
};

// One poll (eLiveEventVote): the last poll of a room, an entry of the poll
// list, or the poll a chat event announces.
struct YnLiveVoteMsg : public _YnBase
{
    int pollId = 0;
    std::int64_t remainTime = 0;  // seconds left
    std::int64_t endTime = 0;     // seconds since 1970 on the local clock
    std::uint8_t isOnPoll = 0;
    std::uint8_t userHasPoll = 0;
    int selectType = 0;
    int pollStatus = 0;
    std::wstring title;
};

typedef std::shared_ptr<YnLiveVoteMsg> SharedYnLiveVoteMsgPtr;
// The vote views register it for their queued signals.
Q_DECLARE_METATYPE(SharedYnLiveVoteMsgPtr)

// The polls of a room (eLiveEventVoteList).
struct YnLiveVoteListMsg : public _YnBase
{
    std::vector<std::shared_ptr<YnLiveVoteMsg>> items;
};

// One fan medal, as its readers see it.
struct _YnFansMedal : public _YnBase
{
    virtual int getMedalId() const { return -1; }
    virtual int getUserId() const { return -1; }
    virtual bool isSelected() const { return false; }
    virtual std::wstring getMedalName() const { return std::wstring(); }
    virtual int getLevel() const { return -1; }
    virtual std::wstring getTeacherName() const { return std::wstring(); }
};

struct YnFansMedalData : public _YnFansMedal
{
    int getMedalId() const override { return medalId; }
    int getUserId() const override { return userId; }
    bool isSelected() const override { return selected != 0; }
    std::wstring getMedalName() const override { return medalName; }
    int getLevel() const override { return level; }
    std::wstring getTeacherName() const override { return teacherName; }

    std::int32_t userId = -1;
    std::uint8_t selected = 0;
    std::wstring medalName;
    std::int32_t medalValue = -1;
    std::int32_t level = -1;
    std::int32_t medalId = -1;
    std::wstring teacherName;
};

// A list of fan medals: the own medals (eLiveEventFansMedals) or the medal a
// room user now wears (eLiveEventFansMedalWorn).
struct YnFansMedalDataArray : public _YnBase
{
    std::vector<std::shared_ptr<_YnFansMedal>> items;
};

typedef std::shared_ptr<YnFansMedalDataArray> SharedYnFansMedalDataArrayPtr;

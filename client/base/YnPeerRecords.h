#pragma once
// Records that the form and handle interfaces pass by shared pointer but that
// the subsystems building them own: the live courses and room users, the
// messaging records (friend groups, friend requests, troops and members, page
// updates of the chat window, course lists), the live pop-ups, the treasure
// request and the video frames of the audio/video bridge.
//
// Only their names are needed to declare the interfaces; each owner defines
// its record in its own folder (the table rows of the live courses and the
// messaging records live in client/db/YnDbPeers.h today). The room user is
// defined here because the core converts it into a contact.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "YnUser.h"

// Live room service
struct _YnLiveGroup;    // one course group of the main window
struct _YnLiveItem;     // one live course
struct _YnPopupLive;    // a live pop-up of the global message channel
struct YnTreasureSend;  // a treasure draw request (travels as a _YnBase)

struct _YnUserControl;  // the eight control flags of a room user (live room service)

// The room user of the open live room: the user part, and the room fields the
// live room service keeps (member-list data, VIP figures, fan medal and the
// control flags). The core only reads the user part.
struct _YnUserLive : public _YnUser
{
    // Copies the VIP group (gift count, place, contribution, colour), which
    // always travels as a whole.
    void copyVipFrom(const _YnUserLive& other)
    {
        vipGiftCount = other.vipGiftCount;
        vipPlace = other.vipPlace;
        vipContribution = other.vipContribution;
        vipColour = other.vipColour;
    }

    std::int32_t sortKey = 0;  // member lists: role weight, or the VIP place (10000 unranked)
    std::int32_t lid = 0;
    std::int32_t iid = 0;
    std::wstring iname;
    std::uint8_t isPlaceholder = 0;  // known only from the audio/video room
    std::uint8_t leng = 0;
    std::int32_t vipGiftCount = 0;
    std::int32_t vipPlace = 0;
    std::int64_t vipContribution = 0;
    std::uint32_t vipColour = 0;  // ARGB
    std::wstring fanMedal;
    std::int32_t fanMedalLevel = 0;
    std::shared_ptr<_YnUserControl> userControl;
};

// Messaging service
struct _YnImGroup;                 // a friend group
struct _YnImIoMessageItem;         // a message (base record)
struct _YnImIoMessageFriend;       // a friend request
struct _YnImUserMsg;               // a page update of the chat window
struct _YnImUserCheckMsg;          // the friend-request summary of the session list
struct _IMTroop;                   // a troop (a dialog)
struct _IMTroopMember;             // a member of a troop
struct _IMIOTroopHandle;           // the acknowledgement of a troop request
struct _YnImLiveCourseArray;       // a list of live courses of the messaging views
struct _YnImLiveCourseMemberHead;  // one page of a course's students

// Audio/video bridge: one raw video frame (pixels, size, rotation, source),
// the AV SDK's own record under the name the client gives it.
namespace tencent {
namespace av {
struct VideoFrame;
}
}  // namespace tencent
typedef tencent::av::VideoFrame SdkVideoFrame;

typedef std::shared_ptr<_YnLiveGroup> SharedYnLiveGroupPtr;
typedef std::shared_ptr<_YnLiveItem> SharedYnLiveItemPtr;
typedef std::shared_ptr<_YnUserLive> SharedYnUserLivePtr;
typedef std::shared_ptr<_YnPopupLive> SharedYnPopupLivePtr;
typedef std::shared_ptr<_YnImGroup> SharedYnImGroupPtr;
typedef std::shared_ptr<_YnImIoMessageItem> SharedYnImIoMessageItemPtr;
typedef std::shared_ptr<_YnImIoMessageFriend> SharedYnImIoMessageFriendPtr;
typedef std::shared_ptr<_YnImUserMsg> SharedYnImUserMsgPtr;
typedef std::shared_ptr<_YnImUserCheckMsg> SharedYnImUserCheckMsgPtr;
typedef std::shared_ptr<_IMTroop> SharedIMTroopPtr;
typedef std::shared_ptr<_IMTroopMember> SharedIMTroopMemberPtr;
typedef std::shared_ptr<std::vector<SharedIMTroopMemberPtr>> SharedIMTroopMemberListPtr;
typedef std::shared_ptr<_IMIOTroopHandle> SharedIMIOTroopHandlePtr;
typedef std::shared_ptr<_YnImLiveCourseArray> SharedYnImLiveCourseArrayPtr;
typedef std::shared_ptr<_YnImLiveCourseMemberHead> SharedYnImLiveCourseMemberHeadPtr;

// A page of a conversation's stored history that a chat page asks for: at
// most `limit` messages older than the one of `beforeDate`, `beforeId` and
// `beforeSender` (beforeId 0: older than that whole second; beforeSender 0:
// older than every message of that date and id; beforeDate 0: from the
// newest); limit 0 asks only whether any is stored.
struct YnHistoryRead
{
    int beforeDate = 0;
    int beforeId = 0;
    int limit = 0;
    int beforeSender = 0;
};
// Its answer: newest first, and whether older ones are stored beyond them.
struct YnHistoryPage
{
    std::vector<SharedYnImIoMessageItemPtr> messages;
    bool more = false;
};
typedef std::function<void(const YnHistoryPage&)> YnHistoryDone;

#pragma once
// The records the room's media controller reports to the live room, and the
// factory of plain records that the live services share. Every record is a
// _YnBase held by shared pointer; its type code comes from YnLiveEventType.
// A constructor leaves the _YnBase part at 0, 0, empty, 0; the producer sets
// the type code and every field before handing the record over.
#include <memory>
#include <string>
#include <vector>

#include "YnBase.h"
#include "YnDbShareSize.h"
#include "YnLiveEventType.h"

// A plain record: type code, value and text.
SharedYnBasePtr makeLiveRecord(int type, int value, const std::wstring& text = std::wstring());

// eLiveEventStreamStatus0 to eLiveEventStreamStatus4 of the camera (value
// 1034) or screen (1035) stream, as the media and the live manager make
// them. A member stream is another member's video that the room shows: it
// tells nothing of the user's own camera or screen. A plain record of these
// codes (the chat's) is not a member stream.
struct _YnLiveStreamStatus : public _YnBase
{
    bool memberStream = false;
};

SharedYnBasePtr makeStreamStatus(int type, int stream, bool memberStream);
// Whether a stream-status record tells of another member's video.
bool isMemberStream(const SharedYnBasePtr& record);

// eLiveEventPushStream: the addresses of a started push.
struct _YnLiveSdkStream : public _YnBase
{
    enum { eKindScreen = 1, eKindCamera = 3 };
    int kind = 0;
    std::string rtmpUrl;  // carries the publishing token: never logged
    std::string hlsUrl;
};

// eLiveEventNetworkStat: the room's send and receive rates as texts, and
// whether each direction's quality is good (1) or not (0).
struct _YnLiveSdkNetworkStat : public _YnBase
{
    std::wstring firstRate;
    int firstQuality = 0;
    std::wstring secondRate;
    int secondQuality = 0;
};

// eLiveEventDeviceRemoved: a microphone (1032), speaker (1033) or camera
// (1034) was plugged in or removed.
struct _YnLiveSdkDeviceDetect : public _YnBase
{
    int device = 0;
    int present = 0;  // 0: the device went away
    bool inUse = false;
};

// eLiveEventCameraOpened / eLiveEventMemberScreen: a member's camera or
// screen video came or went (the audio records of the same form are not
// reported).
struct _YnLiveSdkOneControl : public _YnBase
{
    int memberId = 0;
    bool on = false;
};

// eLiveEventShareSizeList: screen-share sizes added (1), removed (2) or the
// whole list (3).
struct YnLiveShareSizeOpt : public _YnBase
{
    enum { eAdd = 1, eRemove = 2, eList = 3 };
    int operation = 0;
    std::vector<SharedYnLiveShareSizeItemPtr> items;
};

typedef std::shared_ptr<_YnLiveStreamStatus> SharedYnLiveStreamStatusPtr;
typedef std::shared_ptr<_YnLiveSdkStream> SharedYnLiveSdkStreamPtr;
typedef std::shared_ptr<_YnLiveSdkNetworkStat> SharedYnLiveSdkNetworkStatPtr;
typedef std::shared_ptr<_YnLiveSdkDeviceDetect> SharedYnLiveSdkDeviceDetectPtr;
typedef std::shared_ptr<_YnLiveSdkOneControl> SharedYnLiveSdkOneControlPtr;
typedef std::shared_ptr<YnLiveShareSizeOpt> SharedYnLiveShareSizeOptPtr;

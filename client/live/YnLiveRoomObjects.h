#pragma once
// What the live manager needs of its neighbours, each behind a small
// interface holding exactly the calls it makes, and the factories through
// which it builds them. The start-up installs the program's (the media
// controller, the SDK manager's states and, once they exist, the chat and the
// fan-medal service); tests install fakes.
//
// Lifetimes: a room's media and chat objects are made when a room opens and
// end their own lives after stop(): the manager forgets them at once and never
// deletes them. The fan-medal service lives as long as the manager.
#include <functional>
#include <memory>
#include <string>

#include "YnLiveMediaLinks.h"
#include "YnLiveNotify.h"
#include "YnPeerRecords.h"

class IYnLiveChat;
class IYnLiveMedia;

// The open room's media object (the media controller).
class IYnLiveRoomMedia
{
public:
    virtual ~IYnLiveRoomMedia() = default;

    // No more records; the object leaves its audio/video room and then ends
    // its own life.
    virtual void stop() = 0;
    // A window command (YnLiveSdkCmd: 11 enter the room, 15 / 16 open / close
    // the microphone, 17 / 18 take / leave the stage), queued: it never
    // waits, so it may be posted under the live lock from any thread.
    virtual void postCommand(int command) = 0;
    // The room number without the environment's offset.
    virtual int getLiveId() = 0;
    // Devices 1032 microphone, 1033 speaker, 1036 accompaniment.
    virtual int getVolume(int device) = 0;
    virtual void setVolume(int device, int value) = 0;
    virtual bool openMic() = 0;
    virtual void setChannelUser(bool on) = 0;
    virtual void loadShareSizes() = 0;
    virtual bool isCameraOpen() = 0;
    virtual bool isScreenSharing() = 0;
    // The four frame sinks (called on the object's threads) and the room
    // user map's media setters; both stay valid until the object is gone.
    virtual void setFrameSinks(const YnLiveFrameSinks& sinks) = 0;
    virtual void setUserMedia(IYnLiveUserMedia* userMedia) = 0;
    // The operations the live handle calls; null when the object has none.
    virtual IYnLiveMedia* handleMedia() { return nullptr; }
};

// The open room's chat object (the live chat client).
class IYnLiveRoomChat
{
public:
    virtual ~IYnLiveRoomChat() = default;

    // Withdraws the user's hand, speech and control, disconnects and ends its
    // own life later; no more records.
    virtual void stop() = 0;
    // The user id of the room's living teacher; 0 while none is known.
    virtual int livingTeacherId() = 0;
    // The withdrawals the user map sends.
    virtual void sendSpeak(int userId, bool on) = 0;
    virtual void sendCancelHandsUp() = 0;
    virtual void sendControlHandsUp(bool on) = 0;
    // The addresses of a stream this client pushes.
    virtual void setPushStreamUrls(int streamType, const std::string& rtmp, const std::string& hls,
                                   const std::string& flv) = 0;
    virtual void requestLiveAds() = 0;
    virtual void requestLatestVote() = 0;
    // The operations the live handle calls; null when the object has none.
    virtual IYnLiveChat* handleChat() { return nullptr; }
};

// The fan-medal service.
class IYnLiveFansMedal
{
public:
    virtual ~IYnLiveFansMedal() = default;
    virtual void requestFansMedal() = 0;
    virtual void selectFansMedal(int medalId) = 0;
    // A room is being opened (called under the live lock; takes no lock).
    virtual void clearLastList() {}
};

// The SDK manager's two states and the muting of one member's audio. Read
// from any thread.
class IYnLiveSdkState
{
public:
    virtual ~IYnLiveSdkState() = default;
    // The SDK has listed its microphones, speakers and cameras.
    virtual bool devicesReady() = 0;
    // An audio/video room is entered or being entered.
    virtual bool roomActive() = 0;
    // The member's id as decimal text.
    virtual bool muteAudio(const std::string& memberId, bool mute) = 0;
};

typedef std::function<IYnLiveRoomMedia*(const SharedYnLiveItemPtr& item,
                                        const CYnLiveNotify::Receiver& receiver)>
    YnLiveMediaFactory;
typedef std::function<IYnLiveRoomChat*(const SharedYnLiveItemPtr& item,
                                       const CYnLiveNotify::Receiver& receiver)>
    YnLiveChatFactory;
typedef std::function<std::unique_ptr<IYnLiveFansMedal>(const CYnLiveNotify::Receiver& receiver)>
    YnLiveFansMedalFactory;

// Everything the manager reaches outside the live room service. A missing
// entry makes the manager log one line when it first needs it.
struct YnLiveNeighbours
{
    YnLiveMediaFactory media;
    YnLiveChatFactory chat;
    YnLiveFansMedalFactory fansMedal;
    std::shared_ptr<IYnLiveSdkState> sdk;
    // Opens a course's share link: the target page, to be opened through the
    // session-carrying verification page. The address holds the session:
    // never logged.
    std::function<void(const std::wstring& target)> openShareLink;
    // Tells the user something went wrong (UI thread).
    std::function<void(const std::wstring& text)> tellUser;
};

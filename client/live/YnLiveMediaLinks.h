#pragma once
// What the room's media controller (CYnLiveSdkImpl) and the live room service
// need of each other besides the records: the commands the service posts to
// the controller, the user map's media setters the controller calls, and the
// frame sinks through which video frames reach the live window.
#include "YnPeerRecords.h"

// Commands posted to the controller's hidden window (first parameter 0, the
// command as second). Others are ignored.
enum YnLiveSdkCmd {
    eLiveSdkCmdLeave = 6,
    eLiveSdkCmdNetworkStat = 7,
    eLiveSdkCmdStopVideo = 8,
    eLiveSdkCmdStopScreen = 9,
    eLiveSdkCmdExitRoom = 10,
    eLiveSdkCmdEnterRoom = 11,
    eLiveSdkCmdReenterRoom = 12,
    eLiveSdkCmdAudienceRights = 13,
    eLiveSdkCmdStageRights = 14,
    eLiveSdkCmdOpenMic = 15,
    eLiveSdkCmdCloseMic = 16,
    eLiveSdkCmdGoOnStage = 17,
    eLiveSdkCmdLeaveStage = 18,
    eLiveSdkCmdNextView = 19,
    eLiveSdkCmdStartVideoPush = 1047,
    eLiveSdkCmdStartScreenPush = 1048,
};

// The media flags of the room's members, kept by the live user map. Called on
// the AV SDK's threads, one call per member and change; an implementation
// takes its own lock and never waits for the UI thread.
class IYnLiveUserMedia
{
public:
    virtual ~IYnLiveUserMedia() = default;
    // Audio present: for the teacher or a member on a microphone desk the
    // map lets the member's audio through.
    virtual void setUserAudio(int memberId, bool on) = 0;
    virtual void setUserCamera(int memberId, bool on) = 0;
    virtual void setUserScreen(int memberId, bool on) = 0;
};

// A frame sink: a plain function called with every frame and its data word.
// It runs on the thread that delivers the frame, gets the frame unchanged
// (valid for the call only), and must not wait for the UI thread or for a
// lock held around the controller's own calls (the live lock).
typedef void (*YnLiveFrameFunction)(SdkVideoFrame* frame, void* data);

struct YnLiveFrameSink
{
    YnLiveFrameFunction function = nullptr;
    void* data = nullptr;
};

// The four sinks: the own camera preview and screen capture, and the camera
// and screen video received from other members. They are replaced together.
struct YnLiveFrameSinks
{
    YnLiveFrameSink localCamera;
    YnLiveFrameSink localScreen;
    YnLiveFrameSink remoteCamera;
    YnLiveFrameSink remoteScreen;
};

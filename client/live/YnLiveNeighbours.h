#pragma once
// The program's neighbours of the live manager: the room's media controller
// (CYnLiveSdkImpl) behind the manager's media interface, and the SDK
// manager's states and muting, and the fan-medal service. The chat is added
// by its subsystem; the share-link opener and the message to the user by
// the start-up, which knows the windows.
#include "YnLiveRoomObjects.h"

class CYnLiveSdkImpl;

// The media controller as the live manager drives it. stop() stops the
// controller (which leaves its room and deletes itself) and then lets go of
// this wrapper too.
class CYnLiveRoomMediaImpl : public IYnLiveRoomMedia
{
public:
    explicit CYnLiveRoomMediaImpl(CYnLiveSdkImpl* impl) : m_impl(impl) {}

    void stop() override;
    void postCommand(int command) override;
    int getLiveId() override;
    int getVolume(int device) override;
    void setVolume(int device, int value) override;
    bool openMic() override;
    void setChannelUser(bool on) override;
    void loadShareSizes() override;
    bool isCameraOpen() override;
    bool isScreenSharing() override;
    void setFrameSinks(const YnLiveFrameSinks& sinks) override;
    void setUserMedia(IYnLiveUserMedia* userMedia) override;
    IYnLiveMedia* handleMedia() override;

private:
    ~CYnLiveRoomMediaImpl() override = default;
    CYnLiveSdkImpl* m_impl;
};

// The SDK manager's states (CYnSdkMgr::instance()).
class CYnLiveSdkState : public IYnLiveSdkState
{
public:
    bool devicesReady() override;
    bool roomActive() override;
    bool muteAudio(const std::string& memberId, bool mute) override;
};

// The media factory and the SDK states of the program.
YnLiveNeighbours ynLiveProgramNeighbours();

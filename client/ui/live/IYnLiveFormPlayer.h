#pragma once
// What the live window asks of its video area: the player slot, the
// in-window player inside it, and the process-wide player manager that
// turns the SDK's frames into pictures.
#include "YnBase.h"
#include "YnPeerRecords.h"

class IYnLiveFormPlayer
{
public:
    virtual ~IYnLiveFormPlayer() = default;

    // The camera stream in the main area (true) or the screen stream.
    virtual void setCameraMain(bool on) = 0;
};

class IYnLiveFormBuiltinPlayer
{
public:
    virtual ~IYnLiveFormBuiltinPlayer() = default;

    // The room's live switch, and whether the signed-in user switched it.
    virtual void setPlayState(bool on, bool isSelf) = 0;
    // YnLiveShareSizeOpt.
    virtual void onShareSizeList(const SharedYnBasePtr& record) = 0;
    // _YnLiveChatGiftMessage of a firework.
    virtual void showFireworks(const SharedYnBasePtr& record) = 0;
    // The signed-in user's screen share was refused (its push failed).
    virtual void onSharePushFailed() = 0;
};

// The player manager. onFrame runs on the SDK's thread; the two status
// operations on the UI thread.
class IYnPlayerManager
{
public:
    virtual ~IYnPlayerManager() = default;

    // Stream 1 screen share, 2 camera.
    virtual void onFrame(int streamId, const SdkVideoFrame* frame) = 0;
    virtual void setScreenStatus(int status) = 0;
    virtual void setCameraStatus(int status) = 0;
};

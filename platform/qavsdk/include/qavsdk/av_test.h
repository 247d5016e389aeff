#pragma once
// Test controls of the simulated AV SDK. Reached through the extra export
// "AVAPI_TestControl", which only tests resolve; the program never does.
// Settings hold for the whole process until Reset and apply to the running
// context at once where that makes sense (devices, members, statistics).
#include <cstdint>
#include <string>
#include <vector>

#include "av_sdk.h"

namespace tencent {
namespace av {

struct TestDevice
{
    std::string id;
    std::string name;
};

struct TestMember
{
    std::string id;
    bool audio = false;
    bool camera = false;
    bool screen = false;
};

// One step of a room's timeline: atMs after the room was entered, the member
// turns a source (0 audio, 1 camera, 2 screen) on or off. A member the room
// does not have yet enters with the step.
struct TestScriptStep
{
    int atMs = 0;
    std::string id;
    int source = 0;
    bool on = false;
};

class AVTestControl
{
public:
    // Back to the defaults: no scripted answers, the default devices, no
    // members, paced frames, an empty call record.
    virtual void Reset() = 0;

    // Scripted answers. `call` is one of "Start", "EnterRoom", "ExitRoom",
    // "Stop", "ChangeAuthority", "RequestViewList", "EnableDevice",
    // "MuteAudio", "GetRoomStat", "SetScreenCapture". The result replaces the
    // library's own: the completion's result for calls that complete later
    // ("Start", "EnterRoom", "ChangeAuthority", "RequestViewList"), the
    // immediate result for the others (a non-zero one refuses the call; for
    // "MuteAudio" and "GetRoomStat" it makes them answer false). count: the
    // number of calls it holds for, -1 for every call.
    virtual void SetResult(const std::string& call, int result, int count = -1) = 0;
    // Delay (ms) of the completion or notice that follows a call ("Start",
    // "EnterRoom", "ExitRoom", "ChangeAuthority", "RequestViewList",
    // "EnableDevice", "Event" for member events and device notices).
    virtual void SetDelay(const std::string& call, int ms) = 0;
    // The callback thread of the running context (pthread id; 0 without one).
    virtual uint64_t CallbackThread() = 0;

    // Device sets by type (DEVICE_TYPE_MIC, DEVICE_TYPE_PLAYER,
    // DEVICE_TYPE_CAMERA); an empty list is allowed.
    virtual void SetDevices(const std::string& type, const std::vector<TestDevice>& devices) = 0;
    // Hot-plug and removal in the running context; microphones and speakers
    // are told to the detect routine.
    virtual void PlugDevice(const std::string& type, const TestDevice& device) = 0;
    virtual void UnplugDevice(const std::string& id) = 0;

    // The room's other members and their media. Members present when a room
    // is entered are announced after the entry; changes are announced at once
    // (a member who is no longer in the list leaves with nothing more than its
    // leave). The members that other programs bring into a shared room are
    // not in the list and stay.
    virtual void SetMembers(const std::vector<TestMember>& members) = 0;
    // source: 0 audio, 1 camera, 2 screen.
    virtual void SetMemberMedia(const std::string& id, int source, bool on) = 0;
    // Any event number, as the room service would send it.
    virtual void SendMemberEvent(int event, const std::vector<std::string>& ids) = 0;
    // The room service drops the member: OnRoomDropped(code, msg) follows.
    virtual void DropRoom(int code, const std::string& msg) = 0;

    // An object the context does not hand out: "room", "audioCtrl",
    // "videoCtrl", "audioDeviceMgr", "videoDeviceMgr"; "" for none.
    virtual void SetMissingObject(const std::string& which) = 0;
    virtual void SetCreateContextFails(bool fails) = 0;
    virtual void SetRoomStat(uint32_t sendKbps, uint32_t recvKbps, uint16_t upQuality,
                             uint16_t downQuality) = 0;
    // Frames as fast as they can be made instead of at the device's rate.
    virtual void SetFreeRunning(bool on) = 0;

    // A scripted room: every room entered from now on plays the timeline
    // (after the members of SetMembers are announced); steps of a room
    // that was left are dropped. Empty: no timeline.
    virtual void SetRoomScript(const std::vector<TestScriptStep>& steps) = 0;
    // Who may have more than the audience's rights (171): with a list set,
    // a rights change asking for more is granted only to the members in it
    // (the teacher, a student put on a desk) and refused with
    // AV_ERR_NO_RIGHTS for anyone else. Without one (the default) every
    // rights change is granted.
    virtual void SetStageMembers(const std::vector<std::string>& ids) = 0;
    virtual void ClearStageMembers() = 0;

    // The last calls (at most 256), oldest first, e.g. "EnableDevice mic-usb 1".
    virtual std::vector<std::string> Calls() = 0;
    virtual void ClearCalls() = 0;
    // Contexts created and not yet destroyed.
    virtual int LiveContexts() = 0;

    // The desktop the screen device captures from, in global coordinates
    // (by default one 1920x1080 screen at 0,0); a capture is kept inside it.
    virtual void SetScreenArea(int left, int top, int right, int bottom) = 0;
    // The rectangle the running screen capture takes (edges, as
    // SetScreenCapture takes them); false while the screen device is off.
    virtual bool ScreenCapture(int& left, int& top, int& right, int& bottom) = 0;

    // Every program named by an entry of a shared room counts as running
    // when its entry is read, ended or not: as a program that ended does
    // when another has taken its pid, or when its /proc entry cannot be
    // read. Its end still shows on the descriptor that waits for it.
    virtual void SetEndedProgramsSeemRunning(bool on) = 0;

protected:
    virtual ~AVTestControl() = default;
};

}  // namespace av
}  // namespace tencent

extern "C" {
typedef tencent::av::AVTestControl* (*AVAPI_TestControl_t)();
}

#pragma once
// The audio/video SDK as the client sees it. The library (libqavsdk.so, beside
// the program) is loaded at run time and exports three C entry points; every
// other object below is handed out by the library and belongs to it. The
// caller owns only the device arrays it is given and the completion objects
// it creates itself.
//
// Threads: completions and notices are delivered on the library's callback
// thread, always after the call that asked for them has returned; video
// frames arrive on one thread per running video source. Nothing is ever
// called back from inside a call.
//
// This build simulates the media: the devices are virtual, the frames are a
// drawn test picture and the room's other members are scripted.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tencent {
namespace av {

// Results: 0 is success.
enum AVResult {
    AV_OK = 0,
    AV_ERR_FAILED = 1,
    AV_ERR_REPEATED = 1001,          // the same request is still running
    AV_ERR_INVALID_ARGUMENT = 1002,  // a value the library cannot use
    AV_ERR_ALREADY_IN_STATE = 1003,  // the device is already enabled (or disabled)
    AV_ERR_NO_RIGHTS = 1004,         // the member's authority does not allow it
    AV_ERR_CONTEXT_NOT_STARTED = 1101,
    AV_ERR_NOT_IN_ROOM = 1201,
    AV_ERR_ROOM_NOT_LEFT = 1202,  // the context cannot stop while it holds a room
    AV_ERR_DEVICE_NOT_FOUND = 1301,
    AV_ERR_CONNECTION_LOST = 1401,
};

// Authority bits of a member in a room.
enum AVAuthBits : uint64_t {
    AUTH_CREATE_ROOM = 0x01,
    AUTH_ENTER_ROOM = 0x02,
    AUTH_SEND_AUDIO = 0x04,
    AUTH_RECV_AUDIO = 0x08,
    AUTH_SEND_CAMERA = 0x10,
    AUTH_RECV_CAMERA = 0x20,
    AUTH_SEND_SCREEN = 0x40,
    AUTH_RECV_SCREEN = 0x80,
};

// Device types (also the fixed ids of the single devices).
constexpr const char* DEVICE_TYPE_MIC = "\\audio\\mic";
constexpr const char* DEVICE_TYPE_PLAYER = "\\audio\\player";
constexpr const char* DEVICE_ACCOMPANY = "\\audio\\accompany";
constexpr const char* DEVICE_TYPE_VIDEO = "\\video";
constexpr const char* DEVICE_TYPE_CAMERA = "\\video\\camera";
constexpr const char* DEVICE_REMOTE_VIDEO = "\\video\\remote_video";
constexpr const char* DEVICE_LOCAL_SCREEN = "\\video\\local_screen_video";
constexpr const char* DEVICE_REMOTE_SCREEN = "\\video\\remote_screen_video";

// Operation codes of the device operation routine.
enum AVDeviceOperation { DEVICE_OPERATION_OPEN = 1, DEVICE_OPERATION_CLOSE = 2 };

// Member events of a room (AVRoomMulti::Delegate::OnMemberEvent).
enum AVMemberEvent {
    MEMBER_EVENT_ENTER = 1,
    MEMBER_EVENT_LEAVE = 2,
    MEMBER_EVENT_HAS_CAMERA = 3,
    MEMBER_EVENT_NO_CAMERA = 4,
    MEMBER_EVENT_HAS_AUDIO = 5,
    MEMBER_EVENT_NO_AUDIO = 6,
    MEMBER_EVENT_HAS_SCREEN = 7,
    MEMBER_EVENT_NO_SCREEN = 8,
};

enum AVVideoSource { VIDEO_SRC_CAMERA = 1, VIDEO_SRC_SCREEN = 2 };
enum AVColorFormat { COLOR_FORMAT_RGB24 = 8 };

// One video frame, valid for the call it is handed to. The pixels are 24 bit
// in the byte order of a BMP (blue, green, red), rows packed, top row first.
// The first 16 bytes of every frame this build draws carry a mark: the frame
// counter and the capture time (steady clock, ns), both little-endian 64-bit.
struct VideoFrame
{
    const char* identifier;  // the member the frame comes from ("" for the own devices)
    uint32_t width;
    uint32_t height;
    int32_t colorFormat;  // COLOR_FORMAT_RGB24
    int32_t rotation;     // quarter turns 0..3
    int32_t sourceType;   // AVVideoSource
    uint32_t dataSize;    // width * height * 3
    uint8_t* data;
};

// What the library knows of a device. For a device-detect notice, inUse
// tells that the device was the one in use and present that it is there now.
struct DeviceInfo
{
    int32_t flow = 0;  // 0 playback, 1 capture, 2 video
    std::string id;
    std::string name;
    bool inUse = false;
    bool present = false;
};

class AVDeviceMgr;

typedef void (*VideoFrameRoutine)(VideoFrame* frame, void* data);
typedef void (*DeviceOperationRoutine)(AVDeviceMgr* mgr, int operation, const std::string& deviceId,
                                       int result, void* data);
// *answer starts true: left so, the library switches to a newly plugged device.
typedef void (*DeviceDetectRoutine)(AVDeviceMgr* mgr, const DeviceInfo& info, bool* answer, void* data);

class AVDevice
{
public:
    virtual std::string GetId() const = 0;
    virtual std::string GetType() const = 0;
    virtual DeviceInfo GetInfo() const = 0;

protected:
    virtual ~AVDevice() = default;
};

class AVAudioDevice : public AVDevice
{
public:
    // Volume on the library's scale, 0 to 100.
    virtual uint32_t GetVolume() const = 0;
    virtual void SetVolume(uint32_t volume) = 0;
    // Accompaniment only: what is played along (player program, media file,
    // source kind 1 = the system's sound).
    virtual int SetSource(const std::string& playerPath, const std::string& mediaFile, int sourceType) = 0;
};

class AVVideoDevice : public AVDevice
{
public:
    // Frame size (0, 0: as captured) and colour format of the frames handed
    // to the preview routine; this build delivers RGB24 at the captured size.
    virtual void SetPreviewParam(const std::string& name, int width, int height, int colorFormat) = 0;
    virtual void SetPreviewCallback(VideoFrameRoutine routine, void* data) = 0;
    // Local screen only: the captured rectangle and rate. The library keeps
    // the rectangle on the screen and its sides even; the adjusted values are
    // read back with GetScreenCapture and, for a change, written back into
    // the arguments.
    virtual int SetScreenCapture(int left, int top, int right, int bottom, int fps) = 0;
    virtual void GetScreenCapture(int& left, int& top, int& right, int& bottom, int& fps) const = 0;
    virtual bool ChangeScreenCapture(int& left, int& top, int& right, int& bottom) = 0;
};

class AVDeviceMgr
{
public:
    // Result now (0: done; the operation routine reports it later).
    virtual int EnableDevice(const std::string& id, bool enable) = 0;
    // Number of devices of the type; *devices is a new[] array of that many
    // pointers (null for none) that the caller releases with delete[].
    virtual int GetDeviceByType(const std::string& type, AVDevice*** devices) = 0;
    virtual void SetDeviceOperationCallback(DeviceOperationRoutine routine, void* data) = 0;

protected:
    virtual ~AVDeviceMgr() = default;
};

class AVAudioDeviceMgr : public AVDeviceMgr
{
public:
    virtual AVAudioDevice* GetDevice(const std::string& id) = 0;
    // Microphones and speakers plugged in or removed.
    virtual void SetDeviceDetectNotify(DeviceDetectRoutine routine, void* data) = 0;
};

class AVVideoDeviceMgr : public AVDeviceMgr
{
public:
    virtual AVVideoDevice* GetDevice(const std::string& id) = 0;
};

class AVEndpoint
{
public:
    virtual std::string GetId() const = 0;
    virtual bool HasAudio() const = 0;
    virtual bool HasCameraVideo() const = 0;
    virtual bool HasScreenVideo() const = 0;
    // true: stop receiving the member's audio; false: receive it.
    virtual bool MuteAudio(bool mute) = 0;

protected:
    virtual ~AVEndpoint() = default;
};

// One wanted video of a member: the source (AVVideoSource) and a size class.
struct View
{
    int32_t videoSrcType = VIDEO_SRC_CAMERA;
    int32_t sizeType = 1;
};

struct MemberStat
{
    std::string id;
    uint32_t recvKbps = 0;
};

// Room statistics. Zeroed by the caller, filled by the room; the member
// array is the library's allocation and goes with the record.
struct RoomStat
{
    RoomStat() = default;
    ~RoomStat() { delete[] members; }
    RoomStat(const RoomStat&) = delete;
    RoomStat& operator=(const RoomStat&) = delete;

    uint32_t sendKbps = 0;
    uint32_t recvKbps = 0;
    uint16_t upQuality = 0;  // 0 excellent .. 5 unusable
    uint16_t downQuality = 0;
    uint32_t memberCount = 0;
    MemberStat* members = nullptr;
};

class AVRoomMulti
{
public:
    // The room's notices; all arrive on the callback thread.
    class Delegate
    {
    public:
        virtual ~Delegate() = default;
        virtual void OnEnterRoomComplete(int result, const std::string& msg) = 0;
        // The room was left (after ExitRoom).
        virtual void OnRoomLeft() = 0;
        // The room service dropped the member.
        virtual void OnRoomDropped(int code, const std::string& msg) = 0;
        virtual void OnMemberEvent(int event, std::vector<std::string> ids) = 0;
        virtual void OnPrivilegeDiffNotify(int privilege) = 0;
        virtual void OnSemiAutoRecvCameraVideo(std::vector<std::string> ids) = 0;
        virtual void OnRecvScreenVideoList(std::vector<std::string> ids) = 0;
        virtual void OnRecvMediaFileVideoList(std::vector<std::string> ids) = 0;
        virtual void OnCameraSettingNotify(int width, int height, int fps) = 0;
        virtual void OnRoomEvent(int32_t type, int32_t subtype) = 0;
    };

    typedef void (*RequestViewListCompleteCallback)(const std::vector<std::string>& ids,
                                                    const std::vector<View>& views, int result,
                                                    const std::string& msg, void* data);
    typedef void (*ChangeAuthorityCallback)(int result, const std::string& msg, void* data);

    // The room's own number (not the number it was entered with).
    virtual uint32_t GetRoomId() = 0;
    virtual AVEndpoint* GetEndpointById(const std::string& id) = 0;
    // The whole list of wanted videos: it replaces the one asked for before.
    virtual int RequestViewList(const std::vector<std::string>& ids, const std::vector<View>& views,
                                RequestViewListCompleteCallback callback, void* data) = 0;
    virtual int ChangeAuthority(uint64_t bits, const std::string& authBuffer,
                                ChangeAuthorityCallback callback, void* data) = 0;
    virtual bool GetRoomStat(RoomStat* stat) = 0;

protected:
    virtual ~AVRoomMulti() = default;
};

class AVAudioCtrl
{
public:
    virtual std::string GetQualityTips() = 0;

protected:
    virtual ~AVAudioCtrl() = default;
};

class AVVideoCtrl
{
public:
    virtual std::string GetQualityTips() = 0;

protected:
    virtual ~AVVideoCtrl() = default;
};

// A completion object handed to the library: reference counted, the library
// holds a reference while a completion is pending and drops it afterwards.
class AVCallback
{
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    virtual void OnComplete(int result, const std::string& msg) = 0;

protected:
    virtual ~AVCallback() = default;
};

// A completion object over an owner's method. The count starts at 1 (the
// creator's reference); the object deletes itself when it reaches 0. Once
// detached it calls nothing, and detaching waits for a call in progress.
template <class T>
class AVCallbackImpl : public AVCallback
{
public:
    typedef void (T::*Method)(int result, const std::string& msg);

    AVCallbackImpl(T* owner, Method method) : m_owner(owner), m_method(method) {}

    void AddRef() override { m_count.fetch_add(1, std::memory_order_relaxed); }
    void Release() override
    {
        if (m_count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    void OnComplete(int result, const std::string& msg) override
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (m_owner && m_method) (m_owner->*m_method)(result, msg);
    }
    void Detach()
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_owner = nullptr;
        m_method = nullptr;
    }
    int refCount() const { return m_count.load(); }

private:
    ~AVCallbackImpl() override = default;

    std::atomic<int> m_count{1};
    std::recursive_mutex m_lock;
    T* m_owner;
    Method m_method;
};

// The owner's side: creates the completion object and, when it goes, detaches
// from it and drops its reference, so a completion that comes later calls
// nothing.
template <class T>
class AVCallbackDelegate
{
public:
    AVCallbackDelegate(T* owner, typename AVCallbackImpl<T>::Method method)
        : m_impl(new AVCallbackImpl<T>(owner, method))
    {
    }
    ~AVCallbackDelegate()
    {
        m_impl->Detach();
        m_impl->Release();
    }
    AVCallbackDelegate(const AVCallbackDelegate&) = delete;
    AVCallbackDelegate& operator=(const AVCallbackDelegate&) = delete;

    AVCallbackImpl<T>* get() const { return m_impl; }

private:
    AVCallbackImpl<T>* m_impl;
};

// What the context is started with.
struct StartParam
{
    int sdkAppId = 0;
    std::string accountType;
    std::string appIdAt3rd;
    std::string identifier;
    int engineCtrlType = 1;
};

// How a room is entered.
struct EnterParam
{
    uint32_t roomId = 0;
    uint64_t authBits = 0;
    std::string authBuffer;
    std::string controlRole;
    int audioCategory = 0;  // 1 a listener of the room's audio, 2 a speaker
    bool createRoom = true;
    int videoRecvMode = 1;   // 1: other members' video is received when asked for
    int screenRecvMode = 0;  // 0: likewise for screen video
};

class AVContext
{
public:
    // 0: the start runs and the callback gets its completion later (the
    // library holds a reference meanwhile); otherwise no completion follows.
    virtual int Start(const StartParam& param, AVCallback* callback) = 0;
    // Result at once; AV_ERR_ROOM_NOT_LEFT while a room is held.
    virtual int Stop() = 0;
    // Leaves any room, stops every thread of the context (pending completions
    // are dropped) and frees it. No call of the context's comes afterwards.
    virtual void Destroy() = 0;
    // 0: OnEnterRoomComplete follows on the delegate.
    virtual int EnterRoom(AVRoomMulti::Delegate* delegate, const EnterParam& param) = 0;
    // 0: the room's devices and videos are stopped now and OnRoomLeft follows.
    virtual int ExitRoom() = 0;
    // Null outside a room.
    virtual AVRoomMulti* GetRoom() = 0;
    virtual AVAudioCtrl* GetAudioCtrl() = 0;
    virtual AVVideoCtrl* GetVideoCtrl() = 0;
    virtual AVAudioDeviceMgr* GetAudioDeviceMgr() = 0;
    virtual AVVideoDeviceMgr* GetVideoDeviceMgr() = 0;

protected:
    virtual ~AVContext() = default;
};

}  // namespace av
}  // namespace tencent

// The frame record as the rest of the client names it.
typedef tencent::av::VideoFrame SdkVideoFrame;

// The library's exports, resolved by name after loading it.
extern "C" {
typedef const char* (*AVAPI_GetVersion_t)();
typedef tencent::av::AVContext* (*AVAPI_CreateContext_t)();
typedef void (*AVAPI_EnableCrashReport_t)(bool enable, bool upload);
}

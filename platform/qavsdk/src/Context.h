#pragma once
// The simulated AV context with its room, members, devices and video
// sources. One lock (the context's) guards every state below; nothing is
// called back while it is held: completions and notices are posted to the
// callback thread, frames come from the sources' own threads.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CallbackThread.h"
#include "FrameSource.h"
#include "SharedRoom.h"
#include "qavsdk/av_sdk.h"
#include "qavsdk/av_test.h"

namespace qav {

class Context;

class AudioDevice : public tencent::av::AVAudioDevice
{
public:
    AudioDevice(const std::string& id, const std::string& type, const std::string& name)
        : m_id(id), m_type(type), m_name(name)
    {
    }
    std::string GetId() const override { return m_id; }
    std::string GetType() const override { return m_type; }
    tencent::av::DeviceInfo GetInfo() const override;
    uint32_t GetVolume() const override { return m_volume.load(); }
    void SetVolume(uint32_t volume) override { m_volume.store(volume > 100 ? 100 : volume); }
    int SetSource(const std::string& playerPath, const std::string& mediaFile, int sourceType) override;

    const std::string m_id;
    const std::string m_type;
    const std::string m_name;
    std::atomic<bool> m_enabled{false};
    std::atomic<bool> m_present{true};
    std::atomic<uint32_t> m_volume{60};
};

class VideoDevice : public tencent::av::AVVideoDevice
{
public:
    VideoDevice(Context& context, const std::string& id, const std::string& type, const std::string& name);
    std::string GetId() const override { return m_id; }
    std::string GetType() const override { return m_type; }
    tencent::av::DeviceInfo GetInfo() const override;
    void SetPreviewParam(const std::string& name, int width, int height, int colorFormat) override;
    void SetPreviewCallback(tencent::av::VideoFrameRoutine routine, void* data) override;
    int SetScreenCapture(int left, int top, int right, int bottom, int fps) override;
    void GetScreenCapture(int& left, int& top, int& right, int& bottom, int& fps) const override;
    bool ChangeScreenCapture(int& left, int& top, int& right, int& bottom) override;

    // Hands a frame to the preview routine (on the source's thread).
    static void relay(tencent::av::VideoFrame* frame, void* device);
    bool isLocalScreen() const { return m_type == tencent::av::DEVICE_LOCAL_SCREEN; }
    bool isCamera() const { return m_type == tencent::av::DEVICE_TYPE_CAMERA; }

    Context& m_context;
    const std::string m_id;
    const std::string m_type;
    const std::string m_name;
    std::atomic<bool> m_enabled{false};
    std::atomic<bool> m_present{true};
    std::unique_ptr<FrameSource> m_source;  // the own camera and screen capture

    // Guarded by the context's lock.
    int m_left = 0, m_top = 0, m_right = 1920, m_bottom = 1080, m_fps = 10;

private:
    // The preview routine and its data, which every frame reads without a
    // lock (the members' streams share the remote device): a change, one at
    // a time under m_routineLock, makes the count odd while it writes them,
    // and a frame takes the pair it read between two equal even counts.
    std::mutex m_routineLock;
    std::atomic<unsigned> m_routineCount{0};
    std::atomic<tencent::av::VideoFrameRoutine> m_routine{nullptr};
    std::atomic<void*> m_routineData{nullptr};
};

class AudioDeviceMgr : public tencent::av::AVAudioDeviceMgr
{
public:
    explicit AudioDeviceMgr(Context& context) : m_context(context) {}
    int EnableDevice(const std::string& id, bool enable) override;
    int GetDeviceByType(const std::string& type, tencent::av::AVDevice*** devices) override;
    void SetDeviceOperationCallback(tencent::av::DeviceOperationRoutine routine, void* data) override;
    tencent::av::AVAudioDevice* GetDevice(const std::string& id) override;
    void SetDeviceDetectNotify(tencent::av::DeviceDetectRoutine routine, void* data) override;

    Context& m_context;
};

class VideoDeviceMgr : public tencent::av::AVVideoDeviceMgr
{
public:
    explicit VideoDeviceMgr(Context& context) : m_context(context) {}
    int EnableDevice(const std::string& id, bool enable) override;
    int GetDeviceByType(const std::string& type, tencent::av::AVDevice*** devices) override;
    void SetDeviceOperationCallback(tencent::av::DeviceOperationRoutine routine, void* data) override;
    tencent::av::AVVideoDevice* GetDevice(const std::string& id) override;

    Context& m_context;
};

class Endpoint : public tencent::av::AVEndpoint
{
public:
    Endpoint(Context& context, const std::string& id) : m_context(context), m_id(id) {}
    std::string GetId() const override { return m_id; }
    bool HasAudio() const override { return m_audio.load(); }
    bool HasCameraVideo() const override { return m_camera.load(); }
    bool HasScreenVideo() const override { return m_screen.load(); }
    bool MuteAudio(bool mute) override;

    Context& m_context;
    const std::string m_id;
    std::atomic<bool> m_audio{false};
    std::atomic<bool> m_camera{false};
    std::atomic<bool> m_screen{false};
    std::atomic<bool> m_muted{false};
    bool m_present = false;  // guarded by the context's lock
    // The size its screen is drawn at (0: the default); guarded likewise.
    uint32_t m_screenWidth = 0, m_screenHeight = 0;
};

class Room : public tencent::av::AVRoomMulti
{
public:
    explicit Room(Context& context) : m_context(context) {}
    uint32_t GetRoomId() override;
    tencent::av::AVEndpoint* GetEndpointById(const std::string& id) override;
    int RequestViewList(const std::vector<std::string>& ids, const std::vector<tencent::av::View>& views,
                        RequestViewListCompleteCallback callback, void* data) override;
    int ChangeAuthority(uint64_t bits, const std::string& authBuffer, ChangeAuthorityCallback callback,
                        void* data) override;
    bool GetRoomStat(tencent::av::RoomStat* stat) override;

    Context& m_context;
};

class AudioCtrl : public tencent::av::AVAudioCtrl
{
public:
    std::string GetQualityTips() override { return "audio: simulated"; }
};

class VideoCtrl : public tencent::av::AVVideoCtrl
{
public:
    std::string GetQualityTips() override { return "video: simulated"; }
};

class Context : public tencent::av::AVContext
{
public:
    Context();

    int Start(const tencent::av::StartParam& param, tencent::av::AVCallback* callback) override;
    int Stop() override;
    void Destroy() override;
    int EnterRoom(tencent::av::AVRoomMulti::Delegate* delegate,
                  const tencent::av::EnterParam& param) override;
    int ExitRoom() override;
    tencent::av::AVRoomMulti* GetRoom() override;
    tencent::av::AVAudioCtrl* GetAudioCtrl() override;
    tencent::av::AVVideoCtrl* GetVideoCtrl() override;
    tencent::av::AVAudioDeviceMgr* GetAudioDeviceMgr() override;
    tencent::av::AVVideoDeviceMgr* GetVideoDeviceMgr() override;

    // Test controls on the running context.
    void plug(const std::string& type, const tencent::av::TestDevice& device);
    void unplug(const std::string& id);
    void setMembers(const std::vector<tencent::av::TestMember>& members);
    void setMemberMedia(const std::string& id, int source, bool on);
    void sendMemberEvent(int event, const std::vector<std::string>& ids);
    // One step of the room script, for the room of that generation only.
    void scriptStep(uint64_t generation, const tencent::av::TestScriptStep& step);
    void drop(int code, const std::string& msg);
    uint64_t callbackThread() const { return m_dispatcher.threadId(); }
    // The running screen capture's rectangle; false while the screen is off.
    bool screenCapture(int& left, int& top, int& right, int& bottom);

    // For the objects of the context.
    enum RoomState { eNoRoom, eEntering, eInRoom, eLeaving };
    typedef std::pair<std::string, int> ViewKey;  // member, source

    int enableDevice(bool audio, const std::string& id, bool enable);
    int listDevices(bool audio, const std::string& type, tencent::av::AVDevice*** devices);
    tencent::av::AVDevice* findDevice(bool audio, const std::string& id);
    void setOperationRoutine(bool audio, tencent::av::DeviceOperationRoutine routine, void* data);
    void setDetectRoutine(tencent::av::DeviceDetectRoutine routine, void* data);
    int requestViews(const std::vector<std::string>& ids, const std::vector<tencent::av::View>& views,
                     tencent::av::AVRoomMulti::RequestViewListCompleteCallback callback, void* data);
    int changeAuthority(uint64_t bits, tencent::av::AVRoomMulti::ChangeAuthorityCallback callback,
                        void* data);
    bool roomStat(tencent::av::RoomStat* stat);
    uint32_t ownRoomId();
    Endpoint* endpoint(const std::string& id);
    bool inRoom();
    // Tells the other programs in the room what this member sends now.
    void publishOwn();

    std::mutex m_lock;

private:
    ~Context() override;
    void finish();  // Destroy's work
    void loadDevices();
    // The entry this member left in a shared room, to be taken out once the
    // context's lock is released.
    struct SharedExit
    {
        std::string folder;
        uint32_t room = 0;
        uint64_t stay = 0;  // the room generation that ended
    };
    // Caller holds m_lock: the room's sources are taken out (to be stopped
    // after the lock is released) and the devices are marked disabled.
    void leaveLocked(std::vector<FrameSource*>* stopping, std::vector<std::unique_ptr<FrameSource>>* ending,
                     SharedExit* exit);
    void withdrawShared(const SharedExit& exit);
    // Reads the other programs' members of the room of that generation,
    // tells what changed and comes again while the room is held.
    void pollShared(uint64_t generation);
    // pollShared again at the next change of the room of that generation.
    void watchShared(uint64_t generation);
    SharedMember ownLocked();
    void postOperation(bool audio, int operation, const std::string& id, int result);
    void postMemberEvent(int event, const std::vector<std::string>& ids);
    void applyViewsLocked(const std::set<ViewKey>& wanted, std::vector<std::unique_ptr<FrameSource>>* ending);
    void postRemoteDeviceChanges(size_t cameraBefore, size_t screenBefore);
    size_t viewCountLocked(int source) const;
    VideoDevice* videoDeviceLocked(const std::string& id);
    AudioDevice* audioDeviceLocked(const std::string& id);
    static void stopAll(const std::vector<FrameSource*>& stopping);

    standin::CallbackThread m_dispatcher;
    AudioDeviceMgr m_audioMgr;
    VideoDeviceMgr m_videoMgr;
    Room m_room;
    AudioCtrl m_audioCtrl;
    VideoCtrl m_videoCtrl;

    enum State { eIdle, eStarting, eStarted };
    State m_state = eIdle;
    RoomState m_roomState = eNoRoom;
    uint64_t m_roomGeneration = 0;
    uint64_t m_startGeneration = 0;
    std::string m_identifier;
    tencent::av::AVRoomMulti::Delegate* m_delegate = nullptr;
    tencent::av::EnterParam m_enter;
    uint64_t m_authBits = 0;

    std::vector<std::unique_ptr<AudioDevice>> m_audioDevices;  // removed ones stay (not present)
    std::vector<std::unique_ptr<VideoDevice>> m_videoDevices;
    tencent::av::DeviceOperationRoutine m_audioRoutine = nullptr;
    void* m_audioRoutineData = nullptr;
    tencent::av::DeviceOperationRoutine m_videoRoutine = nullptr;
    void* m_videoRoutineData = nullptr;
    tencent::av::DeviceDetectRoutine m_detectRoutine = nullptr;
    void* m_detectData = nullptr;

    std::map<std::string, std::unique_ptr<Endpoint>> m_endpoints;  // kept for the context's life
    std::set<ViewKey> m_views;
    std::map<ViewKey, std::unique_ptr<FrameSource>> m_viewSources;

    // The shared room ("" without one) and the other programs' members as
    // last read.
    std::string m_sharedFolder;
    std::map<std::string, SharedMember> m_shared;
    sharedroom::Watch m_sharedWatch;  // only on the dispatcher's thread
    // Taken before m_lock: entries are written and taken out in the order
    // the states were read.
    std::mutex m_publishLock;
};

}  // namespace qav

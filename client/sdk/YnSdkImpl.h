#pragma once
// The AV SDK wrapper: loads libqavsdk.so from the program folder, creates,
// starts, stops and releases the AV context, enters and leaves rooms as the
// room's delegate, changes the member's authority, asks for other members'
// video, mutes members, and opens, closes and lists the devices
// (YnSdkDevice.cpp). Room and device reports reach the listeners that the
// live room's media controller sets.
//
// Threads: requests come from the UI thread. Completions, notices, device
// reports and frames arrive on the SDK's threads and go straight to the
// handlers, listeners and frame receivers, which bring what concerns windows
// to the UI thread themselves. Every handler, listener and receiver sits in a
// slot: a cleared one is never called again, and clearing waits for a call in
// progress. The room objects (m_pRoom, the device managers) are atomic
// pointers; the objects stay valid until the context is released, which
// stops every SDK thread first.
#include <mycpp/noncopyable.h>
#include <qavsdk/av_sdk.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "YnCfg.h"
#include "YnSdkUtil.h"

// What a device open or close ended in.
struct _YnSdkDeviceOperation
{
    int device =
        0;  // kind: 0 mic, 1 speaker, 2 accompaniment, 5 camera, 6 remote camera, 8 screen, 9 remote screen
    int operation = 0;  // 1 opened, 2 closed
    std::string text;   // always empty
};

enum YnSdkDeviceKind {
    eSdkDeviceMic = 0,
    eSdkDevicePlayer = 1,
    eSdkDeviceAccompany = 2,
    eSdkDeviceCamera = 5,
    eSdkDeviceRemoteVideo = 6,
    eSdkDeviceLocalScreen = 8,
    eSdkDeviceRemoteScreen = 9,
};

// What the AV context is started with.
struct _YnSdkAvConfig
{
    int sdkAppId = 0;
    std::string accountType;
    std::string appIdText;
    std::string identifier;  // UTF-8
    int flag = 1;
};

// Preview parameters handed to a video device; the source kind stays here.
struct _YnSdkPreviewParam
{
    std::string text;
    int width = 0;
    int height = 0;
    int colorFormat = 8;
    int source = 1;
};

class CYnSdkImpl : public tencent::av::AVRoomMulti::Delegate, private mycpp::noncopyable
{
public:
    typedef std::function<void(int)> Handler;
    typedef std::function<void(int, const _YnSdkDeviceOperation&)> DeviceListener;
    typedef std::function<void(int, std::vector<std::string>&)> MemberListener;
    typedef std::function<void(int, bool, bool)> DetectListener;
    typedef void (*FrameReceiver)(SdkVideoFrame* frame, void* data);

    enum { kAudienceBits = 171 };

    // libraryPath: absolute path of the AV SDK library; empty for
    // libqavsdk.so in the program folder. Nothing else is ever loaded (no
    // search path, no current folder).
    explicit CYnSdkImpl(const std::wstring& libraryPath = std::wstring());
    ~CYnSdkImpl() override;

    // AVRoomMulti::Delegate
    void OnEnterRoomComplete(int result, const std::string& msg) override;
    void OnRoomLeft() override;
    void OnRoomDropped(int code, const std::string& msg) override;
    void OnMemberEvent(int event, std::vector<std::string> ids) override;
    void OnPrivilegeDiffNotify(int privilege) override;
    void OnSemiAutoRecvCameraVideo(std::vector<std::string>) override {}
    void OnRecvScreenVideoList(std::vector<std::string>) override {}
    void OnRecvMediaFileVideoList(std::vector<std::string>) override {}
    void OnCameraSettingNotify(int, int, int) override {}
    void OnRoomEvent(int32_t, int32_t) override {}
    // The room was left (either notice): listeners are told 0.
    virtual void OnExitRoomComplete(int result, const std::string& msg);

    // Context.
    bool isLoaded() const { return m_library != nullptr; }
    bool createContext();
    bool startContext(const _YnSdkAvConfig& config, const Handler& done);
    // done is called with the stop's result before this returns.
    void StopContext(const Handler& done);
    void releaseContext();
    bool hasContext() const { return m_pContext.load() != nullptr; }

    // Room.
    // `tag` names the object that binds a handler or listener (see
    // clearHandlersOf); null for none.
    //
    // Every entry and leave is answered to the one who asked for it. The
    // SDK's answer to an entry names no room, and a later entry may be
    // answered before an earlier one: while an entry is under way another is
    // refused (false; its done is never called), and whenRoomSettles tells
    // when the next may start. Every leave asked for while the room goes is
    // told when it has gone.
    //
    // An empty done keeps the handler given before (it gets the answer).
    bool enterRoom(uint32_t roomId, bool isPlayer, const Handler& done, const void* tag = nullptr);
    // A non-empty done becomes the exit listener m_exitRoomCallback as well.
    // A left room reports 0; an exit the SDK refuses at once reports its
    // code (the room is still held). Asked again while a leave is under way,
    // it waits for that leave. The listener is told of a leave that nobody
    // asked for (the room dropped) or that the SDK manager asked for, unless
    // its owner asked for the same leave itself.
    void exitRoom(const Handler& done, const void* tag = nullptr);
    // The SDK manager's own leave: done is told once (0 when left, the code
    // when refused) and the exit listener is told as well, not replaced.
    void exitRoomOnce(const Handler& done);
    // True while an entry or a leave is under way: `settled` is then told
    // (once, with 0) as soon as neither is any more. False when none is;
    // nothing is kept then.
    bool whenRoomSettles(const Handler& settled, const void* tag = nullptr);
    bool changeAuthority(uint64_t bits, const Handler& done, const void* tag = nullptr);
    bool requestViewList(const std::vector<std::string>& ids, const std::vector<tencent::av::View>& views,
                         const Handler& done, const void* tag = nullptr);
    bool muteAudio(const std::string& id, bool mute);
    bool hasRoom() const { return m_pRoom.load() != nullptr; }
    // The room's own number, 0 without a room.
    uint32_t roomId() const;

    void setAudioDeviceCallback(const DeviceListener& listener, const void* tag = nullptr)
    {
        m_audioDeviceListener.set(listener, tag);
    }
    void setVideoDeviceCallback(const DeviceListener& listener, const void* tag = nullptr)
    {
        m_videoDeviceListener.set(listener, tag);
    }
    void setMemberEventCallback(const MemberListener& listener, const void* tag = nullptr)
    {
        m_memberListener.set(listener, tag);
    }
    void setDeviceDetectCallback(const DetectListener& listener, const void* tag = nullptr)
    {
        m_detectListener.set(listener, tag);
    }
    // Clears every handler and listener that `tag` bound and is still
    // bound, and the frame receivers whose data is `tag`; what another
    // object bound since stays. Waits for a call in progress of what it
    // clears.
    void clearHandlersOf(const void* tag);
    // Returns once no frame that was being relayed when it was called is
    // still in a receiver. Called outside the receivers, as their changes
    // are: a receiver would wait for its own frame.
    void waitForFrames();
    // Frame receivers are changed outside their own calls: a receiver waits
    // for nothing the thread that changes it holds.
    void setLocalVideoCallback(FrameReceiver receiver, void* data);
    void setRemoteVideoCallback(FrameReceiver receiver, void* data);
    std::vector<tencent::av::View> getViewList() const;
    std::vector<std::string> getViewIdentifiers() const;

    // Devices (YnSdkDevice.cpp).
    bool openMic(const std::string& id);
    bool openPlayer(const std::string& id);
    void closeMic();
    void closePlayer();
    bool getMicList(std::vector<_YnSdkDevice>& out);
    bool getPlayerList(std::vector<_YnSdkDevice>& out);
    bool getCameraList(std::vector<_YnSdkDevice>& out);
    bool startAccompany(const std::string& a, const std::string& b);
    void stopAccompany();
    void setAccompanyVolume(uint32_t volume);
    uint32_t getAccompanyVolume();
    bool openCamera(const std::string& id);
    void closeCamera();
    bool openScreenShareSend(int left, int top, int right, int bottom, int fps);
    void getScreenShareSize(int& left, int& top, int& right, int& bottom, int& fps);
    bool changeScreenShareSize(int left, int top, int right, int bottom);
    void closeScreenShareSend();
    std::string getMicId() const;
    std::string getPlayerId() const;
    std::string getCameraId() const;

    // The exit listener; the live room's media controller assigns it too.
    CYnSdkSlot<void(int)> m_exitRoomCallback;

    std::atomic<tencent::av::AVContext*> m_pContext{nullptr};
    std::atomic<tencent::av::AVRoomMulti*> m_pRoom{nullptr};
    std::atomic<tencent::av::AVAudioCtrl*> m_pAudioCtrl{nullptr};
    std::atomic<tencent::av::AVVideoCtrl*> m_pVideoCtrl{nullptr};
    std::atomic<tencent::av::AVAudioDeviceMgr*> m_pAudioDeviceMgr{nullptr};
    std::atomic<tencent::av::AVVideoDeviceMgr*> m_pVideoDeviceMgr{nullptr};

private:
    // A frame receiver that the streams' threads call side by side, without a
    // lock: each frame counts itself in for the generation it read, and a
    // change writes the other generation's pair, moves the generation on and
    // waits until every frame of the old one has left its receiver.
    //
    // A frame writes nothing that another stream's thread reads: the counts
    // are kept in stripes on cache lines of their own, a thread counting in
    // its own stripe, and the generation and the pairs, which every frame
    // reads and only a change writes, sit on a line of their own too.
    struct FrameSlot
    {
        static constexpr unsigned kStripes = 8;
        static constexpr size_t kLine = 64;
        struct Pair
        {
            FrameReceiver receiver = nullptr;
            void* data = nullptr;
        };
        // The frames in the receiver by generation parity, of the threads
        // whose stripe this is.
        struct alignas(kLine) Stripe
        {
            std::atomic<unsigned> inReceiver[2] = {{0}, {0}};
        };

        alignas(kLine) std::atomic<unsigned> generation{0};
        Pair pairs[2];                         // by generation parity
        alignas(kLine) std::mutex changeLock;  // one change at a time
        Stripe stripes[kStripes];

        // Calls the receiver of the current generation.
        void relay(SdkVideoFrame* frame);
        // Replaces the pair whose data is `onlyData` (any pair when null);
        // returns once no frame is in the old receiver.
        void change(FrameReceiver receiver, void* data, const void* onlyData = nullptr);
        // Returns once no frame that is in the receiver now is still there.
        void waitForFrames();

    private:
        // Under changeLock: `next` becomes the pair of generation g + 1.
        void moveOn(unsigned g, const Pair& next);
        // The calling thread's stripe: threads take the stripes in turn as
        // they first relay a frame.
        static unsigned stripeOfThisThread();
    };

    typedef CYnSdkSlot<void(int)> Slot;
    typedef std::shared_ptr<Slot> SlotPtr;
    // An entry sent and not answered yet; without a slot it reports to the
    // stored enter-room handler.
    struct PendingEntry
    {
        SlotPtr slot;
    };

    void OnStartContextComplete(int result, const std::string& msg);
    void resetRoom();
    static SlotPtr makeSlot(const Handler& handler, const void* tag);
    // Tells the waiters once no entry and no leave is under way.
    void settle();
    bool listDevices(bool audio, const char* type, std::vector<_YnSdkDevice>& out);
    static void OnAudioDeviceOperationCallback(tencent::av::AVDeviceMgr* mgr, int operation,
                                               const std::string& id, int result, void* data);
    static void OnVideoDeviceOperationCallback(tencent::av::AVDeviceMgr* mgr, int operation,
                                               const std::string& id, int result, void* data);
    static void OnAudioDeviceDetectNotify(tencent::av::AVDeviceMgr* mgr, const tencent::av::DeviceInfo& info,
                                          bool* answer, void* data);
    static void OnChangeCompleteCallback(int result, const std::string& msg, void* data);
    static void OnRequestViewListCompleteCallback(const std::vector<std::string>& ids,
                                                  const std::vector<tencent::av::View>& views, int result,
                                                  const std::string& msg, void* data);
    static void onLocalFrame(SdkVideoFrame* frame, void* data);
    static void onRemoteFrame(SdkVideoFrame* frame, void* data);
    static void relay(FrameSlot& slot, SdkVideoFrame* frame);
    static void setReceiver(FrameSlot& slot, FrameReceiver receiver, void* data);

    CYnSdkSlot<void(int)> m_enterRoomHandler;
    CYnSdkSlot<void(int)> m_authorityHandler;
    CYnSdkSlot<void(int)> m_viewHandler;
    CYnSdkSlot<void(int, const _YnSdkDeviceOperation&)> m_audioDeviceListener;
    CYnSdkSlot<void(int, const _YnSdkDeviceOperation&)> m_videoDeviceListener;
    CYnSdkSlot<void(int, std::vector<std::string>&)> m_memberListener;
    CYnSdkSlot<void(int, bool, bool)> m_detectListener;
    CYnSdkSlot<void(int)> m_startHandler;
    FrameSlot m_localFrames;
    FrameSlot m_remoteFrames;

    // The requests under way. Held while an entry or exit is sent, so that
    // its answer (on the SDK's thread) finds it queued.
    std::mutex m_roomLock;
    std::deque<PendingEntry> m_entries;  // sent and not answered: one at most
    std::vector<SlotPtr> m_exits;        // leaves asked for, waiting for the room to go
    std::vector<Handler> m_exitOnce;     // the SDK manager's own leaves waiting for the room to go
    bool m_leaving = false;              // the SDK took an exit and has not reported the room left
    std::vector<SlotPtr> m_settleWaiters;

    tencent::av::AVCallbackDelegate<CYnSdkImpl> m_callback;

    mutable std::mutex m_stateLock;  // the device ids and the view lists
    std::string m_micId;
    std::string m_playerId;
    std::string m_cameraId;
    std::vector<tencent::av::View> m_viewList;
    std::vector<std::string> m_viewIdentifiers;

    _YnSdkPreviewParam m_localCameraParam;
    _YnSdkPreviewParam m_localScreenParam;
    _YnSdkPreviewParam m_remoteScreenParam;
    _YnSdkPreviewParam m_remoteCameraParam;

    void* m_library = nullptr;
    AVAPI_GetVersion_t m_getVersion = nullptr;
    AVAPI_CreateContext_t m_createContext = nullptr;
    AVAPI_EnableCrashReport_t m_enableCrashReport = nullptr;
};

/*
 * Runs the simulated context: calls are checked against the start and room state, and most answers
 * follow as jobs on one dispatcher. m_lock guards the state and is released before a caller's
 * routine runs or a frame source is stopped. Jobs tied to a start or to a stay in a room carry its
 * generation, so a late one sees that its time is over. Own devices are published to a shared
 * folder, and pollShared turns the other programs' entries into member events. Start must complete
 * before EnterRoom, and Stop is refused until the room is left.
 */
#include "Context.h"

#include <algorithm>
#include <thread>

#include "Script.h"

using namespace tencent::av;

namespace qav {

namespace {

// The smallest side a capture may have once it is clamped. The number is even, so rounding an
// accepted side down to an even one cannot take it below the limit: 17 becomes 16.
const int kMinCapture = 16;
// How often the shared room is read where its changes cannot be watched: a
// member's change shows within it.
const int kSharedPollMs = 300;

// A completion object held while its completion is pending: the reference is
// dropped when the job has run or was dropped unrun.
std::shared_ptr<AVCallback> hold(AVCallback* callback)
{
    // The reference is taken before the job is posted, so the caller may drop its own as soon as
    // Start has returned.
    callback->AddRef();
    return std::shared_ptr<AVCallback>(callback, [](AVCallback* c) { c->Release(); });
}

bool isAudioType(const std::string& type)
{
    return type == DEVICE_TYPE_MIC || type == DEVICE_TYPE_PLAYER;
}

// The rectangle kept on the desktop (the test's screen area) with even
// sides; false when nothing usable is left.
bool adjustCapture(int& left, int& top, int& right, int& bottom)
{
    // Edges are clamped one by one, so a rectangle wholly off the desktop collapses to nothing and
    // is refused, as are swapped edges. On a 1920x1080 desktop at 0,0 the edges -10, 0, 101, 50
    // become 0, 0, 100, 50: the width 101 loses its last column. The arguments may have been
    // changed even when the result is false.
    const Script::Area a = Script::get().screenArea();
    left = std::max(a.left, std::min(left, a.right));
    top = std::max(a.top, std::min(top, a.bottom));
    right = std::max(a.left, std::min(right, a.right));
    bottom = std::max(a.top, std::min(bottom, a.bottom));
    if (right - left < kMinCapture || bottom - top < kMinCapture) return false;
    right = left + ((right - left) & ~1);
    bottom = top + ((bottom - top) & ~1);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Devices

DeviceInfo AudioDevice::GetInfo() const
{
    DeviceInfo info;
    // The accompaniment counts as capture, like a microphone; enableDevice likewise asks for the
    // right to send audio before it turns either on.
    info.flow = m_type == DEVICE_TYPE_PLAYER ? 0 : 1;
    info.id = m_id;
    info.name = m_name;
    info.inUse = m_enabled.load();
    info.present = m_present.load();
    return info;
}

int AudioDevice::SetSource(const std::string& playerPath, const std::string& mediaFile, int sourceType)
{
    Script::get().record("SetSource " + playerPath + "|" + mediaFile + "|" + std::to_string(sourceType));
    return m_type == DEVICE_ACCOMPANY ? AV_OK : AV_ERR_INVALID_ARGUMENT;
}

// A camera and the local screen own a frame source. The two remote devices get none: they are the
// point through which the view sources deliver, and the null m_source is how enableDevice
// recognises that they cannot be switched by hand.
VideoDevice::VideoDevice(Context& context, const std::string& id, const std::string& type,
                         const std::string& name)
    : m_context(context), m_id(id), m_type(type), m_name(name)
{
    if (isCamera()) {
        m_source = std::make_unique<FrameSource>("qav-camera", VIDEO_SRC_CAMERA, std::string());
        m_source->configure(640, 360, 15);
    } else if (isLocalScreen()) {
        m_source = std::make_unique<FrameSource>("qav-screen", VIDEO_SRC_SCREEN, std::string());
        const Script::Area a = Script::get().screenArea();
        m_left = a.left;
        m_top = a.top;
        m_right = a.right;
        m_bottom = a.bottom;
        m_source->configure(static_cast<uint32_t>(a.right - a.left), static_cast<uint32_t>(a.bottom - a.top),
                            m_fps);
    }
}

DeviceInfo VideoDevice::GetInfo() const
{
    DeviceInfo info;
    info.flow = 2;
    info.id = m_id;
    info.name = m_name;
    info.inUse = m_enabled.load();
    info.present = m_present.load();
    return info;
}

// The values reach the call record and nothing else, so the frames keep the size their source was
// configured with.
void VideoDevice::SetPreviewParam(const std::string& name, int width, int height, int colorFormat)
{
    Script::get().record("SetPreviewParam " + m_id + " '" + name + "' " + std::to_string(width) + " " +
                         std::to_string(height) + " " + std::to_string(colorFormat));
}

// Swaps routine and data as one pair without making the frame threads take a lock. The count is
// odd while the pair is being written and even when it is whole: from 4 it goes to 5, both stores
// follow, then it becomes 6. The mutex keeps two writers from working on the same count.
void VideoDevice::SetPreviewCallback(VideoFrameRoutine routine, void* data)
{
    std::lock_guard<std::mutex> guard(m_routineLock);
    const unsigned count = m_routineCount.load(std::memory_order_relaxed);
    m_routineCount.store(count + 1, std::memory_order_relaxed);
    // Keeps the odd count ahead of the two stores: a reader that picks up a new routine or new
    // data then also finds the count moved and tries again.
    std::atomic_thread_fence(std::memory_order_release);
    m_routine.store(routine, std::memory_order_relaxed);
    m_routineData.store(data, std::memory_order_relaxed);
    m_routineCount.store(count + 2, std::memory_order_release);
}

// Runs on the thread of the source that was started with this device. Several members' view
// sources may share one remote device, so this can run on several threads at once, and the routine
// tells the members apart by the frame's identifier.
void VideoDevice::relay(VideoFrame* frame, void* device)
{
    auto* self = static_cast<VideoDevice*>(device);
    VideoFrameRoutine routine;
    void* data;
    for (;;) {
        const unsigned count = self->m_routineCount.load(std::memory_order_acquire);
        if (count & 1) {
            std::this_thread::yield();  // a change is writing the pair
            continue;
        }
        routine = self->m_routine.load(std::memory_order_relaxed);
        data = self->m_routineData.load(std::memory_order_relaxed);
        // Keeps the second look at the count behind the two loads. If it was 4 before and is 6
        // now, the pair may be half old and half new and is read again; a mixed pair would hand
        // one owner's data to another owner's routine.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (self->m_routineCount.load(std::memory_order_relaxed) == count) break;
    }
    if (routine) routine(frame, data);
}

// The edges are copies, so the caller doesn't see the adjustment here and reads it back with
// GetScreenCapture. A refusal, scripted or for an unusable rectangle, leaves the old capture in
// place. The rate is clamped instead of refused: 0 becomes 1 and 60 becomes 30.
int VideoDevice::SetScreenCapture(int left, int top, int right, int bottom, int fps)
{
    Script::get().record("SetScreenCapture " + std::to_string(left) + " " + std::to_string(top) + " " +
                         std::to_string(right) + " " + std::to_string(bottom) + " " + std::to_string(fps));
    if (!isLocalScreen()) return AV_ERR_INVALID_ARGUMENT;
    int scripted = 0;
    if (Script::get().answer("SetScreenCapture", &scripted) && scripted != 0) return scripted;
    if (!adjustCapture(left, top, right, bottom)) return AV_ERR_INVALID_ARGUMENT;
    fps = std::max(1, std::min(fps, 30));
    {
        // The rectangle and the source's frame size change under one lock, so two callers cannot
        // leave the size of one with the edges of the other.
        std::lock_guard<std::mutex> guard(m_context.m_lock);
        m_left = left;
        m_top = top;
        m_right = right;
        m_bottom = bottom;
        m_fps = fps;
        m_source->configure(static_cast<uint32_t>(right - left), static_cast<uint32_t>(bottom - top), fps);
    }
    // Called after the lock is released, because publishOwn takes m_lock itself. Other programs
    // need the new size to draw this member's screen.
    m_context.publishOwn();
    return AV_OK;
}

void VideoDevice::GetScreenCapture(int& left, int& top, int& right, int& bottom, int& fps) const
{
    // For a device other than the local screen the arguments keep the values the caller put in
    // them.
    if (!m_source || m_type != DEVICE_LOCAL_SCREEN) return;
    std::lock_guard<std::mutex> guard(m_context.m_lock);
    left = m_left;
    top = m_top;
    right = m_right;
    bottom = m_bottom;
    fps = m_fps;
}

bool VideoDevice::ChangeScreenCapture(int& left, int& top, int& right, int& bottom)
{
    Script::get().record("ChangeScreenCapture " + std::to_string(left) + " " + std::to_string(top) + " " +
                         std::to_string(right) + " " + std::to_string(bottom));
    if (!isLocalScreen()) return false;
    // Works on copies, since adjustCapture may alter its arguments before it refuses; the caller's
    // edges are overwritten only after success. The rate stays as it was.
    int l = left, t = top, r = right, b = bottom;
    if (!adjustCapture(l, t, r, b)) return false;
    {
        std::lock_guard<std::mutex> guard(m_context.m_lock);
        m_left = l;
        m_top = t;
        m_right = r;
        m_bottom = b;
        m_source->configure(static_cast<uint32_t>(r - l), static_cast<uint32_t>(b - t), m_fps);
    }
    m_context.publishOwn();
    left = l;
    top = t;
    right = r;
    bottom = b;
    return true;
}

// The managers only forward. The flag picks the audio or the video side of the context, so both
// kinds of device go through the same checks and the same lock.
int AudioDeviceMgr::EnableDevice(const std::string& id, bool enable)
{
    return m_context.enableDevice(true, id, enable);
}
int AudioDeviceMgr::GetDeviceByType(const std::string& type, AVDevice*** devices)
{
    return m_context.listDevices(true, type, devices);
}
void AudioDeviceMgr::SetDeviceOperationCallback(DeviceOperationRoutine routine, void* data)
{
    m_context.setOperationRoutine(true, routine, data);
}
AVAudioDevice* AudioDeviceMgr::GetDevice(const std::string& id)
{
    // The cast holds because findDevice with true searches the audio list alone; a null result
    // stays null. The video manager relies on the same rule with false.
    return static_cast<AudioDevice*>(m_context.findDevice(true, id));
}
void AudioDeviceMgr::SetDeviceDetectNotify(DeviceDetectRoutine routine, void* data)
{
    m_context.setDetectRoutine(routine, data);
}

int VideoDeviceMgr::EnableDevice(const std::string& id, bool enable)
{
    return m_context.enableDevice(false, id, enable);
}
int VideoDeviceMgr::GetDeviceByType(const std::string& type, AVDevice*** devices)
{
    return m_context.listDevices(false, type, devices);
}
void VideoDeviceMgr::SetDeviceOperationCallback(DeviceOperationRoutine routine, void* data)
{
    m_context.setOperationRoutine(false, routine, data);
}
AVVideoDevice* VideoDeviceMgr::GetDevice(const std::string& id)
{
    return static_cast<VideoDevice*>(m_context.findDevice(false, id));
}

// Muting sends nothing to the member: it sets a flag that roomStat reads, which then leaves the
// member's 32 kbps of audio out of the received rate. The answer is false outside a room or when a
// non-zero result is scripted.
bool Endpoint::MuteAudio(bool mute)
{
    Script::get().record("MuteAudio " + m_id + " " + (mute ? "1" : "0"));
    int scripted = 0;
    if (Script::get().answer("MuteAudio", &scripted) && scripted != 0) return false;
    if (!m_context.inRoom()) return false;
    m_muted.store(mute);
    return true;
}

uint32_t Room::GetRoomId()
{
    return m_context.ownRoomId();
}
AVEndpoint* Room::GetEndpointById(const std::string& id)
{
    return m_context.endpoint(id);
}
int Room::RequestViewList(const std::vector<std::string>& ids, const std::vector<View>& views,
                          RequestViewListCompleteCallback callback, void* data)
{
    return m_context.requestViews(ids, views, callback, data);
}
int Room::ChangeAuthority(uint64_t bits, const std::string&, ChangeAuthorityCallback callback, void* data)
{
    return m_context.changeAuthority(bits, callback, data);
}
bool Room::GetRoomStat(RoomStat* stat)
{
    return m_context.roomStat(stat);
}

// ---------------------------------------------------------------------------
// Context

Context::Context() : m_dispatcher("qav-callback"), m_audioMgr(*this), m_videoMgr(*this), m_room(*this)
{
    // The devices are in place before the context is made known to Script, since from then on a
    // test control may reach it and plug, unplug or list devices.
    loadDevices();
    Script::get().addContext(this);
}

Context::~Context() = default;

// Microphones, speakers and cameras come from the test's lists, which may be empty. The
// accompaniment, the local screen and the two remote devices are added whatever the lists say, and
// unplug leaves them alone.
void Context::loadDevices()
{
    Script& script = Script::get();
    for (const char* type : {DEVICE_TYPE_MIC, DEVICE_TYPE_PLAYER}) {
        for (const auto& d : script.devices(type))
            m_audioDevices.push_back(std::make_unique<AudioDevice>(d.id, type, d.name));
    }
    m_audioDevices.push_back(std::make_unique<AudioDevice>(DEVICE_ACCOMPANY, DEVICE_ACCOMPANY, "系统声音"));
    for (const auto& d : script.devices(DEVICE_TYPE_CAMERA))
        m_videoDevices.push_back(std::make_unique<VideoDevice>(*this, d.id, DEVICE_TYPE_CAMERA, d.name));
    m_videoDevices.push_back(
        std::make_unique<VideoDevice>(*this, DEVICE_LOCAL_SCREEN, DEVICE_LOCAL_SCREEN, "屏幕 1920x1080"));
    m_videoDevices.push_back(
        std::make_unique<VideoDevice>(*this, DEVICE_REMOTE_VIDEO, DEVICE_REMOTE_VIDEO, "remote camera"));
    m_videoDevices.push_back(
        std::make_unique<VideoDevice>(*this, DEVICE_REMOTE_SCREEN, DEVICE_REMOTE_SCREEN, "remote screen"));
}

// Only a missing callback is refused at once. Other refusals also return 0 and reach the caller as
// the result of the completion, so a caller has to wait for that to know whether the context runs.
int Context::Start(const StartParam& param, AVCallback* callback)
{
    Script& script = Script::get();
    script.record("Start appid=" + std::to_string(param.sdkAppId) + " type=" + param.accountType +
                  " app=" + param.appIdAt3rd + " id=" + param.identifier +
                  " ctrl=" + std::to_string(param.engineCtrlType));
    if (!callback) return AV_ERR_INVALID_ARGUMENT;
    int result = AV_OK;
    uint64_t generation;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_state != eIdle) {
            result = AV_ERR_REPEATED;
        } else if (param.sdkAppId <= 0 || param.identifier.empty() || param.accountType.empty()) {
            result = AV_ERR_INVALID_ARGUMENT;
        } else {
            m_state = eStarting;
            m_identifier = param.identifier;
        }
        // Only an accepted start counts: a refused one leaves the start under
        // way to complete as it would have.
        generation = result == AV_OK ? ++m_startGeneration : 0;
    }
    int scripted = 0;
    const bool isScripted = script.answer("Start", &scripted);
    auto held = hold(callback);
    m_dispatcher.post(script.delay("Start", 10), [this, held, result, isScripted, scripted, generation] {
        int r = result;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // Tells whether this job belongs to the start now under way. If a start got generation
            // 5, Stop made it 6 and a new start took 7, the first job finds 7, reports
            // AV_ERR_FAILED and leaves eStarting alone for the job that owns it.
            const bool mine = generation != 0 && m_state == eStarting && m_startGeneration == generation;
            if (r == AV_OK && !mine) r = AV_ERR_FAILED;  // stopped while starting
            // A scripted result replaces success only; a start refused for its own reasons keeps
            // its own error.
            if (isScripted && r == AV_OK) r = scripted;
            if (mine) m_state = r == AV_OK ? eStarted : eIdle;
        }
        // Called without m_lock, so the callback may go straight on to EnterRoom, which takes that
        // lock. The new state is already set by then.
        held->OnComplete(r, r == AV_OK ? std::string() : "start failed: " + std::to_string(r));
    });
    return AV_OK;
}

int Context::Stop()
{
    Script& script = Script::get();
    script.record("Stop");
    int scripted = 0;
    if (script.answer("Stop", &scripted)) return scripted;
    std::lock_guard<std::mutex> guard(m_lock);
    // This also refuses while the room is being left: the state stays eLeaving until the job that
    // ExitRoom posted has run.
    if (m_roomState != eNoRoom) return AV_ERR_ROOM_NOT_LEFT;
    m_state = eIdle;
    // Outdates a start still under way, whose completion then reports failure instead of setting
    // the context to started.
    ++m_startGeneration;
    return AV_OK;
}

void Context::Destroy()
{
    Script::get().record("Destroy");
    if (m_dispatcher.onThread()) {
        // Destroyed from one of its own completions: the callback thread
        // cannot wait for itself, so another thread finishes the job.
        std::thread([this] { finish(); }).detach();
        return;
    }
    finish();
}

// Ends the context in an order that leaves nobody holding a dead pointer: out of Script's reach
// first, then out of the room, then the frame sources, then the dispatcher, whose jobs capture
// this, and the object itself last.
void Context::finish()
{
    Script::get().removeContext(this);
    std::vector<FrameSource*> stopping;
    std::vector<std::unique_ptr<FrameSource>> ending;
    SharedExit exit;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        leaveLocked(&stopping, &ending, &exit);
        m_state = eIdle;
        // A job that looks for the delegate from here on finds none, so the owner is no longer
        // told of the room.
        m_delegate = nullptr;
    }
    withdrawShared(exit);
    stopAll(stopping);
    ending.clear();
    m_dispatcher.stop();
    delete this;
}

// leaveLocked also collects the sources of devices that were not enabled, so stop() has to cope
// with a source that isn't running. Call this without m_lock: a frame routine that is inside a
// call to the context can then still finish.
void Context::stopAll(const std::vector<FrameSource*>& stopping)
{
    for (FrameSource* s : stopping) s->stop();
}

// Ends the stay in memory while the caller holds m_lock and hands back what has to be done without
// it: sources to stop, view sources to destroy and the shared entry to withdraw. The callers
// finish that work right after releasing the lock.
void Context::leaveLocked(std::vector<FrameSource*>* stopping,
                          std::vector<std::unique_ptr<FrameSource>>* ending, SharedExit* exit)
{
    // The exit record is filled before the folder is cleared and the generation raised below, as
    // both are needed to withdraw the entry and end its watch. While still entering there is no
    // entry yet, so the record stays empty.
    if (m_roomState == eInRoom && !m_sharedFolder.empty()) {
        exit->folder = m_sharedFolder;
        exit->room = m_enter.roomId;
        exit->stay = m_roomGeneration;
    }
    m_sharedFolder.clear();
    m_shared.clear();
    for (auto& d : m_videoDevices) {
        d->m_enabled.store(false);
        if (d->m_source) stopping->push_back(d->m_source.get());
    }
    for (auto& d : m_audioDevices) d->m_enabled.store(false);
    for (auto& v : m_viewSources) ending->push_back(std::move(v.second));
    m_viewSources.clear();
    m_views.clear();
    // Members are marked absent, not erased: an endpoint pointer the caller still holds stays
    // valid, and a member who comes back gets the same object.
    for (auto& e : m_endpoints) e.second->m_present = false;
    m_roomState = eNoRoom;
    // Outdates what was posted for this stay: a pending entry, member events, timeline steps and
    // the shared poll compare their number with this one.
    ++m_roomGeneration;
}

// As with Start, a refusal is mostly told later: apart from a missing delegate the call returns 0,
// and OnEnterRoomComplete brings the error. The room counts as entered only when the posted job
// has run, so GetRoom gives null until then.
int Context::EnterRoom(AVRoomMulti::Delegate* delegate, const EnterParam& param)
{
    Script& script = Script::get();
    script.record(
        "EnterRoom room=" + std::to_string(param.roomId) + " auth=" + std::to_string(param.authBits) +
        " buffer='" + param.authBuffer + "' role='" + param.controlRole +
        "' category=" + std::to_string(param.audioCategory) + " create=" + (param.createRoom ? "1" : "0") +
        " video=" + std::to_string(param.videoRecvMode) + " screen=" + std::to_string(param.screenRecvMode));
    if (!delegate) return AV_ERR_INVALID_ARGUMENT;
    int result = AV_OK;
    uint64_t generation;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Stored before the checks, because a refused call is answered on the delegate too.
        m_delegate = delegate;
        if (m_state != eStarted)
            result = AV_ERR_CONTEXT_NOT_STARTED;
        else if (m_roomState != eNoRoom)
            result = AV_ERR_REPEATED;
        else {
            m_roomState = eEntering;
            m_enter = param;
        }
        // Generation 0 marks a refused call. Its job reports the error but is never taken for the
        // owner of an entry that another call has under way.
        generation = result == AV_OK ? ++m_roomGeneration : 0;
    }
    int scripted = 0;
    const bool isScripted = script.answer("EnterRoom", &scripted);
    const std::string shared = result == AV_OK ? sharedroom::folder() : std::string();
    m_dispatcher.post(script.delay("EnterRoom", 20), [this, result, generation, isScripted, scripted,
                                                      shared] {
        int r = result;
        AVRoomMulti::Delegate* d;
        std::vector<TestMember> members;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            d = m_delegate;
            const bool mine = generation != 0 && m_roomState == eEntering && m_roomGeneration == generation;
            if (r == AV_OK && !mine) r = AV_ERR_FAILED;  // left or dropped before it was entered
            if (isScripted && r == AV_OK) r = scripted;
            if (mine) {
                if (r == AV_OK) {
                    m_roomState = eInRoom;
                    m_authBits = m_enter.authBits;
                    // Without a usable id the folder stays empty. publishOwn and pollShared then
                    // do nothing, and the room has no members but those set by the test.
                    if (sharedroom::usableId(m_identifier)) m_sharedFolder = shared;
                    members = Script::get().members();
                    for (const auto& m : members) {
                        // The members are complete in m_endpoints before the delegate hears of the
                        // entry, so a handler can look one up before its enter event arrives.
                        auto& e = m_endpoints[m.id];
                        if (!e) e = std::make_unique<Endpoint>(*this, m.id);
                        e->m_present = true;
                        e->m_audio = m.audio;
                        e->m_camera = m.camera;
                        e->m_screen = m.screen;
                    }
                } else {
                    m_roomState = eNoRoom;
                    // The failed entry gives up its number as well, so nothing can match it later.
                    ++m_roomGeneration;
                }
            }
        }
        // Told first and without the lock. If the handler leaves the room right here, the calls
        // below see the changed state or generation and come to nothing.
        if (d) d->OnEnterRoomComplete(r, r == AV_OK ? std::string() : "enter failed: " + std::to_string(r));
        if (r != AV_OK) return;
        // The own entry is written before the others are read. pollShared may run directly here
        // because this job is already on the dispatcher's thread, which owns the watch.
        publishOwn();
        pollShared(generation);
        // The room's timeline runs from the entry on.
        for (const auto& step : Script::get().roomScript())
            m_dispatcher.post(step.atMs, [this, generation, step] { scriptStep(generation, step); });
        if (members.empty()) return;
        std::vector<std::string> all, audio, camera, screen;
        for (const auto& m : members) {
            all.push_back(m.id);
            if (m.audio) audio.push_back(m.id);
            if (m.camera) camera.push_back(m.id);
            if (m.screen) screen.push_back(m.id);
        }
        // The entry of the members is posted ahead of their media, and a kind of media that nobody
        // has on gets no event.
        postMemberEvent(MEMBER_EVENT_ENTER, all);
        if (!camera.empty()) postMemberEvent(MEMBER_EVENT_HAS_CAMERA, camera);
        if (!audio.empty()) postMemberEvent(MEMBER_EVENT_HAS_AUDIO, audio);
        if (!screen.empty()) postMemberEvent(MEMBER_EVENT_HAS_SCREEN, screen);
    });
    return AV_OK;
}

// Leaving has two halves: devices, videos and the shared entry end before the call returns, while
// OnRoomLeft follows from a job. An entry still under way may be left too; its own completion then
// reports failure.
int Context::ExitRoom()
{
    Script& script = Script::get();
    script.record("ExitRoom");
    int scripted = 0;
    if (script.answer("ExitRoom", &scripted) && scripted != 0) return scripted;
    std::vector<FrameSource*> stopping;
    std::vector<std::unique_ptr<FrameSource>> ending;
    SharedExit exit;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_roomState == eNoRoom || m_roomState == eLeaving) return AV_ERR_NOT_IN_ROOM;
        leaveLocked(&stopping, &ending, &exit);
        // Overrides the eNoRoom that leaveLocked has set. While it stands, EnterRoom is refused as
        // repeated and Stop with AV_ERR_ROOM_NOT_LEFT.
        m_roomState = eLeaving;
    }
    withdrawShared(exit);
    stopAll(stopping);
    ending.clear();
    m_dispatcher.post(script.delay("ExitRoom", 5), [this] {
        AVRoomMulti::Delegate* d;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_roomState != eLeaving) return;
            // The state is free before the delegate is told, so a handler of OnRoomLeft may enter
            // the next room or stop the context at once.
            m_roomState = eNoRoom;
            d = m_delegate;
        }
        if (d) d->OnRoomLeft();
    });
    return AV_OK;
}

// The service's side of leaving. Unlike ExitRoom there is no leaving state: the room is gone at
// once and only the notice is delayed, so a new EnterRoom can be accepted before OnRoomDropped
// arrives. Outside a room it does nothing.
void Context::drop(int code, const std::string& msg)
{
    std::vector<FrameSource*> stopping;
    std::vector<std::unique_ptr<FrameSource>> ending;
    SharedExit exit;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_roomState != eInRoom && m_roomState != eEntering) return;
        leaveLocked(&stopping, &ending, &exit);
    }
    withdrawShared(exit);
    stopAll(stopping);
    ending.clear();
    m_dispatcher.post(Script::get().delay("Event", 2), [this, code, msg] {
        AVRoomMulti::Delegate* d;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            d = m_delegate;
        }
        if (d) d->OnRoomDropped(code, msg);
    });
}

// The same Room object serves one stay after another, so a pointer kept from an earlier room acts
// on whichever room the context is in now.
AVRoomMulti* Context::GetRoom()
{
    if (Script::get().isMissing("room")) return nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    return m_roomState == eInRoom ? &m_room : nullptr;
}

AVAudioCtrl* Context::GetAudioCtrl()
{
    if (Script::get().isMissing("audioCtrl")) return nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    return m_state == eStarted ? &m_audioCtrl : nullptr;
}

AVVideoCtrl* Context::GetVideoCtrl()
{
    if (Script::get().isMissing("videoCtrl")) return nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    return m_state == eStarted ? &m_videoCtrl : nullptr;
}

// The device managers are handed out only inside a room, whereas the audio and video controls
// above need just a started context.
AVAudioDeviceMgr* Context::GetAudioDeviceMgr()
{
    if (Script::get().isMissing("audioDeviceMgr")) return nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    return m_roomState == eInRoom ? &m_audioMgr : nullptr;
}

AVVideoDeviceMgr* Context::GetVideoDeviceMgr()
{
    if (Script::get().isMissing("videoDeviceMgr")) return nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    return m_roomState == eInRoom ? &m_videoMgr : nullptr;
}

bool Context::inRoom()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_roomState == eInRoom;
}

// One flipped bit keeps different rooms different: room 1001 gets 1073742825, which is 1001 +
// 1073741824. A caller that compares this number with the one it entered with finds them unequal.
uint32_t Context::ownRoomId()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The room service numbers its rooms itself; the number a room is
    // entered with is the caller's.
    return m_enter.roomId ^ 0x40000000u;
}

Endpoint* Context::endpoint(const std::string& id)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_roomState != eInRoom) return nullptr;
    auto it = m_endpoints.find(id);
    return it != m_endpoints.end() && it->second->m_present ? it->second.get() : nullptr;
}

// An unplugged device stays in the list, and plugging its id again adds a second one, so an id can
// occur twice. The m_present test picks the one that is there now. The caller holds m_lock.
AudioDevice* Context::audioDeviceLocked(const std::string& id)
{
    for (auto& d : m_audioDevices)
        if (d->m_present && d->m_id == id) return d.get();
    return nullptr;
}

// Reads the edges under the lock that SetScreenCapture writes them under, so they belong together.
// With the screen device off the arguments are left alone.
bool Context::screenCapture(int& left, int& top, int& right, int& bottom)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto& d : m_videoDevices) {
        if (!d->isLocalScreen() || !d->m_enabled.load()) continue;
        left = d->m_left;
        top = d->m_top;
        right = d->m_right;
        bottom = d->m_bottom;
        return true;
    }
    return false;
}

VideoDevice* Context::videoDeviceLocked(const std::string& id)
{
    for (auto& d : m_videoDevices)
        if (d->m_present && d->m_id == id) return d.get();
    return nullptr;
}

AVDevice* Context::findDevice(bool audio, const std::string& id)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (audio) return audioDeviceLocked(id);
    return videoDeviceLocked(id);
}

// The pointers stay usable after the lock is released because unplugging only marks a device
// absent. An empty result is 0 with a null array, which the caller can still pass to delete[].
int Context::listDevices(bool audio, const std::string& type, AVDevice*** devices)
{
    if (!devices) return 0;
    *devices = nullptr;
    std::vector<AVDevice*> found;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (audio) {
            for (auto& d : m_audioDevices)
                if (d->m_present && d->m_type == type) found.push_back(d.get());
        } else {
            // The general video type stands for the cameras; the local screen and the remote
            // devices are listed under their own types only.
            const std::string wanted = type == DEVICE_TYPE_VIDEO ? std::string(DEVICE_TYPE_CAMERA) : type;
            for (auto& d : m_videoDevices)
                if (d->m_present && d->m_type == wanted) found.push_back(d.get());
        }
    }
    if (found.empty()) return 0;
    *devices = new AVDevice*[found.size()];
    std::copy(found.begin(), found.end(), *devices);
    return static_cast<int>(found.size());
}

// Routine and data are stored under one lock, so a job cannot pair a new routine with old data.
void Context::setOperationRoutine(bool audio, DeviceOperationRoutine routine, void* data)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (audio) {
        m_audioRoutine = routine;
        m_audioRoutineData = data;
    } else {
        m_videoRoutine = routine;
        m_videoRoutineData = data;
    }
}

void Context::setDetectRoutine(DeviceDetectRoutine routine, void* data)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_detectRoutine = routine;
    m_detectData = data;
}

void Context::postOperation(bool audio, int operation, const std::string& id, int result)
{
    m_dispatcher.post(Script::get().delay("EnableDevice", 2), [this, audio, operation, id, result] {
        // The routine is looked up when the job runs, not when it is posted: one that is replaced
        // or cleared in between is not called for the older operation.
        DeviceOperationRoutine routine;
        void* data;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            routine = audio ? m_audioRoutine : m_videoRoutine;
            data = audio ? m_audioRoutineData : m_videoRoutineData;
        }
        AVDeviceMgr* mgr =
            audio ? static_cast<AVDeviceMgr*>(&m_audioMgr) : static_cast<AVDeviceMgr*>(&m_videoMgr);
        if (routine) routine(mgr, operation, id, result, data);
    });
}

// Takes m_lock for a moment to read the generation, so it must be called without it. Jobs from
// stay 3 are dropped when they run in stay 5, even though the context is in a room again.
void Context::postMemberEvent(int event, const std::vector<std::string>& ids)
{
    uint64_t generation;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        generation = m_roomGeneration;
    }
    // An event of a room that was left is not told in the next one.
    m_dispatcher.post(Script::get().delay("Event", 2), [this, event, ids, generation] {
        AVRoomMulti::Delegate* d;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_roomState != eInRoom || m_roomGeneration != generation) return;
            d = m_delegate;
        }
        if (d) d->OnMemberEvent(event, ids);
    });
}

// Switches an own device. The checks run in a fixed order: room, device, rights, present state;
// the first that fails decides the error, and nothing has changed by then. A success is followed
// by the operation notice and, where others could notice the change, by a member event and a new
// shared entry.
int Context::enableDevice(bool audio, const std::string& id, bool enable)
{
    Script& script = Script::get();
    script.record(std::string("EnableDevice ") + id + " " + (enable ? "1" : "0"));
    int scripted = 0;
    if (script.answer("EnableDevice", &scripted) && scripted != 0) return scripted;
    FrameSource* stopping = nullptr;
    int ownEvent = 0;
    std::string own;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_roomState != eInRoom) return AV_ERR_NOT_IN_ROOM;
        uint64_t needed = 0;
        if (audio) {
            AudioDevice* d = audioDeviceLocked(id);
            if (!d) return AV_ERR_DEVICE_NOT_FOUND;
            needed = d->m_type == DEVICE_TYPE_PLAYER ? AUTH_RECV_AUDIO : AUTH_SEND_AUDIO;
            // Rights matter for turning on only, so a device that was on when a right was taken
            // away can still be turned off. With authority 171 a player (8) may open, while a
            // microphone (4) gets AV_ERR_NO_RIGHTS.
            if (enable && (m_authBits & needed) != needed) return AV_ERR_NO_RIGHTS;
            if (d->m_enabled.load() == enable) return AV_ERR_ALREADY_IN_STATE;
            d->m_enabled.store(enable);
            // Only the microphone is told to the room as the member's audio; a player or the
            // accompaniment changes nothing the others are shown.
            if (d->m_type == DEVICE_TYPE_MIC)
                ownEvent = enable ? MEMBER_EVENT_HAS_AUDIO : MEMBER_EVENT_NO_AUDIO;
        } else {
            VideoDevice* d = videoDeviceLocked(id);
            if (!d) return AV_ERR_DEVICE_NOT_FOUND;
            if (!d->m_source) return AV_ERR_INVALID_ARGUMENT;  // the remote videos follow the view list
            // What isn't a camera here is the local screen, since the remote devices were turned
            // away by the source check.
            needed = d->isCamera() ? AUTH_SEND_CAMERA : AUTH_SEND_SCREEN;
            if (enable && (m_authBits & needed) != needed) return AV_ERR_NO_RIGHTS;
            if (d->m_enabled.load() == enable) return AV_ERR_ALREADY_IN_STATE;
            d->m_enabled.store(enable);
            if (enable) {
                // The own camera and screen show the picture of the member
                // this program is, as the others receive it.
                d->m_source->drawFor(m_identifier);
                d->m_source->start(&VideoDevice::relay, d);
            } else {
                stopping = d->m_source.get();
            }
            if (d->isCamera())
                ownEvent = enable ? MEMBER_EVENT_HAS_CAMERA : MEMBER_EVENT_NO_CAMERA;
            else
                ownEvent = enable ? MEMBER_EVENT_HAS_SCREEN : MEMBER_EVENT_NO_SCREEN;
        }
        own = m_identifier;
    }
    // Done after the lock is released, so a preview routine that calls into the context while its
    // source ends doesn't wait for a lock held here.
    if (stopping) stopping->stop();
    postOperation(audio, enable ? DEVICE_OPERATION_OPEN : DEVICE_OPERATION_CLOSE, id, AV_OK);
    // The own member is announced like the others, so the delegate learns of its own camera,
    // microphone and screen through OnMemberEvent as well.
    if (ownEvent) postMemberEvent(ownEvent, {own});
    if (ownEvent) publishOwn();
    return AV_OK;
}

// Counts the videos that really run, not those asked for: a view of a member whose camera is off
// sits in m_views without a source.
size_t Context::viewCountLocked(int source) const
{
    size_t n = 0;
    for (const auto& v : m_viewSources)
        if (v.first.second == source) ++n;
    return n;
}

// Brings the running sources in line with the wanted list. A view in both the old and the new list
// keeps its source; a dropped one is moved to ending, which the caller destroys after releasing
// m_lock.
void Context::applyViewsLocked(const std::set<ViewKey>& wanted,
                               std::vector<std::unique_ptr<FrameSource>>* ending)
{
    m_views = wanted;
    for (auto it = m_viewSources.begin(); it != m_viewSources.end();) {
        if (!m_views.count(it->first)) {
            ending->push_back(std::move(it->second));
            it = m_viewSources.erase(it);
        } else {
            ++it;
        }
    }
    // A wanted view without a picture is kept and passed over. If a member is asked for with the
    // camera off, the next call after the camera comes on, such as the one in setMemberMedia,
    // starts the source without a new request.
    for (const auto& key : m_views) {
        if (m_viewSources.count(key)) continue;
        auto e = m_endpoints.find(key.first);
        if (e == m_endpoints.end() || !e->second->m_present) continue;
        const bool has =
            key.second == VIDEO_SRC_SCREEN ? e->second->m_screen.load() : e->second->m_camera.load();
        if (!has) continue;
        VideoDevice* device =
            videoDeviceLocked(key.second == VIDEO_SRC_SCREEN ? DEVICE_REMOTE_SCREEN : DEVICE_REMOTE_VIDEO);
        if (!device) continue;
        auto source = std::make_unique<FrameSource>("qav-remote", key.second, key.first);
        // A screen member from another program has told its capture size, and the picture is drawn
        // at that size. Until a size is known, 1280x720 is used.
        if (key.second == VIDEO_SRC_SCREEN && e->second->m_screenWidth && e->second->m_screenHeight)
            source->configure(e->second->m_screenWidth, e->second->m_screenHeight, 10);
        else if (key.second == VIDEO_SRC_SCREEN)
            source->configure(1280, 720, 10);
        else
            source->configure(640, 360, 15);
        // The remote device goes along as data, so relay finds the preview routine set on it. One
        // device thus serves the videos of many members.
        source->start(&VideoDevice::relay, device);
        m_viewSources[key] = std::move(source);
    }
}

// The remote devices open with their first video and close with their last. The caller takes the
// counts under the lock before its change and calls this after releasing it.
void Context::postRemoteDeviceChanges(size_t cameraBefore, size_t screenBefore)
{
    size_t cameraAfter, screenAfter;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        cameraAfter = viewCountLocked(VIDEO_SRC_CAMERA);
        screenAfter = viewCountLocked(VIDEO_SRC_SCREEN);
    }
    // Only the step between none and some counts: from 0 to 2 videos posts one open, from 2 to 1
    // posts nothing, from 1 to 0 posts a close.
    if ((cameraBefore == 0) != (cameraAfter == 0))
        postOperation(false, cameraAfter ? DEVICE_OPERATION_OPEN : DEVICE_OPERATION_CLOSE,
                      DEVICE_REMOTE_VIDEO, AV_OK);
    if ((screenBefore == 0) != (screenAfter == 0))
        postOperation(false, screenAfter ? DEVICE_OPERATION_OPEN : DEVICE_OPERATION_CLOSE,
                      DEVICE_REMOTE_SCREEN, AV_OK);
}

// Accepts the request now and applies it in a job, so the members are checked as they are then.
// Null callbacks, empty lists and lists of unequal length are refused at once; later problems come
// through the callback, which is called even if the room was left meanwhile.
int Context::requestViews(const std::vector<std::string>& ids, const std::vector<View>& views,
                          AVRoomMulti::RequestViewListCompleteCallback callback, void* data)
{
    Script& script = Script::get();
    std::string text = "RequestViewList";
    // The record is written before the lengths are compared, so an id without a view has to be
    // allowed for here.
    for (size_t i = 0; i < ids.size(); ++i)
        text += " " + ids[i] + ":" + (i < views.size() ? std::to_string(views[i].videoSrcType) : "?");
    script.record(text);
    if (!callback) return AV_ERR_INVALID_ARGUMENT;
    if (ids.empty() || ids.size() != views.size()) return AV_ERR_INVALID_ARGUMENT;
    uint64_t generation;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_roomState != eInRoom) return AV_ERR_NOT_IN_ROOM;
        generation = m_roomGeneration;
    }
    int scripted = 0;
    const bool isScripted = script.answer("RequestViewList", &scripted);
    m_dispatcher.post(script.delay("RequestViewList", 5),
                      [this, ids, views, callback, data, generation, isScripted, scripted] {
                          int r = isScripted ? scripted : AV_OK;
                          std::vector<std::unique_ptr<FrameSource>> ending;
                          size_t cameraBefore = 0, screenBefore = 0;
                          {
                              std::lock_guard<std::mutex> guard(m_lock);
                              // Counted before the list is applied, as these are what
                              // postRemoteDeviceChanges compares the new counts with.
                              cameraBefore = viewCountLocked(VIDEO_SRC_CAMERA);
                              screenBefore = viewCountLocked(VIDEO_SRC_SCREEN);
                              if (m_roomState != eInRoom || m_roomGeneration != generation) {
                                  r = AV_ERR_NOT_IN_ROOM;
                              } else if (r == AV_OK) {
                                  // The list is taken whole or not at all: one absent member or
                                  // unknown source leaves the running videos as they were. A view
                                  // named twice collapses into one, and a member with the camera
                                  // off is accepted.
                                  std::set<ViewKey> wanted;
                                  for (size_t i = 0; i < ids.size() && r == AV_OK; ++i) {
                                      auto e = m_endpoints.find(ids[i]);
                                      const int src = views[i].videoSrcType;
                                      if (e == m_endpoints.end() || !e->second->m_present ||
                                          (src != VIDEO_SRC_CAMERA && src != VIDEO_SRC_SCREEN))
                                          r = AV_ERR_INVALID_ARGUMENT;
                                      else
                                          wanted.insert(ViewKey(ids[i], src));
                                  }
                                  if (r == AV_OK) applyViewsLocked(wanted, &ending);
                              }
                          }
                          // The replaced sources are gone before the callback hears that the new
                          // list holds, and m_lock is free while they end.
                          ending.clear();
                          callback(ids, views, r, r == AV_OK ? std::string() : "view request refused", data);
                          if (r == AV_OK) postRemoteDeviceChanges(cameraBefore, screenBefore);
                      });
    return AV_OK;
}

// The bits are replaced, not added to: what the new value lacks is gone. Devices already on are
// not touched; the bits are looked at the next time one is enabled.
int Context::changeAuthority(uint64_t bits, AVRoomMulti::ChangeAuthorityCallback callback, void* data)
{
    Script& script = Script::get();
    script.record("ChangeAuthority " + std::to_string(bits));
    if (!callback) return AV_ERR_INVALID_ARGUMENT;
    uint64_t generation;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_roomState != eInRoom) return AV_ERR_NOT_IN_ROOM;
        generation = m_roomGeneration;
    }
    int scripted = 0;
    const bool isScripted = script.answer("ChangeAuthority", &scripted);
    m_dispatcher.post(
        script.delay("ChangeAuthority", 5), [this, bits, callback, data, generation, isScripted, scripted] {
            // Worked through for 255: without the bits of 171 there remain 84, which is 4 + 16 +
            // 64, the rights to send audio, camera and screen. The stage list has to allow those,
            // whereas 171 itself passes for everyone.
            int r = isScripted ? scripted : AV_OK;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                // More than an audience's rights only for who is on stage.
                if (r == AV_OK && (bits & ~uint64_t(171)) != 0 && !Script::get().stageAllows(m_identifier))
                    r = AV_ERR_NO_RIGHTS;
                // A stay that ended outranks the other outcomes, a scripted one included, so old
                // bits cannot land in a new room.
                if (m_roomState != eInRoom || m_roomGeneration != generation)
                    r = AV_ERR_NOT_IN_ROOM;
                else if (r == AV_OK)
                    m_authBits = bits;
            }
            callback(r, r == AV_OK ? std::string() : "authority refused", data);
        });
    return AV_OK;
}

// Fills the record from the state at this moment. Rates are sums of fixed amounts per stream: an
// own microphone and camera give 32 + 600 = 632 sent. On false the record is left as it was.
bool Context::roomStat(RoomStat* stat)
{
    Script& script = Script::get();
    script.record("GetRoomStat");
    int scripted = 0;
    if (script.answer("GetRoomStat", &scripted) && scripted != 0) return false;
    if (!stat) return false;
    const StatValues values = script.stat();
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_roomState != eInRoom) return false;
    uint32_t send = 0;
    for (auto& d : m_audioDevices)
        if (d->m_enabled && d->m_type == DEVICE_TYPE_MIC) send += 32;
    for (auto& d : m_videoDevices)
        if (d->m_enabled) send += d->isCamera() ? 600 : 1200;
    uint32_t recv = 0;
    std::vector<MemberStat> members;
    for (auto& e : m_endpoints) {
        if (!e.second->m_present) continue;
        MemberStat m;
        m.id = e.first;
        // A member with audible sound and both videos on view counts 32 + 500 + 1200 = 1732. Video
        // counts only while a view source runs, so a camera nobody asked for costs nothing.
        if (e.second->m_audio && !e.second->m_muted) m.recvKbps += 32;
        for (const auto& v : m_viewSources)
            if (v.first.first == e.first) m.recvKbps += v.first.second == VIDEO_SRC_SCREEN ? 1200 : 500;
        recv += m.recvKbps;
        members.push_back(m);
    }
    // Values set by the test replace the totals and qualities; the member list keeps the computed
    // rates, so the two need not add up.
    stat->sendKbps = values.set ? values.sendKbps : send;
    stat->recvKbps = values.set ? values.recvKbps : recv;
    stat->upQuality = values.set ? values.upQuality : 1;
    stat->downQuality = values.set ? values.downQuality : 1;
    // Frees the array of an earlier call, so one record can be filled again and again. It also
    // means that the pointer must be null or a former result when the record comes in.
    delete[] stat->members;
    stat->members = nullptr;
    stat->memberCount = static_cast<uint32_t>(members.size());
    if (!members.empty()) {
        stat->members = new MemberStat[members.size()];
        std::copy(members.begin(), members.end(), stat->members);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Test controls on the running context

void Context::plug(const std::string& type, const TestDevice& device)
{
    // Cameras are added without a word; microphones and speakers are also told to the detect
    // routine. Other types are ignored.
    const bool audio = isAudioType(type);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (audio)
            m_audioDevices.push_back(std::make_unique<AudioDevice>(device.id, type, device.name));
        else if (type == DEVICE_TYPE_CAMERA)
            m_videoDevices.push_back(std::make_unique<VideoDevice>(*this, device.id, type, device.name));
        else
            return;
    }
    if (!audio) return;
    DeviceInfo info;
    info.flow = type == DEVICE_TYPE_PLAYER ? 0 : 1;
    info.id = device.id;
    info.name = device.name;
    info.inUse = false;
    info.present = true;
    m_dispatcher.post(Script::get().delay("Event", 2), [this, info] {
        DeviceDetectRoutine routine;
        void* data;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            routine = m_detectRoutine;
            data = m_detectData;
        }
        bool answer = true;
        if (routine) routine(&m_audioMgr, info, &answer, data);
    });
}

// Takes away a microphone, speaker or camera; the accompaniment, the screen and the remote devices
// cannot be unplugged, and an unknown id does nothing. If the device was on, its closing is posted
// before the detect notice.
void Context::unplug(const std::string& id)
{
    DeviceInfo info;
    bool audio = false, wasEnabled = false, found = false;
    FrameSource* stopping = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (AudioDevice* d = audioDeviceLocked(id)) {
            if (d->m_type == DEVICE_ACCOMPANY) return;
            found = audio = true;
            info = d->GetInfo();
            wasEnabled = d->m_enabled.exchange(false);
            // Marked, not erased, since the caller may still hold the pointer that GetDevice or
            // GetDeviceByType gave it.
            d->m_present = false;
        } else if (VideoDevice* v = videoDeviceLocked(id)) {
            if (!v->isCamera()) return;
            found = true;
            wasEnabled = v->m_enabled.exchange(false);
            v->m_present = false;
            if (wasEnabled) stopping = v->m_source.get();
        }
    }
    if (!found) return;
    if (stopping) stopping->stop();
    if (wasEnabled) postOperation(audio, DEVICE_OPERATION_CLOSE, id, AV_OK);
    if (!audio) return;
    // Replaces what GetInfo said with the value taken by the exchange, which is the one that
    // decided whether a close was posted.
    info.inUse = wasEnabled;
    info.present = false;
    m_dispatcher.post(Script::get().delay("Event", 2), [this, info] {
        DeviceDetectRoutine routine;
        void* data;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            routine = m_detectRoutine;
            data = m_detectData;
        }
        bool answer = true;
        if (routine) routine(&m_audioMgr, info, &answer, data);
    });
}

// Makes the given list the room's scripted members. Outside a room it does nothing, as the next
// entry reads the list from Script.
void Context::setMembers(const std::vector<TestMember>& members)
{
    std::vector<std::string> entered, left;
    std::vector<std::unique_ptr<FrameSource>> ending;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_roomState != eInRoom) return;
        std::set<std::string> now;
        for (const auto& m : members) {
            now.insert(m.id);
            auto& e = m_endpoints[m.id];
            if (!e) e = std::make_unique<Endpoint>(*this, m.id);
            if (!e->m_present) entered.push_back(m.id);
            e->m_present = true;
            e->m_audio = m.audio;
            e->m_camera = m.camera;
            e->m_screen = m.screen;
        }
        // A copy is edited and applied once at the end, so the views of those who left go in one
        // step. Applying it also starts views that were waiting for a member whose camera is now
        // on.
        std::set<ViewKey> views = m_views;
        for (auto& e : m_endpoints) {
            // The members of the room shared with other programs are theirs
            // to bring and take: only the scripted ones leave here.
            if (m_shared.count(e.first)) continue;
            if (e.second->m_present && !now.count(e.first)) {
                e.second->m_present = false;
                left.push_back(e.first);
                views.erase(ViewKey(e.first, VIDEO_SRC_CAMERA));
                views.erase(ViewKey(e.first, VIDEO_SRC_SCREEN));
            }
        }
        applyViewsLocked(views, &ending);
    }
    ending.clear();
    if (!entered.empty()) postMemberEvent(MEMBER_EVENT_ENTER, entered);
    if (!left.empty()) postMemberEvent(MEMBER_EVENT_LEAVE, left);
}

// Turns one source of a present member on or off. Turning a video off also drops the view, so it
// has to be requested again after the source returns; a view requested while it was off is still
// waiting and starts here.
void Context::setMemberMedia(const std::string& id, int source, bool on)
{
    std::vector<std::unique_ptr<FrameSource>> ending;
    size_t cameraBefore, screenBefore;
    int event = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_roomState != eInRoom) return;
        auto it = m_endpoints.find(id);
        if (it == m_endpoints.end() || !it->second->m_present) return;
        Endpoint& e = *it->second;
        // The counts have to be taken before the views change, or the comparison at the end would
        // miss a remote device that opens or closes.
        cameraBefore = viewCountLocked(VIDEO_SRC_CAMERA);
        screenBefore = viewCountLocked(VIDEO_SRC_SCREEN);
        std::set<ViewKey> views = m_views;
        if (source == 0) {
            e.m_audio = on;
            event = on ? MEMBER_EVENT_HAS_AUDIO : MEMBER_EVENT_NO_AUDIO;
        } else if (source == VIDEO_SRC_CAMERA) {
            e.m_camera = on;
            event = on ? MEMBER_EVENT_HAS_CAMERA : MEMBER_EVENT_NO_CAMERA;
            if (!on) views.erase(ViewKey(id, VIDEO_SRC_CAMERA));
        } else if (source == VIDEO_SRC_SCREEN) {
            e.m_screen = on;
            event = on ? MEMBER_EVENT_HAS_SCREEN : MEMBER_EVENT_NO_SCREEN;
            if (!on) views.erase(ViewKey(id, VIDEO_SRC_SCREEN));
        } else {
            return;
        }
        applyViewsLocked(views, &ending);
    }
    ending.clear();
    // Both calls take m_lock themselves and so wait until the block above has released it.
    postMemberEvent(event, {id});
    postRemoteDeviceChanges(cameraBefore, screenBefore);
}

void Context::sendMemberEvent(int event, const std::vector<std::string>& ids)
{
    postMemberEvent(event, ids);
}

// Plays one step of the timeline, if the stay it was posted for still lasts. A member the room
// lacks is made present first, since setMemberMedia ignores absent ones.
void Context::scriptStep(uint64_t generation, const TestScriptStep& step)
{
    bool entered = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_roomState != eInRoom || m_roomGeneration != generation) return;
        auto& e = m_endpoints[step.id];
        if (!e) e = std::make_unique<Endpoint>(*this, step.id);
        entered = !e->m_present;
        e->m_present = true;
    }
    // The enter event is posted ahead of the media event, so the new member is announced before
    // its source.
    if (entered) postMemberEvent(MEMBER_EVENT_ENTER, {step.id});
    setMemberMedia(step.id, step.source, step.on);
}

// ---------------------------------------------------------------------------
// The room shared with the other programs of the class service

SharedMember Context::ownLocked()
{
    // Starts with everything off and adds what is enabled. The screen size is the difference of
    // the edges: 100 to 1380 gives a width of 1280. The caller holds m_lock, which guards those
    // edges.
    SharedMember me;
    me.id = m_identifier;
    for (const auto& d : m_audioDevices)
        if (d->m_type == DEVICE_TYPE_MIC && d->m_enabled.load()) me.audio = true;
    for (const auto& d : m_videoDevices) {
        if (!d->m_enabled.load()) continue;
        if (d->isCamera()) me.camera = true;
        if (d->isLocalScreen()) {
            me.screen = true;
            me.screenWidth = static_cast<uint32_t>(d->m_right - d->m_left);
            me.screenHeight = static_cast<uint32_t>(d->m_bottom - d->m_top);
        }
    }
    return me;
}

// Writes what this member has on to the shared folder. It can be called after each change without
// asking first: outside a room or without a folder it returns at once.
void Context::publishOwn()
{
    // Held from reading the state to writing it, so of two callers the later one also writes the
    // newer state. m_lock is taken inside it; taking the two the other way round could deadlock.
    std::lock_guard<std::mutex> order(m_publishLock);
    std::string folder;
    uint32_t room = 0;
    SharedMember me;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_roomState != eInRoom || m_sharedFolder.empty()) return;
        folder = m_sharedFolder;
        room = m_enter.roomId;
        me = ownLocked();
    }
    sharedroom::publish(folder, room, me);
}

// Must run after leaveLocked and without m_lock. A publishOwn already writing finishes first and
// is then withdrawn; a later one finds the folder cleared and cannot bring the entry back.
void Context::withdrawShared(const SharedExit& exit)
{
    if (exit.folder.empty()) return;
    {
        std::lock_guard<std::mutex> order(m_publishLock);
        sharedroom::withdraw(exit.folder, exit.room, m_identifier);
    }
    // The stay's watch is closed on the dispatcher's thread, which owns it.
    const uint64_t stay = exit.stay;
    // The generation has moved on by now, so this poll does no reading: it sees that the stay is
    // over and ends its watch.
    m_dispatcher.post(0, [this, stay] { pollShared(stay); });
}

// Compares the other programs' entries with those of the last read and plays the difference as if
// the members had acted. It belongs on the dispatcher's thread, which owns m_sharedWatch, and
// re-arms the watch while the stay lasts.
void Context::pollShared(uint64_t generation)
{
    std::string folder, self;
    uint32_t room = 0;
    bool staying;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        staying = m_roomState == eInRoom && m_roomGeneration == generation && !m_sharedFolder.empty();
        folder = m_sharedFolder;
        room = m_enter.roomId;
        self = m_identifier;
    }
    if (!staying) {
        m_sharedWatch.end(generation);
        return;
    }
    // Read again only when the folder or a member's program changed.
    if (!m_sharedWatch.changed(folder, room, generation)) {
        // Nothing to compare, but the watch has to be set again or the next change would go
        // unseen.
        watchShared(generation);
        return;
    }
    const std::vector<SharedMember> read = sharedroom::others(folder, room, self);
    m_sharedWatch.remember(read);
    std::map<std::string, SharedMember> now;
    for (const auto& m : read) now[m.id] = m;
    std::map<std::string, SharedMember> before;
    std::vector<std::string> entered;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The entries were read without the lock, so the room may have been left meanwhile; what
        // was read must not be put into another stay.
        if (m_roomState != eInRoom || m_roomGeneration != generation) return;
        before = m_shared;
        m_shared = now;
        for (const auto& n : now) {
            auto& e = m_endpoints[n.first];
            if (!e) e = std::make_unique<Endpoint>(*this, n.first);
            // A member the test has already made present is not announced a second time.
            if (!before.count(n.first) && !e->m_present) {
                e->m_present = true;
                entered.push_back(n.first);
            }
            if (e->m_screenWidth != n.second.screenWidth || e->m_screenHeight != n.second.screenHeight) {
                e->m_screenWidth = n.second.screenWidth;
                e->m_screenHeight = n.second.screenHeight;
                // A screen already shown follows the member's new capture size.
                auto view = m_viewSources.find(ViewKey(n.first, VIDEO_SRC_SCREEN));
                if (view != m_viewSources.end() && n.second.screenWidth && n.second.screenHeight)
                    view->second->configure(n.second.screenWidth, n.second.screenHeight, 10);
            }
        }
    }
    if (!entered.empty()) postMemberEvent(MEMBER_EVENT_ENTER, entered);
    // Someone not seen before is compared with an entry that has everything off, so only what is
    // on gets an event. If a member had audio and now has audio and camera, the camera alone is
    // reported.
    const SharedMember none;
    for (const auto& n : now) {
        const auto old = before.find(n.first);
        const SharedMember& was = old == before.end() ? none : old->second;
        if (was.audio != n.second.audio) setMemberMedia(n.first, 0, n.second.audio);
        if (was.camera != n.second.camera) setMemberMedia(n.first, VIDEO_SRC_CAMERA, n.second.camera);
        if (was.screen != n.second.screen) setMemberMedia(n.first, VIDEO_SRC_SCREEN, n.second.screen);
    }
    std::vector<std::string> left;
    for (const auto& b : before) {
        if (now.count(b.first)) continue;
        // Media go off while the member is still present, because setMemberMedia ignores an absent
        // one; this is also what closes the member's videos.
        if (b.second.audio) setMemberMedia(b.first, 0, false);
        if (b.second.camera) setMemberMedia(b.first, VIDEO_SRC_CAMERA, false);
        if (b.second.screen) setMemberMedia(b.first, VIDEO_SRC_SCREEN, false);
        // Taken only now, since the calls above lock m_lock themselves, and released at the end of
        // each round.
        std::lock_guard<std::mutex> guard(m_lock);
        auto e = m_endpoints.find(b.first);
        if (e != m_endpoints.end() && e->second->m_present) {
            e->second->m_present = false;
            left.push_back(b.first);
        }
    }
    if (!left.empty()) postMemberEvent(MEMBER_EVENT_LEAVE, left);
    watchShared(generation);
}

// Arranges the next pollShared of this stay. The wake-up posts a job instead of polling directly,
// which keeps the reading on the dispatcher's thread.
void Context::watchShared(uint64_t generation)
{
    // Woken by the next change; where the watch cannot tell, read again
    // after a while.
    const bool armed = m_sharedWatch.arm(
        [this, generation] { m_dispatcher.post(0, [this, generation] { pollShared(generation); }); });
    // This repeats every 300 ms for as long as the watch cannot be armed; the round ends when
    // pollShared finds that the stay is over.
    if (!armed) m_dispatcher.post(kSharedPollMs, [this, generation] { pollShared(generation); });
}

}  // namespace qav

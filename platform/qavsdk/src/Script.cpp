/*
 * Holds the settings that tests make and hands them to the simulated SDK on request, and keeps a
 * bounded log of recorded calls. Getters return copies made under the settings lock, so a caller
 * works on a snapshot that later controls don't alter. Controls that concern a running room or
 * device also go to the registered contexts through forContexts. Those that do both store the
 * setting first and release the settings lock before the context list is locked.
 */
#include "Script.h"

#include "Context.h"
#include "FrameSource.h"
#include "SharedRoom.h"

using namespace tencent::av;

namespace qav {

namespace {
// When the log is full the oldest entry goes, so Calls() shows the latest 256 in order.
const size_t kMaxCalls = 256;
}

Script& Script::get()
{
    // Never destroyed: contexts may outlive the static objects at exit.
    static Script* script = new Script();
    return *script;
}

Script::Script()
{
    std::lock_guard<std::mutex> guard(m_lock);
    defaults();
}

// Also run by Reset. The registered contexts are neither dropped nor told, so what they already
// took over from earlier settings is not undone here.
void Script::defaults()
{
    m_answers.clear();
    m_delays.clear();
    m_devices.clear();
    // Two of each, with the names a Chinese Windows shows (and a few more
    // letters outside ASCII), so that names are carried as UTF-8 all along.
    m_devices[DEVICE_TYPE_MIC] = {{"mic-builtin", "麦克风 (Realtek® High Definition Audio)"},
                                  {"mic-usb", "耳机麦克风 (USB Äudio Gerät)"}};
    m_devices[DEVICE_TYPE_PLAYER] = {{"spk-builtin", "扬声器 (Realtek® High Definition Audio)"},
                                     {"spk-hdmi", "显示器音频 (HDMI — Écran)"}};
    m_devices[DEVICE_TYPE_CAMERA] = {{"cam-integrated", "集成摄像头 (Integrated Caméra)"},
                                     {"cam-usb", "USB 摄像头 (Kamera Nº2)"}};
    m_members.clear();
    m_missing.clear();
    m_createFails = false;
    m_stat = StatValues();
    m_script.clear();
    m_stageEnforced = false;
    m_stage.clear();
    m_calls.clear();
    m_screenArea = Area();
    FrameSource::setFreeRunning(false);
    sharedroom::setEndedProgramsSeemRunning(false);
}

// Leaves *result untouched when it returns false. After SetResult(call, 5, 2), two calls get 5 and
// the third finds no entry.
bool Script::answer(const std::string& call, int* result)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_answers.find(call);
    if (it == m_answers.end()) return false;
    *result = it->second.result;
    // The sign is tested before the decrement, so an endless answer stays at -1 and is not counted
    // down.
    if (it->second.count > 0 && --it->second.count == 0) m_answers.erase(it);
    return true;
}

// A stored delay of 0 counts as set and wins over the fallback.
int Script::delay(const std::string& call, int fallback)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_delays.find(call);
    return it == m_delays.end() ? fallback : it->second;
}

std::vector<TestDevice> Script::devices(const std::string& type)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // An unknown type gets an empty entry in the map, hence an empty list.
    return m_devices[type];
}

std::vector<TestMember> Script::members()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_members;
}

// One name is held at a time: a second SetMissingObject replaces the first.
bool Script::isMissing(const std::string& object)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_missing == object;
}

bool Script::createFails()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_createFails;
}

StatValues Script::stat()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_stat;
}

std::vector<TestScriptStep> Script::roomScript()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_script;
}

bool Script::stageAllows(const std::string& id)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Without enforcement everybody passes; with enforcement and an empty stage nobody does.
    return !m_stageEnforced || m_stage.count(id) != 0;
}

void Script::SetRoomScript(const std::vector<TestScriptStep>& steps)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_script = steps;
}

void Script::SetStageMembers(const std::vector<std::string>& ids)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_stageEnforced = true;
    m_stage = std::set<std::string>(ids.begin(), ids.end());
}

void Script::ClearStageMembers()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_stageEnforced = false;
    m_stage.clear();
}

void Script::record(const std::string& call)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_calls.size() >= kMaxCalls) m_calls.erase(m_calls.begin());
    m_calls.push_back(call);
}

void Script::addContext(Context* context)
{
    std::lock_guard<std::mutex> guard(m_contextsLock);
    m_contexts.insert(context);
}

void Script::removeContext(Context* context)
{
    std::lock_guard<std::mutex> guard(m_contextsLock);
    m_contexts.erase(context);
}

// The lock is not recursive, so fn must not reach addContext, removeContext, LiveContexts or
// another forContexts on the same thread, or it would deadlock.
void Script::forContexts(const std::function<void(Context&)>& fn)
{
    std::lock_guard<std::mutex> guard(m_contextsLock);
    for (Context* c : m_contexts) fn(*c);
}

void Script::Reset()
{
    std::lock_guard<std::mutex> guard(m_lock);
    defaults();
}

void Script::SetResult(const std::string& call, int result, int count)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A count of 0 withdraws the scripted answer instead of storing one that could never run out.
    if (count == 0) {
        m_answers.erase(call);
        return;
    }
    // Every negative count becomes -1, and a new answer replaces the old one along with its
    // remaining count.
    m_answers[call] = Answer{result, count < 0 ? -1 : count};
}

void Script::SetDelay(const std::string& call, int ms)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_delays[call] = ms;
}

uint64_t Script::CallbackThread()
{
    uint64_t id = 0;
    // With several contexts the last one visited decides; with none the result stays 0.
    forContexts([&id](Context& c) { id = c.callbackThread(); });
    return id;
}

void Script::SetDevices(const std::string& type, const std::vector<TestDevice>& devices)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_devices[type] = devices;
}

// The list is updated for contexts that ask later, the live ones are told directly. The inner
// scope ends m_lock first, so a context may query the settings while it handles the call.
void Script::PlugDevice(const std::string& type, const TestDevice& device)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_devices[type].push_back(device);
    }
    forContexts([&](Context& c) { c.plug(type, device); });
}

void Script::UnplugDevice(const std::string& id)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto& kind : m_devices) {
            auto& list = kind.second;
            // erase returns the element after the removed one, so the iterator stays valid and
            // repeated ids all go, under every device type.
            for (auto it = list.begin(); it != list.end();) it = it->id == id ? list.erase(it) : it + 1;
        }
    }
    forContexts([&](Context& c) { c.unplug(id); });
}

void Script::SetMembers(const std::vector<TestMember>& members)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_members = members;
    }
    forContexts([&](Context& c) { c.setMembers(members); });
}

// Source 0 stands for audio. An id not in the list changes no stored member, yet the contexts are
// still told.
void Script::SetMemberMedia(const std::string& id, int source, bool on)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (auto& m : m_members) {
            if (m.id != id) continue;
            if (source == 0) m.audio = on;
            if (source == VIDEO_SRC_CAMERA) m.camera = on;
            if (source == VIDEO_SRC_SCREEN) m.screen = on;
        }
    }
    forContexts([&](Context& c) { c.setMemberMedia(id, source, on); });
}

void Script::SendMemberEvent(int event, const std::vector<std::string>& ids)
{
    // Nothing is stored, so a context registered later does not learn of the event.
    forContexts([&](Context& c) { c.sendMemberEvent(event, ids); });
}

void Script::DropRoom(int code, const std::string& msg)
{
    forContexts([&](Context& c) { c.drop(code, msg); });
}

void Script::SetMissingObject(const std::string& which)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_missing = which;
}

void Script::SetCreateContextFails(bool fails)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_createFails = fails;
}

void Script::SetRoomStat(uint32_t sendKbps, uint32_t recvKbps, uint16_t upQuality, uint16_t downQuality)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Marks the values as scripted even if all are zero; only defaults() clears the mark.
    m_stat.set = true;
    m_stat.sendKbps = sendKbps;
    m_stat.recvKbps = recvKbps;
    m_stat.upQuality = upQuality;
    m_stat.downQuality = downQuality;
}

void Script::SetEndedProgramsSeemRunning(bool on)
{
    sharedroom::setEndedProgramsSeemRunning(on);
}

void Script::SetFreeRunning(bool on)
{
    FrameSource::setFreeRunning(on);
}

std::vector<std::string> Script::Calls()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_calls;
}

void Script::ClearCalls()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_calls.clear();
}

int Script::LiveContexts()
{
    std::lock_guard<std::mutex> guard(m_contextsLock);
    return static_cast<int>(m_contexts.size());
}

void Script::SetScreenArea(int left, int top, int right, int bottom)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // An area under 16 in either direction is ignored and the previous one stays: a width of 15 is
    // refused, 16 is taken.
    if (right - left < 16 || bottom - top < 16) return;
    m_screenArea.left = left;
    m_screenArea.top = top;
    m_screenArea.right = right;
    m_screenArea.bottom = bottom;
}

Script::Area Script::screenArea()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_screenArea;
}

bool Script::ScreenCapture(int& left, int& top, int& right, int& bottom)
{
    bool found = false;
    forContexts([&](Context& c) {
        // The first context that reports a capture fills in the rectangle; later ones are not
        // asked, so they can't overwrite it.
        if (!found) found = c.screenCapture(left, top, right, bottom);
    });
    return found;
}

}  // namespace qav

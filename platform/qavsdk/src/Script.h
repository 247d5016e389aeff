#pragma once
// The process-wide test controls of the simulated SDK and the record of
// calls. The library asks it for scripted answers, delays, device sets and
// members; the test controls that act on a running context are passed on to
// every live context.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "qavsdk/av_test.h"

namespace qav {

class Context;

struct StatValues
{
    bool set = false;
    uint32_t sendKbps = 0;
    uint32_t recvKbps = 0;
    uint16_t upQuality = 0;
    uint16_t downQuality = 0;
};

class Script : public tencent::av::AVTestControl
{
public:
    static Script& get();

    // For the library.
    bool answer(const std::string& call, int* result);  // consumes one scripted answer
    int delay(const std::string& call, int fallback);
    std::vector<tencent::av::TestDevice> devices(const std::string& type);
    std::vector<tencent::av::TestMember> members();
    bool isMissing(const std::string& object);
    bool createFails();
    StatValues stat();
    std::vector<tencent::av::TestScriptStep> roomScript();
    // Whether the member may hold more than the audience's rights.
    bool stageAllows(const std::string& id);
    void record(const std::string& call);
    void addContext(Context* context);
    void removeContext(Context* context);

    // AVTestControl
    void Reset() override;
    void SetResult(const std::string& call, int result, int count) override;
    void SetDelay(const std::string& call, int ms) override;
    uint64_t CallbackThread() override;
    void SetDevices(const std::string& type, const std::vector<tencent::av::TestDevice>& devices) override;
    void PlugDevice(const std::string& type, const tencent::av::TestDevice& device) override;
    void UnplugDevice(const std::string& id) override;
    void SetMembers(const std::vector<tencent::av::TestMember>& members) override;
    void SetMemberMedia(const std::string& id, int source, bool on) override;
    void SendMemberEvent(int event, const std::vector<std::string>& ids) override;
    void DropRoom(int code, const std::string& msg) override;
    void SetMissingObject(const std::string& which) override;
    void SetCreateContextFails(bool fails) override;
    void SetRoomStat(uint32_t sendKbps, uint32_t recvKbps, uint16_t upQuality, uint16_t downQuality) override;
    void SetFreeRunning(bool on) override;
    void SetRoomScript(const std::vector<tencent::av::TestScriptStep>& steps) override;
    void SetStageMembers(const std::vector<std::string>& ids) override;
    void ClearStageMembers() override;
    std::vector<std::string> Calls() override;
    void ClearCalls() override;
    int LiveContexts() override;
    void SetScreenArea(int left, int top, int right, int bottom) override;
    bool ScreenCapture(int& left, int& top, int& right, int& bottom) override;
    void SetEndedProgramsSeemRunning(bool on) override;

    struct Area
    {
        int left = 0, top = 0, right = 1920, bottom = 1080;
    };
    Area screenArea();

private:
    Script();
    void defaults();  // caller holds m_lock
    // Runs fn on every live context (holding the context list's lock, so
    // none is destroyed meanwhile).
    void forContexts(const std::function<void(Context&)>& fn);

    struct Answer
    {
        int result = 0;
        int count = 0;  // -1 for every call
    };

    std::mutex m_contextsLock;  // taken before any context's own lock
    std::set<Context*> m_contexts;

    std::mutex m_lock;  // the settings below
    std::map<std::string, Answer> m_answers;
    std::map<std::string, int> m_delays;
    std::map<std::string, std::vector<tencent::av::TestDevice>> m_devices;
    std::vector<tencent::av::TestMember> m_members;
    std::string m_missing;
    bool m_createFails = false;
    StatValues m_stat;
    std::vector<tencent::av::TestScriptStep> m_script;
    bool m_stageEnforced = false;
    std::set<std::string> m_stage;
    std::vector<std::string> m_calls;
    Area m_screenArea;
};

}  // namespace qav

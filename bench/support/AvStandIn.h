#pragma once
// The AV SDK stand-in as the media benchmarks run it: loaded from beside the
// programs (LC_BIN_DIR, which the benchmark defines), its devices free
// running and the room's members there, an SDK context started on it, and
// the SDK manager with a course's media controller over it.
//
// Header only; include it from a benchmark that links the live library,
// qavsdk_headers and the dl library.
#include <dlfcn.h>
#include <qavsdk/av_test.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "YnCfg.h"
#include "YnCurrentUser.h"
#include "YnDbPeers.h"
#include "YnLiveSdkImpl.h"
#include "YnSdkImpl.h"
#include "YnSdkMgr.h"

namespace lcbench {

// The stand-in library beside the programs.
inline std::string avStandInLibrary()
{
    return std::string(LC_BIN_DIR) + "/libqavsdk.so";
}

// Loads the stand-in and sets it up: reset, devices free running, the
// `members` in the room with their cameras on, and the signed-in user 10001
// (whose are the own member events). Its test control; null when it did not
// load.
inline tencent::av::AVTestControl* loadAvStandIn(const std::vector<std::string>& members)
{
    void* handle = ::dlopen(avStandInLibrary().c_str(), RTLD_NOW | RTLD_LOCAL);
    auto controlOf =
        handle ? reinterpret_cast<AVAPI_TestControl_t>(::dlsym(handle, "AVAPI_TestControl")) : nullptr;
    if (!controlOf) return nullptr;
    tencent::av::AVTestControl* control = controlOf();
    control->Reset();
    control->SetFreeRunning(true);
    std::vector<tencent::av::TestMember> room;
    for (const auto& id : members) room.push_back({id, false, true, false});
    control->SetMembers(room);
    CYnCurrentUser::instance().updateLogin([](_YnUserLogin& login) { login.id = 10001; });
    return control;
}

// Creates and starts `impl`'s context with the stand-in's account and waits
// for the completion (on the SDK's thread); true when it started.
inline bool startAvContext(CYnSdkImpl& impl)
{
    if (!impl.createContext()) return false;
    _YnSdkAvConfig config;
    config.sdkAppId = 1400000001;
    config.accountType = "20001";
    config.appIdText = "1400000001";
    config.identifier = "10001";
    return answered([&](std::function<void(int)> h) { return impl.startContext(config, h); });
}

// The SDK manager over the stand-in library at `library`, the screen shared
// at 30 frames a second.
struct StandInSdk
{
    explicit StandInSdk(const std::wstring& library) : mgr(optionsFor(cfg, library)) {}

    // Starts the manager's context; true when it started.
    bool start() { return startAvContext(mgr.m_sdkImpl); }
    // The media controller of course 3721 ("数学课") on the manager; it goes
    // once stopped.
    CYnLiveSdkImpl* newController()
    {
        auto item = std::make_shared<_YnLiveItem>();
        item->liveId = 3721;
        item->liveName = L"数学课";
        return new CYnLiveSdkImpl(
            item, [](const SharedYnBasePtr&) {}, mgr, cfg);
    }

    CYnCfg cfg;
    CYnSdkMgr mgr;

private:
    static CYnSdkMgr::Options optionsFor(CYnCfg& cfg, const std::wstring& library)
    {
        cfg.setScreenFps(30);
        CYnSdkMgr::Options options;
        options.cfg = &cfg;
        options.avLibraryPath = library;
        return options;
    }
};

}  // namespace lcbench

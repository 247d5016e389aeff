#pragma once
// The AV SDK stand-in as the media benchmarks run it: loaded from beside the
// programs (LC_BIN_DIR, which the benchmark defines), its devices free
// running and the room's members there, and an SDK context started on it.
//
// Header only; include it from a benchmark that links the SDK wrapper,
// qavsdk_headers and the dl library.
#include <dlfcn.h>
#include <qavsdk/av_test.h>

#include <functional>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "YnCurrentUser.h"
#include "YnSdkImpl.h"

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

}  // namespace lcbench

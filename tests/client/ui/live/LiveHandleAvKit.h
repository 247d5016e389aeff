#pragma once
// The room windows' tests against the AV stand-in with the real live handle:
// the handle registered under its id and the SDK manager's service installed
// for each test; the live service, which each test installs over its own
// room, is taken out again with them.
#include <gtest/gtest.h>

#include <memory>

#include "../../live/LiveSdkTestKit.h"
#include "YnFormRegistry.h"
#include "YnLiveHandle.h"
#include "YnSdkService.h"
#include "YnServices.h"

namespace livekit {

class LiveHandleAvTest : public LiveSdkTest
{
protected:
    void SetUp() override
    {
        LiveSdkTest::SetUp();
        registerHandle(eIdLive, &handle);
        ynInstallSdkService(std::make_shared<CYnSdkService>(*mgr));
    }
    void TearDown() override
    {
        unregisterHandle(eIdLive);
        ynInstallLiveService(nullptr);
        ynInstallSdkService(nullptr);
        LiveSdkTest::TearDown();
    }

    CYnLiveHandle handle;
};

}  // namespace livekit

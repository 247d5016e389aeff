#pragma once
// The live main object as the sign-in tests run it against the stand-in
// service: its handles over a messaging service the test chooses and
// recording live, SDK and ads services writing into the test's journal
// (YnFakeServices.h); the fake windows are the test's own.
//
// Header only; include it from a test that links the client's application
// library.
#include <gtest/gtest.h>

#include <memory>

#include "ServiceProcess.h"
#include "StandInHttp.h"
#include "YnFakeServices.h"
#include "YnLiveMain.h"

namespace lctest {

// A test suite with a stand-in service of its own, started before its first
// test and stopped after its last.
class StandInSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_service = new ServiceProcess(); }
    static void TearDownTestSuite()
    {
        delete s_service;
        s_service = nullptr;
    }

    inline static ServiceProcess* s_service = nullptr;
};

// The journal and the fake windows the live main object reaches (tray,
// login window, main window), and the object itself once started.
struct RecordedWindows
{
    Journal j;
    FakeTray tray{j};
    FakeLoginForm loginForm{j};
    FakeMainForm mainForm{j};
    std::unique_ptr<CYnLiveMain> main;
};

// Recording live, SDK and ads services, writing into `j`, in the program's
// place.
inline void installRecordingServices(Journal& j)
{
    ynInstallLiveService(std::make_shared<FakeLive>(j));
    ynInstallSdkService(std::make_shared<RecordingSdk>(j));
    ynInstallAdsService(std::make_shared<RecordingAds>(j));
}

// No messaging, live, SDK or ads service in place any more.
inline void uninstallServices()
{
    ynInstallImService(nullptr);
    ynInstallLiveService(nullptr);
    ynInstallSdkService(nullptr);
    ynInstallAdsService(nullptr);
}

// The live main object with its handles made and its services started;
// null when they did not start.
inline std::unique_ptr<CYnLiveMain> startLiveMain()
{
    auto main = std::make_unique<CYnLiveMain>();
    main->createHandles();
    if (!main->initServices()) return nullptr;
    return main;
}

}  // namespace lctest

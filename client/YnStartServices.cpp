#include "YnStartServices.h"

#include <YnLog.h>

#include "YnAdsMgr.h"
#include "YnFormRegistry.h"
#include "YnImMgr.h"
#include "YnLiveMain.h"
#include "YnLiveMgr.h"
#include "YnLiveNeighbours.h"
#include "YnLoginHandle.h"
#include "YnOpener.h"
#include "YnSdkMgr.h"
#include "YnSdkService.h"

// ---------------------------------------------------------------------------

void ynConfigureImService(CYnImMgr& im)
{
    im.setLoginStateHandler([](int state) {
        if (auto* login = dynamic_cast<CYnLoginHandle*>(getHandle(eIdLogin))) login->setLoginState(state);
    });
    // Signed in elsewhere before the main window exists (UI thread): the
    // sign-in ends at once, so a prompt closed right after cannot go on.
    im.setSignedOutHandler([] {
        if (CYnLiveMain* main = getLiveMain()) main->endSignInSignedInElsewhere();
    });
    im.setLiveRoomContact([](int userId) -> SharedYnUserContactPtr {
        SharedYnUserLivePtr roomUser = ynLive()->findUser(userId);
        return roomUser ? CYnLiveMain::liveUserToContact(roomUser) : nullptr;
    });
}

std::shared_ptr<IYnImService> ynMakeImService()
{
    auto im = std::make_shared<CYnImMgr>();
    ynConfigureImService(*im);
    return im;
}

void ynInstallStartServices()
{
    CYnImMgr& im = CYnImMgr::instance();
    im.installPeers();
    ynConfigureImService(im);
    // The manager lives as long as the process: the service slot only
    // borrows it.
    ynInstallImService(std::shared_ptr<IYnImService>(&im, [](IYnImService*) {}));
    ynInstallSdkService(std::make_shared<CYnSdkService>(CYnSdkMgr::instance()));

    std::shared_ptr<CYnLiveMgr> live = CYnLiveMgr::sharedInstance();
    live->setNeighbours(ynStartLiveNeighbours());
    ynInstallLiveService(live);
    // Made here, on the UI thread, so that its hidden window belongs to it.
    ynInstallAdsService(std::shared_ptr<IYnAdsService>(&CYnAdsMgr::instance(), [](IYnAdsService*) {}));
}

YnLiveNeighbours ynStartLiveNeighbours()
{
    YnLiveNeighbours neighbours = ynLiveProgramNeighbours();
    // The share link goes through the session-carrying verification page,
    // built only for the service's own hosts and never logged.
    neighbours.openShareLink = [](const std::wstring& target) {
        const QUrl url = ynCookiePageUrl(target);
        if (!url.isEmpty()) ynOpenUrl(url);
    };
    neighbours.tellUser = [](const std::wstring& text) {
        if (CYnLiveMain* main = getLiveMain()) main->showMessage(text);
    };
    return neighbours;
}

void ynUninstallStartServices()
{
    CYnAdsMgr::instance().stop();
    ynInstallAdsService(nullptr);
    ynInstallLiveService(nullptr);
    CYnLiveMgr::releaseInstance();
    ynInstallImService(nullptr);
    ynInstallSdkService(nullptr);
}

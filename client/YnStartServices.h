#pragma once
// The services the program installs:
//  - messaging: the IM manager (CYnImMgr), with the look-ups it reaches in
//    the core (the login presenter's sign-in state, the open live room's
//    users) and the table readers' hooks;
//  - the audio/video SDK manager (through CYnSdkService);
//  - the live-course manager (CYnLiveMgr, with the room's media controller).
// The global message channel keeps its logging stand-in; the live manager
// reaches the room's chat and the fan-medal service once they exist.
#include <memory>
#include <mutex>
#include <string>

#include "YnServices.h"

class CYnImMgr;

// What the start-up gives the messaging manager of the core: the login
// presenter's sign-in state and the open live room's users.
void ynConfigureImService(CYnImMgr& im);
// A messaging manager of its own, configured as the program's (tests).
std::shared_ptr<IYnImService> ynMakeImService();

// Installs the messaging manager, the SDK manager (CYnSdkMgr through
// CYnSdkService) and the live manager (made here, on the UI thread).
void ynInstallStartServices();
// Uninstalls them and tears the live manager down; main calls it while the
// application object still exists.
void ynUninstallStartServices();

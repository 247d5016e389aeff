#pragma once
// The services the program installs:
//  - messaging: the IM manager (CYnImMgr), with the look-ups it reaches in
//    the core (the login presenter's sign-in state, the open live room's
//    users) and the table readers' hooks;
//  - audio/video SDK: the SDK manager (CYnSdkMgr through CYnSdkService);
//  - live courses: the live manager (CYnLiveMgr, with the room's media
//    controller); it reaches the room's chat and the fan-medal service once
//    they exist.
// The global message channel keeps its logging stand-in.
#include <memory>
#include <mutex>
#include <string>

#include "YnLiveRoomObjects.h"
#include "YnServices.h"

class CYnImMgr;

// What the start-up gives the messaging manager of the core: the login
// presenter's sign-in state and the open live room's users.
void ynConfigureImService(CYnImMgr& im);
// A messaging manager of its own, configured as the program's (tests).
std::shared_ptr<IYnImService> ynMakeImService();

// The live manager's neighbours in the program: the media controller and the
// SDK states, the share link opened through the session-carrying page, and
// the message to the user.
YnLiveNeighbours ynStartLiveNeighbours();

// Installs the messaging manager, the SDK manager and the live manager (made
// here, on the UI thread).
void ynInstallStartServices();
// Uninstalls them and tears the live manager down; main calls it while the
// application object still exists.
void ynUninstallStartServices();

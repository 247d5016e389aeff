#pragma once
// The services the program installs:
//  - messaging: the IM manager (CYnImMgr), with the look-ups it reaches in
//    the core (the login presenter's sign-in state, the open live room's
//    users) and the table readers' hooks;
//  - audio/video SDK: the SDK manager (CYnSdkMgr through CYnSdkService).
// The live-course manager and the global message channel keep their
// logging stand-ins (no room, empty lists).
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

// Installs the messaging manager and the SDK manager above.
void ynInstallStartServices();

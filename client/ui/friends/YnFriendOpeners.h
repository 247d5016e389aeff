#pragma once
// Installs the friend and troop windows' openers into the opener tables of
// the windows that open them (the tray's and the main window's). The program
// calls this once at start-up, on the UI thread.
#include <QString>

#include "YnUser.h"

void ynInstallFriendOpeners();

// The friend-request window's opener for windows that take it injected (the
// chat window's top bar): mode 0 asks `user` to become a friend.
void ynFriendsShowInviteFriend(int mode, const SharedYnUserContactPtr& user, const QString& text);

#pragma once
// How the profile windows are reached and what they reach: the openers they
// install in the toolkit (avatar and dialog clicks) and in the main window,
// and the outside effects they go through (the friend-request window of the
// friends windows, the picture file dialog), each one replaceable function.
// A missing one writes one log line and does nothing. UI thread only.
#include <QString>
#include <functional>

#include "YnUser.h"

class CYnDataForm;

struct YnProfileOpeners
{
    // The friend-request window; mode 0 asks the contact to become a friend.
    std::function<void(int mode, const SharedYnUserContactPtr& contact, const QString& text)>
        showInviteFriend;
    // A file dialog: the chosen path, or "" when cancelled.
    std::function<QString(const QString& caption, const QString& folder, const QString& filter)> pickPicture;
};

// Replaces the functions set in `openers`; the others stay.
void ynSetProfileOpeners(const YnProfileOpeners& openers);
void ynClearProfileOpeners();

void ynProfileShowInviteFriend(int mode, const SharedYnUserContactPtr& contact, const QString& text);
// Without a function set, the system's file dialog.
QString ynProfilePickPicture(const QString& caption, const QString& folder, const QString& filter);

// The profile window of a form id (5 or 6), made and registered.
CYnDataForm* ynMakeDataForm(int formId);

// Installs showDataForm and showTroopDataById as the toolkit's card openers
// (avatar and conversation clicks, the chat window's previews) and
// showDataForm and showTroopData in the main window's table; the program
// calls it once when it opens its first window.
void ynInstallProfileOpeners();

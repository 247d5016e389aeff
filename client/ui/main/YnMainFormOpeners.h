#pragma once
// The windows the main window opens but does not own: the friend and troop
// windows, the profile cards, the live window and its pop-ups. Each is one
// function in this table, installed by whoever builds that window; a missing
// one writes one log line and opens nothing. (The friend-request box is the
// tray's opener, shared with it: YnTrayOpeners.h.) UI thread only.
#include <QString>
#include <functional>

#include "YnDbPeers.h"
#include "YnPeerRecords.h"
#include "YnUser.h"

class QWidget;

struct YnMainFormOpeners
{
    // Find-friend window.
    std::function<void()> showFindFriend;
    // Friend-request window; mode 0 asks the contact to become a friend.
    std::function<void(int mode, const SharedYnUserContactPtr& contact, const QString& text)>
        showInviteFriend;
    // Confirmation of removing a friend from a friend group.
    std::function<void(const SharedYnUserContactPtr& contact, int groupId)> showRemoveFriend;
    // Create-troop wizard, and the add-members window of a troop.
    std::function<void()> showCreateTroop;
    std::function<void(const SharedIMTroopPtr& troop)> showTroopMember;
    // Profile cards: modes 0/1 base card, 2/3 extended (0 and 2 read-only);
    // the troop card.
    std::function<void(int mode, int userId)> showDataForm;
    std::function<void(const SharedIMTroopPtr& troop)> showTroopData;
    // The live window: created when missing; its widget (null when none).
    std::function<void()> openLiveForm;
    std::function<QWidget*()> liveWidget;
    // Live pop-ups of the global message channel.
    std::function<void(const SharedYnPopupLivePtr& popup, QWidget* liveWindow)> showPopupLive;
    std::function<void(const SharedYnPopupLivePtr& popup)> closePopupLive;
};

// Replaces the openers set in `openers`; the others stay.
void ynSetMainFormOpeners(const YnMainFormOpeners& openers);
// Clears every opener (tests).
void ynClearMainFormOpeners();

void ynMainShowFindFriend();
void ynMainShowInviteFriend(int mode, const SharedYnUserContactPtr& contact, const QString& text);
void ynMainShowRemoveFriend(const SharedYnUserContactPtr& contact, int groupId);
void ynMainShowCreateTroop();
void ynMainShowTroopMember(const SharedIMTroopPtr& troop);
void ynMainShowDataForm(int mode, int userId);
void ynMainShowTroopData(const SharedIMTroopPtr& troop);
void ynMainOpenLiveForm();
QWidget* ynMainLiveWidget();
void ynMainShowPopupLive(const SharedYnPopupLivePtr& popup, QWidget* liveWindow);
void ynMainClosePopupLive(const SharedYnPopupLivePtr& popup);

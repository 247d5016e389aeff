/*
 * Connects the tray's and the main window's actions to the friend and troop windows through two
 * tables of callables, so that those two call function objects, not the form classes. Each table
 * is filled first and then handed over with its setter.
 */
#include "YnFriendOpeners.h"

#include "YnCreateTroop.h"
#include "YnFindFriendForm.h"
#include "YnFriendBoxForm.h"
#include "YnInviteFriendForm.h"
#include "YnInviteFriendNotices.h"
#include "YnMainFormOpeners.h"
#include "YnRemoveFriendForm.h"
#include "YnTrayOpeners.h"
#include "YnTroopMember.h"

void ynFriendsShowInviteFriend(int mode, const SharedYnUserContactPtr& user, const QString& text)
{
    // A null user is dropped here, so no request window opens without someone to address.
    if (user) CYnInviteFriendForm::showInviteFriend(mode, user, text);
}

void ynInstallFriendOpeners()
{
    YnTrayOpeners tray;
    tray.showFriendBox = [] { CYnFriendBoxForm::showFriendBox(); };
    tray.showInviteFriendFail = [](const QString& name) {
        CYnInviteFriendFailForm::showInviteFriendFail(name);
    };
    tray.showInviteFriendSuccess = [](int userId, int groupId, const QString& name) {
        CYnInviteFriendSuccessForm::showInviteFriendSuccess(userId, groupId, name);
    };
    ynSetTrayOpeners(tray);
    YnMainFormOpeners main;
    main.showFindFriend = [] { CYnFindFriendForm::showFindFriend(); };
    main.showInviteFriend = &ynFriendsShowInviteFriend;
    main.showRemoveFriend = [](const SharedYnUserContactPtr& contact, int groupId) {
        // The form is built only for a real contact; a null one makes the action do nothing.
        if (contact) CYnRemoveFriendForm::showRemoveFriend(contact, groupId);
    };
    main.showCreateTroop = [] { CYnCreateTroop::showCreateTroop(); };
    main.showTroopMember = [](const SharedIMTroopPtr& troop) {
        if (troop) CYnTroopMember::showTroopMember(troop);
    };
    ynSetMainFormOpeners(main);
}

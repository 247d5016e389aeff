/*
 * Keeps one table of functions that open other windows and forwards each ynMain call to its entry.
 * The windows are installed from outside through ynSetMainFormOpeners, so the calling code needs
 * no knowledge of the classes behind them. Installing has to come before the first call that
 * should open something.
 */
#include "YnMainFormOpeners.h"

#include "YnOpenerTable.h"

namespace {

// Built on first use, so openers can be installed during start-up without depending on the order
// of static initialisation.
CYnOpenerTable<YnMainFormOpeners>& openers()
{
    static CYnOpenerTable<YnMainFormOpeners> table("ui\\YnMainFormOpeners");
    return table;
}

}  // namespace

void ynSetMainFormOpeners(const YnMainFormOpeners& o)
{
    using T = YnMainFormOpeners;
    // Each field is named by member pointer, so a field added to the struct has to be added to
    // this list as well.
    openers().install(o, &T::showFindFriend, &T::showInviteFriend, &T::showRemoveFriend, &T::showCreateTroop,
                      &T::showTroopMember, &T::showDataForm, &T::showTroopData, &T::openLiveForm,
                      &T::liveWidget, &T::showPopupLive, &T::closePopupLive);
}

void ynClearMainFormOpeners()
{
    openers().clear();
}

void ynMainShowFindFriend()
{
    openers().call(&YnMainFormOpeners::showFindFriend, "showFindFriend");
}

void ynMainShowInviteFriend(int mode, const SharedYnUserContactPtr& contact, const QString& text)
{
    openers().call(&YnMainFormOpeners::showInviteFriend, "showInviteFriend", mode, contact, text);
}

void ynMainShowRemoveFriend(const SharedYnUserContactPtr& contact, int groupId)
{
    openers().call(&YnMainFormOpeners::showRemoveFriend, "showRemoveFriend", contact, groupId);
}

void ynMainShowCreateTroop()
{
    openers().call(&YnMainFormOpeners::showCreateTroop, "showCreateTroop");
}

void ynMainShowTroopMember(const SharedIMTroopPtr& troop)
{
    openers().call(&YnMainFormOpeners::showTroopMember, "showTroopMember", troop);
}

void ynMainShowDataForm(int mode, int userId)
{
    openers().call(&YnMainFormOpeners::showDataForm, "showDataForm", mode, userId);
}

void ynMainShowTroopData(const SharedIMTroopPtr& troop)
{
    openers().call(&YnMainFormOpeners::showTroopData, "showTroopData", troop);
}

void ynMainOpenLiveForm()
{
    openers().call(&YnMainFormOpeners::openLiveForm, "openLiveForm");
}

QWidget* ynMainLiveWidget()
{
    // The only forwarder that hands back a value; callers must be ready for null while no live
    // window exists.
    return openers().call(&YnMainFormOpeners::liveWidget, "liveWidget");
}

void ynMainShowPopupLive(const SharedYnPopupLivePtr& popup, QWidget* liveWindow)
{
    openers().call(&YnMainFormOpeners::showPopupLive, "showPopupLive", popup, liveWindow);
}

void ynMainClosePopupLive(const SharedYnPopupLivePtr& popup)
{
    openers().call(&YnMainFormOpeners::closePopupLive, "closePopupLive", popup);
}

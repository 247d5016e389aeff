/*
 * Carries out the tray menu's choices through the messaging service, the live main object and the
 * window registry. Going offline also resets the sign-in state that the login presenter shows.
 */
#include "YnSystemTrayHandle.h"

#include "YnFormRegistry.h"
#include "YnLiveMain.h"
#include "YnLoginHandle.h"
#include "YnServices.h"

void CYnSystemTrayHandle::doAction(int action)
{
    if (action == 0) {
        auto im = ynIm();
        im->setForce(false);
        im->connect();
    } else if (action == 1) {
        ynIm()->disconnect(true);
        // The cast gives null when the login presenter is not registered; the disconnect has been
        // asked for by then.
        if (auto* login = dynamic_cast<CYnLoginHandle*>(getHandle(eIdLogin))) login->setLoginState(0);
    }
}

void CYnSystemTrayHandle::quit()
{
    // Troops and members marked for removal go on every quit.
    auto im = ynIm();
    // The tables are cleared before exit is called, and also when there is no live main object.
    im->clearTroopTable();
    im->clearTroopMemberTable();
    if (CYnLiveMain* main = getLiveMain()) main->exit(false);
}

void CYnSystemTrayHandle::showMainOrLogin()
{
    CYnLiveMain* main = getLiveMain();
    // An existing main window is enough: it comes up even when nobody is signed in, and the login
    // window shows only if both tests fail.
    if ((main && main->isLogin()) || getForm(eIdMain))
        showForm(eIdMain);
    else
        showForm(eIdLogin);
}

/*
 * Sends two outside effects, the friend-request window and the picture dialog, through replaceable
 * functions in one shared table, and hooks the profile windows into the toolkit and the main
 * window. Each call looks its function up anew; with none set, the request passes to the main
 * window's opener and the picture choice to Qt's file dialog.
 */
#include "YnProfileOpeners.h"

#include <QFileDialog>

#include "YnAvatarPaint.h"
#include "YnCurrentUser.h"
#include "YnDataBaseForm.h"
#include "YnDataExtendForm.h"
#include "YnDataFormTroop.h"
#include "YnFormRegistry.h"
#include "YnMainFormOpeners.h"
#include "YnOpenerTable.h"

namespace {

CYnOpenerTable<YnProfileOpeners>& openers()
{
    // Built on the first call, so it is ready even for a caller running during static
    // initialisation.
    static CYnOpenerTable<YnProfileOpeners> table("ui\\profile\\YnProfileOpeners");
    return table;
}

}  // namespace

void ynSetProfileOpeners(const YnProfileOpeners& o)
{
    openers().install(o, &YnProfileOpeners::showInviteFriend, &YnProfileOpeners::pickPicture);
}

void ynClearProfileOpeners()
{
    openers().clear();
}

void ynProfileShowInviteFriend(int mode, const SharedYnUserContactPtr& contact, const QString& text)
{
    if (const auto f = openers().get(&YnProfileOpeners::showInviteFriend)) {
        f(mode, contact, text);
        return;
    }
    // The friend-request window is the friends windows'; the main window's
    // table reaches it (and logs its absence).
    ynMainShowInviteFriend(mode, contact, text);
}

QString ynProfilePickPicture(const QString& caption, const QString& folder, const QString& filter)
{
    if (const auto f = openers().get(&YnProfileOpeners::pickPicture)) return f(caption, folder, filter);
    return QFileDialog::getOpenFileName(nullptr, caption, folder, filter);
}

// Any id other than these two gives null, so the caller must check the result before use.
CYnDataForm* ynMakeDataForm(int formId)
{
    if (formId == eIdDataBase) return new CYnDataBaseForm;
    if (formId == eIdDataExtend) return new CYnDataExtendForm;
    return nullptr;
}

void ynInstallProfileOpeners()
{
    YnCardOpeners card;
    card.user = [](int mode, int userId) { CYnDataForm::showDataForm(mode, userId); };
    card.troop = [](int troopId) { return CYnDataFormTroop::showTroopDataById(troopId); };
    // Read at each call, not captured here, so an id that changes after installation is still
    // picked up.
    card.myUserId = [] { return CYnCurrentUser::instance().userId(); };
    setCardOpeners(card);
    YnMainFormOpeners main;
    main.showDataForm = [](int mode, int userId) { CYnDataForm::showDataForm(mode, userId); };
    main.showTroopData = [](const SharedIMTroopPtr& troop) { CYnDataFormTroop::showTroopData(troop); };
    ynSetMainFormOpeners(main);
}

/*
 * Keeps the tray apart from the windows it opens: each request goes through one process-wide table
 * of functions that other code fills in with ynSetTrayOpeners, so an opener has to be installed
 * before its request can show anything. ynTellUser stands outside the table and shows its box
 * itself.
 */
#include "YnTrayOpeners.h"

#include <QLabel>

#include "YnMessageBox.h"
#include "YnOpenerTable.h"

namespace {

CYnOpenerTable<YnTrayOpeners>& openers()
{
    static CYnOpenerTable<YnTrayOpeners> table("tray\\YnTrayOpeners");
    return table;
}

}  // namespace

void ynSetTrayOpeners(const YnTrayOpeners& o)
{
    // The table is handed the members one by one, so a field added to YnTrayOpeners has to be
    // named here too.
    openers().install(o, &YnTrayOpeners::showSettingForm, &YnTrayOpeners::showVerifyForm,
                      &YnTrayOpeners::closeVerifyForm, &YnTrayOpeners::showChatForm,
                      &YnTrayOpeners::showFriendBox, &YnTrayOpeners::showInviteFriendFail,
                      &YnTrayOpeners::showInviteFriendSuccess);
}

void ynClearTrayOpeners()
{
    openers().clear();
}

void ynTellUser(const QString& tip, const QString& text)
{
    CYnMessageBox box;
    box.setTip(tip);
    box.setText(text);
    // QLabel's default, Qt::AutoText, would render a text that looks like HTML; exec blocks, so
    // the format is set first.
    box.ui()->labelText->setTextFormat(Qt::PlainText);
    box.exec();
}

void ynOpenSettingForm()
{
    openers().call(&YnTrayOpeners::showSettingForm, "showSettingForm");
}

void ynOpenVerifyForm()
{
    openers().call(&YnTrayOpeners::showVerifyForm, "showVerifyForm");
}

void ynCloseVerifyForm()
{
    // Nothing to close when nobody installed the prompt.
    if (const auto f = openers().get(&YnTrayOpeners::closeVerifyForm)) f();
}

void ynOpenChatForm()
{
    openers().call(&YnTrayOpeners::showChatForm, "showChatForm");
}

void ynOpenFriendBox()
{
    openers().call(&YnTrayOpeners::showFriendBox, "showFriendBox");
}

void ynOpenInviteFriendFail(const QString& name)
{
    openers().call(&YnTrayOpeners::showInviteFriendFail, "showInviteFriendFail", name);
}

void ynOpenInviteFriendSuccess(int userId, int secondId, const QString& name)
{
    openers().call(&YnTrayOpeners::showInviteFriendSuccess, "showInviteFriendSuccess", userId, secondId,
                   name);
}

#include "YnTrayOpeners.h"

#include <QLabel>
#include <mutex>
#include <string>

#include "YnMessageBox.h"
#include "YnMissing.h"

namespace {

const char* const kLogFile = "tray\\YnTrayOpeners";

std::mutex g_lock;
YnTrayOpeners g_openers;

YnTrayOpeners current()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_openers;
}

// One line per missing opener and process, not one per click.
void reportMissing(const char* name)
{
    ynLogMissingOnce(kLogFile, name);
}

}  // namespace

void ynSetTrayOpeners(const YnTrayOpeners& openers)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (openers.showSettingForm) g_openers.showSettingForm = openers.showSettingForm;
    if (openers.showVerifyForm) g_openers.showVerifyForm = openers.showVerifyForm;
    if (openers.closeVerifyForm) g_openers.closeVerifyForm = openers.closeVerifyForm;
    if (openers.showChatForm) g_openers.showChatForm = openers.showChatForm;
    if (openers.showFriendBox) g_openers.showFriendBox = openers.showFriendBox;
    if (openers.showInviteFriendFail) g_openers.showInviteFriendFail = openers.showInviteFriendFail;
    if (openers.showInviteFriendSuccess) g_openers.showInviteFriendSuccess = openers.showInviteFriendSuccess;
}

void ynClearTrayOpeners()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_openers = YnTrayOpeners();
}

void ynTellUser(const QString& tip, const QString& text)
{
    CYnMessageBox box;
    box.setTip(tip);
    box.setText(text);
    box.ui()->labelText->setTextFormat(Qt::PlainText);
    box.exec();
}

void ynOpenSettingForm()
{
    const auto f = current().showSettingForm;
    f ? f() : reportMissing("showSettingForm");
}

void ynOpenVerifyForm()
{
    const auto f = current().showVerifyForm;
    f ? f() : reportMissing("showVerifyForm");
}

void ynCloseVerifyForm()
{
    // Nothing to close when nobody installed the prompt.
    if (const auto f = current().closeVerifyForm) f();
}

void ynOpenChatForm()
{
    const auto f = current().showChatForm;
    f ? f() : reportMissing("showChatForm");
}

void ynOpenFriendBox()
{
    const auto f = current().showFriendBox;
    f ? f() : reportMissing("showFriendBox");
}

void ynOpenInviteFriendFail(const QString& name)
{
    const auto f = current().showInviteFriendFail;
    f ? f(name) : reportMissing("showInviteFriendFail");
}

void ynOpenInviteFriendSuccess(int userId, int secondId, const QString& name)
{
    const auto f = current().showInviteFriendSuccess;
    f ? f(userId, secondId, name) : reportMissing("showInviteFriendSuccess");
}

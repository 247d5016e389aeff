/*
 * Fills the chat window's table of functions with small lambdas over the live main object, the
 * configuration and the messaging manager, then installs it. The tray's chat opener is installed
 * the same way, so the tray reaches CYnChatForm through a function it is given.
 */
#include "YnChatOpeners.h"

#include <QApplication>

#include "YnCfg.h"
#include "YnChatEnv.h"
#include "YnChatForm.h"
#include "YnImMgr.h"
#include "YnLiveMain.h"
#include "YnOpener.h"
#include "YnTrayOpeners.h"

void ynInstallChatOpeners()
{
    YnChatEnv env;
    // getLiveMain() is asked on each call and not captured here, so the table can be installed
    // before the main object exists. Until then the getters built on it answer 0, false, null or
    // an empty string, and the setters do nothing.
    env.myUserId = [] { return getLiveMain() ? getLiveMain()->getMyUserId() : 0; };
    // The return type is spelled out because the two returns differ in type: nullptr and a login
    // pointer that converts to a contact pointer.
    env.myUser = []() -> SharedYnUserContactPtr {
        if (!getLiveMain()) return nullptr;
        SharedYnUserLoginPtr me = getLiveMain()->getMyUser();
        return me;
    };
    env.myAvatarPath = [] {
        return getLiveMain() ? QString::fromStdWString(getLiveMain()->getMyAvatar()) : QString();
    };
    env.isLogin = [] { return getLiveMain() && getLiveMain()->isLogin(); };
    env.sendType = [] { return getLiveMain() ? getLiveMain()->getSendType() : 0; };
    env.setSendType = [](int t) {
        if (getLiveMain()) getLiveMain()->setSendType(t);
    };
    env.shotType = [] { return getLiveMain() ? getLiveMain()->getShotType() : 0; };
    env.setShotType = [](int t) {
        if (getLiveMain()) getLiveMain()->setShotType(t);
    };
    env.isDebug = [] { return CYnCfg::instance().isDebug(); };
    env.pictureFolder = [] { return QString::fromStdWString(CYnCfg::instance().getUserImageFolder()); };
    env.viewerPath = [] {
        return getLiveMain() ? QString::fromStdWString(getLiveMain()->getViewerPath()) : QString();
    };
    env.avatarPath = [](int userId) {
        return QString::fromStdWString(CYnImMgr::instance().getAvatarPath(userId));
    };
    env.contact = [](int userId) { return CYnImMgr::instance().lookupContact(userId); };
    env.findContact = [](int userId) { return CYnImMgr::instance().findContact(userId); };
    env.groupInfo = [] { return QString::fromStdWString(CYnImMgr::instance().getGroupInfo()); };
    env.groupMemberInfo = [](int troopId) {
        return QString::fromStdWString(CYnImMgr::instance().getGroupMemberInfo(troopId));
    };
    env.userInfo = [](int userId) {
        return QString::fromStdWString(CYnImMgr::instance().showUserInfo(userId));
    };
    env.loadPicture = [](const std::shared_ptr<_YnImIoMessageImage>& picture,
                         const SharedIYnDialogPtr& dialog,
                         bool byUser) { return CYnImMgr::instance().loadPicture(picture, dialog, byUser); };
    env.openUrl = [](const QUrl& url) { return ynOpenUrl(url); };
    // Handed over after the fields above are filled.
    ynSetChatEnv(env);

    YnTrayOpeners tray;
    tray.showChatForm = [] { CYnChatForm::showChatForm(); };
    ynSetTrayOpeners(tray);
}

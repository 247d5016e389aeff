// The client program: start-up, the event loop, and shutdown.
#include <YnLog.h>

#include <QMessageBox>
#include <QString>

#include "YnAccountFiles.h"
#include "YnApplication.h"
#include "YnCfg.h"
#include "YnCurrentUser.h"
#include "YnDbContactTroopImpl.h"
#include "YnDbMessage.h"
#include "YnDbMgr.h"
#include "YnDbRefuse.h"
#include "YnDbTroop.h"
#include "YnDbWriteBack.h"
#include "YnErrorMgr.h"
#include "YnFormRegistry.h"
#include "YnHandles.h"
#include "YnHttpMgr.h"
#include "YnImgMgr.h"
#include "YnLiveMain.h"
#include "YnLogCfg.h"
#include "YnStartServices.h"
#include "YnThreadMgr.h"

// The login window, once it is part of the build, creates the tray with it.
#if __has_include("YnLoginForm.h")
#include "YnAvatarPaint.h"
#include "YnChatEnv.h"
#include "YnChatOpeners.h"
#include "YnFriendOpeners.h"
#include "YnLoginForm.h"
#include "YnMainForm.h"
#include "YnMainFormOpeners.h"
#include "YnMainOpeners.h"
#include "YnProfileOpeners.h"
#include "YnProgramStart.h"
#include "YnSettingForm.h"
#include "YnTrayOpeners.h"
#include "YnVerifyForm.h"
#if __has_include("YnLiveForm.h")
#include "YnLiveForm.h"
#include "YnLiveWindowParts.h"
#endif
#if __has_include("YnLiveFeatures.h")
#include "YnChatForm.h"
#include "YnLiveFeatures.h"
#include "YnLiveFormUserList.h"
#include "YnVoteMakers.h"
#endif

#include "mycpp/myTsanWindowOptions.h"

namespace {

#if __has_include("YnLiveForm.h")
// Entering a room: from then on the service's pages in it are trusted.
void openLiveWindow()
{
#if __has_include("YnVoteMakers.h")
    ynTrustServicePages();
#endif
    CYnLiveForm::open();
}
#endif

// The login side reaches the live main object and its own later windows
// through these.
void openLoginWindow()
{
    YnLoginOpeners login;
    login.createMainForm = [] { CYnMainForm::createMainForm(); };
    login.findUser = [](const std::wstring& name) { return getLiveMain()->findUser(name); };
    login.loadImage = [](const std::wstring& url) { return getLiveMain()->loadImage(url); };
    ynSetLoginOpeners(login);
    YnTrayOpeners tray;
    tray.showSettingForm = [] { CYnSettingForm::showSettingForm(); };
    tray.showVerifyForm = [] { CYnVerifyForm::showVerifyForm(); };
    tray.closeVerifyForm = [] { CYnVerifyForm::closeOpenForms(); };
    ynSetTrayOpeners(tray);
    ynInstallChatOpeners();
    // The chat window asks for the friend-request window the way the main
    // window does: through the main window's opener, filled by the friends
    // windows.
    YnChatEnv chat;
    chat.showInviteFriend = ynMainShowInviteFriend;
    ynSetChatEnv(chat);
    ynInstallFriendOpeners();
    ynSetProgramFolderFunction([] { return QString::fromStdWString(getLiveMain()->programFolder()); });
    setClientOnlineProvider([] { return getLiveMain()->isLogin(); });
    ynInstallProfileOpeners();
#if __has_include("YnLiveForm.h")
    // The live window: opened by the main window before a course is entered.
    YnMainFormOpeners live;
    live.openLiveForm = openLiveWindow;
    live.liveWidget = [] { return CYnLiveForm::liveWidget(); };
    ynSetMainFormOpeners(live);
    YnLiveFormMakers liveMakers;
    liveMakers.showDataForm = [](int userId) { ynMainShowDataForm(0, userId); };
    CYnLiveForm::setMakers(liveMakers);
    ynInstallLiveWindowParts();
#endif
#if __has_include("YnLiveFeatures.h")
    ynInstallLiveFeatures();
    // The member menu's "send a message" opens the chat window; a room
    // user becomes a contact for the friend request.
    YnMemberMenuOpeners& menu = CYnLiveFormUserList::menuOpeners();
    menu.showChatForm = [] { CYnChatForm::showChatForm(); };
    menu.liveUserToContact = [](const SharedYnUserLivePtr& user) {
        return CYnLiveMain::liveUserToContact(user);
    };
#endif
    new CYnLoginForm();
}

}  // namespace

#define LC_OPEN_LOGIN_WINDOW [] { openLoginWindow(); }
#else
#define LC_OPEN_LOGIN_WINDOW nullptr
#endif

namespace {

// The log has its folder before anything of the program can write a line: a
// line written earlier opens the log beside the program (a folder every user
// shares, removed at the next update), and the log stays there.
struct LogSetUp
{
    LogSetUp() { CYnLogCfg::instance(); }
};
LogSetUp s_logSetUp;

// Built before main (its hidden window belongs to the main thread) and
// destroyed after it, as the other process-wide objects are.
CYnLiveMain s_liveMain;

// The process-wide objects, built before main in this order and destroyed
// after it in the reverse order. A manager that an earlier one needs is
// built sooner, on that first use.
struct ProcessObjects
{
    ProcessObjects()
    {
        CYnCfg::instance();
        CYnErrorMgr::instance();
        ynIm();
        CYnDbMgr::instance();
        CYnImgMgr::instance();
        ynSdk();
        CYnCurrentUser::instance();
        CYnHttpMgr::instance();
        ynLive();
        ynAds();
        CYnThreadMgr::instance();
        formRegistryLock();
        CYnDbMessageMgr::instance();
        CYnDbTroop::instance();
        CYnDbTroopMember::instance();
        CYnDbRefuse::instance();
        CYnDbContactTroopImpl::instance();
        CYnLogCfg::instance();
        CYnAccountFiles::instance();
        CYnDbWriteBackMgr::instance();
    }
};
ProcessObjects s_processObjects;

}  // namespace

int main(int argc, char** argv)
{
    ynStoreUiThreadId();
    ynInstallStartServices();
    int code = 0;
    {
        CYnApplication::routeQtMessagesToLog();
        CYnApplication::preferRasterWindows();
        CYnApplication app(argc, argv, LC_OPEN_LOGIN_WINDOW);
        s_liveMain.setMessageHandler(
            [](const std::wstring& text) {
                QMessageBox::critical(nullptr, QStringLiteral("LiveClass"), QString::fromStdWString(text));
            },
            [] {
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    if (auto* box = qobject_cast<QMessageBox*>(window)) box->done(QMessageBox::Cancel);
                }
            });
        // A SIGTERM quits as the tray's menu does; before the handles exist
        // (the update check) the start-up ends where it is. A second one
        // ends the program at once, the updater first.
        CYnApplication::TerminateSteps terminate;
        terminate.asked = [] { CYnLiveMain::limitDatabaseWaits(); };
        terminate.quit = [] {
            auto* tray = dynamic_cast<IYnSystemTrayHandle*>(getHandle(eIdTray));
            if (!tray)
                s_liveMain.endStartUp();
            else if (s_liveMain.isQuitting())
                YNLOG_NOTICE("main") << "a quit is already under way";
            else
                tray->quit();
        };
        terminate.atOnce = [] { CYnLiveMain::killUpdater(); };
        app.quitOnTerminate(terminate);
        code = s_liveMain.init(argc, argv) ? app.exec() : s_liveMain.exitCode();
        // Nothing this object started outlives main, and the services (with
        // their connections) go while the application object still exists.
        s_liveMain.stopThreads();
        ynUninstallStartServices();
    }
    s_liveMain.releaseHandles();
    return code;
}

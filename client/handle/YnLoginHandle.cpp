/*
 * Drives a sign-in from the login window to the point where the main object takes over. login
 * starts a timer and asks the messaging service; the answer reaches onLoginResult, which stores
 * the user and calls startSignIn, and setLoginResult later shows the outcome. m_loginEnded, shared
 * with the timer thread, separates the attempt under way from late reports. Windows and tray are
 * looked up at each use and skipped when absent.
 */
#include "YnLoginHandle.h"

#include <YnLog.h>
#include <mycpp/myFile.h>
#include <mycpp/myGlobal.h>
#include <mycpp/myString.h>

#include <QProcess>
#include <QString>
#include <QStringList>

#include "YnAccountFiles.h"
#include "YnCfg.h"
#include "YnCurrentUser.h"
#include "YnDbMgr.h"
#include "YnErrorMgr.h"
#include "YnFormRegistry.h"
#include "YnForms.h"
#include "YnHttpMgr.h"
#include "YnLiveMain.h"
#include "YnLogCfg.h"
#include "YnOpener.h"
#include "YnServices.h"
#include "YnSignedOffText.h"

namespace {

const char* const kLogFile = "handle\\YnLoginHandle";

// The cast gives null unless a login form is what the id leads to, so callers test the result each
// time.
IYnLoginForm* loginForm()
{
    return dynamic_cast<IYnLoginForm*>(getForm(eIdLogin));
}

IYnSystemTray* trayForm()
{
    return dynamic_cast<IYnSystemTray*>(getForm(eIdTray));
}

}  // namespace

// Life is a small shared block that points back to this handle. Callbacks hold it weakly instead
// of holding the handle itself.
CYnLoginHandle::CYnLoginHandle() : m_life(std::make_shared<Life>())
{
    m_life->self = this;
}

CYnLoginHandle::~CYnLoginHandle()
{
    {
        // Waits for a login callback that is already running; one that comes later finds self null
        // and leaves.
        std::lock_guard<std::mutex> guard(m_life->lock);
        m_life->self = nullptr;
    }
    m_loginTimer.stop();
}

// Returns a copy, so the caller's string stays valid when another login replaces m_account.
std::wstring CYnLoginHandle::account() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_account;
}

// A state that counts as signed in gives name and id, such as "Ann(1001)"; any other state gives
// the product tip.
std::wstring CYnLoginHandle::trayTip(int state)
{
    if (!CYnLiveMain::isLoginType(state)) return kYnProductTip;
    CYnCurrentUser& user = CYnCurrentUser::instance();
    return user.getShowName(1) + L"(" + std::to_wstring(user.userId()) + L")";
}

void CYnLoginHandle::login(const std::wstring& account, const std::wstring& password, bool remember,
                           bool autoLogin)
{
    if (CYnLiveMain* main = getLiveMain()) main->closeVerificationPrompt();
    ++m_attempt;
    // Cleared before the timer starts, so that a tick's true cannot be overwritten by this reset.
    m_loginEnded.store(false);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_account = account;
    }
    // The tick only marks the end and posts: the UI thread does the rest.
    // The tick (on the timer thread) only marks the end and posts; the UI
    // thread does the rest. Destroying the timer waits for a running tick.
    m_loginTimer.start(
        [this](int, int) {
            m_loginEnded.store(true);
            if (CYnLiveMain* main = getLiveMain()) main->postMessage(0, CYnLiveMain::eMsgSignInTimeout);
        },
        0, m_timeoutMs);
    if (CYnLiveMain* main = getLiveMain()) main->setLoginState(0);

    if (IYnSystemTray* tray = trayForm()) tray->setIntValue(6, 4);
    if (IYnLoginForm* form = loginForm()) form->doAction(1);

    CYnLogCfg::instance().openDataDump(account, CYnCfg::instance().getLogCount());

    // Without a writable data folder nothing of the sign-in can be kept (the
    // database, the account file): it ends here, saying why, instead of
    // waiting on the database for ever.
    const std::wstring shared = CYnCfg::instance().getAllUsersFolder();
    if (!CYnCfg::canWriteIn(shared)) {
        YNLOG_ERROR(kLogFile) << L"sign-in refused: the data folder cannot be written: " << shared;
        // Marks the attempt as over before the failure is shown, so later error reports for it are
        // dropped by onLoginResult.
        endSignIn();
        setLoginResult(2, kYnDataFolderNotWritable + shared);
        return;
    }

    // An account already listed as signed in is refused before the messaging service is asked;
    // setLoginResult adds accounts to that list on success.
    if (CYnAccountFiles::instance().isSignedIn(account)) {
        m_loginTimer.stop();
        showFailure(L"该账号已经登录！");
        return;
    }

    // The callback may run after this handle is gone, so it captures the weak pointer and copies
    // of its arguments, not this.
    const std::weak_ptr<Life> life = m_life;
    ynIm()->login(account, password,
                  [life, account, password, remember, autoLogin](const std::shared_ptr<_YnBase>& result) {
                      std::shared_ptr<Life> l = life.lock();
                      if (!l) return;
                      // Held until onLoginResult returns, which keeps the handle alive throughout.
                      // The mutex is not recursive, so nothing called from there may destroy the
                      // handle.
                      std::lock_guard<std::mutex> guard(l->lock);
                      if (l->self) l->self->onLoginResult(account, password, remember, autoLogin, result);
                  });

    // Reached only when the request was handed to the messaging service; the refusals above return
    // first.
    if (!m_silentUpdateRun) runSilentUpdate();
}

// Takes only results of type 1. A nonzero value is an error and is relayed to the main object as
// type 0; zero must come with a full login record, or nothing happens.
void CYnLoginHandle::onLoginResult(const std::wstring& account, const std::wstring& password, bool remember,
                                   bool autoLogin, const std::shared_ptr<_YnBase>& result)
{
    if (!result || result->type != 1) return;
    CYnLiveMain* main = getLiveMain();
    if (!main) return;

    if (result->value != 0) {
        // A lost connection keeps reporting after the attempt has ended; the
        // login window only hears about the attempt under way.
        if (m_loginEnded.load()) return;
        main->notify(std::make_shared<_YnBase>(0, result->value, result->text));
        return;
    }

    auto login = std::dynamic_pointer_cast<_YnUserLogin>(result);
    if (!login) return;
    CYnHttpMgr::instance().setCookie(mycpp::myString::urlEncode(login->sessionToken));
    CYnCurrentUser::instance().setLogin(login, true);

    // An existing row is updated in place, so fields not touched below keep their stored values. A
    // missing row, or one with another id, is replaced by a blank one.
    std::shared_ptr<_YnUserConfig> row = CYnDbMgr::instance().getUserById(login->id);
    if (!row || row->userId != login->id) row = std::make_shared<_YnUserConfig>();
    CYnCurrentUser::instance().copySwitches(*row);
    row->userId = login->id;
    row->avatarUrl = login->avatarUrl;
    row->username = account;
    // The row keeps a password only for an account that asked for it.
    row->password = remember ? password : std::wstring();
    row->isRemember = remember ? 1 : 0;
    row->isAutoLogin = autoLogin ? 1 : 0;
    CYnDbMgr::instance().requestLoginAvatar(login->id, login->avatarUrl);
    CYnDbMgr::instance().saveUser(row);
    CYnDbMgr::instance().saveUsername(account);

    // Comes last, so the cookie, the current user and the saved row are set before the next stage
    // starts.
    main->startSignIn();
}

void CYnLoginHandle::onAccountChanged(const std::wstring&) {}

// After this, cancelling through doAction(2) has no effect and error results are ignored until the
// next login clears the flag.
void CYnLoginHandle::endSignIn()
{
    m_loginTimer.stop();
    m_loginEnded.store(true);
}

void CYnLoginHandle::doAction(int action)
{
    switch (action) {
        case 1:
            endSignIn();
            if (auto* tray = dynamic_cast<IYnSystemTrayHandle*>(getHandle(eIdTray))) tray->quit();
            break;
        case 2:
            // Cancelling counts only while an attempt is under way; otherwise it would log out a
            // session that has already moved on.
            if (m_loginEnded.load()) break;
            endSignIn();
            if (CYnLiveMain* main = getLiveMain()) main->logout(true);
            break;
        case 3:
            openPage(L"/site/forgot-password");
            break;
        case 4:
            openPage(L"/user/safe/password");
            break;
        case 5:
            openPage(L"/register");
            break;
        case 6:
            if (CYnLiveMain* main = getLiveMain()) main->continueAfterVerification();
            break;
        case 7:
            m_loginTimer.stop();
            showFailure(CYnErrorMgr::getErrorText(7));
            break;
        default:
            break;
    }
}

void CYnLoginHandle::openPage(const std::wstring& path)
{
    ynOpenUrl(QUrl(QString::fromStdWString(ynWebPageUrl(path))));
}

// The timer stops for every kind, so no time-out follows a result. Kind 0 records the account and
// updates window and tray, 1 hides the window, 3 only marks the attempt as ended, and anything
// else, such as login's 2, is shown as a failure.
void CYnLoginHandle::setLoginResult(int kind, const std::wstring& text)
{
    m_loginTimer.stop();
    switch (kind) {
        case 0:
            CYnAccountFiles::instance().addAccount(account());
            if (IYnLoginForm* form = loginForm()) form->doAction(4);
            if (IYnSystemTray* tray = trayForm()) tray->doAction(8);
            break;
        case 1:
            if (IYnLoginForm* form = loginForm()) form->hideForm();
            break;
        case 3:
            m_loginEnded.store(true);
            break;
        default:
            showFailure(text);
            break;
    }
}

void CYnLoginHandle::showFailure(const std::wstring& text)
{
    // The login window's balloon is gone within seconds: the log is what is
    // left of a refused password or a time-out when someone looks later.
    YNLOG_NOTICE(kLogFile) << L"sign-in of " << account() << L" failed: " << text;
    if (IYnLoginForm* form = loginForm()) form->setStringValue(2, text);
    // Puts the tray back to state 0 from the 4 that login set.
    if (IYnSystemTray* tray = trayForm()) tray->setIntValue(6, 0);
}

// Gives the main object, the main window and the tray the same state, so they do not disagree; the
// tray's tip is rebuilt from it too.
void CYnLoginHandle::setLoginState(int state)
{
    if (CYnLiveMain* main = getLiveMain()) main->setLoginState(state);
    if (auto* form = dynamic_cast<IYnMainForm*>(getForm(eIdMain))) form->setIntValue(7, state);
    if (IYnSystemTray* tray = trayForm()) {
        tray->setStringValue(5, trayTip(state));
        tray->setIntValue(6, state);
    }
}

void CYnLoginHandle::runSilentUpdate()
{
    // Marked first, so a failure is not tried again in this process.
    m_silentUpdateRun = true;
    if (!CYnCfg::instance().isUpdateOff()) return;
    CYnLiveMain* main = getLiveMain();
    const std::wstring path = main ? main->getUpdaterPath() : std::wstring();
    if (path.empty() || !mycpp::myFile::isExist(path)) {
        YNLOG_ERROR(kLogFile) << L"更新程序不存在:" << path;
        return;
    }
    const QStringList args{QStringLiteral("-version"),
                           QString::fromStdWString(mycpp::myGlobal::getProductVersion(std::wstring())),
                           QStringLiteral("-slient"), QStringLiteral("true")};
    qint64 pid = 0;
    // A detached process runs on after this program exits; the pid is received but not used.
    if (QProcess::startDetached(QString::fromStdWString(path), args, QString(), &pid))
        YNLOG_NOTICE(kLogFile) << L"启动静默更新.";
    else
        YNLOG_NOTICE(kLogFile) << L"启动更新程序失败:" << path;
}

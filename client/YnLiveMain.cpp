/*
 * Takes the desktop client from start-up through sign-in and sign-out to its quit. Long waits run
 * on worker threads kept in one list, which hand their outcome back through posted messages and UI
 * callbacks. Each sign-in has a generation number, and the login handle an attempt number, by
 * which late replies and older threads find that they no longer count. Forms and handles are
 * looked up at each use and may be missing. init must have succeeded before a sign-in starts,
 * since it creates the handles and starts the services used there.
 */
#include "YnLiveMain.h"

#include <YnDumpW.h>
#include <YnLog.h>
#include <mycpp/myFile.h>
#include <mycpp/myGlobal.h>
#include <mycpp/myThread.h>
#include <sys/types.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>

#include "YnAccountFiles.h"
#include "YnCfg.h"
#include "YnChatHandle.h"
#include "YnCurrentUser.h"
#include "YnDataHandle.h"
#include "YnDbLock.h"
#include "YnDbMgr.h"
#include "YnDbPeers.h"
#include "YnErrorMgr.h"
#include "YnFormRegistry.h"
#include "YnForms.h"
#include "YnFriendBoxHandle.h"
#include "YnHttpMgr.h"
#include "YnHttpUserReply.h"
#include "YnImHandle.h"
#include "YnImIoImpl.h"
#include "YnImgMgr.h"
#include "YnLiveHandle.h"
#include "YnLoginHandle.h"
#include "YnMainHandle.h"
#include "YnServices.h"
#include "YnSettingHandle.h"
#include "YnSignedOffText.h"
#include "YnSystemTrayHandle.h"
#include "YnThreadMgr.h"

namespace {

const char* const kLogFile = "YnLiveMain";

// Set by the constructor and cleared by the destructor; atomic because getLiveMain takes no lock.
std::atomic<CYnLiveMain*> g_liveMain{nullptr};
// The running updater's pid (0: none), for the end at once of a second
// SIGTERM, which comes on a thread of its own.
std::atomic<qint64> g_updaterPid{0};
// Guards g_uiThreadId, which is written once the UI thread is known and compared from other
// threads.
std::mutex g_uiThreadLock;
std::thread::id g_uiThreadId;

IYnSystemTray* trayForm()
{
    // The cast gives null both when no form is registered under the id and when the form is of
    // another type, so callers test one pointer for both cases.
    return dynamic_cast<IYnSystemTray*>(getForm(eIdTray));
}

IYnMainForm* mainForm()
{
    return dynamic_cast<IYnMainForm*>(getForm(eIdMain));
}

std::wstring productVersion()
{
    return mycpp::myGlobal::getProductVersion(std::wstring());
}

// The dump upload's connection string, a deployment setting: section [crash]
// of service.ini beside the program (service, username, password and the
// optional port and path). Empty when no upload server is configured.
std::wstring dumpConnection(const std::wstring& folder)
{
    const QString path = QString::fromStdWString(folder) + QStringLiteral("/service.ini");
    if (!mycpp::myFile::isExist(path.toStdWString())) return std::wstring();
    QSettings ini(path, QSettings::IniFormat);
    const QString service = ini.value(QStringLiteral("crash/service")).toString();
    if (service.isEmpty()) return std::wstring();
    // The three values are filled in with one call, so a "%2" inside a user name or password is
    // not taken for a place marker. With service h, user u, password p and port 21 the result is
    // "service=h,username=u,password=p,port=21".
    QString text = QStringLiteral("service=%1,username=%2,password=%3")
                       .arg(service, ini.value(QStringLiteral("crash/username")).toString(),
                            ini.value(QStringLiteral("crash/password")).toString());
    for (const char* key : {"port", "path"}) {
        const QString value = ini.value(QStringLiteral("crash/") + QLatin1String(key)).toString();
        if (!value.isEmpty()) text += QStringLiteral(",%1=%2").arg(QLatin1String(key), value);
    }
    return text.toStdWString();
}

// Copies the fields that the live, contact and login records share through _YnUser. What only the
// derived types have, such as gender and signature, is left to the conversion that calls this.
void copyUser(const _YnUser& from, _YnUser& to)
{
    to.id = from.id;
    to.inviteUserId = from.inviteUserId;
    to.roleId = from.roleId;
    to.liveRoleId = from.liveRoleId;
    to.ident = from.ident;
    to.roleFlags = from.roleFlags;
    to.name = from.name;
    to.nickname = from.nickname;
    to.username = from.username;
    to.avatarUrl = from.avatarUrl;
    to.avatar = from.avatar;
}

}  // namespace

CYnLiveMain* getLiveMain()
{
    return g_liveMain.load();
}

void ynStoreUiThreadId()
{
    // Has to be called on the UI thread itself, as it records the caller. Until then the stored id
    // is the empty one, which matches no running thread, and ynIsUiThread answers false
    // everywhere.
    std::lock_guard<std::mutex> guard(g_uiThreadLock);
    g_uiThreadId = std::this_thread::get_id();
}

bool ynIsUiThread()
{
    std::lock_guard<std::mutex> guard(g_uiThreadLock);
    return g_uiThreadId == std::this_thread::get_id();
}

CYnLiveMain::CYnLiveMain()
{
    setCallback([this](const std::shared_ptr<_YnBase>& record, void* user) { onNotify(record, user); }, this);
    g_liveMain.store(this);
}

CYnLiveMain::~CYnLiveMain()
{
    // First of all, because the workers use this object's lock, counters and message queue; they
    // are joined while these still exist.
    stopThreads();
    m_noticeTimer.reset();
    setEnabled(false);
    // The program releases its handles at the end of main, while the
    // registry still exists; an object destroyed earlier (tests) does it here.
    releaseHandles();
    // The global is cleared only if it still names this object, so destroying an older instance
    // leaves a newer one in place.
    CYnLiveMain* self = this;
    g_liveMain.compare_exchange_strong(self, nullptr);
}

// ---------------------------------------------------------------------------
// Start-up

bool CYnLiveMain::hasSilentArgument(int argc, char** argv)
{
    // The whole argument has to match this spelling, letter for letter. It skips the updater; the
    // rest of init runs as usual.
    for (int i = 0; i < argc; ++i) {
        if (argv[i] && std::strcmp(argv[i], "slient") == 0) return true;
    }
    return false;
}

// False tells the caller not to go on. After a failed updater step m_exitCode is 1; it is 0 when
// the updater took over, when a SIGTERM ended the start-up, and when a later step failed.
bool CYnLiveMain::init(int argc, char** argv)
{
    m_exitCode = 0;
    const std::wstring dump = dumpConnection(programFolder());
    if (dump.empty())
        CreateExceptionDumpForLocal();
    else
        CreateExceptionDumpForFtp(dump.c_str());

    // Stays set on each early return below; only a start-up that ran to its end clears it.
    CYnCfg::instance().setBusy(true);
    if (!hasSilentArgument(argc, argv) && !CYnCfg::instance().isUpdateOff()) {
        if (!runUpdater()) return false;
    }
    // Needed besides the checks in runUpdater, which is skipped for a silent start or when updates
    // are off.
    if (m_startUpEnded) return false;
    if (!createHandles()) return false;
    if (!initServices()) return false;
    CYnCfg::instance().setBusy(false);
    return true;
}

// Runs the updater to its end while the windows keep painting. True lets the start-up go on, which
// happens for exit codes 0 and 2; any other code, a crash, a missing program or a SIGTERM gives
// false, with m_exitCode telling a failure (1) from a quiet end (0).
bool CYnLiveMain::runUpdater()
{
    const std::wstring path = getUpdaterPath();
    if (!mycpp::myFile::isExist(path)) {
        YNLOG_ERROR(kLogFile) << L"更新程序不存在:" << path;
        m_exitCode = 1;
        showMessage(L"更新程序不存在: " + path);
        return false;
    }

    QProcess updater;
    updater.setProgram(QString::fromStdWString(path));
    updater.setArguments({QStringLiteral("-version"), QString::fromStdWString(productVersion())});
    updater.setProcessChannelMode(QProcess::ForwardedChannels);
    // Also covers a failure reported from within start(): the loop is not running yet, so its
    // quit() would have no effect, and the test before exec skips the wait instead.
    bool failedToStart = false;
    // The windows already shown stay alive while the updater runs.
    QEventLoop loop;
    QObject::connect(&updater, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    QObject::connect(&updater, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        // A process that failed to start emits no finished signal, so the loop must be ended here.
        // Other errors, such as a crash, are followed by finished, and the exit status is looked
        // at afterwards.
        if (error == QProcess::FailedToStart) {
            failedToStart = true;
            loop.quit();
        }
    });
    // The login window's show is still in the display connection's buffer:
    // hand it to the display before the updater is started, so the window
    // comes up while the updater starts instead of after it (starting a
    // process stalls this one for a moment, and the two then share the CPU).
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // A SIGTERM that came meanwhile: no updater is started.
    if (m_startUpEnded) return false;
    updater.start();
    // The windows shown keep painting, but what the user does with them
    // (a click on 登录, the close button, the tray's 退出) waits in the
    // queue until the event loop proper runs: the handles do not exist yet.
    // A SIGTERM ends the wait (endStartUp).
    if (!failedToStart && updater.state() != QProcess::NotRunning) {
        // Published before the wait, so that killUpdater, called from the SIGTERM thread, has a
        // process to end. It goes back to 0 as soon as the updater is known to be gone.
        g_updaterPid = updater.processId();
        // The loop lives on this stack frame: endStartUp may use the pointer only during exec,
        // hence the reset right after it.
        m_updaterWait = &loop;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        m_updaterWait = nullptr;
    }
    if (m_startUpEnded) {
        if (updater.state() != QProcess::NotRunning) {
            YNLOG_NOTICE(kLogFile) << L"结束更新程序: 程序在启动中退出";
            // The updater is asked to end first and gets kUpdaterGraceMs to do so. SIGKILL cannot
            // be ignored, so the wait after kill() needs no bound; without it the QProcess would
            // be destroyed with its child still running.
            updater.terminate();
            if (!updater.waitForFinished(kUpdaterGraceMs)) {
                YNLOG_WARN(kLogFile) << L"更新程序未在 " << kUpdaterGraceMs << L" ms 内结束, 强制结束";
                updater.kill();
                updater.waitForFinished(-1);
            }
        }
        g_updaterPid = 0;
        m_exitCode = 0;
        return false;
    }
    g_updaterPid = 0;

    if (failedToStart) {
        YNLOG_ERROR(kLogFile) << L"启动更新程序失败:" << updater.errorString().toStdWString();
        m_exitCode = 1;
        showMessage(L"启动更新程序失败: " + updater.errorString().toStdWString());
        return false;
    }
    // Tested before the exit code, which means something only after a normal exit.
    if (updater.exitStatus() != QProcess::NormalExit) {
        YNLOG_ERROR(kLogFile) << L"更新程序超时:" << updater.errorString().toStdWString();
        m_exitCode = 1;
        showMessage(L"更新程序异常退出: " + updater.errorString().toStdWString());
        return false;
    }
    switch (updater.exitCode()) {
        case 0:
            return true;
        // With this code the version check did not work out, which is no reason to keep the user
        // from signing in.
        case 2:
            YNLOG_WARN(kLogFile) << L"获取版本有问题，让其登陆.";
            return true;
        default:
            // The updater has taken over (for example to install a new
            // version): this program ends quietly.
            YNLOG_NOTICE(kLogFile) << L"需要退出程序，详情查看日志.";
            m_exitCode = 0;
            return false;
    }
}

void CYnLiveMain::endStartUp()
{
    if (m_startUpEnded) return;
    // Set before the loops are ended: the code they return to reads the flag to learn why the wait
    // is over. When no wait is on, the flag alone stops init at its next check.
    m_startUpEnded = true;
    YNLOG_NOTICE(kLogFile) << "the start-up ends before the program has started: no window goes on";
    if (m_updaterWait) m_updaterWait->quit();
    if (m_closeMessages) m_closeMessages();
}

void CYnLiveMain::killUpdater()
{
    // Taking the pid and clearing it is one step, so two calls cannot both signal it. The test for
    // 0 matters: kill(0, ...) would hit this program's whole process group.
    const qint64 pid = g_updaterPid.exchange(0);
    if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
}

bool CYnLiveMain::createHandles()
{
    // m_handles owns the handle, while the registry gets the bare pointer. releaseHandles
    // therefore has to take it out of the registry before the owner frees it.
    const auto add = [this](int id, CYnObjectHandle* handle) {
        m_handles.emplace_back(id, std::unique_ptr<CYnObjectHandle>(handle));
        registerHandle(id, handle);
    };
    add(eIdTray, new CYnSystemTrayHandle);
    add(eIdLogin, new CYnLoginHandle);
    add(eIdMain, new CYnMainHandle);
    add(eIdSetting, new CYnSettingHandle);
    // One class serves both data windows; the id given to the constructor tells the two objects
    // apart.
    add(eIdDataBase, new CYnDataHandle(eIdDataBase));
    add(eIdDataExtend, new CYnDataHandle(eIdDataExtend));
    add(eIdLive, new CYnLiveHandle);
    add(eIdChat, new CYnChatHandle);
    add(eIdFriendBox, new CYnFriendBoxHandle);
    add(eIdIm, new CYnImHandle);
    return true;
}

void CYnLiveMain::releaseHandles()
{
    for (auto& entry : m_handles) {
        // Another handle may have been registered under the same id since; that one is not ours
        // and stays.
        if (getHandle(entry.first) == entry.second.get()) unregisterHandle(entry.first);
    }
    m_handles.clear();
}

// Starts what the windows rely on and fills the two forms the program cannot do without. The tray
// and the login form must have registered themselves before this runs; if either is missing, init
// fails, with the services already started.
bool CYnLiveMain::initServices()
{
    ynInstallUserReplyReaders();
    CYnThreadMgr::instance().start();
    CYnDbMgr::instance().initGlobalTables();

    CYnHttpMgr& http = CYnHttpMgr::instance();
    const std::wstring userAgent =
        CYnHttpMgr::makeUserAgent(mycpp::myGlobal::getWindowVersion(), productVersion());
    http.setUserAgent(userAgent);

    auto im = ynIm();
    // A channel set beforehand is kept, so the default one goes in only where there is none.
    if (!im->hasChannel()) im->setChannel(std::make_shared<CYnImIoImpl>());
    im->setConnection(http.getPageUrl(eHttpUrlImServer), http.getPageUrl(eHttpUrlPort80), userAgent);

    IYnSystemTray* tray = trayForm();
    if (!tray) {
        YNLOG_ERROR(kLogFile) << "no tray icon registered: the program cannot start";
        return false;
    }
    tray->setStringValue(5, kYnProductTip);
    tray->setIntValue(6, getLoginState());

    auto* login = dynamic_cast<IYnLoginForm*>(getForm(eIdLogin));
    if (!login) {
        YNLOG_ERROR(kLogFile) << "no login window registered: the program cannot start";
        return false;
    }
    login->setAccountList(std::make_shared<std::vector<std::wstring>>(CYnDbMgr::instance().getUsernames()));

    YNLOG_NOTICE(kLogFile) << L"启动程序版本号:" << productVersion();
    return true;
}

// ---------------------------------------------------------------------------
// Accessors

bool CYnLiveMain::isTest() const
{
    return CYnHttpMgr::instance().isTest();
}

int CYnLiveMain::getMyUserId() const
{
    return CYnCurrentUser::instance().userId();
}

SharedYnUserLoginPtr CYnLiveMain::getMyUser() const
{
    return CYnCurrentUser::instance().login();
}

std::wstring CYnLiveMain::getMyShowName(int kind) const
{
    return CYnCurrentUser::instance().getShowName(kind);
}

std::wstring CYnLiveMain::getMyAvatar() const
{
    auto avatar = CYnCurrentUser::instance().loginSnapshot()->avatar;
    // The avatar is null until loadMyAvatar has found or fetched a picture; the caller then gets
    // an empty path.
    return avatar ? avatar->localPath : std::wstring();
}

std::wstring CYnLiveMain::getToken() const
{
    return CYnHttpMgr::instance().getToken();
}

std::wstring CYnLiveMain::getUserImageFolder() const
{
    return CYnCfg::instance().getUserImageFolder();
}

std::wstring CYnLiveMain::getSystemPath() const
{
    return CYnCfg::instance().getSystemPath();
}

int CYnLiveMain::getSendType() const
{
    return CYnCurrentUser::instance().configSnapshot().sendType;
}

void CYnLiveMain::setSendType(int type)
{
    CYnCurrentUser::instance().updateConfig(
        [type](_YnUserConfig& c) { c.sendType = static_cast<uint8_t>(type); });
    // Send and shot type are saved together, so the record is read again after the change to write
    // the current shot type along with the new send type. The value is kept in 8 bits and has to
    // lie in 0 to 255.
    const _YnUserConfig c = CYnCurrentUser::instance().configSnapshot();
    CYnDbMgr::instance().saveSendShotType(c.sendType, c.shotType);
}

int CYnLiveMain::getShotType() const
{
    return CYnCurrentUser::instance().configSnapshot().shotType;
}

void CYnLiveMain::setShotType(int type)
{
    CYnCurrentUser::instance().updateConfig(
        [type](_YnUserConfig& c) { c.shotType = static_cast<uint8_t>(type); });
    // The counterpart of setSendType: the send type is taken from the same fresh snapshot, so
    // saving one setting does not undo the other.
    const _YnUserConfig c = CYnCurrentUser::instance().configSnapshot();
    CYnDbMgr::instance().saveSendShotType(c.sendType, c.shotType);
}

void CYnLiveMain::setProgramFolder(const std::wstring& folder)
{
    std::lock_guard<std::mutex> guard(m_folderLock);
    m_programFolder = folder;
}

std::wstring CYnLiveMain::programFolder() const
{
    std::lock_guard<std::mutex> guard(m_folderLock);
    // The copy is made under the lock, so a caller on another thread holds its own string whatever
    // setProgramFolder does next. The updater, viewer, screenshot and launcher paths are all built
    // from this folder.
    return m_programFolder.empty() ? mycpp::myFile::getAbsCurrentPath() : m_programFolder;
}

std::wstring CYnLiveMain::getScreenshotPath() const
{
    return programFolder() + L"/screenshot";
}

std::wstring CYnLiveMain::getViewerPath() const
{
    return programFolder() + L"/viewer";
}

std::wstring CYnLiveMain::getMainExePath() const
{
    return programFolder() + L"/liveclass";
}

std::wstring CYnLiveMain::getUpdaterPath() const
{
    return programFolder() + L"/ynupdate";
}

std::wstring CYnLiveMain::getLauncherPath() const
{
    // The launcher lies in the folder above the version folder.
    const std::wstring folder = programFolder();
    // From "/opt/app/1.2" this makes "/opt/app/launcher". The folder must come without a closing
    // slash, or just that slash would be cut off; with no slash at all the folder itself is used.
    const size_t slash = folder.find_last_of(L'/');
    return (slash == std::wstring::npos ? folder : folder.substr(0, slash)) + L"/launcher";
}

std::shared_ptr<_YnUserConfig> CYnLiveMain::findUser(const std::wstring& name)
{
    return CYnDbMgr::instance().getUserByName(name);
}

// Answers at once with what the database knows, which may be null or a record whose file is gone.
// In these cases a download starts, and the picture reaches the login form later through its
// string value 3, not through the returned pointer.
std::shared_ptr<_YnImg> CYnLiveMain::loadImage(const std::wstring& url)
{
    std::shared_ptr<_YnImg> image = CYnDbMgr::instance().getImageByHash(urlHash(url));
    if (image && mycpp::myFile::isExist(image->localPath)) return image;
    if (url.empty()) return image;
    // The download may outlive this object; the expired pointer then tells the callback to do
    // nothing.
    const std::weak_ptr<int> alive = m_alive;
    CYnImgMgr::instance().download(url, std::wstring(),
                                   [alive](int code, const std::shared_ptr<_YnImg>& downloaded) {
                                       if (alive.expired() || code != 0 || !downloaded) return;
                                       if (auto* login = dynamic_cast<IYnLoginForm*>(getForm(eIdLogin)))
                                           login->setStringValue(3, downloaded->localPath);
                                   });
    return image;
}

SharedYnUserContactPtr CYnLiveMain::liveUserToContact(const SharedYnUserLivePtr& liveUser)
{
    if (!liveUser) return nullptr;
    auto contact = std::make_shared<_YnUserContact>();
    copyUser(*liveUser, *contact);
    // A live room's record says nothing about friendship, gender or signature: the first is set to
    // none here, the others keep the defaults of a new contact.
    contact->isFriend = 0;
    return contact;
}

SharedYnUserContactPtr CYnLiveMain::loginUserToContact(const SharedYnUserLoginPtr& loginUser)
{
    // Null in, null out, as in the other two conversions. The result is a new record, so changing
    // it leaves the signed-in user's own record alone.
    if (!loginUser) return nullptr;
    auto contact = std::make_shared<_YnUserContact>();
    copyUser(*loginUser, *contact);
    contact->gender = loginUser->gender;
    contact->signature = loginUser->signature;
    contact->isFriend = 0;
    return contact;
}

SharedYnUserLoginPtr CYnLiveMain::contactToLoginUser(const std::shared_ptr<_YnUser>& user)
{
    if (!user) return nullptr;
    auto login = std::make_shared<_YnUserLogin>();
    copyUser(*user, *login);
    // Gender and signature exist only when the user really is a contact; for any other kind of
    // user the new login record keeps its defaults.
    if (auto contact = std::dynamic_pointer_cast<_YnUserContact>(user)) {
        login->gender = contact->gender;
        login->signature = contact->signature;
    }
    return login;
}

// ---------------------------------------------------------------------------
// Messages

void CYnLiveMain::onMessage(WPARAM wParam, LPARAM lParam)
{
    // wParam 0 marks the messages this class posts to itself from its worker threads; the rest
    // belong to the base class.
    if (wParam != 0) {
        CYnNotify::onMessage(wParam, lParam);
        return;
    }
    switch (lParam) {
        case eMsgSdkLoggedOut:
            finalStep();
            break;
        // The first waiter of the quit has finished, and the second step begins on the thread that
        // handles messages rather than on the waiter.
        case eMsgRoomLeft:
            exit(true);
            break;
        case eMsgSignInReady:
            onSignInReady();
            break;
        case eMsgSdkLogin: {
            auto user = CYnCurrentUser::instance().loginSnapshot();
            ynSdk()->login(std::to_wstring(user->id), user->qcloudSign);
            break;
        }
        case eMsgSignInCancelled: {
            // The cancel signed out already; once the user has begun another
            // sign-in, this late word of the old one leaves it alone.
            CYnLoginHandle* login = loginHandle();
            if (login && !login->isLoginEnded()) {
                YNLOG_NOTICE(kLogFile) << "an ended sign-in's thread stopped after a new sign-in began";
                break;
            }
            logout(true);
            break;
        }
        case eMsgSignInTimeout:
            if (CYnLoginHandle* login = loginHandle()) login->doAction(7);
            break;
        default:
            break;
    }
}

void CYnLiveMain::onNotify(const std::shared_ptr<_YnBase>& record, void*)
{
    // Only records of type 0 are shown as a failed sign-in. A record without a text of its own
    // gets the one belonging to its error number.
    if (!record || record->type != 0) return;
    const std::wstring text = record->text.empty() ? CYnErrorMgr::getErrorText(record->value) : record->text;
    if (CYnLoginHandle* login = loginHandle()) login->setLoginResult(2, text);
}

CYnLoginHandle* CYnLiveMain::loginHandle() const
{
    return dynamic_cast<CYnLoginHandle*>(getHandle(eIdLogin));
}

void CYnLiveMain::onSignInReady()
{
    CYnLoginHandle* login = loginHandle();
    // The sign-in may have ended between the worker's post and this message. The worker had set
    // the chat and live users by then, so a full sign-out is needed to undo that.
    if (!login || login->isLoginEnded()) {
        logout(false);
        return;
    }
    login->setLoginResult(1, std::wstring());
    const bool verified = m_verified.load();
    CYnCurrentUser::instance().setVerified(verified);
    if (!verified) {
        // One is added so that 0 can stand for "no prompt open": the prompt of generation 3 is
        // stored as 4, and continueAfterVerification compares with the same sum.
        m_promptGeneration.store(m_signInGeneration.load() + 1);
        if (IYnSystemTray* tray = trayForm()) tray->doAction(3);
    } else {
        onSignedIn();
    }
}

// The last step of a quit, reached once the SDK has signed out or the wait for it was given up.
// Pictures and requests stop before the tray form is given its closing action.
void CYnLiveMain::finalStep()
{
    CYnImgMgr::instance().stop();
    CYnHttpMgr::instance().stopAll();
    CYnCfg::instance().setBusy(true);
    if (IYnSystemTray* tray = trayForm()) tray->doAction(1);
}

void CYnLiveMain::stopNoticeTimer()
{
    m_noticeTimer.reset();
}

// The one way back to "nobody signed in", used by cancelled, failed and displaced sign-ins as well
// as by a quit, so it also runs when no sign-in was completed. `force` matters to the SDK's
// sign-out alone.
void CYnLiveMain::logout(bool force)
{
    if (CYnLoginHandle* login = loginHandle()) login->endSignIn();
    stopNoticeTimer();
    setLoginState(0);
    // Cleared before the tray closes the prompt: if the closing leads to
    // continueAfterVerification, that finds 0 and does not finish the sign-in being ended here.
    const bool promptOpen = m_promptGeneration.exchange(0) != 0;
    if (IYnSystemTray* tray = trayForm()) {
        // A prompt of this sign-in would otherwise stay up, and closing it
        // later would have nothing to go on with.
        if (promptOpen) tray->doAction(10);
        tray->setStringValue(5, kYnProductTip);
        tray->setIntValue(6, 0);
    }
    ynLive()->setLoginUser(0);
    ynIm()->logout();
    // Nobody is signed in here now: another client may take the account.
    CYnAccountFiles::instance().removeOwnFile();
    ynAds()->stop();
    ynSdk()->logout(force);
    if (IYnMainForm* main = mainForm()) main->setIntValue(7, 0);
}

void CYnLiveMain::limitDatabaseWaits()
{
    // From here on waits for another process's database lock are bounded. signInThread asks for
    // this state too and goes no further once it is set.
    CYnDbLock::limitWaits(std::chrono::milliseconds(kQuitLockWaitMs));
}

// Quits in two steps without blocking the UI thread. The first call signs out and waits for the
// room to be left; eMsgRoomLeft then calls it again with sdkStep true, which signs the SDK out and
// waits for that; eMsgSdkLoggedOut leads to finalStep.
void CYnLiveMain::exit(bool sdkStep)
{
    if (!sdkStep) {
        // Only the first request starts the sequence. The second step comes in with sdkStep true
        // and so is not held up by this flag.
        if (m_quitting.exchange(true)) {
            YNLOG_NOTICE(kLogFile) << "a quit is already under way";
            return;
        }
        limitDatabaseWaits();
        hideAllForms();
        logout(false);
        ynIm()->close();
        startExitWaiter(
            [this] {
                postMessage(0, eMsgRoomLeft);
                YNLOG_NOTICE(kLogFile) << "exit Room finish...";
            },
            [] { return !ynSdk()->hasRoom(); });
        return;
    }
    auto sdk = ynSdk();
    sdk->stopRetryTimer();
    // With no SDK user there is nothing to sign out, and the waiter below finds its condition met
    // at its first look.
    if (!sdk->loginUser().empty()) sdk->sdkLogout(nullptr);
    CYnThreadMgr::instance().stop();
    startExitWaiter(
        [this] {
            postMessage(0, eMsgSdkLoggedOut);
            YNLOG_NOTICE(kLogFile) << "exit SDK finish...";
        },
        [] { return ynSdk()->loginUser().empty(); });
}

// Waits on a worker until `condition` holds or the time is used up, then runs `action` on that
// same worker. Actions must therefore keep away from windows; both callers post a message and
// write a log line. When the object is stopping, the waiter ends without running its action.
void CYnLiveMain::startExitWaiter(const std::function<void()>& action, const std::function<bool()>& condition)
{
    addThread("waitLoginoutExit", [this, action, condition] {
        typedef std::chrono::steady_clock Clock;
        for (;;) {
            if (condition()) {
                action();
                return;
            }
            YNLOG_NOTICE(kLogFile) << "waiting for exit...";
            // The second between two checks is spent looking again now and
            // then: the room and the IM SDK mostly let go well within it,
            // and a desktop's log-out leaves the whole quit a few seconds.
            // A second that ends without it counts as before.
            const int period = m_exitPollMs.load();
            const Clock::time_point start = Clock::now();
            const Clock::time_point end = start + std::chrono::milliseconds(period);
            bool met = false;
            for (Clock::time_point now = start; now < end && !met; now = Clock::now()) {
                // The cast drops fractions, so the last part of a millisecond would become a sleep
                // of 0 and the loop would spin; adding 1 rounds it up.
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
                if (!sleepFor(static_cast<int>(std::min<long long>(kExitLookMs, left + 1)))) return;
                // A condition met after the end of the period does not count for this round: the
                // round is charged in full, and the check at the top of the next one finds it.
                met = Clock::now() < end && condition();
            }
            if (met) {
                // A round cut short adds only the time it took, for example 150 instead of 1000.
                // The counter is not reset between the two steps, so they draw on the same ten
                // seconds.
                m_exitCounter.fetch_add(static_cast<int>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()));
                action();
                return;
            }
            // A full round counts as 1000 whatever m_exitPollMs is. Ten rounds make 10000, which
            // is not yet above the limit; the eleventh gives up.
            if (m_exitCounter.fetch_add(1000) + 1000 > 10000) {
                // Giving up must not leave a hidden program running: the step
                // goes on as if the wait had ended.
                YNLOG_ERROR(kLogFile) << "Wait Exceed Max Time!!!";
                action();
                return;
            }
        }
    });
}

// ---------------------------------------------------------------------------
// Threads

void CYnLiveMain::addThread(const char* name, std::function<void()> body)
{
    // Collected under the lock but joined after it is released, so other workers can go on using
    // sleepFor and addThread meanwhile.
    std::list<Worker> ended;
    {
        std::lock_guard<std::mutex> guard(m_threadLock);
        // Once stopThreads has taken the list nobody would join a new thread, so the request is
        // dropped.
        if (m_stopping) return;
        // Threads that have ended are joined when the next one starts.
        for (auto it = m_threads.begin(); it != m_threads.end();) {
            // Taken before the splice, which moves the node to the other list, where stepping on
            // from `it` would go wrong.
            auto next = std::next(it);
            if (it->done->load()) ended.splice(ended.end(), m_threads, it);
            it = next;
        }
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_threads.push_back(Worker{std::thread([name, done, body = std::move(body)] {
                                       mycpp::myThread::setCurrentThreadName(name);
                                       mycpp::myThread::installSignalStack();
                                       body();
                                       // Set as the very last thing, so joining a worker marked as
                                       // done takes next to no time.
                                       done->store(true);
                                   }),
                                   done});
    }
    for (Worker& w : ended) {
        if (w.thread.get_id() == std::this_thread::get_id())
            w.thread.detach();
        else
            w.thread.join();
    }
}

// True after the full time, false as soon as the object stops, and at once when it already has. A
// worker that gets false must return without touching the windows or starting anything new, as
// stopThreads is waiting for it.
bool CYnLiveMain::sleepFor(int ms)
{
    std::unique_lock<std::mutex> guard(m_threadLock);
    return !m_threadWake.wait_for(guard, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

void CYnLiveMain::stopThreads()
{
    std::list<Worker> threads;
    {
        std::lock_guard<std::mutex> guard(m_threadLock);
        // Changed under the lock that sleepFor holds while it tests the flag; otherwise a worker
        // could test it, miss the wake-up and sleep its full time. The joins come after the lock
        // is released, since a waking worker needs it.
        m_stopping = true;
        threads.swap(m_threads);
    }
    m_threadWake.notify_all();
    for (Worker& w : threads) {
        if (!w.thread.joinable()) continue;
        // A thread cannot join itself, so a worker that ends up here is let go instead.
        if (w.thread.get_id() == std::this_thread::get_id())
            w.thread.detach();
        else
            w.thread.join();
    }
}

void CYnLiveMain::showMessage(const std::wstring& text)
{
    // Without a message function the text is not shown; both callers have written it to the log
    // before.
    if (m_showMessage) m_showMessage(text);
}

// ---------------------------------------------------------------------------
// Sign-in

void CYnLiveMain::startSignIn()
{
    postMessage(0, eMsgSdkLogin);
    // From here the older sign-in's thread, its verification reply and its posted callbacks find
    // another number and drop out.
    const unsigned generation = ++m_signInGeneration;
    // Every sign-in asks for the verification state again.
    m_verifyReplied.store(false);
    m_verified.store(false);
    CYnLoginHandle* login = loginHandle();
    // Read here and not in the new thread: if the user cancels and begins again before that thread
    // runs, it still holds the old number and notices.
    const unsigned attempt = login ? login->attempt() : 0;
    addThread("logining", [this, generation, attempt] { signInThread(generation, attempt); });
}

// Asks for the verification state, then looks every 10 ms until the reply and, where used, the
// SDK's sign-in are there. It then prepares the account's folders, database, chat and live user
// and posts eMsgSignInReady. It shows nothing itself: its results go out as messages or UI
// callbacks.
void CYnLiveMain::signInThread(unsigned generation, unsigned attempt)
{
    const int userId = CYnCurrentUser::instance().userId();
    const std::weak_ptr<int> alive = m_alive;
    CYnHttpMgr::instance().request(
        eHttpApiRealNameStatus, (L"id=" + std::to_wstring(userId)).c_str(), 0, false, true,
        [this, alive, generation](const std::shared_ptr<_YnHttpResult>& result) {
            // A reply to an older sign-in must not set the flags, which startSignIn has already
            // cleared for the new one.
            if (alive.expired() || generation != m_signInGeneration.load()) return;
            // A failed request counts as not verified. The value is stored
            // before the flag that the sign-in thread waits for.
            m_verified.store(result && result->code == 0 && result->data && result->data->value != 0);
            m_verifyReplied.store(true);
        });

    for (;;) {
        CYnLoginHandle* login = loginHandle();
        if (generation != m_signInGeneration.load()) return;
        // Cancelled and begun again: the cancel has signed out, and the new
        // sign-in is not this thread's to end or to finish.
        if (login && login->attempt() != attempt) return;
        if (!login || login->isLoginEnded()) {
            ynLive()->setLoginUser(0);
            postMessage(0, eMsgSignInCancelled);
            return;
        }
        // The SDK's sign-in is waited for only when the configuration uses it; the verification
        // reply is needed either way, and a failed request also counts as a reply.
        if (m_verifyReplied.load() && (!CYnCfg::instance().isLoginSdk() || ynSdk()->isLoggedIn())) {
            CYnCfg& cfg = CYnCfg::instance();
            // Comes before the check below, which asks for the folders belonging to this account.
            cfg.setUserFolders(userId);
            // The account's database could not be opened there: the sign-in
            // would wait on it for ever.
            for (const std::wstring& folder : {cfg.getUserFolder(), cfg.getUserDbFolder()}) {
                if (CYnCfg::canWriteIn(folder)) continue;
                YNLOG_ERROR(kLogFile)
                    << L"sign-in ends: the account's data folder cannot be written: " << folder;
                postUiCallback(
                    [this, generation, folder] {
                        // Asked again on the UI thread, because a new sign-in may have begun while
                        // the callback was queued; its attempt must not be ended by the old one's
                        // error.
                        if (generation == m_signInGeneration.load())
                            endSignInWithError(kYnDataFolderNotWritable + folder);
                    },
                    0);
                return;
            }
            // Opened before the chat and the live part are given the user, and after the folders
            // were found writable.
            CYnDbMgr::instance().openUserDb(userId);
            // A quit began while the database was opened (it may have waited
            // for another process's lock): the sign-in goes no further.
            if (m_quitting.load() || CYnDbLock::waitsLimited()) return;
            ynIm()->initUser(userId);
            ynLive()->setLoginUser(userId);
            // Opening the database can take long enough for another sign-in to begin; a ready
            // message from this thread would then be taken for the new one's.
            if (generation == m_signInGeneration.load()) postMessage(0, eMsgSignInReady);
            return;
        }
        // The loop has no time limit of its own. It ends through the checks above, or here when
        // stopThreads wakes it.
        if (!sleepFor(10)) return;
    }
}

// Goes on with a sign-in that was held up by the verification prompt, whether or not the user
// verified anything. Taking the stored number out first makes a second call find 0 and do nothing.
void CYnLiveMain::continueAfterVerification()
{
    const unsigned askedFor = m_promptGeneration.exchange(0);
    CYnLoginHandle* login = loginHandle();
    // The stored number is the generation plus one: a prompt of generation 3 left a 4, and if
    // generation 4 has begun meanwhile the sum is 5, so the old prompt does not finish the new
    // sign-in.
    if (askedFor == 0 || askedFor != m_signInGeneration.load() + 1 || !login || login->isLoginEnded()) {
        YNLOG_NOTICE(kLogFile) << "verification prompt closed after its sign-in ended: nothing goes on";
        return;
    }
    onSignedIn();
}

void CYnLiveMain::closeVerificationPrompt()
{
    // As in logout, the number is cleared before the prompt closes, so that the closing does not
    // count as the user going on.
    if (m_promptGeneration.exchange(0) == 0) return;
    YNLOG_NOTICE(kLogFile) << "a new sign-in begins: the older sign-in's verification prompt closes";
    if (IYnSystemTray* tray = trayForm()) tray->doAction(10);
}

void CYnLiveMain::endSignInSignedInElsewhere()
{
    CYnLoginHandle* login = loginHandle();
    // An open prompt means a sign-in is under way too, even if the login handle already regards
    // its own part as ended. That is also why `login` may be null further down.
    const bool promptOpen = m_promptGeneration.load() != 0;
    if (!promptOpen && (!login || login->isLoginEnded())) {
        YNLOG_NOTICE(kLogFile) << "signed in elsewhere: no sign-in under way";
        return;
    }
    YNLOG_NOTICE(kLogFile) << "signed in elsewhere before the sign-in finished: it ends";
    // Ends the sign-in and closes the prompt without going on.
    logout(true);
    if (auto* form = dynamic_cast<IYnLoginForm*>(getForm(eIdLogin))) form->showForm();
    if (login) login->setLoginResult(2, kYnSignedInElsewhere);
}

void CYnLiveMain::endSignInWithError(const std::wstring& text)
{
    CYnLoginHandle* login = loginHandle();
    if (!login || login->isLoginEnded()) return;  // cancelled or timed out meanwhile
    logout(true);
    // Set after the sign-out, so that the reason is the last thing the login handle is told.
    login->setLoginResult(2, text);
}

// Completes the sign-in on the UI thread, straight from onSignInReady for a verified user or from
// continueAfterVerification for others. The windows are first filled from what is known locally;
// the member request then brings a fuller record, and the forms are refreshed when it is taken
// over.
void CYnLiveMain::onSignedIn()
{
    if (CYnLoginHandle* login = loginHandle()) login->setLoginResult(0, std::wstring());
    setLoginState(1);
    auto user = CYnCurrentUser::instance().loginSnapshot();
    loadMyAvatar(user->avatarUrl);
    if (IYnSystemTray* tray = trayForm()) {
        tray->setIntValue(6, 1);
        tray->setStringValue(5, CYnLoginHandle::trayTip(1));
    }
    if (IYnMainForm* main = mainForm())
        main->setByteValue(0, CYnCurrentUser::instance().configSnapshot().isTopmost);
    refreshMainForm();
    ynIm()->showContacts();
    ynLive()->startLiveList();

    const std::weak_ptr<int> alive = m_alive;
    // Read before the request is sent and handed to setLoginRead with the reply, which decides
    // whether the record is taken; the window is refreshed only if it is.
    const unsigned askedAt = CYnCurrentUser::instance().profileEdits();
    CYnHttpMgr::instance().request(
        eHttpApiMemberView, (L"id=" + std::to_wstring(user->id)).c_str(), 0, true, true,
        [this, alive, askedAt](const std::shared_ptr<_YnHttpResult>& result) {
            if (alive.expired() || !result || result->code != 0) return;
            auto data = result->data;
            postUiCallback(
                [this, data, askedAt] {
                    // Null when the reply holds some other kind of record; the data shown then
                    // stays as it is.
                    auto record = std::dynamic_pointer_cast<_YnUserLogin>(data);
                    if (record && CYnCurrentUser::instance().setLoginRead(record, askedAt)) refreshMainForm();
                },
                0);
        });

    // The global notice channel connects once, five seconds after the
    // sign-in; a sign-out before then cancels it.
    const unsigned generation = m_signInGeneration.load();
    m_noticeTimer = std::make_unique<CYnTimer>();
    m_noticeTimer->start(
        [this, generation](int, int) {
            // The timer's callback only posts. The timer is destroyed in the posted part, on the
            // UI thread, and so not from inside its own callback.
            postUiCallback(
                [this, generation] {
                    // A missing timer means a sign-out stopped it after the callback was queued.
                    // The generation covers the case where a new sign-in has since put its own
                    // timer in its place, which must keep running.
                    if (!m_noticeTimer || generation != m_signInGeneration.load()) return;
                    m_noticeTimer.reset();
                    ynAds()->start();
                },
                0);
        },
        0, 5000);
}

void CYnLiveMain::refreshMainForm()
{
    IYnMainForm* main = mainForm();
    if (!main) return;
    // All values come from one snapshot, so a change on another thread cannot mix two states of
    // the user in the window. The numbers passed below are the form's own ids for its fields.
    auto user = CYnCurrentUser::instance().loginSnapshot();
    main->setIntValue(5, user->roleId);
    main->setIntValue(6, user->ident);
    main->setIntValue(3, user->id);
    main->setStringValue(4, user->name);
    main->setStringValue(8, user->avatar ? user->avatar->localPath : std::wstring());
    main->setIntValue(7, getLoginState());
    main->setStringValue(9, user->signature);
}

// Asks for the state again outside the sign-in. Unlike there, a failed request changes nothing
// here, so an earlier answer stays valid; only an answer that says "not verified" can open the
// page, and only if `openPage` asks for it.
void CYnLiveMain::checkVerification(bool openPage)
{
    const std::weak_ptr<int> alive = m_alive;
    CYnHttpMgr::instance().request(
        eHttpApiRealNameStatus, (L"id=" + std::to_wstring(getMyUserId())).c_str(), 0, false, true,
        [this, alive, openPage](const std::shared_ptr<_YnHttpResult>& result) {
            YNLOG_NOTICE(kLogFile) << " eHttpApiVerify  back";
            if (alive.expired() || !result || result->code != 0) return;
            const bool verified = result->data && result->data->value != 0;
            // Windows and the browser are reached from the UI thread only.
            postUiCallback(
                [verified, openPage] {
                    if (!verified && openPage) {
                        if (auto* main = dynamic_cast<IYnMainHandle*>(getHandle(eIdMain))) main->openUrl(1);
                    }
                    CYnCurrentUser::instance().setVerified(verified);
                    if (auto* live = dynamic_cast<IYnLiveForm*>(getForm(eIdLive)))
                        live->setByteValue(0, verified ? 1 : 0);
                },
                0);
        });
}

void CYnLiveMain::loadMyAvatar(const std::wstring& url)
{
    std::shared_ptr<_YnImg> image = CYnDbMgr::instance().getImageByHash(urlHash(url));
    // Stored even when it is null, so that a picture set earlier does not stay with a user who has
    // none yet.
    CYnCurrentUser::instance().updateLogin([image](_YnUserLogin& login) { login.avatar = image; });
    if (image && mycpp::myFile::isExist(image->localPath)) return;
    if (url.empty()) return;
    const std::weak_ptr<int> alive = m_alive;
    CYnImgMgr::instance().download(url, std::wstring(),
                                   [alive](int code, const std::shared_ptr<_YnImg>& downloaded) {
                                       if (alive.expired() || code != 0 || !downloaded) return;
                                       // The record is updated before the window and regardless of
                                       // it: if no main form exists yet, the next refreshMainForm
                                       // picks the path up from there.
                                       CYnCurrentUser::instance().updateLogin(
                                           [downloaded](_YnUserLogin& login) { login.avatar = downloaded; });
                                       if (IYnMainForm* main = mainForm())
                                           main->setStringValue(8, downloaded->localPath);
                                   });
}

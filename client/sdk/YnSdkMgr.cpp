#include "YnSdkMgr.h"

#include <YnLog.h>
#include <mycpp/myFile.h>
#include <mycpp/myString.h>
#include <sys/stat.h>

#include <QSettings>
#include <QString>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "YnCfg.h"

namespace {

const char* const kLogFile = "sdk\\YnSdkMgr";
const int kRetryPeriodMs = 60000;
const int kMaxExitRetries = 5;
const int kPushEncode = 6;
const int kPushSdkType = 1;

// The service's identifiers: the stand-ins' values unless service.ini names
// others.
const wchar_t kAccountType[] = L"20001";
const wchar_t kAppId[] = L"1400000001";
const wchar_t kTestAccountType[] = L"20002";
const wchar_t kTestAppId[] = L"1400000002";

std::wstring setting(const std::wstring& file, const char* key, const wchar_t* fallback)
{
    if (!file.empty() && mycpp::myFile::isExist(file)) {
        QSettings ini(QString::fromStdWString(file), QSettings::IniFormat);
        const QVariant value = ini.value(QStringLiteral("sdk/") + QString::fromLatin1(key));
        if (value.isValid()) return value.toString().trimmed().toStdWString();
    }
    return fallback;
}

// A decimal that fits an int; false for anything else (no wrapping).
bool parseAppId(const std::wstring& text, int* out)
{
    if (text.empty() || text.size() > 10) return false;
    long long v = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
        v = v * 10 + (c - L'0');
    }
    if (v > INT_MAX) return false;
    *out = static_cast<int>(v);
    return true;
}

// The service's address kinds: 1 HLS, 2 FLV, 4 raw, 5 RTMP.
int urlType(int serviceKind)
{
    switch (serviceKind) {
        case 1:
            return 2;
        case 2:
            return 1;
        case 4:
            return 0;
        case 5:
            return 3;
        default:
            return -1;
    }
}

std::wstring defaultSdkLogFolder(CYnCfg& cfg)
{
    return cfg.getAllUsersFolder() + L"sdklog";
}

}  // namespace

// ---------------------------------------------------------------------------
// IM SDK callbacks

void CYnSdkMgr::CYnCommonCallback::OnSuccess()
{
    if (window)
        window->postMessage(static_cast<WPARAM>(code), 0);
    else
        handler.call(0);
    done.store(true);
}

void CYnSdkMgr::CYnCommonCallback::OnError(int errorCode, const std::string& desc)
{
    YNLOG_ERROR(kLogFile) << L"操作失败:" << desc << L",错误号:" << errorCode;
    if (window)
        window->postMessage(static_cast<WPARAM>(code), static_cast<LPARAM>(errorCode));
    else
        handler.call(errorCode);
    done.store(true);
}

void CYnSdkMgr::CYnStartPushStreamCallBack::OnSuccess(imcore::TIMStreamRsp& rsp)
{
    std::vector<_YnSdkStreamUrl> urls;
    for (const auto& u : rsp.urls) {
        _YnSdkStreamUrl url;
        url.param = u.rate_type;
        url.type = urlType(u.encode_type);
        url.url = u.url;
        urls.push_back(url);
    }
    handler.call(0, rsp.tape_task_id, rsp.channel_id, urls);
    done.store(true);
}

void CYnSdkMgr::CYnStartPushStreamCallBack::OnError(int code, const std::string& desc)
{
    YNLOG_ERROR(kLogFile) << L"推流失败:" << desc << L",错误号:" << code;
    std::vector<_YnSdkStreamUrl> none;
    handler.call(code, 0u, static_cast<uint64_t>(0), none);
    done.store(true);
}

// ---------------------------------------------------------------------------

CYnSdkMgr::CYnSdkMgr() : CYnSdkMgr(Options()) {}

CYnSdkMgr::CYnSdkMgr(const Options& options)
    : m_sdkImpl(options.avLibraryPath)
    , m_cfg(options.cfg ? *options.cfg : CYnCfg::instance())
    , m_logoutCallback(eSdkApiLogout)
{
    create();
    // The IM SDK's objects are built before this one, so they outlive it.
    imcore::TIMManager::get();
    imcore::TIMIntManager::get();

    m_sdkLogFolder = options.sdkLogFolder.empty() ? defaultSdkLogFolder(m_cfg) : options.sdkLogFolder;
    m_loginRetryTimer.period = kRetryPeriodMs;
    // The tick runs on the timer thread; the retry itself on the UI thread.
    m_loginRetryTimer.setCallback([this](int, int) { m_ui.postUiCallback([this] { onRetryTick(); }, 0); }, 0);

    const std::wstring file = options.settingsFile.empty()
                                  ? mycpp::myFile::getAbsCurrentPath() + L"/service.ini"
                                  : options.settingsFile;
    const bool test = m_cfg.isSdkTest();
    m_accountType = test ? setting(file, "test_account_type", kTestAccountType)
                         : setting(file, "account_type", kAccountType);
    m_appIdText = test ? setting(file, "test_app_id", kTestAppId) : setting(file, "app_id", kAppId);
    m_appIdNumber = m_appIdText;
    m_avConfig.flag = 1;
}

CYnSdkMgr::~CYnSdkMgr()
{
    m_loginRetryTimer.stop();
    // No SDK may call back into what goes away below: the IM SDK drops what
    // is pending and joins its thread, the AV context stops its threads.
    imcore::TIMManager::get().Uninit();
    m_sdkImpl.releaseContext();
    destroy();
    std::lock_guard<std::mutex> guard(m_requestLock);
    m_pushCallbacks.clear();
    m_stopCallbacks.clear();
    m_loginCallbacks.clear();
}

void CYnSdkMgr::setChain(int state, int code)
{
    m_chainCode.store(code);
    m_chainState.store(state);
}

int CYnSdkMgr::chainState(int* code) const
{
    const int state = m_chainState.load();
    if (code) *code = m_chainCode.load();
    return state;
}

bool CYnSdkMgr::isLoggedIn() const
{
    return !imcore::TIMManager::get().GetLoginUser().empty();
}

std::string CYnSdkMgr::getIdentifier() const
{
    std::lock_guard<std::mutex> guard(m_configLock);
    return m_avConfig.identifier;
}

bool CYnSdkMgr::signingOut() const
{
    return m_imLogoutPending.load() || m_retryForce;
}

void CYnSdkMgr::login(const std::wstring& identifier, const std::wstring& userSig)
{
    if (signingOut()) {
        // The IM SDK reports the old user until its logout is answered: this
        // login is kept and sent from that answer, or it would be lost and
        // the devices never become ready for the new sign-in.
        if (!identifier.empty()) {
            m_identifier = identifier;
            m_userSig = userSig;
        }
        m_loginAfterLogout = true;
        YNLOG_NOTICE(kLogFile) << "IM login asked for during a logout: sent when the logout is answered";
        return;
    }
    if (isLoggedIn()) return;
    if (m_chainState.load() == eSdkChainPending) return;
    if (!identifier.empty()) {
        m_identifier = identifier;
        m_userSig = userSig;
    }
    _login([this](int result) {
        if (result != 0) {
            YNLOG_ERROR(kLogFile) << "login sdk error";
            setChain(eSdkChainFailed, result);
            return;
        }
        m_loginRetryTimer.stop();
        m_retryArmed = false;
        postMessage(eSdkApiInitDevice, 0);
    });
}

bool CYnSdkMgr::_login(const Handler& done)
{
    m_loginHandler = done;
    m_exitRetry = 0;
    ++m_chainGeneration;
    setChain(eSdkChainPending, 0);

    imcore::TIMManager& tim = imcore::TIMManager::get();
    tim.set_log_level(1);
    tim.set_log_print(true);
    // The IM SDK's log lies in the user's own data folder, readable by the
    // user only.
    mycpp::myFile::createDirectories(m_sdkLogFolder);
    const std::string folder = mycpp::myString::WideToUTF8(m_sdkLogFolder);
    if (::chmod(folder.c_str(), 0700) != 0)
        YNLOG_WARN(kLogFile) << "sdklog folder not restricted: " << folder << " errno " << errno;
    tim.set_path(folder);
    tim.set_env(0);
    tim.set_mode(0);
    tim.Init();

    int appId = 0;
    if (!parseAppId(m_appIdNumber, &appId)) {
        YNLOG_ERROR(kLogFile) << L"SDK app id is no decimal that fits an int: " << m_appIdNumber;
        m_loginHandler = nullptr;
        if (done) done(1);
        return false;
    }
    imcore::TIMUser user;
    {
        std::lock_guard<std::mutex> guard(m_configLock);
        m_avConfig.accountType = mycpp::myString::toStringA(m_accountType);
        m_avConfig.appIdText = mycpp::myString::toStringA(m_appIdText);
        m_avConfig.sdkAppId = appId;
        m_avConfig.identifier = mycpp::myString::WideToUTF8(m_identifier);
        user.account_type = m_avConfig.accountType;
        user.app_id_at_3rd = m_avConfig.appIdText;
        user.identifier = m_avConfig.identifier;
    }
    user.stiny_id = "0";
    user.tiny_id = 0;
    // Each login has a callback of its own, tagged with its chain: the
    // answer to a login that a logout or a newer login ended is known as
    // such, whenever it comes.
    dropFinishedRequests();
    const uint64_t generation = m_chainGeneration;
    auto callback = std::make_unique<CYnCommonCallback>(eSdkApiLogin, nullptr, generation);
    callback->handler = [this, generation](int value) {
        m_ui.postUiCallback([this, generation, value] { onImLogin(generation, value); }, 0);
    };
    CYnCommonCallback* raw = callback.get();
    {
        std::lock_guard<std::mutex> guard(m_requestLock);
        m_loginCallbacks.push_back(std::move(callback));
    }
    tim.Login(appId, user, mycpp::myString::toStringA(m_userSig), raw);
    return true;
}

void CYnSdkMgr::onMessage(WPARAM wParam, LPARAM lParam)
{
    switch (wParam) {
        case eSdkApiLogin:
            // As the answer to the running chain's login.
            onImLogin(m_chainGeneration, static_cast<int>(lParam));
            return;
        case eSdkApiInitDevice:
            initDevice();
            return;
        case eSdkApiLogout: {
            // The same sign-out going on after its room was left: a login
            // asked for meanwhile still waits for it.
            const bool force = m_retryForce;
            m_retryForce = false;
            logoutNow(force);
            return;
        }
        case eSdkApiExitRoom:
            YNLOG_WARN(kLogFile) << "  eSdkApiExitRoom  ";
            m_sdkImpl.exitRoomOnce(Handler());
            return;
        default:
            return;
    }
}

void CYnSdkMgr::onImLogin(uint64_t generation, int value)
{
    if (generation != m_chainGeneration || !m_loginHandler) {
        // The answer to a login that a logout or a newer login ended. A
        // newer chain goes on with its own answer; with no chain running, a
        // login that went through after all is undone.
        if (value == 0 && m_chainState.load() == eSdkChainIdle && isLoggedIn() && !m_imLogoutPending.load()) {
            YNLOG_WARN(kLogFile) << "IM login of an ended sign-in went through: logging out";
            logoutNow(true);
        } else {
            YNLOG_NOTICE(kLogFile) << "IM login answer of an ended sign-in dropped: " << value;
        }
        return;
    }
    if (m_contextRequested == generation) return;  // this chain went on already
    if (value != 0) {
        // A refused IM login is tried again with the stored credentials
        // until a logout.
        m_retryArmed = true;
        m_loginRetryTimer.start();
        m_loginHandler(value);
        return;
    }
    m_contextRequested = generation;
    if (!m_sdkImpl.createContext()) {
        m_loginHandler(1);
        return;
    }
    _YnSdkAvConfig config;
    {
        std::lock_guard<std::mutex> guard(m_configLock);
        config = m_avConfig;
    }
    // The start completes on the AV SDK's thread; the chain goes on on the
    // UI thread.
    const bool started = m_sdkImpl.startContext(config, [this, generation](int result) {
        m_ui.postUiCallback([this, generation, result] { onStartResult(generation, result); }, 0);
    });
    if (!started) m_loginHandler(1);
}

void CYnSdkMgr::onStartResult(uint64_t generation, int result)
{
    if (generation != m_chainGeneration || !m_loginHandler) return;
    m_loginHandler(result);
}

void CYnSdkMgr::onRetryTick()
{
    if (!m_retryArmed) return;  // a logout came first
    login(std::wstring(), std::wstring());
}

void CYnSdkMgr::storeDevices(const std::vector<_YnSdkDevice>& mics, const std::vector<_YnSdkDevice>& players,
                             const std::vector<_YnSdkDevice>& cameras)
{
    m_cfg.setDeviceLists(mics, players, cameras);
    m_bDeviceReady.store(true);
    setChain(eSdkChainReady, 0);
}

void CYnSdkMgr::initDevice()
{
    if (m_sdkImpl.hasRoom()) {
        std::vector<_YnSdkDevice> mics, players, cameras;
        m_sdkImpl.getMicList(mics);
        m_sdkImpl.getPlayerList(players);
        m_sdkImpl.getCameraList(cameras);
        storeDevices(mics, players, cameras);
        return;
    }
    YNLOG_WARN(kLogFile) << "CYnSdkMgr::initDevice";
    const uint64_t generation = m_chainGeneration;
    // The devices are only reached inside a room: room 1 is entered for
    // them and left again.
    const bool entering = m_sdkImpl.enterRoom(1, false, [this, generation](int result) {
        YNLOG_WARN(kLogFile) << "enterRoom ret " << result;
        std::vector<_YnSdkDevice> mics, players, cameras;
        if (result == 0) {
            m_sdkImpl.getMicList(mics);
            m_sdkImpl.getPlayerList(players);
            m_sdkImpl.getCameraList(cameras);
        }
        m_ui.postUiCallback([this, generation, result, mics, players,
                             cameras] { onDeviceRoom(generation, result, mics, players, cameras); },
                            0);
    });
    if (!entering) {
        YNLOG_ERROR(kLogFile) << "device room not entered: no AV context";
        setChain(eSdkChainFailed, 1);
    }
}

void CYnSdkMgr::onDeviceRoom(uint64_t generation, int result, const std::vector<_YnSdkDevice>& mics,
                             const std::vector<_YnSdkDevice>& players,
                             const std::vector<_YnSdkDevice>& cameras)
{
    if (result != 0) {
        if (generation == m_chainGeneration) setChain(eSdkChainFailed, result);
        return;
    }
    postMessage(eSdkApiExitRoom, 0);
    if (generation != m_chainGeneration) return;  // logged out meanwhile
    storeDevices(mics, players, cameras);
}

void CYnSdkMgr::logout(bool force)
{
    // A sign-out drops a login that was waiting for an earlier one.
    m_loginAfterLogout = false;
    logoutNow(force);
}

void CYnSdkMgr::logoutNow(bool force)
{
    m_loginRetryTimer.stop();
    m_retryArmed = false;
    if (!isLoggedIn()) {
        if (m_chainState.load() == eSdkChainPending && m_loginHandler) {
            // The IM login is still on its way: its answer finds no chain
            // and is undone when it arrives.
            m_loginHandler = nullptr;
            ++m_chainGeneration;
        }
        setChain(eSdkChainIdle, 0);
        // Nothing is left to answer: a login that waited goes now.
        if (m_loginAfterLogout && !signingOut()) m_ui.postUiCallback([this] { onLogoutAnswered(); }, 0);
        return;
    }
    if (!force && m_sdkImpl.hasRoom()) return;
    _logout([this](int result) {
        if (result != 0) YNLOG_ERROR(kLogFile) << "logout error";
        m_bDeviceReady.store(false);
    });
}

void CYnSdkMgr::onLogoutAnswered()
{
    if (!m_loginAfterLogout || signingOut()) return;
    m_loginAfterLogout = false;
    if (isLoggedIn()) {
        // A refused logout keeps the old user in the IM SDK.
        YNLOG_ERROR(kLogFile) << "IM logout refused: the login asked for during it is not sent";
        return;
    }
    YNLOG_NOTICE(kLogFile) << "IM logout answered: sending the login asked for during it";
    login(std::wstring(), std::wstring());
}

void CYnSdkMgr::_logout(const Handler& done)
{
    // Answered on the IM SDK's thread: the handler runs there, then a login
    // asked for meanwhile is sent from the UI thread.
    m_logoutCallback.handler = [this, done](int result) {
        if (done) done(result);
        m_imLogoutPending.store(false);
        m_ui.postUiCallback([this] { onLogoutAnswered(); }, 0);
    };
    m_loginHandler = nullptr;
    ++m_chainGeneration;
    setChain(eSdkChainIdle, 0);

    bool leaving = false;
    m_sdkImpl.StopContext([this, &leaving](int result) {
        if (result != tencent::av::AV_ERR_ROOM_NOT_LEFT) return;
        // The context cannot stop while a room is held: leave it, then log
        // out again. Neither the context nor the IM login is let go before a
        // stop went through or the attempts are used.
        if (m_exitRetry++ >= kMaxExitRetries) return;
        leaving = true;
        m_sdkImpl.exitRoomOnce([this](int) { postLogout(); });
    });
    if (leaving) {
        m_retryForce = true;
    } else {
        m_sdkImpl.releaseContext();
        m_imLogoutPending.store(true);
        imcore::TIMManager::get().Logout(&m_logoutCallback);
    }
    YNLOG_WARN(kLogFile) << "CYnSdkMgr::_logout after";
}

bool CYnSdkMgr::postLogout()
{
    YNLOG_WARN(kLogFile) << "CYnSdkMgr::instance()->postMessage(eSdkApiLogout);";
    return postMessage(eSdkApiLogout, 0);
}

imcore::TIMRoomInfo CYnSdkMgr::roomInfo(uint32_t roomNumber) const
{
    imcore::TIMRoomInfo info;
    info.relation_id = roomNumber;
    info.room_id = m_sdkImpl.roomId();
    return info;
}

void CYnSdkMgr::dropFinishedRequests()
{
    std::lock_guard<std::mutex> guard(m_requestLock);
    m_pushCallbacks.remove_if(
        [](const std::unique_ptr<CYnStartPushStreamCallBack>& c) { return c->done.load(); });
    m_stopCallbacks.remove_if([](const std::unique_ptr<CYnCommonCallback>& c) { return c->done.load(); });
    m_loginCallbacks.remove_if([](const std::unique_ptr<CYnCommonCallback>& c) { return c->done.load(); });
}

bool CYnSdkMgr::startPushStream(uint32_t roomNumber, int kind, const std::string& channel,
                                const PushHandler& handler)
{
    dropFinishedRequests();
    // One callback object per request: two pushes running side by side each
    // get their own answer.
    auto callback = std::make_unique<CYnStartPushStreamCallBack>(handler);
    CYnStartPushStreamCallBack* raw = callback.get();
    {
        std::lock_guard<std::mutex> guard(m_requestLock);
        m_pushCallbacks.push_back(std::move(callback));
    }
    imcore::TIMStreamParam param;
    param.encode = kPushEncode;
    param.sdk_type = kPushSdkType;
    param.channel_name = channel;
    param.channel_describe = channel;
    param.video_source = kind == eSdkDeviceLocalScreen ? 1 : 0;
    imcore::TIMIntManager::get().RequestMultiVideoStreamerStart(roomInfo(roomNumber), param, raw);
    return true;
}

void CYnSdkMgr::stopPushStream(int kind, uint32_t roomNumber, uint64_t channelId, const Handler& done)
{
    dropFinishedRequests();
    auto callback = std::make_unique<CYnCommonCallback>(5);
    callback->handler = done;
    CYnCommonCallback* raw = callback.get();
    {
        std::lock_guard<std::mutex> guard(m_requestLock);
        m_stopCallbacks.push_back(std::move(callback));
    }
    imcore::TIMStreamParam param;
    param.encode = kPushEncode;
    param.sdk_type = kPushSdkType;
    param.video_source = kind == eSdkDeviceLocalScreen ? 1 : 0;
    imcore::TIMIntManager::get().RequestMultiVideoStreamerStop(roomInfo(roomNumber), param, {channelId}, raw);
}

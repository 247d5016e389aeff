#pragma once
// The manager of the two vendor SDKs. After a sign-in it runs one chain:
// IM SDK login, start of the AV context, the device lists read into the
// configuration (and so into the settings window), then m_bDeviceReady. It
// asks the IM SDK to start and stop push streams, and runs the reverse chain
// at logout. The steps that belong to the UI thread are posted to the
// manager's hidden window.
//
// The chain's state (pending, ready, failed with a code) can be read from any
// thread, so that a caller waiting for the SDK can give up on a failure. A
// refused IM login is tried again every 60 s until a logout.
#include <imcore/tim.h>
#include <mycpp/singleton.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "YnNotify.h"
#include "YnSdkImpl.h"
#include "YnSdkUtil.h"
#include "YnTimer.h"
#include "YnWindow.h"

class CYnCfg;

// One push or play address of a started push.
struct _YnSdkStreamUrl
{
    int param = 0;  // passed through from the service's entry
    int type = 0;   // 2 HLS, 1 FLV, 0 raw, 3 RTMP; -1 for a kind the service added later
    std::string url;
};

class CYnSdkMgr : public CYnWindow, public mycpp::singleton<CYnSdkMgr>
{
public:
    enum { eSdkApiLogin = 0, eSdkApiInitDevice = 1, eSdkApiLogout = 2, eSdkApiExitRoom = 3 };
    enum YnSdkChainState { eSdkChainIdle = 0, eSdkChainPending = 1, eSdkChainReady = 2, eSdkChainFailed = 3 };

    typedef std::function<void(int)> Handler;
    typedef std::function<void(int error, uint32_t extra, uint64_t channelId,
                               std::vector<_YnSdkStreamUrl>& urls)>
        PushHandler;

    // An IM SDK callback: reports its command to the manager's window when it
    // has one, otherwise calls its handler on the IM SDK's thread. A login
    // callback carries the generation of the chain that sent it.
    class CYnCommonCallback : public imcore::TIMCallBack
    {
    public:
        CYnCommonCallback(int code, CYnWindow* window = nullptr, uint64_t generation = 0)
            : code(code), window(window), generation(generation)
        {
        }
        void OnSuccess() override;
        void OnError(int errorCode, const std::string& desc) override;

        const int code;
        CYnWindow* window;
        const uint64_t generation;
        CYnSdkSlot<void(int)> handler;
        std::atomic<bool> done{false};
    };

    class CYnStartPushStreamCallBack : public imcore::TIMValueCallBack<imcore::TIMStreamRsp&>
    {
    public:
        explicit CYnStartPushStreamCallBack(const PushHandler& h) { handler = h; }
        void OnSuccess(imcore::TIMStreamRsp& rsp) override;
        void OnError(int code, const std::string& desc) override;

        CYnSdkSlot<void(int, uint32_t, uint64_t, std::vector<_YnSdkStreamUrl>&)> handler;
        std::atomic<bool> done{false};
    };

    // Where the manager finds what it needs; the defaults are the program's.
    struct Options
    {
        CYnCfg* cfg = nullptr;       // CYnCfg::instance()
        std::wstring avLibraryPath;  // libqavsdk.so in the program folder
        std::wstring settingsFile;   // service.ini in the program folder
        std::wstring sdkLogFolder;   // "sdklog" in the shared data folder
    };

    CYnSdkMgr();
    explicit CYnSdkMgr(const Options& options);
    ~CYnSdkMgr() override;

    void onMessage(WPARAM wParam, LPARAM lParam) override;

    // UI thread. Does nothing while the IM SDK reports a user or a chain runs;
    // an empty identifier logs in with the stored identifier and signature.
    // While a logout waits for its answer, the login is kept and sent from
    // that answer (a logout given before then drops it).
    void login(const std::wstring& identifier, const std::wstring& userSig);
    bool _login(const Handler& done);
    // UI thread. Logs out of the IM SDK unless a room is entered and force is
    // false.
    void logout(bool force);
    void _logout(const Handler& done);
    bool isLoggedIn() const;
    bool postLogout();
    void initDevice();
    bool startPushStream(uint32_t roomNumber, int kind, const std::string& channel,
                         const PushHandler& handler);
    void stopPushStream(int kind, uint32_t roomNumber, uint64_t channelId, const Handler& done);
    std::string getIdentifier() const;

    // Any thread.
    int chainState(int* code = nullptr) const;

    // The service's identifiers in use (after construction).
    std::wstring accountType() const { return m_accountType; }
    std::wstring appIdText() const { return m_appIdText; }

    std::atomic<bool> m_bDeviceReady{false};
    CYnTimer m_loginRetryTimer;
    CYnSdkImpl m_sdkImpl;

private:
    void setChain(int state, int code);
    // UI thread. A logout is on its way: the IM SDK still reports the user.
    bool signingOut() const;
    // The logout without dropping a login asked for during an earlier one.
    void logoutNow(bool force);
    // UI thread: the IM logout was answered; a login asked for meanwhile goes.
    void onLogoutAnswered();
    // UI thread: the IM SDK's answer to the login of a chain's generation.
    void onImLogin(uint64_t generation, int value);
    void onStartResult(uint64_t generation, int result);
    void onDeviceRoom(uint64_t generation, int result, const std::vector<_YnSdkDevice>& mics,
                      const std::vector<_YnSdkDevice>& players, const std::vector<_YnSdkDevice>& cameras);
    void storeDevices(const std::vector<_YnSdkDevice>& mics, const std::vector<_YnSdkDevice>& players,
                      const std::vector<_YnSdkDevice>& cameras);
    void onRetryTick();
    void dropFinishedRequests();
    imcore::TIMRoomInfo roomInfo(uint32_t roomNumber) const;

    CYnCfg& m_cfg;
    std::wstring m_sdkLogFolder;
    std::wstring m_accountType;
    std::wstring m_appIdText;
    std::wstring m_appIdNumber;
    std::wstring m_identifier;
    std::wstring m_userSig;  // a secret: never logged

    CYnCommonCallback m_logoutCallback;
    Handler m_loginHandler;  // UI thread

    int m_exitRetry = 0;
    bool m_retryForce = false;                   // the logout that met a held room was forced
    bool m_retryArmed = false;                   // a refused IM login waits for the retry timer
    bool m_loginAfterLogout = false;             // UI thread: a login asked for while a logout ran
    uint64_t m_chainGeneration = 0;              // UI thread: a late step of an ended chain is dropped
    uint64_t m_contextRequested = 0;             // UI thread: the chain that asked for the AV context
    std::atomic<bool> m_imLogoutPending{false};  // an IM logout waits for its answer
    std::atomic<int> m_chainState{eSdkChainIdle};
    std::atomic<int> m_chainCode{0};

    mutable std::mutex m_configLock;
    _YnSdkAvConfig m_avConfig;

    std::mutex m_requestLock;  // the push and stop requests still waiting for the IM SDK
    std::list<std::unique_ptr<CYnStartPushStreamCallBack>> m_pushCallbacks;
    std::list<std::unique_ptr<CYnCommonCallback>> m_stopCallbacks;
    // One per IM login: each answer is told with the generation it was sent for.
    std::list<std::unique_ptr<CYnCommonCallback>> m_loginCallbacks;

    CYnNotify m_ui;  // the chain's steps that come back from the SDKs' threads
};

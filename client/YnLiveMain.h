#pragma once
// The live main object: the client's hub on the UI thread. It starts the
// program (crash handler, update check, handles, services), turns events of
// other threads into steps on the UI thread through its hidden window
// (messages 1 to 6), finishes a sign-in on a thread of its own ("logining"),
// signs the account out of every service and shuts the program down in two
// waited steps ("waitLoginoutExit").
//
// The program has one, built before main; getLiveMain() returns it. Tests
// build their own, which then takes its place until it is destroyed.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "YnNotify.h"
#include "YnPeerRecords.h"
#include "YnTimer.h"
#include "YnUser.h"

struct _YnImg;
class CYnObjectHandle;
class CYnLoginHandle;
class QEventLoop;

class CYnLiveMain : public CYnNotify
{
public:
    // lParam of the messages (wParam 0) to the hidden window.
    enum Message {
        eMsgSdkLoggedOut = 1,  // final shutdown step
        eMsgRoomLeft = 2,      // second shutdown step
        eMsgSignInReady = 3,
        eMsgSdkLogin = 4,
        eMsgSignInCancelled = 5,
        eMsgSignInTimeout = 6,
    };

    CYnLiveMain();
    ~CYnLiveMain() override;

    // --- Start-up -------------------------------------------------------
    // True when the event loop may run; otherwise exitCode() tells main what
    // to return.
    bool init(int argc, char** argv);
    bool runUpdater();
    bool createHandles();
    bool initServices();
    int exitCode() const { return m_exitCode; }
    // Unregisters and deletes the handles (end of main).
    void releaseHandles();
    // Asked to end before the handles exist (a SIGTERM; UI thread): the
    // start-up ends where it is and goes on to no window; a running updater
    // is asked to end (SIGTERM), and killed when it does not within
    // kUpdaterGraceMs; a message shown closes.
    void endStartUp();
    // Kills a running updater at once (any thread: the program ends next).
    static void killUpdater();
    static constexpr int kUpdaterGraceMs = 3000;

    // True when an argument (the program path included) is exactly "slient".
    static bool hasSilentArgument(int argc, char** argv);

    // --- Accessors --------------------------------------------------------
    bool isLogin() const { return isLoginType(m_loginState.load()); }
    static bool isLoginType(int state) { return state >= 1 && state <= 3; }
    int getLoginState() const { return m_loginState.load(); }
    void setLoginState(int state) { m_loginState.store(state); }
    bool isTest() const;
    int getMyUserId() const;
    SharedYnUserLoginPtr getMyUser() const;
    std::wstring getMyShowName(int kind) const;
    std::wstring getMyAvatar() const;
    std::wstring getToken() const;
    std::wstring getUserImageFolder() const;
    std::wstring getSystemPath() const;
    int getSendType() const;
    void setSendType(int type);
    int getShotType() const;
    void setShotType(int type);
    std::wstring getScreenshotPath() const;
    std::wstring getViewerPath() const;
    std::wstring getMainExePath() const;
    std::wstring getUpdaterPath() const;
    std::wstring getLauncherPath() const;
    std::shared_ptr<_YnUserConfig> findUser(const std::wstring& name);
    std::shared_ptr<_YnImg> loadImage(const std::wstring& url);

    static SharedYnUserContactPtr liveUserToContact(const SharedYnUserLivePtr& liveUser);
    static SharedYnUserContactPtr loginUserToContact(const SharedYnUserLoginPtr& loginUser);
    static SharedYnUserLoginPtr contactToLoginUser(const std::shared_ptr<_YnUser>& user);

    // --- Messages, sign-out and shutdown ----------------------------------
    void onMessage(WPARAM wParam, LPARAM lParam) override;
    void onNotify(const std::shared_ptr<_YnBase>& record, void* user);
    void logout(bool force);
    void exit(bool sdkStep);
    void startExitWaiter(const std::function<void()>& action, const std::function<bool()>& condition);
    // How often an exit waiter looks again within its second.
    static constexpr int kExitLookMs = 50;
    int exitCounter() const { return m_exitCounter.load(); }
    // The shutdown has begun (exit(false) ran).
    bool isQuitting() const { return m_quitting.load(); }
    // A quit is asked for (any thread, also before it begins on the UI
    // thread): the database lock, and whatever waits for it (the worker's
    // queue, an account's set-up, the session's last writes), is waited for
    // kQuitLockWaitMs more at most (a lock another process takes only for
    // a moment is still had), and a little longer by the quit's last waits
    // (CYnDbLock::kLastWaits), so that another process that keeps it cannot
    // hold the quit up; what could not be written is fetched again at the
    // next sign-in. The UI thread may sit in such a wait when the SIGTERM
    // comes, so the quit itself begins only at the limit: the rest of the
    // quit and the process's end (one to two seconds on a machine with three
    // times as much to run as it has cores) keep the rest of the three
    // seconds a desktop's log-out allows.
    static void limitDatabaseWaits();
    static constexpr int kQuitLockWaitMs = 250;

    // --- Sign-in ----------------------------------------------------------
    void startSignIn();
    void onSignedIn();
    // The verification prompt has closed (the login handle's action 6): the
    // sign-in goes on only when it is the one the prompt was opened for and
    // it has not ended since.
    void continueAfterVerification();
    // A new sign-in begins (UI thread): a verification prompt an older one
    // left open closes without going on, so its page never opens under the
    // new session.
    void closeVerificationPrompt();
    // The account was signed in elsewhere before this sign-in reached the
    // main window (UI thread): the sign-in ends, an open verification prompt
    // closes without going on, and the login window comes back saying why.
    void endSignInSignedInElsewhere();
    // The sign-in cannot go on (UI thread): it signs out and the login window
    // shows the text.
    void endSignInWithError(const std::wstring& text);
    void refreshMainForm();
    void checkVerification(bool openPage);
    void loadMyAvatar(const std::wstring& url);

    // Ends the sign-in thread and the exit waiters and waits for them (main
    // calls it after the event loop; the destructor too).
    void stopThreads();

    // --- Settings of the environment ---------------------------------------
    // The folder the helper programs are looked up in (the program's own by
    // default).
    void setProgramFolder(const std::wstring& folder);
    std::wstring programFolder() const;
    // How long an exit waiter sleeps between two checks (1000 ms).
    void setExitPollMs(int ms) { m_exitPollMs.store(ms); }
    // Shows a message to the user when the program cannot start (main puts a
    // message box here); closeAll closes the messages still shown, when the
    // start-up is ended from outside (a SIGTERM while a box waits for its
    // click would otherwise leave the box, and the program, for good).
    void setMessageHandler(const std::function<void(const std::wstring&)>& show,
                           const std::function<void()>& closeAll = nullptr)
    {
        m_showMessage = show;
        m_closeMessages = closeAll;
    }
    // Through that handler (the services tell the user through it too).
    void showMessage(const std::wstring& text);

private:
    void signInThread(unsigned generation, unsigned attempt);
    void finalStep();
    void onSignInReady();
    void stopNoticeTimer();
    CYnLoginHandle* loginHandle() const;
    void addThread(const char* name, std::function<void()> body);
    // Sleeps up to ms; false when the threads are asked to stop.
    bool sleepFor(int ms);

    std::atomic<int> m_loginState{0};
    std::atomic<int> m_exitCounter{0};
    std::atomic<int> m_exitPollMs{1000};
    std::atomic<bool> m_quitting{false};
    int m_exitCode = 0;
    bool m_startUpEnded = false;          // UI thread
    QEventLoop* m_updaterWait = nullptr;  // UI thread: while the updater runs

    // Handles, created by createHandles and living as long as this object.
    std::vector<std::pair<int, std::unique_ptr<CYnObjectHandle>>> m_handles;

    // Sign-in: each sign-in has its generation; a thread or a reply of an
    // older one finds its generation outdated and leaves.
    std::atomic<unsigned> m_signInGeneration{0};
    std::atomic<bool> m_verifyReplied{false};
    std::atomic<bool> m_verified{false};
    // One more than the generation of the sign-in whose verification prompt
    // is open; 0 when none is.
    std::atomic<unsigned> m_promptGeneration{0};
    std::unique_ptr<CYnTimer> m_noticeTimer;

    // Threads this object starts; joined by stopThreads.
    std::mutex m_threadLock;
    std::condition_variable m_threadWake;
    bool m_stopping = false;
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::list<Worker> m_threads;

    mutable std::mutex m_folderLock;
    std::wstring m_programFolder;
    std::function<void(const std::wstring&)> m_showMessage;
    std::function<void()> m_closeMessages;

    // Callbacks that arrive after destruction find it expired.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

// The process's live main object (the last one built that still lives).
CYnLiveMain* getLiveMain();

// The UI thread: main records it first.
void ynStoreUiThreadId();
bool ynIsUiThread();

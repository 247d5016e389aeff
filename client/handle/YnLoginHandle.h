#pragma once
// The login window's presenter (id 2): drives one sign-in at a time. It puts
// the login window and the tray into the signing-in state, starts a 60 s
// time-out, refuses an account another running client has signed in, asks
// the messaging service to sign in and, on its answer, installs the session,
// fills the current user, remembers the account and hands over to the live
// main object.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "YnHandles.h"
#include "YnTimer.h"

class CYnLoginHandle : public IYnLoginHandle
{
public:
    static constexpr int kLoginTimeoutMs = 60000;

    CYnLoginHandle();
    ~CYnLoginHandle() override;

    void doAction(int action) override;
    void login(const std::wstring& account, const std::wstring& password, bool remember,
               bool autoLogin) override;
    void onAccountChanged(const std::wstring& account) override;

    // UI thread. 0 success, 1 hide the login window, 3 end the sign-in
    // quietly, anything else shows `text` as the error.
    void setLoginResult(int kind, const std::wstring& text);
    void reportSuccess() { setLoginResult(0, std::wstring()); }
    // The sign-in state shown by the main window and the tray.
    void setLoginState(int state);

    // The messaging service's answer, on the channel's thread.
    void onLoginResult(const std::wstring& account, const std::wstring& password, bool remember,
                       bool autoLogin, const std::shared_ptr<_YnBase>& result);
    void runSilentUpdate();

    // Set by a time-out, a cancel, quitting or setLoginResult(3); cleared by
    // login. Read from any thread.
    bool isLoginEnded() const { return m_loginEnded.load(); }
    // Counts the sign-ins begun by login: what a sign-in started for an
    // older one does must not touch a newer one.
    unsigned attempt() const { return m_attempt.load(); }
    // Stops the time-out and marks the sign-in ended (sign-out).
    void endSignIn();
    std::wstring account() const;

    // The tray tool-tip of a sign-in state.
    static std::wstring trayTip(int state);

    // Tests shorten the time-out.
    void setLoginTimeoutMs(int ms) { m_timeoutMs = ms; }

private:
    void openPage(const std::wstring& path);
    // The sign-in's end as a failure: the login window's balloon, the
    // signed-out tray icon and a line in the log.
    void showFailure(const std::wstring& text);

    mutable std::mutex m_lock;  // guards m_account
    std::wstring m_account;
    CYnTimer m_loginTimer;
    std::atomic<bool> m_loginEnded{false};
    std::atomic<unsigned> m_attempt{0};
    bool m_silentUpdateRun = false;
    int m_timeoutMs = kLoginTimeoutMs;

    // The messaging callback reaches the handle through this record, so a
    // late answer after the handle is gone finds nothing.
    struct Life
    {
        std::mutex lock;
        CYnLoginHandle* self = nullptr;
    };
    std::shared_ptr<Life> m_life;
};

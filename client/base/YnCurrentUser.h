#pragma once
// The one holder of the signed-in account: its login record and its account
// switches. Both held records stay the same objects for the life of the
// process, so a pointer copied earlier sees every later sign-in.
//
// Threads: sign-in fills the records on the messaging thread while the UI
// thread reads them. The held records are therefore changed only on the UI
// thread: a change made on another thread is applied to an immutable snapshot
// at once and replayed onto the held records on the UI thread, in call order.
//  - login() / config(): the held records; read them on the UI thread.
//  - loginSnapshot(), configSnapshot(), userId(), getShowName(): any thread.
#include <mycpp/singleton.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "YnNotify.h"
#include "YnUser.h"

class CYnCurrentUser : public mycpp::singleton<CYnCurrentUser>
{
public:
    ~CYnCurrentUser();

    std::shared_ptr<_YnUserLogin> login() const { return m_login; }
    std::shared_ptr<_YnUserConfig> config() const { return m_config; }

    std::shared_ptr<const _YnUserLogin> loginSnapshot() const;
    _YnUserConfig configSnapshot() const;

    int userId() const;
    std::wstring getShowName(int kind) const;

    // full: every field of the record (and online = 1); otherwise only what a
    // profile edit changes.
    void setLogin(const std::shared_ptr<_YnUserLogin>& login, bool full);

    // A profile read can be answered after a later edit was saved, and would
    // then bring back the old values. A read notes profileEdits() when it is
    // asked and hands its reply to setLoginRead, which takes it (as
    // setLogin(login, false)) only when no edit was saved since; a saved edit
    // goes through setLoginEdited. Any thread.
    unsigned profileEdits() const;
    bool setLoginRead(const std::shared_ptr<_YnUserLogin>& login, unsigned askedAt);
    void setLoginEdited(const std::shared_ptr<_YnUserLogin>& login);
    void setExtend(const _YnUserExtend& extend);
    void copySwitches(const _YnUserConfig& row);
    void setVerified(bool verified);

    // The general form of the setters above, for changes they do not cover.
    // edit: a saved profile edit (see setLoginEdited).
    void updateLogin(const std::function<void(_YnUserLogin&)>& change, bool edit = false);
    void updateConfig(const std::function<void(_YnUserConfig&)>& change);

    // Copies every data field of a login record (not the dialog state).
    static void assignLogin(_YnUserLogin& dst, const _YnUserLogin& src);

private:
    friend class mycpp::singleton<CYnCurrentUser>;
    CYnCurrentUser();

    struct Change
    {
        std::function<void(_YnUserLogin&)> login;
        std::function<void(_YnUserConfig&)> config;
        bool edit = false;         // a saved profile edit
        bool read = false;         // a profile read, asked at readAskedAt
        unsigned readAskedAt = 0;
    };

    static Change profileChange(const std::shared_ptr<_YnUserLogin>& login, bool full);
    bool apply(Change change);  // false: a read older than an edit, dropped
    void replayOnUiThread();
    bool onUiThread() const;

    const std::shared_ptr<_YnUserLogin> m_login;
    const std::shared_ptr<_YnUserConfig> m_config;

    mutable std::mutex m_lock;  // guards everything below
    std::shared_ptr<const _YnUserLogin> m_loginSnapshot;
    _YnUserConfig m_configSnapshot;
    std::deque<Change> m_pending;
    unsigned m_profileEdits = 0;

    std::unique_ptr<CYnNotify> m_relay;  // carries replays to the UI thread
};

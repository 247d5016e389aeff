/*
 * Lets a test drive the login windows without a live client behind them. The two fake handles
 * append selected calls to public vectors in call order, and the test reads those afterwards.
 * Accounts fills the process-wide CYnDbMgr, so what it adds is seen by whatever window code reads
 * that same manager; it has to be alive before such a window loads its accounts.
 */
#pragma once
// Shared pieces of the login-side window tests: a recording login handle and
// main handle, the accounts of a real ynUser table in a temporary home, and
// helpers to find the windows that pop up.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BalloonTips.h"
#include "TestEnv.h"
#include "YnDbMgr.h"
#include "YnDbWriteBack.h"
#include "YnHandles.h"
#include "YnUser.h"

namespace maintest {

// Filled by position in FakeLoginHandle::login, so the field order must match that call: swapping
// the two strings or the two flags would still compile and record wrong values.
struct LoginCall
{
    std::wstring account;
    std::wstring password;
    bool remember;
    bool autoLogin;
};

// Login attempts end here: nothing reports success or failure back to the window.
struct FakeLoginHandle : public IYnLoginHandle
{
    void doAction(int action) override { actions.push_back(action); }
    void login(const std::wstring& account, const std::wstring& password, bool remember,
               bool autoLogin) override
    {
        logins.push_back({account, password, remember, autoLogin});
    }
    void onAccountChanged(const std::wstring& account) override { changed.push_back(account); }
    std::vector<int> actions;
    std::vector<LoginCall> logins;
    std::vector<std::wstring> changed;
};

// Queries get fixed answers; only openUrl and checkVerification leave a trace.
struct FakeMainHandle : public IYnMainHandle
{
    bool isAutoHide() override { return true; }
    bool isHideTray() override { return true; }
    void reserved(int, int, int, int) override {}
    bool enterLive(int) override { return false; }
    bool openLiveCourse(int, int) override { return false; }
    bool hasRoleFlag9() override { return false; }
    std::wstring getVoteUrl(int) override { return {}; }
    void openUrl(int which) override { urls.push_back(which); }
    void openFile(int, const std::wstring&) override {}
    void checkVerification(int openPage) override { checks.push_back(openPage); }
    bool getUserFlag() override { return false; }
    std::vector<int> urls;
    std::vector<int> checks;
};

// A shared database in a fresh temporary home, with remembered accounts.
class Accounts
{
public:
    // m_home is constructed before this body runs, so its path is ready for the shared database.
    Accounts()
    {
        CYnDbMgr::instance().openUserDbAt(0, L"");
        CYnDbMgr::instance().openShared(m_home.path().toStdWString() + L"/All Users/db/");
        CYnDbMgr::instance().initGlobalTables();
        flush();
    }
    // Runs before m_home is destroyed, so queued writes are flushed while the directory still
    // exists.
    ~Accounts()
    {
        flush();
        CYnDbMgr::instance().openUserDbAt(0, L"");
    }
    // Saves the account row and the name separately, then flushes so that a window opened next can
    // read both.
    void add(int id, const std::wstring& name, const std::wstring& password, bool remember, bool autoLogin,
             const std::wstring& avatarUrl = std::wstring())
    {
        auto row = std::make_shared<_YnUserConfig>();
        row->userId = id;
        row->username = name;
        row->password = password;
        row->isRemember = remember;
        row->isAutoLogin = autoLogin;
        row->avatarUrl = avatarUrl;
        CYnDbMgr::instance().saveUser(row);
        CYnDbMgr::instance().saveUsername(name);
        flush();
    }
    static void flush() { CYnDbWriteBackMgr::instance().flush(std::chrono::seconds(20)); }
    QString path() const { return m_home.path(); }

private:
    lctest::TempHome m_home;
};

using lctest::closeBalloons;
using lctest::lastBalloonText;

// Returns the first match, hidden windows and subclasses of T included, or null. T needs Q_OBJECT
// for the cast.
template <class T>
T* findTopLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w)) return t;
    return nullptr;
}

}  // namespace maintest

/*
 * Constructing an Env hands a set of callbacks to setLiveChatEnv, so chat code that asks for a
 * handle, the user's name or a file dialog is served from the Env's own members. Requests then
 * pile up in vectors such as live.calls, opened and saveDirs, while answers are read from plain
 * fields that a test can change between two calls. The callbacks hold a pointer to the Env, so it
 * has to outlive every use of them; its destructor puts a default environment in their place. The
 * helpers js and shoot stand apart and need just a page frame or a widget.
 */
#pragma once
// Fixtures of the live chat parts' tests: a recording live handle and main
// handle, the outside effects recorded instead of run, and helpers to read
// the real pages.
#include <QApplication>
#include <QDir>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWebFrame>
#include <string>
#include <vector>

#include "TestEnv.h"
#include "YnHandleStubs.h"
#include "YnHandles.h"
#include "YnLiveChatEnv.h"

namespace livechattest {

struct LiveHandle : public lctest::LiveHandleStub
{
    // What a and b hold depends on the call: "mark" stores the teacher and the score, "send" the
    // message type and 0, "reply" the action and the id. A reload puts its key in extra and leaves
    // text empty.
    struct Call
    {
        std::string what;
        int a = 0;
        int b = 0;
        std::wstring extra;
        std::wstring text;
    };
    std::vector<Call> calls;
    int keys = 0;

    int count(const std::string& what) const
    {
        int n = 0;
        for (const Call& c : calls) n += c.what == what;
        return n;
    }
    // Searches from the newest call backwards and gives null when there is none. The pointer goes
    // into the vector, so a further recorded call can invalidate it.
    const Call* last(const std::string& what) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->what == what) return &*it;
        return nullptr;
    }

    void setValue(int, const CYnValue&) override {}
    void doAction(int) override {}
    int getLiveId() override { return 7; }
    void requestUserFansMedal() override { calls.push_back({"medals"}); }
    // The counter goes up before it is used, so one handle gives "10001", then "10002", with no
    // repeats.
    std::wstring makeUniqueKey() override { return L"1000" + std::to_wstring(++keys); }
    void commitMark(int teacherUid, int score, const std::wstring& review) override
    {
        calls.push_back({"mark", teacherUid, score, L"", review});
    }
    void sendMessage(int type, const std::wstring& extra, const std::wstring& text) override
    {
        calls.push_back({"send", type, 0, extra, text});
    }
    void reloadImage(const std::wstring& key) override { calls.push_back({"reload", 0, 0, key, L""}); }
    void customReply(int action, int id, const std::wstring& text) override
    {
        calls.push_back({"reply", action, id, L"", text});
    }
};

struct MainHandle : public IYnMainHandle
{
    std::vector<int> entered;
    void setValue(int, const CYnValue&) override {}
    void doAction(int) override {}
    bool isAutoHide() override { return false; }
    bool isHideTray() override { return false; }
    void reserved(int, int, int, int) override {}
    bool enterLive(int liveId) override
    {
        entered.push_back(liveId);
        return true;
    }
    bool openLiveCourse(int, int) override { return false; }
    bool hasRoleFlag9() override { return false; }
    std::wstring getVoteUrl(int) override { return L""; }
    void openUrl(int) override {}
    void openFile(int, const std::wstring&) override {}
    void checkVerification(int) override {}
    bool getUserFlag() override { return false; }
};

// The recorded outside effects and the handles, installed as the parts'
// environment for the lifetime of the object.
struct Env
{
    LiveHandle live;
    MainHandle main;
    QString myName = QStringLiteral("老师甲");
    std::vector<QUrl> opened;
    std::vector<QStringList> started;  // program, then its arguments
    QString viewer;
    QString pictures;
    QString saveAnswer;
    QStringList saveDirs;  // where each save dialog started
    QString openAnswer;
    int sendType = 0;
    int shotType = 0;
    bool login = true;

    // The lambdas capture this and read the fields when called, so clearing viewer after
    // construction changes the next answer. A copied Env would not be the one the callbacks point
    // to.
    Env()
    {
        YnLiveChatEnv e;
        e.myName = [this] { return myName; };
        e.isLogin = [this] { return login; };
        e.liveHandle = [this] { return static_cast<IYnLiveHandle*>(&live); };
        e.mainHandle = [this] { return static_cast<IYnMainHandle*>(&main); };
        e.openBrowser = [this](const QUrl& u) { opened.push_back(u); };
        // No process is started. The entry has the program first, for example {viewer, picture},
        // and the caller is told that the start worked.
        e.startDetached = [this](const QString& p, const QStringList& a) {
            started.push_back(QStringList{p} + a);
            return true;
        };
        e.viewerPath = [this] { return viewer; };
        e.pictureFolder = [this] { return pictures; };
        e.saveFileName = [this](QWidget*, const QString&, const QString& dir, const QString&) {
            saveDirs.push_back(dir);
            return saveAnswer;
        };
        e.openFileName = [this](QWidget*, const QString&, const QString&, const QString&) {
            return openAnswer;
        };
        e.sendType = [this] { return sendType; };
        e.setSendType = [this](int t) { sendType = t; };
        e.shotType = [this] { return shotType; };
        e.setShotType = [this](int t) { shotType = t; };
        setLiveChatEnv(e);
    }
    ~Env() { setLiveChatEnv(YnLiveChatEnv()); }
};

inline QVariant js(QWebFrame* frame, const QString& script)
{
    return frame->evaluateJavaScript(script);
}

// Saves a picture of a widget under build/test-shots/.
inline void shoot(QWidget* w, const QString& name)
{
    const QString dir = lctest::binaryDir() + QStringLiteral("/test-shots");
    QDir().mkpath(dir);
    // The result of the save is not looked at, so a picture that cannot be written does not fail a
    // test.
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace livechattest

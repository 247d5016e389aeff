// The live main object: start-up with its update check, the messages of its
// window, the failure balloon and the sign-out, with fake windows and
// recording services.
#include <YnLog.h>
#include <mycpp/myGlobal.h>

#include "AppTestKit.h"
#include "YnApplication.h"
#include "YnCfg.h"
#include "YnFormRegistry.h"
#include "YnLoginHandle.h"

using namespace lctest;
using apptest::LogTail;
using apptest::ProgramFolder;

// Initialising this constant registers the environment before main runs, in time for
// RUN_ALL_TESTS; the comma expression only supplies the value true. GoogleTest takes ownership of
// the object.
const bool g_ownHome = (::testing::AddGlobalTestEnvironment(new apptest::OwnHome), true);

namespace {

// Builds an argv whose pointers lead into the strings of `args`, so that vector must outlive the
// result and stay unchanged. The closing null pointer is not an argument: argc is args.size(), one
// less than the size of the result.
std::vector<char*> argvOf(std::vector<std::string>& args)
{
    std::vector<char*> out;
    for (auto& a : args) out.push_back(&a[0]);
    out.push_back(nullptr);
    return out;
}

// The log folder is set up before the first message can be written. The update switch lives in a
// process-wide object, so it is set back after each test, also when an assertion has ended the
// test early.
class LiveMainInitTest : public ::testing::Test
{
protected:
    void SetUp() override { apptest::LogFolder::get(); }
    void TearDown() override { CYnCfg::instance().setUpdateOff(false); }
};

// The program's windows paint in software: no X11 OpenGL integration (and so
// no GL driver) is loaded at start, unless the user's environment names one.
TEST(ApplicationStart, WindowsPaintWithoutAGlDriverUnlessTheUserChoseOne)
{
    const QByteArray saved = qgetenv("QT_XCB_GL_INTEGRATION");
    // Asked separately because qgetenv returns an empty array both for an unset variable and for
    // an empty one, and the two are restored differently at the end.
    const bool wasSet = qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION");
    qunsetenv("QT_XCB_GL_INTEGRATION");
    CYnApplication::preferRasterWindows();
    EXPECT_EQ(QByteArray("none"), qgetenv("QT_XCB_GL_INTEGRATION"));
    qputenv("QT_XCB_GL_INTEGRATION", "xcb_glx");
    CYnApplication::preferRasterWindows();
    EXPECT_EQ(QByteArray("xcb_glx"), qgetenv("QT_XCB_GL_INTEGRATION")) << "the user's choice stays";
    if (wasSet)
        qputenv("QT_XCB_GL_INTEGRATION", saved);
    else
        qunsetenv("QT_XCB_GL_INTEGRATION");
}

// Each row runs a complete start against a stub updater. Exit code 0 lets the program start, 1
// ends it quietly with exit code 0, and 2 lets it start after a log line. An updater that is
// missing or cannot be started ends the program with exit code 1 and a message to the user.
TEST_F(LiveMainInitTest, UpdateCheckDecidesWhetherTheProgramStarts)
{
    const std::string version = QString::fromStdWString(mycpp::myGlobal::getProductVersion()).toStdString();
    const struct Case
    {
        const char* name;
        // The complete argument list, with argv[0] included. The exact word "slient" skips the
        // check even in that first place, while "Slient" and "silent" do not.
        std::vector<std::string> args;
        bool updateOff;
        ProgramFolder::Updater updater;
        // The rows that skip the check use 1 here: had the updater run after all, the program
        // would not have started and the row would fail.
        int updaterExit;
        bool starts;
        int exitCode;
        bool updaterRuns;
        // nullptr leaves the log unchecked for that row; it does not claim that nothing was
        // logged.
        const char* logLine;
        bool message;
    } cases[] = {
        {"plain start", {"liveclass"}, false, ProgramFolder::eExits, 0, true, 0, true, nullptr, false},
        {"slient skips",
         {"liveclass", "slient"},
         false,
         ProgramFolder::eExits,
         1,
         true,
         0,
         false,
         nullptr,
         false},
        {"slient as argv[0]", {"slient"}, false, ProgramFolder::eExits, 1, true, 0, false, nullptr, false},
        {"Slient counts not",
         {"liveclass", "Slient"},
         false,
         ProgramFolder::eExits,
         0,
         true,
         0,
         true,
         nullptr,
         false},
        {"silent counts not",
         {"liveclass", "silent"},
         false,
         ProgramFolder::eExits,
         0,
         true,
         0,
         true,
         nullptr,
         false},
        {"update_type 1", {"liveclass"}, true, ProgramFolder::eMissing, 0, true, 0, false, nullptr, false},
        {"version check failed",
         {"liveclass"},
         false,
         ProgramFolder::eExits,
         2,
         true,
         0,
         true,
         "获取版本有问题，让其登陆.",
         false},
        {"updater took over",
         {"liveclass"},
         false,
         ProgramFolder::eExits,
         1,
         false,
         0,
         true,
         "需要退出程序，详情查看日志.",
         false},
        {"updater missing",
         {"liveclass"},
         false,
         ProgramFolder::eMissing,
         0,
         false,
         1,
         false,
         "更新程序不存在:",
         true},
        {"updater not startable",
         {"liveclass"},
         false,
         ProgramFolder::eNotExecutable,
         0,
         false,
         1,
         false,
         "启动更新程序失败:",
         true},
    };
    // A copy, because the table is const and `argvOf` needs strings it can point into as writable.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        // The journal is declared before the fakes that record into it, and the fakes before the
        // main object, which binds its handles to them during `init`. Destruction runs in the
        // reverse order.
        Journal j;
        FakeTray tray(j);
        FakeLoginForm login(j);
        ProgramFolder folder(c.updater, c.updaterExit);
        CYnCfg::instance().setUpdateOff(c.updateOff);
        LogTail log;
        std::vector<std::wstring> messages;
        {
            CYnLiveMain main;
            main.setProgramFolder(folder.path());
            main.setMessageHandler([&](const std::wstring& text) { messages.push_back(text); });
            auto argv = argvOf(c.args);
            EXPECT_EQ(main.init(static_cast<int>(c.args.size()), argv.data()), c.starts);
            EXPECT_EQ(main.exitCode(), c.exitCode);
            EXPECT_EQ(folder.updaterRan(), c.updaterRuns);
            if (c.updaterRuns) {
                // Can be read at once: the updater's exit code decided the result of `init`, and
                // the stub puts its "args" file in place before it exits.
                EXPECT_EQ(folder.updaterArgs().toStdString(), "-version " + version);
            }
            EXPECT_EQ(messages.empty(), !c.message);
            if (c.logLine) {
                // Polled, since a line may reach the log file only after `init` has returned.
                EXPECT_TRUE(log.waitFor(QString::fromUtf8(c.logLine))) << log.text().toStdString();
            }
            if (c.starts) {
                // Handles exist and are bound to their windows as soon as init returns.
                ASSERT_NE(getHandle(eIdLogin), nullptr);
                // The binding is checked from both ends: the handle knows its window, and the
                // window knows its handle.
                EXPECT_EQ(getHandle(eIdLogin)->getForm(), &login);
                EXPECT_EQ(login.getHandle(), getHandle(eIdLogin));
                EXPECT_EQ(tray.getHandle(), getHandle(eIdTray));
                for (int id :
                     {eIdMain, eIdSetting, eIdDataBase, eIdDataExtend, eIdLive, eIdChat, eIdFriendBox, eIdIm})
                    EXPECT_NE(getHandle(id), nullptr) << id;
                EXPECT_TRUE(j.contains("tray.setValue(5,LiveClass教育客户端)"));
                EXPECT_TRUE(j.contains("tray.setValue(6,0)"));
                EXPECT_EQ(j.starting("login.setAccountList").size(), 1u);
                EXPECT_FALSE(CYnCfg::instance().isBusy());
                EXPECT_TRUE(log.waitFor(QStringLiteral("启动程序版本号:")));
            } else {
                // A start that was refused leaves no handle behind, even while the main object
                // still exists.
                EXPECT_EQ(getHandle(eIdLogin), nullptr);
            }
        }
        EXPECT_EQ(getHandle(eIdLogin), nullptr) << "handles go with their owner";
    }
}

TEST_F(LiveMainInitTest, WithoutTrayOrLoginWindowTheProgramEnds)
{
    // The stub reports success, so the update check passes and the refusal comes from the missing
    // windows.
    ProgramFolder folder(ProgramFolder::eExits, 0);
    Journal j;
    CYnLiveMain main;
    main.setProgramFolder(folder.path());
    std::vector<std::string> args{"liveclass"};
    auto argv = argvOf(args);
    EXPECT_FALSE(main.init(1, argv.data()));
    {
        // With a tray present only the login window is lacking, and `initServices` is called
        // directly to reach that case without another update check.
        FakeTray tray(j);
        EXPECT_FALSE(main.initServices()) << "no login window";
    }
}

// ---------------------------------------------------------------------------

class LiveMainMessageTest : public ::testing::Test
{
protected:
    // Installs the recording services before the main object and its handles are created. The
    // journal is cleared last, so a test sees only the lines it causes itself.
    void SetUp() override
    {
        apptest::LogFolder::get();
        im = std::make_shared<RecordingIm>(j);
        live = std::make_shared<FakeLive>(j);
        sdk = std::make_shared<RecordingSdk>(j);
        ads = std::make_shared<RecordingAds>(j);
        ynInstallImService(im);
        ynInstallLiveService(live);
        ynInstallSdkService(sdk);
        ynInstallAdsService(ads);
        main = std::make_unique<CYnLiveMain>();
        main->createHandles();
        // The handle belongs to the main object and goes with it, so this pointer has to be
        // fetched again whenever `main` is replaced.
        login = dynamic_cast<CYnLoginHandle*>(getHandle(eIdLogin));
        j.clear();
    }
    void TearDown() override
    {
        // The main object goes first, while the services and windows it works with are still
        // there; only then are the services uninstalled.
        main.reset();
        ynInstallImService(nullptr);
        ynInstallLiveService(nullptr);
        ynInstallSdkService(nullptr);
        ynInstallAdsService(nullptr);
    }
    // Posts a message to the object's window and runs it.
    void post(int message)
    {
        main->postMessage(0, message);
        // The message is only queued by the call above; running the event loop for 50 ms delivers
        // it.
        pumpFor(50);
    }

    // Declared first and so destroyed last: the services and fake windows below record into it.
    Journal j;
    std::shared_ptr<RecordingIm> im;
    std::shared_ptr<FakeLive> live;
    std::shared_ptr<RecordingSdk> sdk;
    std::shared_ptr<RecordingAds> ads;
    FakeTray tray{j};
    FakeLoginForm loginForm{j};
    FakeMainForm mainForm{j};
    std::unique_ptr<CYnLiveMain> main;
    CYnLoginHandle* login = nullptr;
};

// The journal lines of one complete sign-out, in order. `force` changes a single line: true gives
// "sdk.logout(1)", false "sdk.logout(0)".
const std::vector<std::string> kLogoutLines(bool force)
{
    return {"tray.setValue(5,LiveClass教育客户端)",
            "tray.setValue(6,0)",
            "live.setLoginUser(0)",
            "im.logout()",
            "ads.stop()",
            std::string("sdk.logout(") + (force ? "1" : "0") + ")",
            "main.setValue(7,0)"};
}

TEST_F(LiveMainMessageTest, SignOutTouchesEveryServiceInOrder)
{
    main->setLoginState(1);
    main->logout(true);
    // Comparing the whole list also catches a changed order or an extra call, not just a missing
    // one.
    EXPECT_EQ(j.lines(), kLogoutLines(true));
    EXPECT_EQ(main->getLoginState(), 0);
    EXPECT_TRUE(login->isLoginEnded());
    j.clear();
    // The state is already 0 here, yet the same calls are expected again: a sign-out is not
    // skipped because nobody is signed in.
    main->logout(false);
    EXPECT_EQ(j.lines(), kLogoutLines(false));
}

// Checks which calls each posted message leads to, and that the unknown numbers 9 and 0 lead to
// none. The cases after the table depend on whether the sign-in has ended by the time its thread
// reports.
TEST_F(LiveMainMessageTest, MessagesOfTheWindow)
{
    const struct
    {
        int message;
        std::vector<std::string> lines;
    } cases[] = {
        {CYnLiveMain::eMsgSignInTimeout, {"login.setValue(2,登陆超时。)", "tray.setValue(6,0)"}},
        {CYnLiveMain::eMsgSignInCancelled, kLogoutLines(true)},
        {CYnLiveMain::eMsgSdkLogin, {"sdk.login(0,0)"}},
        {9, {}},
        {0, {}},
    };
    login->endSignIn();  // the sign-in thread reports a cancel only once it ended
    for (const auto& c : cases) {
        j.clear();
        post(c.message);
        EXPECT_EQ(j.lines(), c.lines) << "message " << c.message;
    }

    // The sign-in thread is ready but the sign-in was ended meanwhile: sign out.
    login->endSignIn();
    j.clear();
    post(CYnLiveMain::eMsgSignInReady);
    // This path signs out with false, while the cancel message in the table signs out with true.
    EXPECT_EQ(j.lines(), kLogoutLines(false));

    // The user has begun another sign-in before the cancelled one's thread
    // reported: that report does not end the new one.
    login->login(L"alice", L"liveclass-demo", false, false);
    // `login` writes journal lines of its own, so they are dropped before the late report is
    // posted.
    j.clear();
    post(CYnLiveMain::eMsgSignInCancelled);
    EXPECT_EQ(j.lines(), std::vector<std::string>{});
    EXPECT_FALSE(login->isLoginEnded());
}

// A failure record with its own text shows that text, as in the row with 16. With an empty text
// the code chooses the wording, and 20 shows an empty one. In each case the tray value goes back
// to 0 afterwards.
TEST_F(LiveMainMessageTest, FailedSignInShowsTheRecordsTextElseTheCodesText)
{
    const struct
    {
        int value;
        const wchar_t* text;
        const char* shown;
    } cases[] = {
        {6, L"",
         "login.setValue(2,"
         "您输入的账号或密码不正确，请确认后重新输入。您的账号可能是手机号码、用户名或邮箱。)"},
        {20, L"", "login.setValue(2,)"},
        {16, L"用户名或密码错误", "login.setValue(2,用户名或密码错误)"},
        {12, L"", "login.setValue(2,后台服务异常。)"},
    };
    for (const auto& c : cases) {
        j.clear();
        main->notify(std::make_shared<_YnBase>(0, c.value, c.text));
        pumpFor(50);
        // The extra parentheses keep the macro from taking the comma inside the braces as the
        // start of another argument.
        EXPECT_EQ(j.lines(), (std::vector<std::string>{c.shown, "tray.setValue(6,0)"})) << c.value;
    }
    j.clear();
    // Code 6 showed a text in the table above, so the silence here comes from the first argument
    // being 1 instead of 0.
    main->notify(std::make_shared<_YnBase>(1, 6, L""));  // not a failure record
    pumpFor(50);
    EXPECT_TRUE(j.lines().empty());
}

TEST_F(LiveMainMessageTest, NewSignInClearsTheEndMarkAndCancelAfterTheTimeOutDoesNothing)
{
    // Short enough for the real time-out to fire within the test; the wait further down allows up
    // to 5000 ms for it.
    login->setLoginTimeoutMs(300);
    login->login(L"someone", L"pw", false, false);
    EXPECT_EQ(j.lines(),
              (std::vector<std::string>{"tray.setValue(6,4)", "login.doAction(1)", "im.login(someone)"}));
    // Cancelled, then a new sign-in: the end mark is cleared again.
    login->doAction(2);
    // The cancel has to set the mark first, or the check after the second sign-in would prove
    // nothing about clearing it.
    EXPECT_TRUE(login->isLoginEnded());
    login->login(L"someone", L"pw", false, false);
    EXPECT_FALSE(login->isLoginEnded());
    ASSERT_TRUE(pumpUntil([&] { return j.contains("login.setValue(2,登陆超时。)"); }, 5000));
    EXPECT_TRUE(login->isLoginEnded());
    j.clear();
    login->doAction(2);  // cancel after the time-out: nothing
    EXPECT_TRUE(j.lines().empty());
}

// The silent update at a sign-in: only with update_type 1, once per process
// (a later sign-in does not start it again, even after a missing updater),
// with "-version <version> -slient true"; the program does not wait for it.
TEST_F(LiveMainMessageTest, SilentUpdateRunsOnlyWithUpdateTypeOneAndOnce)
{
    const std::string version = QString::fromStdWString(mycpp::myGlobal::getProductVersion()).toStdString();
    const struct Case
    {
        const char* name;
        bool updateOff;
        ProgramFolder::Updater updater;
        bool runs;
        const char* logLine;
    } cases[] = {
        {"update_type 0", false, ProgramFolder::eExits, false, nullptr},
        {"update_type 1", true, ProgramFolder::eExits, true, "启动静默更新."},
        {"update_type 1, no updater", true, ProgramFolder::eMissing, false, "更新程序不存在:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new process as far as the handles go: nothing has run yet.
        main = std::make_unique<CYnLiveMain>();
        main->createHandles();
        login = dynamic_cast<CYnLoginHandle*>(getHandle(eIdLogin));
        ProgramFolder folder(c.updater, 0);
        main->setProgramFolder(folder.path());
        CYnCfg::instance().setUpdateOff(c.updateOff);
        LogTail log;
        // Each sign-in is cancelled before the next begins. The second one is there to show that
        // the update is not started or logged again.
        for (int signIn = 0; signIn < 2; ++signIn) {
            login->login(L"someone", L"pw", false, false);
            login->doAction(2);
        }
        // Everything the two sign-ins logged is in the file before this line.
        YNLOG_NOTICE("apptest") << "two sign-ins done";
        // Waiting for this marker makes the counts below final; without it, a count of 0 could
        // just mean that the lines had not arrived yet.
        ASSERT_TRUE(log.waitFor(QStringLiteral("two sign-ins done")));
        EXPECT_EQ(log.count(QStringLiteral("启动静默更新.")), c.runs ? 1 : 0) << log.text().toStdString();
        if (c.logLine) {
            // Exactly one, although there were two sign-ins: a missing updater is reported the
            // first time and not tried again.
            EXPECT_EQ(log.count(QString::fromUtf8(c.logLine)), 1) << log.text().toStdString();
        }
        if (c.runs) {
            // The program does not wait for this updater, so the test polls for the file the stub
            // leaves behind.
            ASSERT_TRUE(pumpUntil([&] { return folder.updaterRan(); }, 10000));
            EXPECT_EQ(folder.updaterArgs().toStdString(), "-version " + version + " -slient true");
        } else {
            // In the row with update_type 0 the stub could have run, so a missing "args" file
            // shows that it was not started.
            EXPECT_FALSE(folder.updaterRan());
        }
    }
    // This fixture's TearDown does not touch the process-wide switch, so the test sets it back
    // itself.
    CYnCfg::instance().setUpdateOff(false);
}

}  // namespace

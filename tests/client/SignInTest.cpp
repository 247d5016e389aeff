// A sign-in from the login handle to the signed-in state, against the
// stand-in service over the real messaging channel, with fake windows.
#include <mycpp/myString.h>

#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <thread>

#include "AppTestKit.h"
#include "HttpTestKit.h"
#include "ServiceProcess.h"
#include "YnAccountFiles.h"
#include "YnCurrentUser.h"
#include "YnDbMgr.h"
#include "YnFormRegistry.h"
#include "YnHttpMgr.h"
#include "YnLoginHandle.h"
#include "YnStartServices.h"

using namespace lctest;

namespace {

// A copy of this test program that only sleeps: a second running client.
TEST(SignInChild, Sleep)
{
    if (qEnvironmentVariableIsSet("LC_SIGNIN_CHILD_SLEEP"))
        std::this_thread::sleep_for(std::chrono::seconds(30));
}

class SignInTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_service = new ServiceProcess(); }
    static void TearDownTestSuite()
    {
        delete s_service;
        s_service = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_service->isRunning()) << s_service->errorString().toStdString();
        apptest::LogFolder::get();
        CYnHttpMgr& http = CYnHttpMgr::instance();
        http.urls().setLoopbackPort(s_service->port());
        http.setTest(true);
        httptest::clearFaults(*s_service);
        httptest::clearRequestLog(*s_service);
        CYnAccountFiles::instance().removeOwnFile();

        useIm(ynMakeImService());
        live = std::make_shared<FakeLive>(j);
        sdk = std::make_shared<RecordingSdk>(j);
        ads = std::make_shared<RecordingAds>(j);
        ynInstallLiveService(live);
        ynInstallSdkService(sdk);
        ynInstallAdsService(ads);

        main = std::make_unique<CYnLiveMain>();
        main->createHandles();
        ASSERT_TRUE(main->initServices());
        login = dynamic_cast<CYnLoginHandle*>(getHandle(eIdLogin));
        j.clear();
    }
    void TearDown() override
    {
        main.reset();
        for (auto* install : {+[] { ynInstallImService(nullptr); }, +[] { ynInstallLiveService(nullptr); },
                              +[] { ynInstallSdkService(nullptr); }, +[] { ynInstallAdsService(nullptr); }})
            install();
        httptest::clearFaults(*s_service);
    }
    void useIm(const std::shared_ptr<IYnImService>& im) { ynInstallImService(im); }

    bool waitFor(const std::string& line, int ms = 15000)
    {
        return pumpUntil([&] { return j.contains(line); }, ms);
    }
    int verificationRequests()
    {
        return httptest::requestsTo(*s_service, "/v2/member/real-name-status").size();
    }

    static ServiceProcess* s_service;
    Journal j;
    FakeTray tray{j};
    FakeLoginForm loginForm{j};
    FakeMainForm mainForm{j};
    std::shared_ptr<FakeLive> live;
    std::shared_ptr<RecordingSdk> sdk;
    std::shared_ptr<RecordingAds> ads;
    std::unique_ptr<CYnLiveMain> main;
    CYnLoginHandle* login = nullptr;
};

ServiceProcess* SignInTest::s_service = nullptr;

TEST_F(SignInTest, DemoAccountSignsInEndToEnd)
{
    login->login(L"alice", L"liveclass-demo", true, false);
    EXPECT_EQ(j.lines(), (std::vector<std::string>{"tray.setValue(6,4)", "login.doAction(1)"}));
    ASSERT_TRUE(waitFor("tray.doAction(8)")) << j.text();

    // The road: SDK login, per-user set-up, the login window hidden, then
    // the signed-in state everywhere.
    const std::vector<std::string> road = {"sdk.login(10001,1)",
                                           "live.setLoginUser(10001)",
                                           "login.hideForm()",
                                           "login.doAction(4)",
                                           "tray.doAction(8)",
                                           "tray.setValue(6,1)",
                                           "tray.setValue(5,alice(10001))",
                                           "main.setValue(0,1)",
                                           "main.setValue(3,10001)",
                                           "main.setValue(4,Alice Zhang)",
                                           "main.setValue(7,1)",
                                           "main.setValue(9,好好学习)",
                                           "live.startLiveList()"};
    int at = 0;
    for (const auto& step : road) {
        const int found = j.indexOf(step, at);
        EXPECT_GE(found, at) << step << "\n" << j.text();
        if (found >= 0) at = found;
    }
    EXPECT_TRUE(main->isLogin());
    EXPECT_EQ(CYnCurrentUser::instance().userId(), 10001);
    EXPECT_EQ(CYnHttpMgr::instance().getToken().size(), 32u);
    EXPECT_EQ(verificationRequests(), 1);
    EXPECT_TRUE(CYnAccountFiles::instance().isSignedIn(L"alice")) << "recorded for this process";
    auto row = CYnDbMgr::instance().getUserByName(L"alice");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->password, L"liveclass-demo") << "remembered, as asked";
    EXPECT_EQ(row->isRemember, 1);

    // The profile refresh fills the main window again, and the notice
    // channel starts once, about five seconds after the sign-in.
    EXPECT_TRUE(pumpUntil([&] { return j.count("main.setValue(3,10001)") >= 2; }, 10000));
    EXPECT_TRUE(waitFor("ads.start()", 10000));
    pumpFor(1500);
    EXPECT_EQ(j.count("ads.start()"), 1);
}

TEST_F(SignInTest, WrongPasswordAndUnknownAccountShowTheServiceText)
{
    for (const auto& creds :
         std::vector<std::pair<std::wstring, std::wstring>>{{L"alice", L"not-it"}, {L"mallory", L"x"}}) {
        j.clear();
        login->login(creds.first, creds.second, false, false);
        ASSERT_TRUE(waitFor("login.setValue(2,用户名或密码错误)")) << j.text();
        EXPECT_EQ(j.lines().back(), "tray.setValue(6,0)") << "the tray shows the signed-out icon again";
        pumpFor(300);
        EXPECT_FALSE(j.contains("tray.doAction(8)"));
        EXPECT_FALSE(main->isLogin());
    }
    EXPECT_EQ(verificationRequests(), 0);
}

TEST_F(SignInTest, AccountOfAnotherRunningClientIsRefusedAndNothingIsSent)
{
    auto recording = std::make_shared<RecordingIm>(j);
    useIm(recording);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_SIGNIN_CHILD_SLEEP", "1");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=SignInChild.Sleep"});
    ASSERT_TRUE(child.waitForStarted());
    const QString file = QString::fromStdWString(CYnAccountFiles::instance().getFolder()) +
                         QString::number(child.processId()) + ".txt";
    ASSERT_TRUE(writeFile(file, "alice\n"));

    login->login(L"alice", L"liveclass-demo", false, false);
    EXPECT_TRUE(j.contains("login.setValue(2,该账号已经登录！)")) << j.text();
    EXPECT_EQ(j.lines().back(), "tray.setValue(6,0)");
    EXPECT_TRUE(j.starting("im.").empty()) << "nothing goes to the service";

    j.clear();
    login->login(L"bob", L"bob-teacher", false, false);
    EXPECT_TRUE(j.contains("im.login(bob)")) << "another account is free";

    child.kill();
    child.waitForFinished();
    QFile::remove(file);
}

TEST_F(SignInTest, LateSuccessAfterTheTimeOutSignsOutAgain)
{
    auto recording = std::make_shared<RecordingIm>(j);
    useIm(recording);
    login->setLoginTimeoutMs(200);
    login->login(L"alice", L"liveclass-demo", false, false);
    ASSERT_TRUE(waitFor("login.setValue(2,登陆超时。)"));
    EXPECT_EQ(j.lines().back(), "tray.setValue(6,0)");

    auto late = std::make_shared<_YnUserLogin>();
    late->type = 1;
    late->id = 10001;
    late->username = L"alice";
    late->sessionToken = L"0123456789abcdef0123456789abcdef";
    IYnImService::LoginCallback answer;
    {
        std::lock_guard<std::mutex> guard(recording->lock);
        answer = recording->loginCallback;
    }
    ASSERT_TRUE(answer);
    std::thread([answer, late] { answer(late); }).join();  // as the channel's thread would
    ASSERT_TRUE(pumpUntil([&] { return j.count("sdk.logout(1)") >= 1; }, 5000)) << j.text();
    pumpFor(300);
    EXPECT_FALSE(j.contains("login.hideForm()"));
    EXPECT_FALSE(j.contains("tray.doAction(8)"));
    EXPECT_FALSE(main->isLogin());
}

TEST_F(SignInTest, CancelWhileWaitingForTheVerificationNeverFinishesTheSignIn)
{
    httptest::armFault(*s_service, "/v2/member/real-name-status", "slow", 2500);
    login->login(L"alice", L"liveclass-demo", false, false);
    ASSERT_TRUE(waitFor("sdk.login(10001,1)")) << j.text();  // the sign-in thread runs
    login->doAction(2);
    // The cancel signs out, and the sign-in thread's message 5 once more.
    ASSERT_TRUE(pumpUntil([&] { return j.count("sdk.logout(1)") == 2; }, 3000)) << j.text();
    pumpFor(3000);
    EXPECT_EQ(j.count("sdk.logout(1)"), 2);
    EXPECT_FALSE(j.contains("login.hideForm()"));
    EXPECT_FALSE(j.contains("tray.doAction(8)"));
    EXPECT_FALSE(j.contains("tray.doAction(3)"));
}

TEST_F(SignInTest, UnverifiedAccountGetsTheVerificationPromptFirst)
{
    login->login(L"dave", L"dave-unverified", false, false);
    ASSERT_TRUE(waitFor("tray.doAction(3)")) << j.text();
    EXPECT_TRUE(j.contains("login.hideForm()"));
    EXPECT_FALSE(j.contains("login.doAction(4)"));
    EXPECT_FALSE(CYnCurrentUser::instance().login()->verified);

    login->doAction(6);  // the user finished the prompt
    EXPECT_TRUE(j.contains("login.doAction(4)"));
    EXPECT_TRUE(j.contains("tray.doAction(8)"));
    EXPECT_TRUE(main->isLogin());
}

TEST_F(SignInTest, EverySignInAsksForTheVerificationAndKeepsPasswordsOnlyWhenAsked)
{
    login->login(L"bob", L"bob-teacher", true, false);
    ASSERT_TRUE(waitFor("tray.doAction(8)")) << j.text();
    main->logout(false);
    j.clear();
    login->login(L"carol", L"carol-student", false, false);
    ASSERT_TRUE(waitFor("tray.doAction(8)")) << j.text();
    EXPECT_EQ(verificationRequests(), 2);
    EXPECT_EQ(CYnDbMgr::instance().getUserByName(L"bob")->password, L"bob-teacher");
    auto carol = CYnDbMgr::instance().getUserByName(L"carol");
    ASSERT_TRUE(carol);
    EXPECT_TRUE(carol->password.empty()) << "not remembered: no password in the row";
    EXPECT_EQ(carol->isRemember, 0);
}

}  // namespace

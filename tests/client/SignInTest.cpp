// A sign-in from the login handle to the signed-in state, against the
// stand-in service over the real messaging channel, with fake windows.
#include <mycpp/myString.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <thread>

#include "AppTestKit.h"
#include "HttpTestKit.h"
#include "ServiceProcess.h"
#include "StandInClient.h"
#include "StandInHttp.h"
#include "YnAccountFiles.h"
#include "YnCfg.h"
#include "YnCurrentUser.h"
#include "YnDbMgr.h"
#include "YnFormRegistry.h"
#include "YnHttpMgr.h"
#include "YnImIoImpl.h"
#include "YnLoginHandle.h"
#include "YnOpener.h"
#include "YnSignedOffText.h"
#include "YnStartServices.h"
#include "YnSystemTrayHandle.h"

using namespace lctest;

namespace {

// A copy of this test program that only sleeps: a second running client.
TEST(SignInChild, Sleep)
{
    if (qEnvironmentVariableIsSet("LC_SIGNIN_CHILD_SLEEP"))
        std::this_thread::sleep_for(std::chrono::seconds(30));
}

class SignInTest : public StandInSuite, public RecordedWindows
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_service->isRunning()) << s_service->errorString().toStdString();
        apptest::LogFolder::get();
        useStandIn(*s_service);
        httptest::clearFaults(*s_service);
        httptest::clearRequestLog(*s_service);
        CYnAccountFiles::instance().removeOwnFile();

        useIm(ynMakeImService());
        installRecordingServices(j);
        main = startLiveMain();
        ASSERT_TRUE(main);
        login = dynamic_cast<CYnLoginHandle*>(getHandle(eIdLogin));
        j.clear();
    }
    void TearDown() override
    {
        main.reset();
        uninstallServices();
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

    CYnLoginHandle* login = nullptr;
};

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
    EXPECT_EQ(readFile(QString::fromStdWString(CYnAccountFiles::instance().getOwnFile())),
              QByteArray("alice\n"))
        << "recorded for this process";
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

// The balloon fades within seconds; the log keeps which account the service
// refused and why, with nothing of the password.
TEST_F(SignInTest, WrongPasswordAndUnknownAccountShowTheServiceTextAndLogIt)
{
    for (const auto& creds : std::vector<std::pair<std::wstring, std::wstring>>{
             {L"alice", L"not-it"}, {L"mallory", L"guessed-one"}}) {
        j.clear();
        apptest::LogTail tail;
        login->login(creds.first, creds.second, false, false);
        ASSERT_TRUE(waitFor("login.setValue(2,用户名或密码错误)")) << j.text();
        EXPECT_EQ(j.lines().back(), "tray.setValue(6,0)") << "the tray shows the signed-out icon again";
        EXPECT_TRUE(tail.waitFor(
            QString("sign-in of %1 failed: 用户名或密码错误").arg(QString::fromStdWString(creds.first))))
            << tail.text().toStdString();
        EXPECT_FALSE(tail.text().contains(QString::fromStdWString(creds.second)))
            << tail.text().toStdString();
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

    apptest::LogTail tail;
    login->login(L"alice", L"liveclass-demo", false, false);
    EXPECT_TRUE(j.contains("login.setValue(2,该账号已经登录！)")) << j.text();
    EXPECT_EQ(j.lines().back(), "tray.setValue(6,0)");
    EXPECT_TRUE(j.starting("im.").empty()) << "nothing goes to the service";
    // The log says which client's file counted.
    EXPECT_TRUE(tail.waitFor(QString("account refused as signed in: listed by running client %1 in %2")
                                 .arg(child.processId())
                                 .arg(file)))
        << tail.text().toStdString();

    j.clear();
    login->login(L"bob", L"bob-teacher", false, false);
    EXPECT_TRUE(j.contains("im.login(bob)")) << "another account is free";

    // A file a killed client left, named by what is now a thread of a running
    // client (this one): no client lists carol, and the file goes.
    std::atomic<pid_t> tid{0};
    std::atomic<bool> done{false};
    std::thread thread([&] {
        tid.store(static_cast<pid_t>(::syscall(SYS_gettid)));
        while (!done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ASSERT_TRUE(pumpUntil([&] { return tid.load() != 0; }, 5000));
    const QString threadFile = QString::fromStdWString(CYnAccountFiles::instance().getFolder()) +
                               QString::number(tid.load()) + ".txt";
    ASSERT_TRUE(writeFile(threadFile, "carol\n"));
    j.clear();
    login->login(L"carol", L"carol-student", false, false);
    EXPECT_TRUE(j.contains("im.login(carol)")) << j.text();
    EXPECT_FALSE(QFile::exists(threadFile));
    done.store(true);
    thread.join();

    child.kill();
    child.waitForFinished();
    QFile::remove(file);
}

TEST_F(SignInTest, LateSuccessAfterTheTimeOutSignsOutAgain)
{
    auto recording = std::make_shared<RecordingIm>(j);
    useIm(recording);
    login->setLoginTimeoutMs(200);
    apptest::LogTail tail;
    login->login(L"alice", L"liveclass-demo", false, false);
    ASSERT_TRUE(waitFor("login.setValue(2,登陆超时。)"));
    EXPECT_EQ(j.lines().back(), "tray.setValue(6,0)");
    EXPECT_TRUE(tail.waitFor("sign-in of alice failed: 登陆超时。")) << tail.text().toStdString();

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
    // The service holds the verification's answer until the cancel is done,
    // however long a busy machine takes to get there.
    httptest::armFault(*s_service, "/v2/member/real-name-status", "hold");
    login->login(L"alice", L"liveclass-demo", false, false);
    ASSERT_TRUE(waitFor("sdk.login(10001,1)")) << j.text();  // the sign-in thread runs
    login->doAction(2);
    // The cancel signs out, and the sign-in thread's message 5 once more.
    ASSERT_TRUE(pumpUntil([&] { return j.count("sdk.logout(1)") == 2; }, 10000)) << j.text();
    // The answer comes after the cancel: it finishes nothing.
    httptest::clearFaults(*s_service);
    ASSERT_TRUE(lctest::waitHttpIdle());
    pumpFor(500);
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

// Signing out and in again as the same account in one client: the account
// file of this process names her, but only other running clients count.
// Twice, and after a cancelled attempt as well.
TEST_F(SignInTest, TheSameAccountSignsInAgainAfterASignOutOrACancel)
{
    const QString ownFile = QString::fromStdWString(CYnAccountFiles::instance().getOwnFile());
    for (int round = 0; round < 2; ++round) {
        j.clear();
        login->login(L"alice", L"liveclass-demo", false, false);
        ASSERT_TRUE(waitFor("tray.doAction(8)")) << round << "\n" << j.text();
        EXPECT_TRUE(QFile::exists(ownFile)) << "recorded for this process";
        main->logout(false);
        EXPECT_FALSE(main->isLogin());
        EXPECT_FALSE(QFile::exists(ownFile)) << "signed out: another client may take her";
    }

    j.clear();
    // Cancelled while the service holds the verification's answer (let go
    // with the faults' clear).
    httptest::armFault(*s_service, "/v2/member/real-name-status", "hold");
    login->login(L"alice", L"liveclass-demo", false, false);
    ASSERT_TRUE(waitFor("sdk.login(10001,1)")) << j.text();
    login->doAction(2);
    httptest::clearFaults(*s_service);
    j.clear();
    login->login(L"alice", L"liveclass-demo", false, false);
    ASSERT_TRUE(waitFor("tray.doAction(8)")) << j.text();
    EXPECT_FALSE(j.contains("login.setValue(2,该账号已经登录！)")) << j.text();
    EXPECT_TRUE(main->isLogin());
}

// The tray's "离线" then "我在线上": the channel signs the same user in again
// with the credentials it holds, and messages reach her again. Twice, since
// a second round must not find the password gone either.
TEST_F(SignInTest, TrayOfflineThenOnlineSignsBackInAndReceivesMessages)
{
    login->login(L"alice", L"liveclass-demo", false, false);
    ASSERT_TRUE(waitFor("tray.doAction(8)")) << j.text();
    auto* trayHandle = dynamic_cast<CYnSystemTrayHandle*>(getHandle(eIdTray));
    ASSERT_TRUE(trayHandle);

    // bob writes to alice from a channel of his own.
    CYnImIoImpl bob;
    std::atomic<bool> bobIn{false};
    const std::wstring url = L"http://127.0.0.1:" + std::to_wstring(s_service->port());
    bob.resetClient(url);
    bob.setCallback([&bobIn](const SharedYnBasePtr& r) {
        if (r && r->type == CYnImIoImpl::eImLoginState && r->value == 0) bobIn.store(true);
    });
    bob.setConnection(url, L"LiveClass/3.0 (Linux; test) DeroVovero/3.2.0");
    bob.setCredentials(L"bob", L"bob-teacher");
    bob.setForce(true);
    bob.connect();
    ASSERT_TRUE(pumpUntil([&] { return bobIn.load(); }, 15000));

    unsigned key = 500;
    for (int round = 0; round < 2; ++round) {
        j.clear();
        trayHandle->doAction(1);
        EXPECT_FALSE(main->isLogin()) << round;
        EXPECT_TRUE(j.contains("tray.setValue(6,0)")) << j.text();

        trayHandle->doAction(0);
        ASSERT_TRUE(pumpUntil([&] { return main->isLogin(); }, 15000)) << round << "\n" << j.text();
        EXPECT_TRUE(j.contains("tray.setValue(6,1)")) << j.text();
        EXPECT_TRUE(j.contains("tray.setValue(5,alice(10001))")) << j.text();

        bob.emitTextMessage(10001, L"在吗 " + std::to_wstring(round), ++key, false);
        EXPECT_TRUE(waitFor("tray.addMessage(0)")) << round << "\n" << j.text();
    }
    bob.setCallback(nullptr);
    bob.disconnect(false);
}

// The verification prompt is answered (closed) only for the sign-in it was
// opened for: after a sign-out, a cancel or a sign-in of the same account
// elsewhere, closing it signs nobody in, and the ending closes it (tray
// action 10). The quit signs out the same way (its own test binary shows it).
// Whatever happened, the next sign-in goes through to the main window.
TEST_F(SignInTest, ClosingTheVerificationPromptOnlyContinuesItsOwnSignIn)
{
    // No main window exists while the prompt is up: the login window makes
    // it only when the sign-in goes on (its action 4).
    unregisterForm(eIdMain);
    const std::wstring url = L"http://127.0.0.1:" + std::to_wstring(s_service->port());
    std::unique_ptr<CYnImIoImpl> elsewhere;
    const auto signInElsewhere = [&] {
        // dave signs in from another client, which pushes this one off.
        elsewhere = std::make_unique<CYnImIoImpl>();
        std::atomic<bool> in{false};
        elsewhere->resetClient(url);
        elsewhere->setCallback([&in](const SharedYnBasePtr& r) {
            if (r && r->type == CYnImIoImpl::eImLoginState && r->value == 0) in.store(true);
        });
        elsewhere->setConnection(url, L"LiveClass/3.0 (Linux; test) DeroVovero/3.2.0");
        elsewhere->setCredentials(L"dave", L"dave-unverified");
        elsewhere->setForce(true);
        elsewhere->connect();
        ASSERT_TRUE(pumpUntil([&] { return in.load(); }, 15000));
        elsewhere->setCallback(nullptr);
    };
    const std::string pushedOff = "login.setValue(2,您的账号已经在另外一个地方登录，您已经被迫下线。)";
    const struct Case
    {
        const char* name;
        std::function<void(CYnLiveMain&, CYnLoginHandle&)> between;  // after the prompt opened
        bool continues;
        bool promptClosed;
        bool toldPushedOff;
    } cases[] = {
        {"closed at once", [](CYnLiveMain&, CYnLoginHandle&) {}, true, false, false},
        {"after a sign-out", [](CYnLiveMain& m, CYnLoginHandle&) { m.logout(false); }, false, true, false},
        {"after a cancel", [](CYnLiveMain&, CYnLoginHandle& l) { l.doAction(2); }, false, true, false},
        {"twice", [](CYnLiveMain&, CYnLoginHandle& l) { l.doAction(6); }, true, false, false},
        {"after a sign-in elsewhere",
         [&](CYnLiveMain&, CYnLoginHandle&) {
             signInElsewhere();
             ASSERT_TRUE(waitFor(pushedOff)) << j.text();
         },
         false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main.reset();
        main = std::make_unique<CYnLiveMain>();
        main->setExitPollMs(20);
        main->createHandles();
        ASSERT_TRUE(main->initServices());
        login = dynamic_cast<CYnLoginHandle*>(getHandle(eIdLogin));
        CYnAccountFiles::instance().removeOwnFile();  // the sign-in before recorded dave
        j.clear();
        login->login(L"dave", L"dave-unverified", false, false);
        ASSERT_TRUE(waitFor("tray.doAction(3)")) << j.text();
        const int before = j.count("tray.doAction(8)");
        c.between(*main, *login);
        EXPECT_EQ(j.contains("tray.doAction(10)"), c.promptClosed) << j.text();
        login->doAction(6);  // the prompt closes
        EXPECT_EQ(j.count("tray.doAction(8)") - before, c.continues ? 1 : 0) << j.text();
        EXPECT_EQ(main->isLogin(), c.continues);
        EXPECT_LE(j.count("login.doAction(4)"), 1) << "one main window at most";
        if (c.toldPushedOff) {
            // The login window is back, saying why, and shows the signed-out state.
            const int shown = j.indexOf("login.showForm()", j.indexOf("login.hideForm()", 0));
            EXPECT_GE(shown, 0) << j.text();
            EXPECT_GT(j.indexOf(pushedOff, 0), shown) << j.text();
            EXPECT_GE(j.indexOf("tray.setValue(6,0)", j.indexOf(pushedOff, 0)), 0) << j.text();
            EXPECT_FALSE(j.contains("tray.setValue(6,1)")) << j.text();
        } else {
            EXPECT_FALSE(j.contains(pushedOff)) << j.text();
        }

        // And the next sign-in goes through.
        main->logout(false);
        CYnAccountFiles::instance().removeOwnFile();
        j.clear();
        login->login(L"dave", L"dave-unverified", false, false);
        ASSERT_TRUE(waitFor("tray.doAction(3)")) << j.text();
        login->doAction(6);
        EXPECT_TRUE(main->isLogin()) << j.text();
        EXPECT_EQ(j.count("login.doAction(4)"), 1) << j.text();
        EXPECT_EQ(j.count("tray.doAction(8)"), 1) << j.text();
        EXPECT_FALSE(j.contains(pushedOff)) << j.text();
        main->logout(false);
        if (elsewhere) {
            elsewhere->disconnect(false);
            elsewhere.reset();
        }
    }
}

// A second sign-in while the first one's prompt is still open: the old
// prompt's close does not stand for the new sign-in's.
TEST_F(SignInTest, AnOlderPromptDoesNotAnswerForANewerSignIn)
{
    login->login(L"dave", L"dave-unverified", false, false);
    ASSERT_TRUE(waitFor("tray.doAction(3)")) << j.text();
    main->logout(false);
    j.clear();
    login->login(L"dave", L"dave-unverified", false, false);
    ASSERT_TRUE(waitFor("tray.doAction(3)")) << j.text();
    login->doAction(6);  // the new prompt
    EXPECT_TRUE(main->isLogin());
    EXPECT_EQ(j.count("login.doAction(4)"), 1);
    login->doAction(6);  // and once more, the old one
    EXPECT_EQ(j.count("login.doAction(4)"), 1) << j.text();
}

// The tray brought the login window back while an unverified sign-in's prompt
// was up, and another account signs in: the old prompt closes as the new
// sign-in begins (its page would open under the new session), and closing
// it answers for nobody.
TEST_F(SignInTest, ANewSignInClosesTheVerificationPromptOfAnOlderOne)
{
    login->login(L"dave", L"dave-unverified", false, false);
    ASSERT_TRUE(waitFor("tray.doAction(3)")) << j.text();
    j.clear();
    login->login(L"alice", L"liveclass-demo", false, false);
    ASSERT_TRUE(waitFor("tray.doAction(8)")) << j.text();
    const int closed = j.indexOf("tray.doAction(10)", 0);
    ASSERT_GE(closed, 0) << j.text();
    EXPECT_LT(closed, j.indexOf("tray.setValue(6,4)", 0))
        << "closed before the new sign-in shows" << j.text();
    EXPECT_EQ(j.count("tray.doAction(10)"), 1) << j.text();
    EXPECT_EQ(CYnCurrentUser::instance().userId(), 10001);

    login->doAction(6);  // the closed prompt's answer
    EXPECT_EQ(j.count("tray.doAction(8)"), 1) << j.text();
    EXPECT_EQ(j.count("login.doAction(4)"), 1) << j.text();
    EXPECT_TRUE(main->isLogin());

    // A sign-in with no prompt open closes nothing.
    main->logout(false);
    CYnAccountFiles::instance().removeOwnFile();
    j.clear();
    login->login(L"alice", L"liveclass-demo", false, false);
    ASSERT_TRUE(waitFor("tray.doAction(8)")) << j.text();
    EXPECT_FALSE(j.contains("tray.doAction(10)")) << j.text();
}

// A data folder that cannot be written (a read-only home, or a file where the
// folder should be, which even root cannot write into): the sign-in ends at
// once with the words and the folder, signs nobody in, and the same sign-in
// goes through once the folder is back.
TEST_F(SignInTest, AnUnwritableDataFolderEndsTheSignInSayingWhy)
{
    const QString shared = QString::fromStdWString(CYnCfg::instance().getAllUsersFolder());
    const QString account = QString::fromStdWString(CYnCfg::instance().getDataRoot()) + "10001/";
    struct Case
    {
        const char* name;
        QString folder;  // replaced by a file while the sign-in runs
        bool contactsService;
    } cases[] = {
        {"the shared data folder", shared, false},
        {"the account's own folder", account, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString path = c.folder;
        while (path.endsWith('/')) path.chop(1);
        const QString aside = path + ".aside";
        QDir().rename(path, aside);
        ASSERT_TRUE(writeFile(path, "not a folder"));
        j.clear();
        const int before = httptest::requestsTo(*s_service, "/v2/member/real-name-status").size();
        login->login(L"alice", L"liveclass-demo", false, false);
        const std::string told = "login.setValue(2," +
                                 QString::fromStdWString(kYnDataFolderNotWritable).toStdString() +
                                 c.folder.toStdString() + ")";
        const bool ended = waitFor(told, 15000);
        QFile::remove(path);
        QDir().rename(aside, path);
        ASSERT_TRUE(ended) << j.text();
        EXPECT_FALSE(j.contains("tray.doAction(8)")) << j.text();
        EXPECT_FALSE(main->isLogin());
        EXPECT_TRUE(login->isLoginEnded());
        EXPECT_GT(j.indexOf("tray.setValue(6,0)", j.indexOf(told, 0)), 0) << j.text();
        EXPECT_EQ(httptest::requestsTo(*s_service, "/v2/member/real-name-status").size() > before,
                  c.contactsService);

        CYnAccountFiles::instance().removeOwnFile();
        j.clear();
        login->login(L"alice", L"liveclass-demo", false, false);
        ASSERT_TRUE(waitFor("tray.doAction(8)")) << j.text();
        EXPECT_TRUE(main->isLogin());
        main->logout(false);
    }
}

// checkVerification against the stand-in: the mobile-verification page opens
// once only for an unverified account that asked for it; the stored value
// and the live window take the answer; a failed request changes nothing.
TEST_F(SignInTest, CheckVerificationOpensThePageOnceAndStoresTheAnswer)
{
    std::vector<QUrl> opened;
    ynSetUrlOpener([&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    FakeLiveForm liveForm(j);
    const struct Case
    {
        const wchar_t* account;
        const wchar_t* password;
        bool openPage;
        bool fail;
        int pages;
        bool verified;
    } cases[] = {
        {L"dave", L"dave-unverified", true, false, 1, false},
        {L"dave", L"dave-unverified", false, false, 0, false},
        {L"alice", L"liveclass-demo", true, false, 0, true},
        {L"dave", L"dave-unverified", true, true, 0, true},  // failed: stays as it was set
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.account).toStdString() + (c.openPage ? " page" : "") +
                     (c.fail ? " fail" : ""));
        main->logout(false);
        CYnAccountFiles::instance().removeOwnFile();
        j.clear();
        login->login(c.account, c.password, false, false);
        ASSERT_TRUE(pumpUntil(
            [&] { return j.contains("tray.doAction(3)") || j.contains("tray.doAction(8)"); }, 15000))
            << j.text();
        // The opposite of what must come, so that a change shows.
        CYnCurrentUser::instance().setVerified(!c.verified);
        if (c.fail) httptest::armFault(*s_service, "/v2/member/real-name-status", "broken");
        opened.clear();
        j.clear();
        apptest::LogTail log;
        main->checkVerification(c.openPage);
        ASSERT_TRUE(log.waitFor(QStringLiteral("eHttpApiVerify  back"))) << log.text().toStdString();
        if (!c.fail) {
            ASSERT_TRUE(pumpUntil([&] { return !j.starting("live.setValue(0,").empty(); }, 10000))
                << j.text();
            EXPECT_EQ(j.starting("live.setValue(0,").size(), 1u);
            EXPECT_EQ(j.starting("live.setValue(0,").front(),
                      std::string("live.setValue(0,") + (c.verified ? "1" : "0") + ")");
        } else {
            // Its answer is read before anything is posted: nothing follows.
            pumpFor(300);
            EXPECT_TRUE(j.starting("live.setValue(0,").empty()) << j.text();
        }
        EXPECT_EQ(static_cast<int>(opened.size()), c.pages);
        if (c.pages) {
            EXPECT_TRUE(ynIsServiceUrl(opened.front())) << opened.front().toString().toStdString();
        }
        EXPECT_EQ(static_cast<bool>(CYnCurrentUser::instance().login()->verified),
                  c.fail ? !c.verified : c.verified);
        httptest::clearFaults(*s_service);
    }
    ynSetUrlOpener(nullptr);
}

// The signed-in user's own avatar when it is not cached: it is downloaded
// and the main window's key 8 gets the file, which exists; the current user
// holds the same picture.
TEST_F(SignInTest, OwnAvatarDownloadReachesTheMainWindow)
{
    login->login(L"alice", L"liveclass-demo", false, false);
    ASSERT_TRUE(waitFor("tray.doAction(8)")) << j.text();
    const std::wstring known = CYnCurrentUser::instance().loginSnapshot()->avatarUrl;
    ASSERT_FALSE(known.empty());
    // An address no earlier test has cached.
    const std::wstring url = known + L"?fresh=" + std::to_wstring(QDateTime::currentMSecsSinceEpoch());
    j.clear();
    main->loadMyAvatar(url);
    auto shown = [&] {
        for (const std::string& line : j.starting("main.setValue(8,"))
            if (line != "main.setValue(8,)") return line;
        return std::string();
    };
    ASSERT_TRUE(pumpUntil([&] { return !shown().empty(); }, 15000)) << j.text();
    const std::string line = shown();
    const QString path = QString::fromStdString(line.substr(16, line.size() - 17));
    EXPECT_TRUE(QFile::exists(path)) << line;
    EXPECT_EQ(QString::fromStdWString(main->getMyAvatar()), path);
}

}  // namespace

// The SDK manager against both stand-ins: the chain from IM login to ready
// with the device lists in the configuration, each way it can fail (with its
// state and log line), the retry of a refused login, both logouts with the
// 1202 path, the window commands, and the push-stream requests.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "SdkTestKit.h"
#include "YnCfg.h"
#include "YnSdkMgr.h"
#include "YnSdkService.h"

using namespace tencent::av;
using avkit::control;
using sdkkit::LogTap;

namespace {

// Runs the service's own signature script under node, so the tests log in with what the service
// would hand out. An empty string comes back when node cannot be started or takes longer than 20
// seconds. The exit code is not looked at: whatever was printed is returned, trimmed.
std::wstring serviceSig(const QString& identifier, const QString& ttl = QString(),
                        const QString& appId = QString())
{
    QProcess node;
    // The arguments go as a list and not through a shell, so nothing needs quoting. An omitted ttl
    // or appId still reaches the script, as an empty argument.
    node.start("node", {lctest::sourceDir() + "/service/lib/usersig.js", identifier, ttl, appId});
    if (!node.waitForFinished(20000)) return std::wstring();
    return QString::fromUtf8(node.readAllStandardOutput().trimmed()).toStdWString();
}

// The static makes node run once per test process, however many tests ask. An empty result is kept
// as well, so each later test then stops in SetUp.
const std::wstring& goodSig()
{
    static const std::wstring sig = serviceSig("10001");
    return sig;
}

// Counts the recorded calls that begin with the prefix, so a test names just the leading fields it
// cares about. Where a number ends the prefix, a trailing space keeps longer numbers out:
// "EnterRoom room=1 " does not count a room 10.
int countOf(const std::vector<std::string>& calls, const std::string& prefix)
{
    int n = 0;
    for (const auto& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

// Collects the answers of push requests. One answer fills the same index of each vector, so
// errors[0] and urls[0] belong together. The tests read the vectors without the lock, but only
// after count() has shown that the expected answers are in.
struct Pushes
{
    std::mutex lock;
    std::vector<int> errors;
    std::vector<uint64_t> channels;
    std::vector<uint32_t> extras;
    std::vector<std::vector<_YnSdkStreamUrl>> urls;
    std::vector<bool> onUiThread;
    // The returned function holds a pointer to this object, so the object has to outlive any
    // answer that can still arrive.
    CYnSdkMgr::PushHandler handler()
    {
        return [this](int error, uint32_t extra, uint64_t channel, std::vector<_YnSdkStreamUrl>& list) {
            std::lock_guard<std::mutex> guard(lock);
            errors.push_back(error);
            extras.push_back(extra);
            channels.push_back(channel);
            urls.push_back(list);
            // Taken inside the handler, because only there is the current thread the one that
            // delivers the answer.
            onUiThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
        };
    }
    // Takes the lock because the UI thread polls this while an answer may be written from an SDK
    // thread.
    size_t count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return errors.size();
    }
};

// Gives each test clean test SDKs, a home folder and configuration of its own, and options to
// change before build(). The manager is not made in SetUp, because several tests first change the
// options or the configuration.
class SdkMgr : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Checked first, so that a missing node is reported as such and not as a refused login in
        // each test. A failed ASSERT here keeps the test body from running.
        ASSERT_FALSE(goodSig().empty()) << "node service/lib/usersig.js gave nothing";
        ASSERT_NE(avkit::library().control, nullptr);
        control().Reset();
        imcore::test::reset();
        LogTap::get().mark();
        // The home folder has to exist before the configuration is made, as the configuration
        // reads its file from there.
        home = std::make_unique<lctest::TempHome>();
        cfg = std::make_unique<CYnCfg>();
        cfg->setDeviceListsChanged([this] {
            ++hookCalls;
            hookOnUi = QThread::currentThread() == QCoreApplication::instance()->thread();
        });
        options.cfg = cfg.get();
    }
    void TearDown() override
    {
        // The manager goes first: its options point at the configuration, and a context it failed
        // to release then shows in the count below. That count has to be read before the control
        // is reset.
        mgr.reset();
        EXPECT_EQ(0, control().LiveContexts());
        cfg.reset();
        home.reset();
        imcore::test::reset();
        control().Reset();
    }

    // The assignment constructs the new manager before it destroys an old one. Tests that build
    // several in a loop therefore call mgr.reset() at the end of each round, so that two never
    // share the SDKs.
    void build() { mgr = std::make_unique<CYnSdkMgr>(options); }
    // A file of its own each time: QSettings keeps what it read of a file
    // and may not see a rewrite of the same size within the same moment.
    void writeSettings(const QByteArray& text)
    {
        const QString file = home->path() + QString("/service-%1.ini").arg(++settingsWritten);
        ASSERT_TRUE(lctest::writeFile(file, text));
        // Has an effect only on a manager built afterwards.
        options.settingsFile = file.toStdWString();
    }
    int settingsWritten = 0;
    // The ready flag alone is not enough, since the device lists are fetched inside a room that
    // still has to be left. For the same reason this cannot succeed while a test holds a room
    // itself.
    bool ready(int ms = 10000)
    {
        return lctest::pumpUntil([&] { return mgr->m_bDeviceReady.load() && !mgr->m_sdkImpl.hasRoom(); }, ms);
    }
    // Waits for the failed state and then stores the chain's code, also when the time ran out, so
    // the caller's message can show where the chain stood.
    bool failed(int* code, int ms = 10000)
    {
        const bool ended =
            lctest::pumpUntil([&] { return mgr->chainState() == CYnSdkMgr::eSdkChainFailed; }, ms);
        mgr->chainState(code);
        return ended;
    }
    // Pumps the UI thread until the text was logged since the mark.
    bool logged(const QString& text, int ms = 10000)
    {
        return lctest::pumpUntil([&] { return LogTap::get().since().contains(text); }, ms);
    }
    // Follows the IM SDK's state and not the request: it stays false while a logout is on its way.
    // With no user logged in yet it returns true at once, so a test that undoes a pending login
    // has to wait for the logout call first.
    bool imLoggedOut(int ms = 10000)
    {
        return lctest::pumpUntil([&] { return !mgr->isLoggedIn(); }, ms);
    }

    // Members are destroyed in reverse order, so even without TearDown the manager would go before
    // the configuration, and that before its folder.
    std::unique_ptr<lctest::TempHome> home;
    std::unique_ptr<CYnCfg> cfg;
    CYnSdkMgr::Options options;
    std::unique_ptr<CYnSdkMgr> mgr;
    // Atomic, because the hook may run on whatever thread reports the lists; which thread it was
    // is what hookOnUi records.
    std::atomic<int> hookCalls{0};
    std::atomic<bool> hookOnUi{false};
};

}  // namespace

TEST_F(SdkMgr, ASignedInUserReachesReadyWithTheDeviceListsInTheConfiguration)
{
    // A microphone chosen in an earlier run is found in the reported list.
    cfg.reset();
    ASSERT_TRUE(QDir().mkpath(home->documents() + "/LiveClass File/All Users"));
    ASSERT_TRUE(lctest::writeFile(home->documents() + "/LiveClass File/All Users/config.ini",
                                  "[liveclass]\nis_select_mic=1\nmic=mic-usb\n"));
    cfg = std::make_unique<CYnCfg>();
    // The hook set in SetUp went with the old configuration object, so the new one needs it again.
    cfg->setDeviceListsChanged([this] {
        ++hookCalls;
        hookOnUi = QThread::currentThread() == QCoreApplication::instance()->thread();
    });
    options.cfg = cfg.get();
    build();
    EXPECT_EQ(L"20001", mgr->accountType());
    EXPECT_EQ(L"1400000001", mgr->appIdText());

    mgr->login(L"10001", goodSig());
    // login() returns before the IM SDK has answered; the rest of the chain runs while ready()
    // pumps the UI thread.
    EXPECT_EQ(CYnSdkMgr::eSdkChainPending, mgr->chainState());
    ASSERT_TRUE(ready()) << LogTap::get().since().toStdString();
    EXPECT_EQ(CYnSdkMgr::eSdkChainReady, mgr->chainState());
    EXPECT_TRUE(mgr->isLoggedIn());
    EXPECT_EQ("10001", mgr->getIdentifier());

    auto sdk = cfg->getSdkConfig();
    // An ASSERT, because the next line indexes the list and must not run on an empty one.
    ASSERT_EQ(2u, sdk->micList.size());
    EXPECT_EQ("麦克风 (Realtek® High Definition Audio)", sdk->micList[0].name);
    EXPECT_EQ(2u, sdk->playerList.size());
    EXPECT_EQ(2u, sdk->cameraList.size());
    // Three lists arrived but the hook ran once: it reports the finished set, not each list.
    EXPECT_EQ(1, hookCalls.load());
    EXPECT_TRUE(hookOnUi.load());
    // The microphone selected in the file is still found after the lists were filled, while an id
    // that was not reported is not.
    EXPECT_TRUE(cfg->hasDevice(0, cfg->getMic().id));
    EXPECT_FALSE(cfg->hasDevice(0, "mic-gone"));

    // What the SDKs were asked.
    const auto im = imcore::test::calls();
    EXPECT_EQ(1, countOf(im, "Login appid=1400000001 type=20001 app=1400000001 id=10001 stiny=0 tiny=0"));
    EXPECT_EQ(1, countOf(im, "set_env 0"));
    EXPECT_EQ(1, countOf(im, "set_mode 0"));
    const auto av = control().Calls();
    EXPECT_EQ(1, countOf(av, "Start appid=1400000001 type=20001 app=1400000001 id=10001 ctrl=1"));
    // The one enter and the one exit belong to the device room, number 1, which is used to get the
    // lists and is left before ready() returns.
    EXPECT_EQ(1, countOf(av, "EnterRoom room=1 auth=171 buffer='' role='' category=2"));
    EXPECT_EQ(1, countOf(av, "ExitRoom"));
    EXPECT_TRUE(LogTap::get().waitFor("CYnSdkMgr::initDevice"));
    EXPECT_TRUE(LogTap::get().waitFor("enterRoom ret 0"));
    EXPECT_TRUE(LogTap::get().waitFor("  eSdkApiExitRoom  "));

    // The IM SDK's log lies in the user's data folder, for the user only, and
    // no log carries the signature.
    const QString sdklog = home->documents() + "/LiveClass File/All Users/sdklog";
    struct stat st;
    ASSERT_EQ(0, ::stat(sdklog.toUtf8().constData(), &st));
    // The mask drops the file type bits that st_mode also carries. What is left must be 0700: full
    // access for the owner, none for group or others.
    EXPECT_EQ(0700u, st.st_mode & 0777);
    const QString sig = QString::fromStdWString(goodSig());
    EXPECT_FALSE(LogTap::get().since().contains(sig));
    for (const QString& f : QDir(sdklog).entryList(QDir::Files))
        EXPECT_FALSE(QString::fromUtf8(lctest::readFile(sdklog + "/" + f)).contains(sig));
}

// Runs the chain once per table row, each with a fresh manager and freshly reset SDKs, and stops
// it at a different step. The code tells where it stopped: an SDK's own error number is passed on,
// while a failure that has none ends with 1.
TEST_F(SdkMgr, EachFailureEndsTheChainWithItsCodeAndLogLine)
{
    struct Case
    {
        const char* name;
        // Takes the fixture as an argument because the table is built before the round's options
        // exist; the change is applied later, between the reset and build().
        std::function<void(SdkMgr&)> setup;
        std::wstring sig;
        int code;
        const char* logged;
    };
    std::wstring altered = goodSig();
    // Changes the tenth character after the dot. An A becomes a B and anything else becomes an A,
    // so the signature always differs and keeps its length and form.
    const size_t macAt = altered.find(L'.') + 10;
    altered[macAt] = altered[macAt] == L'A' ? L'B' : L'A';
    // The negative lifetime gives a signature that has run out when it is made. The app id
    // 4294967297 is 2 to the 32nd plus 1: cut to 32 bits it would pass as 1, so the case shows
    // that the range is checked and the number not wrapped.
    const Case cases[] = {
        {"bad signature", [](SdkMgr&) {}, altered, imcore::TIM_ERR_SIG_ALTERED,
         "操作失败:login refused,错误号:7003"},
        {"expired signature", [](SdkMgr&) {}, serviceSig("10001", "-5"), imcore::TIM_ERR_SIG_EXPIRED,
         "login sdk error"},
        {"no library",
         [](SdkMgr& t) {
             t.options.avLibraryPath = (lctest::binDir() + "/libqavsdk_gone.so").toStdWString();
         },
         goodSig(), 1, "AV SDK library not loaded: "},
        {"no AVAPI_CreateContext",
         [](SdkMgr& t) {
             t.options.avLibraryPath = (lctest::binDir() + "/libqavsdk_nocontext.so").toStdWString();
         },
         goodSig(), 1, "login sdk error"},
        {"no context", [](SdkMgr&) { control().SetCreateContextFails(true); }, goodSig(), 1,
         "login sdk error"},
        {"start error", [](SdkMgr&) { control().SetResult("Start", 1500); }, goodSig(), 1500,
         "function:CYnSdkImpl::OnStartContextComplete,msg:start failed: 1500"},
        {"device room refused", [](SdkMgr&) { control().SetResult("EnterRoom", 1501); }, goodSig(), 1501,
         "enterRoom ret 1501"},
        {"app id no decimal", [](SdkMgr& t) { t.writeSettings("[sdk]\napp_id=14000x0001\n"); }, goodSig(), 1,
         "SDK app id is no decimal that fits an int: 14000x0001"},
        {"app id beyond an int", [](SdkMgr& t) { t.writeSettings("[sdk]\napp_id=4294967297\n"); }, goodSig(),
         1, "SDK app id is no decimal that fits an int: 4294967297"},
    };
    for (const auto& c : cases) {
        LogTap::get().mark();
        control().Reset();
        imcore::test::reset();
        // Fresh options keep a library path or settings file of the previous row from reaching
        // this one. They also lose the configuration, which is why it is set again.
        options = CYnSdkMgr::Options();
        options.cfg = cfg.get();
        c.setup(*this);
        build();
        mgr->login(L"10001", c.sig);
        int code = 0;
        ASSERT_TRUE(failed(&code)) << c.name;
        EXPECT_EQ(c.code, code) << c.name;
        EXPECT_FALSE(mgr->m_bDeviceReady.load()) << c.name;
        EXPECT_TRUE(LogTap::get().waitFor(c.logged)) << c.name << "\n" << LogTap::get().since().toStdString();
        // The device room's refusal is no login error: the login went through.
        if (c.code != 1501) {
            EXPECT_TRUE(LogTap::get().waitFor("login sdk error")) << c.name;
        }
        // In some rows, such as the refused device room, the IM login went through and has to be
        // ended before the next row. In the others nobody is logged in and the wait returns at
        // once.
        mgr->logout(true);
        imLoggedOut();
        mgr.reset();
    }
    // No row got as far as reporting lists, so the hook must not have run, not even for the room
    // refused at the last step.
    EXPECT_EQ(0, hookCalls.load());
}

TEST_F(SdkMgr, ARefusedImLoginIsTriedAgainUntilALogout)
{
    build();
    // The last argument is how often the result is given: 1 refuses a single login, so the retry
    // succeeds. The -1 further down refuses every one.
    imcore::test::setResult("Login", imcore::TIM_ERR_SIG_EXPIRED, 1);
    mgr->login(L"10001", goodSig());
    int code = 0;
    ASSERT_TRUE(failed(&code));
    EXPECT_EQ(imcore::TIM_ERR_SIG_EXPIRED, code);
    EXPECT_TRUE(mgr->m_loginRetryTimer.isRunning());
    // The manager's own period is a minute, too long for a test, so only its value is checked and
    // the timer is then restarted with 50 ms.
    EXPECT_EQ(60000, mgr->m_loginRetryTimer.period);

    // The next tick (sooner here) logs in with the stored credentials.
    mgr->m_loginRetryTimer.stop();
    // The empty callback leaves the manager's own in place; the second login below could not
    // happen otherwise.
    mgr->m_loginRetryTimer.start(CYnTimer::Callback(), 0, 50);
    ASSERT_TRUE(ready());
    EXPECT_FALSE(mgr->m_loginRetryTimer.isRunning());
    EXPECT_EQ(2, countOf(imcore::test::calls(), "Login appid=1400000001 type=20001 app=1400000001 id=10001"));

    // A logout stops the retries.
    mgr->logout(true);
    ASSERT_TRUE(imLoggedOut());
    imcore::test::setResult("Login", imcore::TIM_ERR_SIG_EXPIRED, -1);
    mgr->login(L"10001", goodSig());
    ASSERT_TRUE(failed(&code));
    mgr->m_loginRetryTimer.stop();
    mgr->m_loginRetryTimer.start(CYnTimer::Callback(), 0, 50);
    mgr->logout(false);
    EXPECT_FALSE(mgr->m_loginRetryTimer.isRunning());
    const int logins = countOf(imcore::test::calls(), "Login ");
    // 300 ms is six periods of the shortened timer, so a retry that survived the logout would show
    // up as another login.
    lctest::pumpFor(300);
    EXPECT_EQ(logins, countOf(imcore::test::calls(), "Login "));
}

TEST_F(SdkMgr, LoginDoesNothingWhileAChainRunsOrTheImSdkHasAUser)
{
    build();
    // The delay keeps the first login unanswered while the second is called, so the second one
    // meets a running chain.
    imcore::test::setDelay("Login", 200);
    mgr->login(L"10001", goodSig());
    mgr->login(L"10001", goodSig());
    ASSERT_TRUE(ready());
    EXPECT_EQ(1, countOf(imcore::test::calls(), "Login "));

    // Logged in: new credentials are not even stored.
    mgr->login(L"10002", serviceSig("10002"));
    lctest::pumpFor(100);
    EXPECT_EQ(1, countOf(imcore::test::calls(), "Login "));
    mgr->logout(true);
    ASSERT_TRUE(imLoggedOut());
    mgr->login(std::wstring(), std::wstring());  // the stored pair
    ASSERT_TRUE(ready());
    EXPECT_EQ(2, countOf(imcore::test::calls(), "Login appid=1400000001 type=20001 app=1400000001 id=10001"));
}

TEST_F(SdkMgr, BothLogouts)
{
    build();
    mgr->login(L"10001", goodSig());
    ASSERT_TRUE(ready());

    // A room is held (as the live room holds it): only a forced logout goes.
    sdkkit::Calls entered;
    // The ready chain has already left its device room, so this is the only room held and the
    // logouts below act on it.
    ASSERT_TRUE(mgr->m_sdkImpl.enterRoom(5, false, entered.handler()));
    ASSERT_TRUE(entered.wait());
    mgr->logout(false);
    lctest::pumpFor(100);
    EXPECT_TRUE(mgr->isLoggedIn());
    EXPECT_TRUE(mgr->m_bDeviceReady.load());

    // Forced: the stop meets the room (1202), the room is left, and only
    // then are the context released and the IM login ended.
    control().ClearCalls();
    mgr->logout(true);
    // The forced logout returns before anything has ended: the user and the context are still
    // there until the UI thread is pumped.
    EXPECT_TRUE(mgr->isLoggedIn());
    EXPECT_EQ(1, control().LiveContexts());
    ASSERT_TRUE(imLoggedOut());
    ASSERT_TRUE(lctest::pumpUntil([&] { return !mgr->m_bDeviceReady.load(); }));
    EXPECT_EQ(0, control().LiveContexts());
    const auto av = control().Calls();
    // The first stop is refused because of the room; after the one ExitRoom the second goes
    // through.
    EXPECT_EQ(2, countOf(av, "Stop"));
    EXPECT_EQ(1, countOf(av, "ExitRoom"));
    EXPECT_EQ(1, countOf(imcore::test::calls(), "Logout"));
    EXPECT_EQ(CYnSdkMgr::eSdkChainIdle, mgr->chainState());
    EXPECT_TRUE(LogTap::get().waitFor("error:1202, line:"));
    EXPECT_TRUE(LogTap::get().waitFor("CYnSdkMgr::instance()->postMessage(eSdkApiLogout);"));
    EXPECT_TRUE(LogTap::get().waitFor("CYnSdkMgr::_logout after"));

    // A refused IM logout still clears the ready flag.
    mgr->login(L"10001", goodSig());
    ASSERT_TRUE(ready());
    // Refused once, with no room held, so the unforced logout does run. The test waits for the
    // ready flag and not for imLoggedOut(), as a refused logout does not end the IM login.
    imcore::test::setResult("Logout", 6500, 1);
    mgr->logout(false);
    ASSERT_TRUE(lctest::pumpUntil([&] { return !mgr->m_bDeviceReady.load(); }));
    EXPECT_TRUE(LogTap::get().waitFor("操作失败:logout refused,错误号:6500"));
    EXPECT_TRUE(LogTap::get().waitFor("logout error"));
}

TEST_F(SdkMgr, AStopRefusedFiveTimesGivesUpAndStillLogsOut)
{
    build();
    mgr->login(L"10001", goodSig());
    ASSERT_TRUE(ready());
    // Without a count the result holds for each stop, so leaving the room never helps and the
    // attempts have to run out.
    control().SetResult("Stop", AV_ERR_ROOM_NOT_LEFT);
    control().ClearCalls();
    mgr->logout(false);
    ASSERT_TRUE(imLoggedOut());
    ASSERT_TRUE(lctest::pumpUntil([&] { return !mgr->m_bDeviceReady.load(); }));
    const auto av = control().Calls();
    // Each of the first five refusals is followed by a leave and another stop; the sixth refusal
    // ends the attempts. The context is destroyed all the same, so a stubborn SDK can neither keep
    // it alive nor block the IM logout.
    EXPECT_EQ(6, countOf(av, "Stop"));      // the first and five more
    EXPECT_EQ(5, countOf(av, "ExitRoom"));  // one leave per attempt (refused: no room)
    EXPECT_EQ(1, countOf(av, "Destroy"));
    EXPECT_EQ(0, control().LiveContexts());
    EXPECT_EQ(1, countOf(imcore::test::calls(), "Logout"));
    EXPECT_TRUE(LogTap::get().waitCount("CYnSdkMgr::instance()->postMessage(eSdkApiLogout);", 5));
    lctest::pumpFor(50);
    // waitCount returned once the fifth line was there; pumping a little longer and comparing
    // exactly shows that no sixth attempt follows.
    EXPECT_EQ(5, LogTap::get().since().count("CYnSdkMgr::instance()->postMessage(eSdkApiLogout);"));
}

TEST_F(SdkMgr, WindowCommands)
{
    build();
    // Clears what building the manager may have recorded, so that any call seen below comes from a
    // command.
    control().ClearCalls();
    // 0 with no login running, and 4 and above: nothing.
    for (WPARAM command : {WPARAM(0), WPARAM(4), WPARAM(5), WPARAM(99)}) mgr->postMessage(command, 0);
    lctest::pumpFor(100);
    EXPECT_TRUE(control().Calls().empty());
    EXPECT_EQ(0, countOf(imcore::test::calls(), "Login"));
    EXPECT_EQ(CYnSdkMgr::eSdkChainIdle, mgr->chainState());

    mgr->login(L"10001", goodSig());
    ASSERT_TRUE(ready());
    control().ClearCalls();
    // 1: the lists again (through the device room).
    mgr->postMessage(CYnSdkMgr::eSdkApiInitDevice, 0);
    // The login called the hook once, so the second call belongs to this command. The wait for the
    // room to be left keeps the next step from meeting the device room.
    ASSERT_TRUE(lctest::pumpUntil([&] { return hookCalls.load() == 2 && !mgr->m_sdkImpl.hasRoom(); }));
    EXPECT_EQ(1, countOf(control().Calls(), "EnterRoom room=1 "));
    // 3: leaves a room held.
    sdkkit::Calls entered;
    ASSERT_TRUE(mgr->m_sdkImpl.enterRoom(7, false, entered.handler()));
    ASSERT_TRUE(entered.wait());
    mgr->postMessage(CYnSdkMgr::eSdkApiExitRoom, 0);
    ASSERT_TRUE(lctest::pumpUntil([&] { return !mgr->m_sdkImpl.hasRoom(); }));
    // 2: the logout.
    mgr->postMessage(CYnSdkMgr::eSdkApiLogout, 0);
    ASSERT_TRUE(imLoggedOut());
}

TEST_F(SdkMgr, ALogoutWhileTheImLoginIsOnItsWayUndoesIt)
{
    build();
    imcore::test::setDelay("Login", 200);
    mgr->login(L"10001", goodSig());
    // Comes within the 200 ms in which the login is unanswered. There is no IM user to log out
    // yet, so the chain only goes back to idle and the late answer has to be undone.
    mgr->logout(true);
    EXPECT_EQ(CYnSdkMgr::eSdkChainIdle, mgr->chainState());
    // This wait must come before imLoggedOut(): nobody is logged in until the login's answer
    // arrives, so that check would pass too early.
    ASSERT_TRUE(lctest::pumpUntil([&] { return countOf(imcore::test::calls(), "Logout") == 1; }));
    ASSERT_TRUE(imLoggedOut());
    // Leaves time for a chain that wrongly went on after the login's answer to start a context.
    lctest::pumpFor(100);
    EXPECT_EQ(0, control().LiveContexts());
    EXPECT_FALSE(mgr->m_bDeviceReady.load());
}

TEST_F(SdkMgr, SignInSequencesStartTheContextOnceInEitherImAnswerOrder)
{
    // Sign-ins and sign-outs given before the IM SDK answered any login (or
    // its logout, answered after 400 ms as over a network): each login's
    // answer is its own, an answer of an ended sign-in is dropped (or undone
    // when nobody is signed in), a login asked for while a logout is on its
    // way is sent once the logout is answered, and the AV context is started
    // once per sign-in at most.
    struct Case
    {
        const char* name;
        // Carried out in order: "login" and "logout" act at once, "ready" and "undone" wait for a
        // state before the next step.
        std::vector<std::string> steps;
        int logins;     // IM logins sent
        int starts;     // AV context starts
        bool signedIn;  // ready at the end, or signed out
        bool dropped;   // an older sign-in's answer is dropped on the way
    };
    const Case cases[] = {
        {"login", {"login"}, 1, 1, true, false},
        {"login, logout", {"login", "logout"}, 1, 0, false, false},
        {"login, logout, login", {"login", "logout", "login"}, 2, 1, true, true},
        {"login, login", {"login", "login"}, 1, 1, true, false},
        {"login after an answer that is undone", {"login", "logout", "undone", "login"}, 2, 1, true, false},
        {"login during a sign-out", {"login", "ready", "logout", "login"}, 2, 2, true, false},
    };
    for (const auto& c : cases) {
        // The order matters only where two logins are in flight together; the other rows must give
        // the same result with either delay.
        for (bool olderFirst : {true, false}) {
            const std::string name =
                std::string(c.name) + (olderFirst ? " (older answer first)" : " (newer answer first)");
            LogTap::get().mark();
            control().Reset();
            imcore::test::reset();
            imcore::test::setDelay("Logout", 400);
            build();
            int sent = 0;
            for (const auto& step : c.steps) {
                if (step == "logout") {
                    // Unforced is enough, since no room is held at these points.
                    mgr->logout(false);
                    continue;
                }
                if (step == "undone") {
                    // The ended sign-in's login went through and is being
                    // logged out again: the IM SDK still reports the user.
                    ASSERT_TRUE(logged("IM login of an ended sign-in went through: logging out")) << name;
                    // Holds because the logout's answer takes 400 ms; the next login therefore
                    // arrives while the old user is still reported.
                    ASSERT_TRUE(mgr->isLoggedIn()) << name;
                    continue;
                }
                if (step == "ready") {
                    ASSERT_TRUE(ready()) << name;
                    continue;
                }
                // The first login's answer comes before or after the second's.
                imcore::test::setDelay("Login", (sent == 0) == olderFirst ? 150 : 400);
                // Counts the calls of login(), not the logins that reach the IM SDK: in "login,
                // login" it ends at 2 while one is sent.
                ++sent;
                mgr->login(L"10001", goodSig());
            }
            if (c.signedIn) {
                // The last login may wait for a logout's answer first; until
                // it is sent, the ready flag is the ended sign-in's.
                ASSERT_TRUE(lctest::pumpUntil([&] {
                    return countOf(imcore::test::calls(), "Login ") == c.logins;
                })) << name
                    << "\n"
                    << LogTap::get().since().toStdString();
                ASSERT_TRUE(ready()) << name << "\n" << LogTap::get().since().toStdString();
                // The 0 in the log line is the dropped answer's result. That login had succeeded,
                // and still must not carry the newer sign-in's chain forward.
                if (c.dropped) {
                    EXPECT_TRUE(logged("IM login answer of an ended sign-in dropped: 0")) << name;
                }
                EXPECT_EQ(CYnSdkMgr::eSdkChainReady, mgr->chainState()) << name;
                EXPECT_TRUE(mgr->m_bDeviceReady.load()) << name;
                EXPECT_TRUE(mgr->isLoggedIn()) << name;
                EXPECT_EQ(1, control().LiveContexts()) << name;
            } else {
                // The log line is awaited first because before the login's answer nobody is logged
                // in, and imLoggedOut() would be true too early.
                ASSERT_TRUE(logged("IM login of an ended sign-in went through: logging out"))
                    << name << "\n"
                    << LogTap::get().since().toStdString();
                ASSERT_TRUE(imLoggedOut()) << name;
                EXPECT_EQ(1, countOf(imcore::test::calls(), "Logout")) << name;
                EXPECT_EQ(CYnSdkMgr::eSdkChainIdle, mgr->chainState()) << name;
                EXPECT_FALSE(mgr->m_bDeviceReady.load()) << name;
                EXPECT_EQ(0, control().LiveContexts()) << name;
            }
            EXPECT_EQ(c.logins, countOf(imcore::test::calls(), "Login ")) << name;
            EXPECT_EQ(c.starts, countOf(control().Calls(), "Start ")) << name;
            // A dropped or undone answer is part of a normal sign-out and must not be reported as
            // a failed login.
            EXPECT_FALSE(LogTap::get().since().contains("login sdk error")) << name;
            mgr->logout(true);
            ASSERT_TRUE(imLoggedOut()) << name;
            // Both the IM user and the ready flag have to be gone before the next round resets the
            // SDKs, or late answers could fall into its counts.
            ASSERT_TRUE(lctest::pumpUntil([&] { return !mgr->m_bDeviceReady.load(); })) << name;
            mgr.reset();
        }
    }
}

TEST_F(SdkMgr, PushStreams)
{
    build();
    Pushes refused;
    // Returns true although nobody is logged in: the refusal comes through the handler, with an
    // empty list of addresses.
    ASSERT_TRUE(mgr->startPushStream(1000123, 5, "数学课", refused.handler()));
    ASSERT_TRUE(lctest::pumpUntil([&] { return refused.count() == 1; }));
    EXPECT_EQ(imcore::TIM_ERR_NOT_LOGGED_IN, refused.errors[0]);
    EXPECT_TRUE(refused.urls[0].empty());
    EXPECT_TRUE(LogTap::get().waitFor("推流失败:push refused,错误号:6002"));

    mgr->login(L"10001", goodSig());
    ASSERT_TRUE(ready());
    imcore::test::clearCalls();
    // Camera and screen side by side: each gets its own answer.
    imcore::TIMStreamRsp scripted;
    scripted.channel_id = 9001;
    scripted.tape_task_id = 77;
    scripted.urls = {{1, "http://127.0.0.1/a.m3u8", 11},
                     {2, "http://127.0.0.1/a.flv", 12},
                     {4, "http://127.0.0.1/a.raw", 13},
                     {5, "rtmp://127.0.0.1/a", 14},
                     {127, "x://other", 15}};
    // The scripted reply serves one request, so the camera has to be started first. The screen
    // gets the SDK's default answer, with another channel and three addresses.
    imcore::test::setPushReply(scripted);
    Pushes camera, screen;
    // 5 is sent to the IM SDK as source 0 and 8 as source 1, as the recorded calls below show.
    ASSERT_TRUE(mgr->startPushStream(1000123, 5, "数学课", camera.handler()));
    ASSERT_TRUE(mgr->startPushStream(1000123, 8, "数学课", screen.handler()));
    ASSERT_TRUE(lctest::pumpUntil([&] { return camera.count() == 1 && screen.count() == 1; }));
    EXPECT_EQ(0, camera.errors[0]);
    EXPECT_EQ(9001u, camera.channels[0]);
    EXPECT_EQ(77u, camera.extras[0]);
    ASSERT_EQ(5u, camera.urls[0].size());
    std::vector<int> types, params;
    for (const auto& u : camera.urls[0]) {
        types.push_back(u.type);
        params.push_back(u.param);
    }
    // The IM SDK's encodings 1, 2, 4 and 5 become the types 2, 1, 0 and 3. The unknown 127 becomes
    // -1 and is kept, so the list has the length and order of the answer.
    EXPECT_EQ(std::vector<int>({2, 1, 0, 3, -1}), types);
    EXPECT_EQ(std::vector<int>({11, 12, 13, 14, 15}), params);
    EXPECT_EQ("rtmp://127.0.0.1/a", camera.urls[0][3].url);
    EXPECT_FALSE(camera.onUiThread[0]);  // straight from the IM SDK's thread
    EXPECT_EQ(0, screen.errors[0]);
    EXPECT_NE(9001u, screen.channels[0]);
    EXPECT_EQ(3u, screen.urls[0].size());

    const auto im = imcore::test::calls();
    EXPECT_EQ(1, countOf(im,
                         "StreamStart relation=1000123 room=0 encode=6 sdk=1 name=数学课 describe=数学课 "
                         "password='' source=0 file=0 watermark=0 records=0"));
    EXPECT_EQ(1, countOf(im,
                         "StreamStart relation=1000123 room=0 encode=6 sdk=1 name=数学课 describe=数学课 "
                         "password='' source=1"));

    sdkkit::Calls stops;
    mgr->stopPushStream(8, 1000123, screen.channels[0], stops.handler());
    // No stream was started on this channel, so the IM SDK refuses the stop, and the handler gets
    // the error just as it gets a success.
    mgr->stopPushStream(5, 1000123, 424242, stops.handler());
    ASSERT_TRUE(stops.wait(2));
    EXPECT_EQ(std::vector<int>({0, imcore::TIM_ERR_UNKNOWN_CHANNEL}), stops.all());
    EXPECT_TRUE(LogTap::get().waitFor("操作失败:stop refused,错误号:8001"));
    EXPECT_EQ(1, countOf(imcore::test::calls(),
                         "StreamStop relation=1000123 room=0 encode=6 name= source=1 channels=" +
                             std::to_string(screen.channels[0])));

    // Inside a room the AV room's own number goes with the request.
    sdkkit::Calls entered;
    ASSERT_TRUE(mgr->m_sdkImpl.enterRoom(1000123, false, entered.handler()));
    ASSERT_TRUE(entered.wait());
    Pushes inRoom;
    ASSERT_TRUE(mgr->startPushStream(1000123, 5, "数学课", inRoom.handler()));
    ASSERT_TRUE(lctest::pumpUntil([&] { return inRoom.count() == 1; }));
    // The request carries the AV room's number next to the relation; outside a room it carried 0.
    // The trailing space keeps a longer number with the same first digits from matching.
    EXPECT_EQ(1, countOf(imcore::test::calls(), "StreamStart relation=1000123 room=" +
                                                    std::to_string(mgr->m_sdkImpl.roomId()) + " "));
    EXPECT_NE(0u, mgr->m_sdkImpl.roomId());
}

TEST_F(SdkMgr, TheManagerGoesWhileAnswersArePending)
{
    build();
    imcore::test::setDelay("Login", 100);
    control().SetDelay("Start", 100);
    mgr->login(L"10001", goodSig());
    // After 150 ms the login, due at 100, is answered, and the context start that follows it is
    // still pending. The manager is thus destroyed with a start and a push request open.
    lctest::pumpFor(150);
    Pushes late;
    mgr->startPushStream(1, 5, "x", late.handler());
    mgr.reset();
    lctest::pumpFor(300);
    // The 300 ms outlast the pending start, and the push handler must stay uncalled once the
    // manager is gone. The context must be released even though its start had not been answered.
    EXPECT_EQ(0u, late.count());
    EXPECT_EQ(0, control().LiveContexts());
}

TEST_F(SdkMgr, TheServiceTheCoreCallsIsTheManager)
{
    build();
    // Refers to the manager without owning it. As a local it goes at the end of the test body,
    // before TearDown destroys the manager.
    CYnSdkService service(*mgr);
    EXPECT_FALSE(service.isLoggedIn());
    EXPECT_TRUE(service.loginUser().empty());
    service.login(L"10001", goodSig());
    ASSERT_TRUE(ready()) << LogTap::get().since().toStdString();
    EXPECT_TRUE(service.isLoggedIn());
    EXPECT_EQ(L"10001", service.loginUser());
    EXPECT_FALSE(service.hasRoom());

    // In a room the handles' volumes reach the devices in use.
    sdkkit::Calls entered;
    ASSERT_TRUE(mgr->m_sdkImpl.enterRoom(77, false, entered.handler()));
    ASSERT_TRUE(entered.wait());
    EXPECT_TRUE(service.hasRoom());
    // A player has to be open, since the handle below names the kind of device and not a
    // particular one; the volume goes to the one in use.
    ASSERT_TRUE(mgr->m_sdkImpl.openPlayer("spk-hdmi"));
    service.setDeviceVolume(L"\\audio\\player", 42);
    service.setDeviceVolume(L"\\audio\\mic", 13);  // no microphone in use: nothing
    service.setAccompanyVolume(9);
    // The player still has 42 after the accompaniment was set to 9, so the two volumes are kept
    // apart.
    EXPECT_EQ(42u, mgr->m_sdkImpl.m_pAudioDeviceMgr.load()->GetDevice("spk-hdmi")->GetVolume());
    EXPECT_EQ(9u, mgr->m_sdkImpl.getAccompanyVolume());
    EXPECT_FALSE(service.changeScreenShareSize(YnRect{0, 0, 8, 8}));  // too small for the capture

    // The shutdown's logout leaves the room first and ends with nobody
    // logged in.
    bool told = false;
    service.sdkLogout([&] { told = true; });
    // Checked without pumping: the callback has run by the time sdkLogout returns, while the
    // logout itself is still to be awaited.
    EXPECT_TRUE(told);
    ASSERT_TRUE(lctest::pumpUntil([&] { return service.loginUser().empty() && !service.hasRoom(); }, 10000));
    EXPECT_EQ(0, control().LiveContexts());
}

// The main, setting, chat, data and tray handles with fake windows, recording
// services, real databases in a temporary HOME and, where a reply matters,
// the stand-in service.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include "DbTestEnv.h"
#include "HttpTestKit.h"
#include "ServiceProcess.h"
#include "YnCfg.h"
#include "YnChatHandle.h"
#include "YnCurrentUser.h"
#include "YnDataHandle.h"
#include "YnDbContactImpl.h"
#include "YnDbTroop.h"
#include "YnFakeServices.h"
#include "YnHttpMgr.h"
#include "YnHttpUserReply.h"
#include "YnLiveMain.h"
#include "YnLoginHandle.h"
#include "YnMainHandle.h"
#include "YnOpener.h"
#include "YnSettingHandle.h"
#include "YnStartServices.h"
#include "YnSystemTrayHandle.h"

using namespace lctest;

namespace {

// The stand-in service for the whole binary, with a session of alice.
class StandIn
{
public:
    // The function-local static starts the service and signs in on the first call. The process and
    // its session are then shared by every later test, so requests recorded by one test stay
    // visible to the next.
    static StandIn& get()
    {
        static StandIn s;
        return s;
    }
    // Both halves are needed: the process can run while the sign-in failed, which leaves the token
    // empty. Fixtures assert this in SetUp, so a failed sign-in stops the test before its body
    // runs.
    bool ok() const { return m_service.isRunning() && !CYnHttpMgr::instance().getToken().empty(); }
    QString url(const QString& path) const { return m_service.httpUrl() + path; }
    int port() const { return m_service.port(); }

    // Requests the service recorded for a path, oldest first.
    QJsonArray requestsTo(const QString& path) { return httptest::requestsTo(m_service, path); }

private:
    StandIn()
    {
        // Without a process there is no port to point at. The constructor returns early and ok()
        // reports false instead of a request going elsewhere.
        if (!m_service.isRunning()) return;
        CYnHttpMgr& http = CYnHttpMgr::instance();
        // The port and the reply readers have to be in place before the session request below,
        // which is the first request to use them.
        http.urls().setLoopbackPort(m_service.port());
        http.setTest(true);
        http.setUserAgent(L"LiveClass/3.0 (Linux; test) DeroVovero/3.2");
        ynInstallUserReplyReaders();
        // No callback is passed, and ok() reads the token straight after construction, so the
        // token itself is the only sign that this worked.
        http.request(eHttpApiSession, L"username=alice&password=liveclass-demo", 0, false, false, nullptr);
    }

    ServiceProcess m_service;
};

// Stands in for the desktop's URL opener for as long as it lives and keeps the addresses in call
// order, so tests can compare by index.
class OpenerSpy
{
public:
    OpenerSpy()
    {
        // The lambda captures this, so the spy must stay at its address while installed. Returning
        // true tells the caller that the address was opened.
        ynSetUrlOpener([this](const QUrl& url) {
            urls.push_back(url);
            return true;
        });
    }
    // Takes the lambda out before the vector it writes to goes away.
    ~OpenerSpy() { ynSetUrlOpener(nullptr); }
    std::vector<QUrl> urls;
};

// Makes a user current without asking the service. Callers that depend on the effects run the
// event loop once with pumpFor(0) before they look.
void signInAs(int id, unsigned roleFlags = 0)
{
    auto login = std::make_shared<_YnUserLogin>();
    login->id = id;
    login->username = L"alice";
    login->name = L"Alice";
    login->roleFlags = roleFlags;
    login->ident = 2;
    CYnCurrentUser::instance().setLogin(login, true);
}

// ---------------------------------------------------------------------------
// Main handle

class MainHandleTest : public ::testing::Test
{
protected:
    // The pages tested here carry the session token, so without a session the expected addresses
    // could not be built.
    void SetUp() override { ASSERT_TRUE(StandIn::get().ok()); }
    CYnMainHandle handle;
    OpenerSpy spy;
};

// Checks which action and page codes open an address and what shape it has. The order of the calls
// matters, because the recorded addresses are compared by position.
TEST_F(MainHandleTest, SignedInPagesGoThroughTheCookiePageWithTheTargetEncoded)
{
    const std::wstring token = CYnHttpMgr::instance().getToken();
    handle.doAction(0);
    handle.openUrl(1);
    handle.openUrl(2);
    handle.openUrl(0);
    handle.openUrl(7);
    handle.doAction(2);
    // Six calls are made but four addresses are expected, so some of the codes must open nothing
    // at all. A fatal check is used because the lines below index the vector up to 3.
    ASSERT_EQ(spy.urls.size(), 4u);
    const struct
    {
        int row;
    } targets[] = {{eHttpUrlCourseVip}, {eHttpUrlMobileVerify}, {eHttpUrlUserCenter}};
    // The first three addresses share the cookie page and differ only in their target. The query
    // is removed for the first comparison, then its two values are checked one by one.
    for (int i = 0; i < 3; ++i) {
        const QUrl& url = spy.urls[i];
        EXPECT_EQ(url.toString(QUrl::RemoveQuery),
                  QString::fromStdWString(CYnHttpMgr::instance().getPageUrl(eHttpUrlVerifyCookies)));
        const QUrlQuery query(url);
        EXPECT_EQ(query.queryItemValue("cookies"), QString::fromStdWString(token));
        EXPECT_EQ(query.queryItemValue("url", QUrl::FullyDecoded),
                  QString::fromStdWString(CYnHttpMgr::instance().getPageUrl(targets[i].row)));
        // If the target were not encoded, an ampersand in its query would end the url value and
        // show up here as a third item.
        EXPECT_EQ(query.queryItems().size(), 2) << "the target's own query stays inside its value";
    }
    EXPECT_EQ(spy.urls[3].path(), "/forum/topic");
    EXPECT_FALSE(QUrlQuery(spy.urls[3]).hasQueryItem("cookies")) << "the forum page carries no session";
}

// The session token is part of the cookie page's address, so a target outside the service's hosts
// must give an empty result, whatever its scheme.
TEST_F(MainHandleTest, CookiePageOnlyForServiceHostsAndWithASession)
{
    EXPECT_TRUE(ynCookiePageUrl(L"http://evil.example/steal").isEmpty());
    EXPECT_TRUE(ynCookiePageUrl(L"file:///etc/passwd").isEmpty());
    // The target brings its own cookies parameter. It must come back unchanged inside the url
    // value, while the outer query still holds exactly one cookies item.
    const QUrl ok = ynCookiePageUrl(StandIn::get().url("/user?x=1&cookies=forged").toStdWString());
    ASSERT_FALSE(ok.isEmpty());
    EXPECT_EQ(QUrlQuery(ok).queryItemValue("url", QUrl::FullyDecoded),
              StandIn::get().url("/user?x=1&cookies=forged"));
    EXPECT_EQ(QUrlQuery(ok).allQueryItemValues("cookies").size(), 1);
}

// Each case gives a kind, a path and whether the opener may be called. Kind 6 opens a folder or a
// plain document; kind 5 opens nothing, even for the same notes.txt that kind 6 accepts.
TEST_F(MainHandleTest, OpenFileOpensFoldersAndDocumentsOnly)
{
    TempHome home;
    const QString dir = home.path();
    writeFile(dir + "/notes.txt", "hello");
    writeFile(dir + "/run.sh", "#!/bin/sh\n");
    // Sets the executable bit for the owner. The .desktop file below is not given it, so its
    // refusal cannot depend on that bit.
    QFile::setPermissions(dir + "/run.sh", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeFile(dir + "/app.desktop", "[Desktop Entry]\n");
    // The link's name has no suffix that gives it away, so the handle can refuse it only by
    // looking at what it points to.
    QFile::link(dir + "/run.sh", dir + "/link-to-run");
    const struct
    {
        int kind;
        QString path;
        bool opened;
    } cases[] = {
        {6, dir, true},
        {6, dir + "/notes.txt", true},
        {6, dir + "/run.sh", false},
        {6, dir + "/link-to-run", false},
        {6, dir + "/app.desktop", false},
        {6, dir + "/missing.txt", false},
        {6, QString(), false},
        {5, dir + "/notes.txt", false},
    };
    for (const auto& c : cases) {
        // Cleared on each pass, so the count belongs to this case alone and an address from an
        // earlier case cannot hide a miss.
        spy.urls.clear();
        handle.openFile(c.kind, c.path.toStdWString());
        EXPECT_EQ(spy.urls.size(), c.opened ? 1u : 0u) << c.kind << " " << c.path.toStdString();
        if (c.opened && !spy.urls.empty()) {
            EXPECT_TRUE(spy.urls[0].isLocalFile());
        }
    }
}

TEST_F(MainHandleTest, VoteUrlsAndTheRoleFlag)
{
    EXPECT_EQ(handle.getVoteUrl(3), CYnHttpMgr::instance().getPageUrl(eHttpUrlVoteList));
    EXPECT_EQ(handle.getVoteUrl(4), CYnHttpMgr::instance().getPageUrl(eHttpUrlVote));
    EXPECT_EQ(handle.getVoteUrl(5), CYnHttpMgr::instance().getPageUrl(eHttpUrlVoteStudentList));
    EXPECT_EQ(handle.getVoteUrl(6), L"");
    EXPECT_EQ(handle.getVoteUrl(0), L"");
    // The flag is bit 9, value 0x200. 0x3FF has bits 0 to 9 set and passes; 0x1FF has only bits 0
    // to 8 and fails, which shows that lower bits do not count.
    for (const auto& c :
         std::vector<std::pair<unsigned, bool>>{{0x200, true}, {0x3FF, true}, {0x1FF, false}, {0, false}}) {
        signInAs(10002, c.first);
        lctest::pumpFor(0);
        EXPECT_EQ(handle.hasRoleFlag9(), c.second) << c.first;
        EXPECT_EQ(handle.isTeacher(), c.second);
    }
}

// ---------------------------------------------------------------------------
// Setting handle on a real database

class SettingHandleTest : public dbtest::DbTest
{
protected:
    // The base class comes first because it provides the database. The saved row has the same id
    // as the signed-in user, so settings saved by a test land on a row that already exists.
    void SetUp() override
    {
        DbTest::SetUp();
        live = std::make_shared<FakeLive>(j);
        ynInstallLiveService(live);
        signInAs(kUser);
        auto row = std::make_shared<_YnUserConfig>();
        row->userId = kUser;
        row->username = L"alice";
        CYnDbMgr::instance().saveUser(row);
        // Waits for the queued database write, and the pump after it gives the event loop one pass
        // before the test starts.
        flush();
        pumpFor(0);
        cfg.setMic("", "");  // nothing chosen yet is not reachable; start from a known choice
    }
    void TearDown() override
    {
        // The service goes before the database is closed, so nothing installed by this fixture is
        // still reachable while the base class cleans up.
        ynInstallLiveService(nullptr);
        DbTest::TearDown();
    }
    static constexpr int kUser = 701;
    CYnCfg& cfg = CYnCfg::instance();
    // Declared before live, so it is destroyed after it: the fake records into this journal and
    // must not outlive it.
    Journal j;
    std::shared_ptr<FakeLive> live;
};

// One save has to reach three places: the user's row, the device configuration and the open
// windows. The windows are created before saving because they can record only what arrives while
// they exist.
TEST_F(SettingHandleTest, SwitchesReachTheUserRowAndTheWindows)
{
    CYnSettingHandle handle;
    FakeMainForm main(j);
    FakeLiveForm liveForm(j);
    SharedYnSettingPtr setting = handle.loadSettings();
    EXPECT_EQ(handle.loadSettings(), setting) << "the same record every time";
    EXPECT_EQ(setting->userConfig, CYnCurrentUser::instance().config()) << "the live switches themselves";
    // This is the current user's own config object, as checked just above, so the edits change the
    // live switches at once. Saving still has to store them and tell the windows.
    setting->userConfig->isTopmost = 0;
    setting->userConfig->isPlayWindowTopmost = 1;
    setting->userConfig->isHideTray = 0;
    setting->sdkConfig->screenFps = 15;
    handle.saveSettings(setting);
    // Saving only queues the write, so the row is read back after a flush.
    flush();
    auto row = CYnDbMgr::instance().getUserById(kUser);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->isTopmost, 0);
    EXPECT_EQ(row->isPlayWindowTopmost, 1);
    EXPECT_EQ(row->isHideTray, 0);
    EXPECT_EQ(cfg.getScreenFps(), 15);
    EXPECT_TRUE(j.contains("main.setValue(0,0)"));
    EXPECT_TRUE(j.contains("live.setValue(3,1)"));
}

// Saves the same settings twice, first without and then with an open room. Mic and player have
// empty ids and must be left alone both times; only the camera is a real choice.
TEST_F(SettingHandleTest, OnlyChosenDevicesAreMarkedAndSwitchedInAnOpenRoom)
{
    CYnSettingHandle handle;
    SharedYnSettingPtr setting = handle.loadSettings();
    // Read before saving, so the later comparison holds whatever state earlier tests left in the
    // shared configuration.
    const bool micBefore = cfg.isMicChosen();
    const bool playerBefore = cfg.isPlayerChosen();
    setting->sdkConfig->mic = _YnSdkDevice{};
    setting->sdkConfig->player = _YnSdkDevice{};
    setting->sdkConfig->camera = _YnSdkDevice{"cam-2", "Camera 2"};

    handle.saveSettings(setting);  // no room: nothing is switched
    EXPECT_TRUE(j.starting("media.").empty());
    EXPECT_TRUE(cfg.isCameraChosen());
    EXPECT_EQ(cfg.getCamera().id, "cam-2");
    EXPECT_EQ(cfg.isMicChosen(), micBefore) << "an empty entry changes no choice";
    EXPECT_EQ(cfg.isPlayerChosen(), playerBefore);

    // A media object in the fake live service is what makes the room count as open. The exact list
    // below also proves that the empty mic and player cause no switch.
    live->mediaRoom = std::make_unique<FakeMedia>(j);
    handle.saveSettings(setting);
    EXPECT_EQ(j.starting("media."), std::vector<std::string>{"media.openTestCamera(cam-2)"});
}

TEST_F(SettingHandleTest, DeviceListsReachTheBoundWindow)
{
    CYnSettingHandle handle;
    registerHandle(eIdSetting, &handle);
    {
        FakeSettingForm form(j);
        // The journal entries read as kind, number of devices, chosen id: two microphones give
        // 0,2, one speaker gives 1,1. The empty camera list is still delivered as 2,0, so a window
        // can clear its old entries.
        cfg.setDeviceLists({{"m1", "Mic"}, {"m2", "Mic 2"}}, {{"s1", "Speaker"}}, {});
        EXPECT_EQ(j.starting("setting.setDeviceList"),
                  (std::vector<std::string>{"setting.setDeviceList(0,2," + cfg.getMic().id + ")",
                                            "setting.setDeviceList(1,1," + cfg.getPlayer().id + ")",
                                            "setting.setDeviceList(2,0," + cfg.getCamera().id + ")"}));
    }
    j.clear();
    cfg.setDeviceLists({}, {}, {});  // no window bound: nothing to fill
    EXPECT_TRUE(j.lines().empty());
    // The handle is a local object and the registry holds its address, so it must be taken out
    // before the test returns. The checks above are non-fatal, which means that this line is
    // reached even when one fails.
    unregisterHandle(eIdSetting);
}

// ---------------------------------------------------------------------------
// Chat handle

class ChatHandleTest : public dbtest::DbTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StandIn::get().ok());
        DbTest::SetUp();
        im = std::make_shared<RecordingIm>(j);
        live = std::make_shared<FakeLive>(j);
        ynInstallImService(im);
        ynInstallLiveService(live);
    }
    void TearDown() override
    {
        ynInstallImService(nullptr);
        ynInstallLiveService(nullptr);
        DbTest::TearDown();
    }
    // Sets no username, so a name seen in a test's answer cannot have come from the held contact.
    SharedYnUserContactPtr contact(int id, bool isFriend)
    {
        auto c = std::make_shared<_YnUserContact>();
        c->id = id;
        c->isFriend = isFriend ? 1 : 0;
        return c;
    }

    Journal j;
    std::shared_ptr<RecordingIm> im;
    std::shared_ptr<FakeLive> live;
    CYnChatHandle handle;
};

// A held friend is returned at once. A held stranger is returned only when localOnly is set, and a
// user in the room is turned into a contact. In all these cases the callback stays silent; it is
// used only when the service is asked.
TEST_F(ChatHandleTest, ResolveUserTakesTheNearestSource)
{
    auto friendContact = contact(10002, true);
    auto stranger = contact(10003, false);
    im->contacts = {{10002, friendContact}, {10003, stranger}};
    auto roomUser = std::make_shared<_YnUserLive>();
    roomUser->id = 5555;
    roomUser->username = L"roomie";
    roomUser->roleFlags = 0x4;
    live->roomUsers[5555] = roomUser;

    int calls = 0;
    SharedYnUserContactPtr answered;
    const auto callback = [&](const SharedYnUserContactPtr& c) {
        ++calls;
        answered = c;
    };
    EXPECT_EQ(handle.resolveUser(10002, callback, false), friendContact);
    EXPECT_EQ(handle.resolveUser(10003, callback, true), stranger) << "held stranger, local only";
    EXPECT_EQ(handle.resolveUser(4444, callback, true), nullptr) << "unknown, local only";
    auto fromRoom = handle.resolveUser(5555, callback, false);
    ASSERT_NE(fromRoom, nullptr);
    EXPECT_EQ(fromRoom->username, L"roomie");
    EXPECT_EQ(fromRoom->roleFlags, 0x4u);
    EXPECT_EQ(fromRoom->isFriend, 0);
    // Gives a stray request time to answer. Without this wait the zero count would prove nothing,
    // since a reply arrives through the event loop.
    pumpFor(300);
    EXPECT_EQ(calls, 0) << "no request so far";

    // The stranger asked for without localOnly, and an unknown user: both
    // from the service, answered once each.
    EXPECT_EQ(handle.resolveUser(10003, callback, false), nullptr);
    // The call itself returned null although the stranger is held: without localOnly a
    // non-friend's record is fetched again, and the name carol can only come from the reply.
    ASSERT_TRUE(pumpUntil([&] { return calls == 1; }, 10000));
    ASSERT_NE(answered, nullptr);
    EXPECT_EQ(answered->id, 10003);
    EXPECT_EQ(answered->username, L"carol");
    EXPECT_EQ(handle.resolveUser(99999, callback, false), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return calls == 2; }, 10000));
    // The variable still held carol's record, so null here shows that the callback really was
    // called with nothing.
    EXPECT_EQ(answered, nullptr) << "an unknown user answers with nothing";
    handle.resolveUser(99998, nullptr, false);  // an empty callback is never called
    pumpFor(300);
    EXPECT_EQ(calls, 2);
}

// The third value in the journal entry is the kind of answer: 2 when refusing, 4 when accepting
// into a group.
TEST_F(ChatHandleTest, FriendRequestsAreRefusedOrAcceptedIntoAGroup)
{
    signIn(702);
    FakeMainForm main(j);
    auto requester = contact(10004, false);
    handle.responseApplyAddFriend(requester, L"no thanks");
    EXPECT_EQ(j.lines().back(), "im.responseApplyAddFriend(10004,no thanks,2,)");
    j.clear();
    // With a completion the refusal goes out the same way; the answer (here:
    // none, a service without acknowledgements) comes back once.
    std::vector<int> statuses;
    handle.responseApplyAddFriendThen(requester, L"no thanks",
                                      [&](int status, const std::wstring&) { statuses.push_back(status); });
    EXPECT_EQ(j.lines(), std::vector<std::string>{"im.responseApplyAddFriend(10004,no thanks,2,)"});
    // Checked without running the event loop, so the completion must already have been called,
    // with -1, before the method returned.
    EXPECT_EQ(statuses, std::vector<int>{-1});
    handle.responseApplyAddFriendThen(nullptr, L"",
                                      [&](int status, const std::wstring&) { statuses.push_back(status); });
    // A null requester cannot be answered, yet the completion is still called once, so a caller
    // waiting for it is not left hanging.
    EXPECT_EQ(statuses, (std::vector<int>{-1, -1}));
    j.clear();
    // The exact list fixes the order: the request is answered first, then the main window shows
    // the contact, and the group on the service is changed last.
    handle.responseApplyAddFriendToGroup(-1, requester);
    EXPECT_EQ(j.lines(),
              (std::vector<std::string>{"im.responseApplyAddFriend(10004,,4,)", "main.addContact(-1,10004)",
                                        "im.addFriendToGroup(-1,10004)"}));
    EXPECT_EQ(requester->confirmedFriend, 1);
    // The new contact item is written through the queue, so it must be flushed before a second
    // connection looks for it.
    flush();
    dbtest::RawDb db(userFile(702));
    EXPECT_EQ(db.scalar("select count(*) from ynContactItem where userId=10004 and groupId=-1"), "1");
}

TEST_F(ChatHandleTest, TroopLogoUploadUpdatesTheTroopOrReportsTheFailure)
{
    // The card gets a journal of its own, so its entries can be compared as a whole list without
    // the service's entries in between.
    Journal cardJournal;
    FakeTroopCard card(cardJournal);
    auto troop = std::make_shared<_IMTroop>();
    troop->id = 66;
    // A failed upload must leave the troop's logo untouched and send no group update. The card
    // only learns that no request is pending, by the id -1.
    im->uploadOk = false;
    handle.uploadImage(troop, L"/tmp/logo.png");
    EXPECT_EQ(cardJournal.lines(), std::vector<std::string>{"troop.setPendingRequestId(-1)"});
    EXPECT_TRUE(j.starting("im.updateGroup").empty());
    EXPECT_TRUE(troop->logo.empty());

    cardJournal.clear();
    im->uploadOk = true;
    handle.uploadImage(troop, L"/tmp/logo.png");
    EXPECT_EQ(troop->logo, L"http://127.0.0.1/logo.png");
    EXPECT_TRUE(j.contains("im.updateGroup(66,,http://127.0.0.1/logo.png,-9999,-9999)"));
    EXPECT_TRUE(j.contains("im.downloadTroopLogo()"));
    EXPECT_EQ(cardJournal.lines(), std::vector<std::string>{"troop.setPendingRequestId(4242)"});
}

// Only an integer under key 0 opens the page. Key 1 with the same number, or the same digits as a
// string, is ignored. The value 42 becomes ?id=42 inside the encoded target of the cookie page.
TEST_F(ChatHandleTest, CoursePageOnlyForKeyZero)
{
    OpenerSpy spy;
    handle.setIntValue(1, 42);
    handle.setStringValue(0, L"42");
    EXPECT_TRUE(spy.urls.empty());
    handle.setIntValue(0, 42);
    ASSERT_EQ(spy.urls.size(), 1u);
    EXPECT_EQ(QUrlQuery(spy.urls[0]).queryItemValue("url", QUrl::FullyDecoded),
              QString::fromStdWString(CYnHttpMgr::instance().getPageUrl(eHttpUrlCourseView)) + "?id=42");
}

// ---------------------------------------------------------------------------
// Data handle against the stand-in

class DataHandleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StandIn::get().ok());
        im = std::make_shared<RecordingIm>(j);
        live = std::make_shared<FakeLive>(j);
        ynInstallImService(im);
        ynInstallLiveService(live);
        // The cards in these tests are created under the same id, which is how the handle and its
        // window find each other.
        registerHandle(eIdDataBase, &handle);
        signInAs(10001);
        pumpFor(0);
    }
    void TearDown() override
    {
        unregisterHandle(eIdDataBase);
        ynInstallImService(nullptr);
        ynInstallLiveService(nullptr);
    }
    // Runs the event loop until the entry appears and gives false after ten seconds. Entries stay
    // in the journal, so clear it before waiting for a line that may already be there.
    bool waitFor(const std::string& line)
    {
        return pumpUntil([&] { return j.contains(line); }, 10000);
    }

    Journal j;
    std::shared_ptr<RecordingIm> im;
    std::shared_ptr<FakeLive> live;
    CYnDataHandle handle{eIdDataBase};
};

// The second value tells where a record comes from: 1 for what was held locally, 0 for the
// service's reply.
TEST_F(DataHandleTest, ShowUserFirstFromWhatIsHeldThenFromTheService)
{
    FakeDataForm card(j, eIdDataBase);
    // The signed-in user: at once, then the reply.
    handle.showUser(0);
    EXPECT_EQ(j.lines().front(), "card.setUserLogin(10001,1)");
    ASSERT_TRUE(waitFor("card.setUserLogin(10001,0)"));

    // A held contact: its record now, the service's later with the held
    // badge and friend flag.
    j.clear();
    // Only the id and the friend flag are set. The username bob checked below must therefore come
    // from the reply, merged with the flag kept from this contact.
    auto bob = std::make_shared<_YnUserContact>();
    bob->id = 10002;
    bob->confirmedFriend = 1;
    im->contacts[10002] = bob;
    handle.showUser(10002);
    EXPECT_EQ(j.lines().front(), "card.setUser(10002,1)");
    ASSERT_TRUE(waitFor("card.setUserLogin(10002,0)"));
    ASSERT_NE(card.lastLogin, nullptr);
    EXPECT_EQ(card.lastLogin->ident, 1);
    EXPECT_EQ(card.lastLogin->confirmedFriend, 1);
    EXPECT_EQ(card.lastLogin->username, L"bob");
    EXPECT_TRUE(card.lastLogin->qcloudSign.empty()) << "another user's record carries no signature";

    // Known to nobody: nothing until the reply.
    j.clear();
    handle.showUser(10003);
    EXPECT_TRUE(j.starting("card.").empty());
    ASSERT_TRUE(waitFor("card.setUserLogin(10003,0)"));

    // An unknown id: the failed reply shows nothing.
    j.clear();
    handle.showUser(99999);
    // There is no event to wait for when nothing should happen, so a fixed time is given for the
    // failed reply to come in.
    pumpFor(1500);
    EXPECT_TRUE(j.starting("card.").empty()) << j.text();
}

// A reply belongs to the card that was open when it was asked for, not to whichever card has that
// id when it arrives.
TEST_F(DataHandleTest, ReplyForAClosedCardIsDropped)
{
    auto card = std::make_unique<FakeDataForm>(j, eIdDataBase);
    handle.showUser(10002);
    card.reset();  // closed before the reply
    pumpFor(1500);
    EXPECT_TRUE(j.starting("card.setUserLogin").empty()) << j.text();

    // A new card under the same id does not get the old card's reply either.
    card = std::make_unique<FakeDataForm>(j, eIdDataBase);
    // A card under another id stays open throughout and writes to the same journal, so a reply
    // sent to it by mistake would be noticed too.
    auto other = std::make_unique<FakeDataForm>(j, eIdDataExtend);
    handle.showUser(10003);
    card.reset();
    // The replacement has the same id as the closed card, so a check by id alone would wrongly
    // deliver the reply for 10003 to it.
    card = std::make_unique<FakeDataForm>(j, eIdDataBase);
    pumpFor(1500);
    EXPECT_TRUE(j.starting("card.setUserLogin(10003,0)").empty());
}

// The names contain characters with a meaning in a form body. Unescaped, a&b=c would split into
// two fields; it must be sent as a%26b%3Dc, and the percent sign in x%y as %25. Gender 2 is sent
// as F.
TEST_F(DataHandleTest, SaveSendsNamesAsSingleValuesAndAFailureShowsItsText)
{
    FakeDataForm card(j, eIdDataBase);
    auto record = std::make_shared<_YnUserLogin>();
    record->id = 10001;
    record->gender = 2;
    record->username = L"a&b=c";
    record->name = L"张 三";
    record->nickname = L"x%y";
    handle.saveProfile(record);
    // The save fails here (no reader of the row's answer is plugged in
    // this binary): the failure reaches the card with a text.
    ASSERT_TRUE(pumpUntil([&] { return !j.starting("card.setValue(0,").empty(); }, 10000));
    EXPECT_NE(j.starting("card.setValue(0,").front(), "card.setValue(0,)");
    EXPECT_EQ(CYnCurrentUser::instance().login()->username, L"alice") << "a failed save changes nothing";

    const QJsonArray sent = StandIn::get().requestsTo("/v2/user/update");
    ASSERT_FALSE(sent.isEmpty());
    const QString body = sent.last().toObject()["body"].toString();
    EXPECT_EQ(body, "id=10001&gender=F&username=a%26b%3Dc&name=%E5%BC%A0%20%E4%B8%89&nickname=x%25y");

    // The inviter goes only while no inviter's name is known.
    record->inviteUserId = 25;
    handle.saveProfile(record);
    // The count covers the whole life of the shared service, so this relies on no other test
    // having saved a profile before.
    ASSERT_TRUE(pumpUntil([&] { return StandIn::get().requestsTo("/v2/user/update").size() == 2; }, 10000));
    EXPECT_TRUE(StandIn::get()
                    .requestsTo("/v2/user/update")
                    .last()
                    .toObject()["body"]
                    .toString()
                    .endsWith("&invite_user_id=25"));

    const int before = StandIn::get().requestsTo("/v2/user/update").size();
    handle.saveProfile(nullptr);
    pumpFor(500);
    EXPECT_EQ(StandIn::get().requestsTo("/v2/user/update").size(), before);
}

// ---------------------------------------------------------------------------
// Tray handle

class TrayHandleTest : public dbtest::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Starts with the service that ynMakeImService builds; the second test replaces it with a
        // recording one.
        ynInstallImService(ynMakeImService());
    }
    void TearDown() override
    {
        ynInstallImService(nullptr);
        DbTest::TearDown();
    }
    CYnSystemTrayHandle handle;
    Journal j;
};

// A nonzero status marks a row for removal. Troop 2 and member 12 are marked, so quitting must
// leave troops 1 and 3 and member 11. Both members belong to troop 1, which stays, so 12 goes by
// its own mark.
TEST_F(TrayHandleTest, QuitDeletesOnlyTroopsAndMembersMarkedForRemoval)
{
    signIn(703);
    auto head = std::make_shared<_IMTroopHead>();
    head->version = L"3";
    for (int id : {1, 2, 3}) {
        auto t = std::make_shared<_IMTroop>();
        t->id = id;
        t->status = id == 2 ? 1 : 0;
        head->troops.push_back(t);
    }
    CYnDbTroop::instance().setTroops(head);
    auto members = std::make_shared<_IMTroopMemberHead>();
    members->version = L"1";
    for (int id : {11, 12}) {
        auto m = std::make_shared<_IMTroopMember>();
        m->id = id;
        m->groupId = 1;
        m->userId = id * 10;
        m->status = id == 12 ? 1 : 0;
        members->members->push_back(m);
    }
    CYnDbTroopMember::instance().setMembers(members);
    // The rows must be in the database before quit runs, otherwise there would be nothing there
    // for it to delete.
    flush();

    ASSERT_EQ(getLiveMain(), nullptr) << "no shutdown in this test";
    handle.quit();
    flush();
    dbtest::RawDb db(userFile(703));
    // The inner query sorts the ids so that the joined text can be compared with a fixed string.
    EXPECT_EQ(db.scalar("select group_concat(id) from (select id from ynTroop where id>0 order by id)"),
              "1,3");
    EXPECT_EQ(db.scalar("select group_concat(id) from (select id from ynTroopMember where id>0 order by id)"),
              "11");
}

TEST_F(TrayHandleTest, ShowMainOrLoginAndGoingOffline)
{
    // Only the login window exists at first, so it is the one shown. Once a main window exists
    // too, that one is preferred.
    FakeLoginForm login(j);
    handle.showMainOrLogin();
    EXPECT_EQ(j.lines().back(), "login.showForm()");
    {
        FakeMainForm main(j);  // signed out after a sign-in: the main window still exists
        handle.showMainOrLogin();
        EXPECT_EQ(j.lines().back(), "main.showForm()");
    }

    FakeTray tray(j);
    CYnLoginHandle loginHandle;
    registerHandle(eIdLogin, &loginHandle);
    auto recording = std::make_shared<RecordingIm>(j);
    ynInstallImService(recording);
    // Drops the entries made so far, so that front() below is the first effect of the action
    // itself.
    j.clear();
    // Going offline must disconnect before the tray is changed; the later entries are looked up
    // without regard to their order.
    handle.doAction(1);
    EXPECT_EQ(j.lines().front(), "im.disconnect(1)");
    EXPECT_TRUE(j.contains("tray.setValue(6,0)"));
    EXPECT_TRUE(j.contains("tray.setValue(5,LiveClass教育客户端)"));
    j.clear();
    handle.doAction(0);
    // The force flag has to be reset before connecting, and the exact list allows nothing else to
    // happen.
    EXPECT_EQ(j.lines(), (std::vector<std::string>{"im.setForce(0)", "im.connect()"}));
    j.clear();
    handle.doAction(2);
    EXPECT_TRUE(j.lines().empty());
    // The login handle is a local object, so the registry must let go of it before the test ends.
    unregisterHandle(eIdLogin);
}

}  // namespace

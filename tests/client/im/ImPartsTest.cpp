// The parts the IM manager owns, with recording fake windows and a real
// per-user database: the troop cache, the chat dialog registry, the recent
// sessions with the friend requests, and the course worker (its parameter
// texts and requests counted at the stand-in service).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QJsonArray>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <random>
#include <set>
#include <thread>
#include <unordered_map>

#include "ImFakes.h"
#include "ImTestKit.h"
#include "StandInHttp.h"
#include "YnCurrentUser.h"
#include "YnDbContactCheckImpl.h"
#include "YnDbMgr.h"
#include "YnDbTroop.h"
#include "YnDbWriteBack.h"
#include "YnHttpMgr.h"
#include "YnHttpUserReply.h"
#include "YnImDialogMap.h"
#include "YnImGroup.h"
#include "YnImIoAPI.h"
#include "YnImLastSession.h"
#include "YnImMemberIndex.h"
#include "YnImMgr.h"

using imtest::dialogName;

namespace {

lctest::ServiceProcess& service()
{
    static lctest::ServiceProcess s;
    return s;
}

int rowCount(const std::wstring& dbFile, const std::string& where)
{
    sqlite3* db = nullptr;
    const std::string file = QString::fromStdWString(dbFile).toStdString();
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    sqlite3_stmt* st = nullptr;
    int n = -1;
    const std::string sql = "select count(*) from " + where;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

// Requests the stand-in received on a path (the HTTP test log).
QJsonArray requestsTo(const QString& path)
{
    QJsonArray out;
    for (const auto& r :
         QJsonDocument::fromJson(imtest::http(service().port(), "GET", "/_test/requests")).array())
        if (r.toObject()["path"].toString() == path) out.append(r);
    return out;
}

struct RecordingApi : IYnImIoAPI
{
    std::vector<int> infos;
    void setCallback(const Callback&) override {}
    void getLiveCourse() override {}
    void getLiveCourseInfo(const SharedIMTroopPtr& troop) override { infos.push_back(troop->id); }
};

// A manager signed in as `me` with a real per-user database, the HTTP
// manager pointed at the stand-in with a session, and fake windows.
class ImParts : public ::testing::Test
{
protected:
    static constexpr int me = 10001;

    void SetUp() override
    {
        ASSERT_TRUE(service().isRunning());
        ynInstallUserReplyReaders();
        m_dir = m_home.path().toStdWString() + L"/10001/db/";
        CYnDbMgr::instance().openShared(m_home.path().toStdWString() + L"/All Users/db/");
        CYnDbMgr::instance().initGlobalTables();
        CYnDbMgr::instance().openUserDbAt(me, m_dir);
        ASSERT_TRUE(CYnDbWriteBackMgr::instance().flush(std::chrono::seconds(20)));
        im = std::make_shared<CYnImMgr>();
        im->installPeers();
        im->setMainFormWait(0);
        im->signIn().userId.store(me);
        cache = std::dynamic_pointer_cast<CYnImTroopCache>(im->troops());
        dialogs = std::dynamic_pointer_cast<CYnImDialogMap>(im->dialogs());
        sessions = std::dynamic_pointer_cast<CYnImLastSession>(im->lastSessions());
        ASSERT_TRUE(cache && dialogs && sessions);
        // A session of the signed-in account for the HTTP rows.
        CYnHttpMgr& http = CYnHttpMgr::instance();
        http.setTest(true);
        http.urls().setLoopbackPort(service().port());
        const QByteArray session = imtest::http(service().port(), "POST", "/v2/session?uid=10001");
        ASSERT_FALSE(session.isEmpty());
        ASSERT_TRUE(signIn());
        // What an earlier case asked for may still be on its way (a page's
        // peer courses): a case counts only its own requests.
        ASSERT_TRUE(lctest::waitHttpIdle());
        imtest::http(service().port(), "POST", "/_test/requests/clear");
    }
    void TearDown() override
    {
        im.reset();
        CYnDbWriteBackMgr::instance().flush(std::chrono::seconds(20));
        CYnDbMgr::instance().openUserDbAt(0, L"");
    }
    // The session cookie of row 0, as the program sets it after sign-in.
    bool signIn()
    {
        QTcpSocket s;
        s.connectToHost("127.0.0.1", static_cast<quint16>(service().port()));
        if (!s.waitForConnected(5000)) return false;
        s.write("POST /v2/session?uid=10001 HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n");
        QByteArray reply;
        while (s.waitForReadyRead(5000)) reply += s.readAll();
        const int at = reply.indexOf("__ynkn__=");
        if (at < 0) return false;
        const int end = reply.indexOf(';', at);
        return CYnHttpMgr::instance().setCookie(
            QString::fromLatin1(reply.mid(at + 9, end - at - 9)).toStdWString());
    }
    std::wstring dbFile() const { return m_dir + L"ynlive.db"; }
    bool flush() { return CYnDbWriteBackMgr::instance().flush(std::chrono::seconds(20)); }

    static SharedIMTroopPtr troop(int id, const wchar_t* name, int status = 0)
    {
        auto t = std::make_shared<_IMTroop>();
        t->id = id;
        t->name = name;
        t->status = status;
        return t;
    }
    static std::shared_ptr<_IMTroopHead> head(const wchar_t* version, std::vector<SharedIMTroopPtr> troops)
    {
        auto h = std::make_shared<_IMTroopHead>();
        h->version = version;
        h->troops = std::move(troops);
        return h;
    }
    static SharedIMTroopMemberPtr member(int troopId, int userId, int role, int status = 0, int id = 0)
    {
        auto m = std::make_shared<_IMTroopMember>();
        m->groupId = troopId;
        m->userId = userId;
        m->role = role;
        m->status = status;
        m->id = id ? id : userId;
        return m;
    }
    static std::shared_ptr<_IMTroopMemberHead> members(const wchar_t* version,
                                                       std::vector<SharedIMTroopMemberPtr> list)
    {
        auto h = std::make_shared<_IMTroopMemberHead>();
        h->version = version;
        *h->members = std::move(list);
        return h;
    }
    static SharedYnImIoMessageItemPtr text(int id, int date, int from)
    {
        auto m = std::make_shared<_YnImIoMessageText>();
        m->id = id;
        m->date = date;
        m->fromId = from;
        m->toId = me;
        m->session = eImSessionPrivate;
        m->contentType = eImContentText;
        m->text = L"t" + std::to_wstring(id);
        return m;
    }

    lctest::TempHome m_home;
    std::wstring m_dir;
    lctest::Journal journal;
    std::shared_ptr<CYnImMgr> im;
    std::shared_ptr<CYnImTroopCache> cache;
    std::shared_ptr<CYnImDialogMap> dialogs;
    std::shared_ptr<CYnImLastSession> sessions;
};

}  // namespace

// ---------------------------------------------------------------------------
// Troop cache

TEST_F(ImParts, TroopCacheVersionsIdentityAndQueries)
{
    EXPECT_EQ(cache->getTroopVersion(), L"0");
    EXPECT_EQ(cache->getMemberVersion(31), -1);
    cache->applyTroops(head(L"15", {troop(31, L"A"), troop(32, L"B")}));
    cache->applyTroops(head(L"15", {troop(31, L"A2")}));
    EXPECT_EQ(cache->getTroopVersion(), L"15");
    ASSERT_EQ(cache->getTroops().size(), 2u);
    SharedIMTroopPtr a = cache->getTroop(31);
    EXPECT_EQ(a->name, L"A2");
    EXPECT_EQ(cache->getOrAddTroop(31), a);
    EXPECT_EQ(cache->getMemberVersion(31), 0);

    // Without a member list the queries answer with nothing.
    std::vector<SharedIMTroopMemberPtr> managers{member(31, 1, 1)};
    EXPECT_FALSE(a->getManagers(managers));
    EXPECT_EQ(managers.size(), 1u);
    EXPECT_FALSE(a->isOwner(0));

    cache->applyMembers(31, members(L"7", {member(31, me, 2), member(31, 20, 1), member(31, 21, 0)}));
    EXPECT_EQ(cache->getMemberVersion(31), 7);
    EXPECT_TRUE(a->isOwner(0));
    EXPECT_TRUE(a->isOwnerOrManager(20));
    EXPECT_FALSE(a->isOwnerOrManager(21));
    EXPECT_TRUE(a->getManagers(managers));
    ASSERT_EQ(managers.size(), 1u);
    EXPECT_EQ(managers[0]->userId, 20);
    EXPECT_EQ(a->getMyself()->userId, me);
    EXPECT_EQ(cache->getTroopMemberUserId(31, 20), 20);
    EXPECT_EQ(cache->getTroopMemberUserId(31, 99), 0);
    // A member reply updates the cached member object in place.
    SharedIMTroopMemberPtr kept = cache->getTroopMember(31, 21);
    auto renamed = member(31, 21, 1);
    renamed->classNick = L"班长";
    cache->applyMembers(31, members(L"8", {renamed}));
    EXPECT_EQ(cache->getTroopMember(31, 21), kept);
    EXPECT_EQ(kept->classNick, L"班长");
    EXPECT_EQ(kept->role, 1);
    EXPECT_EQ(cache->getOrAddTroopMember(31, 21), kept);

    // A troop reply drops the member list, as a reload does.
    cache->applyTroops(head(L"16", {troop(31, L"A3")}));
    EXPECT_EQ(cache->getMemberVersion(31), 0);
    EXPECT_EQ(cache->dumpTroopMembers(77), L"Cann't find group where id=77\r\n");
    EXPECT_NE(cache->dumpTroops().find(L"version:16\r\n"), std::wstring::npos);

    cache->reset();
    EXPECT_EQ(cache->getTroopVersion(), L"0");
    EXPECT_FALSE(cache->getTroop(31));
}

TEST_F(ImParts, TroopCacheRemovalRefreshAndDetails)
{
    imtest::ImMainForm main(journal);
    imtest::ImChatForm chat(journal);
    auto api = std::make_shared<RecordingApi>();
    im->setApi(api);

    cache->applyTroops(head(L"3", {troop(41, L"A"), troop(42, L"B")}));
    cache->requestTroopDetails(head(L"3", {troop(42, L"B")}));
    EXPECT_EQ(api->infos, (std::vector<int>{41, 42})) << "the first walk covers the whole cache";
    cache->requestTroopDetails(head(L"3", {troop(42, L"B")}));
    EXPECT_EQ(api->infos, (std::vector<int>{41, 42, 42}));

    // The signed-in user listed at status 1: the troop is left.
    sessions->fileSession(cache->getTroop(41), true);
    cache->applyMembers(41, members(L"2", {member(41, 30, 2), member(41, me, 0)}));
    journal.clear();
    cache->applyMembers(41, members(L"3", {member(41, me, 0, 1)}));
    EXPECT_EQ(cache->getTroop(41)->status, 1);
    EXPECT_TRUE(journal.contains("chat.removeTroopMember(41,10001)"));
    EXPECT_TRUE(journal.contains("chat.closeTroopDialog(41)"));
    EXPECT_TRUE(journal.contains("chat.updateTroopMembers(0)"));
    ASSERT_TRUE(lctest::pumpUntil([&] { return journal.contains("main.removeSession(G:41)"); }));
    EXPECT_FALSE(sessions->hasSession(cache->getTroop(41)));
    ASSERT_TRUE(flush());
    EXPECT_EQ(rowCount(dbFile(), "ynTroop where id=41 and status=1"), 1);

    // A forced reload marks everything 1 until the server lists it again;
    // the clean-up then deletes what stayed 1.
    cache->refreshTroops();
    for (const auto& t : cache->getTroops()) EXPECT_EQ(t->status, 1);
    cache->applyTroops(head(L"4", {troop(42, L"B")}));
    EXPECT_EQ(cache->getTroop(42)->status, 0);
    CYnDbTroop::instance().setTroops(head(L"4", {cache->getTroop(42)}));
    cache->clearTroopTable();
    ASSERT_TRUE(flush());
    EXPECT_EQ(rowCount(dbFile(), "ynTroop where id=41"), 0);
    EXPECT_EQ(rowCount(dbFile(), "ynTroop where id=42 and status=0"), 1);

    // A forced member reload keeps only the signed-in user's own entry.
    cache->applyMembers(42, members(L"5", {member(42, me, 0), member(42, 50, 0)}));
    cache->refreshTroopMembers(42);
    EXPECT_EQ(cache->getTroopMember(42, me)->status, 0);
    EXPECT_EQ(cache->getTroopMember(42, 50)->status, 1);
    EXPECT_EQ(cache->getMemberVersion(42), 0);
}

// One user's members in every troop come in the troops' arrival order and
// follow every way the index changes: removals, a troop reply dropping a
// member list, members added for a table reader, a reset. User 5 is in few
// of the troops (found through the user's own list), user 6 in all of them
// (found by walking the troops).
TEST_F(ImParts, TroopCacheWalkFollowsTheIndex)
{
    std::vector<SharedIMTroopPtr> arrived{troop(63, L"c"), troop(61, L"a"), troop(62, L"b")};
    for (int t = 100; t < 130; ++t) arrived.push_back(troop(t, L"f"));
    cache->applyTroops(head(L"1", arrived));
    for (int t : {61, 62, 63}) cache->applyMembers(t, members(L"1", {member(t, 5, 0), member(t, 6, 0)}));
    for (int t = 100; t < 130; ++t) cache->applyMembers(t, members(L"1", {member(t, 6, 0)}));
    auto walk = [&](int userId) {
        auto list = std::make_shared<std::vector<SharedIMTroopMemberPtr>>();
        cache->forEachTroop(userId, list);
        std::vector<int> troops;
        for (const auto& m : *list) {
            EXPECT_EQ(m, cache->getTroopMember(m->groupId, userId));
            troops.push_back(m->groupId);
        }
        return troops;
    };
    auto withFillers = [](std::vector<int> first) {
        for (int t = 100; t < 130; ++t) first.push_back(t);
        return first;
    };
    EXPECT_EQ(walk(5), (std::vector<int>{63, 61, 62}));
    EXPECT_EQ(walk(6), withFillers({63, 61, 62}));
    cache->applyMembers(61, members(L"2", {member(61, 5, 0, 1), member(61, 6, 0, 1)}));
    EXPECT_EQ(walk(5), (std::vector<int>{63, 62}));
    EXPECT_EQ(walk(6), withFillers({63, 62}));
    EXPECT_FALSE(cache->getTroopMember(61, 5));
    cache->applyTroops(head(L"2", {troop(63, L"c2")}));
    EXPECT_EQ(walk(5), (std::vector<int>{62}));
    EXPECT_EQ(walk(6), withFillers({62}));
    SharedIMTroopMemberPtr added = cache->getOrAddTroopMember(61, 9);
    EXPECT_EQ(walk(9), (std::vector<int>{61}));
    EXPECT_EQ(cache->getOrAddTroopMember(61, 9), added);
    // A troop without a member list files nothing.
    EXPECT_TRUE(cache->getOrAddTroopMember(63, 9));
    EXPECT_FALSE(cache->getTroopMember(63, 9));
    EXPECT_TRUE(walk(7).empty());
    cache->reset();
    EXPECT_TRUE(walk(6).empty());
    EXPECT_FALSE(cache->getTroopMember(62, 6));
}

// The flat member index against a reference map, over a small key range so
// runs collide, wrap round the table's end and are cut by removals.
TEST(ImMemberIndex, MatchesAReferenceMap)
{
    CYnImMemberIndex index;
    std::unordered_map<std::uint64_t, SharedIMTroopMemberPtr> reference;
    std::mt19937 random(18);
    for (int step = 0; step < 40000; ++step) {
        const int troopId = static_cast<int>(random() % 40) - 2;  // 0 and negative ids too
        const int userId = static_cast<int>(random() % 60);
        const std::uint64_t key = CYnImMemberIndex::key(troopId, userId);
        auto fresh = std::make_shared<_IMTroopMember>();
        switch (random() % 4) {
            case 0:
                EXPECT_EQ(index.insert(key, fresh), reference.emplace(key, fresh).second);
                break;
            case 1:
                index.assign(key, fresh);
                reference[key] = fresh;
                break;
            case 2: {
                // Removal of the member filed only.
                auto it = reference.find(key);
                const _IMTroopMember* only =
                    it != reference.end() && random() % 2 ? it->second.get() : fresh.get();
                const bool removed = it != reference.end() && it->second.get() == only;
                EXPECT_EQ(index.erase(key, only), removed);
                if (removed) reference.erase(it);
                break;
            }
            default:
                EXPECT_EQ(index.erase(key), reference.erase(key) == 1);
        }
        if (step % 997 == 0 || step == 39999) {
            ASSERT_EQ(index.size(), reference.size());
            for (int t = -2; t < 38; ++t)
                for (int u = 0; u < 60; ++u) {
                    const std::uint64_t k = CYnImMemberIndex::key(t, u);
                    auto it = reference.find(k);
                    const SharedIMTroopMemberPtr* found = index.find(k);
                    ASSERT_EQ(found != nullptr, it != reference.end()) << t << "," << u;
                    if (found) ASSERT_EQ(*found, it->second);
                }
            // Each user's troops, as the reference has them.
            std::map<int, std::vector<int>> troopsOfUser;
            for (const auto& entry : reference)
                troopsOfUser[static_cast<int>(entry.first & 0xffffffffu)].push_back(
                    static_cast<int>(entry.first >> 32));
            for (int u = 0; u < 60; ++u) {
                const std::vector<int>* listed = index.troopsOf(u);
                std::vector<int> got = listed ? *listed : std::vector<int>();
                std::sort(got.begin(), got.end());
                std::vector<int>& want = troopsOfUser[u];
                std::sort(want.begin(), want.end());
                ASSERT_EQ(got, want) << "user " << u;
                ASSERT_TRUE(!listed || !listed->empty());
            }
        }
    }
    index.clear();
    EXPECT_EQ(index.size(), 0u);
    EXPECT_FALSE(index.find(CYnImMemberIndex::key(1, 1)));
}

// The channel's thread merges nothing itself: it reads look-ups under the
// cache's lock while the UI thread merges replies (run under TSan too).
TEST_F(ImParts, TroopCacheLookupsWhileMerging)
{
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            cache->getMemberVersion(51);
            cache->getTroopMemberUserId(51, 3);
            cache->getTroopVersion();
            auto list = std::make_shared<std::vector<SharedIMTroopMemberPtr>>();
            cache->forEachTroop(3, list);
        }
    });
    for (int i = 0; i < 300; ++i) {
        cache->applyTroops(head(std::to_wstring(i).c_str(), {troop(51, L"x"), troop(52 + i % 5, L"y")}));
        cache->applyMembers(51, members(L"1", {member(51, 3, 0), member(51, 4 + i % 7, 0)}));
    }
    stop.store(true);
    reader.join();
    EXPECT_EQ(cache->getTroops().size(), 6u);
}

// ---------------------------------------------------------------------------
// Dialog registry

TEST_F(ImParts, RegistryRoutesMessages)
{
    imtest::ImMainForm main(journal);
    imtest::ImTray tray(journal);
    SharedYnUserContactPtr bob = im->getContact(10002);
    SharedYnUserContactPtr carol = im->getContact(10003);

    // No page: the tray box gets the conversation, the count goes up.
    dialogs->addMessage(text(1, 100, 10002), bob);
    dialogs->addMessage(text(2, 101, 10002), bob);
    EXPECT_EQ(bob->getUnreadCount(), 2);
    ASSERT_EQ(tray.items.size(), 2u);
    EXPECT_EQ(tray.items[1]->messages.size(), 2u);
    EXPECT_EQ(*bob->getHistoryTime(), 100);
    EXPECT_EQ(dialogs->pendingCount(bob), 2);

    imtest::ImChatForm chat(journal);
    journal.clear();
    dialogs->openDialog(bob);
    EXPECT_EQ(bob->getUnreadCount(), 0);
    EXPECT_EQ(dialogs->pendingCount(bob), 0);
    EXPECT_TRUE(journal.contains("chat.openDialog(P:10002,1,2)"));
    // Opening the active one only flashes the window (a page opened the
    // first time is current without being the active one).
    dialogs->openDialog(carol);
    dialogs->openDialog(carol);
    journal.clear();
    dialogs->openDialog(carol);
    EXPECT_EQ(journal.lines(), (std::vector<std::string>{"chat.doAction(4)"}));
    // A message of a background page is unread; of the current one, read.
    dialogs->addMessage(text(3, 102, 10002), bob);
    EXPECT_EQ(bob->getUnreadCount(), 1);
    EXPECT_TRUE(journal.contains("chat.openDialog(P:10002,0,1)"));
    dialogs->addMessage(text(4, 103, 10003), carol);
    EXPECT_EQ(carol->getUnreadCount(), 0);
    // Closing the active page: its next message goes to the tray.
    dialogs->closeDialog(carol);
    EXPECT_FALSE(dialogs->isCurrent(carol));
    const std::size_t trayItems = tray.items.size();
    dialogs->addMessage(text(5, 104, 10003), carol);
    EXPECT_EQ(tray.items.size(), trayItems + 1);
    // A dialog object for the same person compares equal.
    auto twin = std::make_shared<_YnUserContact>();
    twin->id = 10003;
    EXPECT_EQ(dialogs->pendingCount(twin), 1);
    // After closing everything, every next message goes to the tray.
    dialogs->closeAllDialogs();
    dialogs->addMessage(text(6, 105, 10002), bob);
    EXPECT_EQ(tray.items.size(), trayItems + 2);
    // Reopening: the first entry with pending messages becomes current.
    journal.clear();
    dialogs->reopenDialogs();
    EXPECT_EQ(dialogName(dialogs->activeDialog()), "P:10002");
    EXPECT_TRUE(journal.contains("chat.openDialog(P:10002,1,2)"));
    EXPECT_TRUE(journal.contains("chat.openDialog(P:10003,0,1)"));
}

// A conversation without a page that keeps receiving: each message reaches
// the tray with all unread ones, and the list grows by the new message, not
// by a copy of all of them (a flood of thousands stays as cheap per message
// as the first). Once a page took the unread ones, the next starts anew.
TEST_F(ImParts, RegistryTrayListGrowsWithTheConversation)
{
    imtest::ImTray tray(journal);
    SharedYnUserContactPtr bob = im->getContact(10002);
    constexpr int kCount = 2000;
    const SharedYnImIoMessageItemPtr first = text(1, 100, 10002);
    dialogs->addMessage(first, bob);
    for (int i = 2; i <= kCount; ++i) dialogs->addMessage(text(i, 100 + i, 10002), bob);

    ASSERT_EQ(tray.items.size(), static_cast<std::size_t>(kCount));
    const SharedYnImUserMsgPtr last = tray.items.back();
    ASSERT_EQ(last->messages.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(last->messages[i]->id, i + 1);
    EXPECT_FALSE(last->activate);
    EXPECT_EQ(bob->getUnreadCount(), kCount);
    EXPECT_EQ(dialogs->pendingCount(bob), kCount);
    // Held by this test, the unread list and one tray list: no copy per message.
    EXPECT_EQ(first.use_count(), 3);

    // The page shows them as read; closed again, the next message is alone
    // in the tray, and the list the tray had keeps what it showed.
    imtest::ImChatForm chat(journal);
    dialogs->openDialog(bob);
    dialogs->openDialog(bob);
    EXPECT_EQ(dialogs->pendingCount(bob), 0);
    dialogs->closeDialog(bob);
    dialogs->addMessage(text(kCount + 1, 5000, 10002), bob);
    ASSERT_EQ(tray.items.size(), static_cast<std::size_t>(kCount + 1));
    ASSERT_EQ(tray.items.back()->messages.size(), 1u);
    EXPECT_EQ(tray.items.back()->messages[0]->id, kCount + 1);
    EXPECT_EQ(last->messages.size(), static_cast<std::size_t>(kCount));
    EXPECT_EQ(bob->getUnreadCount(), 1);

    // A background page takes one unread message; closed, the tray's list is
    // built again from everything unread.
    SharedYnUserContactPtr carol = im->getContact(10003);
    dialogs->openDialog(carol);
    dialogs->openDialog(carol);
    dialogs->reopenDialogs();
    dialogs->addMessage(text(kCount + 2, 5001, 10002), bob);
    EXPECT_EQ(dialogs->pendingCount(bob), 2);
    dialogs->closeAllDialogs();
    dialogs->addMessage(text(kCount + 3, 5002, 10002), bob);
    ASSERT_EQ(tray.items.back()->messages.size(), 3u);
    EXPECT_EQ(tray.items.back()->messages[2]->id, kCount + 3);
    EXPECT_EQ(bob->getUnreadCount(), 3);
}

// A page open in the background that keeps receiving: each message reaches
// it alone (the page shows the others already), while its unread count
// counts all of them; made current, the page gets every unread one once.
TEST_F(ImParts, RegistryBackgroundPageTakesEachNewMessageAlone)
{
    imtest::ImChatForm chat(journal);
    SharedYnUserContactPtr bob = im->getContact(10002);
    SharedYnUserContactPtr carol = im->getContact(10003);
    for (const auto& d : {bob, bob, carol, carol}) dialogs->openDialog(d);
    ASSERT_FALSE(dialogs->isCurrent(bob));
    constexpr int kCount = 2000;
    chat.updates.clear();
    for (int i = 1; i <= kCount; ++i) dialogs->addMessage(text(i, 100 + i, 10002), bob);
    ASSERT_EQ(chat.updates.size(), std::size_t(kCount));
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(chat.updates[i]->messages.size(), 1u) << i;
        ASSERT_EQ(chat.updates[i]->messages[0]->id, i + 1);
        ASSERT_FALSE(chat.updates[i]->activate);
    }
    EXPECT_EQ(bob->getUnreadCount(), kCount);
    EXPECT_EQ(dialogs->pendingCount(bob), kCount);
    chat.updates.clear();
    dialogs->openDialog(bob);
    ASSERT_EQ(chat.updates.size(), 1u);
    EXPECT_TRUE(chat.updates[0]->activate);
    EXPECT_EQ(chat.updates[0]->messages.size(), std::size_t(kCount));
    EXPECT_EQ(bob->getUnreadCount(), 0);
}

TEST_F(ImParts, RegistryAsksPeerCoursesForOneToOnePagesOnly)
{
    imtest::ImChatForm chat(journal);
    cache->applyTroops(head(L"1", {troop(301, L"T")}));
    cache->applyMembers(301, members(L"1", {member(301, me, 0), member(301, 10002, 2)}));
    dialogs->openDialog(cache->getTroop(301));
    EXPECT_TRUE(journal.contains("chat.setTroopMemberList(G:301,2)"));
    lctest::pumpFor(300);
    EXPECT_TRUE(requestsTo("/v2/new-live/get-admin-mgr-live").isEmpty());

    dialogs->openDialog(im->getContact(10002));
    ASSERT_TRUE(lctest::pumpUntil([&] { return journal.starting("chat.setPeerLives").size() >= 2; }, 10000));
    const QJsonArray managed = requestsTo("/v2/new-live/get-admin-mgr-live");
    const QJsonArray recommended = requestsTo("/v2/new-live/get-recommend-by-user");
    ASSERT_EQ(managed.size(), 1);
    ASSERT_EQ(recommended.size(), 1);
    EXPECT_EQ(managed[0].toObject()["query"].toString(), "user_id=10002");
    EXPECT_TRUE(journal.contains("chat.setPeerLives(P:10002,0,2)"));
    EXPECT_TRUE(journal.contains("chat.setPeerLives(P:10002,2,2)"));
}

// ---------------------------------------------------------------------------
// Recent sessions and friend requests

TEST_F(ImParts, SessionsKeepAHundred)
{
    imtest::ImMainForm main(journal);
    for (int i = 0; i < 101; ++i) {
        SharedYnUserContactPtr c = im->getContact(20000 + i);
        c->name = L"u";
        sessions->update(text(i + 1, 1000 + i, 20000 + i), c);
        lctest::pumpFor(0);
    }
    ASSERT_TRUE(lctest::pumpUntil([&] { return journal.contains("main.removeSession(P:20000)"); }));
    EXPECT_EQ(sessions->sessionCount(), 100u);
    EXPECT_TRUE(*im->getContact(20100)->getLastMessage());
    ASSERT_TRUE(flush());
    EXPECT_EQ(rowCount(dbFile(), "ynMessages"), 101);

    // A troop the user left changes nothing, not even ynMessages.
    SharedIMTroopPtr left = troop(61, L"gone", 1);
    sessions->update(text(500, 2000, 10002), left);
    ASSERT_TRUE(flush());
    EXPECT_EQ(rowCount(dbFile(), "ynMessages"), 101);
    EXPECT_FALSE(sessions->hasSession(left));
}

TEST_F(ImParts, FriendRequestsAndTheBox)
{
    imtest::ImMainForm main(journal);
    imtest::ImTray tray(journal);
    auto request = [&](int userId, int date) {
        auto r = std::make_shared<_YnImIoMessageFriend>();
        r->id = userId;
        r->date = date;
        r->contentType = eImContentApply;
        r->action = 1;
        r->user = im->getContact(userId);
        r->user->username = L"u" + std::to_wstring(userId);
        return r;
    };
    sessions->addRequest(request(10004, 500));
    ASSERT_TRUE(lctest::pumpUntil([&] { return journal.contains("main.addCheckMessage(10004)"); }));
    EXPECT_EQ(sessions->summary()->unseen.size(), 1u);

    imtest::ImFriendBox box(journal);
    journal.clear();
    sessions->showFriendBox();
    EXPECT_TRUE(journal.contains("box.addRequest(10004)"));
    EXPECT_TRUE(journal.contains("box.showForm()"));
    EXPECT_TRUE(journal.contains("tray.setMessageBoxState(2,0)"));
    EXPECT_TRUE(sessions->summary()->unseen.empty());
    EXPECT_EQ(sessions->summary()->seen.size(), 1u);
    sessions->closeFriendBox();
    sessions->setCheckAction(99999, 3);  // in neither list: the table only

    // Older pages from the table: 4 sets "more", 3 clears it, an empty page
    // keeps both and still refreshes the box.
    for (int i = 0; i < 6; ++i) CYnDbContactCheckImpl().set(request(30000 + i, 100 + i));
    ASSERT_TRUE(flush());
    auto page = [&] {
        const int before = journal.count("box.updateLoadState()");
        sessions->queryMoreMessage();
        return lctest::pumpUntil([&] { return journal.count("box.updateLoadState()") > before; });
    };
    ASSERT_TRUE(page());  // the newest four, 10004 among them
    EXPECT_TRUE(sessions->hasMore());
    EXPECT_EQ(sessions->summary()->pageMark, 103);
    ASSERT_TRUE(page());  // the last three
    EXPECT_FALSE(sessions->hasMore());
    EXPECT_EQ(sessions->summary()->pageMark, 100);
    ASSERT_TRUE(page());  // nothing older: both stay
    EXPECT_FALSE(sessions->hasMore());
    EXPECT_EQ(sessions->summary()->pageMark, 100);
    EXPECT_EQ(sessions->summary()->seen.size(), 7u);
    // Two pages asked at once are read one after the other.
    sessions->queryMoreMessage();
    sessions->queryMoreMessage();
    EXPECT_TRUE(sessions->waitQueryIdle(10000));
}

// A page of the table takes its oldest second whole, so it may hold more
// than four requests; such a page is full too, and "more" leads on to the
// older ones. Dates newest first, one table per case: what each page
// brings, and whether the box offers more after it.
TEST_F(ImParts, OlderRequestsStayReachableWhenPagesShareASecond)
{
    imtest::ImFriendBox box(journal);
    struct Case
    {
        std::vector<int> dates;
        std::vector<std::pair<int, bool>> pages;  // rows read, more after it
    } cases[] = {
        {{105, 104, 103, 102, 102, 101}, {{5, true}, {1, false}}},
        {{105, 104, 104, 104, 104, 103, 102}, {{5, true}, {2, false}}},
        {{105, 104, 103, 102, 101, 100, 99, 98}, {{4, true}, {4, true}, {0, true}}},
        {{105, 105, 105, 105, 105}, {{5, true}, {0, true}}},
        {{105, 104, 103}, {{3, false}}},
    };
    int base = 40000;
    for (const Case& c : cases) {
        // Each case lies below the ones before it and pages from just above
        // its newest request, with a fresh summary.
        const int offset = 100000 - (base - 40000) * 10;
        sessions->summary()->pageMark = offset + c.dates.front() + 1;
        sessions->summary()->seen.clear();
        for (std::size_t i = 0; i < c.dates.size(); ++i) {
            auto r = std::make_shared<_YnImIoMessageFriend>();
            r->id = base + static_cast<int>(i);
            r->date = offset + c.dates[i];
            r->contentType = eImContentApply;
            r->action = 1;
            r->user = im->getContact(r->id);
            CYnDbContactCheckImpl().set(r);
        }
        ASSERT_TRUE(flush());
        std::size_t shown = 0;
        for (std::size_t p = 0; p < c.pages.size(); ++p) {
            const int before = journal.count("box.updateLoadState()");
            const std::size_t seenBefore = sessions->summary()->seen.size();
            sessions->queryMoreMessage();
            ASSERT_TRUE(lctest::pumpUntil([&] { return journal.count("box.updateLoadState()") > before; }));
            EXPECT_EQ(sessions->summary()->seen.size() - seenBefore, std::size_t(c.pages[p].first))
                << "case " << base << " page " << p;
            EXPECT_EQ(sessions->hasMore(), c.pages[p].second) << "case " << base << " page " << p;
            shown = sessions->summary()->seen.size();
        }
        // Every stored request was offered, each once.
        EXPECT_EQ(shown, c.dates.size()) << "case " << base;
        base += 100;
    }
}

TEST_F(ImParts, AStrangersRequestWaitsForItsDetails)
{
    imtest::ImTray tray(journal);
    SharedYnUserContactPtr stranger = im->getContact(10004);  // a bare record: no name
    auto item = std::make_shared<_YnImIoMessageFriend>();
    item->id = 10004;
    item->contentType = eImContentApply;
    item->user = stranger;
    sessions->showRequest(stranger, item, 2);
    EXPECT_TRUE(tray.items.empty());
    ASSERT_TRUE(lctest::pumpUntil([&] { return !tray.items.empty(); }, 10000));
    const QJsonArray asked = requestsTo("/v2/member/view");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].toObject()["query"].toString(), "id=10004");
    EXPECT_EQ(stranger->username, L"dave");
    EXPECT_EQ(tray.items[0]->requests.at(0), item);
    // The contact keeps the notice for the preview, but no link back to
    // itself (a contact and its notice holding each other are never freed).
    auto kept = std::dynamic_pointer_cast<_YnImIoMessageFriend>(stranger->notifyMessage);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->contentType, eImContentApply);
    EXPECT_EQ(kept->id, 10004);
    EXPECT_FALSE(kept->user);
    EXPECT_EQ(item->user, stranger);
    // Known now: the next one goes to the tray at once, without a request.
    sessions->showRequest(stranger, item, 2);
    EXPECT_EQ(tray.items.size(), 2u);
    lctest::pumpFor(200);
    EXPECT_EQ(requestsTo("/v2/member/view").size(), 1);
}

// ---------------------------------------------------------------------------
// Course worker

TEST_F(ImParts, CourseWorkerParametersOrderAndUpload)
{
    auto query = std::make_shared<_YnImLiveCourseMemberHead>();
    EXPECT_EQ(CYnImIoAPI::memberParams(*query), L"asc=false&page=1");
    query->ctx->asc = true;
    query->ctx->page = kImNotGiven;
    query->ctx->username = L"a&b=c d";
    query->ctx->liveCourseId = 401;
    query->groupId = 301;
    EXPECT_EQ(CYnImIoAPI::memberParams(*query),
              L"asc=true&liveCourseId=401&username=a%26b%3Dc%20d&groupId=301");

    // Signed in as the course's owner: two queued pages go out in order and
    // come back as records 22 carrying the request's own query.
    auto worker = std::make_shared<CYnImIoAPI>();
    imtest::Collector records;
    worker->setCallback(records.receiver());
    ASSERT_TRUE(lctest::waitHttpIdle());
    imtest::http(service().port(), "POST", "/_test/requests/clear");
    QTcpSocket s;  // bob's session
    s.connectToHost("127.0.0.1", static_cast<quint16>(service().port()));
    ASSERT_TRUE(s.waitForConnected(5000));
    s.write("POST /v2/session?uid=10002 HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n");
    QByteArray reply;
    while (s.waitForReadyRead(5000)) reply += s.readAll();
    const int at = reply.indexOf("__ynkn__=");
    ASSERT_GE(at, 0);
    CYnHttpMgr::instance().setCookie(
        QString::fromLatin1(reply.mid(at + 9, reply.indexOf(';', at) - at - 9)).toStdWString());
    auto first = std::make_shared<_YnImLiveCourseMemberHead>();
    first->ctx->liveCourseId = 401;
    first->ctx->username = L"a&b=c d";
    auto second = std::make_shared<_YnImLiveCourseMemberHead>();
    second->ctx->liveCourseId = 401;
    second->ctx->asc = true;
    worker->getLiveCourseMember(first);
    worker->getLiveCourseMember(second);
    ASSERT_TRUE(records.waitFor(eImLiveCourseMembers, 2));
    // Handed to the HTTP manager in queue order; its workers may send them
    // in either order.
    const QJsonArray asked = requestsTo("/api/livecourse/student");
    ASSERT_EQ(asked.size(), 2);
    std::set<QString> queries;
    for (const auto& a : asked) queries.insert(a.toObject()["query"].toString());
    EXPECT_EQ(queries, (std::set<QString>{"asc=false&liveCourseId=401&username=a%26b%3Dc%20d&page=1",
                                          "asc=true&liveCourseId=401&page=1"}));
    auto pages = records.ofType(eImLiveCourseMembers);
    std::set<const void*> contexts;
    for (const auto& p : pages)
        contexts.insert(std::dynamic_pointer_cast<_YnImLiveCourseMemberHead>(p)->ctx.get());
    EXPECT_EQ(contexts, (std::set<const void*>{first->ctx.get(), second->ctx.get()}));

    // The signed-in owner's own courses land in the held user record, and a
    // record 20 tells the windows.
    auto owner = std::make_shared<_YnUserLogin>();
    owner->id = 10002;
    CYnCurrentUser::instance().setLogin(owner, true);
    worker->getLiveCourse();
    ASSERT_TRUE(records.waitFor(eImLiveCourses, 1));
    SharedYnUserLoginPtr held = CYnCurrentUser::instance().login();
    ASSERT_TRUE(held->liveCourses);
    EXPECT_EQ(held->liveCourses->kind, 3);
    ASSERT_EQ(held->liveCourses->courses.size(), 2u);
    EXPECT_EQ(held->liveCourses->courses[0]->courseId, 501);

    // A failed upload (no such file) answers once, with false.
    std::atomic<int> calls{0};
    std::atomic<bool> okSeen{true};
    worker->uploadImage(m_home.path().toStdWString() + L"/none.png", [&](bool ok, const std::wstring& url) {
        ++calls;
        okSeen = ok || !url.empty();
    });
    ASSERT_TRUE(lctest::pumpUntil([&] { return calls.load() == 1; }, 10000));
    EXPECT_FALSE(okSeen.load());
    lctest::pumpFor(200);
    EXPECT_EQ(calls.load(), 1);
}

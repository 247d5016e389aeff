// The IM manager's steps: records on the IO side (maps, table rows, queued
// or not), the UI-thread dispatch to the forms, the friend-list merge and
// the operations the chat window calls, with recording doubles of the parts
// built on their own and of the forms; the sign-in sequence against the
// stand-in service.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "HeldDatabaseLock.h"
#include "ImFakes.h"
#include "ImPeerProcess.h"
#include "ImTestKit.h"
#include "SanitizerSlowdown.h"
#include "YnCurrentUser.h"
#include "YnDbContactImpl.h"
#include "YnDbMessage.h"
#include "YnDbMgr.h"
#include "YnDbWriteBack.h"
#include "YnFormRegistry.h"
#include "YnForms.h"
#include "YnHttpMgr.h"
#include "YnImMgr.h"

namespace {

struct RecordingRequests : IYnImIoRequests
{
    std::vector<std::string> calls;
    void getFriendGroups() override { calls.push_back("getFriendGroups"); }
    void getFriends(int groupId) override { calls.push_back("getFriends " + std::to_string(groupId)); }
    void getUserInfo(const std::vector<int>& ids, int groupId) override
    {
        calls.push_back("getUserInfo " + std::to_string(ids.at(0)) + " " + std::to_string(groupId));
    }
    void getUserInfo(const std::vector<int>& ids) override
    {
        calls.push_back("getUserInfo " + std::to_string(ids.at(0)));
    }
    void removeFriend(int id, bool) override { calls.push_back("removeFriend " + std::to_string(id)); }
    std::vector<std::wstring> remarks;
    void updateFriendRemarkNick(int id, const std::wstring& remark, int groupId) override
    {
        calls.push_back("updateFriend " + std::to_string(id) + " " + std::to_string(groupId));
        remarks.push_back(remark);
    }
    void getGroup(bool unread) override { calls.push_back(unread ? "getGroup unread" : "getGroup"); }
    void getAllOnlineGroupMembers() override { calls.push_back("getOnline"); }
    int count(const std::string& prefix) const
    {
        int n = 0;
        for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }
};

struct RecordingSessions : IYnImLastSession
{
    std::vector<SharedYnImIoMessageItemPtr> updates;
    void update(const SharedYnImIoMessageItemPtr& m, const SharedIYnDialogPtr&) override
    {
        updates.push_back(m);
    }
    void fileSession(const SharedIYnDialogPtr&, bool) override {}
    void fileStoredRequests(const std::vector<SharedYnImIoMessageFriendPtr>&) override {}
    void fillMainForm() override {}
};

struct RecordingDialogs : IYnImDialogMap
{
    std::vector<SharedIYnDialogPtr> erased;
    std::vector<SharedYnImIoMessageItemPtr> added;
    std::vector<SharedYnImIoMessageItemPtr> pictures;  // pictures whose state changed
    void pictureLoaded(const SharedYnImIoMessageItemPtr& m, const SharedIYnDialogPtr&) override
    {
        pictures.push_back(m);
    }
    void reset() override {}
    void addMessage(const SharedYnImIoMessageItemPtr& m, const SharedIYnDialogPtr&) override
    {
        added.push_back(m);
    }
    bool erase(const SharedIYnDialogPtr& d) override
    {
        erased.push_back(d);
        return true;
    }
};

struct FakeTroops : IYnImTroopCache
{
    std::map<int, SharedIMTroopPtr> troops;
    void reset() override {}
    void loadLocal() override {}
    SharedIMTroopPtr getTroop(int id) override { return troops.count(id) ? troops[id] : nullptr; }
    void forEachTroop(int, const SharedIMTroopMemberListPtr&) override {}
};

// A journal for a fake window that owns it (built before the window).
struct OwnJournal
{
    lctest::Journal journal;
};

// The chat window: the send results it is told of, kept.
struct FakeChatForm : OwnJournal, imtest::ImChatForm
{
    struct State
    {
        bool failed;
        SharedIYnDialogPtr conversation;
        int key;
    };
    FakeChatForm() : ImChatForm(journal) {}
    std::vector<State> states;
    std::vector<std::pair<int, SharedIYnDialogPtr>> refreshed;
    void refreshDialogPage(int what, const SharedIYnDialogPtr& dialog) override
    {
        refreshed.emplace_back(what, dialog);
    }
    void setMessageState(bool failed, const SharedIYnDialogPtr& c, const SharedIYnDialogPtr& d,
                         int key) override
    {
        states.push_back({failed, c, key});
        ImChatForm::setMessageState(failed, c, d, key);
    }
};

// The main window as the manager sees it: the contact-list calls recorded
// as "<op> <group> <ids>", and the values and actions it is given.
struct FakeMainForm : OwnJournal, lctest::FakeMainForm
{
    FakeMainForm() : lctest::FakeMainForm(journal) {}
    std::vector<std::string> calls;
    std::vector<std::pair<int, std::wstring>> values;
    std::vector<int> actions;
    static std::string ids(const Contacts& list)
    {
        std::string s;
        for (const auto& c : list) s += (s.empty() ? "" : ",") + std::to_string(c->id);
        return s;
    }
    void note(const char* op, int group, const Contacts& list)
    {
        calls.push_back(std::string(op) + " " + std::to_string(group) + " " + ids(list));
    }
    void setValue(int key, const CYnValue& v) override { values.emplace_back(key, v.toWString()); }
    void doAction(int action) override { actions.push_back(action); }
    void clearContactList() override { calls.push_back("clear"); }
    void addContact(int g, const SharedYnUserContactPtr& c) override { note("add", g, {c}); }
    void addContacts(int g, const Contacts& l) override { note("addAll", g, l); }
    void updateContact(int g, const SharedYnUserContactPtr& c) override { note("update", g, {c}); }
    void updateContacts(int g, const Contacts& l) override { note("updateAll", g, l); }
    void removeContact(int g, const SharedYnUserContactPtr& c) override { note("remove", g, {c}); }
    void removeContacts(int g, const Contacts& l) override { note("removeAll", g, l); }
};

SharedYnUserContactPtr contact(int id, int online = 0)
{
    auto c = std::make_shared<_YnUserContact>();
    c->id = id;
    c->online = online;
    c->username = L"u" + std::to_wstring(id);
    return c;
}

SharedYnImGroupPtr group(int id, int type, const wchar_t* name = L"g")
{
    auto g = std::make_shared<_YnImGroup>();
    g->id = id;
    g->type = type;
    g->name = name;
    return g;
}

class ImMgr : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CYnDbMgr::instance().openShared(m_home.path().toStdWString() + L"/All Users/db/");
        CYnDbMgr::instance().initGlobalTables();
        CYnDbMgr::instance().openUserDbAt(10001, m_home.path().toStdWString() + L"/10001/db/");
        flush();
        auto me = std::make_shared<_YnUserLogin>();
        me->id = 10001;
        me->username = L"alice";
        CYnCurrentUser::instance().setLogin(me, true);

        m_io = std::make_shared<CYnImIoImpl>();
        m_io->setRequests(m_requests);
        m_mgr.setChannel(m_io);
        m_mgr.setLastSession(m_sessions);
        m_mgr.setDialogMap(m_dialogs);
        m_mgr.setTroopCache(m_troops);
        m_mgr.setMainFormWait(0);
        m_mgr.setObserver([this](const SharedYnBasePtr& r) { m_queued.push_back(r); });
        m_io->setCallback([this](const SharedYnBasePtr& r) { m_mgr.onIoNotify(r); });
        m_mgr.signIn().userId.store(10001);

        // Groups -1 (default), 5 (a server group), -2 (teachers); contact 1
        // in -1 and -2, contact 2 in 5.
        for (auto g : {group(-1, 0), group(5, 1), group(-2, 0)}) {
            m_mgr.friendGroups().insert(g->id, g, true);
            m_mgr.groupMembers().insert(g->id, std::make_shared<CYnImMgr::MemberMap>(), true);
        }
        m_mgr.addFriendToGroup(-1, contact(1));
        m_mgr.addFriendToGroup(-2, contact(1));
        m_mgr.addFriendToGroup(5, contact(2, 1));
    }
    void TearDown() override
    {
        unregisterForm(eIdMain);
        unregisterForm(eIdChat);
        flush();
        CYnDbMgr::instance().openUserDbAt(0, L"");
    }
    static void flush() { ASSERT_TRUE(CYnDbWriteBackMgr::instance().flush(std::chrono::seconds(20))); }

    std::vector<int> queuedTypes()
    {
        lctest::pumpFor(50);
        std::vector<int> out;
        for (const auto& r : m_queued) out.push_back(r->type);
        m_queued.clear();
        return out;
    }
    std::set<int> members(int groupId)
    {
        std::set<int> out;
        for (const auto& c : m_mgr.groupMembers().find(groupId)->values()) out.insert(c->id);
        return out;
    }
    std::set<int> storedRows(int groupId)
    {
        flush();
        std::vector<SharedYnUserContactPtr> rows;
        CYnDbContactImpl().getItems(groupId, rows);
        std::set<int> out;
        for (const auto& c : rows) out.insert(c->id);
        return out;
    }

    lctest::TempHome m_home;
    std::shared_ptr<RecordingRequests> m_requests = std::make_shared<RecordingRequests>();
    std::shared_ptr<RecordingSessions> m_sessions = std::make_shared<RecordingSessions>();
    std::shared_ptr<RecordingDialogs> m_dialogs = std::make_shared<RecordingDialogs>();
    std::shared_ptr<FakeTroops> m_troops = std::make_shared<FakeTroops>();
    std::shared_ptr<CYnImIoImpl> m_io;
    CYnImMgr m_mgr;
    std::vector<SharedYnBasePtr> m_queued;
};

}  // namespace

TEST_F(ImMgr, RecordsCarryTheirTypeCodes)
{
    const std::vector<std::pair<int, std::shared_ptr<_YnBase>>> table = {
        {3, std::make_shared<_YnImIoFriendStatus>()},
        {4, std::make_shared<_YnImIoFriends>()},
        {5, std::make_shared<_YnImIoFriendGroups>()},
        {6, std::make_shared<_YnImIoFriendRemove>()},
        {7, std::make_shared<_YnImIoMessages>()},
        {8, std::make_shared<_YnImIoSendMessage>()},
        {9, std::make_shared<_YnImIoUnreadMessage>()},
        {11, std::make_shared<_YnImIoUpdateRemark>()},
        {12, std::make_shared<_IMIOTroop>()},
        {13, std::make_shared<_IMIOTroopMember>()},
        {14, std::make_shared<_IMIOUser>()},
        {15, std::make_shared<_IMIOUser>(eImUsersKeep)},
        {16, std::make_shared<_IMIOTroopMemberChange>()},
        {17, std::make_shared<_IMIOTroopMemberUpdate>()},
        {18, std::make_shared<_IMIOTroopHandle>()},
        {19, std::make_shared<_IMIOCreateTroop>()},
        {20, std::make_shared<_YnImLiveCourseArray>()},
        {22, std::make_shared<_YnImLiveCourseMemberHead>()},
        {24, std::make_shared<_IMIOUpdateAvatar>()},
        {26, std::make_shared<CYnImMgr::_YnItemNotify>()},
    };
    for (const auto& row : table) {
        EXPECT_EQ(row.second->type, row.first);
        EXPECT_EQ(row.second->code, 0);
        EXPECT_EQ(row.second->value, 0);
    }
    // A record of another class for its type passes untouched.
    m_mgr.onIoNotify(std::make_shared<_YnBase>(eImMessages, 0));
    m_mgr.onIoNotify(std::make_shared<_YnBase>(eImUnused, 0));
    EXPECT_EQ(queuedTypes(), (std::vector<int>{7, 25}));
}

TEST_F(ImMgr, PresenceUpdatesFlagsAndCounts)
{
    auto status = std::make_shared<_YnImIoFriendStatus>();
    status->online = 1;
    status->userIds = {1, 999};
    m_mgr.onIoNotify(status);
    EXPECT_EQ(m_mgr.lookupContact(1)->online, 1);
    EXPECT_EQ(m_mgr.lookupContact(1)->stateFlags, 4);
    EXPECT_EQ(m_mgr.getFriendGroup(-1)->count, 1);
    EXPECT_EQ(m_mgr.getFriendGroup(-2)->count, 1);
    EXPECT_EQ(queuedTypes(), (std::vector<int>{3}));
}

TEST_F(ImMgr, FriendGroupsAskForTheirListsAndAreNotQueued)
{
    auto groups = std::make_shared<_YnImIoFriendGroups>();
    groups->groups = {group(-1, 0, L"我的同学"), group(12, 1, L"B")};
    m_mgr.signIn().pendingLists.store(1);
    m_mgr.onIoNotify(groups);
    EXPECT_EQ(m_mgr.signIn().pendingLists.load(), 2);
    EXPECT_EQ(m_requests->count("getFriends -1"), 1);
    EXPECT_EQ(m_requests->count("getFriends 12"), 1);
    ASSERT_TRUE(m_mgr.groupMembers().find(12));
    EXPECT_TRUE(queuedTypes().empty());
}

TEST_F(ImMgr, FriendListsMergeIntoGroups)
{
    auto list = [](int groupId, int value, std::vector<SharedYnUserContactPtr> friends) {
        auto r = std::make_shared<_YnImIoFriends>();
        r->groupId = groupId;
        r->value = value;
        r->friends = std::move(friends);
        return r;
    };
    FakeMainForm main;
    registerForm(eIdMain, &main);

    // 2 leaves, 3 joins: table rows, member map, and a type-26 record.
    m_mgr.onIoNotify(list(5, 0, {contact(3, 1)}));
    EXPECT_EQ(members(5), (std::set<int>{3}));
    EXPECT_EQ(storedRows(5), (std::set<int>{3}));
    EXPECT_EQ(m_mgr.getFriendGroup(5)->count, 1);
    EXPECT_EQ(queuedTypes(), (std::vector<int>{26}));
    EXPECT_EQ(main.calls, (std::vector<std::string>{"removeAll 5 2", "addAll 5 3"}));

    // The same list again: only kept.
    main.calls.clear();
    m_mgr.onIoNotify(list(5, 0, {contact(3, 1)}));
    queuedTypes();
    EXPECT_EQ(main.calls, (std::vector<std::string>{"updateAll 5 3"}));

    // A failed reply changes nothing but tells the window that the list
    // could not be loaded; an accepted empty one empties the group.
    m_mgr.onIoNotify(list(5, 1, {}));
    EXPECT_EQ(members(5), (std::set<int>{3}));
    EXPECT_EQ(queuedTypes(), (std::vector<int>{eImListState}));
    EXPECT_TRUE(m_mgr.isListFailed(5));
    m_mgr.onIoNotify(list(5, 0, {}));
    EXPECT_TRUE(members(5).empty());
    EXPECT_TRUE(storedRows(5).empty());
    EXPECT_FALSE(m_mgr.isListFailed(5));
}

// A friend in two groups: the window reads him for the first group's list
// while the channel's thread merges the second group's list into him. The
// rows read his fields only under the contact map's lock (the thread
// sanitizer tells a read left outside it; the thread below waits for the
// read without any ordering of its own).
TEST_F(ImMgr, TheWindowReadsAContactUnderTheLockWhileAnotherListMergesIntoHim)
{
    struct ReadingMainForm : FakeMainForm
    {
        std::atomic<bool>* read = nullptr;
        std::vector<int> flags;
        void addContacts(int g, const Contacts& l) override
        {
            for (const auto& c : l) {
                flags.push_back(c->getStateFlags());
                (void)c->getName();
            }
            read->store(true, std::memory_order_relaxed);
            FakeMainForm::addContacts(g, l);
        }
    };
    auto list = [](int groupId, std::vector<SharedYnUserContactPtr> friends) {
        auto r = std::make_shared<_YnImIoFriends>();
        r->groupId = groupId;
        r->friends = std::move(friends);
        return r;
    };
    std::atomic<bool> read{false};
    ReadingMainForm main;
    main.read = &read;
    registerForm(eIdMain, &main);

    m_mgr.onIoNotify(list(5, {contact(7, 1)}));
    std::thread channel([&] {
        while (!read.load(std::memory_order_relaxed)) std::this_thread::yield();
        m_mgr.onIoNotify(list(-2, {contact(1), contact(7, 1)}));
    });
    const bool merged = lctest::pumpUntil(
        [&] { return std::count(main.calls.begin(), main.calls.end(), "addAll -2 7") == 1; }, 20000);
    channel.join();
    ASSERT_TRUE(merged);
    EXPECT_EQ(main.flags.front(), 4) << "an online contact";
    EXPECT_EQ(members(-2), (std::set<int>{1, 7}));
    EXPECT_EQ(members(5), (std::set<int>{7}));
}

// The signed-in user's own entry is the held login record: a friend or
// member list (which may have been asked for before a profile edit) fills
// other people's entries, never her own profile.
TEST_F(ImMgr, ListsDoNotRewriteTheSignedInUsersOwnProfile)
{
    // As the sign-in does: the held record becomes her contact entry.
    m_mgr.insert(10001, CYnCurrentUser::instance().login(), true);
    auto edited = std::make_shared<_YnUserLogin>();
    edited->id = 10001;
    edited->username = L"alice-renamed";
    CYnCurrentUser::instance().setLoginEdited(edited);
    lctest::pumpFor(20);

    SharedYnUserContactPtr self = m_io->writeContact(10001, [](_YnUserContact& c) { c.username = L"alice"; });
    EXPECT_EQ(self, std::static_pointer_cast<_YnUserContact>(CYnCurrentUser::instance().login()));
    EXPECT_EQ(CYnCurrentUser::instance().login()->username, L"alice-renamed");

    // The UI thread's merge of a list holding her keeps her entry as well.
    auto stale = contact(10001);
    stale->username = L"alice";
    m_mgr.mergeUsers({stale}, true);
    EXPECT_EQ(CYnCurrentUser::instance().login()->username, L"alice-renamed");

    // Anyone else's entry takes what the list says.
    SharedYnUserContactPtr other =
        m_io->writeContact(1, [](_YnUserContact& c) { c.username = L"carol-new"; });
    EXPECT_EQ(other->username, L"carol-new");
    EXPECT_EQ(m_mgr.findContact(1)->username, L"carol-new");
}

// A friend accepted while a group's list was on its way: that reply was
// asked before he joined and must not take him out again; a reply asked
// after the add is the service's word on him.
TEST_F(ImMgr, ListAskedBeforeALocalAddKeepsTheNewFriend)
{
    auto list = [](int groupId, std::vector<SharedYnUserContactPtr> friends) {
        auto r = std::make_shared<_YnImIoFriends>();
        r->groupId = groupId;
        r->friends = std::move(friends);
        return r;
    };
    auto groups = std::make_shared<_YnImIoFriendGroups>();
    groups->groups = {group(-1, 0)};

    m_mgr.onIoNotify(groups);                  // asks for -1
    m_mgr.addFriendToGroup(-1, contact(4));    // accepted meanwhile
    m_mgr.onIoNotify(list(-1, {contact(1)}));  // the older answer
    EXPECT_EQ(members(-1), (std::set<int>{1, 4}));

    m_mgr.onIoNotify(groups);  // asked after the add
    m_mgr.onIoNotify(list(-1, {contact(1)}));
    EXPECT_EQ(members(-1), (std::set<int>{1}));
}

TEST_F(ImMgr, RemovedFriendLeavesServerGroupsAndReachesTheUiWithItsContact)
{
    FakeMainForm main;
    registerForm(eIdMain, &main);
    m_mgr.onIoNotify(std::make_shared<_YnBase>(eImFriendRemove, 1));
    EXPECT_FALSE(m_mgr.lookupContact(1));
    lctest::pumpFor(50);
    ASSERT_EQ(m_queued.size(), 1u);
    auto removed = std::dynamic_pointer_cast<_YnImIoFriendRemove>(m_queued[0]);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->groupIds, (std::vector<int>{-1}));
    ASSERT_TRUE(removed->contact);
    EXPECT_EQ(removed->contact->id, 1);
    EXPECT_EQ(members(-2), (std::set<int>{1}));  // the teachers keep him
    EXPECT_TRUE(members(-1).empty());
    EXPECT_EQ(storedRows(-5), (std::set<int>{1}));
    EXPECT_EQ(main.calls, (std::vector<std::string>{"remove -1 1"}));
    ASSERT_EQ(m_dialogs->erased.size(), 1u);
    // An unknown friend: nothing reaches the UI.
    m_mgr.onIoNotify(std::make_shared<_YnBase>(eImFriendRemove, 424242));
    EXPECT_TRUE(queuedTypes().size() <= 1);
}

// Removing a friend who is also one of the teachers (-2) takes him out of
// the friend group whatever the teachers' group object's timing, and an
// open conversation with him is refreshed once the service has removed him.
TEST_F(ImMgr, RemovingAFriendWhoIsAlsoATeacher)
{
    FakeChatForm chat;
    registerForm(eIdChat, &chat);
    struct Case
    {
        const char* name;
        bool teachersFiled;  // the -2 group object is in place yet
    };
    for (const Case& c :
         {Case{"teachers' group not filed yet", false}, Case{"teachers' group filed", true}}) {
        SCOPED_TRACE(c.name);
        SharedYnUserContactPtr bob = contact(7);
        m_mgr.addFriendToGroup(-1, bob);
        m_mgr.addFriendToGroup(-2, bob);
        SharedYnImGroupPtr teachers = m_mgr.friendGroups().find(-2, !c.teachersFiled);
        ASSERT_TRUE(teachers);
        m_requests->calls.clear();
        chat.refreshed.clear();

        m_mgr.removeFriend(-1, 7, false);
        EXPECT_EQ(m_requests->calls, (std::vector<std::string>{"removeFriend 7"}));
        EXPECT_EQ(m_mgr.groupIdsOf(bob), (std::set<int>{-2})) << "the teachers keep him";
        EXPECT_FALSE(members(-1).count(7));
        if (!c.teachersFiled) m_mgr.friendGroups().insert(-2, teachers, true);
        EXPECT_TRUE(members(-2).count(7));

        // The service's word: the open conversation's title is redone.
        m_mgr.onIoNotify(std::make_shared<_YnBase>(eImFriendRemove, 7));
        ASSERT_TRUE(lctest::pumpUntil([&] { return !chat.refreshed.empty(); }, 5000));
        lctest::pumpFor(50);  // no second refresh follows
        ASSERT_EQ(chat.refreshed.size(), 1u);
        EXPECT_EQ(chat.refreshed[0].first, 1) << "list row and title";
        EXPECT_EQ(chat.refreshed[0].second.get(), static_cast<_IYnDialog*>(bob.get()));
        m_queued.clear();
    }
}

TEST_F(ImMgr, SendResults)
{
    FakeChatForm chat;
    registerForm(eIdChat, &chat);
    auto troop = std::make_shared<_IMTroop>();
    troop->id = 301;
    m_troops->troops[301] = troop;

    // No socket: the send fails at once, and finds its message because it
    // was filed before it went out; the troop's own dialog hears of it.
    m_mgr.sendTextMessage(77, L"hi", 301, true);
    auto pending = troop->getMessages()->find(77);
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->value, eImSendFailed);
    EXPECT_EQ(queuedTypes(), (std::vector<int>{8}));
    ASSERT_EQ(chat.states.size(), 1u);
    EXPECT_TRUE(chat.states[0].failed);
    EXPECT_EQ(chat.states[0].conversation.get(), static_cast<_IYnDialog*>(troop.get()));
    EXPECT_FALSE(m_mgr.lookupContact(301));  // no phantom contact

    // Delivered: id, date and history mark; stored; the entry is done with.
    auto text = std::make_shared<_YnImIoMessageText>();
    m_mgr.lookupContact(2)->getMessages()->insert(5, text);
    auto ok = std::make_shared<_YnImIoSendMessage>();
    ok->destId = 2;
    ok->timestamp = 5;
    ok->messageId = 900;
    ok->date = 1234;
    m_mgr.onIoNotify(ok);
    EXPECT_EQ(text->id, 900);
    EXPECT_EQ(*m_mgr.lookupContact(2)->getHistoryTime(), 1234);
    ASSERT_EQ(m_sessions->updates.size(), 1u);
    EXPECT_EQ(queuedTypes(), (std::vector<int>{8}));
    EXPECT_FALSE(m_mgr.lookupContact(2)->getMessages()->find(5));

    // A result whose message is not filed (its key is done with, or its
    // conversation was not in the cache when it went out) still reaches the
    // UI, and changes nothing there.
    m_mgr.onIoNotify(ok);
    EXPECT_EQ(queuedTypes(), (std::vector<int>{8}));
    EXPECT_EQ(m_sessions->updates.size(), 1u);
    auto unlisted = std::make_shared<_YnImIoSendMessage>();
    unlisted->isTroop = true;
    unlisted->destId = 302;
    unlisted->timestamp = 6;
    unlisted->messageId = 901;
    m_mgr.onIoNotify(unlisted);
    EXPECT_EQ(queuedTypes(), (std::vector<int>{8}));
    EXPECT_EQ(m_sessions->updates.size(), 1u);
    EXPECT_EQ(chat.states.size(), 1u);
}

TEST_F(ImMgr, FriendOperations)
{
    // Contact 1 is in -1 (a server group) and -2 (teachers).
    EXPECT_EQ(m_mgr.getFriendGroups().size(), 2u);  // -1 and 5, never -2
    m_mgr.setFriendRemark(L"r", 1);
    EXPECT_EQ(m_requests->calls, (std::vector<std::string>{"updateFriend 1 -1"}));
    m_requests->calls.clear();

    m_mgr.removeFriend(-1, 1, false);
    EXPECT_EQ(m_requests->calls, (std::vector<std::string>{"removeFriend 1"}));
    EXPECT_TRUE(members(-1).empty());
    EXPECT_EQ(members(-2), (std::set<int>{1}));
    EXPECT_TRUE(m_mgr.lookupContact(1));  // until the server confirms

    // Moving contact 2 to the group it is in only changes the remark.
    m_requests->calls.clear();
    m_mgr.updateFriend(2, 5, L"new");
    EXPECT_EQ(m_requests->calls, (std::vector<std::string>{"updateFriend 2 5"}));
    // In its group already, with no remark or the one it has: nothing to
    // ask (an empty remark would clear the one the service keeps).
    m_requests->calls.clear();
    {
        mycpp::myAutoLock guard(m_mgr.contactLock());
        m_mgr.lookupContact(2)->remark = L"kept";
    }
    m_mgr.updateFriend(2, 5, L"");
    m_mgr.updateFriend(2, 5, L"kept");
    EXPECT_TRUE(m_requests->calls.empty());
    // A move with no remark typed keeps the remark it has.
    m_mgr.updateFriend(2, -1, L"");
    EXPECT_EQ(m_requests->calls, (std::vector<std::string>{"updateFriend 2 -1"}));
    EXPECT_EQ(m_requests->remarks.back(), L"kept");

    // A stranger's contact is made once.
    SharedYnUserContactPtr stranger = m_mgr.getChatContact(4242);
    EXPECT_EQ(stranger->online, 1);
    EXPECT_EQ(stranger->isFriend, 0);
    EXPECT_EQ(m_mgr.getChatContact(4242), stranger);
    // A friend filed by the channel's thread while a chat with him opens
    // (here: while the live room is asked about him) stays the friend: no
    // stranger's contact is filed over him.
    m_mgr.setLiveRoomContact([this](int id) -> SharedYnUserContactPtr {
        auto known = std::make_shared<_YnUserContact>();
        known->id = id;
        known->isFriend = 1;
        m_mgr.insert(id, known, true);
        return nullptr;
    });
    SharedYnUserContactPtr opened = m_mgr.getChatContact(4343);
    m_mgr.setLiveRoomContact(nullptr);
    EXPECT_EQ(1, opened->isFriend);
    EXPECT_EQ(opened, m_mgr.find(4343));
    // Unknown ids: nothing happens, nothing is sent.
    m_requests->calls.clear();
    m_mgr.removeFriend(5, 999999, false);
    m_mgr.setFriendRemark(L"x", 999999);
    EXPECT_TRUE(m_requests->calls.empty());
}

TEST_F(ImMgr, UiDispatchReachesTheForms)
{
    FakeMainForm main;
    registerForm(eIdMain, &main);
    auto signature = std::make_shared<_YnBase>(eImSignature, 0, L"新签名");
    m_mgr.onIoNotify(signature);
    m_mgr.onIoNotify(std::make_shared<_YnBase>(eImSignedOut, 0));
    queuedTypes();
    ASSERT_FALSE(main.values.empty());
    EXPECT_EQ(main.values[0], std::make_pair(9, std::wstring(L"新签名")));
    EXPECT_EQ(main.actions, (std::vector<int>{15}));

    // Messages are filed with the dialog registry at dispatch; a private
    // one for somebody else is dropped.
    auto page = std::make_shared<_YnImIoMessages>();
    for (int to : {10001, 77}) {
        auto m = std::make_shared<_YnImIoMessageText>();
        m->contentType = eImContentText;
        m->session = eImSessionPrivate;
        m->fromId = 2;
        m->toId = to;
        m->text = L"t";
        page->items.push_back(m);
    }
    m_mgr.onIoNotify(page);
    queuedTypes();
    EXPECT_EQ(m_sessions->updates.size(), 1u);
    EXPECT_EQ(m_dialogs->added.size(), 1u);
}

// A page of the stored history is read without the asking (UI) thread
// waiting for the database. Sequence: a page goes on below the message it
// is asked for, within a second of many; while another process holds the
// database lock the reader hears once that it cannot be read, and the page
// comes when the lock is let go; a database without the messages table
// answers an empty page instead of none.
TEST_F(ImMgr, HistoryPagesAreReadOffTheAskingThread)
{
    for (int n = 0; n < 60; ++n) {
        auto m = std::make_shared<_YnImIoMessageText>();
        m->id = 500 + n;
        m->session = eImSessionPrivate;
        m->contentType = eImContentText;
        m->fromId = n % 2 ? 2 : 10001;
        m->toId = n % 2 ? 10001 : 2;
        m->date = 1700000000 + n / 40;  // 40 in the first second, 20 in the next
        m->text = L"m" + std::to_wstring(n);
        CYnDbMessageMgr::instance().addMessage(m);
    }
    const SharedIYnDialogPtr bob = m_mgr.getContact(2);
    struct Answer
    {
        int answers = 0;
        int stalls = 0;
        YnHistoryPage page;
    };
    auto ask = [&](const YnHistoryRead& read) {
        auto answer = std::make_shared<Answer>();
        m_mgr.readHistory(
            bob, read,
            [answer](const YnHistoryPage& page) {
                ++answer->answers;
                answer->page = page;
            },
            [answer] { ++answer->stalls; });
        return answer;
    };
    auto ids = [](const YnHistoryPage& page) {
        std::vector<int> out;
        for (const auto& m : page.messages) out.push_back(m->id);
        return out;
    };

    // Asked right after the writes, without a flush: it sees them all.
    auto first = ask(YnHistoryRead{0, 0, 15});
    ASSERT_TRUE(lctest::pumpUntil([&] { return first->answers == 1; }, 20000));
    std::vector<int> want;
    for (int id = 559; id >= 545; --id) want.push_back(id);
    EXPECT_EQ(ids(first->page), want);
    EXPECT_TRUE(first->page.more);
    auto second = ask(YnHistoryRead{1700000000, 515, 15});
    ASSERT_TRUE(lctest::pumpUntil([&] { return second->answers == 1; }, 20000));
    want.clear();
    for (int id = 514; id >= 500; --id) want.push_back(id);
    EXPECT_EQ(ids(second->page), want);
    EXPECT_FALSE(second->page.more);

    // The lock held by another process.
    auto& worker = CYnDbWriteBackMgr::instance();
    const auto old = worker.lockTimeout();
    worker.setLockTimeout(std::chrono::milliseconds(lctest::scaledMs(300)));
    lctest::HeldDatabaseLock lock(m_home.path());
    ASSERT_TRUE(lock.take());
    auto held = ask(YnHistoryRead{0, 0, 0});
    ASSERT_TRUE(lctest::pumpUntil([&] { return held->stalls == 1; }, 30000));
    lctest::pumpUntil([&] { return worker.lockFailures() >= 3; }, 30000);
    EXPECT_EQ(held->stalls, 1) << "told once";
    EXPECT_EQ(held->answers, 0);
    lock.release();
    ASSERT_TRUE(lctest::pumpUntil([&] { return held->answers == 1; }, 30000));
    EXPECT_TRUE(held->page.more);
    EXPECT_TRUE(held->page.messages.empty());
    worker.setLockTimeout(old);

    // No messages table: an empty page.
    worker.put(CYnDbStatement(L"DROP TABLE ynMessages"), eYnDbUser);
    auto none = ask(YnHistoryRead{0, 0, 15});
    ASSERT_TRUE(lctest::pumpUntil([&] { return none->answers == 1; }, 20000));
    EXPECT_TRUE(none->page.messages.empty());
    EXPECT_FALSE(none->page.more);
    EXPECT_EQ(first->answers + second->answers + held->answers, 3) << "each answered once";
}

// A picture message names its own address: only one on the service's own
// endpoints is fetched without the user; any other (another machine, another
// program on this one, the user's network, another scheme) counts as a
// picture that could not be had. Each is stored as a message at once, and
// one that could not be had is shown as such where it stands (not taken for
// a send of one's own).
TEST_F(ImMgr, PicturesAreFetchedOnlyFromTheServicesOwnHosts)
{
    FakeChatForm chat;
    registerForm(eIdChat, &chat);
    std::vector<std::wstring> fetched;
    CYnDbPeers::instance().getImage = [&](const std::wstring& url, int, int,
                                          const std::function<void(int, const std::shared_ptr<_YnImg>&)>&) {
        fetched.push_back(url);
    };
    const std::wstring own = CYnHttpMgr::instance().urls().base(eEndpointApi, false) + L"/upload/1/p.png";
    const std::wstring foreign[] = {
        L"http://127.0.0.2:8080/p.png", L"http://api.liveclass.example:8080/p.png",
        L"http://192.168.1.10/p.png",   L"https://evil.example/p.png",
        L"file:///etc/passwd",          L""};
    auto page = std::make_shared<_YnImIoMessages>();
    page->conversationId = 2;
    unsigned stamp = 0;
    std::vector<std::wstring> urls{own};
    urls.insert(urls.end(), std::begin(foreign), std::end(foreign));
    for (const std::wstring& url : urls) {
        auto m = std::make_shared<_YnImIoMessageImage>();
        m->id = static_cast<int>(++stamp);
        m->contentType = eImContentPicture;
        m->session = eImSessionPrivate;
        m->fromId = 2;
        m->toId = 10001;
        m->url = url;
        m->timestamp = stamp;
        page->items.push_back(m);
    }
    m_mgr.onIoNotify(page);
    ASSERT_TRUE(lctest::pumpUntil([&] { return m_dialogs->pictures.size() >= std::size(foreign); }));
    EXPECT_EQ(fetched, std::vector<std::wstring>{own});
    std::vector<int> failed;
    for (const auto& m : m_dialogs->pictures) {
        EXPECT_TRUE(std::static_pointer_cast<_YnImIoMessageImage>(m)->loadFailed);
        failed.push_back(m->id);
    }
    EXPECT_EQ(failed, (std::vector<int>{2, 3, 4, 5, 6, 7}));
    EXPECT_FALSE(std::static_pointer_cast<_YnImIoMessageImage>(page->items[0])->loadFailed);
    EXPECT_TRUE(chat.states.empty()) << "no send of one's own is marked";
    EXPECT_EQ(m_sessions->updates.size(), urls.size()) << "each stored as a message at once";
    CYnDbPeers::instance().getImage = nullptr;
}

namespace {

// The sign-in against the stand-in: the shared database in a home of the
// test's own, and a manager that connects to the stand-in.
class ImMgrSignIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_service.isRunning());
        CYnDbMgr::instance().openShared(m_home.path().toStdWString() + L"/All Users/db/");
        CYnDbMgr::instance().initGlobalTables();
    }
    void TearDown() override
    {
        CYnDbWriteBackMgr::instance().flush(std::chrono::seconds(20));
        CYnDbMgr::instance().openUserDbAt(0, L"");
    }

    // The manager on the channel, with no wait for the main window.
    void connect(const std::shared_ptr<CYnImIoImpl>& io)
    {
        m_mgr.setChannel(io);
        m_mgr.setMainFormWait(0);
        m_mgr.setConnection(L"http://127.0.0.1:" + std::to_wstring(m_service.port()), L"", L"ua");
    }
    // The signed-in user becomes the current one, with her database.
    void becomeUser(const std::shared_ptr<_YnUserLogin>& login)
    {
        CYnCurrentUser::instance().setLogin(login, true);
        CYnDbMgr::instance().openUserDbAt(10001, m_home.path().toStdWString() + L"/10001/db/");
    }

    // Bob sends alice a text while she is away.
    void textFromBobWaits(const QString& text)
    {
        imtest::PeerProcess bob(m_service.port(), "bob", "bob-teacher");
        ASSERT_TRUE(bob.waitFor([&] { return bob.hasLine("ready "); }));
        bob.sendText(false, 10001, text);
        ASSERT_TRUE(bob.waitFor([&] { return !bob.results().empty(); }));
        ASSERT_EQ(bob.results().begin()->second, 0);
    }
    // Alice signs in on the channel and becomes the manager's user; the
    // manager's records reach `atManager`.
    void aliceSignsIn(const std::shared_ptr<CYnImIoImpl>& io, imtest::Collector& atManager)
    {
        connect(io);
        imtest::Collector states;
        m_mgr.setObserver(atManager.receiver());
        m_mgr.login(L"alice", L"liveclass-demo", states.receiver());
        ASSERT_TRUE(states.waitFor(eImLoginState, 1));
        ASSERT_EQ(states.records().front()->value, 0);
        becomeUser(std::dynamic_pointer_cast<_YnUserLogin>(states.records().front()));
        m_mgr.initUser(10001);
    }

    lctest::TempHome m_home;
    lctest::ServiceProcess m_service;
    CYnImMgr m_mgr;
};

}  // namespace

TEST_F(ImMgrSignIn, InitUserAsksForTheListsOnce)
{
    auto requests = std::make_shared<RecordingRequests>();
    auto io = std::make_shared<CYnImIoImpl>();
    io->setRequests(requests);
    connect(io);
    imtest::Collector states;
    std::atomic<bool> signedInFirst{false};
    m_mgr.login(L"alice", L"liveclass-demo", [&](const SharedYnBasePtr& r) {
        if (r->value == 0) signedInFirst = io->isSignedIn();
        states.receiver()(r);
    });
    ASSERT_TRUE(states.waitFor(eImLoginState, 1));
    ASSERT_EQ(states.records().front()->value, 0);
    EXPECT_TRUE(signedInFirst.load());
    becomeUser(std::dynamic_pointer_cast<_YnUserLogin>(states.records().front()));

    m_mgr.initUser(10001);
    EXPECT_EQ(m_mgr.signIn().userId.load(), 10001);
    EXPECT_EQ(m_mgr.signIn().pendingLists.load(), 2);  // the group list and the teachers; no inviter
    EXPECT_EQ(requests->calls,
              (std::vector<std::string>{"getGroup unread", "getOnline", "getFriendGroups", "getFriends -2"}));
    for (int id : {-1, -2, -3}) EXPECT_TRUE(m_mgr.getFriendGroup(id)) << id;
    EXPECT_FALSE(m_mgr.getFriendGroup(-4));
    EXPECT_TRUE(m_mgr.lookupContact(10001));
    // Again for the same user: nothing more.
    m_mgr.initUser(10001);
    EXPECT_EQ(requests->calls.size(), 4u);

    m_mgr.logout();
    EXPECT_FALSE(io->isSignedIn());
    EXPECT_EQ(m_mgr.signIn().userId.load(), 0);
}

namespace {

// Troop 301 with three members: alice (the signed-in user, member 301001),
// her fellow 10004 (member 301004) and the owner 10002 (member 301002).
struct OneTroop : IYnImTroopCache
{
    OneTroop()
    {
        troop->id = 301;
        for (auto ids :
             {std::make_pair(301001, 10001), std::make_pair(301004, 10004), std::make_pair(301002, 10002)}) {
            auto m = std::make_shared<_IMTroopMember>();
            m->id = ids.first;
            m->userId = ids.second;
            m->groupId = 301;
            members.push_back(m);
        }
    }
    SharedIMTroopPtr getTroop(int id) override { return id == 301 ? troop : nullptr; }
    SharedIMTroopMemberPtr getTroopMember(int troopId, int userId) override
    {
        for (const auto& m : members)
            if (troopId == 301 && m->userId == userId) return m;
        return nullptr;
    }
    int getTroopMemberUserId(int troopId, int memberId) override
    {
        for (const auto& m : members)
            if (troopId == 301 && m->id == memberId) return m->userId;
        return 0;
    }
    int getTroopStatus(int id) override { return id == 301 ? troop->status : -1; }
    void markTroopLeft(const SharedIMTroopPtr& t) override { t->status = 1; }
    void removeInvalidSessions() override {}
    SharedIMTroopPtr troop = std::make_shared<_IMTroop>();
    std::vector<SharedIMTroopMemberPtr> members;
};

// The chat window as the troop operations reach it.
struct TroopChatForm : FakeChatForm
{
    std::vector<std::string> calls;
    std::vector<std::wstring> notices;
    void setValue(int key, const CYnValue& v) override
    {
        if (key == CYnImMgr::kChatNoticeKey) notices.push_back(v.toWString());
    }
    bool isFormVisible() override { return true; }
    void refreshDialogPage(int, const SharedIYnDialogPtr&) override { calls.push_back("refresh"); }
    void updateTroopMember(const SharedIMTroopMemberPtr& m) override
    {
        calls.push_back("update " + std::to_string(m ? m->userId : 0));
    }
    void removeTroopMember(int troopId, int userId) override
    {
        calls.push_back("remove " + std::to_string(troopId) + " " + std::to_string(userId));
    }
    void closeTroopDialog(int troopId) override { calls.push_back("close " + std::to_string(troopId)); }
};

}  // namespace

// A refusal is no success: each troop operation acts only on status 0, and
// a refusal (that no window of its own shows) is told to the user once.
TEST_F(ImMgr, TroopOperationsActOnlyWhenAccepted)
{
    struct Case
    {
        int operation;
        int status;
        bool self;  // the target is the signed-in user
        std::vector<std::string> chat;
        int troopStatus;
        const wchar_t* notice;  // the start of the one notice, or none
    } cases[] = {
        // Dissolving the troop.
        {2, 0, true, {"close 301"}, 1, nullptr},
        {2, 5, true, {}, 0, L"解散群失败"},
        // Adding a member.
        {3, 0, false, {"update 10004"}, 0, nullptr},
        {3, 5, false, {}, 0, nullptr},  // the picker and the wizard show it
        // Removing a member, another one or oneself.
        {4, 0, false, {"remove 301 10004"}, 0, nullptr},
        {4, 5, false, {}, 0, L"请出群失败"},
        {4, 0, true, {"remove 301 10001", "close 301"}, 1, nullptr},
        {4, 5, true, {}, 0, L"退出群失败"},
        // Changing the troop (its card shows a refusal).
        {5, 0, false, {"refresh"}, 0, nullptr},
        {5, 5, false, {}, 0, nullptr},
        // Changing a member.
        {6, 0, false, {"update 10004"}, 0, nullptr},
        {6, 5, false, {}, 0, L"设置失败"},
        {6, 5, true, {}, 0, L"设置失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("operation " + std::to_string(c.operation) + " status " + std::to_string(c.status) +
                     (c.self ? " self" : " other"));
        auto troops = std::make_shared<OneTroop>();
        m_mgr.setTroopCache(troops);
        TroopChatForm chat;
        registerForm(eIdChat, &chat);
        auto record = std::make_shared<_IMIOTroopHandle>();
        record->troopId = 301;
        record->operation = c.operation;
        record->status = c.status;
        if (c.status != 0) record->message = L"没有权限";
        const int target = c.self ? 10001 : 10004;
        const int memberId = c.self ? 301001 : 301004;
        record->userIds = std::make_shared<std::vector<int>>(1, c.operation == 3 ? target : memberId);
        if (c.operation == 6) record->forbid = 1;
        m_mgr.onTroopOperation(record);
        EXPECT_EQ(chat.calls, c.chat);
        EXPECT_EQ(troops->troop->status, c.troopStatus);
        if (c.notice) {
            ASSERT_EQ(chat.notices.size(), 1u);
            EXPECT_EQ(chat.notices[0].rfind(c.notice, 0), 0u);
            EXPECT_NE(chat.notices[0].find(L"没有权限"), std::wstring::npos);
        } else {
            EXPECT_TRUE(chat.notices.empty());
        }
        unregisterForm(eIdChat);
    }
    // Without a chat window shown the main window tells it.
    FakeMainForm main;
    registerForm(eIdMain, &main);
    auto refused = std::make_shared<_IMIOTroopHandle>();
    refused->troopId = 301;
    refused->operation = 2;
    refused->status = 7;
    m_mgr.onTroopOperation(refused);
    ASSERT_EQ(main.values.size(), 1u);
    EXPECT_EQ(main.values[0].first, CYnImMgr::kMainNoticeKey);
    EXPECT_EQ(main.values[0].second, L"解散群失败，错误码：7");
}

// The sign-in's first replies reach the manager, not the login presenter:
// the channel is bound to the manager before the troop list and presence
// requests go out, and a reply that comes at once finds it.
TEST_F(ImMgrSignIn, TheFirstRepliesReachTheManager)
{
    auto io = std::make_shared<CYnImIoImpl>();
    // Requests whose replies come before the request call returns.
    struct FastReplies : RecordingRequests
    {
        CYnImIoImpl* io = nullptr;
        void getGroup(bool unread) override
        {
            RecordingRequests::getGroup(unread);
            auto troops = std::make_shared<_IMIOTroop>();
            troops->head = std::make_shared<_IMTroopHead>();
            io->notify(troops);
        }
        void getAllOnlineGroupMembers() override
        {
            RecordingRequests::getAllOnlineGroupMembers();
            auto online = std::make_shared<_YnImIoFriendStatus>();
            online->online = 1;
            online->userIds = {10002};
            io->notify(online);
        }
    };
    auto requests = std::make_shared<FastReplies>();
    requests->io = io.get();
    io->setRequests(requests);
    connect(io);
    imtest::Collector atLogin, atManager;
    m_mgr.setObserver(atManager.receiver());
    m_mgr.login(L"alice", L"liveclass-demo", atLogin.receiver());
    ASSERT_TRUE(atLogin.waitFor(eImLoginState, 1));
    auto login = std::dynamic_pointer_cast<_YnUserLogin>(atLogin.records().front());
    ASSERT_TRUE(login);
    becomeUser(login);

    m_mgr.initUser(10001);
    EXPECT_TRUE(atManager.waitFor(eImTroops, 1));
    EXPECT_TRUE(atManager.waitFor(eImFriendStatus, 1));
    EXPECT_TRUE(atLogin.ofType(eImTroops).empty());
    EXPECT_TRUE(atLogin.ofType(eImFriendStatus).empty());

    m_mgr.logout();
}

// A page of texts that comes while the user signs out (the manager has let
// the user go, the channel not yet: a quit under way) is not stored, so none
// of it is confirmed: the service keeps it for the next sign-in.
TEST_F(ImMgrSignIn, TextsThatComeWhileSigningOutAreLeftWithTheService)
{
    const int port = m_service.port();
    textFromBobWaits("sent before alice signs in");
    if (HasFatalFailure()) return;
    // The unread counts never come: nothing fetches bob's text but the test.
    imtest::http(port, "POST", "/_test/im/ack",
                 QJsonDocument(QJsonObject{{"event", "getUnread"}, {"user", 10001}, {"silent", true}}).toJson());
    auto io = std::make_shared<CYnImIoImpl>();
    imtest::Collector atManager;
    aliceSignsIn(io, atManager);
    if (HasFatalFailure()) return;
    m_mgr.clear();  // the first step of a sign-out

    io->getMessages(false, 10002, 0);
    ASSERT_TRUE(atManager.waitFor(eImMessages, 1));
    ASSERT_TRUE(CYnDbWriteBackMgr::instance().flush(std::chrono::seconds(20)));
    // Anything the page confirmed went out before this, on the same link.
    const int asked = imtest::countEvents(port, 10001, "getMessages");
    io->getMessages(false, 10003, 0);
    ASSERT_TRUE(lctest::pumpUntil([&] { return imtest::countEvents(port, 10001, "getMessages") > asked; }));
    EXPECT_EQ(imtest::countEvents(port, 10001, "confirmMessages"), 0);
    EXPECT_EQ(io->confirmedMessageId(10002, eImConversationPrivate), 0);

    m_mgr.logout();
}

// A sign-out while the link is down and requests wait for the next sign-in,
// after a page's reply took the contact lock under the channel's: the
// requests are answered, once each, as ones that got no reply, and the
// sign-out answers them outside the contact lock.
TEST_F(ImMgrSignIn, ASignOutAnswersTheRequestsThatWaitForTheLink)
{
    const int port = m_service.port();
    textFromBobWaits("waiting for alice");
    if (HasFatalFailure()) return;
    auto io = std::make_shared<CYnImIoImpl>();
    imtest::Collector atManager;
    aliceSignsIn(io, atManager);
    if (HasFatalFailure()) return;
    // Bob's text came in a page whose reply took the contact lock under the
    // channel's.
    ASSERT_TRUE(atManager.waitFor(eImMessages, 1));

    imtest::http(port, "POST", "/_test/im/hold?user=10001");
    imtest::http(port, "POST", "/_test/im/drop?user=10001");
    ASSERT_TRUE(lctest::pumpUntil([&] { return !io->isSignedIn(); }));
    std::atomic<int> answers{0};
    std::atomic<bool> ok{true};
    io->getHistory(false, 10002, 0, 15, [&](const CYnImIoImpl::HistoryPage& page) {
        ok = page.ok;
        ++answers;
    });
    EXPECT_EQ(answers.load(), 0) << "it waits for the sign-in";
    // Its answer is read under the channel's lock.
    io->getMessages(false, 10002, 0);

    m_mgr.logout();
    EXPECT_TRUE(lctest::pumpUntil([&] { return answers.load() >= 1; }));
    lctest::pumpFor(100);
    EXPECT_EQ(answers.load(), 1);
    EXPECT_FALSE(ok.load());
    imtest::http(port, "POST", "/_test/im/release?user=10001");
}

// The unread counts name a troop whose list has not come yet, and the troop
// list is handled on the UI thread at that very moment: the troop's waiting
// messages are fetched all the same, once.
TEST_F(ImMgrSignIn, ATroopListHandledWhileTheUnreadCountsAreMissesNoTroop)
{
    auto io = std::make_shared<CYnImIoImpl>();
    connect(io);
    imtest::Collector states;
    m_mgr.login(L"alice", L"liveclass-demo", states.receiver());
    ASSERT_TRUE(states.waitFor(eImLoginState, 1));
    ASSERT_EQ(states.records().front()->value, 0);
    becomeUser(std::dynamic_pointer_cast<_YnUserLogin>(states.records().front()));
    ASSERT_FALSE(m_mgr.getTroop(301));
    const int port = m_service.port();
    auto troopFetches = [&] {
        int n = 0;
        for (const auto& e : imtest::events(port, 10001)) {
            const QJsonObject o = e.toObject();
            const QJsonObject args = o["args"].toObject();
            n += o["event"].toString() == "getMessages" && args["type"].toString() == "G" &&
                 args["destId"].toInt() == 301;
        }
        return n;
    };

    // The moment the troop is set aside as unknown, its list comes on the UI
    // thread; the IO step goes on once that is done.
    std::mutex handledLock;
    std::condition_variable handled;
    bool listHandled = false;
    m_mgr.setUnreadTroopsObserver([&] {
        auto list = std::make_shared<_IMIOTroop>();
        list->head = std::make_shared<_IMTroopHead>();
        list->head->version = L"0";
        auto troop = std::make_shared<_IMTroop>();
        troop->id = 301;
        troop->name = L"T";
        list->head->troops.push_back(troop);
        QMetaObject::invokeMethod(qApp, [&, list] {
            m_mgr.onNotify(list, nullptr);
            std::lock_guard<std::mutex> guard(handledLock);
            listHandled = true;
            handled.notify_all();
        });
        std::unique_lock<std::mutex> guard(handledLock);
        handled.wait_for(guard, std::chrono::seconds(10), [&] { return listHandled; });
    });
    auto unread = std::make_shared<_YnImIoUnreadMessage>();
    unread->troopUnread.emplace_back(301, 2);
    std::thread ioThread([&] { m_mgr.onIoNotify(unread); });
    ASSERT_TRUE(lctest::pumpUntil(
        [&] {
            std::lock_guard<std::mutex> guard(handledLock);
            return listHandled;
        },
        15000));
    ioThread.join();
    m_mgr.setUnreadTroopsObserver(nullptr);
    EXPECT_TRUE(m_mgr.getTroop(301));
    ASSERT_TRUE(lctest::pumpUntil([&] { return troopFetches() >= 1; }, 15000))
        << "the troop's messages are fetched";
    lctest::pumpFor(300);
    EXPECT_EQ(troopFetches(), 1);
    m_mgr.logout();
}

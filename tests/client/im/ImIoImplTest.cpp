// The messaging channel's connection and sign-in against the stand-in
// service, and the readers of socket.io values.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "ServiceProcess.h"
#include "TestEnv.h"
#include "YnImIoImpl.h"
#include "mycpp/datetime.h"

namespace {

TEST(SioValues, ConversionsFollowTheValueKind)
{
    using namespace sio;
    // The second argument is the fallback for a value that cannot be converted: -5 and "fb" here,
    // while the 64-bit reader is called without one and gives 0. Null pointers, doubles, null
    // messages and objects take the fallback; a bool has a number but no text. Text that does not
    // start with digits reads as 0, not as the fallback. The 32-bit reader keeps the low half of a
    // wider value, so 0x100000005 gives 5 and 9223372036854775807, whose low 32 bits are all ones,
    // gives -1.
    const struct
    {
        message::ptr value;
        int asInt;
        long long asInt64;
        const char* asString;
    } cases[] = {
        {nullptr, -5, 0, "fb"},
        {int_message::create(42), 42, 42, "42"},
        {int_message::create(0x100000005LL), 5, 0x100000005LL, "4294967301"},
        {string_message::create("12abc"), 12, 12, "12abc"},
        {string_message::create("abc"), 0, 0, "abc"},
        {string_message::create("9223372036854775807"), -1, 9223372036854775807LL, "9223372036854775807"},
        {bool_message::create(true), 1, 1, "fb"},
        {bool_message::create(false), 0, 0, "fb"},
        {double_message::create(3.5), -5, 0, "fb"},
        {null_message::create(), -5, 0, "fb"},
        {object_message::create(), -5, 0, "fb"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sioMessageToInt(c.value, -5), c.asInt) << c.asString;
        EXPECT_EQ(sioMessageToInt64(c.value), c.asInt64) << c.asString;
        EXPECT_EQ(sioMessageToString(c.value, "fb"), c.asString);
    }
}

// Records delivered by a channel, from its network thread.
class Inbox
{
public:
    // The returned function holds a bare pointer to this inbox, so the inbox must outlive the
    // channel. The tests declare the inbox first, which destroys the channel before it.
    CYnImIoImpl::Callback callback()
    {
        return [this](const std::shared_ptr<_YnBase>& r) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_records.push_back(r);
        };
    }
    // Hands out a copy, so a test can index and iterate without the lock while the network thread
    // goes on appending.
    std::vector<std::shared_ptr<_YnBase>> records()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_records;
    }
    size_t size() { return records().size(); }
    // Takes the number of records already seen, which is also the index of the next one: 0 waits
    // for the first record. Records are never removed, so the index stays valid after the wait. A
    // timeout gives null, which callers must check before reading the record.
    std::shared_ptr<_YnBase> waitForNext(size_t seen, int ms = 10000)
    {
        if (!lctest::pumpUntil([&] { return size() > seen; }, ms)) return nullptr;
        return records()[seen];
    }

private:
    std::mutex m_lock;
    std::vector<std::shared_ptr<_YnBase>> m_records;
};

class ImIoImplTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_service = new lctest::ServiceProcess(); }
    static void TearDownTestSuite()
    {
        delete s_service;
        s_service = nullptr;
    }
    // A fatal failure here makes gtest skip the test body, so no test runs against a service that
    // did not start.
    void SetUp() override { ASSERT_TRUE(s_service->isRunning()) << s_service->errorString().toStdString(); }

    // A channel as the IM manager prepares it for a sign-in.
    std::unique_ptr<CYnImIoImpl> signIn(Inbox& inbox, const std::wstring& user, const std::wstring& password,
                                        bool force = true)
    {
        auto io = std::make_unique<CYnImIoImpl>();
        const std::wstring url = s_service->httpUrl().toStdWString();
        io->resetClient(url);
        // The callback is in place before connect(), so that even the earliest record reaches the
        // inbox.
        io->setCallback(inbox.callback());
        io->setConnection(url, L"LiveClass/3.0 (Linux; test) DeroVovero/3.2");
        io->setCredentials(user, password);
        io->closeClient();
        io->setForce(force);
        io->connect();
        // The sign-in is still under way at this point; its outcome arrives as a record in the
        // inbox.
        return io;
    }

    static lctest::ServiceProcess* s_service;
};

lctest::ServiceProcess* ImIoImplTest::s_service = nullptr;

TEST_F(ImIoImplTest, SignInDeliversTheUserRecord)
{
    Inbox inbox;
    auto io = signIn(inbox, L"bob", L"bob-teacher");
    auto record = inbox.waitForNext(0);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->type, 1);
    EXPECT_EQ(record->value, 0);
    auto user = std::dynamic_pointer_cast<_YnUserLogin>(record);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->id, 10002);
    EXPECT_EQ(user->username, L"bob");
    EXPECT_EQ(user->name, L"Bob Li");
    EXPECT_EQ(user->nickname, L"小波");
    EXPECT_EQ(user->gender, 1);
    EXPECT_EQ(user->roleId, 8);
    EXPECT_EQ(user->roleFlags, 0x200u) << "teacher";
    EXPECT_EQ(user->signature, L"Teacher of the demo course");
    EXPECT_EQ(user->sessionToken.size(), 32u);
    EXPECT_FALSE(user->qcloudSign.empty());
    EXPECT_NE(user->avatarUrl.find(L"/img/avatar/10002.png"), std::wstring::npos);
    EXPECT_EQ(user->registerDate, mycpp::datetime(1451606400).toYmdString());
    // Waits for the state instead of checking it once, so the test does not depend on the flag
    // being set before the record arrives.
    EXPECT_TRUE(lctest::pumpUntil([&] { return io->isSignedIn(); }));
    io->disconnect(false);
}

TEST_F(ImIoImplTest, RefusalsCarryTheServiceTextAndCodeStatusPlusFifteen)
{
    for (const auto& creds : std::vector<std::pair<std::wstring, std::wstring>>{
             {L"alice", L"wrong"}, {L"nobody", L"liveclass-demo"}, {L"alice", L""}}) {
        // A fresh inbox for each attempt makes index 0 this attempt's own answer.
        Inbox inbox;
        auto io = signIn(inbox, creds.first, creds.second);
        auto record = inbox.waitForNext(0);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->type, 1);
        // The service's status is shifted by 15, so status 1 arrives as 16 and cannot be mistaken
        // for the 0 of an accepted sign-in.
        EXPECT_EQ(record->value, 16);
        EXPECT_EQ(record->text, L"用户名或密码错误");
        // A refusal is a plain record; only an accepted sign-in brings the user record.
        EXPECT_EQ(std::dynamic_pointer_cast<_YnUserLogin>(record), nullptr);
        EXPECT_FALSE(io->isSignedIn());
        io->disconnect(false);
    }
}

TEST_F(ImIoImplTest, OnlyAForcedSignInPushesAnotherSessionOut)
{
    Inbox first;
    // This session stays connected until the end of the test, since the next attempt needs a live
    // one to collide with.
    auto a = signIn(first, L"carol", L"carol-student");
    ASSERT_TRUE(first.waitForNext(0));
    ASSERT_EQ(first.records()[0]->value, 0);

    Inbox second;
    auto b = signIn(second, L"carol", L"carol-student", false);
    auto refused = second.waitForNext(0);
    ASSERT_TRUE(refused);
    // Status 2 plus 15, a different refusal from the 16 given for bad credentials.
    EXPECT_EQ(refused->value, 17) << "without force the key is absent, and the service refuses";

    Inbox third;
    auto c = signIn(third, L"carol", L"carol-student", true);
    auto accepted = third.waitForNext(0);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->value, 0);
    for (auto* io : {a.get(), b.get(), c.get()}) io->disconnect(false);
}

TEST_F(ImIoImplTest, DisconnectReportsOnceAndAnEmptyCallbackHearsNothing)
{
    CYnImIoImpl idle;
    idle.disconnect(true);  // no client yet: nothing happens
    EXPECT_FALSE(idle.isDeliverEnabled());

    Inbox inbox;
    auto io = signIn(inbox, L"alice", L"liveclass-demo");
    ASSERT_TRUE(inbox.waitForNext(0));
    const size_t seen = inbox.size();
    io->disconnect(true);
    // Checked without pumping first: the record has to be delivered before disconnect() returns.
    ASSERT_EQ(inbox.size(), seen + 1);
    EXPECT_EQ(inbox.records()[seen]->value, 14);
    EXPECT_FALSE(io->isDeliverEnabled());
    EXPECT_FALSE(io->isSignedIn());
    io->disconnect(true);
    EXPECT_EQ(inbox.size(), seen + 1) << "a second disconnect delivers nothing";

    // Delivery follows the callback: connect() enables it again, but an
    // empty callback still receives nothing.
    io->setCallback(nullptr);
    io->connect();
    EXPECT_TRUE(io->isDeliverEnabled());
    // Leaves a second for the new connection to produce records, so that the unchanged count below
    // means something.
    lctest::pumpFor(1000);
    EXPECT_EQ(inbox.size(), seen + 1);
    io->disconnect(true);
}

TEST_F(ImIoImplTest, ReplacedClientIsReleasedLaterOnTheUiThread)
{
    CYnImIoImpl io;
    const std::wstring url = s_service->httpUrl().toStdWString();
    io.resetClient(url);
    // Weak pointers watch the clients without keeping them alive; a shared pointer held here would
    // stop the release the test waits for.
    std::weak_ptr<sio::client> first = io.client();
    io.resetClient(url);
    std::weak_ptr<sio::client> second = io.client();
    // Nothing has been pumped since the replacement, so a deferred release cannot have run yet.
    EXPECT_FALSE(first.expired()) << "not released within the call that replaced it";
    EXPECT_NE(first.lock(), second.lock());
    // Pumping lets the deferred release run. The second client must survive it, because the
    // channel still uses that one.
    EXPECT_TRUE(lctest::pumpUntil([&] { return first.expired(); }, 5000));
    EXPECT_FALSE(second.expired());
}

}  // namespace

// The IM SDK stand-in: the login checks the user signature that the class
// service issues (made here by the service's own module), every request is
// answered once on the SDK's thread, pushes are refused without a login, and
// nothing it writes carries the signature.
#include <gtest/gtest.h>
#include <imcore/tim.h>
#include <imcore/tim_test.h>
#include <pthread.h>
#include <sys/stat.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

#include "TestEnv.h"

using namespace imcore;

namespace {

// A signature from service/lib/usersig.js, as the service's sign-in makes it.
std::string serviceSig(const QString& identifier, const QString& ttl = QString(),
                       const QString& appId = QString(), const QString& key = QString())
{
    // The module runs as a program and prints the signature. Arguments are positional, so an empty
    // ttl or appId is still passed to hold its place. The key variable is set only when a key is
    // given; otherwise the inherited environment decides. A timeout yields an empty string.
    QProcess node;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!key.isEmpty()) env.insert("LC_USERSIG_KEY", key);
    node.setProcessEnvironment(env);
    node.start("node", {lctest::sourceDir() + "/service/lib/usersig.js", identifier, ttl, appId});
    if (!node.waitForFinished(20000)) return std::string();
    return node.readAllStandardOutput().trimmed().toStdString();
}

uint64_t thisThread()
{
    return static_cast<uint64_t>(pthread_self());
}

// Collects the answers to one or more requests. codes and threads grow together, one entry per
// answer, while replies grows only on a successful stream request. Their indexes therefore differ
// once a request has failed: after one refusal and two successes, codes[1] belongs to replies[0].
class Answers : public TIMCallBack, public TIMValueCallBack<TIMStreamRsp&>
{
public:
    void OnSuccess() override { add(0); }
    void OnSuccess(TIMStreamRsp& rsp) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The reply is stored under the same lock as its code, so a waiter that sees n codes also
        // sees the replies that came with them.
        replies.push_back(rsp);
        codes.push_back(0);
        threads.push_back(thisThread());
        m_changed.notify_all();
    }
    void OnError(int code, const std::string&) override { add(code); }

    // n is the total since this object was made, not the number of new answers, because nothing is
    // ever cleared. A second request on the same object needs wait(2).
    bool wait(size_t n, int ms = 5000)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return codes.size() >= n; });
    }
    size_t count()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return codes.size();
    }

    std::vector<int> codes;
    std::vector<uint64_t> threads;
    std::vector<TIMStreamRsp> replies;

private:
    // Under the lock, wake included: the waiter may destroy this at once.
    void add(int code)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        codes.push_back(code);
        threads.push_back(thisThread());
        m_changed.notify_all();
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
};

// app_id_at_3rd is the application number as text. login() derives it from the same number it
// passes to Login(), so the two agree.
TIMUser userOf(const std::string& id, const std::string& appId = "1400000001")
{
    TIMUser u;
    u.account_type = "20001";
    u.app_id_at_3rd = appId;
    u.identifier = id;
    u.stiny_id = "0";
    return u;
}

// The managers are process-wide singletons, so the state is reset both before and after each test.
// Logs go to a folder of the test's own, and the path and level are put back in TearDown() before
// that folder disappears.
class Tim : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::reset();
        TIMManager::get().set_path(m_logs.path().toStdString());
        TIMManager::get().set_log_level(3);
        TIMManager::get().Init();
    }
    void TearDown() override
    {
        test::reset();
        TIMManager::get().set_path(std::string());
        TIMManager::get().set_log_level(1);
    }

    // Logs in synchronously and returns the code. Each use also checks that exactly one answer
    // came, and that it came on the SDK's callback thread, not on the caller's.
    int login(const std::string& id, const std::string& sig, int appId = 1400000001)
    {
        Answers a;
        TIMManager::get().Login(appId, userOf(id, std::to_string(appId)), sig, &a);
        EXPECT_TRUE(a.wait(1));
        // The result is ignored on purpose: timing out is the good outcome. These 50 ms give a
        // wrong second answer time to show up in the count below.
        a.wait(2, 50);
        EXPECT_EQ(1u, a.count());
        EXPECT_NE(thisThread(), a.threads.at(0));
        EXPECT_EQ(test::callbackThread(), a.threads.at(0));
        return a.codes.at(0);
    }

    // Joins the text of the files in the log folder and, on the way, checks that each can be read
    // and written by its owner only.
    QString logText()
    {
        QString all;
        for (const QString& f : QDir(m_logs.path()).entryList(QDir::Files)) {
            all += QString::fromUtf8(lctest::readFile(m_logs.path() + "/" + f));
            struct stat st;
            if (::stat((m_logs.path() + "/" + f).toUtf8().constData(), &st) == 0) {
                EXPECT_EQ(0600u, st.st_mode & 0777);
            }
        }
        return all;
    }

    QTemporaryDir m_logs;
};

}  // namespace

TEST_F(Tim, LoginChecksTheServicesSignature)
{
    const std::string good = serviceSig("10001");
    ASSERT_FALSE(good.empty()) << "node service/lib/usersig.js gave nothing";
    // One character changed in the middle of the MAC, and of the payload.
    std::string altered = good;
    // The dot separates the payload from the MAC, so ten characters further lies well inside the
    // 43 characters of the MAC. Swapping 'A' for 'B', or anything else for 'A', guarantees a real
    // change.
    const size_t macAt = good.find('.') + 10;
    altered[macAt] = altered[macAt] == 'A' ? 'B' : 'A';
    std::string alteredPayload = good;
    alteredPayload[2] = alteredPayload[2] == 'A' ? 'B' : 'A';
    // The same bytes written with the unused low bits of the last character
    // set: not the signature's text.
    // (A 32-byte MAC is 43 characters: the last one carries two unused bits.)
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string padded = good;
    // 43 characters carry 258 bits for 256 bits of MAC, so in the canonical text the last
    // character's index is a multiple of four. Flipping its lowest bit turns 'E' (4) into 'F' (5),
    // which a lenient decoder would read as the same bytes.
    padded.back() = alphabet[alphabet.find(padded.back()) ^ 1];
    struct Case
    {
        const char* name;
        std::string sig;
        int code;
    };
    // Each row is tried as user 10001 of application 1400000001, so every signature made for
    // something else must be refused with its own code. A ttl of -10 gives a signature that has
    // already run out.
    const Case cases[] = {
        {"another identifier", serviceSig("10002"), TIM_ERR_SIG_IDENTIFIER},
        {"another application", serviceSig("10001", "", "1400000002"), TIM_ERR_SIG_APP_ID},
        {"expired", serviceSig("10001", "-10"), TIM_ERR_SIG_EXPIRED},
        {"signature altered", altered, TIM_ERR_SIG_ALTERED},
        {"payload altered", alteredPayload, TIM_ERR_SIG_ALTERED},
        {"another key", serviceSig("10001", "", "", "not-the-shared-key"), TIM_ERR_SIG_ALTERED},
        {"empty", "", TIM_ERR_SIG_EMPTY},
        {"no signature at all", "abc", TIM_ERR_SIG_MALFORMED},
        {"not the canonical text", padded, TIM_ERR_SIG_MALFORMED},
        {"too long", std::string(5000, 'a') + "." + "b", TIM_ERR_SIG_MALFORMED},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.code, login("10001", c.sig)) << c.name;
        // A refused login must not leave a user behind, or the next row would start from a
        // logged-in state.
        EXPECT_EQ("", TIMManager::get().GetLoginUser()) << c.name;
    }
    EXPECT_EQ(TIM_OK, login("10001", good));
    EXPECT_EQ("10001", TIMManager::get().GetLoginUser());
    // The verifier is also called directly, with the current time, to show that it accepts the
    // same signature outside a login.
    EXPECT_EQ(TIM_OK, test::verifyUserSig(good, "10001", 1400000001, std::time(nullptr)));

    // Neither the log nor the call record carries a signature.
    const QString log = logText();
    EXPECT_TRUE(log.contains("login refused")) << log.toStdString();
    for (const auto& c : cases) {
        // Short signatures are skipped because the search would prove nothing: an empty string is
        // found in every text, and "abc" could turn up by chance.
        if (c.sig.size() > 8) {
            EXPECT_FALSE(log.contains(QString::fromStdString(c.sig))) << c.name;
        }
    }
    EXPECT_FALSE(log.contains(QString::fromStdString(good)));
    for (const auto& call : test::calls()) EXPECT_EQ(std::string::npos, call.find(good)) << call;
}

TEST_F(Tim, LoginNeedsInitAndOneUserAtATime)
{
    // Undoes the Init() of SetUp(), so that the first login meets a manager that is not
    // initialised. Even then the request must be answered through the callback.
    test::reset();
    EXPECT_EQ(TIM_ERR_NOT_INITIALISED, login("10001", serviceSig("10001")));
    TIMManager::get().Init();
    // The signature is made for the same empty identifier, so the refusal is expected for the
    // argument and not for a mismatch.
    EXPECT_EQ(TIM_ERR_INVALID_ARGUMENT, login("", serviceSig("")));
    EXPECT_EQ(TIM_OK, login("10001", serviceSig("10001")));
    EXPECT_EQ(TIM_OK, login("10001", serviceSig("10001")));  // the same user again
    EXPECT_EQ(TIM_ERR_OTHER_USER_LOGGED_IN, login("10002", serviceSig("10002")));

    Answers out;
    TIMManager::get().Logout(&out);
    ASSERT_TRUE(out.wait(1));
    EXPECT_EQ(0, out.codes[0]);
    EXPECT_EQ("", TIMManager::get().GetLoginUser());
    // Nobody is logged in any more. The answer goes to the same object, hence the wait for two and
    // the look at codes[1].
    TIMManager::get().Logout(&out);
    ASSERT_TRUE(out.wait(2));
    EXPECT_EQ(TIM_ERR_NOT_LOGGED_IN, out.codes[1]);

    // The scripted code replaces the result of one login only: the first attempt below gets 6999
    // and the second goes through as usual.
    test::setResult("Login", 6999, 1);
    EXPECT_EQ(6999, login("10001", serviceSig("10001")));
    EXPECT_EQ(TIM_OK, login("10001", serviceSig("10001")));
}

TEST_F(Tim, PushesNeedALoginAndStopsNeedAKnownChannel)
{
    TIMRoomInfo room;
    room.relation_id = 1000123;
    room.room_id = 77;
    TIMStreamParam param;
    param.encode = 6;
    param.sdk_type = 1;
    param.channel_name = "数学课";
    param.channel_describe = "数学课";

    Answers a;
    TIMIntManager::get().RequestMultiVideoStreamerStart(room, param, &a);
    // This refusal takes codes[0] but adds no reply, so the two starts below fill codes[1] and
    // codes[2] and replies[0] and replies[1].
    ASSERT_TRUE(a.wait(1));
    EXPECT_EQ(TIM_ERR_NOT_LOGGED_IN, a.codes[0]);

    ASSERT_EQ(TIM_OK, login("10001", serviceSig("10001")));
    TIMIntManager::get().RequestMultiVideoStreamerStart(room, param, &a);
    TIMIntManager::get().RequestMultiVideoStreamerStart(room, param, &a);
    ASSERT_TRUE(a.wait(3));
    ASSERT_EQ(2u, a.replies.size());
    // Refers to an element inside a.replies. The scripted start further down appends to that
    // vector and may move its elements, so r must not be used after that point.
    const TIMStreamRsp& r = a.replies[0];
    EXPECT_NE(0u, r.channel_id);
    EXPECT_NE(r.channel_id, a.replies[1].channel_id);
    ASSERT_EQ(3u, r.urls.size());
    EXPECT_EQ(std::vector<int>({1, 5, 9}),
              std::vector<int>({r.urls[0].encode_type, r.urls[1].encode_type, r.urls[2].encode_type}));
    for (const auto& u : r.urls) {
        EXPECT_NE(std::string::npos, u.url.find("://127.0.0.1/live/" + std::to_string(r.channel_id)))
            << u.url;
        EXPECT_NE(std::string::npos, u.url.find("token=")) << u.url;
    }
    // Compares the URLs from "token=" onwards, since the channel number before it differs anyway.
    // Two pushes of the same room must not share a token.
    EXPECT_NE(r.urls[0].url.substr(r.urls[0].url.find("token=")),
              a.replies[1].urls[0].url.substr(a.replies[1].urls[0].url.find("token=")));

    // A stop is expected to work from the channel number alone, without a name.
    param.channel_name.clear();
    Answers stops;
    TIMIntManager::get().RequestMultiVideoStreamerStop(room, param, {r.channel_id}, &stops);
    TIMIntManager::get().RequestMultiVideoStreamerStop(room, param, {r.channel_id}, &stops);
    TIMIntManager::get().RequestMultiVideoStreamerStop(room, param, {0}, &stops);
    ASSERT_TRUE(stops.wait(3));
    // The first stop ends the channel, so repeating it finds nothing to stop, and 0 is not a
    // running channel either. The second push was not named and must still be running.
    EXPECT_EQ(std::vector<int>({0, TIM_ERR_UNKNOWN_CHANNEL, TIM_ERR_UNKNOWN_CHANNEL}), stops.codes);
    EXPECT_EQ(std::vector<uint64_t>({a.replies[1].channel_id}), test::runningChannels());

    TIMStreamRsp scripted;
    scripted.channel_id = 42;
    scripted.tape_task_id = 7;
    scripted.urls = {{2, "http://127.0.0.1/x.flv", 3}};
    // Replaces the generated reply, so the ids 42 and 7 must come back unchanged.
    test::setPushReply(scripted);
    param.channel_name = "x";
    TIMIntManager::get().RequestMultiVideoStreamerStart(room, param, &a);
    ASSERT_TRUE(a.wait(4));
    EXPECT_EQ(42u, a.replies.back().channel_id);
    EXPECT_EQ(7u, a.replies.back().tape_task_id);

    const auto calls = test::calls();
    bool sawStart = false;
    // find() == 0 asks for the text at the very start of the record, which pins the order and the
    // values of the fields but leaves open what follows the name.
    for (const auto& c : calls)
        if (c.find("StreamStart relation=1000123 room=77 encode=6 sdk=1 name=数学课") == 0) sawStart = true;
    EXPECT_TRUE(sawStart);
}

TEST_F(Tim, UninitDropsWhatIsPendingWithoutCallingIt)
{
    // Keeps the login pending for two seconds, far longer than the test takes to reach Uninit(),
    // so the answer is certain to be still outstanding then.
    test::setDelay("Login", 2000);
    Answers a;
    TIMManager::get().Login(1400000001, userOf("10001"), serviceSig("10001"), &a);
    TIMManager::get().Uninit();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(0u, a.count());
    EXPECT_EQ("", TIMManager::get().GetLoginUser());
    // A thread id of 0 shows that the callback thread has ended and not merely gone idle.
    EXPECT_EQ(0u, test::callbackThread());
}

// The SDK shut down from one of its own callbacks (on a refused login): the
// next session's requests are still answered, once each.
TEST_F(Tim, UninitFromACallbackLeavesTheNextSessionAnswered)
{
    struct UninitOnError : Answers
    {
        void OnError(int code, const std::string& message) override
        {
            // The order matters. Uninit() runs first, on the callback thread, and only then is the
            // answer recorded. When wait(1) returns, the shutdown is over and the Init() below
            // cannot overlap with it.
            TIMManager::get().Uninit();
            Answers::OnError(code, message);
        }
    } refused;
    TIMManager::get().Login(1400000001, userOf("10001"), "not a signature", &refused);
    ASSERT_TRUE(refused.wait(1));
    EXPECT_NE(0, refused.codes.at(0));

    TIMManager::get().Init();
    EXPECT_EQ(TIM_OK, login("10001", serviceSig("10001")));
    // The old session's callback must not be called again by the new session.
    EXPECT_EQ(1u, refused.count());
}

TEST_F(Tim, OnlyTheUserWhoStartedAPushMayStopIt)
{
    TIMRoomInfo room;
    room.relation_id = 1000123;
    TIMStreamParam param;
    param.channel_name = "x";
    test::addChannel(99, "10002");  // another user's push
    ASSERT_EQ(TIM_OK, login("10001", serviceSig("10001")));
    Answers own;
    TIMIntManager::get().RequestMultiVideoStreamerStart(room, param, &own);
    ASSERT_TRUE(own.wait(1));
    ASSERT_EQ(1u, own.replies.size());
    const uint64_t mine = own.replies[0].channel_id;

    Answers stops;
    TIMIntManager::get().RequestMultiVideoStreamerStop(room, param, {99}, &stops);
    // One channel that belongs to someone else refuses the whole list. That nothing was stopped
    // shows in the next request, where stopping mine alone still succeeds with 0.
    TIMIntManager::get().RequestMultiVideoStreamerStop(room, param, {mine, 99}, &stops);
    TIMIntManager::get().RequestMultiVideoStreamerStop(room, param, {mine}, &stops);
    ASSERT_TRUE(stops.wait(3));
    EXPECT_EQ(std::vector<int>({TIM_ERR_NOT_CHANNEL_OWNER, TIM_ERR_NOT_CHANNEL_OWNER, 0}), stops.codes);
    EXPECT_EQ(std::vector<uint64_t>({99}), test::runningChannels());
}

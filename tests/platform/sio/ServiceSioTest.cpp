// The socket.io side of the stand-in service, driven by our client: the IM
// sign-in on the default namespace and the first events of the live chat
// namespace. Later subsystems test their own events.
#include <gtest/gtest.h>

#include <memory>

#include "ServiceProcess.h"
#include "SioTestUtil.h"
#include "sio_client.h"
#include "sio_protocol.h"

using namespace siotest;

namespace {

// Runs sign-in and chat scenarios over real socket.io connections to one service process that the
// whole suite shares. Tests get their clients from open(), which waits for the namespace to open,
// then emit events and check either the acknowledgement or the lines that listeners wrote to a
// Journal. Those listeners hold references to the journals, so a journal has to be declared before
// its client and outlive it. The service keeps running from test to test, so sign-ins that must
// succeed pass force.
class ServiceSioTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_service = new lctest::ServiceProcess(); }
    static void TearDownTestSuite()
    {
        delete s_service;
        s_service = nullptr;
    }
    // A fatal failure here makes gtest skip the test body, so no test waits on a service that did
    // not start.
    void SetUp() override { ASSERT_TRUE(s_service->isRunning()) << s_service->errorString().toStdString(); }

    // A connected client whose opened namespaces are written to `j`.
    std::unique_ptr<sio::client> open(Journal& j, const std::string& nsp,
                                      const std::map<std::string, std::string>& query,
                                      const std::map<std::string, std::string>& headers,
                                      sio::socket::ptr* socket)
    {
        auto c = std::make_unique<sio::client>();
        // Set before connect(), so that the opening cannot slip by unheard.
        c->set_socket_open_listener([&j](const std::string& n) { j.add("open " + n); });
        *socket = c->socket(nsp);
        c->connect(s_service->httpUrl().toStdString(), query, headers);
        // The listener reports the normalized name: "" is awaited as "open /" and "chat" as "open
        // /chat". A timeout is recorded without leaving the function, since ASSERT cannot be used
        // where a value is returned.
        EXPECT_TRUE(j.waitForLine("open " + sio::detail::normalizeNamespace(nsp)));
        return c;
    }

    static sio::message::ptr login(const std::string& user, const std::string& password, bool force)
    {
        auto o = object({{"authType", str("basic")}, {"username", str(user)}, {"password", str(password)}});
        // Without force the key is left out altogether, not sent as false.
        if (force) o->get_map()["force"] = boolean(true);
        return o;
    }

    static lctest::ServiceProcess* s_service;
};

lctest::ServiceProcess* ServiceSioTest::s_service = nullptr;

TEST_F(ServiceSioTest, ImLoginAnswersWithTheAcknowledgementShape)
{
    Journal j;
    sio::socket::ptr s;
    auto c = open(j, "", {}, {{"user-agent", "LiveClass/3.0"}}, &s);

    struct Case
    {
        const char* user;
        const char* password;
        int64_t status;
    };
    // An unknown user, an empty password and a wrong one must get the same status and text, so the
    // answer does not tell which part was wrong.
    for (const Case& tc : {Case{"nobody", "x", 1}, Case{"alice", "", 1}, Case{"alice", "secret", 1}}) {
        sio::message::list ack;
        ASSERT_TRUE(emitWithAck(s, "login", login(tc.user, tc.password, false), &ack));
        ASSERT_EQ(ack.size(), 1u);
        auto m = ack[0]->get_map();
        EXPECT_EQ(m["status"]->get_int(), tc.status) << tc.user;
        EXPECT_EQ(m["messages"]->get_string(), "用户名或密码错误");
    }

    sio::message::list ack;
    ASSERT_TRUE(emitWithAck(s, "login", login("alice", "liveclass-demo", true), &ack));
    auto m = ack[0]->get_map();
    EXPECT_EQ(m["status"]->get_int(), 0);
    auto data = m["data"]->get_map();
    EXPECT_EQ(data["id"]->get_int(), 10001);
    EXPECT_EQ(data["username"]->get_string(), "alice");
    EXPECT_EQ(data["nick"]->get_string(), "小爱");
    EXPECT_FALSE(data["qcloudSign"]->get_string().empty());
    EXPECT_EQ(data["sign"]->get_string().size(), 32u);
    EXPECT_EQ(data["registerDate"]->get_int(), 1483228800);
    EXPECT_EQ(data["roles"]->get_flag(), sio::message::flag_array);
}

TEST_F(ServiceSioTest, ImSecondLoginNeedsForceAndSignsTheFirstOut)
{
    Journal j1, j2;
    sio::socket::ptr s1, s2;
    auto c1 = open(j1, "", {}, {}, &s1);
    s1->on("logout", [&j1](sio::event&) { j1.add("logout"); });
    sio::message::list ack;
    // force makes this succeed whether or not bob is already signed in from elsewhere.
    ASSERT_TRUE(emitWithAck(s1, "login", login("bob", "bob-teacher", true), &ack));
    ASSERT_EQ(ack[0]->get_map()["status"]->get_int(), 0);

    auto c2 = open(j2, "", {}, {}, &s2);
    // While the first client is signed in, a plain attempt gets status 2; repeating it with force
    // gets 0 and sends "logout" to the first.
    ASSERT_TRUE(emitWithAck(s2, "login", login("bob", "bob-teacher", false), &ack));
    EXPECT_EQ(ack[0]->get_map()["status"]->get_int(), 2);
    ASSERT_TRUE(emitWithAck(s2, "login", login("bob", "bob-teacher", true), &ack));
    EXPECT_EQ(ack[0]->get_map()["status"]->get_int(), 0);
    EXPECT_TRUE(j1.waitForLine("logout"));
}

TEST_F(ServiceSioTest, ChatLoginGivesLoginedThenTheOnlineList)
{
    Journal j1, j2;
    sio::socket::ptr s1, s2;
    auto record = [](Journal& j, const sio::socket::ptr& s) {
        s->on("logined", [&j](sio::event& ev) { j.add("logined " + show(ev.get_messages())); });
        for (const char* name : {"online", "offline"})
            s->on(name, [&j](const std::string& n, const sio::message::ptr& data, bool, sio::message::list&) {
                // "online" lists the users, "offline" names the one who left.
                std::string ids;
                // A single object gives one id and an array one per element in its order, so users
                // 10001 and 10002 become "online 10001 10002".
                if (data->get_flag() == sio::message::flag_object)
                    ids = " " + std::to_string(data->get_map().at("id")->get_int());
                for (const auto& u : data->get_vector())
                    ids += " " + std::to_string(u->get_map().at("id")->get_int());
                j.add(n + ids);
            });
    };
    auto c1 = open(j1, "chat", {{"room_id", "678"}}, {{"user-agent", "ua"}, {"cookie", "uid=10001"}}, &s1);
    record(j1, s1);
    s1->emit("login");
    ASSERT_TRUE(j1.waitFor([](const std::vector<std::string>& v) { return v.size() >= 2; }));
    const std::string logined = j1.lines()[1];
    // rfind with position 0 is a prefix test.
    EXPECT_EQ(logined.rfind("logined ([{", 0), 0u) << logined;
    EXPECT_NE(logined.find("\"id\":10001"), std::string::npos) << logined;
    EXPECT_NE(logined.find("\"nickname\":\"小爱\""), std::string::npos) << logined;
    EXPECT_NE(logined.find("{\"allowHandsUp\":false})"), std::string::npos) << logined;
    s1->emit("get online users");
    ASSERT_TRUE(j1.waitForLine("online 10001"));

    // A second user in the same room is announced to the first, and so is
    // the departure; a user of another room is not.
    Journal j3;
    sio::socket::ptr s3;
    auto c3 = open(j3, "chat", {{"room_id", "999"}}, {{"cookie", "uid=10003"}}, &s3);
    s3->emit("login");
    auto c2 = open(j2, "chat", {{"room_id", "678"}}, {{"cookie", "uid=10002"}}, &s2);
    record(j2, s2);
    s2->emit("login");
    ASSERT_TRUE(j1.waitForLine("online 10002"));
    s2->emit("get online users");
    // The order of the list is not fixed, so both are accepted.
    EXPECT_TRUE(j2.waitFor([](const std::vector<std::string>& v) {
        for (const auto& l : v)
            if (l == "online 10001 10002" || l == "online 10002 10001") return true;
        return false;
    })) << ::testing::PrintToString(j2.lines());
    // Destroying the client ends its connection, which the server announces as the departure.
    c2.reset();
    EXPECT_TRUE(j1.waitForLine("offline 10002"));
    // Checked last, after the wait for "offline 10002" has given a stray announcement from room
    // 999 time to arrive.
    for (const auto& l : j1.lines()) EXPECT_EQ(l.find("10003"), std::string::npos) << l;
}

}  // namespace

// The socket.io client against the real npm socket.io server of the stand-in
// service, in both protocol versions.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <future>
#include <memory>
#include <thread>

#include "SanitizerSlowdown.h"
#include "ServiceProcess.h"
#include "SioTestUtil.h"
#include "TestEnv.h"
#include "sio_client.h"

using namespace siotest;

namespace {

// Drives sio::client end to end against running service processes, with most tests repeated for
// both protocol versions. A typical test sets listeners, connects, waits for the "open" line, then
// emits "test:" events that make the server echo, push, drop or disconnect. Listeners run on the
// client's network thread and write to a Journal, which the test thread waits on and compares.
// SioClientTest shares one service, while tests that stop it or need another heartbeat start their
// own through hookEnv(). The trace test at the end changes process-wide log settings.
QMap<QString, QString> hookEnv(int pingMs = 500, int timeoutMs = -1)
{
    // A negative timeout takes over the ping interval: hookEnv() gives 500 for both, hookEnv(200,
    // 400) gives 200 and 400.
    return {{"LC_SERVICE_TEST_HOOKS", "1"},
            {"LC_SIO_PING_INTERVAL", QString::number(pingMs)},
            {"LC_SIO_PING_TIMEOUT", QString::number(timeoutMs < 0 ? pingMs : timeoutMs)}};
}

std::string urlOf(const lctest::ServiceProcess& s)
{
    return s.httpUrl().toStdString();
}

class SioClientTest : public ::testing::TestWithParam<sio::client::protocol_version>
{
protected:
    // A quick heartbeat, so that pings cross every test, with a patient
    // timeout: a flood of acknowledgements ahead of a pong took longer than
    // 500 ms on a loaded machine and under AddressSanitizer, and the service
    // then ended the connection in the middle of the flood. The tests of the
    // timeout itself run their own service.
    static void SetUpTestSuite()
    {
        s_service = new lctest::ServiceProcess(hookEnv(lctest::scaledMs(500), lctest::scaledMs(10000)));
    }
    static void TearDownTestSuite()
    {
        delete s_service;
        s_service = nullptr;
    }

    // A fatal failure here makes gtest skip the test body, so a service that did not start shows
    // up as its own error and not as a series of timeouts.
    void SetUp() override { ASSERT_TRUE(s_service->isRunning()) << s_service->errorString().toStdString(); }

    // A client of the test's protocol whose connection listeners write to the journal.
    std::unique_ptr<sio::client> makeClient(Journal& j)
    {
        auto c = std::make_unique<sio::client>();
        c->set_protocol(GetParam());
        // Short delays keep the reconnection tests quick, and the expected lines depend on them: a
        // first attempt must read "reconnect 1 50".
        c->set_reconnect_delay(50);
        c->set_reconnect_delay_max(200);
        c->set_socket_open_listener([&j](const std::string& nsp) { j.add("open " + nsp); });
        // The line holds the attempt number, then the delay before it in milliseconds.
        c->set_reconnect_listener([&j](unsigned a, unsigned d) {
            j.add("reconnect " + std::to_string(a) + " " + std::to_string(d));
        });
        c->set_fail_listener([&j] { j.add("fail"); });
        // A reason that is neither normal nor drop is written as "close server".
        c->set_close_listener([&j](sio::client::close_reason r) {
            j.add(r == sio::client::close_reason_normal ? "close normal"
                  : r == sio::client::close_reason_drop ? "close drop"
                                                        : "close server");
        });
        return c;
    }

    // Both protocol values belong to the same gtest suite, so set-up runs once and one process
    // serves the two.
    static lctest::ServiceProcess* s_service;
};

lctest::ServiceProcess* SioClientTest::s_service = nullptr;

TEST_P(SioClientTest, ServerSeesQueryHeadersAndNamespace)
{
    Journal j;
    auto c = makeClient(j);
    auto chat = c->socket("chat");
    // The space, "&", "=", "+" and the non-ASCII letter have to be escaped in the URL. Sent raw,
    // "a&b=c+d é" would split into two parameters and its "+" would be read as a space.
    c->connect(
        urlOf(*s_service), {{"room_id", "12345p"}, {"odd key", "a&b=c+d é"}},
        {{"user-agent", "LiveClass/3.0 (Linux; test) DeroVovero/3.2"}, {"cookie", "uid=7; session=abc"}}, "");
    ASSERT_TRUE(j.waitForLine("open /chat"));

    sio::message::list ack;
    // The acknowledgement describes the handshake as the server saw it, so the checks below cover
    // the whole way there and not just what the client meant to send.
    ASSERT_TRUE(emitWithAck(chat, "test:handshake", nullptr, &ack));
    ASSERT_EQ(ack.size(), 1u);
    auto& m = ack[0]->get_map();
    EXPECT_EQ(m["nsp"]->get_string(), "/chat");
    // The enum's numeric value has to equal the protocol number that the server reports.
    EXPECT_EQ(m["protocol"]->get_int(), int(GetParam()));
    auto& q = m["query"]->get_map();
    EXPECT_EQ(q["room_id"]->get_string(), "12345p");
    EXPECT_EQ(q["odd key"]->get_string(), "a&b=c+d é");
    auto& h = m["headers"]->get_map();
    EXPECT_EQ(h["user-agent"]->get_string(), "LiveClass/3.0 (Linux; test) DeroVovero/3.2");
    EXPECT_EQ(h["cookie"]->get_string(), "uid=7; session=abc");
    EXPECT_EQ(c->get_url(), urlOf(*s_service));
    EXPECT_TRUE(c->opened());
}

TEST_P(SioClientTest, HeaderWithLineBreakIsNotSent)
{
    Journal j;
    auto c = makeClient(j);
    auto s = c->socket("");
    // The CR LF in the value would start a header line of its own. The whole header is expected to
    // be left out, not cut at the break, while the other header in the same map still goes out.
    c->connect(urlOf(*s_service), {}, {{"cookie", "a=1\r\nX-Injected: yes"}, {"user-agent", "ua"}});
    ASSERT_TRUE(j.waitForLine("open /"));
    sio::message::list ack;
    ASSERT_TRUE(emitWithAck(s, "test:handshake", nullptr, &ack));
    auto& h = ack[0]->get_map()["headers"]->get_map();
    // The server answers with a null message for a header that did not arrive.
    EXPECT_EQ(h["cookie"]->get_flag(), sio::message::flag_null);
    EXPECT_EQ(h["user-agent"]->get_string(), "ua");
}

TEST_P(SioClientTest, EchoWithAckKeepsEveryKindOfArgument)
{
    Journal j;
    auto c = makeClient(j);
    auto s = c->socket("");
    c->connect(urlOf(*s_service));
    ASSERT_TRUE(j.waitForLine("open /"));

    // Built byte by byte because the first value is zero, which would end a string made from a
    // plain literal.
    const std::string allBytes = [] {
        std::string b;
        for (int i = 0; i < 256; ++i) b.push_back(char(i));
        return b;
    }();
    // Each list is sent and must come back unchanged. The large integers are plus and minus 2^53 -
    // 1, the limit up to which JavaScript numbers hold every integer exactly. The texts cover JSON
    // escapes, a control character, an emoji outside the basic plane and U+2028. The binary cases
    // place bytes at the top level and inside objects and arrays, so the attachments must return
    // to the right places.
    const std::vector<std::pair<const char*, sio::message::list>> cases = {
        {"no argument", sio::message::list()},
        {"one integer", sio::message::list(num(42))},
        {"large integers", sio::message::list({num(9007199254740991LL), num(-9007199254740991LL), num(0)})},
        {"double", sio::message::list({dbl(3.25), dbl(-1e-7), dbl(1.5e300)})},
        {"texts", sio::message::list({str(""), str("quote \" backslash \\ tab\t nl\n ctl\x01"),
                                      str("中文 émoji 😀 \xe2\x80\xa8")})},
        {"booleans and null", sio::message::list({boolean(true), boolean(false), null()})},
        {"nested",
         sio::message::list({object({{"a", array({num(1), object({{"b", array({})}, {"c", null()}})})},
                                     {"empty", object({})},
                                     {"text", str("x")}})})},
        {"binary", sio::message::list(bin(allBytes))},
        {"empty binary", sio::message::list(bin(""))},
        {"binary nested and mixed",
         sio::message::list(
             {str("head"),
              object({{"pic", bin("\x89PNG\r\n")}, {"list", array({bin("a"), num(2), bin("b")})}}), num(7)})},
    };
    for (const auto& tc : cases) {
        sio::message::list ack;
        ASSERT_TRUE(emitWithAck(s, "test:echo", tc.second, &ack)) << tc.first;
        // Comparing the rendered text covers types, order and nesting in one step, with binary
        // shown as hex.
        EXPECT_EQ(show(ack), show(tc.second)) << tc.first;
    }
}

TEST_P(SioClientTest, ServerAsksForAcknowledgement)
{
    Journal j;
    auto c = makeClient(j);
    auto s = c->socket("");
    // One handler of each form answers; the server reports the answer back.
    s->on("ask plain",
          [](const std::string&, const sio::message::ptr& data, bool needAck, sio::message::list& ack) {
              // What the handler pushes into `ack` becomes the answer, so {"k":1} comes back as
              // the second value after the text.
              ack.push(str(needAck ? "plain asked" : "plain not asked"));
              ack.push(data);
          });
    s->on("ask event", [](sio::event& ev) {
        sio::message::list ack;
        // The server asks with "a" and 2, so this pushes the count 2, then the argument at index
        // 1, which is also 2, then two bytes: "answer (2,2,<bin:0001>)".
        ack.push(num(int64_t(ev.get_messages().size())));
        ack.push(ev.get_messages().at(1));
        // The length is given because the literal begins with a zero byte and would otherwise
        // become an empty string.
        ack.push(bin(std::string("\x00\x01", 2)));
        EXPECT_TRUE(ev.need_ack());
        EXPECT_EQ(ev.get_name(), "ask event");
        ev.put_ack_message(ack);
    });
    s->on("test:answer", [&j](sio::event& ev) { j.add("answer " + show(ev.get_messages())); });
    c->connect(urlOf(*s_service));
    ASSERT_TRUE(j.waitForLine("open /"));

    // The server emits the named event with these arguments, asks for an acknowledgement, and
    // sends what it got back as "test:answer".
    s->emit("test:ask", object({{"event", str("ask plain")}, {"args", array({object({{"k", num(1)}})})}}));
    EXPECT_TRUE(j.waitForLine("answer (\"plain asked\",{\"k\":1})")) << ::testing::PrintToString(j.lines());
    s->emit("test:ask", object({{"event", str("ask event")}, {"args", array({str("a"), num(2)})}}));
    EXPECT_TRUE(j.waitForLine("answer (2,2,<bin:0001>)")) << ::testing::PrintToString(j.lines());
}

TEST_P(SioClientTest, ServerPushArrivesAndHandlersCanBeReplaced)
{
    Journal j;
    auto c = makeClient(j);
    auto s = c->socket("message");
    s->on("tick", [&j](sio::event& ev) { j.add("old " + show(ev.get_messages())); });
    // A second on() for the same name replaces the first handler. Were both kept, "old" lines
    // would mix with the 200 that are expected.
    s->on("tick", [&j](const std::string& name, const sio::message::ptr& data, bool needAck,
                       sio::message::list&) { j.add(name + " " + show(data) + (needAck ? " ack" : "")); });
    s->on("empty", [&j](const std::string&, const sio::message::ptr& data, bool, sio::message::list&) {
        // -1 would mean an empty pointer, which keeps that case apart from a message of the null
        // kind.
        j.add("empty flag " + std::to_string(data ? int(data->get_flag()) : -1));
    });
    c->connect(urlOf(*s_service));
    ASSERT_TRUE(j.waitForLine("open /message"));
    // Removes "open /message", so that waitForCount() counts pushed events alone.
    j.clear();

    sio::message::list ack;
    ASSERT_TRUE(emitWithAck(
        s, "test:push",
        object({{"event", str("tick")}, {"count", num(200)}, {"args", array({object({{"n", num(5)}})})}}),
        &ack));
    EXPECT_EQ(show(ack), "(200)");
    ASSERT_TRUE(j.waitForCount(200));
    EXPECT_EQ(j.count("tick {\"n\":5}"), 200u);

    // Binary in a pushed event travels as attachments after the packet.
    j.clear();
    s->emit("test:push",
            object({{"event", str("tick")},
                    {"count", num(2)},
                    {"args", array({bin(std::string("\0\xff", 2)), object({{"b", bin("z")}})})}}));
    ASSERT_TRUE(j.waitForCount(2));
    // Each push carries two arguments, but this form of handler receives the first one only, so
    // the object with "b" does not show in the line.
    EXPECT_EQ(j.count("tick <bin:00ff>"), 2u) << ::testing::PrintToString(j.lines());

    j.clear();
    s->emit("test:push", object({{"event", str("empty")}, {"count", num(1)}}));
    EXPECT_TRUE(j.waitForLine("empty flag 7"));  // no argument: a null message, never an empty pointer

    s->off_all();
    j.clear();
    // The server still pushes and acknowledges; the short wait then gives a late event the chance
    // to show up wrongly.
    ASSERT_TRUE(emitWithAck(s, "test:push", object({{"event", str("tick")}, {"count", num(3)}}), &ack));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(j.lines().empty());
}

TEST_P(SioClientTest, TwoNamespacesShareOneConnection)
{
    Journal j;
    auto c = makeClient(j);
    auto chat = c->socket("/chat");
    auto msg = c->socket("message");
    // "chat" and "/chat" normalize to the same name, so both calls must return the same socket.
    EXPECT_EQ(c->socket("chat"), chat);
    c->connect(urlOf(*s_service), {{"room_id", "9"}});
    ASSERT_TRUE(j.waitForLine("open /chat"));
    ASSERT_TRUE(j.waitForLine("open /message"));

    sio::message::list a1, a2;
    // Both requests use the same event name on one connection, so each answer has to find its way
    // back through its own namespace.
    ASSERT_TRUE(emitWithAck(chat, "test:handshake", nullptr, &a1));
    ASSERT_TRUE(emitWithAck(msg, "test:handshake", nullptr, &a2));
    EXPECT_EQ(a1[0]->get_map()["nsp"]->get_string(), "/chat");
    EXPECT_EQ(a2[0]->get_map()["nsp"]->get_string(), "/message");

    // A namespace asked for later opens on the running connection.
    auto def = c->socket("");
    ASSERT_TRUE(j.waitForLine("open /"));
    sio::message::list a3;
    ASSERT_TRUE(emitWithAck(def, "test:echo", str("d"), &a3));
    EXPECT_EQ(show(a3), "(\"d\")");
}

TEST_P(SioClientTest, RefusedNamespaceReachesTheErrorListener)
{
    Journal j;
    auto c = makeClient(j);
    auto bad = c->socket("nowhere");
    // Depending on the protocol, the refusal arrives as an object with a "message" or as a bare
    // string. Both forms are reduced to the same line.
    bad->on_error([&j](const sio::message::ptr& m) {
        const std::string text = m->get_flag() == sio::message::flag_object
                                     ? m->get_map()["message"]->get_string()
                                     : m->get_string();
        j.add("error " + text);
    });
    auto good = c->socket("chat");
    c->connect(urlOf(*s_service));
    ASSERT_TRUE(j.waitForLine("error Invalid namespace")) << ::testing::PrintToString(j.lines());
    ASSERT_TRUE(j.waitForLine("open /chat"));
    // A refused namespace must not report itself open, and "chat" on the same connection is not
    // affected by it.
    EXPECT_EQ(j.count("open /nowhere"), 0u);

    // Without an error listener a refusal is only traced.
    bad->off_error();
    auto other = c->socket("elsewhere");
    sio::message::list ack;
    // An answer on "chat" shows that the second refusal left the connection usable; the count
    // stays at 1 because the listener was removed.
    EXPECT_TRUE(emitWithAck(good, "test:echo", num(3), &ack));
    EXPECT_EQ(j.count("error Invalid namespace"), 1u);
}

TEST_P(SioClientTest, EmitsBeforeTheConnectionAreSentOnceItOpens)
{
    Journal j;
    auto c = makeClient(j);
    auto s = c->socket("chat");
    std::promise<std::string> got;
    // Emitted before connect(), so the event has to be held back until the namespace is open.
    s->emit("test:echo", str("early"), [&got](const sio::message::list& a) { got.set_value(show(a)); });
    c->connect(urlOf(*s_service));
    // Taking the future after connect() loses nothing, as the promise keeps a value that was set
    // earlier.
    auto f = got.get_future();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(f.get(), "(\"early\")");
}

TEST_P(SioClientTest, ConnectTwiceChangesNothing)
{
    Journal j;
    auto c = makeClient(j);
    auto s = c->socket("");
    c->connect(urlOf(*s_service), {{"room_id", "first"}});
    // Called while the first connect() may still be under way. It must neither replace the query
    // nor open a second connection.
    c->connect(urlOf(*s_service), {{"room_id", "second"}});
    ASSERT_TRUE(j.waitForLine("open /"));
    sio::message::list ack;
    ASSERT_TRUE(emitWithAck(s, "test:handshake", nullptr, &ack));
    EXPECT_EQ(ack[0]->get_map()["query"]->get_map()["room_id"]->get_string(), "first");
    // Leaves time for a second "open /" to appear before counting.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(j.count("open /"), 1u);
}

TEST_P(SioClientTest, ServerDropLeadsToReconnectAndReopen)
{
    Journal j;
    auto c = makeClient(j);
    auto chat = c->socket("chat");
    auto def = c->socket("");
    c->connect(urlOf(*s_service));
    // Two lines mean both namespaces are open, in whichever order they came.
    ASSERT_TRUE(j.waitFor([](const std::vector<std::string>& v) { return v.size() >= 2; }));
    j.clear();

    chat->emit("test:drop");
    ASSERT_TRUE(j.waitForCount(3)) << ::testing::PrintToString(j.lines());
    auto lines = j.lines();
    // One reconnect line and two openings make up the three. No "close" line is among them, since
    // a drop that is being retried does not count as a close.
    EXPECT_EQ(lines[0], "reconnect 1 50");
    EXPECT_TRUE((lines[1] == "open /chat" && lines[2] == "open /") ||
                (lines[1] == "open /" && lines[2] == "open /chat"))
        << ::testing::PrintToString(lines);

    // Counters start again after a successful reconnection.
    j.clear();
    def->emit("test:drop");
    ASSERT_TRUE(j.waitForCount(3));
    // If the counter were not reset, the next attempt would read "reconnect 2 100", as the delay
    // doubles up to its maximum.
    EXPECT_EQ(j.lines()[0], "reconnect 1 50");

    sio::message::list ack;
    ASSERT_TRUE(emitWithAck(chat, "test:echo", num(1), &ack));
    EXPECT_EQ(show(ack), "(1)");
}

TEST_P(SioClientTest, DropWithoutAttemptsClosesAsDrop)
{
    Journal j;
    auto c = makeClient(j);
    // With no attempts allowed, a drop goes straight to the close listener, without a "reconnect"
    // or "fail" line.
    c->set_reconnect_attempts(0);
    auto s = c->socket("");
    c->connect(urlOf(*s_service));
    ASSERT_TRUE(j.waitForLine("open /"));
    s->emit("test:drop");
    ASSERT_TRUE(j.waitForLine("close drop"));
    // Four times the first delay of 50 ms, so an unwanted retry would have shown by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(j.lines(), (std::vector<std::string>{"open /", "close drop"}));
    EXPECT_FALSE(c->opened());

    // The client can be connected again afterwards.
    c->connect(urlOf(*s_service));
    // The journal was not cleared, so the new opening is the third line.
    EXPECT_TRUE(
        j.waitFor([](const std::vector<std::string>& v) { return v.size() == 3 && v[2] == "open /"; }));
}

// The server ends the session (socket.disconnect(true)): like the npm
// client, ours does not come back by itself, and the close listener hears why.
// A namespace the server ended alone stays closed, also after a reconnection.
TEST_P(SioClientTest, ServerDisconnectEndsReconnection)
{
    Journal j;
    auto c = makeClient(j);
    auto chat = c->socket("chat");
    auto def = c->socket("");
    c->connect(urlOf(*s_service));
    ASSERT_TRUE(j.waitFor([](const std::vector<std::string>& v) { return v.size() >= 2; }));
    j.clear();

    // false ends just this namespace, while true, used further down, ends the whole session.
    chat->emit("test:kick", boolean(false));
    sio::message::list ack;
    ASSERT_TRUE(emitWithAck(def, "test:echo", num(1), &ack));  // "/" still works
    // A short wait is enough, because here the missing answer is the expected result.
    EXPECT_FALSE(emitWithAck(chat, "test:echo", num(2), &ack, 300));
    def->emit("test:drop");
    ASSERT_TRUE(j.waitForLine("open /")) << ::testing::PrintToString(j.lines());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The connection comes back but "open /chat" must be absent: the client remembers that the
    // server ended that namespace.
    EXPECT_EQ(j.lines(), (std::vector<std::string>{"reconnect 1 50", "open /"}));

    j.clear();
    def->emit("test:kick", boolean(true));
    ASSERT_TRUE(j.waitForLine("close server")) << ::testing::PrintToString(j.lines());
    // Three times the longest reconnect delay of 200 ms, so a retry could not hide behind the
    // wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(j.lines(), std::vector<std::string>{"close server"});
    EXPECT_FALSE(c->opened());

    // Connecting again is the caller's choice, and opens every namespace.
    c->connect(urlOf(*s_service));
    // The "close server" line plus two openings. An explicit connect() also brings back "chat",
    // which the server had ended alone.
    EXPECT_TRUE(j.waitFor([](const std::vector<std::string>& v) { return v.size() == 3; }))
        << ::testing::PrintToString(j.lines());
    ASSERT_TRUE(emitWithAck(chat, "test:echo", num(3), &ack));
    EXPECT_EQ(show(ack), "(3)");
}

TEST_P(SioClientTest, ListenersClearedThenNothingFires)
{
    Journal j;
    auto c = makeClient(j);
    auto s = c->socket("");
    s->on("tick", [&j](sio::event&) { j.add("tick"); });
    c->connect(urlOf(*s_service));
    ASSERT_TRUE(j.waitForLine("open /"));
    sio::message::list ack;
    ASSERT_TRUE(emitWithAck(s, "test:push", object({{"event", str("tick")}, {"count", num(1)}}), &ack));
    ASSERT_TRUE(j.waitForLine("tick"));
    j.clear();

    c->clear_con_listeners();
    c->clear_socket_listeners();
    // The acknowledgement shows that the server did handle the push, so the silence comes from the
    // cleared handlers. The "tick" handler set on the socket itself is expected to be quiet too.
    ASSERT_TRUE(emitWithAck(s, "test:push", object({{"event", str("tick")}, {"count", num(5)}}), &ack));
    s->emit("test:drop");  // reconnect and reopen: no listener left to hear it
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    c->close();
    c->sync_close();
    EXPECT_TRUE(j.lines().empty()) << ::testing::PrintToString(j.lines());
}

TEST_P(SioClientTest, CloseAndSyncCloseFromTheCallerThread)
{
    Journal j;
    auto c = makeClient(j);
    c->socket("");
    c->connect(urlOf(*s_service));
    ASSERT_TRUE(j.waitForLine("open /"));
    c->sync_close();
    // Down when it returns, and the close listener has already run.
    EXPECT_FALSE(c->opened());
    EXPECT_EQ(j.count("close normal"), 1u);
    // Closing a client that is already down must be harmless and must not call the close listener
    // again.
    c->sync_close();
    c->close();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(j.count("close normal"), 1u);

    // close() returns at once; then connect again works (the sign-in sequence does exactly this).
    c->connect(urlOf(*s_service));
    ASSERT_TRUE(j.waitFor([](const std::vector<std::string>& v) { return v.size() == 3; }));
    c->close();
    // No wait in between: the new connection is asked for while the old one may still be closing.
    // The expected lines require the old close to be reported before the new opening.
    c->connect(urlOf(*s_service));
    EXPECT_TRUE(j.waitFor([](const std::vector<std::string>& v) { return v.size() == 5; }))
        << ::testing::PrintToString(j.lines());
    EXPECT_EQ(j.lines(),
              (std::vector<std::string>{"open /", "close normal", "open /", "close normal", "open /"}));
}

// What the client sent before a close reaches the server's handlers, in
// order, whether the server reads it at once (it hands an event to its
// handlers a turn after reading it, and drops it when its namespace was left
// in between) or is busy: it has not yet read what came and writes to the
// client meanwhile (a connection ended under such a server's writes is reset,
// and the server loses what it had not read).
TEST_P(SioClientTest, WhatWasSentBeforeACloseReachesTheServer)
{
    // Returns an empty list for anything but an array of marks, so the polling loop below just
    // tries again. It asks through a second client, as the sender is closed by then.
    const auto marksOf = [](const sio::socket::ptr& s) {
        sio::message::list ack;
        std::vector<int64_t> out;
        if (!emitWithAck(s, "test:marks", {}, &ack) || ack.size() != 1 || !ack.at(0) ||
            ack.at(0)->get_flag() != sio::message::flag_array)
            return out;
        for (const auto& m : ack.at(0)->get_vector())
            if (m && m->get_flag() == sio::message::flag_integer) out.push_back(m->get_int());
        return out;
    };
    Journal readerJournal;
    auto reader = makeClient(readerJournal);
    auto rs = reader->socket("");
    reader->connect(urlOf(*s_service));
    ASSERT_TRUE(readerJournal.waitForLine("open /"));

    // 0 covers a server that reads at once, 400 one that is still busy when the client closes.
    for (int holdMs : {0, 400}) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE("held " + std::to_string(holdMs) + " ms, round " + std::to_string(round));
            Journal j;
            auto c = makeClient(j);
            auto s = c->socket("");
            c->connect(urlOf(*s_service));
            ASSERT_TRUE(j.waitForLine("open /"));
            // The server's list can be read from another connection, so marks of an earlier round
            // have to be removed first.
            s->emit("test:marks:clear");
            sio::message::list ack;
            // The server reads nothing more of this connection for a while
            // and writes to it all the while.
            ASSERT_TRUE(emitWithAck(s, "test:hold", object({{"ms", num(holdMs)}, {"every", num(5)}}), &ack));
            std::vector<int64_t> sent;
            for (int i = 0; i < 20; ++i) {
                s->emit("test:mark", num(i));
                sent.push_back(i);
            }
            // Called right after the last emit, so some of the 20 marks may still be queued in the
            // client.
            c->close();
            // Another member asks what the server took until all of it is
            // there, or for 5 s.
            std::vector<int64_t> marks;
            for (int wait = 0; wait < 100 && marks.size() < sent.size(); ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                marks = marksOf(rs);
            }
            // Comparing whole lists catches a lost mark, a repeated one and a changed order.
            EXPECT_EQ(marks, sent);
            EXPECT_EQ(j.count("close normal"), 1u);
        }
    }
}

TEST_P(SioClientTest, CloseFromInsideAHandler)
{
    for (bool synchronous : {false, true}) {
        Journal j;
        auto c = makeClient(j);
        auto s = c->socket("");
        sio::client* raw = c.get();
        s->on("bye", [raw, synchronous, &j](sio::event&) {
            // The handler runs on the client's own network thread, so a sync_close() that waited
            // for that thread to finish would never return.
            if (synchronous)
                raw->sync_close();
            else
                raw->close();
            // The longer text would not match the line awaited below, so a client that is still
            // open at this point fails the test.
            j.add(raw->opened() ? "handler done, still open" : "handler done");
        });
        c->connect(urlOf(*s_service));
        ASSERT_TRUE(j.waitForLine("open /"));
        s->emit("test:push", object({{"event", str("bye")}, {"count", num(1)}}));
        ASSERT_TRUE(j.waitForLine("handler done")) << synchronous << ::testing::PrintToString(j.lines());
        // The close listener has to run during the call, before the handler goes on, for close()
        // as well as for sync_close().
        EXPECT_EQ(j.lines(), (std::vector<std::string>{"open /", "close normal", "handler done"}));
    }
}

TEST_P(SioClientTest, EmitFromHandlerAndFromManyThreads)
{
    Journal j;
    auto c = makeClient(j);
    auto s = c->socket("");
    // A handler that emits with an acknowledgement of its own.
    s->on("ping me", [s, &j](sio::event&) {
        // The emit comes from the network thread, which also delivers the acknowledgement. The
        // handler therefore has to return and cannot wait for the answer.
        s->emit("test:echo", str("from handler"),
                [&j](const sio::message::list& a) { j.add("handler ack " + show(a)); });
    });
    c->connect(urlOf(*s_service));
    ASSERT_TRUE(j.waitForLine("open /"));
    s->emit("test:push", object({{"event", str("ping me")}, {"count", num(1)}}));
    EXPECT_TRUE(j.waitForLine("handler ack (\"from handler\")"));

    j.clear();
    constexpr int kThreads = 4, kEach = 250;
    std::atomic<int> acks{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Gives every request its own number: thread 3 ends at 300249, and 250 steps
                // cannot reach the next thread's range. An answer handed to the wrong callback is
                // thus noticed.
                const int64_t v = t * 100000 + i;
                s->emit("test:echo", num(v), [&, v](const sio::message::list& a) {
                    if (a.size() == 1 && a[0]->get_int() == v)
                        ++acks;
                    else
                        j.add("wrong ack");
                });
            }
        });
    }
    // Joining only shows that all 1,000 requests were handed over; their answers may still be on
    // the way.
    for (auto& t : threads) t.join();
    // Ends as soon as every answer is in; the bound is for slow builds (a
    // sanitizer's, under load), where 1,000 round trips took over 5 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (acks.load() < kThreads * kEach && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(acks.load(), kThreads * kEach) << ::testing::PrintToString(j.lines());
    EXPECT_EQ(j.count("wrong ack"), 0u);
}

TEST_P(SioClientTest, DestroyingTheClientInsideItsOwnHandler)
{
    Journal j;
    // A handler must be copyable and a unique_ptr is not. The shared holder lets the handler and
    // the test reach the same client.
    auto holder = std::make_shared<std::unique_ptr<sio::client>>(makeClient(j));
    auto s = (*holder)->socket("");
    s->on("die", [holder, &j](sio::event&) {
        // Runs the client's destructor on its own network thread, inside a callback. The holder
        // itself stays alive, as the lambda and the test own it.
        holder->reset();
        j.add("gone");
    });
    (*holder)->connect(urlOf(*s_service));
    ASSERT_TRUE(j.waitForLine("open /"));
    s->emit("test:push", object({{"event", str("die")}, {"count", num(3)}}));
    ASSERT_TRUE(j.waitForLine("gone"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Three events were pushed, but the client is gone after the first, so the other two must not
    // reach the handler.
    EXPECT_EQ(j.count("gone"), 1u);
    s->emit("test:echo", str("into the void"));  // a socket outliving its client is inert
    s->on("x", [](sio::event&) {});
}

INSTANTIATE_TEST_SUITE_P(Protocols, SioClientTest,
                         ::testing::Values(sio::client::protocol_eio4, sio::client::protocol_eio3),
                         [](const auto& info) {
                             // Gives readable test names such as "ConnectTwiceChangesNothing/EIO4"
                             // in place of an index.
                             return info.param == sio::client::protocol_eio4 ? "EIO4" : "EIO3";
                         });

// Tests that need a service of their own (stopped, or with a fast heartbeat).
class SioClientOwnServiceTest : public ::testing::TestWithParam<sio::client::protocol_version>
{
};

TEST_P(SioClientOwnServiceTest, ReconnectAttemptsExhaustedEndInFail)
{
    auto service = std::make_unique<lctest::ServiceProcess>(hookEnv(), lctest::scaledMs(60000));
    ASSERT_TRUE(service->isRunning()) << service->errorString().toStdString();
    Journal j;
    // Declared after the journal and so destroyed before it; the listeners write to `j` by
    // reference.
    sio::client c;
    c.set_protocol(GetParam());
    c.set_reconnect_attempts(3);
    c.set_reconnect_delay(20);
    c.set_reconnect_delay_max(50);
    c.set_socket_open_listener([&j](const std::string& nsp) { j.add("open " + nsp); });
    c.set_reconnect_listener(
        [&j](unsigned a, unsigned d) { j.add("reconnect " + std::to_string(a) + " " + std::to_string(d)); });
    c.set_fail_listener([&j] { j.add("fail"); });
    c.set_close_listener([&j](sio::client::close_reason) { j.add("close"); });
    c.socket("");
    c.connect(urlOf(*service));
    ASSERT_TRUE(j.waitForLine("open /", lctest::scaledMs(30000))) << ::testing::PrintToString(j.lines());
    service.reset();  // the server goes away for good
    ASSERT_TRUE(j.waitForLine("fail", lctest::scaledMs(30000))) << ::testing::PrintToString(j.lines());
    // Leaves time for an extra attempt or a "close" line after "fail", either of which would break
    // the comparison.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // A first connection that a busy service did not answer in time is
    // retried before it opens; the count starts again once it is open.
    const std::vector<std::string> lines = j.lines();
    const auto open = std::find(lines.begin(), lines.end(), "open /");
    ASSERT_NE(open, lines.end());
    for (auto it = lines.begin(); it != open; ++it) EXPECT_EQ(it->rfind("reconnect ", 0), 0u) << *it;
    // The delay starts at 20 and doubles to 40; the next step would be 80 and is cut to the
    // maximum of 50. After the third attempt comes "fail", without a "close".
    EXPECT_EQ(
        std::vector<std::string>(open, lines.end()),
        (std::vector<std::string>{"open /", "reconnect 1 20", "reconnect 2 40", "reconnect 3 50", "fail"}));
}

TEST_P(SioClientOwnServiceTest, NothingListeningFailsAtOnceWithoutAttempts)
{
    int port;
    {
        // Started just to learn a port. The service ends with this block, which leaves a port
        // where nothing is expected to listen.
        lctest::ServiceProcess probe(hookEnv());
        ASSERT_TRUE(probe.isRunning());
        port = probe.port();
    }
    Journal j;
    sio::client c;
    c.set_protocol(GetParam());
    c.set_reconnect_attempts(0);
    // The network thread runs the listeners on a signal stack of its own, so
    // an overflow in one still reaches the crash handler.
    c.set_fail_listener([&j] {
        // With a null first argument sigaltstack() changes nothing and reports the calling
        // thread's current setting; SS_DISABLE means that it has none.
        stack_t alt{};
        const bool own = ::sigaltstack(nullptr, &alt) == 0 && !(alt.ss_flags & SS_DISABLE);
        j.add(own ? "fail" : "fail without a signal stack");
    });
    c.set_close_listener([&j](sio::client::close_reason) { j.add("close"); });
    c.connect("http://127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(j.waitForLine("fail"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // A connection that never opened ends in "fail" alone, without "reconnect" or "close".
    EXPECT_EQ(j.lines(), std::vector<std::string>{"fail"});
}

TEST_P(SioClientOwnServiceTest, SilentServerIsDetected)
{
    // Fast heartbeat; the server then stops it while the TCP connection stays up.
    lctest::ServiceProcess service(hookEnv(200, 400));
    ASSERT_TRUE(service.isRunning()) << service.errorString().toStdString();
    Journal j;
    sio::client c;
    c.set_protocol(GetParam());
    c.set_reconnect_attempts(1);
    c.set_reconnect_delay(20);
    c.set_socket_open_listener([&j](const std::string& nsp) { j.add("open " + nsp); });
    c.set_reconnect_listener([&j](unsigned a, unsigned) { j.add("reconnect " + std::to_string(a)); });
    auto s = c.socket("");
    c.connect(urlOf(service));
    ASSERT_TRUE(j.waitForLine("open /"));
    // Several heartbeats pass without a drop while the server answers.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    // The second that has passed is longer than 200 + 400 ms, so a client that did not keep up the
    // heartbeat would already have been dropped.
    EXPECT_EQ(j.lines(), std::vector<std::string>{"open /"});

    // From here on the server is silent without closing the connection, so the client can learn of
    // it only through the missing heartbeat.
    s->emit("test:mute");
    ASSERT_TRUE(j.waitForLine("reconnect 1", 3000)) << ::testing::PrintToString(j.lines());
    // The single attempt that was allowed has to succeed, which makes the third line "open /"
    // again.
    EXPECT_TRUE(
        j.waitFor([](const std::vector<std::string>& v) { return v.size() == 3 && v[2] == "open /"; }));
}

INSTANTIATE_TEST_SUITE_P(Protocols, SioClientOwnServiceTest,
                         ::testing::Values(sio::client::protocol_eio4, sio::client::protocol_eio3),
                         [](const auto& info) {
                             return info.param == sio::client::protocol_eio4 ? "EIO4" : "EIO3";
                         });

// The scheme is compared without regard to case, and an address without a scheme, or an empty one,
// counts as not TLS.
TEST(SioClientStatic, IsTlsReadsTheScheme)
{
    EXPECT_TRUE(sio::client::isTls("https://im.example:8081"));
    EXPECT_TRUE(sio::client::isTls("WSS://x"));
    EXPECT_FALSE(sio::client::isTls("http://127.0.0.1:8081"));
    EXPECT_FALSE(sio::client::isTls("ws://x"));
    EXPECT_FALSE(sio::client::isTls("127.0.0.1:8081"));
    EXPECT_FALSE(sio::client::isTls(""));
}

}  // namespace

namespace {

TEST(SioClientLog, TraceGoesToItsFileWithoutPayloads)
{
    // Pings at the service's usual pace: the test reads the trace of one
    // sign-in, and a half-second ping timeout can end the connection under it
    // on a loaded machine (the sign-in's answer is then lost with it).
    lctest::ServiceProcess service(hookEnv(25000, 20000));
    ASSERT_TRUE(service.isRunning()) << service.errorString().toStdString();
    QTemporaryDir dir;
    const QString file = dir.path() + "/alice 1.log";
    // A string sets the file and a bool switches the trace. Keep the argument a std::string: a
    // bare literal would convert to bool and pick the other overload.
    sio::client::setLog(file.toStdString());
    sio::client::setLog(true);
    {
        Journal j;
        sio::client c;
        c.set_socket_open_listener([&j](const std::string& nsp) { j.add("open " + nsp); });
        auto s = c.socket("");
        // Query, header and event payload each carry a text of their own, so a failure names the
        // path through which it reached the trace.
        c.connect(urlOf(service), {{"token", "query-secret"}}, {{"cookie", "session=cookie-secret"}});
        ASSERT_TRUE(j.waitForLine("open /"));
        sio::message::list ack;
        // The content of the answer is not checked. The test needs just the round trip to be over,
        // so that its lines are in the trace.
        ASSERT_TRUE(emitWithAck(
            s, "login", object({{"username", str("alice")}, {"password", str("pass-secret")}}), &ack, 20000));
    }
    // Switched off after the client's block has ended, so the trace can also hold what the client
    // wrote while it was being destroyed.
    sio::client::setLog(false);
    const QByteArray trace = lctest::readFile(file);
    // These two checks come first because an empty trace would pass the search for secrets without
    // proving anything.
    EXPECT_TRUE(trace.contains("emit \"login\"")) << trace.toStdString();
    EXPECT_TRUE(trace.contains("namespace / open"));
    for (const char* secret : {"pass-secret", "query-secret", "cookie-secret"})
        EXPECT_FALSE(trace.contains(secret)) << secret;

    // Off: nothing more is written.
    {
        sio::client c;
        c.socket("");
        c.connect(urlOf(service));
        // The client is down when this returns, so anything it would have written is in the file
        // before the comparison.
        c.sync_close();
    }
    EXPECT_EQ(lctest::readFile(file), trace);
    sio::client::setLog(std::string());
}

}  // namespace

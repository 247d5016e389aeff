// The wire format alone: JSON, Engine.IO frames and Socket.IO packets.
#include <gtest/gtest.h>

#include "SioTestUtil.h"
#include "sio_protocol.h"

using namespace sio::detail;
using namespace siotest;

namespace {

// Writes a value back as text for comparison. The collected buffers are dropped, so a binary value
// would show only as its placeholder.
std::string json(const sio::message::ptr& m)
{
    std::string out;
    std::vector<Binary> bins;
    appendJson(out, m, bins);
    return out;
}

}  // namespace

TEST(SioJson, ParsesWhatNodeWrites)
{
    // Each pair is input and rewritten output, so the right side is the writer's normal form: no
    // spaces, keys sorted, exponents expanded where short (-2e3 becomes -2000), and the last of
    // two equal keys kept.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "0"},
        {"-12", "-12"},
        {"9223372036854775807", "9223372036854775807"},
        {"9223372036854775808", "9223372036854775808"},  // beyond 64 bits: a double
        {"1.5", "1.5"},
        {"-2e3", "-2000"},
        {"1e400", "null"},  // infinity has no JSON form
        {"true", "true"},
        {"null", "null"},
        {" [ 1 , \"a\" , { } , [ ] ] ", "[1,\"a\",{},[]]"},
        {"{\"b\":1,\"a\":{\"c\":null}}", "{\"a\":{\"c\":null},\"b\":1}"},
        {"{\"a\":1,\"a\":2}", "{\"a\":2}"},
        {"\"\\u00e9\\ud83d\\ude00\\n\\\"\\/\"", "\"é😀\\n\\\"/\""},
        {"\"\\ud800x\"", "\"\xef\xbf\xbdx\""},  // a lone surrogate becomes U+FFFD
    };
    for (const auto& c : cases) {
        std::string err;
        auto m = parseJson(c.first, strlen(c.first), &err);
        ASSERT_TRUE(m) << c.first << ": " << err;
        EXPECT_EQ(json(m), c.second) << c.first;
    }
    // The text 9223372036854775808 looks the same whether held as integer or double, so the kind
    // is checked separately. It is one more than the largest int64_t.
    auto big = parseJson("9223372036854775808", 19);
    EXPECT_EQ(big->get_flag(), sio::message::flag_double);
    // An integer cannot hold a negative zero, so the sign is lost on parsing, whereas a double
    // -0.0 is written as "-0" in the writer test below.
    EXPECT_EQ(parseJson("-0", 2)->get_flag(), sio::message::flag_integer);
}

TEST(SioJson, RejectsMalformedInput)
{
    // Besides cut-off input, these cover leading zeros, a point or exponent without digits,
    // trailing commas, unquoted keys, a second value after the first, and a raw control byte
    // inside a string.
    const char* cases[] = {"",      "[",        "[1,]", "{\"a\"}",  "{a:1}",      "01",        "1.",
                           "-",     "tru",      "nul",  "\"abc",    "\"\\x\"",    "\"\\u12\"", "[1 2]",
                           "{} {}", "\"\x01\"", "+1",   "[\"a\",]", "{\"a\":1,}", ".5",        "1e"};
    for (const char* c : cases) {
        std::string err;
        EXPECT_FALSE(parseJson(c, strlen(c), &err)) << c;
        // A failure must also leave a reason, since callers report err.
        EXPECT_FALSE(err.empty()) << c;
    }
    // This is unclosed and so invalid at any depth; what matters is that very deep nesting comes
    // back as an ordinary failure.
    std::string deep(100000, '[');
    EXPECT_FALSE(parseJson(deep.data(), deep.size()));
    // The limit is inclusive: exactly kMaxJsonDepth nested arrays still parse.
    std::string ok = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
    EXPECT_TRUE(parseJson(ok.data(), ok.size()));
}

TEST(SioJson, WritesEscapesAndPlaceholders)
{
    EXPECT_EQ(json(str(std::string("a\"b\\c\n\x01\x1f", 8))), "\"a\\\"b\\\\c\\n\\u0001\\u001f\"");
    EXPECT_EQ(json(dbl(0.1)), "0.1");
    EXPECT_EQ(json(dbl(-0.0)), "-0");
    EXPECT_EQ(json(nullptr), "null");
    std::string out;
    std::vector<Binary> bins;
    // Buffers are numbered in the order the tree is walked, across nesting levels: "x" gets 0 and
    // "z", inside the object, gets 1. The number is the index into bins.
    appendJson(out, array({bin("x"), object({{"y", bin("z")}})}), bins);
    EXPECT_EQ(out, "[{\"_placeholder\":true,\"num\":0},{\"y\":{\"_placeholder\":true,\"num\":1}}]");
    ASSERT_EQ(bins.size(), 2u);
    EXPECT_EQ(*bins[1], "z");

    auto back = parseJson(out.data(), out.size());
    // The tree is changed in place, with each placeholder replaced by its buffer. show() prints
    // bytes in hex, so 78 is "x" and 7a is "z".
    ASSERT_TRUE(fillPlaceholders(back, bins));
    EXPECT_EQ(show(back), "[<bin:78>,{\"y\":<bin:7a>}]");
    auto missing = parseJson(out.data(), out.size());
    // Placeholder 1 has no match in a list of one buffer, so filling must fail.
    EXPECT_FALSE(fillPlaceholders(missing, {bins[0]}));
}

TEST(SioPacket, DecodesTheKindsTheServerSends)
{
    struct Case
    {
        const char* text;
        PacketType type;
        const char* nsp;
        int64_t id;
        int attachments;
        const char* data;
    };
    // The texts start after the engine digit. In "2/message,17[...]" 2 is the type, the namespace
    // runs to the comma and 17 is the id; an absent id reads as -1. A namespace may also end with
    // the text, and its query part is dropped. Decoding leaves placeholders as they are and does
    // not compare them with the attachment count.
    const Case cases[] = {
        {"0", PacketType::Connect, "/", -1, 0, "null"},
        {"0{\"sid\":\"abc\"}", PacketType::Connect, "/", -1, 0, "{\"sid\":\"abc\"}"},
        {"0/chat,{\"sid\":\"x\"}", PacketType::Connect, "/chat", -1, 0, "{\"sid\":\"x\"}"},
        {"0/chat", PacketType::Connect, "/chat", -1, 0, "null"},
        {"0/chat?room_id=1,", PacketType::Connect, "/chat", -1, 0, "null"},
        {"1/chat,", PacketType::Disconnect, "/chat", -1, 0, "null"},
        {"2[\"ev\"]", PacketType::Event, "/", -1, 0, "[\"ev\"]"},
        {"2/message,17[\"ev\",1,{\"a\":[true]}]", PacketType::Event, "/message", 17, 0,
         "[\"ev\",1,{\"a\":[true]}]"},
        {"3/chat,4[]", PacketType::Ack, "/chat", 4, 0, "[]"},
        {"4/chat,{\"message\":\"Invalid namespace\"}", PacketType::ConnectError, "/chat", -1, 0,
         "{\"message\":\"Invalid namespace\"}"},
        {"51-[\"b\",{\"_placeholder\":true,\"num\":0}]", PacketType::BinaryEvent, "/", -1, 1,
         "[\"b\",{\"_placeholder\":true,\"num\":0}]"},
        {"62-/chat,9[{\"_placeholder\":true,\"num\":1}]", PacketType::BinaryAck, "/chat", 9, 2,
         "[{\"_placeholder\":true,\"num\":1}]"},
    };
    for (const auto& c : cases) {
        Packet p;
        std::string err;
        ASSERT_TRUE(decodePacket(c.text, strlen(c.text), &p, &err)) << c.text << ": " << err;
        EXPECT_EQ(p.type, c.type) << c.text;
        EXPECT_EQ(p.nsp, c.nsp) << c.text;
        EXPECT_EQ(p.id, c.id) << c.text;
        EXPECT_EQ(p.attachments, c.attachments) << c.text;
        // A packet without payload may carry a null pointer, which is treated here like a JSON
        // null.
        EXPECT_EQ(p.data ? show(p.data) : std::string("null"), c.data) << c.text;
    }
}

TEST(SioPacket, RejectsBrokenPackets)
{
    // The first character is the packet type, so "31{}" is an ack with id 1 and "599999-" a binary
    // event announcing 99999 attachments.
    const char* cases[] = {"",
                           "7",
                           "x",
                           "2",         // event without data
                           "2{}",       // event data not an array
                           "2[]",       // event without a name
                           "2[1]",      // name not a text
                           "3[1]",      // ack without id
                           "31{}",      // ack data not an array
                           "5[\"a\"]",  // binary without a count
                           "5x-[\"a\"]",
                           "599999-[\"a\"]",                // absurd attachment count
                           "299999999999999999999[\"a\"]",  // id overflow
                           "2/chat,[\"a\""};
    for (const char* c : cases) {
        Packet p;
        std::string err;
        EXPECT_FALSE(decodePacket(c, strlen(c), &p, &err)) << c;
    }
}

TEST(SioPacket, EncodesEventsAcksAndNamespaces)
{
    std::vector<Binary> bins;
    // The leading 4 is the engine message digit, which must be skipped before decodePacket. Id 0
    // is a real id and is written, giving "420"; a negative id is left out.
    EXPECT_EQ(encodeMessage("/", "login", 0, {object({{"force", boolean(true)}})}, bins),
              "420[\"login\",{\"force\":true}]");
    EXPECT_EQ(encodeMessage("/chat", "get online users", -1, {}, bins), "42/chat,[\"get online users\"]");
    // An empty event name makes the message an ack, so no name is put in front of the arguments.
    EXPECT_EQ(encodeMessage("/chat", "", 12, {num(1)}, bins), "43/chat,12[1]");
    EXPECT_TRUE(bins.empty());
    // Binary arguments turn type 2 into 5, and 3 into 6 below, followed by the count and a dash.
    // The buffers are handed back through bins, to be sent after the text.
    EXPECT_EQ(encodeMessage("/m", "pic", 3, {bin("ab"), bin("c")}, bins),
              "452-/m,3[\"pic\",{\"_placeholder\":true,\"num\":0},{\"_placeholder\":true,\"num\":1}]");
    EXPECT_EQ(bins.size(), 2u);
    // Emptied so that the next message starts its numbering from a fresh list.
    bins.clear();
    EXPECT_EQ(encodeMessage("/", "", 5, {bin("x")}, bins), "461-5[{\"_placeholder\":true,\"num\":0}]");
    // The root namespace is implied and not written; any other is followed by a comma, even with
    // no payload.
    EXPECT_EQ(encodeConnect("/"), "40");
    EXPECT_EQ(encodeConnect("/chat"), "40/chat,");
    EXPECT_EQ(encodeDisconnect("/chat"), "41/chat,");
    EXPECT_EQ(normalizeNamespace(""), "/");
    EXPECT_EQ(normalizeNamespace("chat"), "/chat");
    EXPECT_EQ(normalizeNamespace("/chat"), "/chat");
}

TEST(SioEngine, FramesAndHandshake)
{
    EngineType t;
    size_t at = 0;
    // On success, at receives the offset where the payload begins, which the handshake and packet
    // decoders then start from.
    ASSERT_TRUE(parseEngineText("2", 1, &t, &at));
    EXPECT_EQ(t, EngineType::Ping);
    EXPECT_FALSE(parseEngineText("", 0, &t, &at));
    EXPECT_FALSE(parseEngineText("9", 1, &t, &at));

    const std::string hs =
        "{\"sid\":\"s1\",\"upgrades\":[],\"pingInterval\":300,\"pingTimeout\":200,\"maxPayload\":1}";
    Handshake h;
    ASSERT_TRUE(parseHandshake(hs.data(), hs.size(), &h));
    EXPECT_EQ(h.sid, "s1");
    EXPECT_EQ(h.pingInterval, 300);
    EXPECT_EQ(h.pingTimeout, 200);

    // Only the timings are forgiving: a negative number or a text in their place does not fail the
    // handshake.
    const std::string odd = "{\"sid\":\"s\",\"pingInterval\":-5,\"pingTimeout\":\"x\"}";
    Handshake d;
    ASSERT_TRUE(parseHandshake(odd.data(), odd.size(), &d));
    EXPECT_EQ(d.pingInterval, 25000);  // nonsense keeps the defaults
    EXPECT_EQ(d.pingTimeout, 20000);
    // Without a sid, or when the payload is not an object, there is no usable session and parsing
    // fails.
    EXPECT_FALSE(parseHandshake("{}", 2, &d));
    EXPECT_FALSE(parseHandshake("[1]", 3, &d));
}

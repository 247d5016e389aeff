// Every row's reader (0 to 39) through the dispatcher's entry on a corpus
// made from a good reply of the row: cut at every byte, each value retyped
// to each wrong kind, nested far beyond the limit. No crash (the ASan and
// UBSan builds run it too), and every code within the row's set.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "YnHttpParse.h"
#include "YnHttpTable.h"
#include "YnHttpUserReply.h"
#include "YnImApiReply.h"
#include "YnLiveReply.h"

namespace {

// Ties a reply to the codes its reader may give. The tests take the reply as a seed and build
// damaged variants of it, so a reader that gains a new return code needs that code added to its
// row here.
struct Row
{
    int index;
    // Turned into a std::string from a plain pointer, so a zero byte inside a reply would end it
    // early. Row 0 holds a header, a blank line and the JSON body; the other rows hold the body
    // alone.
    const char* good;
    // Holds for each variant as well as for the good reply. Row 9 lists 0, 3, 12 and 13, yet its
    // undamaged text must give 0.
    std::set<int> codes;
};

// The table is built on the first call and shared by the tests as const, so the variants have to
// be made on copies.
const std::vector<Row>& rows()
{
    static const std::vector<Row> r = {
        {0,
         "HTTP/1.1 200 OK\r\nSet-Cookie: __ynkn__=t\r\n\r\n"
         R"({"id":10001,"role":"S","gender":"F","name":"a","live_user_nickname":"n","username":"u",)"
         R"("avatar":"/a.png","qcloudSign":"s","invite_user_id":0,"register_dt":1483228800})",
         {0, 6, 12, 13}},
        {1, "{}", {1}},
        {2, R"({"status":200,"message":"","data":{"is_real_name":1}})", {0, 2, 12, 13}},
        {3,
         R"({"data":[{"id":1,"live_type":2,"status":1,"name":"c","sort":1,"start_time":5}]})",
         {0, 12, 13}},
        {4, R"([{"id":1,"status":0,"course_type":"L","play_status":1,"name":"c"}])", {0, 12, 13}},
        {5, R"({"data":[{"id":1,"status":1,"name":"c","teacher_name":"t"}]})", {0, 12, 13}},
        {6,
         R"({"data":[{"id":5,"room_id":8001,"status":0,"living_status":1,"name":"p","normal_user":[1,2],)"
         R"("channel_user":[3]}]})",
         {0, 12, 13}},
        {7,
         R"({"status":0,"message":"","data":{"flowers":3,"teacher_id":5,"reward_enable":1,)"
         R"("live_gift_enable":{"gift_type_1":1},"live_treasure":{"treasure_id":4,"signal":"s"},)"
         R"("teacher":{"user_id":9,"name":"t"},"course_name":"c","course_type":"R","channel_user":[1]}})",
         {0, 2, 3, 12, 13}},
        {8,
         R"({"status":200,"data":[{"fan_medal":"f","level":2,"value":3,"medal_id":4,"selected":1,"user_id":7}]})",
         {0, 2, 3, 12, 13}},
        {9, R"({"status":200,"message":"ok"})", {0, 3, 12, 13}},
        {10,
         R"({"status":200,"data":{"_items":[{"rank":1,"user_id":2,"username":"u","value":9}],"user":{"rank":1}}})",
         {0, 2, 3, 12, 13}},
        {11, R"({"status":200,"data":{"_items":[{"rank":1,"user_id":2,"value":9}]}})", {0, 2, 3, 12, 13}},
        {12, R"({"status":200,"message":"","data":true})", {0, 3, 12, 13}},
        {13, R"({"status":200,"message":"","data":15})", {0, 3, 12, 13}},
        {14,
         R"({"status":200,"data":{"info":{"rest_count":1,"rest_time":2,"spend_time":3},)"
         R"("_items":[{"user_id":1,"score":15,"username":"u"}]}})",
         {0, 2, 3, 12, 13}},
        {15, R"([{"image_url":"http://h/a.png","title":"t","link":"l"}])", {0, 2, 3, 12}},
        {16, "true", {0, 12}},
        {17, R"({"id":10001,"role":"S","name":"a"})", {0, 6, 12, 13}},
        {18, R"({"data":{"identify":["t","s"]}})", {0, 2, 3, 12, 13}},
        {19,
         R"({"data":{"qq":"1","email":"e","mobile":"m","invite_user":{"name":"n"}}})",
         {0, 1, 2, 3, 12, 13}},
        {20, R"({"status":0,"data":{"per_gift_score":10,"available_score":95}})", {0, 1, 2, 12, 13}},
        {21, R"({"status":0,"info":""})", {0, 1, 8, 12, 13}},
        {22, R"({"result":1,"flowers":120})", {0, 9, 10, 12, 13}},
        {23, R"({"status":0,"data":{"more":{"available_score":40}}})", {0, 2, 12, 13}},
        {24, R"({"status":200,"data":{"_items":[{"id":3,"is_on_poll":1,"title":"t"}]}})", {0, 2, 12, 13}},
        {25,
         R"({"status":200,"data":{"poll_id":9,"is_on_poll":1,"title":"t","remain_time":60}})",
         {0, 2, 12, 13}},
        {26, "\x89PNG\r\n\x1a\n", {0, 13}},
        {27, "aGVsbG8=", {0}},
        {28, R"({"status":true,"thumb":"t","origin":"o"})", {0, 2, 12, 13}},
        {29, R"({"status":0,"info":37})", {0, 8, 12, 13}},
        {30, R"({"status":0,"info":"5Lit5paH"})", {0, 8, 12, 13}},
        {31, "true", {0, 12}},
        {32, R"({"status":0,"data":[{"notice":"YQ=="}]})", {0, 8, 12, 13}},
        {33, R"({"status":0,"data":{"url":"http://h/p"}})", {0, 8, 12, 13}},
        {34, "{}", {1}},
        {35, R"({"data":[{"id":1,"name":"c","course_type":"L"}]})", {0, 2, 12, 13}},
        {36, R"({"data":{"type":"recommend","courseList":[{"id":1,"name":"c"}]}})", {0, 2, 12, 13}},
        {37, R"({"status":0,"data":[{"id":1,"courseId":2,"name":"c","userId":3}]})", {0, 2, 12, 13}},
        {38,
         R"({"status":0,"data":{"id":1,"courseId":2,"courseType":"L","name":"c","userId":3}})",
         {0, 2, 12, 13}},
        {39, R"({"status":0,"data":[{"userId":1,"username":"u","createTime":5}]})", {0, 1, 2, 12, 13}},
    };
    return r;
}

// Asks for a record on each call, so the tests keep no record from one variant to the next. A null
// record ends in 1 before the parser is reached; rows 1 and 34 list that code alone.
int read(int index, const std::string& text)
{
    std::shared_ptr<_YnBase> record = makeHttpRecord(index);
    if (!record) return 1;  // rows that deliver nothing
    return parseHttpResult(record, text, index);
}

// Every value of a document replaced, one at a time, by each wrong kind.
void retyped(const Json::Value& root, const std::function<void(const Json::Value&)>& visit)
{
    // The string starts with digits to tempt a lenient number reader, 1e300 is far outside the
    // range of int, and 4294967295 fits 32 unsigned bits but no signed int.
    static const std::vector<Json::Value> kinds = {
        Json::Value("12abc"),          Json::Value(true),
        Json::Value(Json::nullValue),  Json::Value(Json::objectValue),
        Json::Value(Json::arrayValue), Json::Value(1e300),
        Json::Value(4294967295u),
    };
    // Edits the tree in place: at is a node inside whole, so a change made through at is what
    // visit sees in whole. It is a std::function because the lambda calls itself. For
    // {"status":200,"data":{"x":1}} there are three values and seven kinds, which makes 21 visits.
    std::function<void(Json::Value&, Json::Value&)> walk = [&](Json::Value& whole, Json::Value& at) {
        if (at.isObject()) {
            // getMemberNames returns a list of its own, so assigning to at[key] does not disturb
            // the loop.
            for (const std::string& key : at.getMemberNames()) {
                // A deep copy, children included, because the first assignment below destroys the
                // subtree.
                const Json::Value saved = at[key];
                for (const Json::Value& k : kinds) {
                    at[key] = k;
                    visit(whole);
                }
                // Must come before the descent. Otherwise the last wrong kind would stay in place,
                // the children would not be reached, and later variants would carry more than one
                // change.
                at[key] = saved;
                walk(whole, at[key]);
            }
        } else if (at.isArray()) {
            for (Json::ArrayIndex i = 0; i < at.size(); ++i) {
                const Json::Value saved = at[i];
                for (const Json::Value& k : kinds) {
                    at[i] = k;
                    visit(whole);
                }
                at[i] = saved;
                walk(whole, at[i]);
            }
        }
    };
    // root is const, so the edits go to a copy, passed both as the whole and as the starting node.
    // The root itself is not replaced: a bare value such as the true of row 16 leads to no visit
    // at all.
    Json::Value copy = root;
    walk(copy, copy);
}

class ReplyCorpus : public ::testing::Test
{
protected:
    // GoogleTest runs this once before the first test of the suite, so the readers are plugged in
    // before read() hands them any text.
    static void SetUpTestSuite()
    {
        ynInstallUserReplyReaders();
        ynInstallLiveReplyReaders();
        ynInstallImApiReplyReaders();
    }
};

TEST_F(ReplyCorpus, GoodRepliesAreRead)
{
    for (const Row& row : rows()) {
        const int code = read(row.index, row.good);
        EXPECT_TRUE(row.codes.count(code)) << "row " << row.index << ": " << code;
        // Rows 1 and 34 can't give 0, as they list only 1. Rows 19, 21 and 26 are held to their
        // set alone; each remaining row must succeed, which shows that its variants start from a
        // reply the reader accepts.
        if (row.index != 1 && row.index != 34 && row.index != 26 && row.index != 19 && row.index != 21)
            EXPECT_EQ(code, 0) << "row " << row.index;
    }
}

// Lengths run from 0, the empty text, to one byte short of the whole. A cut need not fail: row 27
// lists only 0, so even its empty text must be accepted. For row 0 the early cuts fall inside the
// header.
TEST_F(ReplyCorpus, CutAtEveryByte)
{
    for (const Row& row : rows()) {
        const std::string good = row.good;
        for (size_t n = 0; n < good.size(); ++n) {
            const int code = read(row.index, good.substr(0, n));
            // ASSERT ends the test at the first code outside the set, so one failure here says
            // nothing about the cuts and rows after it.
            ASSERT_TRUE(row.codes.count(code)) << "row " << row.index << " cut at " << n << ": " << code;
        }
    }
}

TEST_F(ReplyCorpus, EveryValueRetyped)
{
    for (const Row& row : rows()) {
        std::string good = row.good;
        std::string head;
        // Only the JSON may be retyped, so the header is set aside and put back in front of each
        // variant. The blank line starts at offset 39, and adding its 4 bytes gives a split at 43,
        // which leaves the separator in head.
        if (row.index == 0) {
            const size_t split = good.find("\r\n\r\n") + 4;
            head = good.substr(0, split);
            good = good.substr(split);
        }
        Json::Value root;
        Json::CharReaderBuilder builder;
        std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        // Rows 26 and 27 are not JSON and stop here; the cut and nesting tests still cover them.
        if (!reader->parse(good.data(), good.data() + good.size(), &root, nullptr)) continue;  // no JSON row
        Json::StreamWriterBuilder writer;
        writer["indentation"] = "";
        // Each variant is written back to text, so the reader goes through its own parsing instead
        // of being given a ready tree.
        retyped(root, [&](const Json::Value& variant) {
            const std::string text = head + Json::writeString(writer, variant);
            const int code = read(row.index, text);
            EXPECT_TRUE(row.codes.count(code)) << "row " << row.index << ": " << text << " -> " << code;
        });
    }
}

TEST_F(ReplyCorpus, NestedBeyondTheLimitAndWithin)
{
    // The brackets balance, so depth is the only thing wrong with this text, and a failure can't
    // be put down to truncation.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string deepObject =
        R"({"status":200,"data":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    // Shallow enough to get past the nesting limit, so here the reader itself has to cope with a
    // data value that is lists within lists.
    const std::string within = R"({"status":200,"data":)" + std::string(40, '[') + std::string(40, ']') + "}";
    for (const Row& row : rows()) {
        for (const std::string& text : {deep, deepObject, within}) {
            // Row 0 expects a header first. Without one the nested text would not be tried as its
            // body.
            const std::string body = row.index == 0 ? "HTTP/1.1 200 OK\r\n\r\n" + text : text;
            const int code = read(row.index, body);
            EXPECT_TRUE(row.codes.count(code)) << "row " << row.index << ": " << code;
        }
    }
}

}  // namespace

// The readers of the session, verification and profile replies, through the
// dispatcher's parse entry as a worker calls it.
#include <gtest/gtest.h>
#include <mycpp/datetime.h>

#include <climits>
#include <string>

#include "YnHttpJson.h"
#include "YnHttpParse.h"
#include "YnHttpTable.h"
#include "YnHttpUserReply.h"

namespace {

// Each test starts with the user reply readers installed and ends with their rows set back to
// null. The reader table is reached through free functions and outlives the fixture, so a reader
// left in it would still be there for tests that run later in the process.
class UserReplyTest : public ::testing::Test
{
protected:
    void SetUp() override { ynInstallUserReplyReaders(); }
    void TearDown() override
    {
        // These are the rows the tests below parse. A test that uses a further row needs that row
        // added here.
        for (int row : {eHttpApiSession, eHttpApiMemberView, eHttpApiRealNameStatus})
            setHttpReplyReader(row, nullptr, nullptr);
    }
};

TEST_F(UserReplyTest, UserObjectFillsTheLoginRecord)
{
    // The cast proves that this row's record is a login record. It has to be an ASSERT, because
    // the checks below dereference the pointer.
    auto record = std::dynamic_pointer_cast<_YnUserLogin>(makeHttpRecord(eHttpApiMemberView));
    ASSERT_TRUE(record);
    const std::string body =
        R"({"id":"12","role":"T","gender":"f","name":"Bob Li","live_user_nickname":"小波",
        "username":"bob","avatar":"http://h/a.png","qcloudSign":"sig","invite_user_id":7,
        "register_dt":1451606400,"live_user_signature":"hi & bye"})";
    EXPECT_EQ(parseHttpResult(record, body, eHttpApiMemberView), 0);
    EXPECT_EQ(record->id, 12) << "a numeric string is read as its number";
    // Letters are stored as numbers: role "T" becomes 8 and gender "f", here in lower case,
    // becomes 2.
    EXPECT_EQ(record->roleId, 8);
    EXPECT_EQ(record->gender, 2);
    EXPECT_EQ(record->name, L"Bob Li");
    EXPECT_EQ(record->nickname, L"小波");
    EXPECT_EQ(record->username, L"bob");
    EXPECT_EQ(record->avatarUrl, L"http://h/a.png");
    EXPECT_EQ(record->qcloudSign, L"sig");
    EXPECT_EQ(record->inviteUserId, 7);
    // The expected text comes from the same conversion instead of a literal day, so the check does
    // not hang on the time zone in which the seconds are turned into a date.
    EXPECT_EQ(record->registerDate, mycpp::datetime(1451606400).toYmdString());
    EXPECT_EQ(record->signature, L"hi & bye");
}

TEST_F(UserReplyTest, RepliesWithoutAUserAndBrokenBodies)
{
    // Code 0 is a user that was read, 6 is readable JSON without a user, and 12 is JSON that
    // breaks off. The session row expects a whole HTTP response and reads the JSON after the blank
    // line, so a bare {"id":4} gives 13 there although the member row would accept such a body.
    const struct
    {
        int row;
        const char* body;
        int code;
    } cases[] = {
        {eHttpApiMemberView, "{}", 6},
        {eHttpApiMemberView, "[]", 6},
        {eHttpApiMemberView, "null", 6},
        {eHttpApiMemberView, R"({"id":null,"name":"x"})", 6},
        {eHttpApiMemberView, R"({"id":1)", 12},
        {eHttpApiMemberView, R"({"id":3})", 0},
        {eHttpApiSession, "HTTP/1.1 200 OK\r\nSet-Cookie: __ynkn__=t\r\n\r\n{\"id\":4}", 0},
        {eHttpApiSession, "HTTP/1.1 200 OK\r\n\r\n{}", 6},
        {eHttpApiSession, "{\"id\":4}", 13},
    };
    for (const auto& c : cases) {
        auto record = makeHttpRecord(c.row);
        EXPECT_EQ(parseHttpResult(record, c.body, c.row), c.code) << c.body;
    }
    // Without register_dt the reader still fills the date, with the text that time 0 gives.
    auto missingDate = std::dynamic_pointer_cast<_YnUserLogin>(makeHttpRecord(eHttpApiMemberView));
    ASSERT_EQ(parseHttpResult(missingDate, R"({"id":3})", eHttpApiMemberView), 0);
    EXPECT_EQ(missingDate->registerDate, mycpp::datetime(0).toYmdString());
}

TEST_F(UserReplyTest, VerificationState)
{
    // Status 200 with a usable is_real_name gives result 0, and without one it gives 2. Another
    // status, or none at all, gives 13, with code -1 when no status could be read. Number, numeric
    // string and true are all accepted as 1.
    const struct
    {
        const char* body;
        int result;
        int value;
        int code;
        const wchar_t* text;
    } cases[] = {
        {R"({"status":200,"message":"","data":{"is_real_name":1}})", 0, 1, 200, L""},
        {R"({"status":200,"message":"","data":{"is_real_name":0}})", 0, 0, 200, L""},
        {R"({"status":200,"data":{"is_real_name":"1"}})", 0, 1, 200, L""},
        {R"({"status":"200","data":{"is_real_name":true}})", 0, 1, 200, L""},
        {R"({"status":200,"data":{}})", 2, 0, 200, L""},
        {R"({"status":200})", 2, 0, 200, L""},
        {R"({"status":401,"message":"请先登录","data":{}})", 13, 0, 401, L"请先登录"},
        {R"({"data":{"is_real_name":1}})", 13, 0, -1, L""},
        {R"([1,2])", 13, 0, -1, L""},
        {R"({"status":200,"data":)", 12, 0, 0, L""},
    };
    for (const auto& c : cases) {
        auto record = makeHttpRecord(eHttpApiRealNameStatus);
        EXPECT_EQ(parseHttpResult(record, c.body, eHttpApiRealNameStatus), c.result) << c.body;
        EXPECT_EQ(record->value, c.value) << c.body;
        // After unreadable JSON (12) code and text are left unchecked, so the 0 and the empty text
        // in that last row are fillers. The value must still be 0.
        if (c.result != 12) {
            EXPECT_EQ(record->code, c.code) << c.body;
            EXPECT_EQ(record->text, c.text) << c.body;
        }
    }
}

// The limits and edges every reader shares: a reply nested or sized beyond
// what the API sends is refused as unreadable, the edges of the int range
// read as themselves, and digits past them read as no number (0).
TEST_F(UserReplyTest, LimitsAndEdgesEveryReaderShares)
{
    // The outer object counts as one level and the arrays supply the rest: nested(3) gives
    // {"id":3,"x":[[]]}.
    const auto nested = [](int depth) {
        return R"({"id":3,"x":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
    };
    // The padding alone is as long as the limit, so the 17 bytes around it push the body over.
    const std::string big = R"({"id":3,"pad":")" + std::string(kJsonReplyMaxBytes, 'x') + R"("})";
    // A number past the int range does not fail the reply: 2147483648 gives code 0 with id 0,
    // unlike a null id, which gives 6.
    const struct
    {
        std::string body;
        int code;
        int id;
    } cases[] = {
        {nested(kJsonReplyMaxDepth), 0, 3},
        {nested(kJsonReplyMaxDepth + 1), 12, 0},
        {nested(100000), 12, 0},
        {big, 12, 0},
        {R"({"id":-2147483648})", 0, INT_MIN},
        {R"({"id":2147483647})", 0, INT_MAX},
        {R"({"id":2147483648})", 0, 0},
        {R"({"id":99999999999999999999999})", 0, 0},
    };
    for (const auto& c : cases) {
        auto record = std::dynamic_pointer_cast<_YnUserLogin>(makeHttpRecord(eHttpApiMemberView));
        ASSERT_TRUE(record);
        // Some bodies here run to about 200,000 characters, so a failure prints the first 80.
        EXPECT_EQ(parseHttpResult(record, c.body, eHttpApiMemberView), c.code) << c.body.substr(0, 80);
        // The id stands before the part that breaks a limit, so an id of 0 shows that a refused
        // reply leaves nothing half filled.
        if (c.code == 0)
            EXPECT_EQ(record->id, c.id) << c.body.substr(0, 80);
        else
            EXPECT_EQ(record->id, 0) << c.body.substr(0, 80);
    }
    // A verification state that is no object is no verification.
    for (const char* body :
         {R"({"status":200,"data":1})", R"({"status":200,"data":"1"})", R"({"status":200,"data":[1]})"}) {
        // Just the value is checked, not the result: neither a bare 1 nor "1" in place of the data
        // object may pass for a verified user.
        auto record = makeHttpRecord(eHttpApiRealNameStatus);
        parseHttpResult(record, body, eHttpApiRealNameStatus);
        EXPECT_EQ(record->value, 0) << body;
    }
}

}  // namespace

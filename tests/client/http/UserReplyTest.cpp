// The readers of the session, verification and profile replies, through the
// dispatcher's parse entry as a worker calls it.
#include <gtest/gtest.h>
#include <mycpp/datetime.h>

#include "YnHttpParse.h"
#include "YnHttpTable.h"
#include "YnHttpUserReply.h"

namespace {

class UserReplyTest : public ::testing::Test
{
protected:
    void SetUp() override { ynInstallUserReplyReaders(); }
    void TearDown() override
    {
        for (int row : {eHttpApiSession, eHttpApiMemberView, eHttpApiRealNameStatus})
            setHttpReplyReader(row, nullptr, nullptr);
    }
};

TEST_F(UserReplyTest, UserObjectFillsTheLoginRecord)
{
    auto record = std::dynamic_pointer_cast<_YnUserLogin>(makeHttpRecord(eHttpApiMemberView));
    ASSERT_TRUE(record);
    const std::string body =
        R"({"id":"12","role":"T","gender":"f","name":"Bob Li","live_user_nickname":"小波",
        "username":"bob","avatar":"http://h/a.png","qcloudSign":"sig","invite_user_id":7,
        "register_dt":1451606400,"live_user_signature":"hi & bye"})";
    EXPECT_EQ(parseHttpResult(record, body, eHttpApiMemberView), 0);
    EXPECT_EQ(record->id, 12) << "a numeric string is read as its number";
    EXPECT_EQ(record->roleId, 8);
    EXPECT_EQ(record->gender, 2);
    EXPECT_EQ(record->name, L"Bob Li");
    EXPECT_EQ(record->nickname, L"小波");
    EXPECT_EQ(record->username, L"bob");
    EXPECT_EQ(record->avatarUrl, L"http://h/a.png");
    EXPECT_EQ(record->qcloudSign, L"sig");
    EXPECT_EQ(record->inviteUserId, 7);
    EXPECT_EQ(record->registerDate, mycpp::datetime(1451606400).toYmdString());
    EXPECT_EQ(record->signature, L"hi & bye");
}

TEST_F(UserReplyTest, RepliesWithoutAUserAndBrokenBodies)
{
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
    auto missingDate = std::dynamic_pointer_cast<_YnUserLogin>(makeHttpRecord(eHttpApiMemberView));
    ASSERT_EQ(parseHttpResult(missingDate, R"({"id":3})", eHttpApiMemberView), 0);
    EXPECT_EQ(missingDate->registerDate, mycpp::datetime(0).toYmdString());
}

TEST_F(UserReplyTest, VerificationState)
{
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
        if (c.result != 12) {
            EXPECT_EQ(record->code, c.code) << c.body;
            EXPECT_EQ(record->text, c.text) << c.body;
        }
    }
}

}  // namespace

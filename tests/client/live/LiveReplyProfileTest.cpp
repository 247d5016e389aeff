// The profile rows' readers as the HTTP dispatcher runs them: the member's
// extended data (row 19) and the info-style answer of the profile update
// (row 21).
#include <gtest/gtest.h>

#include "YnHttpParse.h"
#include "YnHttpTable.h"
#include "YnLiveReply.h"
#include "YnLiveReplyProfile.h"
#include "YnUser.h"

namespace {

// One reply body with the code parseHttpResult must return for it and the four fields the record
// must then hold; a field the reply does not fill is expected as an empty string.
struct MemberCase
{
    const char* reply;
    int code;
    const wchar_t* qq;
    const wchar_t* email;
    const wchar_t* mobile;
    const wchar_t* inviter;
};

TEST(LiveReplyProfile, MemberReplyFillsOnlyFromData)
{
    ynInstallLiveReplyReaders();
    // Code 0 needs a data object with at least one member; an empty object, an array or no data at
    // all gives 2. A numeric qq is turned into text (123456 becomes "123456") and a null email
    // stays empty. The cut-off reply gives 12 and must leave qq empty although "1" had already
    // been read. The inviter's name keeps its markup unchanged.
    const MemberCase cases[] = {
        {R"({"data":{"qq":"123","email":"c@x","mobile":"138","invite_user":{"id":7,"name":"bob"}}})", 0,
         L"123", L"c@x", L"138", L"bob"},
        {R"({"data":{"qq":123456,"email":null}})", 0, L"123456", L"", L"", L""},
        {R"({"status":403,"message":"no"})", 2, L"", L"", L"", L""},
        {R"({"data":{}})", 2, L"", L"", L"", L""},
        {R"({"data":[]})", 2, L"", L"", L"", L""},
        {R"({"data":[1]})", 2, L"", L"", L"", L""},
        {"{}", 2, L"", L"", L"", L""},
        {"[]", 2, L"", L"", L"", L""},
        {R"({"data":{"qq":"1",)", 12, L"", L"", L"", L""},
        {R"({"data":{"invite_user":{"name":"<b>x</b>"}}})", 0, L"", L"", L"", L"<b>x</b>"},
    };
    for (const auto& c : cases) {
        auto record = makeHttpRecord(eHttpApiMember);
        auto extend = std::dynamic_pointer_cast<_YnUserExtend>(record);
        // The field checks below dereference extend, so a record of another class has to end the
        // test here.
        ASSERT_NE(extend, nullptr);
        EXPECT_EQ(parseHttpResult(record, c.reply, eHttpApiMember), c.code) << c.reply;
        EXPECT_EQ(extend->qq, c.qq) << c.reply;
        EXPECT_EQ(extend->email, c.email) << c.reply;
        EXPECT_EQ(extend->mobile, c.mobile) << c.reply;
        EXPECT_EQ(extend->inviteUserName, c.inviter) << c.reply;
    }
}

TEST(LiveReplyProfile, UserUpdateIsInfoStyle)
{
    ynInstallLiveReplyReaders();
    // Status decides the result: 0 gives 0, while 1 or the string "2" gives 8 with info as the
    // text. Valid JSON without a status gives 13 with a fixed text, and a body that is not JSON
    // gives 12 with no text.
    struct Case
    {
        const char* reply;
        int code;
        const wchar_t* text;
    } cases[] = {
        {R"({"status":0})", 0, L""},
        {R"({"status":0,"info":""})", 0, L""},
        {R"({"status":1,"info":"您本月的3次用户名修改机会已用完"})", 8, L"您本月的3次用户名修改机会已用完"},
        {R"({"status":"2","info":"用户名已存在"})", 8, L"用户名已存在"},
        {R"({"info":"x"})", 13, L"数据解析异常。"},
        {"true", 13, L"数据解析异常。"},
        {"not json", 12, L""},
    };
    for (const auto& c : cases) {
        auto record = makeHttpRecord(eHttpApiUserUpdate);
        EXPECT_EQ(parseHttpResult(record, c.reply, eHttpApiUserUpdate), c.code) << c.reply;
        EXPECT_EQ(record->text, c.text) << c.reply;
        EXPECT_EQ(record->code, 0) << "the info style leaves the code";
    }
}

}  // namespace

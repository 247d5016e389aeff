// Shared records, the role and gender tables and the error texts: the look-up
// rules (first row wins, fall-backs) are what every parser relies on.
#include <gtest/gtest.h>

#include "YnErrorMgr.h"
#include "YnUser.h"
#include "YnUserRole.h"

// Fills records by hand and checks their defaults, the choice of a display name, the role tests
// and what copyFrom takes over or leaves alone. The role, gender and error tables are then queried
// with known, unknown and empty keys. A small _YnImg is defined here so that the tests can create
// avatars and compare them by pointer.
struct _YnImg
{
    int tag = 0;
};

TEST(YnRecords, Defaults)
{
    _YnBase b;
    EXPECT_EQ(b.type, 0);
    EXPECT_EQ(b.code, 0);
    EXPECT_EQ(b.value, 0);
    EXPECT_TRUE(b.text.empty());
    EXPECT_EQ(b.queryCode(), 0);

    _YnUserContact c;
    EXPECT_EQ(c.ident, 1);
    EXPECT_EQ(c.isFriend, 1);
    EXPECT_EQ(c.confirmedFriend, 0);
    EXPECT_EQ(c.unreadCount, 0);
    EXPECT_TRUE(c.isStranger());
    EXPECT_TRUE(c.isUser());
    EXPECT_FALSE(c.isTroop());

    _YnUserConfig cfg;
    // The fields are listed in the same order as the expected values below, so the index in a
    // failure message identifies the field.
    const int switches[] = {cfg.isTopmost,  cfg.isPlayWindowTopmost, cfg.isPrompt,   cfg.isHideTray,
                            cfg.isRemember, cfg.isAutoLogin,         cfg.isAutoHide, cfg.shotType,
                            cfg.sendType};
    const int expected[] = {1, 0, 1, 1, 0, 0, 1, 0, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(switches[i], expected[i]) << "switch " << i;
    EXPECT_EQ(cfg.userId, 0);
}

TEST(YnRecords, ShowNames)
{
    struct Row
    {
        const wchar_t *name, *nickname, *username;
        int kind;
        const wchar_t* expected;
    };
    // Kind 1 takes the username, then the name, and ignores the nickname even when nothing else is
    // set. Kind 2 tries nickname, name, username. Kind 0 tries name, then username.
    const Row rows[] = {
        {L"N", L"K", L"U", 1, L"U"}, {L"N", L"K", L"", 1, L"N"}, {L"", L"K", L"", 1, L""},
        {L"N", L"K", L"U", 2, L"K"}, {L"N", L"", L"U", 2, L"N"}, {L"", L"", L"U", 2, L"U"},
        {L"N", L"K", L"U", 0, L"N"}, {L"", L"K", L"U", 0, L"U"},
    };
    for (const Row& r : rows) {
        auto u = std::make_shared<_YnUser>();
        u->name = r.name;
        u->nickname = r.nickname;
        u->username = r.username;
        EXPECT_EQ(u->getShowName(r.kind), r.expected) << r.name << "/" << r.nickname << "/" << r.username;
        // The free function must agree with the method, and it also accepts a null user, for which
        // it gives an empty text.
        EXPECT_EQ(getShowName(u, r.kind), r.expected);
    }
    EXPECT_EQ(getShowName(std::shared_ptr<_YnUser>(), 0), L"");

    // The names are filled from weakest to strongest: a username beats the nickname, and a remark
    // beats both.
    _YnUserContact c;
    c.nickname = L"nick";
    EXPECT_EQ(c.getName(), L"nick");
    c.username = L"user";
    EXPECT_EQ(c.getName(), L"user");
    c.remark = L"备注";
    EXPECT_EQ(c.getName(), L"备注");
}

TEST(YnRecords, RoleTests)
{
    _YnUser u;
    // The argument selects the source: true looks at liveRoleId, false at roleId and the role
    // flags. Setting one side at a time shows that they don't mix.
    u.liveRoleId = 7;
    EXPECT_TRUE(u.isVip(true));
    EXPECT_FALSE(u.isVip(false));
    u.liveRoleId = 0;
    u.roleId = 7;
    EXPECT_FALSE(u.isVip(true));
    EXPECT_TRUE(u.isVip(false));
    u.roleId = 0;
    // Bit 2 alone is enough, even though roleId is 0.
    u.roleFlags = 1u << 2;
    EXPECT_TRUE(u.isVip(false));
    u.roleFlags = (1u << 6) | (1u << 7) | (1u << 8) | (1u << 9);
    EXPECT_TRUE(u.isGroupLeader());
    EXPECT_TRUE(u.isMonitor());
    EXPECT_TRUE(u.isHeadTeacher());
    EXPECT_TRUE(u.hasFlag9());
    u.roleFlags = 0;
    // Role 13 makes a monitor without any flag, but not a group leader.
    u.roleId = 13;
    EXPECT_TRUE(u.isMonitor());
    EXPECT_FALSE(u.isGroupLeader());
}

TEST(YnRecords, CopyKeepsAnExistingAvatarAndTheDialogState)
{
    auto target = std::make_shared<_YnUserContact>();
    auto own = std::make_shared<_YnImg>();
    // The target's own avatar, live role, state flags, groups and unread count must all survive
    // the copy. The source carries different values for them, so an overwrite would show.
    target->avatar = own;
    target->liveRoleId = 9;
    target->stateFlags = 4;
    target->groupIds = {1, 2};
    target->unreadCount = 3;

    auto source = std::make_shared<_YnUserContact>();
    source->id = 5;
    source->name = L"新名字";
    source->remark = L"r";
    source->gender = 2;
    source->liveRoleId = 1;
    source->avatar = std::make_shared<_YnImg>();
    source->stateFlags = 1;

    target->copyFrom(source);
    EXPECT_EQ(target->id, 5);
    EXPECT_EQ(target->name, L"新名字");
    EXPECT_EQ(target->remark, L"r");
    EXPECT_EQ(target->gender, 2);
    EXPECT_EQ(target->avatar, own);
    EXPECT_EQ(target->liveRoleId, 9);
    EXPECT_EQ(target->stateFlags, 4);
    // The source has no groups, so copying them would have left this list empty.
    EXPECT_EQ(target->groupIds.size(), 2u);
    EXPECT_EQ(target->unreadCount, 3);

    // With no avatar of its own, the target takes the source's pointer; the image itself is not
    // duplicated.
    auto empty = std::make_shared<_YnUser>();
    empty->copyFrom(source);
    EXPECT_EQ(empty->avatar, source->avatar);
}

TEST(YnRecords, LoginCopySharesTheExtendRecord)
{
    auto src = std::make_shared<_YnUserLogin>();
    src->sessionToken = L"tok";
    src->qcloudSign = L"sig";
    src->registerDate = L"2016-01-02";
    src->verified = 1;
    src->extend = std::make_shared<_YnUserExtend>();
    src->id = 77;
    auto dst = std::make_shared<_YnUserLogin>();
    dst->copyFrom(src);
    EXPECT_EQ(dst->sessionToken, L"tok");
    EXPECT_EQ(dst->qcloudSign, L"sig");
    EXPECT_EQ(dst->registerDate, L"2016-01-02");
    EXPECT_EQ(dst->verified, 1);
    // Both records point to the same object, so a later change made through one is seen through
    // the other.
    EXPECT_EQ(dst->extend, src->extend);
    EXPECT_EQ(dst->id, 77);
}

TEST(YnRoleTable, Lookups)
{
    // Only the first character counts, in either case: "Gx" gives 6 just as a single letter would.
    // Empty and unknown codes give 0, which is also a real role with a name, so callers can't tell
    // the two apart by the result.
    EXPECT_EQ(getUserRoleByCode("t"), 8);
    EXPECT_EQ(getUserRoleByCode("T"), 8);
    EXPECT_EQ(getUserRoleByCode(""), 0);
    EXPECT_EQ(getUserRoleByCode("z"), 0);
    EXPECT_EQ(getUserRoleByCode("Gx"), 6);
    EXPECT_EQ(getUserRoleByLetter(' '), 0);
    EXPECT_EQ(getUserRoleName(0), L"试学学员");
    // A number without a table row gives an empty name, not the name of role 0.
    EXPECT_EQ(getUserRoleName(11), L"");
    EXPECT_EQ(getUserRoleName(15), L"助教");
    EXPECT_EQ(getUserRoleByName(L"vip学员"), 7);
    EXPECT_EQ(getUserRoleByName(L"svip"), 12);
    EXPECT_EQ(getUserRoleByName(L"游客"), 0);
    EXPECT_EQ(getUserRoleByName(L"nobody"), 0);
    // A null name is accepted and falls back to 0 like an unknown one.
    EXPECT_EQ(getUserRoleByName(nullptr), 0);
}

TEST(YnGenderTable, Lookups)
{
    EXPECT_EQ(getGenderByCode("w"), 1);
    EXPECT_EQ(getGenderByCode("F"), 2);
    EXPECT_EQ(getGenderByCode("x"), 0);
    EXPECT_EQ(getGenderByCode(""), 0);
    EXPECT_EQ(getGenderName(1), L"男");
    // Number 5 matches neither gender, so both the name and the code fall back to the
    // "undisclosed" entry.
    EXPECT_EQ(getGenderName(5), L"保密");
    EXPECT_EQ(getGenderCode(2), L"F");
    EXPECT_EQ(getGenderCode(5), L"O");
}

TEST(YnErrorTexts, Table)
{
    EXPECT_EQ(CYnErrorMgr::getErrorText(0), L"");
    EXPECT_EQ(CYnErrorMgr::getErrorText(7), L"登陆超时。");
    EXPECT_EQ(CYnErrorMgr::getErrorText(13), L"数据解析异常。");
    // Texts exist for 1 to 13; the neighbours 0 and 14 and a negative code give an empty text.
    EXPECT_EQ(CYnErrorMgr::getErrorText(14), L"");
    EXPECT_EQ(CYnErrorMgr::getErrorText(-1), L"");
    for (int code = 1; code <= 13; ++code) EXPECT_FALSE(CYnErrorMgr::getErrorText(code).empty()) << code;
    // The instance is shared by the whole process, so it is cleared first to keep the result
    // independent of earlier cases.
    CYnErrorMgr::instance().clearLastError();
    EXPECT_EQ(CYnErrorMgr::instance().lastError(), 0);
}

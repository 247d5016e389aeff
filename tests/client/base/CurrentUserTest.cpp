// The current user is filled on the messaging thread while the UI thread
// reads it: the held records change only on the UI thread, in call order,
// and any thread reads a consistent snapshot at once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <thread>

#include "TestEnv.h"
#include "YnCurrentUser.h"

namespace {

using lctest::pumpFor;

std::shared_ptr<_YnUserLogin> makeLogin(int id, const wchar_t* name)
{
    auto l = std::make_shared<_YnUserLogin>();
    l->id = id;
    l->name = name;
    l->username = std::wstring(name) + L"_u";
    l->qcloudSign = L"sig" + std::to_wstring(id);
    l->roleId = 8;
    l->gender = 1;
    return l;
}

}  // namespace

TEST(YnCurrentUser, FullSignInFromAnotherThreadReachesTheHeldRecordOnTheUiThread)
{
    CYnCurrentUser& cu = CYnCurrentUser::instance();
    auto earlier = cu.login();  // a pointer copied before the sign-in

    std::thread im([&] { cu.setLogin(makeLogin(1001, L"张三"), true); });
    im.join();
    // Any thread sees the new account at once through the snapshot...
    EXPECT_EQ(cu.userId(), 1001);
    EXPECT_EQ(cu.loginSnapshot()->qcloudSign, L"sig1001");
    EXPECT_EQ(cu.getShowName(1), L"张三_u");
    // ...and the held record is changed on the UI thread.
    pumpFor(30);
    EXPECT_EQ(earlier, cu.login());
    EXPECT_EQ(earlier->id, 1001);
    EXPECT_EQ(earlier->online, 1);
    EXPECT_EQ(earlier->qcloudSign, L"sig1001");

    // A second full sign-in overwrites in place.
    cu.setLogin(makeLogin(1002, L"李四"), true);  // on the UI thread: at once
    EXPECT_EQ(earlier->id, 1002);
}

TEST(YnCurrentUser, ChangesFromBothThreadsApplyInCallOrder)
{
    CYnCurrentUser& cu = CYnCurrentUser::instance();
    std::thread im([&] {
        cu.setLogin(makeLogin(2001, L"a"), true);
        cu.setVerified(false);
    });
    im.join();
    // A UI-thread change after the pending ones must not be undone by them.
    cu.setVerified(true);
    EXPECT_EQ(cu.login()->id, 2001);
    EXPECT_EQ(cu.login()->verified, 1);
    pumpFor(30);
    EXPECT_EQ(cu.login()->verified, 1);
    EXPECT_EQ(cu.loginSnapshot()->verified, 1);
}

TEST(YnCurrentUser, PartialUpdateChangesOnlyProfileFields)
{
    CYnCurrentUser& cu = CYnCurrentUser::instance();
    auto full = makeLogin(3001, L"full");
    full->sessionToken = L"token";
    full->inviteUserId = 44;
    cu.setLogin(full, true);

    auto edit = makeLogin(9999, L"edited");
    edit->signature = L"签名";
    edit->avatarUrl = L"http://a/b.png";
    edit->roleId = 3;
    edit->sessionToken = L"other";
    edit->extend = std::make_shared<_YnUserExtend>();
    edit->extend->qq = L"123";
    cu.setLogin(edit, false);

    auto held = cu.login();
    EXPECT_EQ(held->id, 3001);
    EXPECT_EQ(held->inviteUserId, 44);
    EXPECT_EQ(held->sessionToken, L"token");
    EXPECT_EQ(held->name, L"edited");
    EXPECT_EQ(held->signature, L"签名");
    EXPECT_EQ(held->roleId, 3);
    ASSERT_TRUE(held->extend);
    EXPECT_EQ(held->extend->qq, L"123");
    // The snapshot never shares the extra profile with the held record.
    EXPECT_NE(cu.loginSnapshot()->extend, held->extend);
    EXPECT_EQ(cu.loginSnapshot()->extend->qq, L"123");

    _YnUserExtend ext;
    ext.email = L"a@b.c";
    cu.setExtend(ext);
    EXPECT_EQ(held->extend->email, L"a@b.c");
    EXPECT_EQ(held->extend->qq, L"");
}

// A profile read answered after a saved edit carries the values from before
// the edit: it must not bring them back, on either thread.
TEST(YnCurrentUser, AReadAskedBeforeASavedEditIsDropped)
{
    CYnCurrentUser& cu = CYnCurrentUser::instance();
    cu.setLogin(makeLogin(3101, L"before"), true);

    const unsigned readBeforeEdit = cu.profileEdits();
    cu.setLoginEdited(makeLogin(3101, L"after"));
    const unsigned readAfterEdit = cu.profileEdits();
    EXPECT_NE(readBeforeEdit, readAfterEdit);

    bool taken = true;
    std::thread http([&] { taken = cu.setLoginRead(makeLogin(3101, L"before"), readBeforeEdit); });
    http.join();
    pumpFor(30);
    EXPECT_FALSE(taken);
    EXPECT_EQ(cu.login()->name, L"after");
    EXPECT_EQ(cu.loginSnapshot()->name, L"after");

    // A read asked after the edit is taken; so is one when nothing was saved.
    EXPECT_TRUE(cu.setLoginRead(makeLogin(3101, L"fresh"), readAfterEdit));
    EXPECT_EQ(cu.login()->name, L"fresh");
    EXPECT_TRUE(cu.setLoginRead(makeLogin(3101, L"again"), cu.profileEdits()));
    EXPECT_EQ(cu.login()->name, L"again");

    // A saved signature counts as an edit too.
    const unsigned beforeSignature = cu.profileEdits();
    cu.updateLogin([](_YnUserLogin& me) { me.signature = L"新签名"; }, true);
    auto stale = makeLogin(3101, L"again");
    stale->signature = L"旧签名";
    EXPECT_FALSE(cu.setLoginRead(stale, beforeSignature));
    EXPECT_EQ(cu.login()->signature, L"新签名");
}

TEST(YnCurrentUser, SwitchesAreCopiedIntoTheHeldConfig)
{
    CYnCurrentUser& cu = CYnCurrentUser::instance();
    auto cfg = cu.config();
    _YnUserConfig row;
    row.userId = 55;
    row.isTopmost = 0;
    row.sendType = 1;
    row.isAutoLogin = 1;
    std::thread t([&] { cu.copySwitches(row); });
    t.join();
    EXPECT_EQ(cu.configSnapshot().sendType, 1);
    pumpFor(30);
    EXPECT_EQ(cfg, cu.config());
    EXPECT_EQ(cfg->isTopmost, 0);
    EXPECT_EQ(cfg->sendType, 1);
    EXPECT_EQ(cfg->isAutoLogin, 1);
    EXPECT_EQ(cfg->userId, 0);  // only the switches are copied
}

TEST(YnCurrentUser, ConcurrentReadsWhileSigningIn)
{
    CYnCurrentUser& cu = CYnCurrentUser::instance();
    cu.setLogin(makeLogin(1, L"n1"), true);
    std::atomic<bool> stop{false};
    std::atomic<long> reads{0};
    std::thread reader([&] {
        while (!stop) {
            auto snap = cu.loginSnapshot();
            // Name and id always come from the same sign-in.
            if (snap->id != 0) {
                EXPECT_EQ(snap->name, L"n" + std::to_wstring(snap->id));
            }
            ++reads;
        }
    });
    std::thread writer([&] {
        for (int i = 1; i <= 300; ++i) cu.setLogin(makeLogin(i, (L"n" + std::to_wstring(i)).c_str()), true);
    });
    writer.join();
    pumpFor(20);
    stop = true;
    reader.join();
    pumpFor(50);
    EXPECT_EQ(cu.login()->id, 300);
    EXPECT_EQ(cu.login()->name, L"n300");
}

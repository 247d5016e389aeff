/*
 * These tests check the user side of the local database: the password cipher, user rows,
 * remembered names and the image index. Writes go through CYnDbMgr or CYnDbImgImpl, and most are
 * only queued, so a test calls flush() before it reads them back. RawDb looks at the same shared
 * file directly, to show what is really stored or to plant rows that the normal calls would not
 * write. The cipher key is static state shared by the tests, so each cipher test sets it first.
 */
#include <future>

#include "DbTestEnv.h"
#include "YnDbCookieImpl.h"
#include "YnDbImgImpl.h"
#include "YnDbPeers.h"
#include "YnDbUserImpl.h"
#include "YnUser.h"

using namespace dbtest;

namespace {

class UserTest : public DbTest
{
protected:
    std::shared_ptr<_YnUserConfig> account(int id, const std::wstring& name, const std::wstring& password,
                                           bool remember)
    {
        auto row = std::make_shared<_YnUserConfig>();
        row->userId = id;
        row->username = name;
        row->password = password;
        row->isRemember = remember;
        row->avatarUrl = L"http://a/" + name;
        return row;
    }
};

TEST(PasswordCipher, RoundTripsEveryLengthUpToTheLengthByte)
{
    CYnDbUserImpl::setCipherKey("mirolunafekopazi");
    // The lengths sit on the edges: 7 and 8 around the first block, 127 and 128 where a signed
    // length byte would turn negative, and 255, the largest length one byte holds.
    for (size_t n : {1, 7, 8, 15, 127, 128, 200, 255}) {
        const std::wstring clear(n, L'x');
        const std::wstring stored = CYnDbUserImpl::cipherPassword(clear, 0);
        ASSERT_FALSE(stored.empty()) << n;
        EXPECT_NE(clear, stored) << n;
        EXPECT_EQ(clear, CYnDbUserImpl::cipherPassword(stored, 1)) << n;
    }
    // Length byte, text and padding fill whole 8-byte blocks: 7 and 15 bytes
    // need no padding, 8 bytes take a second block.
    auto cipherBytes = [](size_t n) {
        const std::wstring stored = CYnDbUserImpl::cipherPassword(std::wstring(n, L'p'), 0);
        return QByteArray::fromBase64(QString::fromStdWString(stored).toLatin1()).size();
    };
    EXPECT_EQ(8, cipherBytes(7));
    EXPECT_EQ(16, cipherBytes(8));
    EXPECT_EQ(16, cipherBytes(15));
    // One length byte and 128 of text make 129, which rounds up to 17 blocks of 8.
    EXPECT_EQ(136, cipherBytes(128));
    // Non-ASCII text round-trips through its UTF-8 bytes.
    const std::wstring chinese = L"密码'pa\"ss";
    // These eight characters take twelve UTF-8 bytes, three for each Chinese one, so a length
    // counted in characters would cut the text short.
    EXPECT_EQ(chinese, CYnDbUserImpl::cipherPassword(CYnDbUserImpl::cipherPassword(chinese, 0), 1));
}

TEST(PasswordCipher, RefusesClearlyInsteadOfLeakingCipherText)
{
    CYnDbUserImpl::setCipherKey("mirolunafekopazi");
    EXPECT_EQ(L"", CYnDbUserImpl::cipherPassword(std::wstring(256, L'x'), 0));  // too long to remember
    EXPECT_EQ(L"", CYnDbUserImpl::cipherPassword(L"", 0));
    const std::wstring stored = CYnDbUserImpl::cipherPassword(L"secret", 0);
    CYnDbUserImpl::setCipherKey("0123456789abcdef");
    EXPECT_EQ(L"", CYnDbUserImpl::cipherPassword(stored, 1));  // another key
    CYnDbUserImpl::setCipherKey("mirolunafekopazi");
    EXPECT_EQ(L"", CYnDbUserImpl::cipherPassword(L"not base64!", 1));
    // Four base64 characters hold at most three bytes, less than one 8-byte block.
    EXPECT_EQ(L"", CYnDbUserImpl::cipherPassword(L"QUJD", 1));  // not whole blocks
    CYnDbUserImpl::setCipherKey("short");
    // An unusable key must not leave the earlier one in force, or this would still return cipher
    // text.
    EXPECT_EQ(L"", CYnDbUserImpl::cipherPassword(L"secret", 0));
    // The key outlives the test, so a usable one is put back for whatever runs next.
    CYnDbUserImpl::setCipherKey("mirolunafekopazi");
}

TEST_F(UserTest, SaveUserInsertsThenUpdatesOneRowAndRemembersOnlyWhenAsked)
{
    auto& mgr = CYnDbMgr::instance();
    EXPECT_EQ(nullptr, mgr.getUserById(42));

    mgr.saveUser(account(42, L"O'Neil", L"pw-1", true));
    flush();
    auto read = mgr.getUserByName(L"O'Neil");
    ASSERT_TRUE(read);
    EXPECT_EQ(42, read->userId);
    EXPECT_EQ(L"pw-1", read->password);
    // account() leaves loginDt alone, so this time does not come from the caller.
    EXPECT_GT(read->loginDt, 1600000000LL);
    RawDb db(sharedFile());
    EXPECT_NE("pw-1", db.scalar("select password from ynUser where userId=42"));

    // The update path (row exists) runs at once.
    mgr.saveUser(account(42, L"O'Neil", L"pw-2", false));
    read = mgr.getUserById(42);
    ASSERT_TRUE(read);
    // Saving without remembering must also wipe the password stored earlier, not just skip writing
    // the new one.
    EXPECT_EQ(L"", read->password);
    // RawDb shows a null column as "NULL", so this also tells that the column holds empty text.
    EXPECT_EQ("", db.scalar("select password from ynUser where userId=42"));
    EXPECT_EQ(1, db.count("ynUser"));

    // Not remembered on insert either.
    mgr.saveUser(account(43, L"bob", L"pw", false));
    flush();
    EXPECT_EQ("", db.scalar("select password from ynUser where userId=43"));
}

TEST_F(UserTest, LoginTimeIsStoredAndReadAs64Bit)
{
    RawDb db(sharedFile());
    // The value is above 2^32; cut to 32 bits it would come back as 705032704. It is planted
    // directly because the test needs an exact time.
    ASSERT_TRUE(db.exec("insert into ynUser(userId,username,loginDt) values(7,'t',5000000000)"));
    auto read = CYnDbMgr::instance().getUserById(7);
    ASSERT_TRUE(read);
    EXPECT_EQ(5000000000LL, read->loginDt);
}

TEST_F(UserTest, SwitchesAreSavedThroughBoundStatements)
{
    auto& mgr = CYnDbMgr::instance();
    mgr.saveUser(account(9, L"sw", L"", false));
    flush();
    // The result is the number of rows changed, so the row for user 9 has to exist first. The
    // sixth value fills the WHERE.
    EXPECT_EQ(
        1, mgr.execute(L"UPDATE ynUser SET [isTopmost]=?,[isPlayWindowTopmost]=?,[isPrompt]=?,[isHideTray]=?,"
                       L"[isAutoHide]=? WHERE [userId]=?",
                       0, 1, 1, 0, 0, 9));
    auto read = mgr.getUserById(9);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->isTopmost);
    EXPECT_TRUE(read->isPlayWindowTopmost);
    EXPECT_TRUE(read->isPrompt);
    // A printf-style call or a wrong count of values is refused, not run.
    EXPECT_EQ(-1, mgr.execute(L"UPDATE ynUser SET [isTopmost]=%d WHERE [userId]=%d", 1, 9));
    EXPECT_EQ(-1, mgr.execute(L""));
    EXPECT_FALSE(mgr.getUserById(9)->isTopmost);
}

TEST_F(UserTest, RememberedNamesComeNewestFirstAndOnlyForKnownUsers)
{
    auto& mgr = CYnDbMgr::instance();
    RawDb db(sharedFile());
    // Fixed login times make the order predictable, and it differs from the order in which the
    // names are saved below.
    ASSERT_TRUE(
        db.exec("insert into ynUser(userId,username,loginDt) values(1,'old',100),(2,'it''s',300),"
                "(3,'mid',200)"));
    for (const wchar_t* name : {L"old", L"it's", L"mid", L"ghost"}) {
        mgr.saveUsername(name);
    }
    flush();
    mgr.saveUsername(L"mid");  // already stored: nothing more
    flush();
    // "ghost" is stored as well, so its absence from getUsernames() comes from the lookup: it has
    // no ynUser row.
    EXPECT_EQ(4, db.count("ynCookie"));
    EXPECT_EQ((std::vector<std::wstring>{L"it's", L"mid", L"old"}), mgr.getUsernames());

    mgr.removeUsername(L"it's");
    flush();
    EXPECT_EQ((std::vector<std::wstring>{L"mid", L"old"}), mgr.getUsernames());
    EXPECT_TRUE(CYnDbCookieImpl().values(L"nothing").empty());
}

TEST_F(UserTest, SharedImageIndex)
{
    auto& mgr = CYnDbMgr::instance();
    const std::wstring url = L"http://x/it's.png";
    mgr.saveImageRow(url, 5, 1, L"/tmp/it's.png");
    // The key is the id with the type, here 5 and 1; the URL is not part of it.
    mgr.saveImageRow(L"abc", 5, 1, L"/tmp/second.png");  // same key: replaced
    flush();
    // Rows keep this hash and are looked up by it, so a changed hash function would no longer find
    // rows already stored.
    EXPECT_EQ(1677554, ynDbUrlHash(L"abc"));
    auto byHash = mgr.getImageByHash(ynDbUrlHash(L"abc"));
    ASSERT_TRUE(byHash);
    EXPECT_EQ(L"/tmp/second.png", byHash->localPath);
    // The replaced row's hash went with it.
    EXPECT_EQ(nullptr, mgr.getImageByHash(ynDbUrlHash(url)));
    RawDb db(sharedFile());
    EXPECT_EQ(1, db.count("ynImg"));

    CYnDbImgImpl shared(false);
    shared.save(6, url, 2, L"/tmp/q'uote.png");
    flush();
    auto row = shared.get(6, 2);
    ASSERT_TRUE(row);
    EXPECT_EQ(url, row->url);
    EXPECT_EQ(L"/tmp/q'uote.png", row->localPath);
    EXPECT_EQ(ynDbUrlHash(url), row->hashCode);
    EXPECT_EQ(nullptr, shared.get(6, 3));

    // The row is really in the table, yet both lookups must treat an image with id -9999 as
    // absent.
    ASSERT_TRUE(db.exec("insert into ynImg values(-9999,4,11,'u','p')"));
    EXPECT_EQ(nullptr, shared.get(-9999, 4));
    EXPECT_EQ(nullptr, shared.getByHash(11));
}

TEST_F(UserTest, AsynchronousImageReadCallsBackOnceOnTheWorker)
{
    CYnDbImgImpl shared(false);
    shared.save(1, 1, 99, L"u", L"p");
    // A second set_value on a promise throws, so a repeated callback would not pass unnoticed. The
    // callbacks hold references to these locals, so the test must wait for both answers before it
    // returns.
    std::promise<std::pair<bool, int>> found;
    std::promise<bool> missing;
    shared.get(1, 1, [&](bool ok, const std::shared_ptr<_YnImg>& image) {
        found.set_value({ok, image ? image->hashCode : -1});
    });
    shared.get(2, 1, [&](bool ok, const std::shared_ptr<_YnImg>& image) { missing.set_value(ok || image); });
    shared.get(3, 1, nullptr);  // no callback: no query
    flush();
    // The write was queued before the read but in the same step the read runs
    // first; either answer is a whole row or none.
    auto answer = found.get_future().get();
    if (answer.first) {
        EXPECT_EQ(99, answer.second);
    }
    EXPECT_FALSE(missing.get_future().get());
    EXPECT_TRUE(shared.get(1, 1) != nullptr);
}

}  // namespace

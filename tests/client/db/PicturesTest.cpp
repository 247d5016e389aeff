/*
 * These cases check how picture rows in the database reach contacts, troops, dialogs and the login
 * avatar. The fixture signs a user in and prepares one file that decodes as a picture and one that
 * does not. The table cases store rows, call flush() because writes are queued, and read back
 * through the contact or troop table. The dialog and login cases replace callbacks of the shared
 * CYnDbPeers instance. Those callbacks capture locals by reference, so they are set back to
 * nullptr once used.
 */
#include <QImage>

#include <map>

#include "DbTestEnv.h"
#include "YnDbContactCheckImpl.h"
#include "YnDbContactImpl.h"
#include "YnDbContactTroopImpl.h"
#include "YnDbImgImpl.h"

using namespace dbtest;

namespace {

const int kSelf = 800;

// Offers two files with a picture's name: m_good is a real 4x4 PNG, m_bad holds plain text, so
// only decoding tells them apart.
class PicturesTest : public DbTest
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, as the lines below already use m_home and signIn().
        DbTest::SetUp();
        signIn(kSelf);
        m_good = m_home.path() + "/good.png";
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        // A fatal failure in SetUp keeps the test body from running, so no case starts without its
        // files.
        ASSERT_TRUE(image.save(m_good));
        m_bad = m_home.path() + "/bad.png";
        ASSERT_TRUE(lctest::writeFile(m_bad, "not a picture"));
    }

    QString m_good;
    QString m_bad;
};

TEST_F(PicturesTest, ContactAvatarsComeFromPicturesThatDecode)
{
    CYnDbImgImpl images(true);
    images.save(11, 1, 0, L"http://a/11", m_good.toStdWString());
    images.save(12, 1, 0, L"http://a/12", m_bad.toStdWString());
    images.save(13, 1, 0, L"http://a/13", (m_home.path() + "/missing.png").toStdWString());
    CYnDbContactImpl contacts;
    for (int id : {11, 12, 13}) {
        auto c = std::make_shared<_YnUserContact>();
        c->id = id;
        c->avatar = std::make_shared<_YnImg>();
        c->avatar->imgId = id;
        contacts.setItem(c, -1);
    }
    flush();

    // Contact 11 starts without an avatar, so whatever it ends with came from the table. Contacts
    // 12 and 13 start with `previous`, so that keeping it can be checked by pointer.
    std::map<int, std::shared_ptr<_YnUserContact>> known;
    auto previous = std::make_shared<_YnImg>();
    previous->localPath = L"kept";
    for (int id : {12, 13}) {
        known[id] = std::make_shared<_YnUserContact>();
        known[id]->avatar = previous;
    }
    // Hands out one object per id, creating it on the first request. What getItems() fills in is
    // therefore visible through `known` afterwards.
    CYnDbPeers::instance().getContact = [&](int id) {
        auto& slot = known[id];
        if (!slot) slot = std::make_shared<_YnUserContact>();
        return slot;
    };
    std::vector<std::shared_ptr<_YnUserContact>> list;
    contacts.getItems(-1, list);
    // Reset before the assertions: a failing ASSERT returns at once and would leave a callback
    // that refers to dead locals.
    CYnDbPeers::instance().getContact = nullptr;

    // An unusable picture costs a contact its stored avatar, not its place in the list.
    ASSERT_EQ(3u, list.size());
    ASSERT_TRUE(known[11]->avatar);
    EXPECT_EQ(m_good.toStdWString(), known[11]->avatar->localPath);
    EXPECT_EQ(L"http://a/11", known[11]->avatar->url);
    EXPECT_EQ(previous, known[12]->avatar);  // not a picture: deleted, avatar kept
    EXPECT_FALSE(QFile::exists(m_bad));
    EXPECT_EQ(previous, known[13]->avatar);  // missing file: avatar kept
}

// Both rows point to the same good file and differ only in id and type, 5 against 1, so the
// missing logo of troop 71 can only come from the type.
TEST_F(PicturesTest, RecentTroopLogosAreTroopPictures)
{
    CYnDbImgImpl images(true);
    images.save(70, 5, 0, L"http://t/70", m_good.toStdWString());
    images.save(71, 1, 0, L"http://u/71", m_good.toStdWString());  // a user picture, not a logo
    auto& table = CYnDbContactTroopImpl::instance();
    for (int id : {70, 71}) {
        auto troop = std::make_shared<_IMTroop>();
        troop->id = id;
        troop->logoImage = std::make_shared<_YnImg>();
        troop->logoImage->imgId = id;
        table.setItem(-4, troop);
    }
    flush();
    std::shared_ptr<std::vector<std::shared_ptr<_IMTroop>>> list;
    table.getItems(list);
    ASSERT_EQ(2u, list->size());
    for (const auto& troop : *list) {
        if (troop->id == 70) {
            ASSERT_TRUE(troop->logoImage);
            EXPECT_EQ(5, troop->logoImage->imgType);
        } else {
            EXPECT_FALSE(troop->logoImage);
        }
    }
}

// getImage only records each request here, so the case itself decides when a download ends and
// with what result.
TEST_F(PicturesTest, DialogAvatarRefreshAsksOnlyForMissingPictures)
{
    struct Call
    {
        std::wstring url;
        int imgId;
        int imgType;
        std::function<void(int, const std::shared_ptr<_YnImg>&)> done;
    };
    std::vector<Call> calls;
    int changed = 0;
    auto& peers = CYnDbPeers::instance();
    peers.getImage = [&](const std::wstring& url, int imgId, int imgType,
                         const std::function<void(int, const std::shared_ptr<_YnImg>&)>& done) {
        calls.push_back({url, imgId, imgType, done});
    };
    peers.notifyContactChanged = [&](const std::shared_ptr<_IYnDialog>&) { ++changed; };

    auto contact = std::make_shared<_YnUserContact>();
    contact->id = 5;
    refreshDialogAvatar(contact, true);  // no address
    EXPECT_TRUE(calls.empty());
    contact->avatarUrl = L"http://a/5";
    contact->avatar = std::make_shared<_YnImg>();
    contact->avatar->localPath = L"/on/disk.png";
    refreshDialogAvatar(contact, true);  // already on disk
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(0, changed);

    // With an address and no avatar the same contact now qualifies for a request.
    contact->avatar.reset();
    refreshDialogAvatar(contact, true);
    auto troop = std::make_shared<_IMTroop>();
    troop->id = 9;
    troop->logo = L"http://t/9";
    refreshDialogAvatar(troop, true);
    ASSERT_EQ(2u, calls.size());
    // The type follows the kind of dialog: 1 for a contact's picture, 5 for a troop's logo, asked
    // for under the troop's own id.
    EXPECT_EQ(1, calls[0].imgType);
    EXPECT_EQ(5, calls[1].imgType);
    EXPECT_EQ(9, calls[1].imgId);

    calls[0].done(12, nullptr);  // failed download: nothing changes
    EXPECT_FALSE(contact->avatar);
    EXPECT_EQ(0, changed);
    auto image = std::make_shared<_YnImg>();
    image->localPath = L"/new.png";
    // A result of 0 with an image stores that very object in the dialog and announces the change
    // once.
    calls[1].done(0, image);
    EXPECT_EQ(image, troop->logoImage);
    EXPECT_EQ(1, changed);

    refreshDialogAvatar(contact, false);  // only announces
    EXPECT_EQ(2, changed);
    // A null dialog is accepted and announces nothing, so the count stays at 2.
    refreshDialogAvatar(nullptr, false);
    EXPECT_EQ(2, changed);

    peers.getImage = nullptr;
    peers.notifyContactChanged = nullptr;
}

TEST_F(PicturesTest, LoginAvatarIsIndexedInTheSharedDatabase)
{
    auto& peers = CYnDbPeers::instance();
    peers.getImage = [&](const std::wstring& url, int imgId, int imgType,
                         const std::function<void(int, const std::shared_ptr<_YnImg>&)>& done) {
        auto image = std::make_shared<_YnImg>();
        image->imgId = imgId;
        image->imgType = imgType;
        image->url = url;
        image->localPath = m_good.toStdWString();
        // Answers inside the request itself, so the row is already queued when
        // requestLoginAvatar() returns and flush() is enough to wait for it.
        done(0, image);
    };
    CYnDbMgr::instance().requestLoginAvatar(31, L"");  // no address: nothing
    CYnDbMgr::instance().requestLoginAvatar(31, L"http://a/31");
    peers.getImage = nullptr;
    flush();
    // The key is the id together with the type, 1 for a user's picture.
    auto row = CYnDbImgImpl(false).get(31, 1);
    ASSERT_TRUE(row);
    EXPECT_EQ(L"http://a/31", row->url);
    // Reads the shared file directly, to show that the row landed there and not in a user's
    // database.
    RawDb db(sharedFile());
    EXPECT_EQ(1, db.count("ynImg"));
}

}  // namespace

// The picture cache against the stand-in service on loopback: stored and
// one-off pictures, their names, the ynImg rows, refused downloads, and that
// every request is answered exactly once on the UI thread.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "HttpTestKit.h"
#include "TestEnv.h"
#include "YnCfg.h"
#include "YnDbImgImpl.h"
#include "YnDbMgr.h"
#include "YnHttpParse.h"
#include "YnHttpTable.h"
#include "YnImgMgr.h"

namespace {

// Drives the process-wide picture manager through real HTTP requests and compares its answers with
// the files, table rows and cached entries they should leave behind. The service process and the
// database of one fixed user are set up once for the suite, while the two picture folders are
// emptied before each test. Rows and cached entries are not cleared in between, so the tests keep
// apart by picture id or URL. A test passes the callback of an Answers object to the manager,
// waits until it has been called, and then reads what was recorded. Answers arrive on the test's
// own thread, so a test has to wait through the httptest helpers instead of blocking.
const int kUserId = 4242;

// Collects what the manager answers, with one entry per call in three parallel vectors, so index 0
// of codes, images and threads describes the same answer. The lock is there because a wrong
// implementation could answer from a worker thread, which is one of the things being tested.
struct Answers
{
    std::mutex lock;
    std::vector<int> codes;
    std::vector<std::shared_ptr<_YnImg>> images;
    std::vector<Qt::HANDLE> threads;

    YnImgCallback callback()
    {
        // The callback keeps a bare pointer to this object, so an Answers must outlive every
        // request it was handed to. That is why the tests wait for the answer before the object
        // leaves its scope.
        return [this](int code, const std::shared_ptr<_YnImg>& image) {
            std::lock_guard<std::mutex> guard(lock);
            codes.push_back(code);
            images.push_back(image);
            threads.push_back(QThread::currentThreadId());
        };
    }
    size_t count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return codes.size();
    }
};

TEST(UrlHash, KnownValues)
{
    // The expected value can be worked out by hand: 'a', 'b' and 'c' are 97, 98 and 99, and
    // 97*131*131 + 98*131 + 99 = 1677554. These numbers are part of stored file names, so a
    // changed hash would no longer find pictures already on disk.
    EXPECT_EQ(urlHash(L"abc"), 1677554);
    EXPECT_EQ(urlHash(L""), 0);
    EXPECT_EQ(urlHash(L"http://127.0.0.1/x.png"), 49688279);
    // Counted over UTF-16 code units: the emoji is a surrogate pair.
    EXPECT_EQ(urlHash(L"头像\U0001F600"), 160116730);
    // 5000 units of the largest value overflow an int many times over. The result must still not
    // be negative, since it becomes a file name through QString::number.
    EXPECT_GE(urlHash(std::wstring(5000, L'\uFFFF')), 0);
}

class ImgMgrTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // One service process serves the whole suite. The user's folders are set before the
        // database is opened for the same id, and both stay in place until a test switches the
        // database itself.
        s_service = new lctest::ServiceProcess();
        CYnCfg::instance().setUserFolders(kUserId);
        CYnDbMgr::instance().openUserDb(kUserId);
    }
    static void TearDownTestSuite()
    {
        delete s_service;
        s_service = nullptr;
    }

    void SetUp() override
    {
        // If the service has died, the test stops here with its error text instead of failing
        // later with a misleading download code.
        ASSERT_TRUE(s_service->isRunning()) << s_service->errorString().toStdString();
        httptest::clearFaults(*s_service);
        // Tests count requests per path, so the log has to start empty. Otherwise a request made
        // by an earlier test would be counted too.
        httptest::clearRequestLog(*s_service);
        // Each test starts from empty folders.
        for (const std::wstring& folder :
             {mgr().getSharedFolder(), CYnCfg::instance().getUserImageFolder()}) {
            QDir dir(QString::fromStdWString(folder));
            // Hidden files are removed as well, because filesIn counts them and a leftover would
            // spoil the exact file counts below.
            for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) dir.remove(name);
        }
    }

    static CYnImgMgr& mgr() { return CYnImgMgr::instance(); }
    static std::wstring url(const QString& path) { return (s_service->httpUrl() + path).toStdWString(); }
    static QString shared() { return QString::fromStdWString(mgr().getSharedFolder()); }
    static QString userFolder() { return QString::fromStdWString(CYnCfg::instance().getUserImageFolder()); }
    static QStringList filesIn(const QString& folder)
    {
        // QDir::Hidden makes a forgotten dot file show up in the count, and sorting by name gives
        // the list a fixed order for comparison.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Asks and waits for the one answer (and a little longer for a second).
    void ask(const std::wstring& u, int imgId, int imgType, Answers& answers)
    {
        mgr().getImage(u, imgId, imgType, L"", answers.callback());
        // A failed ASSERT leaves this helper but not the calling test. Callers therefore check the
        // count or the whole codes vector before they read index 0.
        ASSERT_TRUE(httptest::waitUntil([&] { return answers.count() >= 1; }));
        httptest::spin(100);
    }

    static lctest::ServiceProcess* s_service;
};

lctest::ServiceProcess* ImgMgrTest::s_service = nullptr;

TEST_F(ImgMgrTest, StoredPictureIsNamedByHashAndDecodedFormat)
{
    struct Case
    {
        QString path;
        int imgId;
        int imgType;
        QString extension;
    };
    // In the first case the address ends in .jpg while the expected file ends in .png, so the
    // extension has to come from the decoded content. The other two have no usable extension in
    // the path at all.
    const Case cases[] = {
        {"/img/pic/avatar.jpg", 10001, CYnImgMgr::eImgUser, ".png"},  // the URL's extension is not trusted
        {"/img/pic/noext?fmt=bmp", 77, CYnImgMgr::eImgTroop, ".bmp"},
        {"/img/pic/cover.php?fmt=png&w=40", 5, CYnImgMgr::eImgLive, ".png"},
    };
    for (const Case& c : cases) {
        const std::wstring u = url(c.path);
        Answers answers;
        ask(u, c.imgId, c.imgType, answers);
        ASSERT_EQ(answers.count(), 1u) << c.path.toStdString();
        EXPECT_EQ(answers.codes[0], 0);
        EXPECT_EQ(answers.threads[0], QThread::currentThreadId());
        const auto image = answers.images[0];
        const QString expected = shared() + QString::number(urlHash(u)) + c.extension;
        EXPECT_EQ(QString::fromStdWString(image->localPath), expected);
        EXPECT_EQ(image->url, u);
        EXPECT_EQ(image->hashCode, urlHash(u));
        EXPECT_FALSE(QImage(expected).isNull());
        // Readable and writable by the owner and by nobody else. Qt reports the rights of the
        // owner and of the current user as separate flags, so both pairs are expected when the
        // test owns the file.
        EXPECT_EQ(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser,
                  QFile::permissions(expected));

        // The row of the signed-in user's table and the cache know it.
        std::shared_ptr<_YnImg> row;
        // The row may be written after the answer is given, so it is polled for. The assignment
        // inside the condition keeps the row that was found for the checks below.
        ASSERT_TRUE(httptest::waitUntil(
            [&] { return (row = CYnDbImgImpl(true).get(c.imgId, c.imgType)) != nullptr; }));
        EXPECT_EQ(QString::fromStdWString(row->localPath), expected);
        EXPECT_EQ(row->hashCode, urlHash(u));
        auto entry = mgr().findImage(c.imgId, c.imgType);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(QString::fromStdWString(entry->localPath), expected);
    }
    EXPECT_EQ(filesIn(shared()).size(), 3) << filesIn(shared()).join(",").toStdString();
}

TEST_F(ImgMgrTest, CachedPictureAnswersOnceWithoutDownloading)
{
    const std::wstring u = url("/img/avatar/10002.png");
    Answers first;
    ask(u, 10002, CYnImgMgr::eImgUser, first);
    ASSERT_EQ(first.codes, std::vector<int>{0});
    httptest::clearRequestLog(*s_service);

    // Asked again, from another thread: still one answer, on the UI thread.
    Answers again;
    // The thread is joined before the event loop runs again, so the asking thread is already gone
    // when the answer is delivered. The callback must not depend on that thread still living.
    std::thread other([&] { mgr().getImage(u, 10002, CYnImgMgr::eImgUser, L"", again.callback()); });
    other.join();
    ASSERT_TRUE(httptest::waitUntil([&] { return again.count() >= 1; }));
    httptest::spin(150);
    ASSERT_EQ(again.count(), 1u);
    EXPECT_EQ(again.codes[0], 0);
    EXPECT_EQ(again.threads[0], QThread::currentThreadId());
    EXPECT_EQ(again.images[0]->localPath, first.images[0]->localPath);
    // The log was cleared after the first download, so an empty list proves that the second answer
    // came from the stored file.
    EXPECT_TRUE(httptest::requestsTo(*s_service, "/img/avatar/10002.png").isEmpty());
}

TEST_F(ImgMgrTest, MissingOrChangedFilesAreFetchedAgain)
{
    const std::wstring u = url("/img/avatar/10003.png");
    Answers first;
    ask(u, 10003, CYnImgMgr::eImgUser, first);
    ASSERT_EQ(first.codes, std::vector<int>{0});
    const QString path = QString::fromStdWString(first.images[0]->localPath);

    // The file went away: fetched again, answered once.
    ASSERT_TRUE(QFile::remove(path));
    Answers second;
    ask(u, 10003, CYnImgMgr::eImgUser, second);
    ASSERT_EQ(second.codes, std::vector<int>{0});
    EXPECT_TRUE(QFile::exists(path));
    // One request from the first ask and one from the second: the missing file was noticed even
    // though the cache and the row still named it.
    EXPECT_EQ(httptest::requestsTo(*s_service, "/img/avatar/10003.png").size(), 2);

    // A file that no longer decodes is replaced.
    ASSERT_TRUE(lctest::writeFile(path, "broken"));
    Answers third;
    ask(u, 10003, CYnImgMgr::eImgUser, third);
    ASSERT_EQ(third.codes, std::vector<int>{0});
    EXPECT_FALSE(QImage(path).isNull());

    // A new address for the same user: a new file under the new hash.
    const std::wstring moved = url("/img/pic/new-10003.png?w=20");
    // The picture id stays the same and the URL changes. The old entry must not be taken as a
    // match on the id alone, and afterwards the entry has to carry the new URL, hash and path
    // together.
    Answers fourth;
    ask(moved, 10003, CYnImgMgr::eImgUser, fourth);
    ASSERT_EQ(fourth.codes, std::vector<int>{0});
    EXPECT_EQ(QString::fromStdWString(fourth.images[0]->localPath),
              shared() + QString::number(urlHash(moved)) + ".png");
    auto entry = mgr().findImage(10003, CYnImgMgr::eImgUser);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->url, moved);
    EXPECT_EQ(entry->hashCode, urlHash(moved));
    EXPECT_EQ(entry->localPath, fourth.images[0]->localPath);
}

TEST_F(ImgMgrTest, OneOffDownloadsGetNewNamesAndStayOutOfTheCache)
{
    const std::wstring u = url("/img/pic/chat.gif");
    Answers answers;
    // The same URL is requested twice at once. Had the names come from the URL's hash, as for
    // stored pictures, both downloads would share one file.
    mgr().download(u, L"", answers.callback());
    mgr().download(u, L"", answers.callback());
    ASSERT_TRUE(httptest::waitUntil([&] { return answers.count() == 2; }));
    ASSERT_EQ(answers.codes, (std::vector<int>{0, 0}));
    const QString a = QString::fromStdWString(answers.images[0]->localPath);
    const QString b = QString::fromStdWString(answers.images[1]->localPath);
    EXPECT_NE(a, b);
    for (const QString& p : {a, b}) {
        EXPECT_TRUE(p.startsWith(userFolder())) << p.toStdString();
        EXPECT_TRUE(p.endsWith(".png")) << p.toStdString();
        EXPECT_EQ(QFileInfo(p).completeBaseName().size(), 32) << "a GUID";
        EXPECT_FALSE(QImage(p).isNull());
    }
    EXPECT_EQ(answers.images[0]->imgId, 0);
    EXPECT_EQ(answers.images[0]->imgType, 0);
    // A one-off picture carries id 0 and type 0. Were it entered in the cache, one-off pictures
    // would all share that key and replace each other.
    EXPECT_EQ(mgr().findImage(0, 0), nullptr);
    EXPECT_TRUE(filesIn(shared()).isEmpty());
}

TEST_F(ImgMgrTest, RefusedPicturesLeaveNoFile)
{
    struct Case
    {
        const char* what;
        std::wstring url;
        int code;
    };
    // The codes separate the kinds of failure: 1 when there is no URL, 4 when the reply arrived
    // but does not decode, and 12 when nothing could be fetched, which includes schemes other than
    // HTTP.
    const Case cases[] = {
        {"garbage", url("/img/garbage/pic.png"), 4},
        {"404", url("/img/none/pic.png"), 12},
        {"no URL", L"", 1},
        {"file scheme", L"file:///etc/hostname", 12},
        {"ftp scheme", L"ftp://127.0.0.1/x.png", 12},
        {"server gone", L"http://127.0.0.1:1/x.png", 12},
    };
    for (const Case& c : cases) {
        // Each case runs with a stored type and with type 0, so both folders are exercised; both
        // are checked to be empty after the loop.
        for (int type : {int(CYnImgMgr::eImgUser), 0}) {
            Answers answers;
            ask(c.url, 900, type, answers);
            ASSERT_EQ(answers.count(), 1u) << c.what;
            EXPECT_EQ(answers.codes[0], c.code) << c.what;
            // A failure still hands over a picture record, with an empty path, so a receiver has
            // to look at the code or the path and not test for null.
            EXPECT_TRUE(answers.images[0]->localPath.empty()) << c.what;
            EXPECT_EQ(answers.threads[0], QThread::currentThreadId());
        }
    }
    EXPECT_TRUE(filesIn(shared()).isEmpty()) << filesIn(shared()).join(",").toStdString();
    EXPECT_TRUE(filesIn(userFolder()).isEmpty()) << filesIn(userFolder()).join(",").toStdString();
    EXPECT_EQ(CYnDbImgImpl(true).get(900, CYnImgMgr::eImgUser), nullptr);
}

TEST_F(ImgMgrTest, SchemeRelativeUrlIsFetchedOverHttp)
{
    const QString rest = QString("//127.0.0.1:%1/img/pic/rel.png").arg(s_service->port());
    Answers answers;
    ask(rest.toStdWString(), 31, CYnImgMgr::eImgUser, answers);
    ASSERT_EQ(answers.codes, std::vector<int>{0});
    const std::wstring full = (QString("http:") + rest).toStdWString();
    EXPECT_EQ(answers.images[0]->url, full);
    std::shared_ptr<_YnImg> row;
    ASSERT_TRUE(httptest::waitUntil(
        [&] { return (row = CYnDbImgImpl(true).get(31, CYnImgMgr::eImgUser)) != nullptr; }));
    EXPECT_EQ(row->url, full);
}

TEST_F(ImgMgrTest, AnsweredOnceAlsoWithoutUserDatabase)
{
    // Before a sign-in (the login window's avatar) there is no table to ask.
    CYnDbMgr::instance().openUserDb(0);
    const std::wstring u = url("/img/avatar/10001.png");
    Answers answers;
    ask(u, 10001, CYnImgMgr::eImgUser, answers);
    // The database is opened again before the first assertion, so a failure here cannot leave the
    // later tests without a table.
    CYnDbMgr::instance().openUserDb(kUserId);
    ASSERT_EQ(answers.count(), 1u);
    EXPECT_EQ(answers.codes[0], 0);
    EXPECT_EQ(QString::fromStdWString(answers.images[0]->localPath),
              shared() + QString::number(urlHash(u)) + ".png");
}

TEST_F(ImgMgrTest, NoCallbackNoWork)
{
    // Without a callback nobody could receive the result, so the call returns null and, as the
    // empty request log shows, starts no download.
    EXPECT_EQ(mgr().getImage(url("/img/pic/none.png"), 1, CYnImgMgr::eImgUser, L"", nullptr), nullptr);
    httptest::spin(150);
    EXPECT_TRUE(httptest::requestsTo(*s_service, "/img/pic/none.png").isEmpty());
}

TEST_F(ImgMgrTest, SlowDownloadIsNeverSeenHalfWritten)
{
    const std::wstring u = url("/img/pic/slow.png?w=300&h=300");
    // The service holds the answer until the test lets it go: the download
    // is under way for as long as the test needs, however busy the machine.
    httptest::armFault(*s_service, "/img/pic/slow.png", "hold");
    // Asks the service which paths it is holding. Waiting for this makes sure the request has
    // really arrived before the test looks for the file; otherwise the file could be missing just
    // because nothing had started.
    const auto held = [] {
        return QJsonDocument::fromJson(httptest::call(s_service->httpUrl() + "/_test/fault/held"))
            .object()["held"]
            .toArray()
            .contains("/img/pic/slow.png");
    };
    Answers first;
    Answers second;
    mgr().getImage(u, 55, CYnImgMgr::eImgUser, L"", first.callback());
    // While it downloads, the final name does not exist yet, and a second
    // request for the same picture neither deletes nor disturbs anything.
    const QString final = shared() + QString::number(urlHash(u)) + ".png";
    ASSERT_TRUE(httptest::waitUntil(held));
    EXPECT_FALSE(QFile::exists(final));
    // This request arrives while the first is still held, and no file exists under the final name
    // yet. It must get its own answer and must not clear away what the first download is writing.
    mgr().getImage(u, 55, CYnImgMgr::eImgUser, L"", second.callback());
    httptest::spin(100);
    EXPECT_FALSE(QFile::exists(final));
    httptest::call(s_service->httpUrl() + "/_test/fault/release", "{}");
    ASSERT_TRUE(httptest::waitUntil([&] { return first.count() == 1 && second.count() == 1; }));
    httptest::spin(100);
    EXPECT_EQ(first.codes, std::vector<int>{0});
    EXPECT_EQ(second.codes, std::vector<int>{0});
    EXPECT_FALSE(QImage(final).isNull());
    // Comparing the whole listing, hidden files included, also shows that no temporary file stayed
    // behind.
    EXPECT_EQ(filesIn(shared()), QStringList{QFileInfo(final).fileName()});
}

TEST_F(ImgMgrTest, SaveImageKeepsBytesAndRefusesGarbage)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    {
        // The inner scope closes the buffer before the bytes in png are used.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, "PNG"));
    }
    ASSERT_TRUE(png.contains('\n')) << "the PNG signature holds a line feed";
    const std::wstring path = mgr().saveImage(png.toStdString());
    ASSERT_FALSE(path.empty());
    const QString p = QString::fromStdWString(path);
    EXPECT_TRUE(p.startsWith(userFolder()));
    EXPECT_TRUE(p.endsWith(".png"));
    EXPECT_EQ(lctest::readFile(p), png) << "stored byte for byte";
    EXPECT_EQ(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser,
              QFile::permissions(p));

    EXPECT_EQ(mgr().saveImage("not a picture\n"), L"");
    EXPECT_EQ(mgr().saveImage(""), L"");
    // The two refused calls left nothing behind, not even an empty file, so the one file is the
    // picture saved above.
    EXPECT_EQ(filesIn(userFolder()).size(), 1);

    // The reward QR-code reply (API row 26) is stored through it.
    auto record = makeHttpRecord(eHttpApiRewardQrcode);
    // For this API the body is the picture itself, and the record's text receives the path it was
    // saved under. A body that is not a picture yields code 13 instead of a path.
    EXPECT_EQ(parseHttpResult(record, png.toStdString(), eHttpApiRewardQrcode), 0);
    EXPECT_TRUE(QFile::exists(QString::fromStdWString(record->text)));
    EXPECT_EQ(parseHttpResult(record, "<html>", eHttpApiRewardQrcode), 13);
}

TEST_F(ImgMgrTest, IsImageFile)
{
    const QString bad = userFolder() + "bad.png";
    ASSERT_TRUE(lctest::writeFile(bad, "nope"));
    // The check has a side effect: a file that exists but does not decode is deleted. Do not call
    // it on a file that has to be kept whatever it holds.
    EXPECT_FALSE(CYnImgMgr::isImageFile(bad.toStdWString()));
    EXPECT_FALSE(QFile::exists(bad)) << "a file that does not decode is deleted";
    EXPECT_FALSE(CYnImgMgr::isImageFile(L""));
    EXPECT_FALSE(CYnImgMgr::isImageFile((userFolder() + "missing.png").toStdWString()));
}

}  // namespace

// A small file may declare a picture that takes far more memory to decode
// than it takes to send: pictures over 64 megapixels are refused by their
// declared size, whether they arrive as a reply body or lie on disk.
TEST_F(ImgMgrTest, PicturesOverTheSizeBoundAreRefusedUndecoded)
{
    // 8200 x 8200 is 67,240,000 pixels, just over 64 x 1024 x 1024 = 67,108,864. 70000 x 1000 is
    // 70,000,000, over the bound through its width despite the small height. 4000 x 4000 is
    // 16,000,000 and passes.
    const struct
    {
        int width;
        int height;
        bool kept;
    } cases[] = {{8200, 8200, false}, {70000, 1000, false}, {4000, 4000, true}};
    for (const auto& c : cases) {
        // One bit a pixel: cheap to make, and it decodes whole.
        QImage picture(c.width, c.height, QImage::Format_Mono);
        picture.fill(0);
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            ASSERT_TRUE(picture.save(&buffer, "PNG"));
        }
        // Both ways in are tested with the same bytes: first as a body in memory, then as a file
        // already on disk. The bound has to hold on each of them separately.
        const std::wstring saved = mgr().saveImage(png.toStdString());
        EXPECT_EQ(c.kept, !saved.empty()) << c.width << "x" << c.height;

        const QString onDisk = userFolder() + "declared.png";
        ASSERT_TRUE(lctest::writeFile(onDisk, png));
        EXPECT_EQ(c.kept, CYnImgMgr::isImageFile(onDisk.toStdWString())) << c.width << "x" << c.height;
        EXPECT_EQ(c.kept, QFile::exists(onDisk)) << "a refused file is deleted";
        // An accepted picture is still on disk at this point. It is removed so that the next round
        // starts clean; for a refused one the call does nothing.
        QFile::remove(onDisk);
        if (!saved.empty()) QFile::remove(QString::fromStdWString(saved));
    }
}

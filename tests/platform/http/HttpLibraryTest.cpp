// The HTTP transport against the stand-in service on loopback: what goes out
// (method, query, form body, headers, file parts) as the service sees it, and
// what comes back (headers, body, status) including the failures.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "SanitizerSlowdown.h"
#include "ServiceProcess.h"
#include "TestEnv.h"
#include "YnHttpW.h"

namespace {

struct LibraryDeleter
{
    // Takes the address of the by-value parameter p, as the library's function wants a pointer to
    // the pointer.
    void operator()(IHttpLibrary* p) const { DestoryHttpLibrary(&p); }
};
using Library = std::unique_ptr<IHttpLibrary, LibraryDeleter>;

// One reply, released through the library as the client does.
class Reply
{
public:
    // The library is borrowed, not owned: it has to outlive the Reply, whose destructor calls it.
    // The tests keep to this by making the library first, as a fixture member or an earlier local.
    explicit Reply(IHttpLibrary* lib) : m_lib(lib), m_reply(lib->createResponse()) {}
    ~Reply() { m_lib->releaseResponse(&m_reply); }
    IHttpLibrary::IHttpResponse* get() const { return m_reply; }
    // Built from pointer and size, here and in body(), so that zero bytes in the data do not cut
    // the string short.
    std::string header() const { return std::string(m_reply->headerData(), m_reply->headerSize()); }
    std::string body() const { return std::string(m_reply->bodyData(), m_reply->bodySize()); }
    // A body that is not a JSON object gives an empty object, on which lookups yield empty
    // strings, false or 0 instead of an error.
    QJsonObject json() const { return QJsonDocument::fromJson(QByteArray::fromStdString(body())).object(); }

private:
    IHttpLibrary* m_lib;
    IHttpLibrary::IHttpResponse* m_reply;
};

// Returns a temporary. The pointer from c_str() on it lives to the end of the full expression,
// which covers the call it is an argument of but no later statement.
std::wstring wide(const QString& s)
{
    return s.toStdWString();
}

// One service process serves a whole suite, while each test gets a library object of its own, so
// library settings cannot leak from test to test but what the service remembers can. A derived
// fixture inherits the static functions, so its suite starts and ends a process of its own; the
// shared pointer serves both, as gtest runs suites one after another.
class HttpLibraryTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_service = new lctest::ServiceProcess(); }
    static void TearDownTestSuite()
    {
        delete s_service;
        s_service = nullptr;
    }

    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use the service
        // and m_lib without checking them again.
        ASSERT_TRUE(s_service->isRunning()) << s_service->errorString().toStdString();
        m_lib.reset(CreateHttpLibrary());
        ASSERT_NE(m_lib, nullptr);
    }

    std::wstring url(const QString& path) const { return wide(s_service->httpUrl() + path); }

    static lctest::ServiceProcess* s_service;
    Library m_lib;
};

lctest::ServiceProcess* HttpLibraryTest::s_service = nullptr;

TEST_F(HttpLibraryTest, GetSendsQueryUserAgentAndCookie)
{
    Reply r(m_lib.get());
    m_lib->setUserAgent(L"LiveClass/3.0 (Windows; Linux) DeroVovero/3.2.0");
    m_lib->setCookie(L"__ynk__=abc123");
    // The query is escaped already; its percent signs must arrive as they are and not be escaped a
    // second time.
    ASSERT_TRUE(m_lib->get(url("/_test/echo").c_str(), L"id=5&name=%E4%B8%AD", r.get()));
    const QJsonObject echo = r.json();
    EXPECT_EQ(echo["method"].toString(), "GET");
    EXPECT_EQ(echo["query"].toString(), "id=5&name=%E4%B8%AD");
    EXPECT_EQ(echo["headers"].toObject()["user-agent"].toString(),
              "LiveClass/3.0 (Windows; Linux) DeroVovero/3.2.0");
    EXPECT_EQ(echo["headers"].toObject()["cookie"].toString(), "__ynk__=abc123");
    // Success is 0 here, not 200: status() tells the kind of failure, while httpCode() holds the
    // service's answer code on success too.
    EXPECT_EQ(r.get()->status(), 0);
    EXPECT_EQ(r.get()->httpCode(), 200);
}

TEST_F(HttpLibraryTest, SettingsApplyToTheNextTransferOnly)
{
    {
        Reply r(m_lib.get());
        m_lib->setUserAgent(L"first");
        m_lib->setCookie(L"__ynk__=abc");
        ASSERT_TRUE(m_lib->get(url("/_test/echo").c_str(), nullptr, r.get()));
    }
    // Nothing is set before this second transfer on the same library object, so a header seen now
    // could only be left from the first.
    Reply r(m_lib.get());
    ASSERT_TRUE(m_lib->get(url("/_test/echo").c_str(), nullptr, r.get()));
    const QJsonObject headers = r.json()["headers"].toObject();
    EXPECT_FALSE(headers.contains("cookie"));
    EXPECT_FALSE(headers.contains("user-agent"));
}

// The texts set for one transfer after another: a repeated one, a changed
// one, a refused one and a good one again; each transfer sends its own.
TEST_F(HttpLibraryTest, CookieAndUserAgentFollowEachTransfer)
{
    struct Step
    {
        const wchar_t* cookie;
        const wchar_t* agent;
        const char* sentCookie;  // null: no cookie header
        const char* sentAgent;
    };
    // Row 1 repeats row 0, and row 2 changes both texts. In row 3 the cookie has a line break and
    // is left out, while the agent still goes. Row 4 sets the cookie of row 2 again, so a refused
    // text in between must not make an equal one be skipped. Row 5 shows that empty texts send no
    // header, and row 6 returns to the first values.
    const Step steps[] = {
        {L"__ynk__=one", L"agent/1", "__ynk__=one", "agent/1"},
        {L"__ynk__=one", L"agent/1", "__ynk__=one", "agent/1"},
        {L"__ynk__=two", L"agent/3", "__ynk__=two", "agent/3"},
        {L"__ynk__=a\r\nX-Evil: 1", L"agent/2", nullptr, "agent/2"},
        {L"__ynk__=two", L"agent/2", "__ynk__=two", "agent/2"},
        {L"", L"", nullptr, nullptr},
        {L"__ynk__=one", L"agent/1", "__ynk__=one", "agent/1"},
    };
    int index = 0;
    for (const Step& step : steps) {
        Reply r(m_lib.get());
        m_lib->setCookie(step.cookie);
        m_lib->setUserAgent(step.agent);
        // The row's index goes into the messages, as the loop runs every row through the same
        // checks.
        ASSERT_TRUE(m_lib->get(url("/_test/echo").c_str(), nullptr, r.get())) << index;
        const QJsonObject headers = r.json()["headers"].toObject();
        if (step.sentCookie)
            EXPECT_EQ(headers["cookie"].toString(), QString::fromUtf8(step.sentCookie)) << index;
        else
            EXPECT_FALSE(headers.contains("cookie")) << index;
        if (step.sentAgent)
            EXPECT_EQ(headers["user-agent"].toString(), QString::fromUtf8(step.sentAgent)) << index;
        else
            EXPECT_FALSE(headers.contains("user-agent")) << index;
        EXPECT_FALSE(headers.contains("x-evil")) << index;
        ++index;
    }
}

// One library object, transfer after transfer: each sends its own address
// and query (the object keeps the converted address of the last one).
TEST_F(HttpLibraryTest, QueryPlacement)
{
    struct Case
    {
        QString path;
        const wchar_t* params;
        QString query;
        bool post = false;  // params go as the form body
    };
    // Params start a query with '?' or, where the address has one, join it with '&':
    // "?per-page=1000" and "id=7" give "per-page=1000&id=7". Null and empty params add nothing.
    // For a POST the address keeps its own query and the params go into the body alone.
    const Case cases[] = {
        {"/_test/echo", nullptr, ""},
        {"/_test/echo", L"", ""},
        {"/_test/echo?per-page=1000", L"id=7", "per-page=1000&id=7"},
        {"/_test/echo?per-page=1000", nullptr, "per-page=1000"},
        // Blanks, line breaks and non-ASCII text cannot break the request line.
        {"/_test/echo", L"a=x y\r\nX-Evil: 1&b=\u4e2d", "a=x%20y%0D%0AX-Evil:%201&b=%E4%B8%AD"},
        // Each width of UTF-8, at either end and between runs of ASCII; a
        // lone surrogate is no character and goes as U+FFFD.
        {"/_test/echo", L"\u00e9=1&b=\U0001F600", "%C3%A9=1&b=%F0%9F%98%80"},
        {"/_test/echo", L"a=\xD800&b=\u4e2d\u00e9z", "a=%EF%BF%BD&b=%E4%B8%AD%C3%A9z"},
        // The same address again with another query, with none, and by POST:
        // nothing of the query before stays.
        {"/_test/echo?a=x y", L"b=1", "a=x%20y&b=1"},
        {"/_test/echo?a=x y", L"b=2", "a=x%20y&b=2"},
        {"/_test/echo?a=x y", nullptr, "a=x%20y"},
        {"/_test/echo?a=x y", L"c=3", "a=x%20y", true},
        {"/_test/echo?a=x z", L"b=4", "a=x%20z&b=4"},
        {"/_test/echo", L"c=5", "", true},
        {"/_test/echo", L"b=6", "b=6"},
    };
    int index = 0;
    for (const Case& c : cases) {
        Reply r(m_lib.get());
        if (c.post) {
            ASSERT_TRUE(m_lib->post(url(c.path).c_str(), c.params, r.get())) << index;
            EXPECT_EQ(r.json()["method"].toString(), "POST") << index;
            EXPECT_EQ(r.json()["body"].toString(), QString::fromWCharArray(c.params)) << index;
        } else {
            ASSERT_TRUE(m_lib->get(url(c.path).c_str(), c.params, r.get())) << index;
            EXPECT_EQ(r.json()["method"].toString(), "GET") << index;
        }
        EXPECT_EQ(r.json()["path"].toString(), "/_test/echo") << index;
        EXPECT_EQ(r.json()["query"].toString(), c.query) << index;
        // A raw line break in the query would end the request line and let the rest of the text
        // pass as a header of its own.
        EXPECT_FALSE(r.json()["headers"].toObject().contains("x-evil"));
        ++index;
    }
}

TEST_F(HttpLibraryTest, PostSendsFormBody)
{
    Reply r(m_lib.get());
    ASSERT_TRUE(m_lib->post(url("/_test/echo").c_str(), L"id=3&review=%E5%A5%BD", r.get()));
    const QJsonObject echo = r.json();
    EXPECT_EQ(echo["method"].toString(), "POST");
    EXPECT_EQ(echo["body"].toString(), "id=3&review=%E5%A5%BD");
    EXPECT_EQ(echo["headers"].toObject()["content-type"].toString(), "application/x-www-form-urlencoded");
    // With an Expect header a client holds the body back until the server agrees to take it, or a
    // wait runs out.
    EXPECT_FALSE(echo["headers"].toObject().contains("expect"));
}

TEST_F(HttpLibraryTest, PostWithoutParamsSendsEmptyBody)
{
    Reply r(m_lib.get());
    // Null params still make it a POST with an empty body; the method does not depend on there
    // being something to send.
    ASSERT_TRUE(m_lib->post(url("/_test/echo").c_str(), nullptr, r.get()));
    EXPECT_EQ(r.json()["method"].toString(), "POST");
    EXPECT_EQ(r.json()["body"].toString(), "");
}

TEST_F(HttpLibraryTest, CookieWithLineBreakIsNotSent)
{
    // The cookie is dropped as a whole and not cut at the line break, and the request itself still
    // goes out and succeeds.
    Reply r(m_lib.get());
    m_lib->setCookie(L"__ynk__=a\r\nX-Evil: 1");
    ASSERT_TRUE(m_lib->get(url("/_test/echo").c_str(), nullptr, r.get()));
    const QJsonObject headers = r.json()["headers"].toObject();
    EXPECT_FALSE(headers.contains("cookie"));
    EXPECT_FALSE(headers.contains("x-evil"));
}

TEST_F(HttpLibraryTest, ReplyHeadersAndSecondSwitch)
{
    {
        Reply r(m_lib.get());
        ASSERT_TRUE(m_lib->get(url("/_test/echo").c_str(), nullptr, r.get()));
        // rfind with position 0 can match at the very start alone, so this is a starts-with test.
        EXPECT_EQ(r.header().rfind("HTTP/1.1 200", 0), 0u);
        EXPECT_NE(r.header().find("X-Echo: yes\r\n"), std::string::npos);
        // The header block keeps the blank line that ends it; the comparison with the body further
        // down counts on these four characters.
        EXPECT_EQ(r.header().substr(r.header().size() - 4), "\r\n\r\n");
        EXPECT_EQ(r.body().front(), '{');
    }
    // With the second switch the body starts with the header block.
    Reply r(m_lib.get());
    m_lib->setFlagB(true);
    ASSERT_TRUE(m_lib->get(url("/_test/echo").c_str(), nullptr, r.get()));
    const std::string body = r.body();
    EXPECT_EQ(body.rfind("HTTP/1.1 200", 0), 0u);
    // The first blank line ends the header block. Were it found at 120, the block would be the
    // first 124 characters and the body proper would begin at index 124.
    const size_t blank = body.find("\r\n\r\n");
    ASSERT_NE(blank, std::string::npos);
    EXPECT_EQ(body.substr(0, blank + 4), r.header());
    EXPECT_EQ(body[blank + 4], '{');
}

TEST_F(HttpLibraryTest, FirstSwitchFollowsRedirects)
{
    {
        Reply r(m_lib.get());
        // Without the switch a redirect is a result like any other: the call succeeds, and the
        // caller sees the 302 and has to act on it.
        ASSERT_TRUE(m_lib->get(url("/_test/redirect").c_str(), L"to=/_test/echo", r.get()));
        EXPECT_EQ(r.get()->httpCode(), 302);
    }
    Reply r(m_lib.get());
    m_lib->setFlagA(true);
    ASSERT_TRUE(m_lib->get(url("/_test/redirect").c_str(), L"to=/_test/echo", r.get()));
    EXPECT_EQ(r.get()->httpCode(), 200);
    // The path is that of the redirect's target, so the second request really reached it.
    EXPECT_EQ(r.json()["path"].toString(), "/_test/echo");
    EXPECT_EQ(r.header().rfind("HTTP/1.1 200", 0), 0u) << "only the final header block is kept";
}

TEST_F(HttpLibraryTest, FailuresReportTheirStatus)
{
    {
        Reply r(m_lib.get());
        EXPECT_FALSE(m_lib->get(url("/no/such/row").c_str(), nullptr, r.get()));
        // When the service answers with an error, status() is its HTTP code; when the transfer
        // itself fails, as in the later blocks, it is libcurl's error number.
        EXPECT_EQ(r.get()->status(), 404);
        EXPECT_EQ(r.json()["message"].toString(), "not found") << "the body is kept after a failure";
    }
    {
        Reply r(m_lib.get());
        EXPECT_FALSE(m_lib->get(url("/_test/status/500").c_str(), nullptr, r.get()));
        EXPECT_EQ(r.get()->status(), 500);
    }
    {
        // A port nobody listens on: connection refused.
        Reply r(m_lib.get());
        EXPECT_FALSE(m_lib->get(L"http://127.0.0.1:1/", nullptr, r.get()));
        // CURLE_COULDNT_CONNECT in libcurl.
        EXPECT_EQ(r.get()->status(), 7);
    }
    {
        Reply r(m_lib.get());
        // The scheme itself is turned down (CURLE_UNSUPPORTED_PROTOCOL), so it does not matter
        // whether the file exists.
        EXPECT_FALSE(m_lib->get(L"file:///etc/hostname", nullptr, r.get()));
        EXPECT_EQ(r.get()->status(), 1) << "only http and https are spoken";
    }
}

// Reply bodies are capped (32 MiB unless set): a larger one fails with 63
// (CURLE_FILESIZE_EXCEEDED) and nothing of it is kept.
TEST_F(HttpLibraryTest, RepliesOverTheLimitAreRefused)
{
    // The service sends 8 bytes more than asked for, so the rows sit on both sides of the limit:
    // 50000 + 8 = 50008 just fits a limit of 50008, and 1001 + 8 = 1009 is one byte over 1008. A
    // limit of 0 does not refuse everything: 300008 bytes pass under the default.
    const struct
    {
        long long limit;  // 0: the default
        int bytes;
        bool ok;
    } cases[] = {{10000, 50000, false}, {50008, 50000, true}, {0, 300000, true}, {1008, 1001, false}};
    for (const auto& c : cases) {
        m_lib->setReplyLimit(c.limit);
        Reply r(m_lib.get());
        const std::wstring query = L"bytes=" + std::to_wstring(c.bytes);
        EXPECT_EQ(c.ok, m_lib->get(url("/img/big/x.png").c_str(), query.c_str(), r.get())) << c.limit;
        EXPECT_EQ(c.ok ? 0 : 63, r.get()->status()) << c.limit;
        // A refused reply leaves a body size of 0, not the part that had arrived before the limit
        // was hit.
        EXPECT_EQ(c.ok ? size_t(c.bytes) + 8 : 0u, r.get()->bodySize()) << c.limit;  // 8: the PNG signature
    }
    m_lib->setReplyLimit(0);
}

TEST_F(HttpLibraryTest, TransferTimeOutIsTheSecondNumber)
{
    Reply r(m_lib.get());
    // The number is in seconds, while the service is asked to wait 4000 ms.
    m_lib->setNumberB(1);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(m_lib->get(url("/_test/slow").c_str(), L"ms=4000", r.get()));
    EXPECT_EQ(r.get()->status(), 28);
    // Below the 4 s the service takes, so passing proves that the transfer was cut off and not
    // waited out; the 2.5 s above the time-out are slack for a slow machine.
    EXPECT_LT(clock.elapsed(), 3500);
}

class HttpUploadTest : public HttpLibraryTest
{
protected:
    // The upload row takes files from signed-in users only: a session of
    // the demo account (row 0 by user id, a test hook of the service).
    void SetUp() override
    {
        // Comes first, since it makes the m_lib that the sign-in below uses.
        HttpLibraryTest::SetUp();
        Reply session(m_lib.get());
        ASSERT_TRUE(m_lib->post(url("/v2/session").c_str(), L"uid=10001", session.get()));
        const std::string header = session.header();
        const std::string key = "__ynkn__=";
        const size_t at = header.find(key);
        ASSERT_NE(at, std::string::npos);
        // Cuts the cookie out of the header line at its first attribute or at the line's end:
        // "__ynkn__=abc; Path=/" gives "__ynkn__=abc". The name stays in, because setCookie takes
        // the whole pair.
        const size_t end = header.find_first_of(";\r\n", at);
        m_cookie = QString::fromStdString(header.substr(at, end - at)).toStdWString();
        // Set after the sign-in, which would have used it up. It covers the test's first transfer;
        // a test that needs the session for a later one has to set it again from m_cookie.
        m_lib->setCookie(m_cookie.c_str());
    }
    // Deleted with all its files when the fixture goes, so tests need not clean up.
    QTemporaryDir m_dir;
    std::wstring m_cookie;  // a request's settings hold for that request only
};

TEST_F(HttpUploadTest, UploadSendsFileUnderItsField)
{
    // A picture (the service takes pictures only) followed by binary bytes.
    QByteArray bytes = QByteArray::fromHex(
        "89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d4944415478da63f8ffff3f0005"
        "fe02fea7"
        "d6a4a40000000049454e44ae426082");
    // The length is given because the text holds a zero byte, at which a plain conversion would
    // stop: 5 for the line and its break, 1 for the zero, 6 for the word and 2 for the last break
    // make 14.
    bytes += QByteArray("line\n\0binary\r\n", 14);
    bytes += QByteArray(100000, 'x');
    // The blank is on purpose: the service has to see the name whole, and without the directory in
    // front.
    const QString path = m_dir.path() + "/shot 1.png";
    ASSERT_TRUE(lctest::writeFile(path, bytes));

    Reply r(m_lib.get());
    // Queues the part; the upload call after it takes no file of its own and sends what has been
    // queued.
    m_lib->addFile(wide(path).c_str(), L"file");
    ASSERT_TRUE(m_lib->upload(url("/live/course/upload").c_str(), r.get()));
    const QJsonObject reply = r.json();
    EXPECT_EQ(reply["status"].toBool(), true);
    EXPECT_EQ(reply["field"].toString(), "file");
    EXPECT_EQ(reply["name"].toString(), "shot 1.png");
    EXPECT_EQ(reply["size"].toInt(), bytes.size());
    // The size alone would not show a changed line break or zero byte; the digest covers the
    // content.
    EXPECT_EQ(reply["md5"].toString(),
              QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
}

TEST_F(HttpUploadTest, UploadOfMissingFileFailsWithoutSending)
{
    Reply r(m_lib.get());
    m_lib->addFile(wide(m_dir.path() + "/missing.png").c_str(), L"file");
    EXPECT_FALSE(m_lib->upload(url("/live/course/upload").c_str(), r.get()));
    // CURLE_READ_ERROR in libcurl: the failure lies with the local file, not with the service.
    EXPECT_EQ(r.get()->status(), 26);
    // The file part was used up: the next upload carries no part.
    Reply again(m_lib.get());
    // Signed in again, so that the answer below is about the absent part and not about an absent
    // user.
    m_lib->setCookie(m_cookie.c_str());
    ASSERT_TRUE(m_lib->upload(url("/live/course/upload").c_str(), again.get()));
    // The transfer succeeds while the service's own verdict in the JSON is false; callers have to
    // look at both.
    EXPECT_EQ(again.json()["status"].toBool(), false);
}

// Besides the content this checks the file's mode. The permissions are compared as a whole, so one
// extra bit for the group or for others fails the test. Qt reports the owner's rights and the
// current user's rights as separate flags, and both are expected because the test's own process
// made the file.
TEST_F(HttpUploadTest, DownloadWritesTheFile)
{
    const QString path = m_dir.path() + "/a.png";
    ASSERT_TRUE(m_lib->download(url("/img/avatar/10001.png").c_str(), L"", wide(path).c_str()));
    EXPECT_TRUE(lctest::readFile(path).startsWith("\x89PNG\r\n\x1a\n"));
    // Pictures of the user's conversations are the user's alone.
    EXPECT_EQ(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser,
              QFile::permissions(path));
}

TEST_F(HttpUploadTest, RefusedDownloadsLeaveNoFile)
{
    struct Case
    {
        const char* what;
        std::wstring url;
        long long maxBytes;
        int maxSeconds;
    };
    // Each row fails for one reason: an error answer, 50008 bytes against a cap of 10000, a 4 s
    // wait against 1 s, a scheme that is not spoken, or a port without a server. A zero leaves
    // that limit unset by the row.
    const Case cases[] = {
        {"404", url("/img/none/here.png"), 0, 0},
        {"over the size cap", url("/img/big/x.png?bytes=50000"), 10000, 0},
        {"over the time cap", url("/_test/slow?ms=4000"), 0, 1},
        {"file scheme", L"file:///etc/hostname", 0, 0},
        {"ftp scheme", L"ftp://127.0.0.1:1/x.png", 0, 0},
        {"no server", L"http://127.0.0.1:1/x.png", 0, 0},
    };
    for (const Case& c : cases) {
        // The same path for every row, so a file left behind by one would also show up in the rows
        // after it.
        const QString path = m_dir.path() + "/refused.png";
        m_lib->setDownloadLimits(c.maxBytes, c.maxSeconds);
        EXPECT_FALSE(m_lib->download(c.url.c_str(), L"", wide(path).c_str())) << c.what;
        EXPECT_FALSE(QFile::exists(path)) << c.what;
    }
    // The picture refused under the cap of 10000 now comes through on the same library object,
    // which shows that the limit was the cause and that the failures left the object usable.
    m_lib->setDownloadLimits(0, 0);
    EXPECT_TRUE(m_lib->download(url("/img/big/x.png?bytes=50000").c_str(), L"",
                                wide(m_dir.path() + "/big.png").c_str()));
}

// An https peer whose certificate nobody vouches for is refused.
TEST(HttpLibraryTls, SelfSignedCertificateIsRefused)
{
    QTemporaryDir dir;
    QProcess openssl;
    openssl.start("openssl",
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                   "-keyout", dir.path() + "/key.pem", "-out", dir.path() + "/cert.pem", "-days", "1",
                   "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    // waitForFinished is also false when the program could not be started, so a machine without
    // openssl skips the test instead of failing it.
    if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0) GTEST_SKIP() << "openssl not available";

    // Listening on port 0 lets the system pick a free port, which the script prints once it
    // accepts connections. It exits when its standard input ends, so it also goes away if the test
    // process dies. With -e there is no script file among the arguments, so argv[1] is the
    // directory.
    const QString script = QStringLiteral(
        "const fs=require('fs');const d=process.argv[1];"
        "const "
        "s=require('https').createServer({key:fs.readFileSync(d+'/key.pem'),cert:fs.readFileSync(d+'/"
        "cert.pem')},"
        "(q,r)=>{r.end('{}')});s.listen(0,'127.0.0.1',()=>console.log('listening '+s.address().port));"
        "process.stdin.on('end',()=>process.exit(0));process.stdin.resume();");
    QProcess node;
    node.start("node", {"-e", script, dir.path()});
    ASSERT_TRUE(node.waitForReadyRead(20000));
    const QByteArray line = node.readLine().trimmed();
    ASSERT_TRUE(line.startsWith("listening "));
    // "listening " is 10 characters long, so "listening 40123" leaves "40123".
    const QString port = QString::fromLatin1(line.mid(10));

    Library lib(CreateHttpLibrary());
    // The connect bound covers the handshake, which reads the system's whole
    // certificate store: the default 10 s, grown in a sanitizer build (each
    // transfer takes it anew).
    lib->setNumberA(10 * lctest::kSanitizerSlowdown);
    // Declared after lib and so destroyed before it, as releasing the reply needs the library.
    Reply r(lib.get());
    EXPECT_FALSE(lib->get(wide("https://127.0.0.1:" + port + "/").c_str(), nullptr, r.get()));
    // CURLE_PEER_FAILED_VERIFICATION. The exact number matters, as a connection that timed out
    // would make get() fail too.
    EXPECT_EQ(r.get()->status(), 60);
    lib->setNumberA(10 * lctest::kSanitizerSlowdown);  // for the next transfer only
    // Downloads must check the peer as well, and a refused one leaves no file.
    EXPECT_FALSE(lib->download(wide("https://127.0.0.1:" + port + "/").c_str(), L"",
                               wide(dir.path() + "/x.png").c_str()));
    EXPECT_FALSE(QFile::exists(dir.path() + "/x.png"));

    // Ends the script's standard input, on which it exits by itself; kill is for the case that it
    // has not done so within 3 s.
    node.closeWriteChannel();
    if (!node.waitForFinished(3000)) node.kill();
}

}  // namespace

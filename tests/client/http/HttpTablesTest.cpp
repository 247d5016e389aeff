// The parts of the HTTP services that need no service: the two URL tables
// and their deployment addresses, the parameter builder and the reading of
// the plain replies.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <stdexcept>

#include "TestEnv.h"
#include "YnHttpParams.h"
#include "YnHttpParse.h"
#include "YnHttpTable.h"
#include "YnHttpUrls.h"
#include "YnUser.h"

namespace {

// Walks the whole API table and states each column as a rule on the row index, so a row that is
// added, removed or moved shows up here. Row 0 is the exception in two columns: it has cookie 0
// and flagB 1 where every other row has 1 and 0.
TEST(HttpApiTable, RowsCarryTheirFlags)
{
    for (int i = 0; i < eHttpApiCount; ++i) {
        const YnHttpApiRow* row = ynHttpApiRow(i);
        // An ASSERT, because the lines below dereference the row; a null must end the test here
        // instead of crashing it.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->index, i);
        EXPECT_EQ(row->flagA, 1) << i;
        EXPECT_EQ(row->userAgent, 1) << i;
        EXPECT_EQ(row->numberA, 0) << i;
        EXPECT_EQ(row->cookie, i == 0 ? 0 : 1) << i;
        EXPECT_EQ(row->flagB, i == 0 ? 1 : 0) << i;
        // deliver is off for rows 1 and 34 and on for the rest.
        EXPECT_EQ(row->deliver, i != 1 && i != 34) << i;
        // The switch lies between two neighbours: row 34 must have 0 and row 35 must have 5.
        EXPECT_EQ(row->numberB, i >= 35 ? 5 : 0) << i;
    }
    // Out-of-range lookups give null. Index 39 is read further down and 40 is refused here, so the
    // API rows run from 0 to 39.
    EXPECT_EQ(ynHttpApiRow(-1), nullptr);
    EXPECT_EQ(ynHttpApiRow(40), nullptr);
    EXPECT_EQ(ynHttpPageRow(15), nullptr);

    struct Method
    {
        int index;
        int method;
    };
    // The method follows no rule on the index, so it is spot-checked on chosen rows, among them
    // the first, the last and the upload row 28.
    const Method methods[] = {{0, eHttpPost},  {1, eHttpGet},     {9, eHttpPost},  {17, eHttpGet},
                              {21, eHttpPost}, {28, eHttpUpload}, {32, eHttpPost}, {39, eHttpGet}};
    for (const Method& m : methods) EXPECT_EQ(ynHttpApiRow(m.index)->method, m.method) << m.index;
}

TEST(HttpUrls, RowsOnTheirEndpoints)
{
    CYnHttpUrls urls;
    struct Case
    {
        bool api;
        int index;
        bool test;
        std::wstring url;
    };
    const Case cases[] = {
        {true, eHttpApiSession, false, L"http://api.liveclass.example/v2/session?platform=4&signType=uid"},
        {true, eHttpApiMemberView, true, L"http://api.test.liveclass.example/v2/member/view"},
        {true, eHttpApiPollInstanceList, false, L"http://www.liveclass.example/poll/instance-list"},
        {true, eHttpApiCourseUpload, false, L"https://www.liveclass.example/live/course/upload"},
        {true, eHttpApiCourseUpload, true, L"https://www.test.liveclass.example/live/course/upload"},
        {true, eHttpApiS, false, L"http://stat.liveclass.example/s"},
        {true, eHttpApiLiveCourseMy, false, L"http://im.liveclass.example/api/livecourse/my"},
        {true, eHttpApiLiveCourseMy, true, L"http://im.test.liveclass.example:8081/api/livecourse/my"},
        {false, eHttpUrlVerifyCookies, false, L"http://api.liveclass.example/v2/session/verify-cookies"},
        {false, eHttpUrlLiveChatServer, false, L"http://chat.liveclass.example:8080"},
        {false, eHttpUrlLiveChatServer, true, L"http://www.test.liveclass.example:8080"},
        {false, eHttpUrlImServer, false, L"http://im.liveclass.example:8081"},
        {false, eHttpUrlMessageServer, false, L"http://msg.liveclass.example:8000/message"},
        {false, eHttpUrlMessageServer, true, L"http://www.test.liveclass.example:8000"},
        {false, eHttpUrlPort80, false, L"http://im.liveclass.example:80"},
        {false, eHttpUrlUserCenter, true, L"http://www.test.liveclass.example/user"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.api ? urls.apiUrl(c.index, c.test) : urls.pageUrl(c.index, c.test), c.url)
            << c.api << " " << c.index << " " << c.test;
    }
    // A bad index gives an empty string from both functions, one tried just past the end and one
    // below zero.
    EXPECT_EQ(urls.apiUrl(40, false), L"");
    EXPECT_EQ(urls.pageUrl(-1, true), L"");
}

// Address sources are layered: built-in defaults first, then the settings file key by key, then
// the loopback port, which covers the test deployment alone. The steps build on one another
// through the same urls object, so their order matters.
TEST(HttpUrls, SettingsFileAndLoopback)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/service.ini";
    ASSERT_TRUE(lctest::writeFile(path,
                                  "[production]\n"
                                  "api=https://api.example.org:8443/\n"
                                  "web=javascript:alert(1)\n"
                                  "[test]\n"
                                  "message=http://10.0.0.5:9000\n"));
    CYnHttpUrls urls;
    ASSERT_TRUE(urls.load(path.toStdWString()));
    // The file's address ends in a slash and the row's path begins with one; the result has a
    // single slash at the join.
    EXPECT_EQ(urls.apiUrl(eHttpApiMemberView, false), L"https://api.example.org:8443/v2/member/view");
    EXPECT_EQ(urls.base(eEndpointWeb, false), L"http://www.liveclass.example") << "no http address: ignored";
    EXPECT_EQ(urls.pageUrl(eHttpUrlMessageServer, true), L"http://10.0.0.5:9000");
    // The api key stands under [production] only, so it must not leak into the test deployment.
    EXPECT_EQ(urls.base(eEndpointApi, true), L"http://api.test.liveclass.example") << "missing key: default";
    // A file that can't be read returns false and leaves the earlier settings in place; the
    // production check further down still sees the address loaded before.
    EXPECT_FALSE(urls.load((dir.path() + "/none.ini").toStdWString()));

    // From here every test endpoint points to the local port, including the message address that
    // the file had set.
    urls.setLoopbackPort(4321);
    for (int e = 0; e < eEndpointCount; ++e)
        EXPECT_EQ(urls.base(static_cast<YnHttpEndpoint>(e), true), L"http://127.0.0.1:4321");
    EXPECT_EQ(urls.base(eEndpointApi, false), L"https://api.example.org:8443") << "production untouched";
    // The loopback base replaces the scheme too: this row is https on its default endpoint and
    // becomes http here.
    EXPECT_EQ(urls.apiUrl(eHttpApiCourseUpload, true), L"http://127.0.0.1:4321/live/course/upload");
}

// What is fetched without the user: an address on one of the service's own
// endpoints, told apart by scheme, host and port (the same host at another
// port is another program).
TEST(HttpUrls, ServiceAddressesMatchSchemeHostAndPort)
{
    CYnHttpUrls urls;
    urls.setLoopbackPort(4321);
    const struct
    {
        std::wstring url;
        bool service;
    } cases[] = {
        {L"http://127.0.0.1:4321/upload/k/a.png", true},
        {L"HTTP://127.0.0.1:4321/img/pic/a.png", true},
        {L"http://127.0.0.1:4322/upload/k/a.png", false},
        {L"http://127.0.0.1/upload/k/a.png", false},
        {L"https://127.0.0.1:4321/upload/k/a.png", false},
        {L"http://localhost:4321/upload/k/a.png", false},
        {L"http://im.liveclass.example:8081/a.png", true},
        {L"http://im.liveclass.example/a.png", true},  // the IM API, port 80
        {L"http://im.liveclass.example:8082/a.png", false},
        {L"https://www.liveclass.example/upload/a.png", true},
        {L"https://www.liveclass.example:443/upload/a.png", true},
        {L"http://www.liveclass.example:80/a.png", true},
        {L"https://chat.liveclass.example:8080/a.png", false},
        {L"ftp://127.0.0.1:4321/a.png", false},
        {L"file:///etc/passwd", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(urls.isServiceAddress(c.url), c.service) << QString::fromStdWString(c.url).toStdString();
}

TEST(HttpParams, ValuesArePercentEncoded)
{
    struct Case
    {
        std::wstring got;
        std::wstring expected;
    };
    // Template text is copied as it stands, so "/" and "&" survive and "%%" becomes a bare "%";
    // what a %s brings in is encoded as UTF-8 bytes. A space becomes %20, and a plus becomes %2B:
    // "q+r" gives "q%2Br". An encoded value is not scanned again for placeholders: "x%y" ends as
    // "x%25y". Wide and narrow strings are both taken. Too few values, too many values or an
    // unknown placeholder give an empty string, not a partial one.
    const Case cases[] = {
        {ynHttpParams(L"id=%d", 17), L"id=17"},
        {ynHttpParams(L"id=%d&gender=%s&username=%s&name=%s&nickname=%s", 5, L"F", L"a&b=c", L"张 三", "x%y"),
         L"id=5&gender=F&username=a%26b%3Dc&name=%E5%BC%A0%20%E4%B8%89&nickname=x%25y"},
        {ynHttpParams(L"review=%s", std::wstring(L"line\r\nX-Evil: 1#frag")),
         L"review=line%0D%0AX-Evil%3A%201%23frag"},
        {ynHttpParams(L"user_id=%d&amount=%.2f&random=%s", -3, 12.5, std::string("q+r")),
         L"user_id=-3&amount=12.50&random=q%2Br"},
        {ynHttpParams(L"sh=%s&tm=%lld&tp=%c", L"", 1700000000123LL, 'e'), L"sh=&tm=1700000000123&tp=e"},
        {ynHttpParams(L"/%d/sales", 10001), L"/10001/sales"},
        {ynHttpParams(L"a=100%%&b=%d", 1), L"a=100%&b=1"},
        // The count of values must match the template.
        {ynHttpParams(L"id=%d&x=%d", 1), L""},
        {ynHttpParams(L"id=%d", 1, 2), L""},
        {ynHttpParams(L"id=%q", 1), L""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(HttpReplyParse, HeaderBlocks)
{
    YnHttpHeaderMap headers;
    // Returns 0 once the blank line is found; the "{}" after it is not read as a header. Names and
    // values lose surrounding blanks and tabs, and a line splits at its first colon, so "X-Colon:
    // a:b" keeps "a:b".
    EXPECT_EQ(parseHttpHeaders("HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\nSet-Cookie:  b=2 \r\n"
                               "Content-Type :\tapplication/json\r\nX-Colon: a:b\r\n\r\n{}",
                               headers),
              0);
    EXPECT_EQ(headers["Set-Cookie"], "b=2") << "the last line of a name wins";
    EXPECT_EQ(headers["Content-Type"], "application/json");
    EXPECT_EQ(headers["X-Colon"], "a:b");
    EXPECT_EQ(headers.count("HTTP/1.1 200 OK"), 0u);
    EXPECT_EQ(headers["set-cookie"], "b=2") << "names compare without regard to case";
    EXPECT_EQ(headers["CONTENT-TYPE"], "application/json");

    // Of several cookies the session's is kept, whatever comes after it and
    // however the name is written.
    const struct
    {
        const char* block;
        // The whole value is kept with its attributes, not just the name and token. Both __ynkn__
        // and __ynk__ outrank other cookies; between two of them the later wins, and with none
        // present the last line wins as for any header.
        const char* kept;
    } cookies[] = {
        {"set-cookie: __ynkn__=tok; Path=/\r\nSet-Cookie: lang=zh; Path=/\r\n", "__ynkn__=tok; Path=/"},
        {"Set-Cookie: lang=zh\r\nSET-COOKIE: __ynk__=tok\r\nSet-Cookie: theme=dark\r\n", "__ynk__=tok"},
        {"Set-Cookie: __ynk__=old\r\nSet-Cookie: __ynk__=new\r\n", "__ynk__=new"},
        {"Set-Cookie: lang=zh\r\nSet-Cookie: theme=dark\r\n", "theme=dark"},
    };
    for (const auto& c : cookies) {
        // A fresh map for each case, so a cookie kept from one block can't decide the next.
        YnHttpHeaderMap map;
        ASSERT_EQ(parseHttpHeaders(std::string("HTTP/1.1 200 OK\r\n") + c.block + "\r\n", map), 0) << c.block;
        EXPECT_EQ(map["Set-Cookie"], c.kept) << c.block;
    }

    YnHttpHeaderMap unended;
    // One line break after the last header is not enough: without the blank line the block counts
    // as incomplete and gives 13, as does empty input.
    EXPECT_EQ(parseHttpHeaders("HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\n", unended), 13);
    EXPECT_EQ(parseHttpHeaders("", unended), 13);

    std::string body;
    // The split is at the first blank line, so a second one inside the body stays part of it. The
    // last argument may be null.
    EXPECT_TRUE(splitHttpResponse("HTTP/1.1 200 OK\r\n\r\n{\"id\":1}\r\n\r\nx", &body, nullptr));
    EXPECT_EQ(body, "{\"id\":1}\r\n\r\nx");
}

TEST(HttpReplyParse, PlainRows)
{
    struct Case
    {
        int index;
        std::string body;
        int code;
        int value;
    };
    // The match is exact: another case, a trailing newline or an empty body gives 12.
    const Case cases[] = {
        {eHttpApiSetCourseRtmp, "true", 0, 1},       {eHttpApiSetCourseRtmp, "True", 12, 0},
        {eHttpApiFeedbackEntrance, "true\n", 12, 0}, {eHttpApiFeedbackEntrance, "", 12, 0},
        {eHttpApiFeedbackEntrance, "true", 0, 1},
    };
    for (const Case& c : cases) {
        auto record = makeHttpRecord(c.index);
        // Starts from a value that no case expects, so a 0 afterwards proves the parser wrote it
        // even when it failed.
        record->value = 7;
        EXPECT_EQ(parseHttpResult(record, c.body, c.index), c.code) << c.index << " " << c.body;
        EXPECT_EQ(record->value, c.value) << c.index << " " << c.body;
    }

    auto text = makeHttpRecord(eHttpApiRewardAlipayQrcode);
    EXPECT_EQ(parseHttpResult(text, "https://qr.example/pay?x=1&y=\xe4\xb8\xad", eHttpApiRewardAlipayQrcode),
              0);
    // The reply is decoded as UTF-8: the bytes e4 b8 ad become one character.
    EXPECT_EQ(text->text, L"https://qr.example/pay?x=1&y=中");

    // Rows that read nothing at all.
    for (int index : {int(eHttpApiUpdateOnline), int(eHttpApiS), 40, -1}) {
        // Built by hand because makeHttpRecord returns null for these indexes. Code 1 means
        // nothing was read, and it covers rows without a reader as well as indexes outside the
        // table.
        auto base = std::make_shared<_YnBase>();
        EXPECT_EQ(parseHttpResult(base, "{}", index), 1) << index;
        EXPECT_EQ(makeHttpRecord(index), nullptr) << index;
    }
}

TEST(HttpReplyParse, RewardPictureGoesThroughTheSaver)
{
    auto record = makeHttpRecord(eHttpApiRewardQrcode);
    // The saver is shared state that outlives a test, so it is cleared before use and again at the
    // end. Without one the picture has nowhere to go and the parse gives 13.
    setHttpImageSaver(nullptr);
    EXPECT_EQ(parseHttpResult(record, "\x89PNG", eHttpApiRewardQrcode), 13);

    std::string seen;
    setHttpImageSaver([&](const std::string& bytes) {
        seen = bytes;
        // An empty path is how the saver reports failure; the one-byte body below takes this
        // branch and gives 13.
        return bytes.size() > 2 ? std::wstring(L"/tmp/qr.png") : std::wstring();
    });
    // The explicit length 7 is needed because the bytes hold a zero; built from the bare literal,
    // the string would stop after 5 bytes.
    EXPECT_EQ(parseHttpResult(record, std::string("\x89PNG\n\0x", 7), eHttpApiRewardQrcode), 0);
    EXPECT_EQ(seen, std::string("\x89PNG\n\0x", 7));
    EXPECT_EQ(record->text, L"/tmp/qr.png");
    EXPECT_EQ(parseHttpResult(record, "x", eHttpApiRewardQrcode), 13);
    // The saver holds a reference to the local string above, so it must be removed before this
    // test returns.
    setHttpImageSaver(nullptr);
}

TEST(HttpReplyParse, JsonRowsAndPluggedReaders)
{
    // No reader plugged: the reply must still be JSON, nothing is read.
    auto record = makeHttpRecord(eHttpApiMemberView);
    ASSERT_NE(std::dynamic_pointer_cast<_YnUserLogin>(record), nullptr);
    // Valid JSON without a reader gives 1, while the truncated body on the next line gives 12, so
    // the syntax check runs even when nothing would be read.
    EXPECT_EQ(parseHttpResult(record, "{\"id\":5}", eHttpApiMemberView), 1);
    EXPECT_EQ(parseHttpResult(record, "{\"id\":5", eHttpApiMemberView), 12);
    EXPECT_NE(std::dynamic_pointer_cast<_YnUserExtend>(makeHttpRecord(eHttpApiMember)), nullptr);

    // A type known only to this test, so the cast below succeeds only if the plugged maker built
    // the record.
    struct Marked : _YnBase
    {
        int mark = 42;
    };
    std::string seenBody;
    setHttpReplyReader(
        eHttpApiSession, [] { return std::make_shared<Marked>(); },
        [&](const std::shared_ptr<_YnBase>& r, const std::string& body, int index) {
            seenBody = body;
            r->value = index + 100;
            return 0;
        });
    auto session = makeHttpRecord(eHttpApiSession);
    ASSERT_NE(std::dynamic_pointer_cast<Marked>(session), nullptr);
    // The session body starts with the reply's header block; the reader gets what follows it.
    EXPECT_EQ(
        parseHttpResult(session, "HTTP/1.1 200 OK\r\nSet-Cookie: a=b\r\n\r\n{\"id\":1}", eHttpApiSession), 0);
    EXPECT_EQ(seenBody, "{\"id\":1}");
    // The reader stored index + 100, so 100 shows that it was given index 0 and this very record.
    EXPECT_EQ(session->value, 100);
    EXPECT_EQ(parseHttpResult(session, "{\"id\":1}", eHttpApiSession), 13) << "no header block";

    // Replaces the earlier reader. A null maker falls back to the built-in record type, while the
    // reader given here is still used.
    setHttpReplyReader(eHttpApiSession, nullptr,
                       [](const std::shared_ptr<_YnBase>&, const std::string&, int) -> int {
                           throw std::runtime_error("reader failed");
                       });
    EXPECT_NE(std::dynamic_pointer_cast<_YnUserLogin>(makeHttpRecord(eHttpApiSession)), nullptr);
    // An exception from a reader does not leave parseHttpResult; it comes back as code 13.
    EXPECT_EQ(parseHttpResult(session, "HTTP/1.1 200 OK\r\n\r\n{}", eHttpApiSession), 13);
    // Readers are shared state too: passing null for both unplugs the row, so the throwing reader
    // doesn't stay behind for later tests.
    setHttpReplyReader(eHttpApiSession, nullptr, nullptr);
}

}  // namespace

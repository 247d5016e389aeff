// The request manager against the stand-in service on loopback: what each
// row sends (method, parameters, cookie, user agent), the session token of
// row 0, where results arrive, and how failures reach the requester.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

#include "HttpTestKit.h"
#include "TestEnv.h"
#include "YnHttpMgr.h"
#include "YnHttpParams.h"
#include "YnHttpParse.h"
#include "YnLogCfg.h"
#include "YnUser.h"

namespace {

const char kUserAgent[] = "LiveClass/3.0 (Windows; TestOS 1) DeroVovero/3.2.0";

// One result as the callback saw it.
struct Seen
{
    std::mutex lock;
    std::vector<std::shared_ptr<_YnHttpResult>> results;
    std::vector<Qt::HANDLE> threads;

    YnHttpCallback callback()
    {
        return [this](const std::shared_ptr<_YnHttpResult>& r) {
            std::lock_guard<std::mutex> guard(lock);
            results.push_back(r);
            threads.push_back(QThread::currentThreadId());
        };
    }
    size_t count()
    {
        std::lock_guard<std::mutex> guard(lock);
        return results.size();
    }
    std::shared_ptr<_YnHttpResult> first()
    {
        std::lock_guard<std::mutex> guard(lock);
        return results.empty() ? nullptr : results.front();
    }
};

// The user replies are read by the live service's reader; these tests plug
// in a small one that takes the id, so the records can be checked.
int readUserId(const std::shared_ptr<_YnBase>& record, const std::string& body, int)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(body), &error);
    if (error.error != QJsonParseError::NoError) return 12;
    auto user = std::dynamic_pointer_cast<_YnUserLogin>(record);
    if (!user || !doc.object().contains("id")) return 6;
    user->id = doc.object()["id"].toInt();
    return 0;
}

class HttpMgrTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_service = new lctest::ServiceProcess();
        if (!s_service->isRunning()) return;
        CYnHttpMgr& mgr = CYnHttpMgr::instance();
        mgr.urls().setLoopbackPort(s_service->port());
        mgr.setTest(true);
        mgr.setUserAgent(QString(kUserAgent).toStdWString());
    }
    static void TearDownTestSuite()
    {
        delete s_service;
        s_service = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_service->isRunning()) << s_service->errorString().toStdString();
        httptest::clearFaults(*s_service);
        setHttpReplyReader(eHttpApiSession, nullptr, readUserId);
        setHttpReplyReader(eHttpApiMemberView, nullptr, readUserId);
        // The cookie rows answer only a session the service handed out.
        ASSERT_EQ(mgr().request(eHttpApiSession, L"uid=10002", 0, false, false, nullptr), 0);
        httptest::clearRequestLog(*s_service);
    }
    void TearDown() override
    {
        setHttpReplyReader(eHttpApiSession, nullptr, nullptr);
        setHttpReplyReader(eHttpApiMemberView, nullptr, nullptr);
    }

    static CYnHttpMgr& mgr() { return CYnHttpMgr::instance(); }

    // Queues a request and waits for its one result.
    std::shared_ptr<_YnHttpResult> run(int index, const std::wstring& params, bool onUiThread, Seen& seen)
    {
        EXPECT_EQ(mgr().request(index, params.c_str(), 0, onUiThread, true, seen.callback()), 0);
        EXPECT_TRUE(httptest::waitUntil([&] { return seen.count() > 0; }));
        return seen.first();
    }

    QJsonObject lastRequestTo(const QString& path)
    {
        QJsonArray entries;
        httptest::waitUntil([&] {
            entries = httptest::requestsTo(*s_service, path);
            return !entries.isEmpty();
        });
        return entries.isEmpty() ? QJsonObject() : entries.last().toObject();
    }

    static lctest::ServiceProcess* s_service;
};

lctest::ServiceProcess* HttpMgrTest::s_service = nullptr;

TEST_F(HttpMgrTest, SessionRowStoresTheTokenAndCookieRowsSendIt)
{
    Seen seen;
    auto result = run(eHttpApiSession, ynHttpParams(L"uid=%d", 10002), false, seen);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->apiIndex, eHttpApiSession);
    EXPECT_EQ(result->code, 0);
    auto user = std::dynamic_pointer_cast<_YnUserLogin>(result->data);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->id, 10002);

    const QJsonObject session = lastRequestTo("/v2/session");
    EXPECT_EQ(session["method"].toString(), "POST");
    EXPECT_EQ(session["query"].toString(), "platform=4&signType=uid");
    EXPECT_EQ(session["body"].toString(), "uid=10002");
    EXPECT_EQ(session["headers"].toObject()["user-agent"].toString(), kUserAgent);
    EXPECT_FALSE(session["headers"].toObject().contains("cookie")) << "row 0 sends no cookie";

    // The token is the value of the reply's Set-Cookie pair; with the test
    // switch the cookie is named __ynkn__.
    const std::wstring token = mgr().getToken();
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(mgr().getCookie(), L"__ynkn__=" + token);

    Seen view;
    auto member = run(eHttpApiMemberView, ynHttpParams(L"id=%d", 10001), false, view);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->code, 0);
    EXPECT_EQ(std::dynamic_pointer_cast<_YnUserLogin>(member->data)->id, 10001);
    const QJsonObject request = lastRequestTo("/v2/member/view");
    EXPECT_EQ(request["query"].toString(), "id=10001");
    EXPECT_EQ(request["headers"].toObject()["cookie"].toString(),
              QString::fromStdWString(L"__ynkn__=" + token));
    EXPECT_EQ(request["headers"].toObject()["user-agent"].toString(), kUserAgent);
}

TEST_F(HttpMgrTest, SessionWithoutUsableTokenGivesCodeSix)
{
    ASSERT_TRUE(mgr().setCookie(L"before"));
    Seen seen;
    // An unknown user: the stand-in answers without Set-Cookie.
    auto result = run(eHttpApiSession, ynHttpParams(L"uid=%d", 999), false, seen);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->code, 6);
    EXPECT_EQ(result->data, nullptr);
    EXPECT_EQ(mgr().getToken(), L"before");
}

TEST_F(HttpMgrTest, UnsafeTokensAreRefused)
{
    ASSERT_TRUE(mgr().setCookie(L"good-Token_1"));
    for (const std::wstring bad : {L"a\r\nSet-Cookie: x=1", L"a;b=c", L"a b", L"a\tb", L"a\nb"}) {
        EXPECT_FALSE(mgr().setCookie(bad));
        EXPECT_EQ(mgr().getToken(), L"good-Token_1");
        EXPECT_EQ(mgr().getCookie(), L"__ynkn__=good-Token_1");
    }
    mgr().setTest(false);
    EXPECT_TRUE(mgr().setCookie(L"prod"));
    EXPECT_EQ(mgr().getCookie(), L"__ynk__=prod");
    mgr().setTest(true);
}

TEST_F(HttpMgrTest, ResultsArriveOnTheThreadTheRequesterChose)
{
    const Qt::HANDLE ui = QThread::currentThreadId();
    Seen worker;
    ASSERT_NE(run(eHttpApiMemberView, L"id=10001", false, worker), nullptr);
    EXPECT_NE(worker.threads.front(), ui);

    Seen onUi;
    auto result = run(eHttpApiMemberView, L"id=10001", true, onUi);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(onUi.threads.front(), ui);
    EXPECT_TRUE(result->onUiThread);
    EXPECT_EQ(result->code, 0);
    httptest::spin(100);
    EXPECT_EQ(onUi.count(), 1u) << "exactly one result";
}

TEST_F(HttpMgrTest, RowsThatDeliverNothingNeverCallBack)
{
    Seen seen;
    // Row 1 succeeds, row 34 fails (the stand-in has no statistics collector).
    EXPECT_EQ(mgr().request(eHttpApiUpdateOnline, nullptr, 0, false, true, seen.callback()), 0);
    EXPECT_EQ(mgr().request(eHttpApiS, L"sh=x&ass=l", 0, true, true, seen.callback()), 0);
    EXPECT_FALSE(lastRequestTo("/v2/member/update-online").isEmpty());
    EXPECT_FALSE(lastRequestTo("/s").isEmpty());
    httptest::spin(200);
    EXPECT_EQ(seen.count(), 0u);
}

// A reader that keeps the service's message and finds nothing wrong, and
// one that finds the body is no user (as a list reader finds no list).
int readMessage(const std::shared_ptr<_YnBase>& record, const std::string& body, int)
{
    record->text = QJsonDocument::fromJson(QByteArray::fromStdString(body))
                       .object()["message"]
                       .toString()
                       .toStdWString();
    return 0;
}

// Transport failures are code 12 with no record. A refusal (HTTP 400 and
// above) with a body is read by the row's reader, but it is never a success:
// a reader's 0 becomes 12 with the service's message kept, the reader's own
// failure code stays.
TEST_F(HttpMgrTest, FailuresNeverSucceedAndRefusalsKeepTheServiceMessage)
{
    struct Case
    {
        const char* what;
        int index;
        QString faultPath;
        QString fault;
        int status;
        YnHttpReplyReader reader;
        int code;
        bool withData;
        const char* text;
    };
    const Case cases[] = {
        {"404", eHttpApiSetCourseRtmp, "/v2/live/set-course-rtmp", "status", 404, nullptr, 12, true, ""},
        {"server error", eHttpApiMemberView, "/v2/member/view", "status", 500, readMessage, 12, true,
         "fault"},
        {"unauthorised", eHttpApiMemberView, "/v2/member/view", "status", 401, readMessage, 12, true,
         "fault"},
        {"reader's own code", eHttpApiMemberView, "/v2/member/view", "status", 401, readUserId, 6, true, ""},
        {"no reader", eHttpApiMemberView, "/v2/member/view", "status", 403, nullptr, 12, true, ""},
        {"connection closed", eHttpApiMemberView, "/v2/member/view", "close", 0, readMessage, 12, false, ""},
    };
    for (const Case& c : cases) {
        // libcurl tries once more on a fresh connection when a kept-alive one
        // dies, so a fault stays armed for the whole case.
        if (!c.fault.isEmpty()) {
            const QJsonObject fault{
                {"path", c.faultPath}, {"kind", c.fault}, {"status", c.status}, {"times", 100}};
            httptest::call(s_service->httpUrl() + "/_test/fault",
                           QJsonDocument(fault).toJson(QJsonDocument::Compact).constData());
        }
        setHttpReplyReader(eHttpApiMemberView, nullptr, c.reader);
        for (bool onUi : {false, true}) {
            Seen seen;
            auto result = run(c.index, L"id=10001", onUi, seen);
            ASSERT_NE(result, nullptr) << c.what;
            EXPECT_EQ(result->code, c.code) << c.what;
            EXPECT_EQ(result->apiIndex, c.index) << c.what;
            EXPECT_EQ(result->data != nullptr, c.withData) << c.what;
            EXPECT_EQ(result->text, QString(c.text).toStdWString()) << c.what;
            httptest::spin(50);
            EXPECT_EQ(seen.count(), 1u) << c.what;
        }
        httptest::clearFaults(*s_service);
    }
}

// Whatever the body holds, the requester hears of it exactly once: a reply
// nested deeper than the parser goes gives the parser's code.
TEST(HttpResultDelivery, EveryBodyCallsBackOnce)
{
    const struct
    {
        const char* what;
        std::string body;
        int code;
    } cases[] = {
        {"deep arrays", std::string(100000, '['), 13},
        {"deep objects",
         [] {
             std::string s;
             for (int i = 0; i < 50000; ++i) s += "{\"a\":";
             return s;
         }(),
         13},
        {"no JSON", "<html>", 12},
        {"JSON without a reader", "{\"status\":0}", 1},
    };
    CYnHttpResult result;
    for (const auto& c : cases) {
        // A row with no reader plugged in.
        setHttpReplyReader(eHttpApiLiveList, nullptr, nullptr);
        Seen seen;
        result.dispatch(std::string(), c.body, eHttpApiLiveList, 0, false, seen.callback());
        ASSERT_EQ(seen.count(), 1u) << c.what;
        EXPECT_EQ(seen.first()->code, c.code) << c.what;

        // A reader that throws counts as 13.
        setHttpReplyReader(eHttpApiLiveList, nullptr,
                           [](const std::shared_ptr<_YnBase>&, const std::string&, int) -> int {
                               throw std::runtime_error("bad reply");
                           });
        Seen thrown;
        result.dispatch(std::string(), c.body, eHttpApiLiveList, 0, false, thrown.callback());
        ASSERT_EQ(thrown.count(), 1u) << c.what;
        EXPECT_EQ(thrown.first()->code, 13) << c.what;
    }
    setHttpReplyReader(eHttpApiLiveList, nullptr, nullptr);
}

TEST_F(HttpMgrTest, BrokenAndSlowReplies)
{
    setHttpReplyReader(eHttpApiMemberView, nullptr, nullptr);
    httptest::armFault(*s_service, "/v2/member/view", "broken");
    Seen broken;
    auto result = run(eHttpApiMemberView, L"id=10001", false, broken);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->code, 12) << "no valid JSON";
    EXPECT_NE(std::dynamic_pointer_cast<_YnUserLogin>(result->data), nullptr)
        << "the record is still handed over";

    // A slow reply keeps its worker busy, not the caller.
    setHttpReplyReader(eHttpApiMemberView, nullptr, readUserId);
    // The call returns long before the answer can come (the bound leaves a
    // busy machine room); the answer never comes sooner than the delay.
    httptest::armFault(*s_service, "/v2/member/view", "slow", 1500);
    Seen slow;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(mgr().request(eHttpApiMemberView, L"id=10003", 0, true, true, slow.callback()), 0);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(slow.count(), 0u);
    ASSERT_TRUE(httptest::waitUntil([&] { return slow.count() == 1; }));
    EXPECT_GE(clock.elapsed(), 1480);
    EXPECT_EQ(slow.first()->code, 0);
}

TEST_F(HttpMgrTest, ParametersReachTheServiceEncoded)
{
    Seen post;
    run(eHttpApiUserUpdate,
        ynHttpParams(L"id=%d&gender=%s&username=%s&name=%s&nickname=%s", 5, L"F", L"a&b=c", L"张 三",
                     L"x%y\r\n"),
        false, post);
    const QJsonObject update = lastRequestTo("/v2/user/update");
    EXPECT_EQ(update["method"].toString(), "POST");
    EXPECT_EQ(update["body"].toString(),
              "id=5&gender=F&username=a%26b%3Dc&name=%E5%BC%A0%20%E4%B8%89&nickname=x%25y%0D%0A");
    EXPECT_EQ(update["headers"].toObject()["content-type"].toString(), "application/x-www-form-urlencoded");

    // Row 19 takes its parameter text as a path continuation.
    Seen member;
    auto result = run(eHttpApiMember, ynHttpParams(L"/%d/sales", 10001), true, member);
    ASSERT_NE(result, nullptr);
    const QJsonObject sales = lastRequestTo("/v2/member/10001/sales");
    EXPECT_EQ(sales["method"].toString(), "GET");
    EXPECT_EQ(sales["query"].toString(), "");

    // A GET row with a fixed query of its own.
    Seen list;
    run(eHttpApiGetMgrLive, L"", false, list);
    EXPECT_EQ(lastRequestTo("/v2/new-live/get-mgr-live")["query"].toString(), "per-page=1000");
}

TEST_F(HttpMgrTest, UploadRowSendsTheFileUnderFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/pic 1.png";
    // A 1 x 1 PNG: the service takes pictures only.
    const QByteArray png = QByteArray::fromHex(
        "89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d4944415478da63f8ffff3f0005"
        "fe02fea7"
        "d6a4a40000000049454e44ae426082");
    ASSERT_TRUE(lctest::writeFile(path, png));
    std::string seenBody;
    setHttpReplyReader(eHttpApiCourseUpload, nullptr,
                       [&](const std::shared_ptr<_YnBase>& r, const std::string& body, int) {
                           seenBody = body;
                           r->text = QJsonDocument::fromJson(QByteArray::fromStdString(body))
                                         .object()["origin"]
                                         .toString()
                                         .toStdWString();
                           return 0;
                       });
    Seen seen;
    auto result = run(eHttpApiCourseUpload, path.toStdWString(), false, seen);
    setHttpReplyReader(eHttpApiCourseUpload, nullptr, nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->code, 0);
    const QJsonObject reply = QJsonDocument::fromJson(QByteArray::fromStdString(seenBody)).object();
    EXPECT_EQ(reply["field"].toString(), "file");
    EXPECT_EQ(reply["name"].toString(), "pic 1.png");
    EXPECT_EQ(reply["size"].toInt(), png.size());
    EXPECT_EQ(QString::fromStdWString(result->data->text), reply["origin"].toString());

    const QJsonObject request = lastRequestTo("/live/course/upload");
    EXPECT_TRUE(request["headers"].toObject()["content-type"].toString().startsWith("multipart/form-data"));
    EXPECT_FALSE(request["headers"].toObject()["cookie"].toString().isEmpty());

    // A file that is not there: the request fails before anything is sent.
    Seen missing;
    auto failed = run(eHttpApiCourseUpload, (dir.path() + "/gone.png").toStdWString(), false, missing);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->code, 12);
}

TEST_F(HttpMgrTest, SynchronousRequestRunsOnTheCaller)
{
    Seen seen;
    EXPECT_EQ(mgr().request(eHttpApiMemberView, L"id=10002", 0, false, false, seen.callback()), 0);
    ASSERT_EQ(seen.count(), 1u);
    EXPECT_EQ(seen.threads.front(), QThread::currentThreadId());
    EXPECT_EQ(std::dynamic_pointer_cast<_YnUserLogin>(seen.first()->data)->id, 10002);

    Seen failed;
    const QJsonObject fault{
        {"path", "/v2/live/set-course-rtmp"}, {"kind", "status"}, {"status", 404}, {"times", 100}};
    httptest::call(s_service->httpUrl() + "/_test/fault",
                   QJsonDocument(fault).toJson(QJsonDocument::Compact).constData());
    EXPECT_EQ(mgr().request(eHttpApiSetCourseRtmp, nullptr, 0, false, false, failed.callback()), 12);
    httptest::clearFaults(*s_service);
    ASSERT_EQ(failed.count(), 1u);
    EXPECT_EQ(failed.first()->code, 12);
    EXPECT_EQ(mgr().request(eHttpApiS, nullptr, 0, false, false, failed.callback()), 0)
        << "row 34 hears nothing";
    EXPECT_EQ(failed.count(), 1u);
}

// A worker keeps its reply object from one transfer to the next: replies
// of very different sizes in a row (synchronous requests from one thread go
// to the same idle worker) are each read whole, with nothing of the one
// before, and a 9 MB reply is not kept.
TEST_F(HttpMgrTest, RepliesInARowOnOneWorkerAreEachReadWhole)
{
    struct Step
    {
        const char* fault;  // nullptr: the normal reply
        const wchar_t* params;
        int code;
        int id;
    };
    const Step steps[] = {
        {nullptr, L"id=10001", 0, 10001}, {"huge", L"id=10002", 6, 0},      {nullptr, L"id=10003", 0, 10003},
        {"broken", L"id=10001", 12, 0},   {nullptr, L"id=10002", 0, 10002}, {"huge", L"id=10003", 6, 0},
        {"broken", L"id=10001", 12, 0},   {nullptr, L"id=10001", 0, 10001},
    };
    for (const Step& step : steps) {
        if (step.fault) httptest::armFault(*s_service, "/v2/member/view", step.fault);
        Seen seen;
        mgr().request(eHttpApiMemberView, step.params, 0, false, false, seen.callback());
        ASSERT_EQ(seen.count(), 1u) << (step.fault ? step.fault : "normal");
        EXPECT_EQ(seen.first()->code, step.code) << (step.fault ? step.fault : "normal");
        if (step.code == 0)
            EXPECT_EQ(std::dynamic_pointer_cast<_YnUserLogin>(seen.first()->data)->id, step.id);
    }
}

TEST_F(HttpMgrTest, ExchangeDumpHoldsEachRequestWithoutTheSession)
{
    CYnLogCfg& logCfg = CYnLogCfg::instance();
    logCfg.setLogTest(true);
    logCfg.openDataDump(L"dumper", 5);
    Seen session;
    run(eHttpApiSession, L"uid=10001", false, session);
    const std::wstring token = mgr().getToken();
    Seen view;
    run(eHttpApiMemberView, L"id=10003", false, view);
    logCfg.closeDataDump();
    logCfg.setLogTest(false);

    const QByteArray dump = lctest::readFile(QString::fromStdWString(logCfg.getDumpPath()));
    EXPECT_TRUE(dump.contains("/v2/member/view?id=10003")) << dump.toStdString();
    EXPECT_TRUE(dump.contains("\"username\":\"carol\"")) << "the reply body";
    EXPECT_TRUE(dump.contains("HTTP/1.1 200 OK")) << "the reply headers";
    ASSERT_FALSE(token.empty());
    EXPECT_FALSE(dump.contains(QString::fromStdWString(token).toUtf8())) << "the session token stays out";
}

TEST_F(HttpMgrTest, RequestWithoutCallbackIsStillSent)
{
    EXPECT_EQ(mgr().request(eHttpApiMemberView, L"id=10003", 0, true, true, nullptr), 0);
    EXPECT_EQ(lastRequestTo("/v2/member/view")["query"].toString(), "id=10003");
    httptest::spin(50);
}

TEST(HttpResultDelivery, UiResultsAfterShutdownAreDropped)
{
    CYnHttpResult result;
    Seen seen;
    result.postResult(eHttpApiMemberView, 0, nullptr, 0, false, seen.callback());
    EXPECT_EQ(seen.count(), 1u) << "worker-thread results are delivered at once";

    result.postResult(eHttpApiMemberView, 0, nullptr, 0, true, seen.callback());
    EXPECT_EQ(seen.count(), 1u) << "UI-thread results wait for the UI thread";
    ASSERT_TRUE(httptest::waitUntil([&] { return seen.count() == 2; }));

    result.setEnabled(false);
    result.postResult(eHttpApiMemberView, 0, nullptr, 0, true, seen.callback());
    httptest::spin(100);
    EXPECT_EQ(seen.count(), 2u);
}

TEST(HttpResultDelivery, SetCookieTokenExtraction)
{
    struct Case
    {
        std::string value;
        std::string token;
    };
    const Case cases[] = {
        {"__ynk__=abc123; Path=/; HttpOnly", "abc123"},
        {"__ynkn__=abc", "abc"},
        {"k=ab=cd; Path=/", "ab"},
        {"novalue; Path=/", ""},
        {"k=; Path=/", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CYnHttpResult::tokenOfSetCookie(c.value), c.token) << c.value;
}

// A worker that is performing a request is busy even though its queue is
// empty: the next request goes to an idle worker, so requests run side by
// side. A request made from a result callback stays on that worker when no
// other has less to do.
TEST_F(HttpMgrTest, RequestsSpreadOverIdleWorkersAndChainsStayOnTheirWorker)
{
    const size_t workers = mgr().queueLengths().size();
    if (workers < 2) GTEST_SKIP() << "one worker only";
    const int requests = static_cast<int>(std::min<size_t>(workers, 4));
    httptest::armFault(*s_service, "/v2/member/view", "slow", 400, requests);
    Seen seen;
    for (int i = 0; i < requests; ++i) {
        EXPECT_EQ(mgr().request(eHttpApiMemberView, L"id=10001", 0, false, true, seen.callback()), 0);
        // The earlier ones are under way (the service has them) before the next is made.
        ASSERT_TRUE(httptest::waitUntil(
            [&] { return httptest::requestsTo(*s_service, "/v2/member/view").size() == i + 1; }));
    }
    ASSERT_TRUE(httptest::waitUntil([&] { return seen.count() == size_t(requests); }));
    std::set<Qt::HANDLE> threads(seen.threads.begin(), seen.threads.end());
    EXPECT_EQ(size_t(requests), threads.size());

    // A chain of requests, each made by the previous one's callback.
    std::mutex lock;
    std::vector<Qt::HANDLE> chain;
    std::function<void(int)> next = [&](int left) {
        mgr().request(eHttpApiMemberView, L"id=10001", 0, false, true,
                      [&, left](const std::shared_ptr<_YnHttpResult>&) {
                          {
                              std::lock_guard<std::mutex> guard(lock);
                              chain.push_back(QThread::currentThreadId());
                          }
                          if (left > 1) next(left - 1);
                      });
    };
    next(6);
    ASSERT_TRUE(httptest::waitUntil([&] {
        std::lock_guard<std::mutex> guard(lock);
        return chain.size() == 6;
    }));
    EXPECT_EQ(1u, std::set<Qt::HANDLE>(chain.begin(), chain.end()).size());
}

// A request is in flight from the call that queues it until its transfer
// has ended, also while it waits behind busy workers; once none is, the
// service has had every one (a test that empties the service's request log
// waits for that first).
TEST_F(HttpMgrTest, RequestsAreInFlightUntilTheServiceHasThem)
{
    const int requests = static_cast<int>(mgr().queueLengths().size()) + 1;
    httptest::armFault(*s_service, "/v2/member/view", "slow", 1500, requests);
    EXPECT_EQ(mgr().inFlight(), 0u);
    Seen seen;
    for (int i = 0; i < requests; ++i)
        EXPECT_EQ(mgr().request(eHttpApiMemberView, L"id=10001", 0, true, true, seen.callback()), 0);
    EXPECT_EQ(mgr().inFlight(), size_t(requests)) << "each takes 1.5 s: none has ended yet";
    ASSERT_TRUE(lctest::waitHttpIdle());
    EXPECT_EQ(mgr().inFlight(), 0u);
    EXPECT_EQ(httptest::requestsTo(*s_service, "/v2/member/view").size(), requests);
    ASSERT_TRUE(httptest::waitUntil([&] { return seen.count() == size_t(requests); }));
}

// What a request is sent with is read when it is sent: a user agent, a
// session or an address changed between requests reaches the next request
// of every worker, and a change back is taken too.
TEST_F(HttpMgrTest, ChangedTextsAndAddressesReachTheNextRequestOfEveryWorker)
{
    const size_t workers = mgr().queueLengths().size();
    // One by one, so that the requests go round the workers.
    const auto sendRound = [&](std::vector<int>* codes) {
        for (size_t i = 0; i < workers * 2; ++i) {
            Seen seen;
            auto result = run(eHttpApiMemberView, L"id=10001", false, seen);
            codes->push_back(result ? result->code : -1);
        }
    };
    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool reachesService;
    };
    const std::wstring token = mgr().getToken();
    const Step steps[] = {
        {"first user agent", [] { mgr().setUserAgent(L"Agent/1"); }, true},
        {"second user agent", [] { mgr().setUserAgent(L"Agent/2"); }, true},
        {"a closed port", [] { mgr().urls().setLoopbackPort(1); }, false},
        {"the service again", [] { mgr().urls().setLoopbackPort(s_service->port()); }, true},
        {"another session", [] { mgr().setCookie(L"other0123"); }, true},
        {"the session again", [&] { mgr().setCookie(token); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        httptest::clearRequestLog(*s_service);
        std::vector<int> codes;
        sendRound(&codes);
        const QJsonArray sent = httptest::requestsTo(*s_service, "/v2/member/view");
        if (!step.reachesService) {
            EXPECT_TRUE(sent.isEmpty());
            for (int code : codes) EXPECT_EQ(code, 12);
            continue;
        }
        ASSERT_EQ(size_t(sent.size()), workers * 2);
        for (const auto& entry : sent) {
            const QJsonObject headers = entry.toObject()["headers"].toObject();
            EXPECT_EQ(headers["user-agent"].toString().toStdWString(),
                      std::wstring(L"Agent/") + (std::string(step.what) == "first user agent" ? L"1" : L"2"));
            EXPECT_EQ(headers["cookie"].toString().toStdWString(), mgr().getCookie());
        }
    }
    mgr().setUserAgent(QString(kUserAgent).toStdWString());
}

// A result callback on a worker's thread may make a synchronous request:
// it runs there and then, and the chain goes on.
TEST_F(HttpMgrTest, SynchronousRequestFromAResultCallback)
{
    Seen inner;
    std::atomic<int> innerReturned{-1};
    std::atomic<Qt::HANDLE> outerThread{nullptr};
    Seen outer;
    EXPECT_EQ(mgr().request(eHttpApiMemberView, L"id=10001", 0, false, true,
                            [&](const std::shared_ptr<_YnHttpResult>& r) {
                                outerThread = QThread::currentThreadId();
                                innerReturned = mgr().request(eHttpApiMemberView, L"id=10002", 0, false,
                                                              false, inner.callback());
                                outer.callback()(r);
                            }),
              0);
    ASSERT_TRUE(httptest::waitUntil([&] { return outer.count() == 1; }));
    EXPECT_EQ(innerReturned.load(), 0);
    ASSERT_EQ(inner.count(), 1u);
    EXPECT_EQ(inner.threads.front(), outerThread.load());
    EXPECT_EQ(std::dynamic_pointer_cast<_YnUserLogin>(inner.first()->data)->id, 10002);
}

// Last: stopping the workers is for good.
TEST_F(HttpMgrTest, ZStoppedWorkersDropQueuedRequestsAndQueuesStayBalanced)
{
    mgr().stopAll();
    Seen seen;
    const size_t workers = mgr().queueLengths().size();
    ASSERT_GE(workers, 1u);
    for (size_t i = 0; i < workers * 3 + 1; ++i)
        EXPECT_EQ(mgr().request(eHttpApiMemberView, L"id=10001", 0, false, true, seen.callback()), 0);
    // Each request went to a shortest queue.
    size_t low = SIZE_MAX, high = 0;
    for (size_t n : mgr().queueLengths()) {
        low = std::min(low, n);
        high = std::max(high, n);
    }
    EXPECT_LE(high - low, 1u);
    httptest::spin(200);
    EXPECT_EQ(seen.count(), 0u);
    EXPECT_TRUE(httptest::requestsTo(*s_service, "/v2/member/view").isEmpty());
}

}  // namespace

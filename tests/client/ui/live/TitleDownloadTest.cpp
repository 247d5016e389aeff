// The courseware popup against the stand-in service: the session cookie for
// the page's host only, the page's downloads through the opener (hidden
// first), refusals of local and foreign targets and of pages off the
// service, and the control bar loading it once per showing.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSignalSpy>
#include <QWebFrame>
#include <QWebPage>

#include "ServiceProcess.h"
#include "TitleTestKit.h"
#include "YnControlBarParts.h"
#include "YnLiveFormContrl.h"
#include "YnLiveFormContrlDownload.h"
#include "YnLiveWindowParts.h"
#include "YnWebSession.h"
#include "YnWebView.h"

using namespace titlekit;

namespace {

// The function-local static starts the service on the first call and keeps that one process for
// every test here. State posted to it by one test is therefore still there for the next.
lctest::ServiceProcess& service()
{
    static lctest::ServiceProcess s;
    return s;
}

// Makes the asynchronous request look synchronous by spinning a local event loop until the reply
// finishes. The body comes back whatever the HTTP status was, and the optional cookie receives the
// raw Set-Cookie header, empty if the reply has none.
QByteArray post(const QString& path, const QByteArray& body, QByteArray* cookie = nullptr)
{
    QNetworkAccessManager net;
    QNetworkRequest request(QUrl(service().httpUrl() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = net.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    if (cookie) *cookie = reply->rawHeader("Set-Cookie");
    const QByteArray out = reply->readAll();
    reply->deleteLater();
    return out;
}

// The session token of a user (the test service signs in by id).
QString tokenOf(int userId)
{
    QByteArray cookie;
    post(QStringLiteral("/v2/session?uid=%1").arg(userId), QByteArray(), &cookie);
    const int eq = cookie.indexOf('=');
    const int end = cookie.indexOf(';');
    // Takes what lies between the first '=' and the first ';'. For "n=abc; Path=/" eq is 1 and end
    // is 5, so mid(2, 3) gives "abc". Without '=' the result is empty, which callers can test for.
    return eq < 0 ? QString() : QString::fromUtf8(cookie.mid(eq + 1, end - eq - 1));
}

// The script runs to completion before this returns, so the effects of a click() can be checked on
// the next line. A result of undefined or null becomes an empty string.
QString js(CYnLiveFormContrlDownload& popup, const QString& script)
{
    return popup.ui()->webView->page()->mainFrame()->evaluateJavaScript(script).toString();
}

class LiveDownloadPopup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, while TearDown still runs.
        ASSERT_TRUE(service().isRunning()) << service().errorString().toStdString();
        setWebServiceHosts({QStringLiteral("127.0.0.1:%1").arg(service().port())});
        setWebSessionProvider([] { return CYnWebSessionInfo{true, QString()}; });
        // The opener is static and the lambda holds this fixture, so it must not outlive the test.
        CYnLiveFormContrlDownload::setOpener([this](const QUrl& url) {
            opened.push_back(url.toString().toStdString());
            return true;
        });
    }
    void TearDown() override
    {
        // Also drops an opener set by a test body, whose captured locals are already destroyed by
        // now.
        CYnLiveFormContrlDownload::setOpener(nullptr);
        setWebServiceHosts({});
        setWebSessionProvider(nullptr);
    }
    QString page(int course) const
    {
        return service().httpUrl() +
               QStringLiteral("/live/course/pc-down-courseware?course_id=%1").arg(course);
    }
    bool loadAndWait(CYnLiveFormContrlDownload& popup, const QString& url, const QString& token)
    {
        // The spy has to exist before loadPage so that no early signal is missed. Being new on
        // each call, it counts from zero when one popup loads several pages. Refused pages raise
        // signalShow as well, so true means only that a page ended within 15 seconds.
        QSignalSpy shown(&popup, &CYnLiveFormContrlDownload::signalShow);
        popup.loadPage(url, token);
        return pumpUntil([&] { return shown.count() > 0; }, 15000);
    }

    std::vector<std::string> opened;
};

}  // namespace

TEST_F(LiveDownloadPopup, TheAttendeesCookieReachesThePageAndDownloadsOpenThroughTheOpener)
{
    CYnLiveFormContrlDownload popup;
    EXPECT_EQ(QSize(360, 186), popup.size());
    const QString alice = tokenOf(10001);
    ASSERT_FALSE(alice.isEmpty());

    ASSERT_TRUE(loadAndWait(popup, page(3021), alice));
    // The page prints the user the service recognised, which proves that the token arrived with
    // the request.
    EXPECT_EQ(QStringLiteral("10001"), js(popup, "document.getElementById('user').textContent"));
    // The cookie is the jar's for that host only.
    QNetworkCookieJar* jar = popup.ui()->webView->page()->networkAccessManager()->cookieJar();
    EXPECT_EQ(1, jar->cookiesForUrl(QUrl(page(3021))).size());
    EXPECT_EQ(QByteArray("__ynkn__"), jar->cookiesForUrl(QUrl(page(3021))).at(0).name());
    EXPECT_TRUE(jar->cookiesForUrl(QUrl("http://example.com/live/course/x")).isEmpty());
    // The name localhost may reach the same machine, but for cookies it is a different host from
    // 127.0.0.1.
    EXPECT_TRUE(jar->cookiesForUrl(QUrl("http://localhost:1/live/course/x")).isEmpty());

    popup.show();
    // Replaces the fixture's opener to record whether the popup was still visible at the moment of
    // the call. That needs the popup shown first, otherwise "(hidden)" would prove nothing.
    CYnLiveFormContrlDownload::setOpener([&](const QUrl& url) {
        opened.push_back(url.toString().toStdString() + (popup.isVisible() ? " (shown)" : " (hidden)"));
        return true;
    });
    js(popup, "document.getElementById('file1').click()");
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ(service().httpUrl().toStdString() + "/live/course/courseware-file/3021/1 (hidden)", opened[0]);
    EXPECT_FALSE(popup.isVisible());
    // grab() renders a hidden widget too, so the popup need not be shown again.
    const QImage shot = popup.grab().toImage();
    EXPECT_EQ(QSize(360, 186), shot.size());
}

TEST_F(LiveDownloadPopup, WithoutAnAttendeesSessionThePageIsRefused)
{
    CYnLiveFormContrlDownload popup;
    // No session, and a session of somebody not in the course.
    const std::vector<std::pair<QString, QString>> cases = {{QString(), QStringLiteral("请先登录")},
                                                            {tokenOf(10004), QStringLiteral("没有权限")}};
    for (const auto& c : cases) {
        ASSERT_TRUE(loadAndWait(popup, page(3021), c.first));
        // The user element exists only on the granted page, so an empty answer means no list was
        // given out. The title then tells the two refusals apart.
        EXPECT_EQ(QString(), js(popup, "document.getElementById('user') ? 'listed' : ''"));
        EXPECT_EQ(c.second, js(popup, "document.title"));
    }
}

TEST_F(LiveDownloadPopup, HostileTargetsAndNamesAndPagesOffTheService)
{
    const std::string filesHook =
        R"({"courseId":3021,"files":["<img src=file:///etc/passwd>","&Quit %1%2%3"],"link":"file:///etc/passwd"})";
    // This changes the course in the shared service, so the plain file list is posted back further
    // down. A non-empty answer shows that the hook replied.
    ASSERT_NE(QByteArray(), post("/_test/live/courseware", QByteArray::fromStdString(filesHook)));
    CYnLiveFormContrlDownload popup;
    ASSERT_TRUE(loadAndWait(popup, page(3021), tokenOf(10001)));
    EXPECT_EQ(QStringLiteral("<img src=file:///etc/passwd>"),
              js(popup, "document.getElementById('file0').textContent"));
    // The name appears as text above, and no img element was created from it.
    EXPECT_EQ(QStringLiteral("0"), js(popup, "String(document.getElementsByTagName('img').length)"));

    // Local files, foreign hosts, other schemes: hidden, never opened.
    for (const QString& target :
         {QStringLiteral("file:///etc/passwd"), QStringLiteral("http://example.com/x.zip"),
          QStringLiteral("javascript:alert(1)"), QStringLiteral("/live/course/courseware-file/3021/0"),
          QStringLiteral("ftp://127.0.0.1/x")}) {
        SCOPED_TRACE(target.toStdString());
        // Each click hides the popup, so it is shown again for every target; otherwise the check
        // after the click would pass by itself.
        popup.show();
        popup.clickDownload(target);
        EXPECT_FALSE(popup.isVisible());
    }
    // The page's own first link carries the hostile target.
    popup.show();
    js(popup, "document.getElementById('file0').click()");
    EXPECT_FALSE(popup.isVisible());
    // Covers the five direct targets and the page's link together. The message is evaluated only
    // on failure, when the list has an element, so front() is valid.
    EXPECT_TRUE(opened.empty()) << opened.front();
    post("/_test/live/courseware", R"({"courseId":3021,"files":["a.pdf","b.zip"],"link":""})");

    // A page that is not the service's is not loaded at all.
    CYnLiveFormContrlDownload other;
    QSignalSpy shown(&other, &CYnLiveFormContrlDownload::signalShow);
    other.loadPage(QStringLiteral("file:///etc/passwd"), tokenOf(10001));
    other.loadPage(QStringLiteral("http://example.com/live/course/pc-down-courseware?course_id=3021"), "t");
    // The absence of a signal cannot be waited for, so events run for a fixed time before the
    // count is checked.
    pump(300);
    EXPECT_EQ(0, shown.count());
    EXPECT_TRUE(other.ui()->webView->url().isEmpty());
    // The token "t" passed with the foreign address must not have entered the jar either.
    EXPECT_TRUE(other.ui()
                    ->webView->page()
                    ->networkAccessManager()
                    ->cookieJar()
                    ->cookiesForUrl(QUrl("http://example.com/live/course/x"))
                    .isEmpty());
}

TEST_F(LiveDownloadPopup, TheControlBarLoadsOnlyWhileThePopupIsHidden)
{
    ynInstallLiveWindowParts();
    Window w;
    // The handle's address is empty by default, so it is set before the first hover asks for the
    // page.
    w.handle.coursewareUrl = page(3021).toStdWString();
    CYnLiveFormContrl* bar = w.form->ui()->controlBar;
    w.form->show();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(bar->buttonDownload(), &enter);
    auto* popup = dynamic_cast<CYnLiveFormContrlDownload*>(bar->downloadPopup());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(static_cast<QWidget*>(w.form), popup->parentWidget());
    // The spy is attached after the first hover, so it may have missed that load's start. The
    // checks below therefore compare with a baseline instead of an absolute count.
    QSignalSpy loads(popup->ui()->webView, &QWebView::loadStarted);
    // The first hover loads; the page's end shows the popup.
    ASSERT_TRUE(pumpUntil([&] { return popup->isVisible(); }, 15000));
    const int first = loads.count();
    // Two more hovers while the popup is visible must leave the count at the baseline.
    QCoreApplication::sendEvent(bar->buttonDownload(), &enter);
    QCoreApplication::sendEvent(bar->buttonDownload(), &enter);
    pump(300);
    EXPECT_EQ(first, loads.count());
    // Hidden again, the next hover loads afresh.
    popup->hide();
    QCoreApplication::sendEvent(bar->buttonDownload(), &enter);
    // Waits only for the load to start, not for the popup to appear again.
    EXPECT_TRUE(pumpUntil([&] { return loads.count() > first; }, 5000));
    ASSERT_NE(nullptr, bar->adsLabel());
    EXPECT_EQ(QSize(374, 42), bar->adsLabel()->widget()->size());
}

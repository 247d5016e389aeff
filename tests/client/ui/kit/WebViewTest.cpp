// The web view with its drag rectangle, and the web view form: loading,
// error and time-out pages, the script bridge "myGUIObject" and the session
// cookie, against pages of our resources and a loopback HTTP server.
#include <gtest/gtest.h>

#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

#include "KitTestUtil.h"
#include "YnImageWidgets.h"
#include "YnWebSession.h"
#include "YnWebView.h"
#include "YnWebViewForm.h"

using namespace kittest;

namespace {

// A loopback HTTP server that records request heads and answers every
// request with a small page after an optional delay.
class TinyHttp : public QObject
{
public:
    // Serves any number of connections from the test's own event loop. Each socket gets a heap
    // buffer of its own, because a request head may arrive in several pieces and the lambda is
    // called once per piece.
    TinyHttp()
    {
        // Port 0 lets the system pick a free port, so the real number must be read back through
        // port() or url() before a page can be requested.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                auto* buffer = new QByteArray;
                // Frees the buffer together with the connection. The socket is emitting this
                // signal itself, so it goes through deleteLater() rather than a direct delete.
                connect(s, &QTcpSocket::disconnected, s, [s, buffer] {
                    delete buffer;
                    s->deleteLater();
                });
                connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                    buffer->append(s->readAll());
                    // A blank line ends a request head. Until it has arrived, the pieces stay in
                    // the buffer and nothing is recorded or answered.
                    if (!buffer->contains("\r\n\r\n")) return;
                    heads << *buffer;
                    buffer->clear();
                    // With the socket as context object, the delayed answer is dropped if the
                    // client hangs up and the socket is deleted first.
                    QTimer::singleShot(delayMs, s, [this, s] { answer(s); });
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString& host, const QString& path) const
    {
        return QString("http://%1:%2%3").arg(host).arg(port()).arg(path);
    }

    QList<QByteArray> heads;
    int delayMs = 0;
    // The page reports through its title whether myGUIObject existed when it loaded: "bridge" or
    // "nobridge". Tests wait for one of these titles instead of looking into the page.
    QByteArray body =
        "<html><head><script>window.onload=function(){document.title="
        "(typeof myGUIObject==='undefined')?'nobridge':'bridge';};</script></head>"
        "<body>service page</body></html>";

private:
    // Content-Length is counted from body in bytes, so a test may replace body freely.
    // disconnectFromHost() sends what is still queued before it closes the connection.
    void answer(QTcpSocket* s)
    {
        s->write(
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
            "Content-Length: " +
            QByteArray::number(body.size()) + "\r\n\r\n" + body);
        s->disconnectFromHost();
    }
    QTcpServer m_server;
};

// Runs the script in the main frame and returns its value at once, so effects of bridge calls can
// be checked on the next line.
QVariant js(CYnWebViewForm* form, const QString& script)
{
    return form->webView()->page()->mainFrame()->evaluateJavaScript(script);
}

// The test pages set their titles from script, so a match shows that the script has run, not just
// that the document has arrived.
bool waitTitle(CYnWebViewForm* form, const QString& title)
{
    return waitFor([&] { return form->webView()->title() == title; }, 10000);
}

// The default time-out, the service hosts and the session provider are set through static or free
// functions and outlive a single form. TearDown therefore puts them back, so that one test does
// not change the next. The tests set a longer time-out before they create the form.
struct ShortTimeout : ::testing::Test
{
    void SetUp() override { CYnWebViewForm::setDefaultLoadTimeout(150); }
    void TearDown() override
    {
        CYnWebViewForm::setDefaultLoadTimeout(6000);
        setWebServiceHosts({});
        setWebSessionProvider(nullptr);
    }
};

}  // namespace

TEST(WebSession, CookieUrlKeepsSchemeAndHost)
{
    struct Case
    {
        QString url, cut;
    };
    const Case cases[] = {
        {"http://live.example.com:8080/vote/page?id=3", "http://live.example.com:8080"},
        {"https://example.com", "https://example.com"},
        {"file:///home/user/page.html", "file:///home"},
        {"host/path", "host"},
        {"plain", "plain"},
    };
    for (const Case& c : cases) EXPECT_EQ(webCookieUrl(c.url), c.cut) << c.url.toStdString();
    EXPECT_EQ(webSessionCookieName(true), "__ynkn__");
    EXPECT_EQ(webSessionCookieName(false), "__ynk__");
}

TEST(WebSession, OnlyOwnPagesAndServiceHostsGetTheBridge)
{
    // An entry without a port admits the host on other ports too, such as 444; an entry with a
    // port admits that port alone, so 8081 passes and 8082 does not. The blank entry must not
    // match URLs that have no host, such as about:blank.
    setWebServiceHosts({"api.example.com", "127.0.0.1:8081", " "});
    struct Case
    {
        QString url;
        bool allowed;
    };
    const Case cases[] = {
        {"qrc:/resources/html/chat.html", true},     {"http://api.example.com/x", true},
        {"https://API.example.com:444/x", true},     {"http://127.0.0.1:8081/page", true},
        {"http://127.0.0.1:8082/page", false},       {"http://evil.example.org/", false},
        {"http://api.example.com.evil.org/", false}, {"file:///etc/passwd", false},
        {"ftp://api.example.com/", false},           {"about:blank", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isWebBridgeAllowed(QUrl(c.url)), c.allowed) << c.url.toStdString();
    // This test has no fixture to reset the list, so it empties it here. The same step proves that
    // a host loses the bridge once it is off the list.
    setWebServiceHosts({});
    EXPECT_FALSE(isWebBridgeAllowed(QUrl("http://api.example.com/x")));
}

TEST(WebView, DragRectangleReportsCursorMovement)
{
    CYnWebView view;
    // The mouse helpers take screen positions, while the drag rectangle is in view coordinates.
    // With the view at (100, 100), screen point (110, 110) is view point (10, 10).
    view.setGeometry(100, 100, 300, 200);
    view.show();
    QList<QPoint> offsets;
    QObject::connect(&view, &CYnWebView::signalWebMove, [&](QPoint p) { offsets << p; });

    // Enabled but no rectangle: no drag.
    view.setDragEnabled(true);
    EXPECT_TRUE(view.hasMouseTracking());
    press(&view, QPoint(110, 110));
    dragTo(&view, QPoint(130, 130));
    release(&view, QPoint(130, 130));
    EXPECT_TRUE(offsets.isEmpty());

    // Covers view rows 0 to 39. A press at screen y 110 is row 10 and inside; one at y 160 is row
    // 60 and outside.
    view.setDragRect(0, 0, 300, 40);
    // The right button does not drag.
    sendMouse(&view, QEvent::MouseButtonPress, QPoint(110, 110), Qt::RightButton, Qt::RightButton);
    dragTo(&view, QPoint(120, 110));
    sendMouse(&view, QEvent::MouseButtonRelease, QPoint(120, 110), Qt::RightButton, Qt::NoButton);
    EXPECT_TRUE(offsets.isEmpty());
    // Below the rectangle: no drag.
    press(&view, QPoint(110, 160));
    dragTo(&view, QPoint(120, 170));
    release(&view, QPoint(120, 170));
    EXPECT_TRUE(offsets.isEmpty());

    // Each offset is the step from the previous cursor position, not from the press: (115, 112) to
    // (135, 142) gives (20, 30). The last point is at view row 42, below the rectangle, so the
    // press alone decides whether a drag starts.
    press(&view, QPoint(110, 110));
    dragTo(&view, QPoint(115, 112));
    dragTo(&view, QPoint(135, 142));
    EXPECT_EQ(offsets, QList<QPoint>({QPoint(5, 2), QPoint(20, 30)}));
    // Leaving ends the drag; coming back does not resume it.
    QEvent leave(QEvent::Leave);
    // sendEvent() delivers the event before it returns, so the drag state can be checked straight
    // away.
    QApplication::sendEvent(&view, &leave);
    EXPECT_FALSE(view.isDragging());
    dragTo(&view, QPoint(140, 150));
    EXPECT_EQ(offsets.size(), 2);
    release(&view, QPoint(140, 150));
}

// The form shows its loading page and runs its timer from construction, without any loadUrl()
// call. The time-out of 150 from the fixture then leads to the error page.
TEST_F(ShortTimeout, NoUrlShowsTheErrorPageAfterTheTimeOutAndRetryWaitsAgain)
{
    // Allocated on the heap because closing deletes the form; the guard turns null when that has
    // happened.
    auto* form = new CYnWebViewForm;
    QPointer<CYnWebViewForm> guard = form;
    EXPECT_TRUE(form->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_FALSE(form->webView()->settings()->testAttribute(QWebSettings::PluginsEnabled));
    EXPECT_TRUE(form->webView()->settings()->testAttribute(QWebSettings::JavascriptEnabled));
    // With this policy the page hands clicked links to the application as a signal instead of
    // following them itself.
    EXPECT_EQ(form->webView()->page()->linkDelegationPolicy(), QWebPage::DelegateAllLinks);
    EXPECT_EQ(form->currentPage(), CYnWebViewForm::PageLoading);
    EXPECT_TRUE(form->loadingAnimation()->isRunning());
    EXPECT_EQ(form->loadingAnimation()->frameCount(), 36);
    form->show();
    shot(form, "webviewform_loading");
    ASSERT_TRUE(waitFor([&] { return form->currentPage() == CYnWebViewForm::PageError; }, 2000));
    EXPECT_FALSE(form->loadingAnimation()->isRunning());
    EXPECT_FALSE(form->loadTimer()->isActive());
    shot(form, "webviewform_error");

    // Retry has to restart the timer as well as show the loading page. There is still no URL, so
    // the timer is what brings the error page back.
    form->retryButton()->click();
    EXPECT_EQ(form->currentPage(), CYnWebViewForm::PageLoading);
    EXPECT_TRUE(form->loadTimer()->isActive());
    EXPECT_TRUE(waitFor([&] { return form->currentPage() == CYnWebViewForm::PageError; }, 2000));

    form->returnButton()->click();  // closes and deletes the window
    // Deletion on close is posted to the event loop, so the guard is not yet null right after the
    // click.
    EXPECT_TRUE(waitFor([&] { return guard.isNull(); }, 2000));
}

// A qrc page may use the bridge without any service host being set. The longer time-out keeps the
// 150 of the fixture from interrupting the load.
TEST_F(ShortTimeout, OwnPageCallsEveryBridgeSlot)
{
    CYnWebViewForm::setDefaultLoadTimeout(5000);
    auto* form = new CYnWebViewForm;
    QPointer<CYnWebViewForm> guard = form;
    form->move(50, 50);
    form->show();
    form->loadUrl("qrc:/webtest/bridge.html", false);
    // The size and drag rectangle checked below come from calls the page makes through the bridge,
    // so they may be read after its "ready" title has appeared.
    ASSERT_TRUE(waitTitle(form, "ready"));
    EXPECT_TRUE(form->isBridgeAttached());
    EXPECT_EQ(form->currentPage(), CYnWebViewForm::PageWeb);
    EXPECT_FALSE(form->loadTimer()->isActive());
    EXPECT_EQ(form->size(), QSize(420, 300));     // setWebSize
    EXPECT_TRUE(form->webView()->dragEnabled());  // setWebDragRect
    EXPECT_EQ(form->webView()->dragRect(), QRect(0, 0, 420, 40));
    shot(form, "webviewform_page");

    // The drag rectangle moves the window.
    const QPoint origin = form->pos();
    // View point (20, 20) lies inside the 420 x 40 drag rectangle. It is mapped to the screen
    // because the mouse helpers expect screen positions.
    const QPoint grab = form->webView()->mapToGlobal(QPoint(20, 20));
    press(form->webView(), grab);
    dragTo(form->webView(), grab + QPoint(30, 15));
    release(form->webView(), grab + QPoint(30, 15));
    EXPECT_EQ(form->pos(), origin + QPoint(30, 15));

    // The error page is put in front first, so that a page change is visible: false leaves it
    // there, true replaces it with the web page.
    form->setPage(CYnWebViewForm::PageError);
    js(form, "myGUIObject.setWebVisible(false)");
    EXPECT_EQ(form->currentPage(), CYnWebViewForm::PageError);
    js(form, "myGUIObject.setWebVisible(true)");
    EXPECT_EQ(form->currentPage(), CYnWebViewForm::PageWeb);

    // A widget's size is clamped to its minimum and maximum. The limits are lifted so that the
    // page can get exactly 360 x 250, smaller than the 420 x 300 it set before.
    form->setMinimumSize(0, 0);
    form->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    js(form, "myGUIObject.setWebRect(30, 40, 360, 250)");
    EXPECT_EQ(form->geometry(), QRect(30, 40, 360, 250));

    form->setPage(CYnWebViewForm::PageError);
    js(form, "myGUIObject.showWebCenter()");
    EXPECT_EQ(form->currentPage(), CYnWebViewForm::PageWeb);
    EXPECT_EQ(form->geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());

    // A reload offers the bridge to the new page again.
    js(form, "document.title = 'stale'");
    // The title was overwritten with 'stale' just before. Otherwise the wait below would succeed
    // at once on the title left by the first load.
    form->reload();
    ASSERT_TRUE(waitTitle(form, "ready"));
    // A new document starts with a fresh script window object, so objects added to the old one are
    // gone and the form has to add the bridge on every load.
    EXPECT_EQ(js(form, "typeof myGUIObject").toString(), "object");

    // The form closes and deletes itself as a result of this script call, so from here on it may
    // be looked at through the guard alone.
    js(form, "myGUIObject.closeWebForm()");
    EXPECT_TRUE(waitFor([&] { return guard.isNull(); }, 2000));
}

namespace {
// A Qt message handler is a plain function and cannot capture, so the recorded lines are kept at
// namespace level.
QStringList g_debugLines;
void recordDebug(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Keeps debug lines and drops every other message; nothing is passed on to the previous
    // handler while this one is installed.
    if (type == QtDebugMsg) g_debugLines << text;
}
}  // namespace

// The time-out is raised to 5000 so that the error page comes from the failed load and not from
// the short timer of the fixture.
TEST_F(ShortTimeout, FailedLoadShowsTheErrorPage)
{
    CYnWebViewForm::setDefaultLoadTimeout(5000);
    CYnWebViewForm form;
    // The form lives on the stack, so closing it must not delete it.
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    // The spy has to be connected before loadUrl(), or an early loadFinished would be missed.
    QSignalSpy finished(form.webView(), &QWebView::loadFinished);
    // A finished load leaves no raw debug line on the terminal.
    g_debugLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordDebug);
    form.loadUrl("qrc:/webtest/missing.html", false);
    const bool loaded = waitFor([&] { return finished.count() > 0; }, 10000);
    // Restored before the first assertion that can leave the test; otherwise later tests would run
    // with the recording handler.
    qInstallMessageHandler(previous);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_EQ(form.currentPage(), CYnWebViewForm::PageError);
    EXPECT_TRUE(g_debugLines.isEmpty()) << g_debugLines.join('\n').toStdString();
}

TEST_F(ShortTimeout, ServicePageGetsTheCookieAndTheBridgeOthersGetNeither)
{
    TinyHttp http;
    // The port is chosen at run time, so the host entry is built from the running server and names
    // that port exactly.
    setWebServiceHosts({QString("127.0.0.1:%1").arg(http.port())});
    setWebSessionProvider([] { return CYnWebSessionInfo{true, "tok123"}; });
    CYnWebViewForm::setDefaultLoadTimeout(5000);

    CYnWebViewForm form;
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    // Both forms pass true here and ask the same server, so the host name alone decides who gets
    // the cookie and the bridge.
    form.loadUrl(http.url("127.0.0.1", "/vote/page?id=3"), true);
    ASSERT_TRUE(waitTitle(&form, "bridge"));
    ASSERT_EQ(http.heads.size(), 1);
    EXPECT_TRUE(http.heads[0].contains("Cookie: __ynkn__=tok123")) << http.heads[0].toStdString();
    EXPECT_TRUE(form.isBridgeAttached());

    // Another host (the same server under another name) is not the service.
    CYnWebViewForm other;
    other.setAttribute(Qt::WA_DeleteOnClose, false);
    other.loadUrl(http.url("localhost", "/elsewhere"), true);
    ASSERT_TRUE(waitTitle(&other, "nobridge"));
    ASSERT_EQ(http.heads.size(), 2);
    // "__ynk" begins both cookie names, __ynkn__ and __ynk__, so this rules out either of them.
    EXPECT_FALSE(http.heads[1].contains("__ynk")) << http.heads[1].toStdString();
    EXPECT_FALSE(other.isBridgeAttached());
}

// The server answers after 600 while the form gives up after 150, so the error page comes first.
// The time-out must not cancel the load, or the second wait would never see the web page.
TEST_F(ShortTimeout, LatePageStillReplacesTheErrorPage)
{
    TinyHttp http;
    http.delayMs = 600;
    CYnWebViewForm form;
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.loadUrl(http.url("127.0.0.1", "/slow"), false);
    ASSERT_TRUE(waitFor([&] { return form.currentPage() == CYnWebViewForm::PageError; }, 2000));
    ASSERT_TRUE(waitFor([&] { return form.currentPage() == CYnWebViewForm::PageWeb; }, 10000));
    EXPECT_FALSE(form.isBridgeAttached());  // no service hosts configured
}

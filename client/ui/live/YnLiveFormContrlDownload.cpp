/*
 * Shows a web page in a small frameless popup and opens the downloads that the page asks for.
 * loadPage checks the address, stores the token as a cookie and starts the load; loadFinished then
 * emits signalShow, and the handler given to setShowHandler places and shows the window. Page
 * script reaches clickDownload through the object added in onWindowObjectCleared. Two timers and
 * the enter, leave and deactivate events decide when the popup hides.
 */
#include "YnLiveFormContrlDownload.h"

#include <YnLog.h>

#include <QCursor>
#include <QEvent>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

#include "YnHashImage.h"
#include "YnOpener.h"
#include "YnUiUtils.h"
#include "YnWebSession.h"
#include "YnWebView.h"

namespace {

const char* const kLogFile = "ui\\live\\YnLiveFormContrlDownload";
const int kHideMs = 1000;

// One opener is shared by all popups and lives as long as the program. While it is empty,
// clickDownload uses ynOpenUrl.
std::function<bool(const QUrl&)>& opener()
{
    static std::function<bool(const QUrl&)> o;
    return o;
}

bool isHttp(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace

void CYnLiveFormContrlDownloadUi::setupUi(CYNWidget* popup)
{
    popup->setFixedSize(360, 186);
    auto* box = new QVBoxLayout(popup);
    box->setSpacing(0);
    box->setContentsMargins(0, 0, 0, 0);
    auto* main = new QWidget(popup);
    main->setObjectName(QStringLiteral("download_widgetMain"));
    box->addWidget(main);
    auto* inner = new QVBoxLayout(main);
    inner->setSpacing(0);
    inner->setContentsMargins(0, 0, 0, 0);
    webView = new CYnWebView;
    webView->setParent(main);
    inner->addWidget(webView);
    QWebFrame* frame = webView->page()->mainFrame();
    // The popup has a fixed size, so scroll bars would only take room from the page.
    frame->setScrollBarPolicy(Qt::Horizontal, Qt::ScrollBarAlwaysOff);
    frame->setScrollBarPolicy(Qt::Vertical, Qt::ScrollBarAlwaysOff);
    // The page's links go nowhere; downloads come only through clickDownload.
    webView->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    QWebSettings* s = webView->settings();
    s->setAttribute(QWebSettings::JavascriptEnabled, true);
    s->setAttribute(QWebSettings::PluginsEnabled, false);
    s->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
    // The popup is the parent of both timers and so deletes them.
    hoverTimer = new QTimer(popup);
    leaveTimer = new QTimer(popup);
}

CYnLiveFormContrlDownload::CYnLiveFormContrlDownload(QWidget* parent)
    : CYNWidget(parent), m_ui(new CYnLiveFormContrlDownloadUi)
{
    setObjectName(QStringLiteral("CYnLiveFormContrlDownload"));
    m_ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::Tool | Qt::FramelessWindowHint);
    setBackgroundImage(CYnHashImage::pixmap(QStringLiteral(":/resources/images/shadow.png")),
                       QMargins(0, 0, 0, 0));
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/formdownload.css")));
    installEventFilter(this);
    // The signal comes each time a page gets a new script window object, which drops objects added
    // earlier, so the bridge has to be added again for each load.
    connect(m_ui->webView->page()->mainFrame(), &QWebFrame::javaScriptWindowObjectCleared, this,
            &CYnLiveFormContrlDownload::onWindowObjectCleared);
    connect(m_ui->webView, &QWebView::loadFinished, this,
            [this](bool) { Q_EMIT signalShow(width(), height()); });
    connect(this, &CYnLiveFormContrlDownload::signalShow, this, [this](int w, int h) {
        if (m_onSized) m_onSized(w, h);
    });
    // Both timers repeat by default. The hover timer uses this to check the pointer once a second;
    // the leave timer is stopped in its own handler.
    m_ui->hoverTimer->setInterval(kHideMs);
    connect(m_ui->hoverTimer, &QTimer::timeout, this, &CYnLiveFormContrlDownload::onHoverTimeout);
    m_ui->leaveTimer->setInterval(kHideMs);
    connect(m_ui->leaveTimer, &QTimer::timeout, this, &CYnLiveFormContrlDownload::onLeaveTimeout);
}

CYnLiveFormContrlDownload::~CYnLiveFormContrlDownload()
{
    // The web view is a child and outlives this destructor body. Cutting its connections first
    // keeps a late signal from reaching a handler that uses the deleted m_ui.
    disconnect(m_ui->webView->page()->mainFrame(), nullptr, this, nullptr);
    disconnect(m_ui->webView, nullptr, this, nullptr);
    delete m_ui;
}

void CYnLiveFormContrlDownload::setOpener(std::function<bool(const QUrl&)> o)
{
    opener() = std::move(o);
}

void CYnLiveFormContrlDownload::load(const std::wstring& url, const std::wstring& token)
{
    loadPage(QString::fromStdWString(url), QString::fromStdWString(token));
}

void CYnLiveFormContrlDownload::setShowHandler(std::function<void(int, int)> onSized)
{
    m_onSized = std::move(onSized);
}

void CYnLiveFormContrlDownload::loadPage(const QString& url, const QString& token)
{
    // A countdown left from the last showing could otherwise hide the popup just after the new
    // page appears.
    m_ui->hoverTimer->stop();
    m_ui->leaveTimer->stop();
    const QUrl page(url);
    // Tested before the cookie is made, so an address that fails gets neither the token nor a
    // load.
    if (!isWebServiceUrl(page)) {
        YNLOG_WARN(kLogFile) << "the courseware page is not a page of the class service: not loaded";
        return;
    }
    // The cookie is scoped to the page's own host and path by the jar; its
    // value is the token as text (UTF-8).
    QNetworkCookie cookie(webSessionCookieName(webSessionInfo().isTest).toUtf8(), token.toUtf8());
    QNetworkAccessManager* manager = m_ui->webView->page()->networkAccessManager();
    QNetworkCookieJar* jar = manager->cookieJar();
    if (!jar) {
        jar = new QNetworkCookieJar(manager);
        manager->setCookieJar(jar);
    }
    // The cookie must be in the jar before load, or the first request would go out without the
    // token.
    jar->setCookiesFromUrl({cookie}, page);
    m_ui->webView->load(page);
}

void CYnLiveFormContrlDownload::startHideTimer()
{
    // Starting a running timer begins the full second again.
    m_ui->leaveTimer->start(kHideMs);
}

void CYnLiveFormContrlDownload::onWindowObjectCleared()
{
    QWebFrame* frame = m_ui->webView->page()->mainFrame();
    QUrl url = frame->url();
    // Early in a load the frame may have no address yet, so the requested one is tested instead.
    if (url.isEmpty()) url = frame->requestedUrl();
    if (!isWebBridgeAllowed(url)) {
        YNLOG_WARN(kLogFile) << "no script bridge for a page that is not a page of the class service";
        return;
    }
    // Page script sees this popup as myGUIObject and can call its public slots, so a slot added to
    // the class becomes reachable from the page too.
    frame->addToJavaScriptWindowObject(QStringLiteral("myGUIObject"), this);
}

void CYnLiveFormContrlDownload::clickDownload(QString strUrl)
{
    // Hidden first, so the popup closes even when the address is refused below.
    hide();
    // Strict mode makes a malformed address invalid instead of repairing it, so the tests below
    // judge the text as the page gave it, apart from outer spaces.
    const QUrl url(strUrl.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || !isHttp(url) || !isWebServiceUrl(url)) {
        YNLOG_WARN(kLogFile)
            << "a download address that is not an http(s) address of the class service was refused";
        return;
    }
    if (opener())
        opener()(url);
    else
        ynOpenUrl(url);
}

bool CYnLiveFormContrlDownload::pointerInside() const
{
    // The popup is a top-level window, so its geometry is in screen coordinates like the cursor
    // position.
    return geometry().contains(QCursor::pos());
}

void CYnLiveFormContrlDownload::onHoverTimeout()
{
    // Returning without a stop keeps the timer running, so the popup also closes when the pointer
    // has gone without a leave event.
    if (pointerInside()) return;
    m_ui->hoverTimer->stop();
    hide();
}

void CYnLiveFormContrlDownload::onLeaveTimeout()
{
    // Makes the repeating timer act once. If the pointer is inside by now, the popup stays.
    m_ui->leaveTimer->stop();
    if (!pointerInside()) hide();
}

void CYnLiveFormContrlDownload::enterEvent(QEvent* ev)
{
    // Entering the popup cancels the countdown begun by startHideTimer and changes over to the
    // regular pointer check.
    m_ui->hoverTimer->start(kHideMs);
    m_ui->leaveTimer->stop();
    CYNWidget::enterEvent(ev);
}

void CYnLiveFormContrlDownload::leaveEvent(QEvent* ev)
{
    CYNWidget::leaveEvent(ev);
    // A leave event can come while the pointer is still within the frame. The popup then stays,
    // and the running hover timer goes on checking.
    if (pointerInside()) return;
    m_ui->hoverTimer->stop();
    m_ui->leaveTimer->stop();
    hide();
}

bool CYnLiveFormContrlDownload::eventFilter(QObject* watched, QEvent* ev)
{
    // The popup filters its own events to close when another window becomes active. Both timers
    // stop, as nothing is left to hide.
    if (watched == this && ev->type() == QEvent::WindowDeactivate) {
        m_ui->hoverTimer->stop();
        m_ui->leaveTimer->stop();
        hide();
        return true;
    }
    return CYNWidget::eventFilter(watched, ev);
}

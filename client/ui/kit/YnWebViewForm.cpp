/*
 * Builds a three-page stack (loading, web view, error) and switches it according to the load's
 * progress. setPage() is the central switch: it changes the visible page and keeps the animation
 * and the load timer in step with it. The timer, a failed load, the buttons and the public slots
 * all act through it or close the form. For each new document the script bridge is granted or
 * withheld by its address, and the session cookie is placed in the cookie jar before the request
 * starts.
 */
#include "YnWebViewForm.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

#include "YnImageWidgets.h"
#include "YnLabel.h"
#include "YnUiUtils.h"
#include "YnWebSession.h"
#include "YnWebView.h"

namespace {
// Copied into each form's timer when the form is constructed, so a change does not reach existing
// forms.
int g_defaultLoadTimeout = 6000;
}

void CYnWebViewForm::setDefaultLoadTimeout(int ms)
{
    // Zero and negative values are ignored, since a zero interval would show the error page almost
    // at once.
    if (ms > 0) g_defaultLoadTimeout = ms;
}

int CYnWebViewForm::defaultLoadTimeout()
{
    return g_defaultLoadTimeout;
}

CYnWebViewForm::CYnWebViewForm(QWidget* parent) : CYnPopupBase(parent, false, false)
{
    // Closing the form deletes it, so it must be created with new, and a pointer kept by an owner
    // is dangling after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    setStyleSheet(readTextFile(":/resources/styles/common.css"));
    resize(500, 500);

    auto* outer = new QVBoxLayoutE(this);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName("WebViewStack");
    outer->addWidget(m_stack);

    // Loading page.
    auto* loadingPage = new QWidget;
    loadingPage->resize(500, 500);
    auto* loadingRow = new QHBoxLayout(loadingPage);
    auto* loadingColumn = new QVBoxLayout;
    loadingRow->addStretch();
    loadingRow->addLayout(loadingColumn);
    loadingRow->addStretch();
    loadingColumn->addStretch();
    m_loading = new CYnPolymorphicImage;
    m_loading->setFixedSize(40, 40);
    // The frames are 00000.png to 00035.png; the number is padded to five digits, so i = 7 gives
    // 00007.png.
    for (int i = 0; i < 36; ++i)
        m_loading->addFrame(QPixmap(QString::asprintf(":/resources/images/common/webView/%05d.png", i)));
    loadingColumn->addWidget(m_loading, 0, Qt::AlignHCenter);
    loadingColumn->addSpacing(30);
    m_loadingText = new CYnLabel(loadingPage);
    m_loadingText->setObjectName("webViewLoadingText");
    m_loadingText->setAlignment(Qt::AlignCenter);
    m_loadingText->setText(tr("加载中"));
    loadingColumn->addWidget(m_loadingText, 0, Qt::AlignHCenter);
    loadingColumn->addStretch();
    // The order of the three addWidget() calls on the stack gives the indexes 0, 1 and 2, which
    // must equal the Page values because setPage() uses them as indexes. The stack also becomes
    // the owner of each page.
    m_stack->addWidget(loadingPage);

    // The page itself. Plug-ins stay off: a service page has no need to run
    // native code.
    m_webView = new CYnWebView;
    m_webView->setObjectName("WebViewWidget");
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    QWebFrame* frame = m_webView->page()->mainFrame();
    frame->setScrollBarPolicy(Qt::Vertical, Qt::ScrollBarAlwaysOff);
    frame->setScrollBarPolicy(Qt::Horizontal, Qt::ScrollBarAlwaysOff);
    // A clicked link does not navigate by itself; the view emits linkClicked instead, which an
    // owner can connect to through webView().
    m_webView->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    m_webView->settings()->setAttribute(QWebSettings::JavascriptEnabled, true);
    m_webView->settings()->setAttribute(QWebSettings::PluginsEnabled, false);
    m_stack->addWidget(m_webView);

    // Error page.
    auto* errorPage = new QWidget;
    errorPage->resize(500, 500);
    auto* errorRow = new QHBoxLayout(errorPage);
    auto* errorColumn = new QVBoxLayout;
    errorRow->addStretch();
    errorRow->addLayout(errorColumn);
    errorRow->addStretch();
    errorColumn->addStretch();
    auto* iconRow = new QHBoxLayout;
    iconRow->addSpacing(80);
    m_errorIcon = new CYnLabel(errorPage);
    m_errorIcon->setObjectName("webViewErrorIcon");
    m_errorIcon->setFixedSize(139, 123);
    iconRow->addWidget(m_errorIcon);
    errorColumn->addLayout(iconRow);
    errorColumn->addSpacing(12);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    m_retryButton = new CYnPushButton(errorPage);
    m_retryButton->setObjectName("webViewErrorRetry");
    m_retryButton->setFixedSize(100, 30);
    m_retryButton->setText(tr("继续加载"));
    buttonRow->addWidget(m_retryButton);
    buttonRow->addSpacing(10);
    m_returnButton = new CYnPushButton(errorPage);
    m_returnButton->setObjectName("webViewErrorReturn");
    m_returnButton->setFixedSize(100, 30);
    m_returnButton->setText(tr("返回"));
    buttonRow->addWidget(m_returnButton);
    buttonRow->addStretch();
    errorColumn->addLayout(buttonRow);
    errorColumn->addStretch();
    m_errorText = new CYnLabel(m_errorIcon);
    m_errorText->setObjectName("webViewErrorText");
    m_errorText->setFixedSize(82, 60);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setText(tr("加载失败"));
    m_stack->addWidget(errorPage);

    m_loadTimer = new QTimer(this);
    m_loadTimer->setInterval(g_defaultLoadTimeout);
    // Although the timer repeats, it fires once per wait, because the switch to the error page
    // stops it.
    m_loadTimer->setSingleShot(false);

    connect(frame, &QWebFrame::javaScriptWindowObjectCleared, this,
            &CYnWebViewForm::onJavaScriptWindowObjectCleared);
    connect(m_webView, &QWebView::loadFinished, this, &CYnWebViewForm::onLoadFinished);
    // A time-out changes the page but does not abort the request, so a load that succeeds later
    // can still bring up the web page.
    connect(m_loadTimer, &QTimer::timeout, this, [this]() { setPage(PageError); });
    connect(m_retryButton, &QPushButton::clicked, this, [this]() { setPage(PageLoading); });
    connect(m_returnButton, &QPushButton::clicked, this, &CYnWebViewForm::closeWebForm);
    connect(m_webView, &CYnWebView::signalWebMove, this,
            [this](QPoint offset) { setGeometry(geometry().translated(offset)); });
    // With an icon 139 wide and a text 82 wide, the text lands at x = 57, flush with the icon's
    // right edge.
    connect(m_errorIcon, &CYnLabel::signalResize, this, [this](QResizeEvent*) {
        // The text is the icon's child, so its corner is in the icon's own
        // coordinates.
        m_errorText->move(m_errorIcon->width() - m_errorText->width(), 0);
    });

    // This must come after the stack, the animation and the timer exist, since setPage() uses all
    // three. The load time is therefore counted from construction, not from loadUrl().
    setPage(PageLoading);
    setHideOnLeave(false);
    setHideOnDeactivate(false);
}

CYnWebViewForm::~CYnWebViewForm()
{
    // The child objects are still alive here; the base class destructors delete them after this
    // body.
    m_loadTimer->stop();
    m_loading->stop();
    // A page still loading reports its end (and clears its window object)
    // while the view goes, after this form's own part is gone: nothing may
    // reach it then.
    disconnect(m_webView->page()->mainFrame(), nullptr, this, nullptr);
    disconnect(m_webView, nullptr, this, nullptr);
}

void CYnWebViewForm::setLoadTimeout(int ms)
{
    // If the timer is running, the new interval starts counting from now.
    if (ms > 0) m_loadTimer->setInterval(ms);
}

void CYnWebViewForm::loadUrl(const QString& url, bool withCookie)
{
    // The cookie has to be in the jar before load(), or the first request would go out without it.
    if (withCookie) setSessionCookie(url);
    m_webView->load(QUrl(url));
}

void CYnWebViewForm::setSessionCookie(const QString& url)
{
    // The session token is a credential: it goes only to the class service.
    if (!isWebServiceUrl(QUrl(url))) {
        qWarning() << "CYnWebViewForm: no session cookie for a page outside the service hosts";
        return;
    }
    const CYnWebSessionInfo session = webSessionInfo();
    QNetworkCookie cookie(webSessionCookieName(session.isTest).toUtf8(), session.token.toUtf8());
    QNetworkAccessManager* nam = m_webView->page()->networkAccessManager();
    QNetworkCookieJar* jar = nam->cookieJar();
    if (!jar) {
        jar = new QNetworkCookieJar;
        // The manager takes ownership of the jar, so it needs no parent.
        nam->setCookieJar(jar);
    }
    // The cookie has no domain or path of its own, so the jar derives both from this address. Cut
    // to scheme and host, it yields the path "/", and the cookie goes to every page of the host;
    // the full address of a page /a/b would limit it to /a/.
    jar->setCookiesFromUrl({cookie}, QUrl(webCookieUrl(url)));
}

void CYnWebViewForm::reload()
{
    m_webView->reload();
}

void CYnWebViewForm::setShowPageOnLoad(bool on)
{
    m_showPageOnLoad = on;
}

void CYnWebViewForm::evaluateJavaScript(const QString& script)
{
    // Runs in the main frame of the current document; the script's result is dropped.
    m_webView->page()->mainFrame()->evaluateJavaScript(script);
}

// Entering the loading page again restarts the full wait. Values outside Page are ignored and
// leave everything as it was.
void CYnWebViewForm::setPage(int page)
{
    switch (page) {
        case PageLoading:
            m_loading->start();
            m_stack->setCurrentIndex(PageLoading);
            m_loadTimer->start();
            break;
        case PageWeb:
        case PageError:
            m_loading->stop();
            m_stack->setCurrentIndex(page);
            m_loadTimer->stop();
            break;
        default:
            break;
    }
}

int CYnWebViewForm::currentPage() const
{
    return m_stack->currentIndex();
}

// Each new document starts with a fresh window object, so the bridge has to be decided and added
// again every time. Through it the page's scripts can call this form's public slots, so renaming
// or adding one changes what pages can use.
void CYnWebViewForm::onJavaScriptWindowObjectCleared()
{
    QWebFrame* frame = m_webView->page()->mainFrame();
    QUrl url = frame->url();
    // The frame may not have an address yet at this point; the requested one then decides.
    if (url.isEmpty()) url = frame->requestedUrl();
    m_bridgeAttached = isWebBridgeAllowed(url);
    if (m_bridgeAttached)
        frame->addToJavaScriptWindowObject("myGUIObject", this, QWebFrame::QtOwnership);
    else
        qWarning() << "CYnWebViewForm: no script bridge for" << url.toString(QUrl::RemoveQuery);
}

void CYnWebViewForm::onLoadFinished(bool ok)
{
    setPage(ok && m_showPageOnLoad ? PageWeb : PageError);
}

void CYnWebViewForm::setWebVisible(bool isShow)
{
    // Passing false does nothing; it does not return to the loading page.
    if (isShow) setPage(PageWeb);
}

void CYnWebViewForm::closeWebForm()
{
    // Because of WA_DeleteOnClose this also ends the form's life. Qt defers the deletion to the
    // event loop, so a call coming from the page's script can still return.
    close();
}

void CYnWebViewForm::setWebSize(int width, int height)
{
    // This fixes minimum and maximum size alike, so a later setWebRect() can move the form but not
    // resize it.
    setFixedSize(width, height);
}

void CYnWebViewForm::showWebCenter()
{
    showCenter();
    // Shows the web view without waiting for the load to finish, and stops the load timer with it.
    setWebVisible(true);
}

void CYnWebViewForm::setWebDragRect(int left, int top, int width, int height)
{
    // The rectangle is in the view's coordinates. A width or height of 0 leaves dragging enabled
    // but matches no press.
    m_webView->setDragEnabled(true);
    m_webView->setDragRect(left, top, width, height);
}

void CYnWebViewForm::setWebRect(int left, int top, int width, int height)
{
    setGeometry(left, top, width, height);
}

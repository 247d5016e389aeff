/*
 * Shows a web page in a small window of its own that stays open while the mouse is on it. Each
 * showing starts in showAt, which sets the session cookie, starts the load and turns the stack to
 * the loading animation; onLoadFinished later turns the stack to the web view. The card hides
 * itself on its close button, when the mouse leaves it, or when the hide timer runs out with the
 * mouse outside. A lost focus is only signalled, and the owner decides what to do. m_mouseInside
 * ties the mouse events to the timer and to that signal.
 */
#include "YnLiveFormStageCeremony.h"

#include <YnLog.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

#include "YnUiUtils.h"
#include "YnWebSession.h"
#include "YnWebView.h"

namespace {

const char* const kLogFile = "ui\\live\\YnLiveFormStageCeremony";

}  // namespace

// Builds the whole tree under card. Each widget, layout and movie gets a parent here, so the
// card's destruction frees them and nothing is deleted by hand.
void CYnLiveFormStageCeremonyUi::setupUi(QWidget* card)
{
    // The header takes 47 of the 296 pixels and the stretch of 1 gives widgetBottom the rest, at
    // most 249.
    card->setFixedSize(350, 296);
    auto* outer = new QVBoxLayout(card);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);

    widgetMain = new QWidget(card);
    widgetMain->setObjectName(QStringLiteral("ceremony_widgetMain"));
    outer->addWidget(widgetMain);
    auto* main = new QVBoxLayout(widgetMain);
    main->setSpacing(0);
    main->setContentsMargins(0, 0, 0, 0);

    widgetHeader = new QWidget(widgetMain);
    widgetHeader->setObjectName(QStringLiteral("ceremony_widgetHeader"));
    widgetHeader->setAttribute(Qt::WA_StyledBackground, true);
    widgetHeader->setFixedHeight(47);
    auto* header = new QHBoxLayout(widgetHeader);
    header->setSpacing(0);
    header->setContentsMargins(15, 7, 0, 0);
    labelTitle = new QLabel(QStringLiteral("爱我，就帮我拿第一"), widgetHeader);
    labelTitle->setObjectName(QStringLiteral("ceremony_labelTitle"));
    header->addWidget(labelTitle);
    header->addItem(new QSpacerItem(20, 40, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonClose = new QPushButton(widgetHeader);
    buttonClose->setObjectName(QStringLiteral("ceremony_buttonClose"));
    buttonClose->setToolTip(tr("close"));
    buttonClose->setFocusPolicy(Qt::NoFocus);
    header->addWidget(buttonClose);
    main->addWidget(widgetHeader);

    widgetBottom = new QWidget(widgetMain);
    widgetBottom->setObjectName(QStringLiteral("ceremony_widgetBottom"));
    widgetBottom->setAttribute(Qt::WA_StyledBackground, true);
    auto* bottom = new QVBoxLayout(widgetBottom);
    bottom->setSpacing(0);
    bottom->setContentsMargins(0, 0, 0, 0);
    stack = new QStackedWidget(widgetBottom);
    bottom->addWidget(stack);

    auto* loadingPage = new QWidget(stack);
    auto* loadingBox = new QVBoxLayout(loadingPage);
    loadingBox->setSpacing(0);
    loadingBox->setContentsMargins(0, 0, 0, 0);
    labelLoading = new QLabel(loadingPage);
    labelLoading->setObjectName(QStringLiteral("ceremony_labelLoading"));
    labelLoading->setAlignment(Qt::AlignCenter);
    loadingMovie = new QMovie(QStringLiteral(":/resources/images/live/ceremony/ceremony_loading.gif"),
                              QByteArray(), labelLoading);
    labelLoading->setMovie(loadingMovie);
    loadingBox->addWidget(labelLoading, 0, Qt::AlignCenter);
    // The order of the two addWidget calls on the stack is a rule: loading must be index 0 and the
    // web view index 1, the numbers that showAt, onLoadFinished and the callers of currentPage
    // rely on.
    stack->addWidget(loadingPage);

    webView = new CYnWebView();
    webView->setParent(stack);
    webView->setObjectName(QStringLiteral("ceremony_webView"));
    QWebSettings* s = webView->settings();
    // These are the settings of this view's page, not the global ones, so other web views keep
    // theirs.
    s->setAttribute(QWebSettings::PluginsEnabled, false);
    s->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
    QWebFrame* frame = webView->page()->mainFrame();
    frame->setScrollBarPolicy(Qt::Vertical, Qt::ScrollBarAlwaysOff);
    frame->setScrollBarPolicy(Qt::Horizontal, Qt::ScrollBarAlwaysOff);
    stack->addWidget(webView);
    main->addWidget(widgetBottom, 1);
}

CYnLiveFormStageCeremony::CYnLiveFormStageCeremony(QWidget* parent)
    : CYNWidget(parent), m_ui(new CYnLiveFormStageCeremonyUi)
{
    setObjectName(QStringLiteral("CYnLiveFormStageCeremony"));
    // This parent is what frees m_ui; the destructor does not delete it.
    m_ui->setParent(this);
    m_ui->setupUi(this);
    // Qt::Tool makes the card a window even though it has a parent, so the position given to
    // move() in showAt is in screen coordinates.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::Tool);
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundImage(QPixmap(QStringLiteral(":/resources/images/shadow.png")), QMargins(16, 16, 16, 16));
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/formceremony.css")));

    m_hideTimer = new QTimer(this);
    m_hideTimer->setInterval(1000);
    connect(m_hideTimer, &QTimer::timeout, this, [this] {
        // The timer is a repeating one, so it is stopped by hand on its first tick. A mouse that
        // reached the card in the meantime keeps it open.
        m_hideTimer->stop();
        if (!m_mouseInside) hide();
    });
    connect(m_ui->buttonClose, &QPushButton::clicked, this, &QWidget::hide);
    connect(m_ui->webView, &QWebView::loadFinished, this, &CYnLiveFormStageCeremony::onLoadFinished);
}

CYnLiveFormStageCeremony::~CYnLiveFormStageCeremony()
{
    // The web view is a child and is destroyed only after this body has run. A loadFinished sent
    // that late would call a method of an object whose own part is already gone.
    disconnect(m_ui->webView, nullptr, this, nullptr);
}

int CYnLiveFormStageCeremony::currentPage() const
{
    return m_ui->stack->currentIndex();
}

void CYnLiveFormStageCeremony::setSessionCookie(const QUrl& url)
{
    const CYnWebSessionInfo session = webSessionInfo();
    // Without a token no cookie is set, but showAt still requests the page.
    if (session.token.isEmpty()) return;
    QNetworkCookie cookie(webSessionCookieName(session.isTest).toUtf8(), session.token.toUtf8());
    QNetworkAccessManager* nam = m_ui->webView->page()->networkAccessManager();
    QNetworkCookieJar* jar = nam->cookieJar();
    if (!jar) {
        jar = new QNetworkCookieJar;
        // The access manager takes ownership of the jar.
        nam->setCookieJar(jar);
    }
    jar->setCookiesFromUrl({cookie}, QUrl(webCookieUrl(url.toString())));
}

void CYnLiveFormStageCeremony::showAt(const QPoint& pos, const QString& url)
{
    m_mouseInside = false;
    const QUrl page(url);
    if (isWebServiceUrl(page)) {
        // The cookie must be in the jar before setUrl, or the first request would go out without
        // it.
        setSessionCookie(page);
        m_ui->webView->setUrl(page);
    } else {
        YNLOG_WARN(kLogFile) << "refused a ceremony page outside the class service";
        m_ui->webView->setUrl(QUrl(QStringLiteral("about:blank")));
    }
    m_ui->webView->hide();
    m_ui->loadingMovie->start();
    m_ui->stack->setCurrentIndex(0);
    // A hide still pending from an earlier startHideTimer would close the newly shown card within
    // a second.
    m_hideTimer->stop();
    move(pos);
    showWindow();
    // The card takes the focus because focusOutEvent can report a click elsewhere only if the card
    // had it.
    setFocus(Qt::ActiveWindowFocusReason);
}

void CYnLiveFormStageCeremony::startHideTimer()
{
    // Starting a running timer begins its second anew, so repeated calls put the hide off.
    m_hideTimer->start();
}

void CYnLiveFormStageCeremony::onLoadFinished(bool ok)
{
    // A refused page is the blank one: it stays on the loading animation. A
    // service page that failed to load is shown as the view has it, so the
    // card does not spin for ever.
    const QUrl url = m_ui->webView->url();
    // The test is on the address the view ended at, not the one given to showAt, so a page
    // redirected outside the service leaves the animation up too.
    if (!isWebServiceUrl(url)) return;
    if (!ok) YNLOG_NOTICE(kLogFile) << "the ceremony page did not load";
    m_ui->loadingMovie->stop();
    m_ui->webView->show();
    m_ui->stack->setCurrentIndex(1);
}

void CYnLiveFormStageCeremony::enterEvent(QEvent* ev)
{
    m_mouseInside = true;
    CYNWidget::enterEvent(ev);
}

void CYnLiveFormStageCeremony::leaveEvent(QEvent* ev)
{
    m_mouseInside = false;
    CYNWidget::leaveEvent(ev);
    // The one-second wait covers only the way from the avatar to the card; leaving the card itself
    // closes it at once.
    hide();
}

void CYnLiveFormStageCeremony::focusOutEvent(QFocusEvent* ev)
{
    CYNWidget::focusOutEvent(ev);
    // A click into the web view also takes the focus from the card, but with the mouse inside, so
    // it must not count as leaving.
    if (!m_mouseInside) Q_EMIT signalLostFocus();
}

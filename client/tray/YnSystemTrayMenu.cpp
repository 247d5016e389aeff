#include "YnSystemTrayMenu.h"

#include <QBitmap>
#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>
#include <QWidgetAction>
#include <atomic>

#include "YnWebSession.h"
#include "YnWindowPlacement.h"

namespace {

std::atomic<int> g_nativeWindows{0};

const Qt::WindowFlags kPopupFlags = Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;

}  // namespace

struct CYnSystemTrayMenu::Private
{
    CYnTrayMenu* trayMenu = nullptr;
    QWidget* menuWidget = nullptr;
    QWidgetAction* menuAction = nullptr;
    QWebView* webView = nullptr;
    bool loaded = false;
    int page = 0;  // the page wanted: 0 signed out, 1 signed in
    bool bridge = false;
    QString lastBalloon;
};

CYnTrayMenu::CYnTrayMenu(QWidget* parent) : QMenu(parent) {}

int CYnTrayMenu::nativeWindowCount()
{
    return g_nativeWindows.load();
}

bool CYnTrayMenu::event(QEvent* ev)
{
    if (ev->type() == QEvent::WinIdChange) ++g_nativeWindows;
    const bool handled = QMenu::event(ev);
    if (ev->type() == QEvent::Show) Q_EMIT signalShown();
    return handled;
}

CYnSystemTrayMenu::CYnSystemTrayMenu(const QIcon& icon, QObject* parent)
    : QSystemTrayIcon(icon, parent), d(new Private)
{
    // The popup stays for the program's life (the icon does not own it).
    d->trayMenu = new CYnTrayMenu;
    d->trayMenu->setStyleSheet(QStringLiteral("background:transparent;"));
    d->trayMenu->setWindowFlags(d->trayMenu->windowFlags() | kPopupFlags);
    d->trayMenu->setAttribute(Qt::WA_TranslucentBackground);
    setContextMenu(d->trayMenu);

    d->menuWidget = new QWidget;
    d->menuWidget->setStyleSheet(QStringLiteral("background:transparent;"));
    d->menuWidget->setWindowFlags(kPopupFlags);
    d->menuWidget->setAttribute(Qt::WA_TranslucentBackground);
    d->menuWidget->setFixedWidth(kMenuWidth);

    d->menuAction = new QWidgetAction(d->trayMenu);
    auto* layout = new QVBoxLayout;
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    d->menuWidget->setLayout(layout);
    d->menuAction->setDefaultWidget(d->menuWidget);
    d->trayMenu->addAction(d->menuAction);
    d->menuWidget->resize(0, 0);

    // The page is made the first time the menu is opened (or asked for): a
    // web page with its scripts is the largest part of the icon, and most
    // sessions never open the menu.
    connect(d->trayMenu, &QMenu::aboutToShow, this, [this] {
        loadPageNow();
        // The page picks its rows after loading, so the height is taken
        // again each time the menu opens.
        fitHeight();
    });
    connect(d->trayMenu, &CYnTrayMenu::signalShown, this, [this] { cutToPanel(); });
}

namespace {

// The opaque part of the logo picture the page shows above the panel (its
// faint shadow left out: the mask keeps alpha from one half up).
const QRegion& logoShape()
{
    static const QRegion shape(
        QBitmap::fromImage(QImage(QStringLiteral(":/resources/template/img/logo.png")).createAlphaMask()));
    return shape;
}

}  // namespace

void CYnSystemTrayMenu::cutToPanel()
{
    // The popup is translucent round the page's panel; without a compositor
    // those pixels would show black, so its shape keeps only the panel and
    // the logo standing out above it.
    if (ynCompositorRunning() || !d->webView || !d->trayMenu->isAncestorOf(d->webView)) {
        d->trayMenu->clearMask();
        return;
    }
    QWebFrame* frame = d->webView->page()->mainFrame();
    const QWebElement list = frame->findFirstElement(QStringLiteral("ul"));
    if (list.isNull() || list.geometry().isEmpty()) {
        d->trayMenu->clearMask();
        return;
    }
    const auto inMenu = [this](const QRect& r) {
        return QRect(d->webView->mapTo(d->trayMenu, r.topLeft()), r.size());
    };
    QRegion shape(inMenu(list.geometry()));
    for (const QWebElement& logo : frame->findAllElements(QStringLiteral("li .icons"))) {
        const QRect place = logo.geometry();
        if (!place.isEmpty()) shape += logoShape().translated(inMenu(place).topLeft());
    }
    d->trayMenu->setMask(shape);
}

void CYnSystemTrayMenu::makeView()
{
    if (d->webView) return;
    d->webView = new QWebView(d->menuWidget);
    d->webView->setFocusPolicy(Qt::StrongFocus);
    d->webView->setContextMenuPolicy(Qt::NoContextMenu);
    // No link on the page navigates anywhere, and nothing but its scripts
    // runs in it.
    d->webView->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    QWebSettings* settings = d->webView->settings();
    settings->setAttribute(QWebSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebSettings::PluginsEnabled, false);
    settings->setAttribute(QWebSettings::JavaEnabled, false);
    settings->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
    QPalette pal = d->webView->palette();
    pal.setBrush(QPalette::Base, Qt::transparent);
    d->webView->page()->setPalette(pal);
    d->webView->setAttribute(Qt::WA_OpaquePaintEvent, false);
    d->menuWidget->layout()->addWidget(d->webView);

    QWebFrame* frame = d->webView->page()->mainFrame();
    connect(frame, &QWebFrame::javaScriptWindowObjectCleared, this, [this] { attachBridge(); });
    connect(d->webView, &QWebView::loadFinished, this, [this] {
        d->loaded = true;
        fitHeight();
    });
    d->webView->setUrl(QUrl(QString::fromLatin1(kPageUrl)));
}

bool CYnSystemTrayMenu::isPageReady() const
{
    return d->loaded && d->webView->page()
                            ->mainFrame()
                            ->evaluateJavaScript(QStringLiteral("window.ynTrayReady === true"))
                            .toBool();
}

void CYnSystemTrayMenu::loadPageNow()
{
    makeView();
    if (isPageReady()) return;
    // Our own compiled page loads and picks its rows in a moment; the menu
    // opens with them rather than empty. What the user does meanwhile waits
    // in the queue.
    QEventLoop wait;
    QTimer look;
    connect(&look, &QTimer::timeout, &wait, [this, &wait] {
        if (isPageReady()) wait.quit();
    });
    look.start(5);
    QTimer::singleShot(kPageWaitMs, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}

CYnSystemTrayMenu::~CYnSystemTrayMenu()
{
    // The popup (and with it the menu widget, which belongs to its action)
    // outlives the icon: Qt may still show it while the icon goes away.
    if (d->trayMenu) d->trayMenu->deleteLater();
    delete d;
}

void CYnSystemTrayMenu::attachBridge()
{
    QWebFrame* frame = d->webView->page()->mainFrame();
    QUrl url = frame->url();
    if (url.isEmpty()) url = frame->requestedUrl();
    // Only our own compiled page talks to the program.
    d->bridge =
        url.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) == 0 && isWebBridgeAllowed(url);
    if (d->bridge) frame->addToJavaScriptWindowObject(QStringLiteral("myGUIObject"), this);
}

void CYnSystemTrayMenu::fitHeight()
{
    if (!d->webView) return;
    // The page's panel sits at the bottom of the view with the logo sticking
    // out above it; the view is made just tall enough for both, so the
    // transparent rest of the popup covers nothing.
    QWebFrame* frame = d->webView->page()->mainFrame();
    const QWebElement list = frame->findFirstElement(QStringLiteral("ul"));
    int height = 260;
    if (!list.isNull()) {
        int rows = 0;
        for (QWebElement li = list.firstChild(); !li.isNull(); li = li.nextSibling())
            if (li.styleProperty(QStringLiteral("display"), QWebElement::ComputedStyle) !=
                QLatin1String("none"))
                ++rows;
        height = rows * 36 + 20 + 20;
    }
    d->webView->setFixedHeight(height);
    d->menuWidget->adjustSize();
}

void CYnSystemTrayMenu::showPage(int page)
{
    if (page != 0 && page != 1) return;
    d->page = page;
    if (!d->webView) {
        // A page not made yet asks for it (signedIn) when it is ready. Signed
        // in, it is made once the windows of the sign-in are up: the live
        // room and the chat that come next are web pages on the same engine,
        // whose first page would otherwise pay for its start.
        if (page == 1)
            QTimer::singleShot(0, this, [this] {
                if (d->page == 1) makeView();
            });
        return;
    }
    QWebFrame* frame = d->webView->page()->mainFrame();
    frame->evaluateJavaScript(page == 0 ? QStringLiteral("showLogin()") : QStringLiteral("showMain()"));
    fitHeight();
}

bool CYnSystemTrayMenu::signedIn() const
{
    return d->page == 1;
}

void CYnSystemTrayMenu::clickItem(QString strId)
{
    d->trayMenu->hide();
    static const QRegularExpression kId(QStringLiteral("^[1-6]$"));
    if (!kId.match(strId).hasMatch()) return;
    switch (strId.toInt()) {
        case 1:
            emit signalItemExit();
            break;
        case 2:
            emit signalItemShow();
            break;
        case 3:
            emit signalItemChange();
            break;
        case 4:
            emit signalItemSetting();
            break;
        case 5:
            emit signalItemConnect();
            break;
        case 6:
            emit signalItemDisconnect();
            break;
        default:
            break;
    }
}

CYnTrayMenu* CYnSystemTrayMenu::trayMenu() const
{
    return d->trayMenu;
}

QWidget* CYnSystemTrayMenu::menuWidget() const
{
    return d->menuWidget;
}

QWebView* CYnSystemTrayMenu::webView() const
{
    const_cast<CYnSystemTrayMenu*>(this)->makeView();
    return d->webView;
}

void CYnSystemTrayMenu::showBalloon(const QString& title, const QString& text, int ms)
{
    d->lastBalloon = title + QLatin1Char('|') + text;
    showMessage(title, text, QSystemTrayIcon::Information, ms);
}

QString CYnSystemTrayMenu::lastBalloon() const
{
    return d->lastBalloon;
}

bool CYnSystemTrayMenu::isBridgeAttached() const
{
    return d->bridge;
}

bool CYnSystemTrayMenu::hasPage() const
{
    return d->webView != nullptr;
}

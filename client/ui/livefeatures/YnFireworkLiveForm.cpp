/*
 * Plays firework gifts by calling a script function in a bundled web page that is shown in a
 * transparent view. Gifts arriving before the page has finished loading wait in a queue; the first
 * loadFinished replays them in order of arrival, and later gifts go straight to the page.
 * Independently of the gifts, this object is offered to the page's scripts whenever their window
 * object is cleared, provided the page's address is allowed.
 */
#include "YnFireworkLiveForm.h"

#include <YnLog.h>

#include <QPalette>
#include <QUrl>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

#include "YnChatHtml.h"
#include "YnLiveChatRecords.h"
#include "YnUiUtils.h"
#include "YnWebSession.h"
#include "YnWebView.h"
#include "YnWidgetBase.h"

namespace {
const char* const kLogFile = "ui\\livefeatures\\YnFireworkLiveForm";

// The overlay and everything in it let the mouse through to the player's
// controls underneath.
void passMouseThrough(QWidget* widget)
{
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setAttribute(Qt::WA_TranslucentBackground);
    // A layer that filled its own background would hide the video below it.
    widget->setAutoFillBackground(false);
}
}  // namespace

const char* const CYnFireworkLiveForm::kPageUrl = "qrc:/resources/template/fireworks.html";

CYnFireworkLiveForm::CYnFireworkLiveForm(QWidget* parent, CYnLiveForm* liveForm)
    : CYnLiveFormUiItem(liveForm, parent)
{
    setObjectName(QStringLiteral("CYnFireworkLiveForm"));
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/live/barrage.css")));
    // Closing the overlay deletes it, so a pointer kept elsewhere is dangling after close().
    setAttribute(Qt::WA_DeleteOnClose);
    passMouseThrough(this);
    resize(1000, 800);

    auto* box = new QVBoxLayoutE(this);
    auto* main = new QWidget(this);
    passMouseThrough(main);
    box->addWidget(main);
    auto* mainBox = new QVBoxLayoutE(main);

    m_webView = new CYnWebView();
    m_webView->setParent(main);
    m_webView->setObjectName(QStringLiteral("WebViewWidget"));
    passMouseThrough(m_webView);
    m_webView->setFocusPolicy(Qt::StrongFocus);
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    QWebPage* page = m_webView->page();
    // A clicked link becomes a linkClicked signal instead of replacing the fireworks page.
    page->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    // The page is drawn over the video: nothing but the fireworks is painted.
    QPalette palette = page->palette();
    palette.setBrush(QPalette::Base, Qt::transparent);
    page->setPalette(palette);
    QWebFrame* frame = page->mainFrame();
    frame->setScrollBarPolicy(Qt::Vertical, Qt::ScrollBarAlwaysOff);
    frame->setScrollBarPolicy(Qt::Horizontal, Qt::ScrollBarAlwaysOff);
    QWebSettings* settings = m_webView->settings();
    settings->setAttribute(QWebSettings::JavascriptEnabled, true);
    // Our own page draws on a canvas: it needs no plug-in.
    settings->setAttribute(QWebSettings::PluginsEnabled, false);
    settings->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
    mainBox->addWidget(m_webView);

    connect(frame, &QWebFrame::javaScriptWindowObjectCleared, this,
            &CYnFireworkLiveForm::onWindowObjectCleared);
    connect(m_webView, &QWebView::loadFinished, this, &CYnFireworkLiveForm::onLoadFinished);
    // Loading starts only after both connections are made, so the first clearing and the first
    // finished load cannot be missed.
    m_webView->setUrl(QUrl(QString::fromLatin1(kPageUrl)));
}

CYnFireworkLiveForm::~CYnFireworkLiveForm()
{
    // The view is deleted after us with the children: no late signal here.
    disconnect(m_webView->page()->mainFrame(), nullptr, this, nullptr);
    disconnect(m_webView, nullptr, this, nullptr);
}

void CYnFireworkLiveForm::initItem() {}

void CYnFireworkLiveForm::setItemMode(int) {}

QString CYnFireworkLiveForm::fireworkScript(int giftType, const QString& sender)
{
    // Any type other than 2 counts as big, unknown values included.
    const QString kind = giftType == 2 ? QStringLiteral("small") : QStringLiteral("big");
    return chatScriptCall(QStringLiteral("addFirework"), {kind, sender});
}

void CYnFireworkLiveForm::onItemEvent(const std::shared_ptr<_YnBase>& record)
{
    if (!m_loaded) {
        // The closure shares ownership of the record, which therefore lives until the replay. Its
        // type is checked only then, so records that are no gifts may wait here too.
        m_pendingCalls.push_back([this, record] { onItemEvent(record); });
        return;
    }
    auto gift = std::dynamic_pointer_cast<_YnLiveChatGiftMessage>(record);
    if (!gift) return;
    m_webView->page()->mainFrame()->evaluateJavaScript(
        fireworkScript(gift->giftType, QString::fromStdWString(gift->sender)));
}

// WebKit drops added objects when a new page gets its window object, so the bridge has to be added
// again each time.
void CYnFireworkLiveForm::onWindowObjectCleared()
{
    QWebFrame* frame = m_webView->page()->mainFrame();
    QUrl url = frame->url();
    // The frame may have no address yet at this point; the requested one then stands in for the
    // check.
    if (url.isEmpty()) url = frame->requestedUrl();
    if (!isWebBridgeAllowed(url)) {
        YNLOG_WARN(kLogFile) << "no script bridge for a page that is not ours";
        return;
    }
    // This exposes the form's signals, slots and properties to the page's scripts, which is why
    // the address is checked first.
    frame->addToJavaScriptWindowObject(QStringLiteral("myGUIObject"), this);
}

void CYnFireworkLiveForm::onLoadFinished(bool ok)
{
    if (!ok) YNLOG_WARN(kLogFile) << "the fireworks page did not load; gifts go to it all the same";
    if (m_loaded) return;
    // A failed load counts as well, or the queue would grow without end. The flag must be set
    // before the replay: with it still false, onItemEvent would put each record back into the
    // queue.
    m_loaded = true;
    std::vector<std::function<void()>> calls;
    // The loop runs over a local list, so the member is already empty while the calls execute.
    calls.swap(m_pendingCalls);
    for (const auto& call : calls) call();
}

/*
 * Runs the gift popups whose content is a web page, passing calls both ways between page and
 * program. Showing is tied to loading: popupAt() records the wish and the position, and
 * onLoadFinished() carries them out once the page is ready. Closing reloads the page, so the next
 * showing waits for that load again. The score and radix given by initScore() and updateScore() go
 * to the page and also stay here, where clickSend() checks a requested count against them before
 * it reaches the live presenter.
 */
#include "YnLiveRewardWeb.h"

#include <YnLog.h>

#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWebFrame>
#include <QWebPage>

#include "YnChatHtml.h"
#include "YnHandles.h"
#include "YnUiUtils.h"
#include "YnWebView.h"

namespace {
const char* const kLogFile = "ui\\livefeatures\\YnLiveRewardWeb";
}

const char* const CYnLiveRewardWeb::kMikeTemplateUrl = "qrc:/resources/template/MikeTemplate.html";

// The form is the bridge's QObject parent as well as its target, so the bridge is destroyed with
// the form and m_form needs no null check.
CYnLiveGiftPageBridge::CYnLiveGiftPageBridge(CYnLiveRewardWeb* form) : QObject(form), m_form(form) {}

void CYnLiveGiftPageBridge::clickClose()
{
    m_form->clickClose();
}

void CYnLiveGiftPageBridge::clickUrl()
{
    m_form->clickUrl();
}

QString CYnLiveGiftPageBridge::getType()
{
    return m_form->getType();
}

void CYnLiveGiftPageBridge::clickSend(QString strCount)
{
    m_form->clickSend(strCount);
}

CYnLiveRewardWeb::CYnLiveRewardWeb(QWidget* parent) : CYnLiveRewardBase(parent)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/formlivereward.css")));
    setBackgroundImage(QPixmap(QStringLiteral(":/resources/images/shadow.png")), QMargins(16, 16, 16, 0));
    // The margins below take 16 pixels left, right and top and none at the bottom, which leaves
    // 320 x 278 for the page. They match the shadow margins given to setBackgroundImage(), so a
    // change to one needs the other.
    setFixedSize(352, 294);

    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(16, 16, 16, 0);
    auto* main = new QWidget(this);
    main->setObjectName(QStringLiteral("reward_widgetMain"));
    outer->addWidget(main);
    auto* inner = new QVBoxLayout(main);
    inner->setSpacing(0);
    inner->setContentsMargins(0, 0, 0, 0);
    m_view = new CYnWebView();
    m_view->setParent(main);
    m_view->setObjectName(QStringLiteral("reward_viewBegin"));
    inner->addWidget(m_view);

    // The bridge and its hook on the window object must exist before a derived constructor calls
    // loadPage(); otherwise the first page would start without "myGUIObject".
    m_bridge = new CYnLiveGiftPageBridge(this);
    ynSetUpGiftWebView(m_view, m_bridge);
    connect(m_view, &QWebView::loadFinished, this, &CYnLiveRewardWeb::onLoadFinished);
    // Qualified because virtual calls do not reach derived classes during construction. The view
    // has no address yet, so nothing is reloaded here.
    CYnLiveRewardWeb::resetState();
}

CYnLiveRewardWeb::~CYnLiveRewardWeb()
{
    // A page still loading reports its end while the view goes, after this
    // form's own part is gone: nothing may reach it then.
    disconnect(m_view, nullptr, this, nullptr);
}

// Called from the derived constructors' bodies, where defaultRadix() already resolves to their own
// override: 10 for the gold microphone, 1 for the flower. From this class's constructor it would
// give 1 for both.
void CYnLiveRewardWeb::loadPage(const QString& url)
{
    m_radix = defaultRadix();
    m_view->setUrl(QUrl(url));
}

void CYnLiveRewardWeb::resetState()
{
    m_loaded = false;
    // Must be cleared before the reload ends, or onLoadFinished() would bring a popup that was
    // just closed back on screen.
    m_showRequested = false;
    if (!m_view->url().isEmpty()) m_view->reload();
    CYnLiveRewardBase::resetState();
}

void CYnLiveRewardWeb::dismiss()
{
    resetState();
    hide();
}

// May be called again while the page loads; the newest position replaces the earlier one.
// onLoadFinished() calls it a second time with m_loaded set, and then the window really appears.
void CYnLiveRewardWeb::popupAt(const QPoint& p)
{
    m_showRequested = true;
    m_pendingPos = p;
    // Shown when the page has loaded, at the last position asked for.
    if (!m_loaded) return;
    move(p);
    showWindow();
    activateWindow();
    m_view->setFocus();
    requestScore();
}

void CYnLiveRewardWeb::onLoadFinished(bool)
{
    m_loaded = true;
    if (m_showRequested) popupAt(m_pendingPos);
}

void CYnLiveRewardWeb::runScript(const QString& function, const QStringList& args)
{
    m_view->page()->mainFrame()->evaluateJavaScript(chatScriptCall(function, args));
}

void CYnLiveRewardWeb::initScore(int radix, int score)
{
    // A radix of zero or less means "keep the present one", so the cost of an item stays positive
    // in clickSend().
    if (radix > 0) m_radix = radix;
    m_lastScore = score;
    // With a score of 0 the page is not called, but m_lastScore is already 0, so clickSend()
    // refuses every count.
    if (score == 0) return;
    runScript(QStringLiteral("updateAvailableScore"), {QString::number(score)});
    // The page's init comes last, after the score and the radix have been handed over.
    runScript(QStringLiteral("initRadix"), {QString::number(m_radix)});
    runScript(QStringLiteral("init"), {QString()});
}

void CYnLiveRewardWeb::updateScore(int score)
{
    m_lastScore = score;
    runScript(QStringLiteral("updateAvailableScore"), {QString::number(score)});
    runScript(QStringLiteral("init"), {QString()});
}

void CYnLiveRewardWeb::clickClose()
{
    hide();
    resetState();
}

void CYnLiveRewardWeb::clickUrl()
{
    if (IYnMainHandle* main = mainHandle())
        main->openUrl(2);
    else
        YNLOG_WARN(kLogFile) << "no main window to open the user's page";
}

void CYnLiveRewardWeb::clickSend(const QString& strCount)
{
    // The page checks the same; a page that was changed or a forced call
    // must not spend more than the service said the user has.
    static const QRegularExpression whole(QStringLiteral("^[0-9]{1,9}$"));
    // At most nine digits are taken, so the count fits an int in the casts below, and its product
    // with the radix is computed in 64 bits. Text that does not match becomes 0 and is refused by
    // the next test.
    const qint64 count = whole.match(strCount).hasMatch() ? strCount.toLongLong() : 0;
    if (count < 1) {
        YNLOG_WARN(kLogFile) << "gift count refused: not a whole number of at least one";
        return;
    }
    // A score of -1 means none has arrived yet, so nothing can be sent. With radix 10 and score
    // 95, a count of 9 costs 90 and passes, while 10 costs 100 and is refused.
    if (m_lastScore < 0 || count * m_radix > m_lastScore) {
        YNLOG_WARN(kLogFile) << "gift count refused: " << count << " x " << m_radix << " exceeds the score "
                             << m_lastScore;
        return;
    }
    IYnLiveHandle* handle = liveHandle();
    if (!handle) {
        YNLOG_WARN(kLogFile) << "no live window to send the gift";
        return;
    }
    handle->sendGiftExchange(handle->newRequestSerial(), static_cast<int>(count), giftKind());
    // Tells listeners that the request was handed to the presenter, not that the service accepted
    // it.
    Q_EMIT giftSent(static_cast<int>(count), giftKind());
}

CYnLiveFormFlower::CYnLiveFormFlower(QWidget* parent) : CYnLiveRewardWeb(parent)
{
    setObjectName(QStringLiteral("CYnLiveFormFlower"));
    loadPage(QString::fromLatin1(kMikeTemplateUrl));
}

CYnLiveFormGoldMic::CYnLiveFormGoldMic(QWidget* parent) : CYnLiveRewardWeb(parent)
{
    setObjectName(QStringLiteral("CYnLiveFormGoldMic"));
    loadPage(QString::fromLatin1(kMikeTemplateUrl));
}

/*
 * Shows a local HTML page in a frameless web view and lets that page's scripts drive the window.
 * The shared constructor builds the frame, connects the view and then starts the load. Whenever
 * the script world is cleared the form offers itself to the page again, and the window appears
 * when the load ends. From then on the page calls the form's public slots. The publish form checks
 * the fields, passes the draw to the live room and closes. The detail form hands over a stored
 * answer.
 */
#include "YnTreasureForm.h"

#include <YnLog.h>

#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

#include "YnBalloonTip.h"
#include "YnHandles.h"
#include "YnLiveApiRecords.h"
#include "YnLiveChatEnv.h"
#include "YnUiUtils.h"
#include "YnWebSession.h"
#include "YnWebView.h"

namespace {
const char kLogFile[] = "ui\\livefeatures\\YnTreasureForm";
}

const char* const CYnTreasureFormBase::kPageUrl = "qrc:/resources/template/treasure.html";

// --- frame --------------------------------------------------------------------

CYnTreasureFormUi::CYnTreasureFormUi(const QString& title, QObject* parent)
    : CYnFormObject(parent), m_titleText(title)
{
    // Set here because the form's constructor calls setupUi() on this object right after making
    // it.
    m_hasMinimizeButton = false;
    m_hasMaximizeButton = false;
}

void CYnTreasureFormUi::setupContentUi(QWidget* content)
{
    auto* box = new QVBoxLayout(content);
    box->setSpacing(0);
    box->setContentsMargins(0, 0, 0, 0);
    m_webView = new CYnWebView();
    m_webView->setParent(content);
    // With the 40-pixel title bar and the 16-pixel margins above and below, this makes the form's
    // fixed height: 40 + 360 + 32 = 432.
    m_webView->setFixedHeight(360);
    m_webView->setFocusPolicy(Qt::StrongFocus);
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
    // A clicked link is reported through linkClicked() and not followed by the view, so the form's
    // page stays loaded.
    m_webView->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    m_webView->page()->mainFrame()->setScrollBarPolicy(Qt::Vertical, Qt::ScrollBarAlwaysOff);
    m_webView->page()->mainFrame()->setScrollBarPolicy(Qt::Horizontal, Qt::ScrollBarAlwaysOff);
    QWebSettings* s = m_webView->settings();
    s->setAttribute(QWebSettings::JavascriptEnabled, true);
    // Our own page needs no plug-in.
    s->setAttribute(QWebSettings::PluginsEnabled, false);
    s->setAttribute(QWebSettings::JavascriptCanOpenWindows, false);
    box->addWidget(m_webView);
}

void CYnTreasureFormUi::customizeUi()
{
    // The title widget has to exist by now, while label and close button may be absent.
    m_titleWidget->setFixedHeight(40);
    if (m_titleLabel) m_titleLabel->setText(m_titleText);
    if (m_closeButton) {
        m_closeButton->setObjectName(QStringLiteral("treasureClose"));
        m_closeButton->setFixedSize(12, 12);
        m_closeButton->setCursor(Qt::PointingHandCursor);
        m_closeButton->setFocusPolicy(Qt::NoFocus);
        // Renamed after it was made: its rules are looked up again.
        m_closeButton->style()->unpolish(m_closeButton);
        m_closeButton->style()->polish(m_closeButton);
    }
    if (auto* row = qobject_cast<QBoxLayout*>(m_titleWidget->layout())) row->setContentsMargins(15, 0, 14, 0);
}

// --- common part --------------------------------------------------------------

CYnTreasureFormBase::CYnTreasureFormBase(const QString& title, QWidget* parent)
    : CYnLiveRewardBase(parent), m_ui(new CYnTreasureFormUi(title, this))
{
    // A form, not a hover popup: it stays until closed.
    setHideOnLeave(false);
    setHideOnDeactivate(false);
    setResizable(false);
    // close() also deletes the form, so nobody may keep a plain pointer past it. Qt defers that
    // deletion to the event loop, so a slot called by the page can still return normally.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/live/treasure.css")));
    setBackgroundImage(QPixmap(QStringLiteral(":/resources/images/shadow_radius.png")),
                       QMargins(16, 16, 16, 16));
    setFixedSize(590, 432);
    // Creates the web view: webView() is null before this call, and all the lines below use it.
    m_ui->setupUi(this, true);

    QWebFrame* frame = webView()->page()->mainFrame();
    connect(frame, &QWebFrame::javaScriptWindowObjectCleared, this,
            &CYnTreasureFormBase::onWindowObjectCleared);
    connect(webView(), &QWebView::loadFinished, this, &CYnTreasureFormBase::onLoadFinished);
    if (closeButton()) connect(closeButton(), &QPushButton::clicked, this, &QWidget::close);
    // The load starts last, so that neither the first cleared-window signal nor the end of the
    // load can come before the connections exist.
    webView()->setUrl(QUrl(QString::fromLatin1(kPageUrl)));
}

// The child widgets die later, in QWidget's destructor, when this class's part is already gone. A
// signal sent during that teardown must not reach its slots.
CYnTreasureFormBase::~CYnTreasureFormBase()
{
    disconnect(webView()->page()->mainFrame(), nullptr, this, nullptr);
    disconnect(webView(), nullptr, this, nullptr);
}

// WebKit clears the script window on every load and drops added objects with it, so the bridge is
// checked and added anew each time.
void CYnTreasureFormBase::onWindowObjectCleared()
{
    QWebFrame* frame = webView()->page()->mainFrame();
    QUrl url = frame->url();
    // The frame's own address can still be empty at this moment; the requested one then decides.
    if (url.isEmpty()) url = frame->requestedUrl();
    if (!isWebBridgeAllowed(url)) {
        YNLOG_WARN(kLogFile) << "no script bridge for a page that is neither ours nor the service's";
        return;
    }
    // Page scripts can call every public slot of the form from here on, so a new public slot also
    // becomes part of the page's interface.
    frame->addToJavaScriptWindowObject(QStringLiteral("myGUIObject"), this);
}

void CYnTreasureFormBase::onLoadFinished()
{
    // The window stays hidden until this point, so no half-built page is seen.
    m_loaded = true;
    showWindow();
}

void CYnTreasureFormBase::closeTreasure()
{
    close();
}

// --- publish form -------------------------------------------------------------

QString treasurePublishRefusal(int score, int count, const QString& time, const QString& code)
{
    // The page only lets digits through; a forged negative value is as good
    // as an empty field.
    if (score <= 0) return QObject::tr("总积分不能为空！");
    if (count <= 0) return QObject::tr("宝藏个数不能为空！");
    if (time.isEmpty()) return QObject::tr("倒计时长不能为空！");
    if (code.isEmpty()) return QObject::tr("幸运暗号不能为空！");
    // Comes after the checks for positive numbers: 10 points for 10 treasures pass, 9 points for
    // 10 do not.
    if (score < count) return QObject::tr("宝藏个数不能大于总积分数！");
    return QString();
}

CYnTreasureForm::CYnTreasureForm(QWidget* parent) : CYnTreasureFormBase(tr("发送宝藏"), parent)
{
    setObjectName(QStringLiteral("treasureForm"));
    // The window has no system title bar to drag; the view reports an offset and the form shifts
    // by it, from (100, 100) by (5, -3) to (105, 97).
    connect(webView(), &CYnWebView::signalWebMove, this, [this](QPoint off) { move(pos() + off); });
}

void CYnTreasureForm::publishTreasure(int score, int count, QString time, QString code)
{
    // Overwritten on every call, so an accepted publication also clears the previous refusal. A
    // refused one leaves the form open for correction.
    m_lastRefusal = treasurePublishRefusal(score, count, time, code);
    if (!m_lastRefusal.isEmpty()) {
        // In the 590 by 432 form this is the point (295, 186), a little above the middle.
        CYnBalloonTip::showToast(mapToGlobal(QPoint(width() / 2, height() / 2 - 30)), m_lastRefusal);
        return;
    }
    IYnLiveHandle* handle = liveChatEnv().liveHandle ? liveChatEnv().liveHandle() : nullptr;
    if (!handle) {
        YNLOG_WARN(kLogFile) << "no live room to bury the treasure in";
        return;
    }
    auto draw = std::make_shared<YnTreasureSend>();
    draw->amount = score;
    bool ok = false;
    const int seconds = time.toInt(&ok);
    // Text that is no whole number, such as "1m", goes out as 0.
    draw->expireDuration = ok ? seconds : 0;
    draw->liveCourseId = 0;
    draw->number = count;
    draw->signal = code.toStdWString();
    // The answer comes back as the treasure-sent event.
    handle->sendTreasure(draw);
    close();
}

// --- detail form --------------------------------------------------------------

CYnTreasureInfoForm::CYnTreasureInfoForm(QWidget* parent) : CYnTreasureFormBase(tr("挖宝详情"), parent)
{
    setObjectName(QStringLiteral("treasureInfoForm"));
}

void CYnTreasureInfoForm::setTreasureInfo(const SharedYnBasePtr& record)
{
    // A null or foreign record leaves the earlier one in place. getTreasureData() reads what is
    // held at the moment of the call, so the record must be in before the page asks.
    if (std::dynamic_pointer_cast<YNUserDigInfo>(record)) m_info = record;
}

void CYnTreasureInfoForm::publishTreasure(QString, QString, QString, QString)
{
    YNLOG_WARN(kLogFile) << "the detail page asked to publish a treasure: ignored";
}

QString CYnTreasureInfoForm::getTreasureData()
{
    auto info = std::dynamic_pointer_cast<YNUserDigInfo>(m_info);
    return info ? QString::fromUtf8(info->replyJson.c_str(), static_cast<int>(info->replyJson.size()))
                : QString();
}

/*
 * Runs a cash reward through three web pages in a stack: amount, payment code and thanks. The
 * pages call back through a bridge object, and the form drives them with script calls, which are
 * mostly held back until the three have loaded. An opening asked for before that is remembered and
 * carried out when the last page reports. At most one order is kept, by serial, course and cents,
 * and the gift bar checks incoming answers against it before passing them on. Closing resets the
 * state and reloads the pages, so the load count starts again.
 */
#include "YnLiveFormReward.h"

#include <YnLog.h>

#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWebFrame>
#include <QWebPage>
#include <cmath>

#include "YnChatHtml.h"
#include "YnHandles.h"
#include "YnUiUtils.h"
#include "YnWebView.h"

namespace {
const char* const kLogFile = "ui\\livefeatures\\YnLiveFormReward";
}

// The form is the bridge's QObject parent as well as its target, so the bridge does not outlive
// it.
CYnLiveRewardPageBridge::CYnLiveRewardPageBridge(CYnLiveFormReward* form) : QObject(form), m_form(form) {}

void CYnLiveRewardPageBridge::clickClose()
{
    m_form->clickClose();
}

void CYnLiveRewardPageBridge::clickContinue()
{
    m_form->clickContinue();
}

// The text goes on as the page gave it; parsing and range checks are in the form's clickReward.
void CYnLiveRewardPageBridge::clickReward(QString strMoney)
{
    m_form->clickReward(strMoney);
}

CYnLiveFormReward::CYnLiveFormReward(QWidget* parent) : CYnLiveRewardBase(parent)
{
    setObjectName(QStringLiteral("CYnLiveFormReward"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/formlivereward.css")));
    setBackgroundImage(QPixmap(QStringLiteral(":/resources/images/shadow.png")), QMargins(16, 16, 16, 0));
    // Less the layout margins, the main widget is 352 - 32 = 320 wide and 290 - 21 = 269 high.
    setFixedSize(352, 290);

    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(16, 16, 16, 5);
    auto* main = new QWidget(this);
    main->setObjectName(QStringLiteral("reward_widgetMain"));
    outer->addWidget(main);
    auto* inner = new QVBoxLayout(main);
    inner->setSpacing(0);
    inner->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(main);
    inner->addWidget(m_pages);

    m_bridge = new CYnLiveRewardPageBridge(this);
    // The rows must stay in the order of the Page enum: the stack numbers its pages as they are
    // added, and showPage uses the enum value as the index.
    const struct
    {
        CYnWebView** view;
        const char* name;
        const char* url;
    } pages[] = {
        {&m_begin, "reward_viewBegin", "qrc:/resources/template/RewardTemplate.html"},
        {&m_code, "reward_viewCode", "qrc:/resources/template/RewardCodeTemplate.html"},
        {&m_finish, "reward_viewFinish", "qrc:/resources/template/RewardFinishTemplate.html"},
    };
    for (const auto& page : pages) {
        auto* view = new CYnWebView();
        view->setObjectName(QString::fromLatin1(page.name));
        m_pages->addWidget(view);
        ynSetUpGiftWebView(view, m_bridge);
        // Connected before setUrl starts the load, so that its end is counted.
        connect(view, &QWebView::loadFinished, this, &CYnLiveFormReward::onPageLoaded);
        // Escape closes the form whichever page has the keyboard.
        view->installEventFilter(this);
        view->setUrl(QUrl(QString::fromLatin1(page.url)));
        *page.view = view;
    }

    // The close button lies over the pages' header, in its right corner.
    m_close = new QPushButton(main);
    m_close->setObjectName(QStringLiteral("reward_buttonClose"));
    m_close->setFixedSize(30, 30);
    m_close->setFlat(true);
    m_close->setFocusPolicy(Qt::NoFocus);
    m_close->setContextMenuPolicy(Qt::NoContextMenu);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setToolTip(tr("close"));
    // In the main widget's coordinates: the two 16s are the outer side margins. 352 - 32 - 30 - 5
    // = 285, so the button ends at 315, five pixels short of the 320 edge.
    m_close->move(width() - 16 - 16 - m_close->width() - 5, 5);
    m_close->raise();
    connect(m_close, &QPushButton::clicked, this, [this] { clickClose(); });
    CYnLiveFormReward::resetState();
}

CYnLiveFormReward::~CYnLiveFormReward()
{
    // Pages still loading report their end while the views go, after this
    // form's own part is gone: nothing may reach it then.
    for (CYnWebView* view : {m_begin, m_code, m_finish})
        if (view) disconnect(view, nullptr, this, nullptr);
}

// Starts a new round of three loads. A later caller must reload the pages afterwards, as dismiss
// and clickClose do, or m_loaded stays false and the form does not open. With m_loaded cleared
// first, forgetOrder runs no script in pages about to be reloaded.
void CYnLiveFormReward::resetState()
{
    m_pendingLoads = 3;
    m_loadedViews.clear();
    m_loaded = false;
    m_showRequested = false;
    forgetOrder();
    showPage(PageBegin);
}

// The empty serial is what marks "no order": isAnswerOfOrder and isPaymentOfOrder then refuse
// whatever comes.
void CYnLiveFormReward::forgetOrder()
{
    m_orderPending = false;
    // A code belongs to one order: the code page shows none until the next
    // order's comes.
    m_orderSerial.clear();
    m_orderCourse = 0;
    m_orderCents = 0;
    m_webChatQR.clear();
    m_aliPayQR.clear();
    if (m_loaded) m_code->page()->mainFrame()->evaluateJavaScript(QStringLiteral("clearPayCode()"));
}

// Call it after resetState, so that the ends of these loads are counted from three again.
void CYnLiveFormReward::reloadPages()
{
    for (CYnWebView* view : {m_begin, m_code, m_finish}) view->reload();
}

void CYnLiveFormReward::popupAt(const QPoint& p)
{
    if (!isVisible()) {
        // A new opening: the amounts, whatever the last opening left.
        forgetOrder();
        showPage(PageBegin);
        if (m_loaded) m_begin->page()->mainFrame()->evaluateJavaScript(QStringLiteral("hideMessage()"));
    }
    // Noted even when the pages are not ready: onPageLoaded then calls this method again with the
    // stored position.
    m_showRequested = true;
    m_pendingPos = p;
    if (!m_loaded) return;
    move(p);
    showWindow();
    activateWindow();
    // Gives the form the keyboard, so that Escape reaches keyPressEvent before a page is clicked.
    setFocus();
}

void CYnLiveFormReward::dismiss()
{
    hide();
    resetState();
    reloadPages();
}

void CYnLiveFormReward::onPageLoaded()
{
    // Each page counts once: a page may report more than one finished load
    // (its frames), and loads after the three change nothing.
    QObject* view = sender();
    if (m_pendingLoads <= 0 || m_loadedViews.contains(view)) return;
    m_loadedViews.insert(view);
    // Only the third page to report gets past this point.
    if (--m_pendingLoads != 0) return;
    m_loaded = true;
    // With no opening asked for, the names can wait: showRewardForm sets them again before it
    // opens the form, and by then they go straight to the pages.
    if (!m_showRequested) return;
    pushNames();
    popupAt(m_pendingPos);
}

void CYnLiveFormReward::run(CYnWebView* view, const QString& function, const QString& arg)
{
    view->page()->mainFrame()->evaluateJavaScript(chatScriptCall(function, {arg}));
}

// Names set during loading were only stored; setting them again now that m_loaded is true sends
// them to the pages.
void CYnLiveFormReward::pushNames()
{
    setStudentName(m_studentName);
    setTeacherName(m_teacherName);
    setTeacherHead(m_teacherHead);
}

void CYnLiveFormReward::setStudentName(const QString& name)
{
    m_studentName = name;
    if (m_loaded) run(m_finish, QStringLiteral("setStudentName"), name);
}

void CYnLiveFormReward::setTeacherName(const QString& name)
{
    m_teacherName = name;
    if (!m_loaded) return;
    run(m_begin, QStringLiteral("setTeacherName"), name);
    run(m_finish, QStringLiteral("setTeacherName"), name);
}

void CYnLiveFormReward::setTeacherHead(const QString& head)
{
    m_teacherHead = head;
    if (!m_loaded) return;
    const QString safe =
        chatHtmlSafeUrl(head.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(head).toString() : head);
    if (safe.isEmpty()) return;  // the pages keep their default picture
    run(m_begin, QStringLiteral("setTeacherHead"), safe);
    run(m_finish, QStringLiteral("setTeacherHead"), safe);
}

void CYnLiveFormReward::setWebChatQRCode(const QString& path)
{
    if (path.isEmpty()) {
        // The service refused the order (or its picture was none).
        if (!m_orderPending) return;
        // Forgetting the order also drops its serial, so a code that still arrives for it no
        // longer matches. The page is turned before the message, which is written on the amount
        // page.
        forgetOrder();
        showPage(PageBegin);
        showMessage(tr("The reward could not be ordered, please try again"));
        return;
    }
    // Full encoding keeps the address plain ASCII; a space in the path becomes %20.
    m_webChatQR = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    if (m_loaded) run(m_code, QStringLiteral("setWebChatQRCode"), m_webChatQR);
}

// Takes an address, not a file path, and an empty one does not count as a refusal here.
void CYnLiveFormReward::setAliPayQRCode(const QString& url)
{
    m_aliPayQR = url;
    if (m_loaded) run(m_code, QStringLiteral("setAliPayQRCode"), url);
}

// Ends the waiting but keeps serial, course and cents, so a repeated report of the same payment
// still matches while the form shows.
void CYnLiveFormReward::showFinishPage()
{
    m_orderPending = false;
    run(m_finish, QStringLiteral("setStudentName"), m_studentName);
    run(m_finish, QStringLiteral("setTeacherName"), m_teacherName);
    showPage(PageFinish);
}

void CYnLiveFormReward::showPage(int index)
{
    m_pages->setCurrentIndex(index);
    m_pages->show();
}

// Without the test for an empty serial, an answer with no serial would match when there is no
// order.
bool CYnLiveFormReward::isAnswerOfOrder(const QString& serial) const
{
    return !m_orderSerial.isEmpty() && serial == m_orderSerial;
}

// Compares whole cents, as doubles are rarely exact: 1.1 * 100 comes out slightly above 110 and is
// rounded back to it. Infinity and NaN are turned away first because llround has no defined result
// for them.
bool CYnLiveFormReward::isPaymentOfOrder(int courseId, double amount) const
{
    if (m_orderSerial.isEmpty() || courseId != m_orderCourse || !std::isfinite(amount)) return false;
    return static_cast<qint64>(std::llround(amount * 100.0)) == m_orderCents;
}

int CYnLiveFormReward::currentPage() const
{
    return m_pages->currentIndex();
}

void CYnLiveFormReward::showMessage(const QString& text)
{
    run(m_begin, QStringLiteral("showMessage"), text);
}

// The page's own close call, the corner button and Escape end here. Hiding comes first, so the
// user does not see the pages change.
void CYnLiveFormReward::clickClose()
{
    hide();
    resetState();
    reloadPages();
}

// A web view with the keyboard would get Escape itself and the form's keyPressEvent might not see
// it. Returning true keeps the key from the page.
bool CYnLiveFormReward::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        isVisible()) {
        clickClose();
        return true;
    }
    return CYnLiveRewardBase::eventFilter(watched, event);
}

// Covers Escape when the form itself has the focus, as after popupAt.
void CYnLiveFormReward::keyPressEvent(QKeyEvent* ev)
{
    if (ev->key() == Qt::Key_Escape) {
        clickClose();
        return;
    }
    CYnLiveRewardBase::keyPressEvent(ev);
}

// Leads back to the amounts for another reward; the last order's data stays until clickReward
// replaces it. The script name has to match the page's function letter for letter.
void CYnLiveFormReward::clickContinue()
{
    showPage(PageBegin);
    m_begin->page()->mainFrame()->evaluateJavaScript(QStringLiteral("randomMoeny()"));
}

void CYnLiveFormReward::clickReward(const QString& strMoney)
{
    bool ok = false;
    const double value = strMoney.trimmed().toDouble(&ok);
    // Text that is no number, or not a finite one, becomes -1 and so falls below the lower limit.
    const double cents = ok && std::isfinite(value) ? std::round(value * 100.0) : -1.0;
    // The limits are checked on rounded cents, 66 to 20000: "0.664" becomes 66 and is sent as
    // 0.66, while "200.006" becomes 20001 and is refused.
    if (cents < std::round(kMinAmount * 100.0) || cents > std::round(kMaxAmount * 100.0)) {
        YNLOG_WARN(kLogFile) << "reward amount refused: not 0.66 to 200 yuan";
        return;
    }
    const double amount = cents / 100.0;
    IYnLiveHandle* handle = liveHandle();
    if (!handle || handle->getLiveId() == 0) {
        YNLOG_WARN(kLogFile) << "no course to reward";
        showMessage(tr("There is no class to reward now"));
        return;
    }
    // One order at a time: the one before is forgotten, its answers dropped.
    forgetOrder();
    // Serial and course are read once, before sending, so that the stored order is the one that
    // was sent.
    const std::wstring serial = handle->newRequestSerial();
    const int course = handle->getLiveId();
    if (!handle->sendReward(serial, amount)) {
        YNLOG_WARN(kLogFile) << "reward order " << serial
                             << " could not be sent (the room's chat is not there)";
        showMessage(tr("The reward could not be ordered, please try again"));
        return;
    }
    // The order is stored only after sendReward succeeded; on failure the form holds none and the
    // amount page stays in front.
    m_orderSerial = QString::fromStdWString(serial);
    m_orderCourse = course;
    m_orderCents = static_cast<qint64>(cents);
    m_orderPending = true;
    Q_EMIT rewardSent(amount);
    // The order went out: the code page waits for its picture.
    showPage(PageCode);
}

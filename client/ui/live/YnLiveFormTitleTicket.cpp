/*
 * Shows a small always-on-top popup with an invitation sentence and an address, and decides when
 * it goes away again. showAt fills the labels and cancels the hover and leave countdowns, and from
 * then on pointer events and timers drive the hiding. While the pointer is over the popup the
 * hover timer keeps checking; startHideTimer gives the pointer one interval to arrive; losing
 * window activation hides the popup at once. The labels also hold the data, since copyAddress
 * reads its text back from them.
 */
#include "YnLiveFormTitleTicket.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "YnBalloonTip.h"
#include "YnHashImage.h"
#include "YnUiUtils.h"

namespace {

const int kHideMs = 1000;

}  // namespace

void CYnLiveFormTitleTicketUi::setupUi(CYNWidget* popup)
{
    popup->setFixedSize(370, 208);
    auto* box = new QVBoxLayout(popup);
    box->setSpacing(0);
    box->setContentsMargins(0, 0, 0, 0);
    auto* main = new QWidget(popup);
    main->setObjectName(QStringLiteral("ticket_widgetMain"));
    main->setAttribute(Qt::WA_StyledBackground);
    box->addWidget(main);
    auto* column = new QVBoxLayout(main);
    column->setSpacing(10);
    column->setContentsMargins(16, 20, 16, 16);

    // Course names and addresses come from the service: shown as typed.
    labelTip = new QLabel(main);
    labelTip->setObjectName(QStringLiteral("ticket_labelTip"));
    labelTip->setTextFormat(Qt::PlainText);
    labelTip->setFixedHeight(54);
    labelTip->setWordWrap(true);
    labelTip->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(labelTip);
    labelUrl = new QLabel(main);
    labelUrl->setObjectName(QStringLiteral("ticket_labelUrl"));
    labelUrl->setTextFormat(Qt::PlainText);
    labelUrl->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(labelUrl);
    buttonCopy = new QPushButton(main);
    buttonCopy->setObjectName(QStringLiteral("ticket_buttonCopy"));
    buttonCopy->setFixedWidth(108);
    buttonCopy->setText(CYnLiveFormTitleTicket::tr("复制地址"));
    column->addWidget(buttonCopy, 0, Qt::AlignHCenter);

    // Both timers are children of the popup, as the labels and the button are through its main
    // widget. Qt destroys them with it, so the destructor deletes only the holder object.
    hoverTimer = new QTimer(popup);
    leaveTimer = new QTimer(popup);
}

CYnLiveFormTitleTicket::CYnLiveFormTitleTicket(QWidget* parent)
    : CYNWidget(parent), m_ui(new CYnLiveFormTitleTicketUi)
{
    setObjectName(QStringLiteral("CYnLiveFormTitleTicket"));
    m_ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    // Qt::Tool makes this a top-level window even with a parent, so geometry() is in screen
    // coordinates. pointerInside and the toast position rely on that.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::Tool | Qt::FramelessWindowHint);
    setBackgroundImage(CYnHashImage::pixmap(QStringLiteral(":/resources/images/shadow.png")),
                       QMargins(0, 0, 0, 0));
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/formticket.css")));
    // The popup filters its own events, which lets eventFilter see a deactivation before the
    // normal handling does.
    installEventFilter(this);
    connect(m_ui->buttonCopy, &QPushButton::clicked, this, [this] { copyAddress(); });
    m_ui->hoverTimer->setInterval(kHideMs);
    // This timer repeats, so the check runs every second until the pointer is found outside. It
    // also catches a pointer that left without a hide from leaveEvent.
    connect(m_ui->hoverTimer, &QTimer::timeout, this, [this] {
        if (pointerInside()) return;
        m_ui->hoverTimer->stop();
        hide();
    });
    m_ui->leaveTimer->setInterval(kHideMs);
    connect(m_ui->leaveTimer, &QTimer::timeout, this, [this] {
        // QTimer repeats by default; stopping it first makes this a single check per start.
        m_ui->leaveTimer->stop();
        if (!pointerInside()) hide();
    });
}

CYnLiveFormTitleTicket::~CYnLiveFormTitleTicket()
{
    delete m_ui;
}

QString CYnLiveFormTitleTicket::inviteText(const QString& courseName)
{
    // One pass over the pattern: a "%1" inside the name stays as it is.
    return QStringLiteral("%1%2%3").arg(tr("我正在学习“"), courseName, tr("”你也快来学习吧！"));
}

void CYnLiveFormTitleTicket::showAt(QPoint pos, const QString& url, const QString& courseName)
{
    m_ui->labelUrl->setText(url);
    // The address is the service's; its tool-tip shows it as typed.
    m_ui->labelUrl->setToolTip(
        url.isEmpty() ? QString() : QStringLiteral("<qt>") + url.toHtmlEscaped() + QStringLiteral("</qt>"));
    m_ui->labelTip->setText(inviteText(courseName));
    // A countdown left from an earlier showing would otherwise hide the popup soon after it
    // reappears.
    m_ui->hoverTimer->stop();
    m_ui->leaveTimer->stop();
    move(pos);
    showWindow();
    setFocus(Qt::PopupFocusReason);
}

// Calling this again restarts the full 1000 ms. enterEvent cancels the countdown when the pointer
// reaches the popup in time.
void CYnLiveFormTitleTicket::startHideTimer()
{
    m_ui->leaveTimer->start(kHideMs);
}

void CYnLiveFormTitleTicket::copyAddress()
{
    QApplication::clipboard()->setText(m_ui->labelTip->text() + QLatin1Char('\n') + m_ui->labelUrl->text(),
                                       QClipboard::Clipboard);
    if (!m_ui->copyTimer) {
        m_ui->copyTimer = new QTimer(this);
        m_ui->copyTimer->setInterval(kHideMs);
        connect(m_ui->copyTimer, &QTimer::timeout, this, [this] {
            m_ui->copyTimer->stop();
            hide();
        });
    }
    // Starting a running timer restarts it, so the popup hides one second after the last click,
    // even with the pointer still on it.
    m_ui->copyTimer->start();
    CYnBalloonTip::showToast(geometry().center(), tr("复制成功!"));
}

bool CYnLiveFormTitleTicket::pointerInside() const
{
    return geometry().contains(QCursor::pos());
}

void CYnLiveFormTitleTicket::stopAndHide()
{
    m_ui->hoverTimer->stop();
    m_ui->leaveTimer->stop();
    hide();
}

void CYnLiveFormTitleTicket::enterEvent(QEvent* ev)
{
    m_ui->hoverTimer->start(kHideMs);
    m_ui->leaveTimer->stop();
    CYNWidget::enterEvent(ev);
}

void CYnLiveFormTitleTicket::leaveEvent(QEvent* ev)
{
    CYNWidget::leaveEvent(ev);
    // A leave event can come while the pointer is still within the rectangle; the popup then stays
    // and the hover timer goes on checking.
    if (!pointerInside()) stopAndHide();
}

bool CYnLiveFormTitleTicket::eventFilter(QObject* watched, QEvent* ev)
{
    if (watched == this && ev->type() == QEvent::WindowDeactivate) {
        stopAndHide();
        // Returning true ends the handling here: the popup's own event() does not get the
        // deactivation.
        return true;
    }
    return CYNWidget::eventFilter(watched, ev);
}

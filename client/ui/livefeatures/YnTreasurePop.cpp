/*
 * Receives draw events and dig answers for the chest and turns them into pictures, timers and
 * requests to the live room. The popup filters events, slides the chest in and limits its
 * lifetime; its body keeps the current draw and whether it has been dug. A new draw starts the
 * ring, the countdown and the hint timer together, and the countdown's end opens the chest for
 * digging. A click then gives the hint, digs or asks for details, depending on the ring and the
 * dug flag. Ending a draw stops the body's countdown and hint and forgets the record before the
 * popup hides.
 */
#include "YnTreasurePop.h"

#include <YnLog.h>

#include <QBitmap>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

#include "YnAvatarPaint.h"
#include "YnBalloonTip.h"
#include "YnHandles.h"
#include "YnLiveApiRecords.h"
#include "YnLiveChatEnv.h"
#include "YnLiveEventType.h"
#include "YnLiveForm.h"
#include "YnUiUtils.h"
#include "YnWindowPlacement.h"

namespace {

const char kLogFile[] = "ui\\livefeatures\\YnTreasurePop";
const char kStyle[] = ":/resources/styles/live/treasure.css";
// The hint's bubble (the style sheet stretches it over the hint's back).
const char kToastBack[] = ":/resources/images/live/CYnTreasureToastBack.png";

IYnLiveHandle* treasureLiveHandle()
{
    // Null when no provider is set or the provider has no room; the caller has to check.
    return liveChatEnv().liveHandle ? liveChatEnv().liveHandle() : nullptr;
}

// Our captions are rich text whose "\n" is a line break.
QString captionHtml(const QString& text)
{
    QString html = text;
    return html.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
}

}  // namespace

// --- ring ---------------------------------------------------------------------

CYnTreasureCircleRing::CYnTreasureCircleRing(QWidget* parent) : CYnWidgetBase(parent)
{
    setObjectName(QStringLiteral("CYnTreasureCircleRing"));
    // The ring lies over the chest picture, so mouse presses must pass through it to reach the
    // body's mousePressEvent().
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer = new QTimer(this);
    // The draw's times are the service's: Qt's default (coarse) timers may
    // fire up to 5 % early, which let a 10 s ring fill before the service
    // opened the draw. Precise timers are never early.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &CYnTreasureCircleRing::tick);
}

// All three values are milliseconds. A wait of 10 s comes in as start(0, 10000, 200) and fills in
// 50 ticks of 7.2 degrees.
void CYnTreasureCircleRing::start(int current, int total, int interval)
{
    m_current = current;
    // spanDegrees() divides by the total, so it may never be zero.
    m_total = total > 0 ? total : 1;
    m_interval = interval;
    m_timer->start(interval);
    update();
}

void CYnTreasureCircleRing::tick()
{
    // Adds the nominal interval, not the time really passed. Late ticks therefore make the ring
    // lag behind the clock, and finish() closes the gap when the countdown ends.
    m_current += m_interval;
    if (m_current >= m_total) {
        // Clamped so that the arc stops at exactly 360 degrees even if the total is no multiple of
        // the interval.
        m_current = m_total;
        m_timer->stop();
    }
    update();
}

void CYnTreasureCircleRing::finish()
{
    m_timer->stop();
    m_current = m_total;
    update();
}

bool CYnTreasureCircleRing::isFinished() const
{
    // Asks the timer, not the count, so a ring that was never started also counts as finished.
    return !m_timer->isActive();
}

int CYnTreasureCircleRing::spanDegrees() const
{
    // The floating-point factor keeps the product from overflowing an int. The result is cut, not
    // rounded: 3333 of 10000 gives 119.
    return static_cast<int>(m_current * 360.0 / m_total);
}

void CYnTreasureCircleRing::paintEvent(QPaintEvent* ev)
{
    {
        // The inner block ends this painter before the base class paints, because a widget may
        // have just one active painter at a time.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintRingArc(&painter, rect(), 0, spanDegrees(), 4, QColor(QStringLiteral("#ffdb86")));
    }
    CYnWidgetBase::paintEvent(ev);
}

// --- picture ------------------------------------------------------------------

CYnTextBitmap::CYnTextBitmap(QWidget* parent) : QLabel(parent)
{
    // A layout inside the label puts the caption on top of the label's own picture.
    auto* box = new QVBoxLayoutE(this);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("CYnTreasurePixCaption"));
    m_caption->setWordWrap(true);
    m_caption->setAlignment(Qt::AlignCenter);
    // Two lines of 12-pixel type: 30 pixels high cut the second at its
    // foot.
    m_caption->setFixedSize(30, 36);
    m_caption->setTextFormat(Qt::RichText);
    QFont font = m_caption->font();
    font.setPixelSize(12);
    m_caption->setFont(font);
    box->addWidget(m_caption, 0, Qt::AlignCenter);
}

void CYnTextBitmap::setState(int state)
{
    // The caption's markup sets no colour, so the text takes the palette's WindowText.
    auto colour = [this](const char* name) {
        QPalette p = m_caption->palette();
        p.setColor(QPalette::WindowText, QColor(QLatin1String(name)));
        m_caption->setPalette(p);
    };
    switch (state) {
        case 0:
            setPixmap(QPixmap(QStringLiteral(":/resources/images/live/treasureLightting.png")));
            // The waiting picture carries no words, so the caption of the draw before has to go.
            m_caption->clear();
            break;
        case 1:
            setPixmap(QPixmap(QStringLiteral(":/resources/images/live/treasureWaitDig.png")));
            m_caption->setText(captionHtml(tr("<p style='line-height:80%'>开始\n挖宝</p>")));
            colour("#ffdb86");
            break;
        case 2:
            setPixmap(QPixmap(QStringLiteral(":/resources/images/live/treasureWaitDig.png")));
            m_caption->setText(captionHtml(tr("<p style='line-height:80%'>空空\n如也</p>")));
            colour("#ffffff");
            break;
        case 3:
            setPixmap(QPixmap(QStringLiteral(":/resources/images/live/treasure_dig_score_bg.png")));
            // The caption is left alone here because setScore() supplies it.
            break;
        default:
            // Leaves before m_state is stored, so state() keeps naming the picture on show.
            return;
    }
    m_state = state;
}

// Writes just the caption, for example "+15" over the second line; picture and state change
// through setState(3).
void CYnTextBitmap::setScore(int score)
{
    QPalette p = m_caption->palette();
    p.setColor(QPalette::WindowText, QColor(QStringLiteral("#ffffff")));
    m_caption->setPalette(p);
    m_caption->setText(captionHtml(tr("<p style='line-height:80%'>+%1\n积分</p>").arg(score)));
}

// --- hint toast ---------------------------------------------------------------

CYnTreasureToast::CYnTreasureToast(QWidget* parent)
    : CYnWindowBase(parent, Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // A window of its own, because a child widget would be clipped to the 82-pixel chest. As a
    // tool window it normally gets no taskbar entry.
    setWindowFlags(windowFlags() | Qt::Tool);
    setObjectName(QStringLiteral("CYnTreasureToast"));
    setStyleSheet(readTextFile(QString::fromLatin1(kStyle)));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* back = new QWidget(this);
    m_back = back;
    back->setObjectName(QStringLiteral("CYnTreasureToastBack"));
    outer->addWidget(back);
    auto* inner = new QVBoxLayout(back);
    inner->setContentsMargins(0, 0, 0, 15);
    m_text = new QLabel(back);
    m_text->setObjectName(QStringLiteral("CYnTreasureToastText"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setTextFormat(Qt::RichText);
    m_text->setWordWrap(true);
    inner->addWidget(m_text);
}

// The text is read as markup, so words from outside must be escaped first, as showCodeHint() does.
void CYnTreasureToast::setText(const QString& text)
{
    m_text->setText(text);
}

QString CYnTreasureToast::text() const
{
    return m_text->text();
}

void CYnTreasureToast::resizeEvent(QResizeEvent* ev)
{
    CYnWindowBase::resizeEvent(ev);
    applyBubbleShape();
}

void CYnTreasureToast::showEvent(QShowEvent* ev)
{
    // Computed again on showing, since the compositor may have been switched on or off while the
    // toast was hidden.
    applyBubbleShape();
    CYnWindowBase::showEvent(ev);
}

// Without a compositor the bubble's transparent surroundings (its corners,
// beside its arrow) would show black: the window's shape is the bubble, as
// its picture is stretched over the back.
void CYnTreasureToast::applyBubbleShape()
{
    if (ynCompositorRunning()) {
        // A mask left from a time without compositor would cut the smooth edge.
        if (!mask().isEmpty()) clearMask();
        return;
    }
    // The layout may still be pending; without this the size and position of the back, used below,
    // could be outdated.
    layout()->activate();
    const QImage bubble = QImage(QString::fromLatin1(kToastBack))
                              .scaled(m_back->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_ARGB32);
    if (bubble.isNull()) return;
    // Pixels at least half opaque: the faint rim of the outline would show
    // as dark dots.
    const QBitmap shape = QBitmap::fromImage(bubble.createAlphaMask(Qt::ThresholdAlphaDither));
    // The region is in the back's coordinates and the mask in the window's, hence the shift.
    setMask(QRegion(shape).translated(m_back->pos()));
}

// --- body ---------------------------------------------------------------------

CYnTreasurePopMain::CYnTreasurePopMain(QWidget* parent) : CYnWidgetBase(parent)
{
    setObjectName(QStringLiteral("CYnTreasurePopMain"));
    auto* outer = new QVBoxLayoutE(this);
    auto* holder = new QWidget(this);
    outer->addWidget(holder);
    auto* box = new QVBoxLayoutE(holder);

    // Being a child object, the toast is deleted with the body although it is a separate window.
    m_toast = new CYnTreasureToast(this);
    m_toast->setFixedSize(232, 100);
    m_toast->hide();

    m_picture = new CYnTextBitmap(holder);
    m_picture->setObjectName(QStringLiteral("CYnTreasurePix"));
    m_picture->setFixedSize(82, 82);
    m_picture->setScaledContents(true);
    box->addWidget(m_picture, 0, Qt::AlignCenter);

    // Not in the layout: the ring floats over the picture, and being created after the holder it
    // is stacked above it. resizeEvent() centres it.
    m_ring = new CYnTreasureCircleRing(this);
    m_ring->setFixedSize(60, 60);
    m_ring->show();

    m_countdown = new QTimer(this);
    m_countdown->setTimerType(Qt::PreciseTimer);  // never ready before the service opens the draw
    m_countdown->setSingleShot(true);
    connect(m_countdown, &QTimer::timeout, this, &CYnTreasurePopMain::onCountdown);
    m_hintTimer = new QTimer(this);
    m_hintTimer->setInterval(15000);
    connect(m_hintTimer, &QTimer::timeout, this, &CYnTreasurePopMain::onHintTimeout);
}

// The toast still exists here, as child objects are deleted after this body has run. Without a
// live window the cast gives null and nothing is detached.
CYnTreasurePopMain::~CYnTreasurePopMain()
{
    // The live window moves attached windows along; the toast goes first.
    if (auto* live = qobject_cast<CYnWindowBase*>(CYnLiveForm::liveWidget())) live->detachWindow(m_toast);
}

void CYnTreasurePopMain::resizeEvent(QResizeEvent* ev)
{
    CYnWidgetBase::resizeEvent(ev);
    QRect r = m_ring->geometry();
    // For an 82 by 82 body the centre is (40, 40), which puts the 60-pixel ring at (11, 11).
    r.moveCenter(rect().center());
    m_ring->move(r.topLeft());
}

void CYnTreasurePopMain::onCountdown()
{
    m_countdown->stop();
    // The ring may be some ticks behind. It has to count as finished now, or clickChest() would go
    // on showing the hint.
    m_ring->finish();
    m_hintTimer->stop();
    m_toast->hide();
    setReadyToDig();
}

void CYnTreasurePopMain::onHintTimeout()
{
    m_toast->hide();
    // This timer repeats, so it is stopped by hand. Once it is inactive, leaveEvent() hides the
    // toast as soon as the mouse leaves.
    m_hintTimer->stop();
}

void CYnTreasurePopMain::onTreasureEvent(const SharedYnBasePtr& event)
{
    if (!event) return;
    if (event->type == eLiveEventTreasureDug) {
        // Whether the chest still showed a draw: after the draw's end the
        // answer is in the chat only.
        const char* where = m_treasure ? "on the chest" : "on a chest whose draw has ended";
        // A refusal does not touch picture or m_dug, so the next click can dig again.
        if (event->code != 0) {
            YNLOG_NOTICE(kLogFile) << "dig answer shown " << where << ": refused, " << event->text;
            // The balloon shows its text as plain text: the service's words
            // go in as they are.
            CYnBalloonTip::showTip(m_picture->mapToGlobal(QPoint(0, 0)), QString::fromStdWString(event->text),
                                   2, 1);
            return;
        }
        YNLOG_NOTICE(kLogFile) << "dig answer shown " << where << ": " << event->value << " points";
        if (event->value != 0) {
            m_picture->setScore(event->value);
            m_picture->setState(3);
        } else {
            m_picture->setState(2);
        }
        // Set for an empty chest too: from now on a click asks for the details.
        m_dug = true;
        return;
    }
    if (event->type != eLiveEventTreasure) return;
    m_treasure = event;
    auto treasure = std::dynamic_pointer_cast<YNTeasureMsg>(event);
    if (!treasure) return;
    // A new draw may be dug even if the one before it was.
    m_dug = false;
    // No waiting time: the ring is closed at once and the chest opens without a countdown.
    if (treasure->delayDuration < 1) {
        m_ring->finish();
        setReadyToDig();
        return;
    }
    m_picture->setState(0);
    // The service's seconds become milliseconds, 10 to 10000. Ring and countdown get the same
    // length; the countdown decides when digging starts, the ring just shows it.
    m_ring->start(0, treasure->delayDuration * 1000, 200);
    m_countdown->start(treasure->delayDuration * 1000);
    m_hintTimer->start();
}

void CYnTreasurePopMain::showCodeHint()
{
    // Called at the end of the slide and by early clicks. A draw without waiting time has a
    // finished ring by then and so gets no hint.
    if (m_toast->isVisible() || m_ring->isFinished()) return;
    auto treasure = std::dynamic_pointer_cast<YNTeasureMsg>(m_treasure);
    if (!treasure) return;
    // The lucky code is the teacher's text: escaped into the hint.
    const QString code = QString::fromStdWString(treasure->signal).toHtmlEscaped();
    m_toast->setText(tr("<span style='color:#575e65'>发送 \"</span><span style='color:#cb32fd'>%1</span>"
                        "<span style='color:#575e65'>\" 可增加中奖概率</span>")
                         .arg(code));
    // The toast stands directly above the picture, 50 pixels left of centre. With the picture's
    // top centre at (1000, 600), the 232 by 100 toast goes to (834, 500).
    const QPoint p = m_picture->mapToGlobal(QPoint(m_picture->width() / 2, 0));
    m_toast->move(p.x() - m_toast->width() / 2 - 50, p.y() - m_toast->height());
    m_toast->showWindow();
    // Attached so that it moves along with the live window; the destructor undoes this.
    if (auto* live = qobject_cast<CYnWindowBase*>(CYnLiveForm::liveWidget())) live->attachWindow(m_toast);
}

void CYnTreasurePopMain::resetTreasure()
{
    m_countdown->stop();
    m_toast->hide();
    m_hintTimer->stop();
    // With the record gone, showCodeHint() does nothing, and a late dig answer is logged as one
    // for an ended draw.
    m_treasure.reset();
    m_dug = false;
}

void CYnTreasurePopMain::setReadyToDig()
{
    m_picture->setState(1);
}

void CYnTreasurePopMain::clickChest()
{
    // While the ring runs, a click repeats the hint and sends nothing to the room.
    if (!m_ring->isFinished()) {
        showCodeHint();
        return;
    }
    IYnLiveHandle* handle = treasureLiveHandle();
    if (!handle) {
        YNLOG_WARN(kLogFile) << "no live room to dig in";
        return;
    }
    // m_dug turns true with an accepted answer, not with the click itself.
    if (m_dug) {
        YNLOG_NOTICE(kLogFile) << "chest clicked again: the draw's details are asked, no second dig";
        if (auto treasure = std::dynamic_pointer_cast<YNTeasureMsg>(m_treasure))
            handle->digTreasureInfo(treasure->treasureId);
        return;
    }
    YNLOG_NOTICE(kLogFile) << "chest clicked: dig";
    handle->digTreasure();
}

void CYnTreasurePopMain::mousePressEvent(QMouseEvent* ev)
{
    CYnWidgetBase::mousePressEvent(ev);
    if (ev->button() == Qt::LeftButton) clickChest();
}

void CYnTreasurePopMain::leaveEvent(QEvent* ev)
{
    CYnWidgetBase::leaveEvent(ev);
    // During the hint timer's 15 s the toast stays even when the mouse leaves the chest.
    if (!m_hintTimer->isActive()) m_toast->hide();
}

// --- popup --------------------------------------------------------------------

CYnTreasurePop::CYnTreasurePop(QWidget* parent) : CYnWidgetBase(parent)
{
    setObjectName(QStringLiteral("CYnTreasurePop"));
    setStyleSheet(readTextFile(QString::fromLatin1(kStyle)));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(82, 82);
    auto* outer = new QVBoxLayoutE(this);
    auto* holder = new QWidget(this);
    outer->addWidget(holder);
    auto* box = new QVBoxLayoutE(holder);
    m_body = new CYnTreasurePopMain(holder);
    box->addWidget(m_body);

    m_hideTimer = new QTimer(this);
    m_hideTimer->setTimerType(Qt::PreciseTimer);  // the chest stays for the whole draw
    m_hideTimer->setSingleShot(true);
    connect(m_hideTimer, &QTimer::timeout, this, &CYnTreasurePop::stopTreasure);
    m_slide = new QPropertyAnimation(this, "geometry", this);
    m_slide->setDuration(400);
    m_slide->setEasingCurve(QEasingCurve::InQuad);
    // The hint waits for the end of the slide because it is placed by the chest's position on
    // screen, which changes until then.
    connect(m_slide, &QPropertyAnimation::finished, m_body, &CYnTreasurePopMain::showCodeHint);
}

void CYnTreasurePop::onTreasureEvent(const SharedYnBasePtr& event)
{
    if (!event) return;
    // An answer goes straight to the body: it neither shows the chest again nor prolongs its stay.
    if (event->type == eLiveEventTreasureDug) {
        m_body->onTreasureEvent(event);
        return;
    }
    if (event->type != eLiveEventTreasure) return;
    auto treasure = std::dynamic_pointer_cast<YNTeasureMsg>(event);
    // Checked before the body hears of it, so a failed draw leaves the running one undisturbed.
    if (!treasure || treasure->code != 0) return;
    m_body->onTreasureEvent(event);
    showWindow();
    raise();
    QWidget* column = parentWidget();
    const int right = column ? column->rect().right() : width();
    const int bottom = column ? column->rect().bottom() : height();
    // In a column of 300 by 600 pixels right is 299 and bottom 599, so the chest ends at (207,
    // 397). It starts at x = 299, where the column clips nearly all of it.
    const QRect target(right - width() - 10, bottom - height() - 120, width(), height());
    QRect start = target;
    start.moveLeft(right);
    // A slide still running for an earlier draw is dropped. Stopping it by hand does not emit
    // finished(), so no hint appears midway.
    m_slide->stop();
    m_slide->setStartValue(start);
    m_slide->setEndValue(target);
    m_slide->start();
    // Counts from the arrival of the event, so it runs alongside the waiting time. A new draw
    // restarts it, and a negative duration becomes 0, which hides the chest on the next pass of
    // the event loop.
    m_hideTimer->start(std::max(0, treasure->expireDuration) * 1000);
}

void CYnTreasurePop::stopTreasure()
{
    m_hideTimer->stop();
    m_body->resetTreasure();
    hide();
}

CYnTreasurePop* ynCreateTreasurePop(QWidget* column)
{
    auto* pop = new CYnTreasurePop(column);
    pop->show();
    // Leaves the new chest hidden and without a draw until an event brings one.
    pop->stopTreasure();
    return pop;
}

#include "YnChoiceShareRect.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <algorithm>

#include "YnAvatarPaint.h"
#include "YnHashImage.h"
#include "YnScreenGeometry.h"

namespace {

const char* const kBackground = ":/resources/images/live/sharedesktop/sharebg.png";
const char* const kBasePoint = ":/resources/images/live/sharedesktop/basepoint.png";
const char* const kSizeArea = ":/resources/images/live/sharedesktop/sizearea.png";
const char* const kFrame = ":/resources/images/live/sharedesktop/shardrectangle.png";

// What the encoder takes: width down to a multiple of 16, height down to even.
QSize snapped(const QSize& s)
{
    return QSize(s.width() - s.width() % 16, s.height() - s.height() % 2);
}

}  // namespace

CYnChoiceShareRect::CYnChoiceShareRect(QWidget* parent)
    : CYnWindowBase(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setMinimumSize(kMinWidth, kMinHeight);
    resize(1280, 720);
    if (ynscreen::count() > 1) {
        const QRect first = ynScreenGeometry().screens().front().geometry;
        move(first.x() + (first.width() - width()) / 2, first.y() + (first.height() - height()) / 2);
    }

    m_fullScreenButton = new QPushButton(this);
    m_fullScreenButton->setObjectName("fullScreenButton");
    m_fullScreenButton->setToolTip(QStringLiteral("全屏"));
    m_fullScreenButton->setStyleSheet(
        "QPushButton#fullScreenButton{border:none;background-repeat: no-repeat;background-position: center "
        "center;background-image:url(:/resources/images/live/sharedesktop/fullscreen.png);}");
    m_cancelFullScreenButton = new QPushButton(this);
    m_cancelFullScreenButton->setObjectName("cancelFullScreenButton");
    m_cancelFullScreenButton->setToolTip(QStringLiteral("取消全屏"));
    m_cancelFullScreenButton->setStyleSheet(
        "QPushButton#cancelFullScreenButton{border:none;background-repeat: no-repeat;background-position: "
        "center center;background-image:url(:/resources/images/live/sharedesktop/cancel_fullscreen.png);}");
    for (QPushButton* b : {m_fullScreenButton, m_cancelFullScreenButton}) {
        b->setFixedSize(48, 48);
        b->setCheckable(true);
        b->setChecked(false);
        b->hide();
    }
    connect(m_fullScreenButton, &QPushButton::clicked, this, [this] { setFullScreen(true); });
    connect(m_cancelFullScreenButton, &QPushButton::clicked, this, [this] {
        m_cancelFullScreenButton->hide();
        m_fullScreenButton->setChecked(false);
        setGeometry(m_normalGeometry);
    });
}

void CYnChoiceShareRect::showWindow()
{
    if (!isVisible()) grabDesktop();
    CYnWindowBase::showWindow();
    activateWindow();
}

void CYnChoiceShareRect::grabDesktop()
{
    // Selecting, the dimmed middle shows the desktop under it. A translucent
    // window does that only under a compositing window manager (without one
    // it is black), so a picture of the desktop taken before the frame shows
    // is painted there.
    m_desktop = QPixmap();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect all = screen->virtualGeometry();
    m_desktop = screen->grabWindow(0, all.x(), all.y(), all.width(), all.height());
    m_desktopOrigin = all.topLeft();
}

bool CYnChoiceShareRect::isFullScreen() const
{
    return m_fullScreenButton->isChecked();
}

QRect CYnChoiceShareRect::captureRect() const
{
    return captureOf(geometry());
}

QRect CYnChoiceShareRect::captureOf(const QRect& window) const
{
    QRect inner = window.adjusted(kFrameMargin, kFrameMargin, -kFrameMargin, -kFrameMargin);
    if (m_sharing) inner.setTop(inner.top() + kBandHeight);
    inner.setSize(snapped(inner.size()));
    return inner;
}

int CYnChoiceShareRect::hitTest(const QPoint& pos) const
{
    const int w = width(), h = height();
    if (QRect(0, 0, kGripSize, kGripSize).contains(pos)) return 1;
    if (QRect(w - kGripSize, 0, kGripSize, kGripSize).contains(pos)) return 4;
    if (QRect(0, h - kGripSize, kGripSize, kGripSize).contains(pos)) return 3;
    if (QRect(w - kGripSize, h - kGripSize, kGripSize, kGripSize).contains(pos)) return 2;
    if (!rect().contains(pos)) return 0;
    if (m_sharing) return QRect(0, 0, w, kBandHeight).contains(pos) ? 5 : 0;
    const bool buttons = m_fullScreenButton->isVisible() || m_cancelFullScreenButton->isVisible();
    if (buttons && QRect(w - 40, 0, 40, h).contains(pos)) return 0;
    return 5;
}

void CYnChoiceShareRect::setRegionCursor(int region)
{
    switch (region) {
        case 1:
        case 2:
            setCursor(Qt::SizeFDiagCursor);
            break;
        case 3:
        case 4:
            setCursor(Qt::SizeBDiagCursor);
            break;
        case 5:
            setCursor(Qt::SizeAllCursor);
            break;
        default:
            setCursor(Qt::ArrowCursor);
            break;
    }
}

void CYnChoiceShareRect::mousePressEvent(QMouseEvent* ev)
{
    if (ev->button() != Qt::LeftButton) return;
    m_pressed = true;
    m_region = hitTest(ev->pos());
    if (m_region == 5) {
        m_moving = true;
        m_resizing = false;
        m_lastGlobalPos = ev->globalPos();
    } else if (m_region >= 1 && m_region <= 4) {
        m_resizing = true;
        m_moving = false;
        m_lastGlobalPos = ev->globalPos();
    }
}

void CYnChoiceShareRect::mouseMoveEvent(QMouseEvent* ev)
{
    if (m_moving) {
        moveStep(ev->globalPos());
    } else if (m_resizing) {
        resizeStep(ev->globalPos());
        m_fullScreenButton->setChecked(false);
    } else if (ev->buttons() == Qt::NoButton) {
        m_region = hitTest(ev->pos());
        setRegionCursor(m_region);
    }
}

void CYnChoiceShareRect::mouseReleaseEvent(QMouseEvent*)
{
    m_pressed = m_moving = m_resizing = false;
}

void CYnChoiceShareRect::mouseDoubleClickEvent(QMouseEvent*)
{
    m_pressed = m_moving = m_resizing = false;
    unsetCursor();
    finishSelect();
}

void CYnChoiceShareRect::moveStep(const QPoint& global)
{
    const QPoint delta = global - m_lastGlobalPos;
    m_lastGlobalPos = global;
    QRect candidate = geometry().translated(delta);
    // While sharing, what must stay on the screens is what is captured: the
    // band may stand above a screen's top edge.
    QRect checked = candidate;
    if (m_sharing)
        checked = candidate.adjusted(kFrameMargin, kFrameMargin + kBandHeight, -kFrameMargin, -kFrameMargin);
    if (!ynscreen::isRectOnScreens(checked, true)) return;
    move(candidate.topLeft());
}

void CYnChoiceShareRect::resizeStep(const QPoint& p)
{
    if (!ynscreen::isPointOnScreens(p, true)) return;
    const QRect old = geometry();
    QRect r = old;
    switch (m_region) {
        case 1:
            r.setLeft(p.x());
            r.setTop(p.y());
            break;
        case 2:
            r.setRight(p.x());
            r.setBottom(p.y());
            break;
        case 3:
            r.setLeft(p.x());
            r.setBottom(p.y());
            break;
        case 4:
            r.setRight(p.x());
            r.setTop(p.y());
            break;
        default:
            return;
    }
    const bool movesLeft = m_region == 1 || m_region == 3;
    const bool movesTop = m_region == 1 || m_region == 4;
    int w = std::max(r.width(), minimumWidth());
    int h = std::max(r.height(), minimumHeight());
    if (m_sharing) {
        // The frame shows exactly what is captured, so its inside keeps the
        // encoder's sizes while the share runs.
        const QSize inner = snapped(QSize(w - 2 * kFrameMargin, h - 2 * kFrameMargin - kBandHeight));
        w = inner.width() + 2 * kFrameMargin;
        h = inner.height() + 2 * kFrameMargin + kBandHeight;
    }
    // The edge opposite the grabbed corner stays where it was.
    const int left = movesLeft ? old.right() + 1 - w : old.left();
    const int top = movesTop ? old.bottom() + 1 - h : old.top();
    const QRect result(left, top, w, h);
    if (m_sharing &&
        !ynscreen::isRectOnScreens(
            result.adjusted(kFrameMargin, kFrameMargin + kBandHeight, -kFrameMargin, -kFrameMargin), true))
        return;
    setGeometry(result);
    m_normalGeometry = result;
}

void CYnChoiceShareRect::keyPressEvent(QKeyEvent* ev)
{
    if (m_sharing) return;
    if (ev->key() == Qt::Key_Escape)
        hide();
    else if (ev->key() == Qt::Key_Return || ev->key() == Qt::Key_Enter)
        finishSelect();
}

void CYnChoiceShareRect::finishSelect()
{
    // Pull the window wholly onto the screens first (while sharing, what is
    // captured: the band may stand above the top edge).
    QRect g = geometry();
    if (m_sharing) {
        const QRect kept = ynscreen::keptOnScreens(
            g.adjusted(kFrameMargin, kFrameMargin + kBandHeight, -kFrameMargin, -kFrameMargin), true);
        g = kept.adjusted(-kFrameMargin, -kFrameMargin - kBandHeight, kFrameMargin, kFrameMargin);
    } else {
        g = ynscreen::keptOnScreens(g, true);
    }
    // The inside is measured below the band while sharing, so a second
    // confirmation reports the same area instead of one that takes the band in.
    QRect inner = g.adjusted(kFrameMargin, kFrameMargin, -kFrameMargin, -kFrameMargin);
    if (m_sharing) inner.setTop(inner.top() + kBandHeight);
    inner.setSize(snapped(inner.size()));
    QRect window = inner.adjusted(-kFrameMargin, -kFrameMargin, kFrameMargin, kFrameMargin);
    if (m_sharing) window.setTop(window.top() - kBandHeight);
    setGeometry(window);
    setSharing(true);
    m_lastReported = inner;
    Q_EMIT signalFinishSelectArea(inner);
}

void CYnChoiceShareRect::setSharing(bool on)
{
    if (!on && m_sharing && isVisible()) grabDesktop();  // the shared area shows the desktop now
    if (on != m_sharing) {
        QRect g = geometry();
        g.setTop(g.top() + (on ? -kBandHeight : kBandHeight));
        m_sharing = on;
        // Changing the look reports nothing: the capture area keeps its place.
        m_lastReported = captureOf(g);
        setGeometry(g);
    }
    updateShape();
    update();
}

void CYnChoiceShareRect::updateShape()
{
    if (!m_sharing) {
        clearMask();
        return;
    }
    // While sharing, the window is only its band and its frame: the shared
    // area is a hole in it, so the teacher sees what is shared and clicks
    // through it (a transparent middle would still take every click, and
    // without a compositing window manager it would be painted black).
    if (isFullScreen()) {
        // The whole screen is shared and no frame is drawn.
        setMask(QRegion(0, 0, 1, 1));
        return;
    }
    // What is painted: the frame and band lie 6 px inside the window.
    QRegion shape(rect().adjusted(6, 6, -6, -6));
    shape -= QRegion(rect().adjusted(kFrameMargin, kFrameMargin + kBandHeight, -kFrameMargin, -kFrameMargin));
    setMask(shape);
}

void CYnChoiceShareRect::setFullScreen(bool on)
{
    if (on) {
        m_fullScreenButton->setChecked(true);
        m_normalGeometry = geometry();
        setGeometry(ynscreen::screenOf(geometry()).geometry);
    } else {
        m_fullScreenButton->setChecked(false);
        setGeometry(m_normalGeometry);
    }
}

void CYnChoiceShareRect::notifyChange()
{
    if (!m_sharing) return;
    const QRect rc = captureRect();
    if (rc == m_lastReported) return;
    m_lastReported = rc;
    Q_EMIT signalChangeSelectArea(rc);
}

void CYnChoiceShareRect::resizeEvent(QResizeEvent* ev)
{
    CYnWindowBase::resizeEvent(ev);
    updateShape();
    for (QPushButton* b : {m_fullScreenButton, m_cancelFullScreenButton})
        b->move(rect().right() - b->width() - 10, rect().bottom() / 2 - b->height());
    notifyChange();
}

void CYnChoiceShareRect::moveEvent(QMoveEvent* ev)
{
    CYnWindowBase::moveEvent(ev);
    // Selecting, the middle shows the part of the desktop's picture under
    // the frame: a move (which repaints nothing by itself) changes the part.
    if (!m_sharing && !m_desktop.isNull()) update();
    notifyChange();
}

void CYnChoiceShareRect::leaveEvent(QEvent* ev)
{
    CYnWindowBase::leaveEvent(ev);
    m_fullScreenButton->hide();
    m_cancelFullScreenButton->hide();
}

bool CYnChoiceShareRect::eventFilter(QObject* watched, QEvent* ev)
{
    return CYnWindowBase::eventFilter(watched, ev);
}

void CYnChoiceShareRect::paintFrame(QPainter& painter)
{
    if (m_sharing && isFullScreen()) return;
    QRect r = rect().adjusted(6, 6, -6, -6);
    if (m_sharing) {
        const QRect band = QRect(0, 0, width(), kBandHeight).adjusted(6, 6, -6, 6);
        painter.fillRect(band, QColor("#e54839"));
        painter.setPen(QColor("#ffffff"));
        painter.drawText(band.adjusted(6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         tr("直播区域"));
        r.setTop(r.top() + kBandHeight);
    }
    const QPixmap frame = CYnHashImage::pixmap(kFrame);
    if (!frame.isNull()) {
        painter.drawPixmap(r.topLeft(), ninePatchScaled(frame, QMargins(8, 8, 8, 8), r.size()));
    } else {
        // Without the picture the frame is still seen.
        painter.setPen(QPen(m_sharing ? QColor("#e54839") : QColor("#76b600"), 2));
        painter.drawRect(r.adjusted(1, 1, -1, -1));
    }
}

void CYnChoiceShareRect::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_sharing) {
        paintFrame(painter);
        return;
    }
    if (!m_desktop.isNull())
        painter.drawPixmap(QPoint(0, 0), m_desktop, QRect(pos() - m_desktopOrigin, size()));
    const QPixmap background = CYnHashImage::pixmap(kBackground);
    if (!background.isNull())
        painter.drawPixmap(rect(), background);
    else
        painter.fillRect(rect(), QColor(0, 0, 0, 48));
    paintFrame(painter);
    const QPixmap point = CYnHashImage::pixmap(kBasePoint);
    if (!point.isNull()) {
        painter.drawPixmap(0, 0, point);
        painter.drawPixmap(width() - kGripSize, 0, point);
        painter.drawPixmap(0, height() - kGripSize, point);
        painter.drawPixmap(width() - kGripSize, height() - kGripSize, point);
    }
    painter.setPen(Qt::white);
    const QRect label((width() - 142) / 2, 8, 142, 22);
    const QPixmap area = CYnHashImage::pixmap(kSizeArea);
    if (!area.isNull())
        painter.drawPixmap(label, area);
    else
        painter.fillRect(label, QColor(0, 0, 0, 160));
    const QRect inner = rect().adjusted(kFrameMargin, kFrameMargin, -kFrameMargin, -kFrameMargin);
    const QString text = QString("%1:%2x%3").arg(QObject::tr("Area")).arg(inner.width()).arg(inner.height());
    drawElidedText(&painter, label, painter.fontMetrics(), text, Qt::ElideRight,
                   Qt::AlignCenter | Qt::TextSingleLine);
}

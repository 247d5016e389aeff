/*
 * Moves and resizes registered windows by watching their mouse events. addWidget makes one item
 * per widget and installs the helper as its event filter; the filter hands press, release, move,
 * leave and hover events to that item. A press records which edges were hit and where the window
 * was grabbed, later moves use that record to resize or move, and the release ends the drag. The
 * items read the switches of their helper through a shared private object, while the edge depth is
 * one value for the process.
 */
#include "YnFramelessHelper.h"

#include <QEvent>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QWidget>

namespace {
// One value for the whole process: once a shadowed window sets 16, every
// frameless window uses 16-pixel edge zones.
int g_borderWidth = 5;
}  // namespace

// Items read these switches at each event, so a change of movable or resizable takes effect at
// once. The rubber band switches also need updateRubberBandStatus, because the band has to be
// created or deleted.
class CYNNcFramelessHelperPrivate
{
public:
    QHash<QWidget*, CYNNcFramelessItem*> items;
    bool widgetMovable = true;
    bool widgetResizable = true;
    bool rubberBandOnResize = false;
    bool rubberBandOnMove = false;
};

// ---------------------------------------------------------------------------
void CYNNcEdgeState::reset()
{
    *this = CYNNcEdgeState();
}

// Point and rectangle are both in screen coordinates, and the zone limits are inclusive. For a
// frame at x 100 with width 400 and depth 5, the left zone is 100 to 105 and the right zone 495 to
// 500. A corner sets its two edge flags as well, so callers must test corners before edges.
void CYNNcEdgeState::recalculate(const QPoint& p, const QRect& r, int b)
{
    const int x = r.x(), y = r.y(), w = r.width(), h = r.height();
    onLeftEdge = p.x() >= x && p.x() <= x + b;
    onRightEdge = p.x() >= x + w - b && p.x() <= x + w;
    onTopEdge = p.y() >= y && p.y() <= y + b;
    onBottomEdge = p.y() >= y + h - b && p.y() <= y + h;
    onTopLeftEdge = onTopEdge && onLeftEdge;
    onBottomLeftEdge = onBottomEdge && onLeftEdge;
    onTopRightEdge = onTopEdge && onRightEdge;
    onBottomRightEdge = onBottomEdge && onRightEdge;
    onEdges = onLeftEdge || onRightEdge || onTopEdge || onBottomEdge;
}

// ---------------------------------------------------------------------------
CYNNcFramelessItem::CYNNcFramelessItem(CYNNcFramelessHelperPrivate* d, QWidget* widget)
    : m_d(d), m_widget(widget)
{
    m_windowFlags = widget->windowFlags();
    // Without tracking, Qt sends mouse moves only while a button is held, and without WA_Hover no
    // HoverMove comes; the edge cursors need them with no button pressed.
    widget->setMouseTracking(true);
    widget->setAttribute(Qt::WA_Hover, true);
    updateRubberBandStatus();
}

// The rubber band has no parent widget, so the item owns it and deletes it on both paths.
CYNNcFramelessItem::~CYNNcFramelessItem()
{
    if (m_widgetGoing) {
        delete m_rubberBand;
        m_rubberBand = nullptr;
        return;
    }
    const bool visible = m_widget->isVisible();
    m_widget->setMouseTracking(false);
    // Changing the window flags hides a window; put its visibility back.
    if (m_widget->windowFlags() != m_windowFlags) m_widget->setWindowFlags(m_windowFlags);
    m_widget->setAttribute(Qt::WA_Hover, false);
    m_widget->setVisible(visible);
    delete m_rubberBand;
    m_rubberBand = nullptr;
}

// One band serves both kinds of drag: it is made when either switch is on and deleted when both
// are off. An existing band is kept, so repeated calls are harmless.
void CYNNcFramelessItem::updateRubberBandStatus()
{
    if (m_d->rubberBandOnMove || m_d->rubberBandOnResize) {
        if (!m_rubberBand) m_rubberBand = new QRubberBand(QRubberBand::Rectangle);
    } else {
        delete m_rubberBand;
        m_rubberBand = nullptr;
    }
}

void CYNNcFramelessItem::handleWidgetEvent(QEvent* event)
{
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            handleMousePressEvent(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseButtonRelease:
            handleMouseReleaseEvent(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::MouseMove:
            handleMouseMoveEvent(static_cast<QMouseEvent*>(event));
            break;
        case QEvent::Leave:
            handleLeaveEvent(event);
            break;
        case QEvent::HoverMove:
            handleHoverMoveEvent(static_cast<QHoverEvent*>(event));
            break;
        default:
            break;
    }
}

void CYNNcFramelessItem::updateCursorShape(const QPoint& globalPos)
{
    if (m_widget->isFullScreen() || m_widget->isMaximized()) {
        if (m_cursorShapeChanged) m_widget->unsetCursor();
        return;
    }
    m_movingState.recalculate(globalPos, m_widget->frameGeometry(), g_borderWidth);
    // Corners come first because a corner point also satisfies the tests for single edges below.
    if (m_movingState.onTopLeftEdge || m_movingState.onBottomRightEdge) {
        m_widget->setCursor(Qt::SizeFDiagCursor);
        m_cursorShapeChanged = true;
    } else if (m_movingState.onTopRightEdge || m_movingState.onBottomLeftEdge) {
        m_widget->setCursor(Qt::SizeBDiagCursor);
        m_cursorShapeChanged = true;
    } else if (m_movingState.onLeftEdge || m_movingState.onRightEdge) {
        m_widget->setCursor(Qt::SizeHorCursor);
        m_cursorShapeChanged = true;
    } else if (m_movingState.onTopEdge || m_movingState.onBottomEdge) {
        m_widget->setCursor(Qt::SizeVerCursor);
        // The cursor is reset only if an edge shape was set before, so moves across the interior
        // do not clear a cursor the widget set for itself.
        m_cursorShapeChanged = true;
    } else if (m_cursorShapeChanged) {
        m_widget->unsetCursor();
        m_cursorShapeChanged = false;
    }
}

// Starts from the present rectangle and replaces only the sides grabbed at the press. With a frame
// from x 100 to 499, dragging the left edge to 80 gives width 420 while the right side stays. With
// a band, the band's own rectangle is the start and the window waits for the release.
void CYNNcFramelessItem::resizeWidget(const QPoint& p)
{
    const QRect origin =
        (m_d->rubberBandOnResize && m_rubberBand) ? m_rubberBand->frameGeometry() : m_widget->frameGeometry();
    int left = origin.left(), top = origin.top(), right = origin.right(), bottom = origin.bottom();
    // The state from the press is used, not the one under the pointer, so the same side stays
    // grabbed when the pointer leaves its zone.
    const CYNNcEdgeState& s = m_pressedState;
    if (s.onTopLeftEdge) {
        left = p.x();
        top = p.y();
    } else if (s.onBottomLeftEdge) {
        left = p.x();
        bottom = p.y();
    } else if (s.onTopRightEdge) {
        right = p.x();
        top = p.y();
    } else if (s.onBottomRightEdge) {
        right = p.x();
        bottom = p.y();
    } else if (s.onLeftEdge) {
        left = p.x();
    } else if (s.onRightEdge) {
        right = p.x();
    } else if (s.onTopEdge) {
        top = p.y();
    } else if (s.onBottomEdge) {
        bottom = p.y();
    }
    QRect r(QPoint(left, top), QPoint(right, bottom));
    // Dragging a side past the opposite one gives an invalid rectangle, and that move is dropped.
    if (!r.isValid()) return;
    // Below the minimum the window keeps its previous extent on that axis.
    if (r.width() < m_widget->minimumWidth()) {
        // The side that moved is the one put back. With a frame from 100 to 499 and a minimum of
        // 300, a left edge dragged to 250 would leave width 250, so left returns to 100. Height is
        // checked separately, so a corner drag can still change the other axis.
        if (left != origin.left())
            r.setLeft(origin.left());
        else
            r.setRight(origin.right());
    }
    if (r.height() < m_widget->minimumHeight()) {
        if (top != origin.top())
            r.setTop(origin.top());
        else
            r.setBottom(origin.bottom());
    }
    if (m_d->rubberBandOnResize && m_rubberBand)
        m_rubberBand->setGeometry(r);
    else
        m_widget->setGeometry(r);
}

// Keeps the grabbed point under the pointer. A frame at (100, 100) pressed at (130, 110) has
// offset (30, 10), so a move to (200, 150) puts its corner at (170, 140).
void CYNNcFramelessItem::moveWidget(const QPoint& p)
{
    const QPoint target = p - m_dragPos;
    if (m_d->rubberBandOnMove && m_rubberBand)
        m_rubberBand->move(target);
    else
        m_widget->move(target);
}

void CYNNcFramelessItem::handleMousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    m_leftButtonPressed = true;
    const QRect frame = m_widget->frameGeometry();
    m_pressedState.recalculate(event->globalPos(), frame, g_borderWidth);
    m_dragPos = event->globalPos() - frame.topLeft();
    // The band shows only if it is switched on for the kind of drag that this press begins. It
    // starts on the window's frame, since resizeWidget continues from the band's rectangle.
    if (m_rubberBand && ((m_pressedState.onEdges && m_d->rubberBandOnResize) ||
                         (!m_pressedState.onEdges && m_d->rubberBandOnMove))) {
        m_rubberBand->setGeometry(frame);
        m_rubberBand->show();
    }
}

void CYNNcFramelessItem::handleMouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    m_leftButtonPressed = false;
    m_pressedState.reset();
    // A visible band means the drag changed only the band, so its final rectangle is applied to
    // the window now.
    if (m_rubberBand && m_rubberBand->isVisible()) {
        m_rubberBand->hide();
        m_widget->setGeometry(m_rubberBand->geometry());
    }
}

// With resizing switched off, a drag that begins on an edge falls through to the second branch and
// moves the window.
void CYNNcFramelessItem::handleMouseMoveEvent(QMouseEvent* event)
{
    if (m_leftButtonPressed) {
        if (m_d->widgetResizable && m_pressedState.onEdges)
            resizeWidget(event->globalPos());
        else if (m_d->widgetMovable)
            moveWidget(event->globalPos());
    } else if (m_d->widgetResizable) {
        updateCursorShape(event->globalPos());
    }
}

// During a drag the pointer can leave the window for a moment, so the resize cursor is kept while
// the button is down.
void CYNNcFramelessItem::handleLeaveEvent(QEvent*)
{
    if (!m_leftButtonPressed) m_widget->unsetCursor();
}

// Hover positions are relative to the widget, while the edge test works in screen coordinates.
void CYNNcFramelessItem::handleHoverMoveEvent(QHoverEvent* event)
{
    if (m_d->widgetResizable) updateCursorShape(m_widget->mapToGlobal(event->pos()));
}

// ---------------------------------------------------------------------------
CYNNcFramelessHelper::CYNNcFramelessHelper(QObject* parent)
    : QObject(parent), d(new CYNNcFramelessHelperPrivate)
{
}

// Works on a copy of the keys because removeWidget changes the table. The private object goes
// last, since removeWidget still uses it.
CYNNcFramelessHelper::~CYNNcFramelessHelper()
{
    const auto keys = d->items.keys();
    for (QWidget* w : keys) removeWidget(w);
    delete d;
}

// A widget already registered is ignored, because a second item would replace the first in the
// table and nothing would delete that one.
void CYNNcFramelessHelper::addWidget(QWidget* w)
{
    if (!w || d->items.contains(w)) return;
    d->items.insert(w, new CYNNcFramelessItem(d, w));
    w->installEventFilter(this);
}

// An unknown widget is ignored without being touched. For a registered one the pointer is still
// used to remove the filter, so this must be called while the object exists, even with widgetGoing
// set. That mark has to be made before the delete, because the item's destructor reads it.
void CYNNcFramelessHelper::removeWidget(QWidget* w, bool widgetGoing)
{
    CYNNcFramelessItem* item = d->items.take(w);
    if (item) {
        if (widgetGoing) item->setWidgetGoing();
        w->removeEventFilter(this);
        delete item;
    }
}

void CYNNcFramelessHelper::setWidgetMovable(bool movable)
{
    d->widgetMovable = movable;
}

bool CYNNcFramelessHelper::widgetMovable() const
{
    return d->widgetMovable;
}

void CYNNcFramelessHelper::setWidgetResizable(bool resizable)
{
    d->widgetResizable = resizable;
}

bool CYNNcFramelessHelper::widgetResizable() const
{
    return d->widgetResizable;
}

void CYNNcFramelessHelper::useRubberBandOnMove(bool use)
{
    d->rubberBandOnMove = use;
    for (CYNNcFramelessItem* item : qAsConst(d->items)) item->updateRubberBandStatus();
}

bool CYNNcFramelessHelper::rubberBandOnMove() const
{
    return d->rubberBandOnMove;
}

void CYNNcFramelessHelper::useRubberBandOnResize(bool use)
{
    d->rubberBandOnResize = use;
    for (CYNNcFramelessItem* item : qAsConst(d->items)) item->updateRubberBandStatus();
}

bool CYNNcFramelessHelper::rubberBandOnResize() const
{
    return d->rubberBandOnResize;
}

// Items read the width at each event, so windows already registered follow a change at their next
// press or move.
void CYNNcFramelessHelper::setBorderWidth(int width)
{
    if (width != 0) g_borderWidth = width;
}

int CYNNcFramelessHelper::borderWidth() const
{
    return g_borderWidth;
}

int CYNNcFramelessHelper::processBorderWidth()
{
    return g_borderWidth;
}

bool CYNNcFramelessHelper::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Leave:
        case QEvent::HoverMove: {
            // The cast holds because addWidget installs this filter on widgets only; an object
            // without an item yields null and is passed over.
            CYNNcFramelessItem* item = d->items.value(static_cast<QWidget*>(watched));
            if (item) item->handleWidgetEvent(event);
            break;
        }
        default:
            break;
    }
    return false;
}

#pragma once
// Gives a frameless window back what the native frame provided: dragging by
// the body, resizing at the edges and corners with matching cursors, and
// optionally doing either through a rubber band applied on release. It works
// purely as an event filter and never consumes an event.
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QRect>

class QWidget;
class QRubberBand;
class QMouseEvent;
class QHoverEvent;
class CYNNcFramelessHelperPrivate;

class CYNNcEdgeState
{
public:
    void reset();
    void recalculate(const QPoint& globalPos, const QRect& frameRect, int borderWidth);

    bool onEdges = false;
    bool onLeftEdge = false;
    bool onRightEdge = false;
    bool onTopEdge = false;
    bool onBottomEdge = false;
    bool onTopLeftEdge = false;
    bool onBottomLeftEdge = false;
    bool onTopRightEdge = false;
    bool onBottomRightEdge = false;
};

class CYNNcFramelessItem
{
public:
    CYNNcFramelessItem(CYNNcFramelessHelperPrivate* d, QWidget* widget);
    ~CYNNcFramelessItem();
    CYNNcFramelessItem(const CYNNcFramelessItem&) = delete;
    CYNNcFramelessItem& operator=(const CYNNcFramelessItem&) = delete;

    QWidget* widget() const { return m_widget; }
    QRubberBand* rubberBand() const { return m_rubberBand; }
    void updateRubberBandStatus();
    void handleWidgetEvent(QEvent* event);
    // The widget is being destroyed: nothing of it is put back (its window
    // flags least of all: that would re-parent it inside a parent that is
    // itself going).
    void setWidgetGoing() { m_widgetGoing = true; }

private:
    bool m_widgetGoing = false;
    void updateCursorShape(const QPoint& globalPos);
    void resizeWidget(const QPoint& globalPos);
    void moveWidget(const QPoint& globalPos);
    void handleMousePressEvent(QMouseEvent* event);
    void handleMouseReleaseEvent(QMouseEvent* event);
    void handleMouseMoveEvent(QMouseEvent* event);
    void handleLeaveEvent(QEvent* event);
    void handleHoverMoveEvent(QHoverEvent* event);

    CYNNcFramelessHelperPrivate* m_d;
    QRubberBand* m_rubberBand = nullptr;
    QWidget* m_widget;
    QPoint m_dragPos;
    CYNNcEdgeState m_pressedState;
    CYNNcEdgeState m_movingState;
    bool m_leftButtonPressed = false;
    bool m_cursorShapeChanged = false;
    Qt::WindowFlags m_windowFlags;
};

class CYNNcFramelessHelper : public QObject
{
    Q_OBJECT
public:
    explicit CYNNcFramelessHelper(QObject* parent = nullptr);
    ~CYNNcFramelessHelper() override;

    void addWidget(QWidget* w);
    void removeWidget(QWidget* w, bool widgetGoing = false);

    void setWidgetMovable(bool movable);
    bool widgetMovable() const;
    void setWidgetResizable(bool resizable);
    bool widgetResizable() const;
    void useRubberBandOnMove(bool use);
    bool rubberBandOnMove() const;
    void useRubberBandOnResize(bool use);
    bool rubberBandOnResize() const;

    // The depth of the edge zones, shared by every helper of the process.
    // 0 is ignored.
    void setBorderWidth(int width);
    int borderWidth() const;
    static int processBorderWidth();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CYNNcFramelessHelperPrivate* d;
};

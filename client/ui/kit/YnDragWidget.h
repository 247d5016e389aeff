#pragma once
// Shadowed frameless windows: CYNWidget paints a nine-patch background
// stretched to its size (by default a 16-pixel drop shadow); CYNDragWidget
// adds dragging and edge resizing through its own frameless helper. Also the
// screen helpers that keep a window on the screens.
#include <QMargins>
#include <QPixmap>
#include <QRect>

#include "YnWindowBase.h"

class CYNNcFramelessHelper;
class QPainter;

class CYNWidgetBackground
{
public:
    explicit CYNWidgetBackground(QWidget* widget) : m_widget(widget) {}

    void setImage(const QPixmap& image, const QMargins& margins);
    void rebuild(const QSize& size);
    bool hasCache() const { return !m_cache.isNull(); }
    const QPixmap& cache() const { return m_cache; }

private:
    QWidget* m_widget;
    QMargins m_margins;
    QPixmap m_topLeft, m_top, m_topRight, m_left, m_center, m_right, m_bottomLeft, m_bottom, m_bottomRight;
    bool m_hasImage = false;
    QPixmap m_cache;
};

class CYNWidget : public CYnWindowBase
{
    Q_OBJECT
public:
    explicit CYNWidget(QWidget* parent = nullptr);
    ~CYNWidget() override;

    // A null image leaves the current background.
    void setBackgroundImage(const QPixmap& image, const QMargins& margins);

    // Whether the window is drawn without its shadow margin (no compositor
    // runs): its shape is its body with a one-pixel edge.
    bool isCutToBody() const { return m_cutToBody; }

protected:
    void paintEvent(QPaintEvent* ev) override;
    void resizeEvent(QResizeEvent* ev) override;
    void changeEvent(QEvent* ev) override;
    void showEvent(QShowEvent* ev) override;
    // Cut to its body, the window shows every pixel of it as opaque: what
    // is drawn first under the body, which a translucent part of the body
    // then lies over (by default white, as a light desktop would show
    // through).
    virtual void paintUnderBody(QPainter* painter, const QRect& body);

private:
    void updateShape();

    CYNWidgetBackground* m_background;
    bool m_cutToBody = false;
};

class CYNDragWidgetPrivate;

class CYNDragWidget : public CYNWidget
{
    Q_OBJECT
public:
    explicit CYNDragWidget(QWidget* parent = nullptr, bool shadow = true, bool resizable = true);
    ~CYNDragWidget() override;

    void setMovable(bool movable);
    void setResizable(bool resizable);
    void setRubberBandOnMove(bool on);
    void setRubberBandOnResize(bool on);
    void setBorderWidth(int width);

    CYNNcFramelessHelper* framelessHelper() const;

private:
    CYNDragWidgetPrivate* d;
};

// Screen helpers. With screenGeometry the whole screens count, otherwise
// only their available areas.
void keepOnScreen(QWidget* w, bool screenGeometry);
bool isRectOnScreens(const QRect& r, bool screenGeometry);
bool isPointOnScreens(const QPoint& p, bool screenGeometry);
QRect screensAvailableRect();

// Whether another visible window of this program lies over w's window. The
// stacking order of other programs' windows cannot be read portably here, so
// only this program's own top-level windows are considered: the active one
// and those kept on top (when w's window is not).
bool isWindowCovered(QWidget* w);

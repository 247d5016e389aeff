/*
 * Paints frameless windows from a picture cut into nine parts and helps to keep windows on the
 * screens. The parts are cut once and composed into a cached pixmap whenever the size changes, so
 * painting only copies the cache. The picture's margins double as the width of the window's
 * shadow; where no compositor runs, the window is masked down to its body and given a thin edge
 * instead. Moving and resizing by mouse are passed to the frameless helper, and the free functions
 * at the end check positions against the screens and the application's other windows.
 */
#include "YnDragWidget.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOption>

#include "YnFramelessHelper.h"
#include "YnWindowPlacement.h"

void CYNWidgetBackground::setImage(const QPixmap& image, const QMargins& m)
{
    // A null picture changes nothing: the earlier parts, margins and cache stay in use.
    if (image.isNull()) return;
    m_margins = m;
    const int W = image.width(), H = image.height();
    const int L = m.left(), T = m.top(), R = m.right(), B = m.bottom();
    // The margins say where to cut. A picture of 100 by 100 with margins of 16 gives corners of 16
    // by 16, edges 68 long and a centre of 68 by 68.
    m_topLeft = image.copy(0, 0, L, T);
    m_top = image.copy(L, 0, W - L - R, T);
    m_topRight = image.copy(W - R, 0, R, T);
    m_left = image.copy(0, T, L, H - T - B);
    m_center = image.copy(L, T, W - L - R, H - T - B);
    m_right = image.copy(W - R, T, R, H - T - B);
    m_bottomLeft = image.copy(0, H - B, L, B);
    m_bottom = image.copy(L, H - B, W - L - R, B);
    m_bottomRight = image.copy(W - R, H - B, R, B);
    m_hasImage = true;
    rebuild(m_widget->size());
}

// Corners keep their size, edges stretch along one direction and the centre along both. For a
// widget of 300 by 200 with margins of 16, the top edge becomes 268 by 16 and the centre 268 by
// 168. An empty size leaves the last cache in place.
void CYNWidgetBackground::rebuild(const QSize& size)
{
    if (!m_hasImage || size.isEmpty()) return;
    const int w = size.width(), h = size.height();
    const int L = m_margins.left(), T = m_margins.top(), R = m_margins.right(), B = m_margins.bottom();
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the cache; a pixmap
        // still being painted on cannot simply be shared.
        QPainter p(&pm);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        p.drawPixmap(0, 0, m_topLeft);
        p.drawPixmap(QRect(0, T, L, h - T - B), m_left);
        p.drawPixmap(QRect(0, h - B, L, B), m_bottomLeft);
        p.drawPixmap(w - R, 0, m_topRight);
        p.drawPixmap(QRect(w - R, T, R, h - T - B), m_right);
        p.drawPixmap(QRect(w - R, h - B, R, B), m_bottomRight);
        p.drawPixmap(QRect(L, 0, w - L - R, T), m_top);
        p.drawPixmap(QRect(L, T, w - L - R, h - T - B), m_center);
        p.drawPixmap(QRect(L, h - B, w - L - R, B), m_bottom);
    }
    m_cache = pm;
}

// ---------------------------------------------------------------------------
CYNWidget::CYNWidget(QWidget* parent)
    : CYnWindowBase(parent, Qt::WindowFlags()), m_background(new CYNWidgetBackground(this))
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowIcon(QIcon(":/resources/images/winlogo.png"));
}

CYNWidget::~CYNWidget()
{
    delete m_background;
}

void CYNWidget::setBackgroundImage(const QPixmap& image, const QMargins& margins)
{
    m_background->setImage(image, margins);
    // The nine-patch's border is the window's translucent shadow.
    if (!image.isNull()) ynSetShadowMargins(this, margins);
    updateShape();
    update();
}

namespace {
// The edge a shadowed window gets in place of its shadow without a
// compositor.
const QColor kEdgeColour(0xb4, 0xb4, 0xb4);

// The body plus one pixel of each shadow band, which is where the edge line goes. With margins of
// 16, a window of 300 by 200 gives a rectangle at (15, 15) of 270 by 170; a margin of 0 stays 0.
QRect edgeRect(const QWidget* w)
{
    const QMargins m = ynShadowMargins(w);
    return w->rect().marginsRemoved(QMargins(qMax(0, m.left() - 1), qMax(0, m.top() - 1),
                                             qMax(0, m.right() - 1), qMax(0, m.bottom() - 1)));
}
}  // namespace

void CYNWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Without a compositor a pixel left translucent (a rounded corner, a
    // band a page does not cover, the shadow under the body's edge) would
    // show black.
    if (m_cutToBody) paintUnderBody(&p, edgeRect(this));
    if (m_background->hasCache()) {
        p.drawPixmap(rect(), m_background->cache());
    } else {
        QStyleOption opt;
        opt.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
    }
    if (m_cutToBody) {
        p.setPen(kEdgeColour);
        p.setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel past the rectangle's width and height, so it is
        // drawn one smaller to stay inside the mask.
        p.drawRect(edgeRect(this).adjusted(0, 0, -1, -1));
    }
}

void CYNWidget::paintUnderBody(QPainter* painter, const QRect& body)
{
    painter->fillRect(body, Qt::white);
}

void CYNWidget::resizeEvent(QResizeEvent*)
{
    m_background->rebuild(size());
    // The mask is made for one particular size, so it must be renewed with each resize.
    updateShape();
    update();
}

void CYNWidget::showEvent(QShowEvent* ev)
{
    // Decided again at each show, as the compositor may have started or stopped, or the widget may
    // have gained or lost a parent, since the last time.
    updateShape();
    CYnWindowBase::showEvent(ev);
}

void CYNWidget::updateShape()
{
    // A shadow is drawn translucent; without a compositor its pixels would
    // show black, so the window's shape leaves it out.
    const bool cut = isWindow() && !ynShadowMargins(this).isNull() && !ynCompositorRunning();
    if (cut) {
        // m_cutToBody still holds the previous decision at this point, so the mask is cleared only
        // if this function had set one, and a mask set elsewhere survives.
        setMask(QRegion(edgeRect(this)));
    } else if (m_cutToBody) {
        clearMask();
    }
    m_cutToBody = cut;
}

void CYNWidget::changeEvent(QEvent* ev)
{
    // A window restored from minimised or maximised can come back with a
    // stale translucent surface; repaint it at once.
    if (ev->type() == QEvent::WindowStateChange && windowState() == Qt::WindowNoState) repaint();
}

// ---------------------------------------------------------------------------
class CYNDragWidgetPrivate
{
public:
    QWidget* widget = nullptr;
    CYNNcFramelessHelper* frameless = nullptr;
};

CYNDragWidget::CYNDragWidget(QWidget* parent, bool shadow, bool resizable)
    : CYNWidget(parent), d(new CYNDragWidgetPrivate)
{
    d->widget = this;
    d->frameless = new CYNNcFramelessHelper(this);
    d->frameless->addWidget(this);
    d->frameless->setWidgetMovable(true);
    d->frameless->setWidgetResizable(true);
    setWindowTitle(QObject::tr("VU Zedu"));
    // Overrides the default set just above, so the constructor's argument decides.
    setResizable(resizable);
    if (shadow) {
        // The helper's border and the picture's margins are the same 16 pixels; change them
        // together.
        setBorderWidth(16);
        setBackgroundImage(QPixmap(":/resources/images/shadow.png"), QMargins(16, 16, 16, 16));
    }
}

CYNDragWidget::~CYNDragWidget()
{
    // The helper must let go of the widget while d still exists, since it is reached through d.
    d->frameless->forgetWidget(this);
    delete d;
}

void CYNDragWidget::setMovable(bool movable)
{
    d->frameless->setWidgetMovable(movable);
}

void CYNDragWidget::setResizable(bool resizable)
{
    d->frameless->setWidgetResizable(resizable);
}

void CYNDragWidget::setRubberBandOnMove(bool on)
{
    d->frameless->useRubberBandOnMove(on);
}

void CYNDragWidget::setRubberBandOnResize(bool on)
{
    d->frameless->useRubberBandOnResize(on);
}

void CYNDragWidget::setBorderWidth(int width)
{
    d->frameless->setBorderWidth(width);
}

CYNNcFramelessHelper* CYNDragWidget::framelessHelper() const
{
    return d->frameless;
}

// ---------------------------------------------------------------------------
namespace {
// With screenGeometry set these are the whole screens, otherwise the parts left free by task bars
// and the like.
QVector<QRect> screenRects(bool screenGeometry)
{
    QVector<QRect> rects;
    for (QScreen* screen : QGuiApplication::screens())
        rects << (screenGeometry ? screen->geometry() : screen->availableGeometry());
    return rects;
}

bool pointIn(const QVector<QRect>& rects, const QPoint& p)
{
    for (const QRect& r : rects)
        if (r.contains(p)) return true;
    return false;
}
}  // namespace

bool isRectOnScreens(const QRect& r, bool screenGeometry)
{
    const QVector<QRect> rects = screenRects(screenGeometry);
    // Only the corners are tested, and each may lie on a different screen, so a window spread over
    // two adjoining screens counts as being on them.
    return pointIn(rects, r.topLeft()) && pointIn(rects, r.topRight()) && pointIn(rects, r.bottomLeft()) &&
           pointIn(rects, r.bottomRight());
}

bool isPointOnScreens(const QPoint& p, bool screenGeometry)
{
    return pointIn(screenRects(screenGeometry), p);
}

// The rectangle around all screens. With screens of unequal height it also takes in areas that no
// screen shows.
QRect screensAvailableRect()
{
    QRect area;
    for (QScreen* screen : QGuiApplication::screens()) area = area.united(screen->availableGeometry());
    return area;
}

// Moves the window without resizing it, and only if a corner is off the screens. With an area from
// 0 to 1919, a window 400 wide at x = 1700 ends at 2099; its right edge is moved to 1919, which
// puts its left at 1520.
void keepOnScreen(QWidget* w, bool screenGeometry)
{
    if (!w || isRectOnScreens(w->geometry(), screenGeometry)) return;
    const QRect area = screensAvailableRect();
    QRect r = w->geometry();
    if (r.left() < area.left()) r.moveLeft(area.left());
    if (r.top() < area.top()) r.moveTop(area.top());
    if (r.right() > area.right()) r.moveRight(area.right());
    if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
    w->setGeometry(r);
}

// Looks only at this application's windows. Qt does not tell their stacking order, so a window
// counts as above if it is the active one, or if it stays on top and this one does not.
bool isWindowCovered(QWidget* w)
{
    if (!w) return false;
    QWidget* self = w->window();
    const QRect rect = self->frameGeometry();
    const bool selfOnTop = self->windowFlags() & Qt::WindowStaysOnTopHint;
    QWidget* active = QApplication::activeWindow();
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* other : windows) {
        if (other == self || !other->isVisible() || other->isMinimized()) continue;
        const bool above =
            other == active || (!selfOnTop && (other->windowFlags() & Qt::WindowStaysOnTopHint));
        if (!above) continue;
        const QRect o = other->frameGeometry();
        // Edges as the window system counts them (right and bottom one past
        // the last pixel), inclusive: windows that only touch overlap.
        const int oRight = o.x() + o.width(), oBottom = o.y() + o.height();
        const int rRight = rect.x() + rect.width(), rBottom = rect.y() + rect.height();
        // With this window at x = 0 and 100 wide, rRight is 100: another starting at x = 100
        // overlaps, one at 101 does not.
        if (oRight >= rect.left() && rRight >= o.left() && oBottom >= rect.top() && rBottom >= o.top())
            return true;
    }
    return false;
}

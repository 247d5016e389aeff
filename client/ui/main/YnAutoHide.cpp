#include "YnAutoHide.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "YnWindowCover.h"

CYnAutoHide::CYnAutoHide(QWidget* window) : m_window(window)
{
    m_timer = new QTimer(window);
    m_timer->setSingleShot(false);
    QObject::connect(m_timer, &QTimer::timeout, [this] { onTimer(); });
    if (window) window->installEventFilter(this);
}

CYnAutoHide::~CYnAutoHide()
{
    if (m_window) m_window->removeEventFilter(this);
    delete m_timer;
}

void CYnAutoHide::setCursorSource(std::function<QPoint()> source)
{
    m_cursor = std::move(source);
}

QPoint CYnAutoHide::cursor() const
{
    return m_cursor ? m_cursor() : QCursor::pos();
}

bool CYnAutoHide::eventFilter(QObject* watched, QEvent* event)
{
    // A drag by the window's body: the left button goes down on the window
    // (or on a child that passes the press on), the window moves, the button
    // comes up.
    if (watched == m_window) {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_pressed = true;
            m_pressedAt = m_window->pos();
        } else if (event->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            if (m_pressed && m_window->pos() != m_pressedAt) m_movedByUser = true;
            m_pressed = false;
        }
    }
    return QObject::eventFilter(watched, event);
}

QRect CYnAutoHide::outerRect(bool* confirmed) const
{
    if (confirmed) *confirmed = false;
    if (!m_window) return QRect();
    // Qt reads a frameless window's frame from the window manager's frame
    // window, which is 1x1 while the manager sets it up: such a window is
    // its own frame.
    const bool frameless = m_window->windowFlags() & Qt::FramelessWindowHint;
    QRect inside;
    bool viewable = false;
    if (ynScreenRectOf(m_window, inside, &viewable)) {
        if (confirmed) *confirmed = viewable;
        const QWindow* handle = m_window->windowHandle();
        return frameless || !handle ? inside : inside.marginsAdded(handle->frameMargins());
    }
    // No X server to ask (no window manager either): Qt's place is the
    // window's.
    if (confirmed) *confirmed = true;
    return frameless ? m_window->geometry() : m_window->frameGeometry();
}

int CYnAutoHide::screenTop(const QRect& r, const QWidget* window)
{
    // The top of the screen the window is on (its top edge may lie above it
    // while hidden).
    QScreen* screen = QGuiApplication::screenAt(QPoint(r.center().x(), qMax(r.bottom(), r.top())));
    if (!screen && window) screen = window->screen();
    return screen ? screen->geometry().top() : 0;
}

void CYnAutoHide::detectEdge()
{
    if (!m_window) return;
    bool confirmed = false;
    const QRect r = outerRect(&confirmed);
    detectEdge(r, confirmed);
}

void CYnAutoHide::detectEdge(const QRect& r, bool confirmed)
{
    // Only the user's own drag docks the window, and only where the window
    // manager has shown it.
    m_edge = m_movedByUser && confirmed && r.top() <= screenTop(r, m_window) ? eEdgeTop : eEdgeNone;
}

void CYnAutoHide::onHoverEvent(int eventType)
{
    if (!m_window || m_sliding || !m_window->isVisible() || m_window->isMaximized() ||
        m_window->isMinimized())
        return;
    // The pointer and the edge are judged on one reading of the window's
    // place: the window manager carries out a drag's last move when it gets
    // to it, and read again, the window could be at the edge for the second
    // look while the pointer, already there, was outside it for the first, so
    // a window the user had just dragged up slid away from under the pointer.
    bool confirmed = false;
    const QRect r = outerRect(&confirmed);
    const bool over = r.contains(cursor());
    if (eventType == QEvent::Enter) {
        if (m_inside || !over) return;
        detectEdge(r, confirmed);
        m_inside = true;
        if (isDocked()) slide(false, true);
    } else if (eventType == QEvent::Leave) {
        if (over) return;  // leaving into a child widget is no leave
        detectEdge(r, confirmed);
        m_inside = false;
        if (isDocked()) slide(true, true);
    }
}

void CYnAutoHide::slide(bool hide, bool restartTimer)
{
    if (!m_window || m_edge == eEdgeNone) return;
    QRect r = outerRect();
    const int h = r.height();
    const int top = screenTop(r, m_window);
    // Steps are measured from the screen's top, as from y = 0 on the first
    // screen.
    const int step = hide ? -(r.bottom() - top) / kSteps : -(r.top() - top) / kSteps;
    const int endY = hide ? top + kStripHeight - h : top;
    m_timer->stop();
    m_sliding = true;
    const QPointer<QWidget> window(m_window);
    for (int i = 0; i < kSteps && window; ++i) {
        r.setTop(r.top() + step);
        window->move(r.left(), r.top());
    }
    if (window) {
        window->move(r.left(), endY);
        window->update();
    }
    m_sliding = false;
    if (!hide && restartTimer) {
        m_timer->setInterval(kTimerMs);
        m_timer->start();
    }
}

void CYnAutoHide::onTimer()
{
    if (!m_window || outerRect().contains(cursor())) return;
    m_inside = false;
    m_timer->stop();
    if (isDocked()) slide(true, true);
}

#include "YnAutoHide.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

CYnAutoHide::CYnAutoHide(QWidget* window) : m_window(window)
{
    m_timer = new QTimer(window);
    m_timer->setSingleShot(false);
    QObject::connect(m_timer, &QTimer::timeout, [this] { onTimer(); });
}

CYnAutoHide::~CYnAutoHide()
{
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

int CYnAutoHide::screenTop() const
{
    // The top of the screen the window is on (its top edge may lie above it
    // while hidden).
    const QRect r = m_window->frameGeometry();
    QScreen* screen = QGuiApplication::screenAt(QPoint(r.center().x(), qMax(r.bottom(), r.top())));
    if (!screen) screen = m_window->screen();
    return screen ? screen->geometry().top() : 0;
}

void CYnAutoHide::detectEdge()
{
    if (!m_window) return;
    m_edge = m_window->frameGeometry().top() <= screenTop() ? eEdgeTop : eEdgeNone;
}

void CYnAutoHide::onHoverEvent(int eventType)
{
    if (!m_window || m_sliding || !m_window->isVisible() || m_window->isMaximized() ||
        m_window->isMinimized())
        return;
    const bool over = m_window->frameGeometry().contains(cursor());
    if (eventType == QEvent::Enter) {
        if (m_inside || !over) return;
        detectEdge();
        m_inside = true;
        if (isDocked()) slide(false, true);
    } else if (eventType == QEvent::Leave) {
        if (over) return;  // leaving into a child widget is no leave
        detectEdge();
        m_inside = false;
        if (isDocked()) slide(true, true);
    }
}

void CYnAutoHide::slide(bool hide, bool restartTimer)
{
    if (!m_window || m_edge == eEdgeNone) return;
    QRect r = m_window->frameGeometry();
    const int h = r.height();
    const int top = screenTop();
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
    if (!m_window || m_window->frameGeometry().contains(cursor())) return;
    m_inside = false;
    m_timer->stop();
    if (isDocked()) slide(true, true);
}

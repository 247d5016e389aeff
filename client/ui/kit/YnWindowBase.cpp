/*
 * A map shared by attaching and moving holds a global position for each attached window, and every
 * move event shifts these positions by the distance this window travelled.
 */
#include "YnWindowBase.h"

#include <QGuiApplication>
#include <QMoveEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOption>

CYnWindowBase::CYnWindowBase(QWidget* parent, Qt::WindowFlags flags) : CYnWidgetBase(parent, flags) {}

void CYnWindowBase::showWindow()
{
    const QRect g = geometry();
    bool onScreen = false;
    for (QScreen* screen : QGuiApplication::screens())
        onScreen = onScreen || g.intersects(screen->availableGeometry());
    QScreen* primary = QGuiApplication::primaryScreen();
    // Sharing a single pixel with a screen's available area is enough to leave the window where it
    // is.
    if (!onScreen && primary) {
        QRect r = g;
        r.moveCenter(primary->availableGeometry().center());
        setGeometry(r);
    }
    show();
}

void CYnWindowBase::attachWindow(QWidget* w)
{
    // Attaching the same window again replaces its stored position with the current one.
    if (w) m_attached.insert(w, w->mapToGlobal(QPoint(0, 0)));
}

bool CYnWindowBase::detachWindow(QWidget* w)
{
    return m_attached.remove(w) > 0;
}

void CYnWindowBase::clearAttachedWindows()
{
    m_attached.clear();
}

void CYnWindowBase::paintEvent(QPaintEvent*)
{
    QStyleOption opt;
    opt.initFrom(this);
    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
}

void CYnWindowBase::moveEvent(QMoveEvent* ev)
{
    // A move from (100,100) to (130,90) gives (30,-10), so a stored (400,200) becomes (430,190).
    const QPoint offset = ev->pos() - ev->oldPos();
    for (auto it = m_attached.begin(); it != m_attached.end(); ++it) {
        const QPoint newPos = it.value() + offset;
        it.value() = newPos;
        it.key()->move(newPos);
    }
    CYnWidgetBase::moveEvent(ev);
}

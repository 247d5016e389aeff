#include "YnPopupBase.h"

#include <QCursor>
#include <QEvent>
#include <QTimer>

CYnPopupBase::CYnPopupBase(QWidget* parent, bool shadow, bool resizable)
    : CYNDragWidget(parent, shadow, resizable), m_hideTimer(new QTimer(this))
{
    m_hideTimer->setInterval(500);
    m_hideTimer->setSingleShot(false);
    connect(m_hideTimer, &QTimer::timeout, this, &CYnPopupBase::onHideTimer);
    installEventFilter(this);
}

void CYnPopupBase::setHideOnLeave(bool on)
{
    m_hideOnLeave = on;
}

void CYnPopupBase::setHideOnDeactivate(bool on)
{
    m_hideOnDeactivate = on;
}

void CYnPopupBase::startHideCheck()
{
    if (isVisible()) m_hideTimer->start();
}

void CYnPopupBase::tryHide()
{
    bool canHide = true;
    emit signalHide(&canHide);
    if (canHide) hide();
}

void CYnPopupBase::onHideTimer()
{
    // The check belongs to one showing: a popup hidden otherwise (its close
    // button, Escape, its owner) ends it, or the next showing would be
    // hidden at once.
    if (!isVisible()) {
        m_hideTimer->stop();
        return;
    }
    if (!rect().contains(mapFromGlobal(QCursor::pos()))) tryHide();
}

bool CYnPopupBase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::WindowDeactivate && m_hideOnDeactivate) {
        tryHide();
        return true;
    }
    return CYNDragWidget::eventFilter(watched, event);
}

void CYnPopupBase::leaveEvent(QEvent* ev)
{
    // The window system also reports the pointer leaving a popup that has
    // just been hidden under it (its close button clicked): that starts no
    // check, which would hide the popup's next showing before the pointer
    // ever came to it.
    if (m_hideOnLeave && isVisible()) m_hideTimer->start();
    CYNDragWidget::leaveEvent(ev);
}

void CYnPopupBase::showEvent(QShowEvent* ev)
{
    CYNDragWidget::showEvent(ev);
}

void CYnPopupBase::hideEvent(QHideEvent* ev)
{
    m_hideTimer->stop();
    CYNDragWidget::hideEvent(ev);
}

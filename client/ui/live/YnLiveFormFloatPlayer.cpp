#include "YnLiveFormFloatPlayer.h"

#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWindow>

#include "YnPlayerWidget.h"
#include "YnUiUtils.h"
#include "YnWindowOwner.h"

CYnLiveFormFloatPlayer::CYnLiveFormFloatPlayer(QWidget* parent) : CYNDragWidget(parent, true, true)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    setObjectName("playerFloat");
    setStyleSheet(readTextFile(":/resources/styles/formfloatplayer.css"));
    setMinimumSize(240, 220);
    setMaximumSize(600, 600);
    resize(320, 260);

    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(16, 16, 16, 16);  // the shadow
    auto* main = new QWidget(this);
    main->setObjectName("playerFloat_widgetMain");
    outer->addWidget(main);
    auto* mainBox = new QVBoxLayout(main);
    mainBox->setSpacing(0);
    mainBox->setContentsMargins(0, 0, 0, 0);
    m_player = new CYnPlayerWidget(main);
    m_player->setObjectName("playerFloat_player");
    mainBox->addWidget(m_player);

    auto* inner = new QVBoxLayout(m_player);
    inner->setSpacing(0);
    inner->setContentsMargins(0, 0, 0, 0);
    m_buttonClose = new QPushButton(m_player);
    m_buttonClose->setObjectName("playerFloat_buttonClose");
    m_buttonClose->setFlat(true);
    m_buttonClose->setFocusPolicy(Qt::NoFocus);
    m_buttonClose->setFixedSize(28, 28);
    m_buttonClose->setCursor(Qt::PointingHandCursor);
    inner->addWidget(m_buttonClose, 0, Qt::AlignRight | Qt::AlignTop);
    inner->addStretch(1);
    m_buttonSwitch = new QPushButton(m_player);
    m_buttonSwitch->setObjectName("playerFloat_buttonSwitch");
    m_buttonSwitch->setFlat(true);
    m_buttonSwitch->setFocusPolicy(Qt::NoFocus);
    m_buttonSwitch->setFixedSize(28, 28);
    m_buttonSwitch->setCursor(Qt::PointingHandCursor);
    inner->addWidget(m_buttonSwitch, 0, Qt::AlignLeft | Qt::AlignBottom);
}

void CYnLiveFormFloatPlayer::setSwitchHidden(bool hidden)
{
    m_buttonSwitch->setVisible(!hidden);
}

void CYnLiveFormFloatPlayer::setSwitchVisible(bool visible)
{
    m_buttonSwitch->setVisible(visible);
}

QWidget* CYnLiveFormFloatPlayer::owner() const
{
    if (m_owner) return m_owner->window();
    return m_anchor ? m_anchor->window() : nullptr;
}

void CYnLiveFormFloatPlayer::setOwner(QWidget* window)
{
    m_owner = window;
    followOwner();
}

void CYnLiveFormFloatPlayer::watchOwner()
{
    QWidget* now = owner();
    QWindow* handle = now && now != this ? now->windowHandle() : nullptr;
    if (handle == m_watched) return;
    if (m_watched) m_watched->removeEventFilter(this);
    m_watched = handle;
    m_ownerExposed = handle && handle->isExposed();
    if (handle) handle->installEventFilter(this);
}

void CYnLiveFormFloatPlayer::followOwner()
{
    QWidget* now = owner();
    if (!now || now == this) return;
    // The owner's native window, made now if it is not yet (it is about to
    // be shown): its coming on the screen is watched from the start.
    now->winId();
    watchOwner();
    ynSetWindowOwner(this, now);
    // A window manager that knew the owner before takes the new one at once;
    // one that has yet to map it hears it again when it comes (see
    // eventFilter). Either way the window comes in front of it.
    if (isVisible() && m_ownerExposed) raise();
}

bool CYnLiveFormFloatPlayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watched && event->type() == QEvent::Expose) {
        // Every repaint of an uncovered part is an expose too: only the
        // window's coming on the screen counts.
        const bool exposed = m_watched->isExposed();
        const bool came = exposed && !m_ownerExposed;
        m_ownerExposed = exposed;
        if (came && isVisible()) {
            ynSetWindowOwner(this, owner());
            raise();
        }
    }
    return CYNDragWidget::eventFilter(watched, event);
}

void CYnLiveFormFloatPlayer::showEvent(QShowEvent* event)
{
    // The window that shows the player owns it for the window system,
    // though it is not its parent (see the overlay): both may be kept on
    // top, and a window manager then keeps it in front of that window only
    // as that window's own. Activating that window would bury it otherwise.
    // Set before the window is mapped, so the window system hears it then.
    if (QWidget* now = owner()) {
        watchOwner();
        if (now != this && now->windowHandle() && windowHandle())
            windowHandle()->setTransientParent(now->windowHandle());
    }
    if (!m_positioned && m_anchor) {
        // Once: at the right edge of the video area, its top at the area's
        // top (just below the stage); the shadow margin lies outside.
        const QPoint topRight = m_anchor->mapToGlobal(QPoint(m_anchor->width(), 0));
        move(topRight.x() - width() + 16, topRight.y() - 16);
        m_positioned = true;
    }
    CYNDragWidget::showEvent(event);  // emits signalShow
}

#pragma once
// Definitions of the re-emitting handlers shared by the widget family.
// Each handler lets the Qt base do its work first and only then tells the
// owner, so a receiver sees the event after the widget has handled it.
#define YN_REEMIT(Class, Base, Handler, Event, Signal) \
    void Class::Handler(Event* ev)                     \
    {                                                  \
        Base::Handler(ev);                             \
        emit Signal(ev);                               \
    }

#define YN_REEMIT_ALL_BUT_PAINT(Class, Base)                                           \
    YN_REEMIT(Class, Base, mousePressEvent, QMouseEvent, signalMousePress)             \
    YN_REEMIT(Class, Base, mouseReleaseEvent, QMouseEvent, signalMouseRelease)         \
    YN_REEMIT(Class, Base, mouseDoubleClickEvent, QMouseEvent, signalMouseDoubleClick) \
    YN_REEMIT(Class, Base, mouseMoveEvent, QMouseEvent, signalMouseMove)               \
    YN_REEMIT(Class, Base, keyPressEvent, QKeyEvent, signalKeyPress)                   \
    YN_REEMIT(Class, Base, keyReleaseEvent, QKeyEvent, signalKeyRelease)               \
    YN_REEMIT(Class, Base, focusInEvent, QFocusEvent, signalFocusIn)                   \
    YN_REEMIT(Class, Base, focusOutEvent, QFocusEvent, signalFocusOut)                 \
    YN_REEMIT(Class, Base, enterEvent, QEvent, signalEnter)                            \
    YN_REEMIT(Class, Base, leaveEvent, QEvent, signalLeave)                            \
    YN_REEMIT(Class, Base, moveEvent, QMoveEvent, signalMove)                          \
    YN_REEMIT(Class, Base, resizeEvent, QResizeEvent, signalResize)                    \
    YN_REEMIT(Class, Base, closeEvent, QCloseEvent, signalClose)                       \
    YN_REEMIT(Class, Base, showEvent, QShowEvent, signalShow)                          \
    YN_REEMIT(Class, Base, hideEvent, QHideEvent, signalHide)

#define YN_REEMIT_FAMILY(Class, Base) \
    YN_REEMIT_ALL_BUT_PAINT(Class, Base) YN_REEMIT(Class, Base, paintEvent, QPaintEvent, signalPaint)

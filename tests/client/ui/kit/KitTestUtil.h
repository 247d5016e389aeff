#pragma once
// Helpers shared by the toolkit tests: mouse events with explicit global
// positions (a frameless window moves under the cursor while it is dragged),
// bounded waits, and optional screenshots for a person to look at.
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <functional>

namespace kittest {

inline void sendMouse(QWidget* w, QEvent::Type type, const QPoint& global, Qt::MouseButton button,
                      Qt::MouseButtons buttons)
{
    QCursor::setPos(global);
    QMouseEvent ev(type, w->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

inline void press(QWidget* w, const QPoint& global)
{
    sendMouse(w, QEvent::MouseButtonPress, global, Qt::LeftButton, Qt::LeftButton);
}

inline void dragTo(QWidget* w, const QPoint& global)
{
    sendMouse(w, QEvent::MouseMove, global, Qt::NoButton, Qt::LeftButton);
}

inline void hoverTo(QWidget* w, const QPoint& global)
{
    sendMouse(w, QEvent::MouseMove, global, Qt::NoButton, Qt::NoButton);
}

inline void release(QWidget* w, const QPoint& global)
{
    sendMouse(w, QEvent::MouseButtonRelease, global, Qt::LeftButton, Qt::NoButton);
}

// Processes events until pred holds or ms have passed.
inline bool waitFor(const std::function<bool()>& pred, int ms = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms) return false;
        QTest::qWait(5);
    }
    return true;
}

// With LC_KIT_SHOTS set to a folder, saves a picture of the window there.
inline void shot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("LC_KIT_SHOTS");
    if (dir.isEmpty() || !w) return;
    QDir().mkpath(dir);
    w->grab().save(dir + "/" + name + ".png");
}

}  // namespace kittest

#pragma once
// Screen layouts and pointer steps for the share-area selector's tests: the
// selector is driven by the mouse events it gets, with global positions on
// the layout the test put in place.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <memory>

#include "TestEnv.h"
#include "YnChoiceShareRect.h"
#include "YnScreenGeometry.h"

namespace sharekit {

// One 1920x1080 screen with a 40-pixel task bar at the bottom.
inline QVector<YnScreenInfo> oneScreen()
{
    return {{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)}};
}

// The same screen and a 1280x1024 one to its right (tops aligned, so there
// is a gap below the second one).
inline QVector<YnScreenInfo> twoScreens()
{
    return {{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)},
            {QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)}};
}

// Puts a layout in place for the scope of a test.
class Layout
{
public:
    explicit Layout(const QVector<YnScreenInfo>& screens)
    {
        setYnScreenGeometry(std::make_shared<CYnFixedScreenGeometry>(screens));
    }
    ~Layout() { setYnScreenGeometry(nullptr); }
};

inline void mouse(QWidget* w, QEvent::Type type, const QPoint& global,
                  Qt::MouseButton button = Qt::LeftButton)
{
    const QPoint local = global - w->geometry().topLeft();
    // A move made while the button is held (every move of these tests).
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent ev(type, local, global, type == QEvent::MouseMove ? Qt::NoButton : button, buttons,
                   Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
    QApplication::processEvents();
}

// Press at `from`, move to `to` in a few steps, release there.
inline void drag(QWidget* w, const QPoint& from, const QPoint& to, int steps = 4)
{
    mouse(w, QEvent::MouseButtonPress, from);
    for (int i = 1; i <= steps; ++i) mouse(w, QEvent::MouseMove, from + (to - from) * i / steps);
    mouse(w, QEvent::MouseButtonRelease, to);
}

inline void doubleClick(QWidget* w, const QPoint& at)
{
    mouse(w, QEvent::MouseButtonPress, at);
    mouse(w, QEvent::MouseButtonRelease, at);
    mouse(w, QEvent::MouseButtonDblClick, at);
    mouse(w, QEvent::MouseButtonRelease, at);
}

inline void key(QWidget* w, int k)
{
    QKeyEvent ev(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
    QApplication::processEvents();
}

// What the encoder takes, on the screens of the layout.
inline bool encodable(const QRect& rc)
{
    return rc.width() % 16 == 0 && rc.height() % 2 == 0 && ynscreen::isRectOnScreens(rc, true);
}

// The two signals, recorded.
struct Signals
{
    explicit Signals(CYnChoiceShareRect* w)
    {
        QObject::connect(w, &CYnChoiceShareRect::signalFinishSelectArea,
                         [this](const QRect& r) { finished.push_back(r); });
        QObject::connect(w, &CYnChoiceShareRect::signalChangeSelectArea,
                         [this](const QRect& r) { changed.push_back(r); });
    }
    std::vector<QRect> finished, changed;
};

}  // namespace sharekit

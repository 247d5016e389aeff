#pragma once
// Whether a widget can be seen on the screen at all. On X11 the server tells
// each client that asks when a window is wholly covered or not mapped
// (minimised, on another desktop), and when any top-level window moves,
// changes its place in the stack, comes or goes. A widget under the body of
// one of the program's own windows stacked above its window (the live
// room's body over the main window's course list) cannot be seen either.
// Animations nobody can see wait for it.
//
// What lies off every screen (a window slid up to a strip at the top edge)
// cannot be seen either.
//
// It errs on the side of showing: a part covered by pieces of other
// programs' windows counts as seen. Without X11 (the offscreen platform, Wayland) nothing is ever
// covered; under a compositing manager the server reports every window as
// seen, so animations there run as before.
#include <QObject>
#include <QRect>

class QWidget;

class CYnWindowCover : public QObject
{
    Q_OBJECT

public:
    // The watch of w's top-level window, made on first use (a child of it).
    static CYnWindowCover* of(QWidget* w);

    // No part of the window is on the screen: wholly covered by other
    // windows, or not mapped although Qt may still count it shown.
    bool isCovered() const { return m_state == Covered || m_state == Unmapped; }
    // Whether w (a widget of this window) is hidden under other windows.
    bool hides(const QWidget* w) const;

signals:
    // What can be seen of the window may have changed.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class CYnCoverReader;
    enum State { Unobscured, Partly, Covered, Unmapped };

    explicit CYnWindowCover(QWidget* window);
    ~CYnWindowCover() override;
    void watchNativeWindow();
    void setState(State state);
    void notice();

    QWidget* m_window;
    unsigned long m_nativeId = 0;
    State m_state = Unobscured;
};

// Where the X server has w's window on the screen now, whatever Qt last
// heard of it (a window embedded in another program's, such as an icon in a
// tray host's panel, moves with that window and is told nothing). False
// without X11 or before the window exists. With `viewable`, whether the
// window is mapped with all its ancestors: under a window manager, that the
// manager has framed, placed and shown it (while it sets its frame up, the
// window's place is the frame's first one, not yet where it will be).
bool ynScreenRectOf(const QWidget* w, QRect& out, bool* viewable = nullptr);

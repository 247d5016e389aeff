#pragma once
// Edge auto-hide of one window: once the user has dragged the window against
// the top edge of its screen, it slides up out of sight when the mouse leaves
// it (a 10-pixel strip stays visible) and back down when the mouse enters the
// strip. While it is shown from the edge a 350 ms timer hides it again as
// soon as the cursor is elsewhere, even when no leave event arrives.
//
// The edge is judged only from a place the window manager has confirmed: on
// X11 where the X server has the window once the manager has framed and shown
// it. What Qt believes may be a place it asked for and the manager has not
// carried out yet, or one read while the manager still sets up its frame
// (the window's first place, the top left corner). A window the program
// itself put at the top (a screen too short for it) never docks there.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <functional>

class QWidget;

class CYnAutoHide : public QObject
{
public:
    enum Edge { eEdgeNone, eEdgeTop };
    static constexpr int kStripHeight = 10;
    static constexpr int kSteps = 100;
    static constexpr int kTimerMs = 350;

    explicit CYnAutoHide(QWidget* window);
    ~CYnAutoHide() override;

    // QEvent::Enter (10) or QEvent::Leave (11).
    void onHoverEvent(int eventType);
    void slide(bool hide, bool restartTimer);
    void detectEdge();
    bool isDocked() const { return m_edge != eEdgeNone; }
    void onTimer();

    Edge edge() const { return m_edge; }
    bool isInside() const { return m_inside; }
    bool isSliding() const { return m_sliding; }
    // Whether the user has moved the window (dragged it by its body).
    bool isMovedByUser() const { return m_movedByUser; }
    QTimer* timer() const { return m_timer; }

    // Where the cursor is; a test may replace it (QCursor::pos by default).
    void setCursorSource(std::function<QPoint()> source);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint cursor() const;
    // The window's outer rectangle (its frame; a frameless window's own):
    // the X server's where it can be asked, else Qt's. `confirmed` tells
    // whether the window manager has shown the window there.
    QRect outerRect(bool* confirmed = nullptr) const;
    // The edge of the window at `r` (read once with the pointer's check).
    void detectEdge(const QRect& r, bool confirmed);
    static int screenTop(const QRect& r, const QWidget* window);

    QPointer<QWidget> m_window;
    QPointer<QTimer> m_timer;  // a child of the window
    Edge m_edge = eEdgeNone;
    bool m_inside = false;
    bool m_sliding = false;
    bool m_pressed = false;  // the left button went down on the window
    QPoint m_pressedAt;      // the window's place then
    bool m_movedByUser = false;
    std::function<QPoint()> m_cursor;
};

#pragma once
// Edge auto-hide of one window: once the window touches the top edge of its
// screen, it slides up out of sight when the mouse leaves it (a 10-pixel
// strip stays visible) and back down when the mouse enters the strip. While
// it is shown from the edge a 350 ms timer hides it again as soon as the
// cursor is elsewhere, even when no leave event arrives.
#include <QObject>
#include <QPoint>
#include <QPointer>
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
    QTimer* timer() const { return m_timer; }

    // Where the cursor is; a test may replace it (QCursor::pos by default).
    void setCursorSource(std::function<QPoint()> source);

private:
    QPoint cursor() const;
    int screenTop() const;

    QWidget* m_window;
    QPointer<QTimer> m_timer;  // a child of the window
    Edge m_edge = eEdgeNone;
    bool m_inside = false;
    bool m_sliding = false;
    std::function<QPoint()> m_cursor;
};

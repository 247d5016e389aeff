/*
 * Declares a QWebView whose events are also available as signals, and a subclass that adds
 * dragging on top. The subclass overrides just the four mouse and leave handlers that its drag
 * state depends on; the rest come from the base.
 */
#pragma once
// Web views of the HTML parts: CYnWebViewBase re-emits its events like the
// rest of the widget family; CYnWebView can also act as the drag handle of a
// frameless window through a configurable rectangle of the page.
#include <QPoint>
#include <QRect>
#include <QWebView>

class CYnWebViewBase : public QWebView
{
    Q_OBJECT
public:
    explicit CYnWebViewBase(QWidget* parent = nullptr);

signals:
    void signalMousePress(QMouseEvent* ev);
    void signalMouseRelease(QMouseEvent* ev);
    void signalMouseDoubleClick(QMouseEvent* ev);
    void signalMouseMove(QMouseEvent* ev);
    // No wheelEvent override is declared below to go with this signal.
    void signalWheel(QWheelEvent* ev);
    void signalKeyPress(QKeyEvent* ev);
    void signalKeyRelease(QKeyEvent* ev);
    void signalFocusIn(QFocusEvent* ev);
    void signalFocusOut(QFocusEvent* ev);
    void signalEnter(QEvent* ev);
    void signalLeave(QEvent* ev);
    void signalPaint(QPaintEvent* ev);
    void signalMove(QMoveEvent* ev);
    void signalResize(QResizeEvent* ev);
    void signalClose(QCloseEvent* ev);
    void signalShow(QShowEvent* ev);
    void signalHide(QHideEvent* ev);

protected:
    void mousePressEvent(QMouseEvent* ev) override;
    void mouseReleaseEvent(QMouseEvent* ev) override;
    void mouseDoubleClickEvent(QMouseEvent* ev) override;
    void mouseMoveEvent(QMouseEvent* ev) override;
    void keyPressEvent(QKeyEvent* ev) override;
    void keyReleaseEvent(QKeyEvent* ev) override;
    void focusInEvent(QFocusEvent* ev) override;
    void focusOutEvent(QFocusEvent* ev) override;
    void enterEvent(QEvent* ev) override;
    void leaveEvent(QEvent* ev) override;
    void paintEvent(QPaintEvent* ev) override;
    void moveEvent(QMoveEvent* ev) override;
    void resizeEvent(QResizeEvent* ev) override;
    void closeEvent(QCloseEvent* ev) override;
    void showEvent(QShowEvent* ev) override;
    void hideEvent(QHideEvent* ev) override;
};

class CYnWebView : public CYnWebViewBase
{
    Q_OBJECT
public:
    CYnWebView();

    void setDragEnabled(bool on);
    bool dragEnabled() const { return m_dragEnabled; }
    void setDragRect(int left, int top, int width, int height);
    QRect dragRect() const { return m_dragRect; }
    bool isDragging() const { return m_dragging; }

signals:
    // Carries the cursor's movement since the previous step, not since the press, so a receiver
    // adds it to the current position.
    void signalWebMove(QPoint ptOff);

protected:
    void mousePressEvent(QMouseEvent* ev) override;
    void mouseReleaseEvent(QMouseEvent* ev) override;
    void mouseMoveEvent(QMouseEvent* ev) override;
    void leaveEvent(QEvent* ev) override;

private:
    // Checked on a press only; a drag already under way runs on until release or leave.
    bool m_dragEnabled = false;
    // In the view's own coordinates. It starts empty and so contains no point: enabling the drag
    // has no effect until a rectangle is set.
    QRect m_dragRect;
    bool m_dragging = false;
    // Last cursor position in screen coordinates, meaningful only while m_dragging is true.
    QPoint m_lastPos;
};

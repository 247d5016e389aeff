#pragma once
// The frame a teacher puts over the part of the desktop to share. Selecting:
// drag to move, corners to resize, Return or a double click confirms; the
// area is then snapped to what the video encoder takes (width a multiple of
// 16, even height), the frame grows a red band above it and reports the
// capture rectangle. Sharing: the band moves the frame, the corners resize
// it, and every change reports the new capture rectangle, so the share
// follows the frame. Screen geometry comes from ynScreenGeometry().
#include <QPixmap>
#include <QPushButton>
#include <QRect>

#include "YnWindowBase.h"

class CYnChoiceShareRect : public CYnWindowBase
{
    Q_OBJECT
public:
    // The capture area lies this far inside the window; the band sits above
    // it while sharing; corners grip this far in.
    static constexpr int kFrameMargin = 8;
    static constexpr int kBandHeight = 28;
    static constexpr int kGripSize = 12;
    static constexpr int kMinWidth = 400;
    static constexpr int kMinHeight = 200;

    explicit CYnChoiceShareRect(QWidget* parent = nullptr);

    void finishSelect();
    void setSharing(bool on);
    bool isSharing() const { return m_sharing; }
    void setFullScreen(bool on);
    bool isFullScreen() const;
    void showWindow() override;

    // The rectangle the share captures for the current geometry (global).
    QRect captureRect() const;
    // Region under a point in widget coordinates: 0 none, 1 top-left,
    // 2 bottom-right, 3 bottom-left, 4 top-right, 5 body.
    int hitTest(const QPoint& pos) const;
    int region() const { return m_region; }
    QRect normalGeometry() const { return m_normalGeometry; }
    QPushButton* fullScreenButton() const { return m_fullScreenButton; }
    QPushButton* cancelFullScreenButton() const { return m_cancelFullScreenButton; }

signals:
    void signalFinishSelectArea(const QRect& rc);
    void signalChangeSelectArea(const QRect& rc);

protected:
    void keyPressEvent(QKeyEvent* ev) override;
    void paintEvent(QPaintEvent* ev) override;
    void leaveEvent(QEvent* ev) override;
    void resizeEvent(QResizeEvent* ev) override;
    void moveEvent(QMoveEvent* ev) override;
    void mouseMoveEvent(QMouseEvent* ev) override;
    void mousePressEvent(QMouseEvent* ev) override;
    void mouseReleaseEvent(QMouseEvent* ev) override;
    void mouseDoubleClickEvent(QMouseEvent* ev) override;
    bool eventFilter(QObject* watched, QEvent* ev) override;

private:
    void moveStep(const QPoint& global);
    void resizeStep(const QPoint& global);
    void setRegionCursor(int region);
    void notifyChange();
    void updateShape();
    void grabDesktop();
    QRect captureOf(const QRect& window) const;
    void paintFrame(QPainter& painter);

    int m_region = 0;
    QPoint m_lastGlobalPos;
    bool m_sharing = false;
    bool m_pressed = false;
    bool m_moving = false;
    bool m_resizing = false;
    QRect m_normalGeometry;
    QPushButton* m_fullScreenButton = nullptr;
    QPushButton* m_cancelFullScreenButton = nullptr;
    QRect m_lastReported;
    QPixmap m_desktop;  // under the frame while selecting
    QPoint m_desktopOrigin;
};

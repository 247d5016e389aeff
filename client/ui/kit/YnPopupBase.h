#pragma once
// Base of the pop-up windows: hides itself when the mouse leaves it (checked
// every 500 ms) or another window is activated, unless the owner vetoes the
// hide through signalHide(bool*).
#include "YnDragWidget.h"

class QTimer;

class CYnPopupBase : public CYNDragWidget
{
    Q_OBJECT
public:
    explicit CYnPopupBase(QWidget* parent = nullptr, bool shadow = true, bool resizable = true);

    void setHideOnLeave(bool on);
    void setHideOnDeactivate(bool on);
    void startHideCheck();
    void tryHide();

    QTimer* hideTimer() const { return m_hideTimer; }

    using CYNDragWidget::signalHide;

signals:
    // Overload of the re-emitted signalHide(QHideEvent*): a receiver connected
    // directly may clear *canHide to keep the window open.
    void signalHide(bool* canHide);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void leaveEvent(QEvent* ev) override;
    void showEvent(QShowEvent* ev) override;
    void hideEvent(QHideEvent* ev) override;

private:
    void onHideTimer();

    QTimer* m_hideTimer;
    bool m_hideOnLeave = true;
    bool m_hideOnDeactivate = true;
};

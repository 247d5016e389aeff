#pragma once
// Base of every top-level window: paints through the style so style sheets
// apply, moves attached windows along with it, and brings a window that lies
// off every screen back to the primary screen when shown.
#include <QMap>
#include <QPoint>

#include "YnWidgetBase.h"

class CYnWindowBase : public CYnWidgetBase
{
    Q_OBJECT
public:
    explicit CYnWindowBase(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void showWindow() override;

    // The attached window is not owned; its owner keeps it alive while it is
    // attached (or detaches it first).
    void attachWindow(QWidget* w);
    bool detachWindow(QWidget* w);
    void clearAttachedWindows();

protected:
    void paintEvent(QPaintEvent* ev) override;
    void moveEvent(QMoveEvent* ev) override;

private:
    QMap<QWidget*, QPoint> m_attached;
};

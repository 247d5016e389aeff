#pragma once
// What the tray reads of the desktop: the pointer, the place of its icon, the
// screen's free area and whether a notification area exists at all. One
// injectable provider, so that the tray's logic runs without a tray host and
// a test can put the icon and the pointer wherever it likes.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <memory>

class QSystemTrayIcon;
class QWidget;

class IYnTrayDesktop
{
public:
    virtual ~IYnTrayDesktop() = default;

    virtual QPoint cursorPos() = 0;
    // The icon's rectangle on the screen; empty while it is not docked.
    virtual QRect iconGeometry(const QSystemTrayIcon* icon) = 0;
    // The free area of the screen the icon is on (the primary one without
    // an icon).
    virtual QRect availableGeometry(const QRect& near) = 0;
    virtual bool isTrayAvailable() = 0;
    // The widget the icon is drawn in when it is docked as a window of ours
    // (an X tray host), whose enter events tell that the pointer came onto
    // the icon; null when there is none (not docked, another kind of tray).
    virtual QWidget* iconWidget(const QSystemTrayIcon* icon)
    {
        (void)icon;
        return nullptr;
    }
};

// The real desktop (QCursor, QSystemTrayIcon, QScreen).
class CYnTrayDesktop : public IYnTrayDesktop
{
public:
    QPoint cursorPos() override;
    QRect iconGeometry(const QSystemTrayIcon* icon) override;
    QRect availableGeometry(const QRect& near) override;
    bool isTrayAvailable() override;
    QWidget* iconWidget(const QSystemTrayIcon* icon) override;
};

// Installing null puts the real desktop back.
void ynSetTrayDesktop(const std::shared_ptr<IYnTrayDesktop>& desktop);
std::shared_ptr<IYnTrayDesktop> ynTrayDesktop();

// Where the new-message box goes: beside the icon, on the side the panel
// leaves free, with its content (the outer size less the shadow margin on
// every side) inside the available area.
QRect ynMsgBoxPlacement(const QRect& icon, const QRect& available, const QSize& outerSize, int shadowMargin);

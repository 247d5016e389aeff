#pragma once
// The floating camera window: a small always-on-top window with the second
// stream of the room, a close button and a swap button. The in-window
// overlay creates it and drives it; a detached player's overlay shares it.
// It belongs to the window that shows the player now (the live window, or
// the detached player window while the player is there): the window system
// keeps it in front of that window, and each time that window comes on the
// screen the floating window comes in front with it.
#include <QPointer>
#include <QWindow>

#include "YnDragWidget.h"

class QPushButton;
class CYnPlayerWidget;

class CYnLiveFormFloatPlayer : public CYNDragWidget
{
    Q_OBJECT
public:
    explicit CYnLiveFormFloatPlayer(QWidget* parent = nullptr);

    CYnPlayerWidget* playerWidget() const { return m_player; }
    QPushButton* closeButton() const { return m_buttonClose; }
    QPushButton* switchButton() const { return m_buttonSwitch; }

    void setSwitchHidden(bool hidden);
    void setSwitchVisible(bool visible);
    // The video area the window is first placed beside: its right edge,
    // just below the stage.
    void setAnchor(QWidget* videoArea) { m_anchor = videoArea; }
    // The window that shows the player now; none: the anchor's window.
    void setOwner(QWidget* window);
    QWidget* owner() const;

    // signalShow and signalHide (of the window base) follow every show and
    // hide.

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Watches the owner's native window: when it comes on the screen (a
    // window hidden and shown again is a new window to the window manager,
    // which forgets what belonged to it) the floating window is told to it
    // again and brought in front.
    void watchOwner();
    void followOwner();

    bool m_positioned = false;
    CYnPlayerWidget* m_player = nullptr;
    QPushButton* m_buttonClose = nullptr;
    QPushButton* m_buttonSwitch = nullptr;
    QPointer<QWidget> m_anchor;
    QPointer<QWidget> m_owner;
    QPointer<QWindow> m_watched;  // the owner's native window, watched
    bool m_ownerExposed = false;
};

#pragma once
// The floating camera window: a small always-on-top window with the second
// stream of the room, a close button and a swap button. The in-window
// overlay creates it and drives it; a detached player's overlay shares it.
#include <QPointer>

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

    // signalShow and signalHide (of the window base) follow every show and
    // hide.

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_positioned = false;
    CYnPlayerWidget* m_player = nullptr;
    QPushButton* m_buttonClose = nullptr;
    QPushButton* m_buttonSwitch = nullptr;
    QPointer<QWidget> m_anchor;
};

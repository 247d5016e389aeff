#pragma once
// The video area: one player widget with the control overlay laid over it
// and, for big gifts, the fireworks overlay on top. The live window's player
// slot holds one; a detached player window holds a second.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

struct _YnBase;
class CYnPlayerWidget;
class CYnLiveFormFloatPlayer;
class CYnLiveFormPlayerControlEx;
#include "YnLiveFormUiItem.h"

class CYnLiveFormBuiltinPlayer : public QWidget
{
    Q_OBJECT
public:
    // floatPlayer: the floating camera window to share (a detached window
    // passes its source overlay's), null to have the overlay make one.
    CYnLiveFormBuiltinPlayer(QWidget* parent, CYnLiveFormFloatPlayer* floatPlayer,
                             CYnLiveFormPlayerControlEx* sourceOverlay = nullptr);

    CYnPlayerWidget* playerWidget() const { return m_player; }
    CYnLiveFormPlayerControlEx* control() const { return m_control; }
    CYnLiveFormUiItem* fireworks() const { return m_fireworks; }

    // The live switch went off: the player's own state goes, the saved share
    // sizes of the room stay.
    void resetPlayer();
    // The window leaves its room: also the share sizes, and a detached
    // window closes without bringing the live window back.
    void resetRoom();
    void stopFireworks();
    void setCameraMain(bool on);
    // The room's live switch: on puts the overlay in push mode when the
    // switching user is the viewer (isSelf), off resets the player.
    void setPlayState(bool active, bool isSelf);
    void onShareSizes(const std::shared_ptr<_YnBase>& record);
    void showFireworks(const std::shared_ptr<_YnBase>& record);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CYnPlayerWidget* m_player = nullptr;
    CYnLiveFormPlayerControlEx* m_control = nullptr;
    QPointer<CYnLiveFormUiItem> m_fireworks;
    QTimer m_fireworksTimer;
};

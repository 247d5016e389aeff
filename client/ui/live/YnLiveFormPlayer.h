#pragma once
// The player slot of the live window: the part that holds the in-window
// player (video, control overlay, fireworks).
#include "YnLiveFormUiItem.h"

class CYnLiveFormBuiltinPlayer;

class CYnLiveFormPlayer : public CYnLiveFormUiItem
{
    Q_OBJECT
public:
    CYnLiveFormPlayer(CYnLiveForm* liveForm, QWidget* parent = nullptr);

    CYnLiveFormBuiltinPlayer* builtinPlayer() const { return m_builtinPlayer; }

    void initItem() override;
    void setItemMode(int mode) override;
    void onItemEvent(const std::shared_ptr<_YnBase>& record) override;
    // The room's player state 2: the camera leads in the main area.
    void setCameraMain(bool on);

private:
    CYnLiveFormBuiltinPlayer* m_builtinPlayer = nullptr;
};

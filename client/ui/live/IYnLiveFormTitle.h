#pragma once
// What the live window asks of its title bar. The title bar itself is a part
// of the window's tree (CYnLiveFormUiItem); these are the few operations the
// window and its event entry call on it besides the part operations.
#include <QString>
#include <Qt>
#include <memory>

#include "YnBase.h"

class QAction;

class IYnLiveFormTitle
{
public:
    virtual ~IYnLiveFormTitle() = default;

    virtual void setTitleText(const QString& text) = 0;
    // The room's live switch: on, and whether the signed-in user switched it.
    virtual void setLiveControl(bool on, bool own) = 0;
    // Every window-state change of the live window (maximise or restore look).
    virtual void onWindowState(Qt::WindowStates state, bool changed) = 0;
    // The custom quick replies changed (YnLiveCustomReplyOpt).
    virtual void updateReplyMenu(const SharedYnBasePtr& record) = 0;
    // Menu actions the window shows from the room's settings and connects.
    virtual QAction* actionVote() = 0;
    virtual QAction* actionBackReward() = 0;
    virtual QAction* actionBackFlower() = 0;
    virtual QAction* actionGoldMic() = 0;
};

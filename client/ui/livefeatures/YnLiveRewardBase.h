#pragma once
// Base of the gift popups the gift bar opens above its buttons (flower, gold
// microphone, fireworks, cash reward) and of the treasure forms: a shadowed
// pop-up that hides itself when the cursor leaves it or another window is
// activated, unless a receiver of signalHide(bool*) keeps it open.
#include <QPoint>

#include "YnPopupBase.h"

class IYnLiveHandle;

class CYnLiveRewardBase : public CYnPopupBase
{
    Q_OBJECT
public:
    explicit CYnLiveRewardBase(QWidget* parent = nullptr);

    // Back to the popup's first state (a new room, a closed popup).
    virtual void resetState();
    // resetState(), then hide.
    virtual void dismiss();
    // Top-left corner at the global point p, shown, activated; then the
    // user's gift score is asked for (it comes back as a live event).
    virtual void popupAt(const QPoint& p);
    virtual void requestScore();

protected:
    // The live window's presenter, or null when the live window is gone.
    static IYnLiveHandle* liveHandle();
};

#pragma once
// Base of the gift popups the gift bar opens above its buttons (flower, gold
// microphone, fireworks, cash reward) and of the treasure forms: a shadowed
// pop-up that hides itself when the cursor leaves it or another window is
// activated, unless a receiver of signalHide(bool*) keeps it open.
#include <QPoint>

#include "YnPopupBase.h"

class CYnWebView;
class IYnLiveHandle;
class IYnMainHandle;
class QObject;

class CYnLiveRewardBase : public CYnPopupBase
{
    Q_OBJECT
public:
    explicit CYnLiveRewardBase(QWidget* parent = nullptr);
    ~CYnLiveRewardBase() override;

    // Back to the popup's first state (a new room, a closed popup).
    virtual void resetState();
    // resetState(), then hide.
    virtual void dismiss();
    // Top-left corner at the global point p, shown, activated; then the
    // user's gift score is asked for (it comes back as a live event).
    virtual void popupAt(const QPoint& p);
    virtual void requestScore();

    // The live window's presenter (the one registered for the live window),
    // or null when there is none.
    static IYnLiveHandle* liveHandle();
    // The main window's presenter, or null.
    static IYnMainHandle* mainHandle();
};

// The set-up every gift and reward page gets: strong focus, no context
// menu, no scroll bars, links delegated (a link never navigates the view),
// scripts on, plug-ins and new windows off. The page reaches the program
// through `bridge`, added as "myGUIObject" each time the window object is
// cleared, and only on our own pages or the service's (isWebBridgeAllowed).
void ynSetUpGiftWebView(CYnWebView* view, QObject* bridge);

#pragma once
// What the control bar and the window's event entry need of the ads label
// centred in the bar. One interface for both: the bar places and resets the
// label, the event entry hands it the room's ads.
#include "YnBase.h"

class QWidget;

class IYnLiveFormAds
{
public:
    virtual ~IYnLiveFormAds() = default;
    // The label, a Qt child of the control bar.
    virtual QWidget* widget() = 0;
    // Forgets the ads of the last room.
    virtual void resetAds() = 0;
    // YnLiveAdsDataWrap.
    virtual void setAds(const SharedYnBasePtr& record) = 0;
};

#pragma once
// The treasure chest as the user panel holds it.
class QWidget;

#include "IYnLiveFormFeatures.h"

// The treasure popup as the panel holds it: a child widget of the panel
// that takes the room's treasure events and stops (timers, hidden) when a
// room is entered.
class IYnUserPanelTreasurePop : public IYnTreasurePop
{
public:
    virtual QWidget* widget() = 0;
    virtual void stopTreasure() = 0;
};

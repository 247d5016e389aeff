#pragma once
// What the live window asks of the control bar besides the part operations
// (its vote records go through onItemEvent, its room kind through
// setItemRoomKind), and of the ads label it holds.
#include "IYnLiveFormAds.h"
#include "YnBase.h"
#include "YnPeerRecords.h"

class QObject;

class IYnLiveFormContrl
{
public:
    virtual ~IYnLiveFormContrl() = default;

    // Button states 1 to 12 of the device and mode buttons.
    virtual void setButtonState(int state, bool on) = 0;
    virtual void setRoomInfo(const SharedYnLiveItemPtr& item) = 0;
    // The room's live switch, and whether the signed-in user switched it.
    virtual void setControlButtonsVisible(bool on, bool isSelf) = 0;
    // The vote popup (signals signalItemClicked(int), signalItemRefresh(int))
    // and the vote button (signal signalVoteTimeOut(), property
    // "QtPropertyId"); null when the bar has none.
    virtual QObject* voteListPopup() = 0;
    virtual QObject* voteButton() = 0;
};

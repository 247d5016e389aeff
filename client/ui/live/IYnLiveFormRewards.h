#pragma once
// What the control bar needs of the gift bar at its right end (flowers, gold
// microphone, fireworks, cash reward). The gift bar itself is a part of its
// own; the live window reaches its other operations directly.
class QWidget;

class IYnLiveFormRewards
{
public:
    virtual ~IYnLiveFormRewards() = default;
    // The bar's own widget, a Qt child of the control bar.
    virtual QWidget* widget() = 0;
    // Closes the gift popups and forms it opened (a new room).
    virtual void resetForms() = 0;
};

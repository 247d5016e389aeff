#pragma once
// What the control bar needs of the ads label centred in it.
class QWidget;

class IYnLiveFormAds
{
public:
    virtual ~IYnLiveFormAds() = default;
    // The label, a Qt child of the control bar.
    virtual QWidget* widget() = 0;
    // Forgets the ads of the last room.
    virtual void resetAds() = 0;
};

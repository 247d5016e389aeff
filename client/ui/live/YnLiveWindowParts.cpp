#include "YnLiveWindowParts.h"

#include "YnControlBarParts.h"
#include "YnLiveForm.h"
#include "YnLiveFormAds.h"
#include "YnLiveFormContrlDownload.h"

void ynInstallLiveWindowParts()
{
    // The control bar asks for its download popup and ads label through
    // ynControlBarParts(). The popup is a window of the live window's (it
    // goes with it); the label is a child of the bar.
    YnControlBarParts& parts = ynControlBarParts();
    parts.downloadPopup = [](QWidget* parent, CYnLiveForm* liveForm) -> IYnLiveFormContrlDownload* {
        return new CYnLiveFormContrlDownload(liveForm ? static_cast<QWidget*>(liveForm) : parent);
    };
    parts.adsLabel = [](QWidget* parent) -> IYnLiveFormAds* { return new CYnLiveFormAds(parent); };
}

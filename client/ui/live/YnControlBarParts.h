#pragma once
// How the control bar gets the parts other features build (gift bar, vote
// button and list, download popup, ads label): one creator each, installed
// at start-up. A part without a creator is left out of the bar with one log
// line; the bar works without it.
#include <functional>

#include "IYnLiveFormAds.h"
#include "IYnLiveFormContrlDownload.h"
#include "IYnLiveFormRewards.h"
#include "IYnVoteButton.h"
#include "IYnVoteListForm.h"

class CYnLiveForm;
class QWidget;

struct YnControlBarParts
{
    // Each creator makes its part with `parent` as the Qt parent of its
    // widget (so Qt owns it) and returns its interface.
    std::function<IYnLiveFormRewards*(QWidget* parent, CYnLiveForm* liveForm)> giftBar;
    std::function<IYnVoteButton*(QWidget* parent)> voteButton;
    std::function<IYnVoteListForm*(QWidget* parent)> voteListPopup;
    std::function<IYnLiveFormContrlDownload*(QWidget* parent, CYnLiveForm* liveForm)> downloadPopup;
    std::function<IYnLiveFormAds*(QWidget* parent)> adsLabel;
};

YnControlBarParts& ynControlBarParts();

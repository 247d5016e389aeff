/*
 * Gives the control bar its makers for the vote button and the vote list, then has
 * ynInstallVoteWindowMakers set the remaining vote makers.
 */
#include "YnControlBarParts.h"
#include "YnLiveFeatures.h"
#include "YnVoteButton.h"
#include "YnVoteListForm.h"
#include "YnVoteMakers.h"

void ynInstallLiveVotes()
{
    ynControlBarParts().voteButton = [](QWidget* parent) -> IYnVoteButton* {
        return new CYnVoteButton(parent);
    };
    ynControlBarParts().voteListPopup = [](QWidget* parent) -> IYnVoteListForm* {
        return new CYnVoteListForm(parent);
    };
    ynInstallVoteWindowMakers();
}

#include "YnVoteMakers.h"

#include "YnBarrageContainer.h"
#include "YnLiveForm.h"
#include "YnVoteForm.h"

void ynInstallVoteWindowMakers()
{
    CYnLiveForm::makers().voteForm = [](QWidget* parent) -> QWidget* { return new CYnVoteForm(parent); };
    CYnLiveForm::makers().barrage = [](QWidget* parent, CYnLiveForm* form) -> CYnLiveFormUiItem* {
        return new CYnBarrageContainer(parent, form);
    };
}

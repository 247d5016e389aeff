#include <QStringList>
#include <QUrl>

#include "YnControlBarParts.h"
#include "YnHttpMgr.h"
#include "YnLiveFeatures.h"
#include "YnVoteButton.h"
#include "YnVoteListForm.h"
#include "YnVoteMakers.h"
#include "YnWebSession.h"

namespace {

// The vote pages are the service's: the web views trust its host and give
// it the session. A program that named its hosts already keeps them.
void trustServicePages()
{
    if (!webServiceHosts().isEmpty()) return;
    const QUrl page(QString::fromStdWString(CYnHttpMgr::instance().getPageUrl(eHttpUrlVoteList)));
    if (page.host().isEmpty()) return;
    setWebServiceHosts(
        {page.port() > 0 ? QStringLiteral("%1:%2").arg(page.host()).arg(page.port()) : page.host()});
    setWebSessionProvider([] {
        CYnWebSessionInfo info;
        info.isTest = CYnHttpMgr::instance().isTest();
        info.token = QString::fromStdWString(CYnHttpMgr::instance().getToken());
        return info;
    });
}

}  // namespace

void ynInstallLiveVotes()
{
    ynControlBarParts().voteButton = [](QWidget* parent) -> IYnVoteButton* {
        return new CYnVoteButton(parent);
    };
    ynControlBarParts().voteListPopup = [](QWidget* parent) -> IYnVoteListForm* {
        return new CYnVoteListForm(parent);
    };
    ynInstallVoteWindowMakers();
    trustServicePages();
}

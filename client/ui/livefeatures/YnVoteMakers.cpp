/*
 * Registers the factories for the vote window and the barrage layer with the live window. Making a
 * vote window first registers the service's host and session with the web views, so its first page
 * load already finds them.
 */
#include "YnVoteMakers.h"

#include <QStringList>
#include <QUrl>

#include "YnBarrageContainer.h"
#include "YnHttpMgr.h"
#include "YnLiveForm.h"
#include "YnVoteForm.h"
#include "YnWebSession.h"

void ynTrustServicePages()
{
    // The web views must know the service's host (for the bridge and the
    // cookie) and the signed-in session.
    const QUrl page(QString::fromStdWString(CYnHttpMgr::instance().getPageUrl(eHttpUrlVoteList)));
    if (page.host().isEmpty()) return;
    // QUrl gives port -1 when the address names none; then the host stands alone, otherwise it
    // reads like "host:8080".
    const QString host =
        page.port() > 0 ? QStringLiteral("%1:%2").arg(page.host()).arg(page.port()) : page.host();
    QStringList hosts = webServiceHosts();
    if (!isWebServiceUrl(page)) {
        hosts.append(host);
        setWebServiceHosts(hosts);
    }
    if (webSessionInfo().token.isEmpty()) {
        // The provider asks the manager at each call, so a later token is picked up without
        // installing it again.
        setWebSessionProvider([] {
            CYnWebSessionInfo info;
            info.isTest = CYnHttpMgr::instance().isTest();
            info.token = QString::fromStdWString(CYnHttpMgr::instance().getToken());
            return info;
        });
    }
}

void ynInstallVoteWindowMakers()
{
    CYnLiveForm::makers().voteForm = [](QWidget* parent) -> QWidget* {
        ynTrustServicePages();
        return new CYnVoteForm(parent);
    };
    CYnLiveForm::makers().barrage = [](QWidget* parent, CYnLiveForm* form) -> CYnLiveFormUiItem* {
        return new CYnBarrageContainer(parent, form);
    };
}

/*
 * Answers the main window's requests by passing them to the live service, the messaging service,
 * the current user's record or the opener. Service pages that need the sign-in go through
 * openSignedIn, which has ynCookiePageUrl add the session to the address. The forum topic and
 * plain web addresses go straight to ynOpenUrl, and local paths go to ynOpenLocalPath, which
 * decides what may be opened.
 */
#include "YnMainHandle.h"

#include <YnLog.h>

#include <QString>
#include <QUrl>

#include "YnCurrentUser.h"
#include "YnHttpMgr.h"
#include "YnLiveMain.h"
#include "YnOpener.h"
#include "YnServices.h"

namespace {

const char* const kLogFile = "handle\\YnMainHandle";

void openSignedIn(int pageRow)
{
    // ynCookiePageUrl gives an empty URL when nobody is signed in or the page is not on a service
    // host; nothing opens then, and the reason is in its log line.
    const QUrl url = ynCookiePageUrl(CYnHttpMgr::instance().getPageUrl(pageRow));
    if (!url.isEmpty()) ynOpenUrl(url);
}

}  // namespace

void CYnMainHandle::doAction(int action)
{
    if (action == 0) {
        openSignedIn(eHttpUrlCourseVip);
    } else if (action == 1) {
        auto live = ynLive();
        live->requestMgrLive(0);
        live->requestVipLive(0);
        live->requestOpenLive(0);
        live->requestPublicChannel(0);
    } else if (action == 2 || action == 3) {
        // The friend lists, or the troop list, that could not be loaded.
        ynIm()->reloadFailedLists(action == 3);
    }
}

bool CYnMainHandle::isAutoHide()
{
    return CYnCurrentUser::instance().config()->isAutoHide != 0;
}

bool CYnMainHandle::isHideTray()
{
    return CYnCurrentUser::instance().config()->isHideTray != 0;
}

void CYnMainHandle::reserved(int, int, int, int) {}

bool CYnMainHandle::enterLive(int liveId)
{
    // The result of the request is not awaited: the caller gets true whatever the live service
    // does with the id.
    ynLive()->enterLiveCourse(liveId);
    return true;
}

bool CYnMainHandle::openLiveCourse(int groupId, int liveId)
{
    return ynLive()->openLiveCourse(groupId, liveId);
}

bool CYnMainHandle::hasRoleFlag9()
{
    // 0x200 is 1 << 9, the bit numbered 9 when counting from 0: flags of 0x600 answer true, 0x1FF
    // answers false.
    return (CYnCurrentUser::instance().login()->roleFlags & 0x200u) != 0;
}

std::wstring CYnMainHandle::getVoteUrl(int kind)
{
    switch (kind) {
        case 3:
            return CYnHttpMgr::instance().getPageUrl(eHttpUrlVoteList);
        case 4:
            return CYnHttpMgr::instance().getPageUrl(eHttpUrlVote);
        case 5:
            return CYnHttpMgr::instance().getPageUrl(eHttpUrlVoteStudentList);
        default:
            // Kinds other than 3, 4 and 5 have no page, so the caller must be ready for an empty
            // address.
            return std::wstring();
    }
}

void CYnMainHandle::openUrl(int which)
{
    YNLOG_NOTICE(kLogFile) << " openUrl  enUrl_Verify URL";
    // Case 0 opens without the session, cases 1 and 2 carry it; another number leaves only the log
    // line above.
    switch (which) {
        case 0:
            ynOpenUrl(QUrl(QString::fromStdWString(ynWebPageUrl(L"/forum/topic?tid=110149"))));
            break;
        case 1:
            YNLOG_NOTICE(kLogFile) << " enUrl_Verify URL";
            openSignedIn(eHttpUrlMobileVerify);
            break;
        case 2:
            openSignedIn(eHttpUrlUserCenter);
            break;
        default:
            break;
    }
}

void CYnMainHandle::openFile(int kind, const std::wstring& path)
{
    if (kind != 6) return;
    // A web page (an ad's address) opens in the browser as it is, without the
    // session; everything else must be a local folder or document.
    const QUrl url(QString::fromStdWString(path), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // The scheme decides the road: a path such as /home/u/a.pdf has none and falls through to
    // ynOpenLocalPath. An http or https address without a host opens nothing, and the return keeps
    // it from being tried as a local path.
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
        if (!url.host().isEmpty()) ynOpenUrl(url);
        return;
    }
    ynOpenLocalPath(path);
}

void CYnMainHandle::checkVerification(int openPage)
{
    // Without a live main object there is nothing to check, and the request is dropped.
    if (CYnLiveMain* main = getLiveMain()) main->checkVerification(openPage != 0);
}

bool CYnMainHandle::getUserFlag()
{
    return CYnCurrentUser::instance().login()->verified != 0;
}

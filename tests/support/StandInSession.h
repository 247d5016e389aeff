#pragma once
// The stand-in service as the tests of the client's services meet it: one
// per test binary with the HTTP manager pointed at it, and a user signed in
// there. Its test hooks take plain requests (RawHttp.h).
//
// Header only; include it from a test that links the client's http, db and
// base libraries.
#include <QString>
#include <QStringList>
#include <memory>
#include <string>

#include "RawHttp.h"
#include "ServiceProcess.h"
#include "StandInHttp.h"
#include "YnCurrentUser.h"
#include "YnDbMgr.h"
#include "YnHttpMgr.h"
#include "YnHttpParams.h"

namespace lctest {

// The binary's stand-in, started on first use (with `extraArgs` then, e.g. a
// seed), the HTTP manager's loopback port set to it and its test mode on.
inline ServiceProcess& sharedStandIn(const QStringList& extraArgs = {})
{
    static ServiceProcess* s = [&extraArgs] {
        auto* p = new ServiceProcess({}, 20000, extraArgs);
        if (p->isRunning()) useStandIn(*p);
        return p;
    }();
    return *s;
}

// Signs `userId` in at the binary's stand-in: the HTTP manager's session
// cookie, the current user, and a fresh database file of the user's in
// `home` (also for a second sign-in of the same user).
inline bool signInAtStandIn(int userId, const QString& home)
{
    if (!sharedStandIn().isRunning()) return false;
    if (CYnHttpMgr::instance().request(eHttpApiSession, ynHttpParams(L"uid=%d", userId).c_str(), 0, false,
                                       false, nullptr) != 0)
        return false;
    auto login = std::make_shared<_YnUserLogin>();
    login->id = userId;
    CYnCurrentUser::instance().setLogin(login, true);
    CYnDbMgr::instance().openUserDbAt(0, std::wstring());
    CYnDbMgr::instance().openUserDbAt(userId, (home + "/db-" + QString::number(userId) + "/").toStdWString());
    return true;
}

}  // namespace lctest

#pragma once
// An account remembered on a computer before its client starts, as the login
// window remembers one: with its password, signing in by itself.
#include <QString>
#include <chrono>
#include <memory>

#include "YnDbMgr.h"
#include "YnDbWriteBack.h"
#include "YnUser.h"

namespace programtest {

// Written into the shared database of the data folder, which the test then
// lets go of before the program takes it; false when it was not written.
inline bool rememberAccount(const QString& dataFolder, int userId, const QString& account,
                            const QString& password)
{
    CYnDbMgr& db = CYnDbMgr::instance();
    db.openShared((dataFolder + "/All Users/db/").toStdWString());
    db.initGlobalTables();
    auto row = std::make_shared<_YnUserConfig>();
    row->userId = userId;
    row->username = account.toStdWString();
    row->password = password.toStdWString();
    row->isRemember = 1;
    row->isAutoLogin = 1;
    db.saveUser(row);
    db.saveUsername(account.toStdWString());
    const bool written = CYnDbWriteBackMgr::instance().flush(std::chrono::seconds(30));
    db.openShared((dataFolder + "/test-side/").toStdWString());
    return written;
}

}  // namespace programtest

#pragma once
// The two local databases: the shared one for everything that belongs to the
// computer (remembered accounts and their names, a shared image index, table
// versions) and the signed-in user's own one. Both files are named
// "ynlive.db" and are created 0600.
#include <mycpp/singleton.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "YnDbLock.h"
#include "YnDbStatement.h"

class IDbPoolLibrary;
struct _YnImg;
struct _YnUserConfig;

class CYnDbMgr : public mycpp::singleton<CYnDbMgr>
{
    friend class mycpp::singleton<CYnDbMgr>;

public:
    // Creates or upgrades the tables of the shared database.
    void initGlobalTables();
    // Switches the per-user database to userId (0: none). Writes still queued
    // for the previous user are written first; the previous pool is freed
    // once the worker and every reader have let it go.
    void openUserDb(int userId);
    // As openUserDb, with the user's database folder given (tests, and callers
    // that keep the folder themselves).
    void openUserDbAt(int userId, const std::wstring& folder);
    // Points the shared database at a folder (made when missing). The
    // constructor calls it with the data root's "All Users/db/" folder.
    void openShared(const std::wstring& folder);

    // Called, on the thread that opened it, each time a user's database has
    // been opened and its tables made. The returned token keeps the listener:
    // openings that begin after it is dropped do not call it (the listener
    // guards what it reaches with a liveness token of its own).
    typedef std::function<void()> ReadyListener;
    std::shared_ptr<ReadyListener> whenUserDbReady(ReadyListener listener);
    // How many times a user's database has been opened with its tables; a
    // reader that found no table compares it to see whether one was opened
    // since (and its listener would not hear of it).
    unsigned long long userDbOpenings() const { return m_userDbOpenings.load(); }

    // A per-user database file that is damaged (not a database, failing
    // SQLite's check, empty, without the message table, or something else
    // in its place) is moved aside when
    // it is opened, kept owner-only with the time in its name
    // ("ynlive.db.damaged-YYYYMMDD-HHMMSS"), and a fresh one is started.
    // The path it was moved to since the last call (empty: none); the
    // caller tells the user once.
    std::wstring takeMovedAside();
    // Moves the file at path aside when it is damaged; the new path, or
    // empty when it is sound or absent.
    static std::wstring moveAsideWhenDamaged(const std::wstring& file);

    // The lock of the database files ("ynlive.lock" beside the shared file).
    CYnDbLock& dbLock() { return m_lock; }

    int currentUserId() const { return m_userId.load(); }
    std::wstring sharedFolder() const;
    std::wstring userFolder() const;

    // The pool of a database selector (0 shared, 1 per-user) for a user id;
    // the per-user pool only when userId is the signed-in one. The pointer
    // keeps the pool alive while it is held.
    std::shared_ptr<IDbPoolLibrary> acquirePool(int database, int userId) const;
    // Raw pools as the original interface hands them out. Valid only until the
    // next openUserDb: prefer the table classes or acquirePool.
    IDbPoolLibrary* getPool(int userId) const;
    IDbPoolLibrary* getUserPool() const;

    // Runs one statement at once on the caller's thread, on the shared
    // database, under the database lock. Failures are logged with SQLite's
    // error text. Returns the changed-row count or -1.
    int executeSql(const CYnDbStatement& sql);
    // executeSql of a statement with '?' placeholders and its values, e.g.
    //   execute(L"UPDATE ynUser SET [isTopmost]=?,... WHERE [userId]=?", a, ..., id);
    template <typename... Args>
    int execute(const wchar_t* sql, const Args&... args)
    {
        return executeChecked(CYnDbStatement(sql ? sql : L"", {CYnDbParam(args)...}));
    }

    void requestLoginAvatar(int userId, const std::wstring& url);
    void saveImageRow(const std::wstring& url, int imgId, int imgType, const std::wstring& localPath);
    std::shared_ptr<_YnImg> getImageByHash(int hashCode);

    std::wstring getVersion(int tableId);
    void setVersion(int tableId, const std::wstring& version);

    // Remembered accounts.
    std::vector<std::wstring> getUsernames();
    void saveUsername(const std::wstring& name);
    void removeUsername(const std::wstring& name);
    std::shared_ptr<_YnUserConfig> getUserById(int id);
    std::shared_ptr<_YnUserConfig> getUserByName(const std::wstring& name);
    void saveUser(const std::shared_ptr<_YnUserConfig>& record);
    void saveSendShotType(int sendType, int shotType);

    // The configuration's is_debug switch (false before the configuration
    // exists).
    static bool isDebugConfig();

    // Databases opened from now on use the write-ahead log (the default) or
    // the rollback journal (tests of the worker's other road).
    static void setWriteAheadLog(bool on);

protected:
    CYnDbMgr();
    ~CYnDbMgr();

private:
    int executeChecked(const CYnDbStatement& sql);
    static std::shared_ptr<IDbPoolLibrary> openPool(const std::wstring& file);

    CYnDbLock m_lock;
    std::atomic<int> m_userId{0};
    mutable std::mutex m_mutex;  // guards the folders and the pool pointers
    std::wstring m_sharedFolder;
    std::wstring m_userFolder;
    std::shared_ptr<IDbPoolLibrary> m_sharedPool;
    std::shared_ptr<IDbPoolLibrary> m_userPool;
    std::wstring m_movedAside;  // guarded by m_mutex
    std::atomic<unsigned long long> m_userDbOpenings{0};
    std::mutex m_readyMutex;  // guards m_ready
    std::vector<std::weak_ptr<ReadyListener>> m_ready;
};

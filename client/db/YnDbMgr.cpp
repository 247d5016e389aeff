#include "YnDbMgr.h"

#include <YnDbW.h>
#include <YnLog.h>
#include <mycpp/myFile.h>
#include <mycpp/myString.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>

#include "YnCfg.h"
#include "YnDbContactCheckImpl.h"
#include "YnDbContactImpl.h"
#include "YnDbContactTroopImpl.h"
#include "YnDbCookieImpl.h"
#include "YnDbImgImpl.h"
#include "YnDbLastMessage.h"
#include "YnDbLiveImpl.h"
#include "YnDbMessage.h"
#include "YnDbPeers.h"
#include "YnDbRefuse.h"
#include "YnDbReplyImpl.h"
#include "YnDbShareSize.h"
#include "YnDbTroop.h"
#include "YnDbUserImpl.h"
#include "YnDbVersionImpl.h"
#include "YnDbWriteBack.h"

namespace {

const char* const kLogSource = "db\\YnDbMgr";

// Readers read beside the writer's open transaction in write-ahead-log mode
// (a large step would otherwise lock them out of the file until it commits).
// The mode is kept in the file; its -wal and -shm files get the file's mode.
std::atomic<bool> g_writeAheadLog{true};

bool useWriteAheadLog(IDbPoolLibrary* pool)
{
    IDbLibrary* conn = pool->getConnection();
    if (!conn) {
        return false;
    }
    conn->execute(L"PRAGMA busy_timeout=5000");
    bool wal = false;
    const bool wanted = g_writeAheadLog.load();
    if (IDbRecord* record =
            conn->query(wanted ? L"PRAGMA journal_mode=WAL" : L"PRAGMA journal_mode=DELETE")) {
        const wchar_t* mode = record->next() ? record->get<const wchar_t*>(0, nullptr) : nullptr;
        wal = mode && std::wstring(mode) == L"wal";
        conn->release(&record);
    }
    pool->releaseConnection(&conn);
    return wal || !wanted;
}

}  // namespace

CYnDbMgr::CYnDbMgr()
{
    openShared(CYnCfg::instance().getAllUsersFolder() + L"db/");
}

CYnDbMgr::~CYnDbMgr()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_userPool.reset();
    m_sharedPool.reset();
    m_sharedFolder.clear();
}

void CYnDbMgr::setWriteAheadLog(bool on)
{
    g_writeAheadLog = on;
}

bool CYnDbMgr::isDebugConfig()
{
    return CYnCfg::instance().isDebug();
}

std::shared_ptr<IDbPoolLibrary> CYnDbMgr::openPool(const std::wstring& file)
{
    IDbPoolLibrary* raw = CreateDbPoolLibrary(L"sqlite");
    if (!raw) {
        YNLOG_ERROR(kLogSource) << L"创建数据库连接池失败: " << file;
        return nullptr;
    }
    if (!raw->open(nullptr, file.c_str(), nullptr, nullptr, 0, 1, 10)) {
        const wchar_t* error = raw->getError();
        YNLOG_ERROR(kLogSource) << L"打开数据库失败: " << file << L" " << (error ? error : L"");
    } else if (!useWriteAheadLog(raw)) {
        // The worker then commits what a step wrote before letting a reader in.
        YNLOG_WARN(kLogSource) << L"数据库不能使用 WAL 日志, 仍用回滚日志: " << file;
    }
    return std::shared_ptr<IDbPoolLibrary>(raw, [](IDbPoolLibrary* pool) { DestroyDbPoolLibrary(&pool); });
}

void CYnDbMgr::openShared(const std::wstring& folder)
{
    mycpp::myFile::createDirectories(folder);
    std::wstring base = folder;
    if (!base.empty() && base.back() != L'/') {
        base += L'/';
    }
    auto pool = openPool(base + L"ynlive.db");
    m_lock.setFile(mycpp::myString::toStringA(base + L"ynlive.lock"));
    std::shared_ptr<IDbPoolLibrary> old;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_sharedFolder = base;
        old = std::move(m_sharedPool);
        m_sharedPool = pool;
    }
}

std::wstring CYnDbMgr::takeMovedAside()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    std::wstring moved;
    moved.swap(m_movedAside);
    return moved;
}

std::wstring CYnDbMgr::moveAsideWhenDamaged(const std::wstring& file)
{
    const std::string path = mycpp::myString::toStringA(file);
    struct stat info
    {
    };
    if (::lstat(path.c_str(), &info) != 0) {
        return std::wstring();  // none yet: SQLite makes it
    }
    // The write-ahead log of a session that did not end may hold all of a
    // file that is still empty itself.
    struct stat log
    {
    };
    const bool hasLog =
        ::lstat((path + "-wal").c_str(), &log) == 0 && S_ISREG(log.st_mode) && log.st_size > 0;
    std::wstring why;
    if (!S_ISREG(info.st_mode)) {
        why = L"不是普通文件";
    } else if (info.st_size == 0 && !hasLog) {
        // The client's tables are made when the file is made: an account's
        // file found empty lost them, and what they held.
        why = L"空文件";
    } else {
        // SQLite's own check of the file (and its write-ahead log), on a
        // connection of its own that changes nothing.
        IDbPoolLibrary* raw = CreateDbPoolLibrary(L"sqlite");
        if (raw && raw->open(nullptr, file.c_str(), nullptr, nullptr, 0, 1, 1)) {
            if (IDbLibrary* conn = raw->getConnection()) {
                conn->execute(L"PRAGMA busy_timeout=5000");
                IDbRecord* record = conn->query(L"PRAGMA quick_check");
                if (!record) {
                    const wchar_t* error = conn->getError();
                    why = error && *error ? error : L"无法读取";
                } else {
                    const wchar_t* first = record->next() ? record->get<const wchar_t*>(0, nullptr) : nullptr;
                    if (!first || std::wstring(first) != L"ok") why = first ? first : L"检查无结果";
                    conn->release(&record);
                }
                // A sound database without the message table is not the
                // client's file (or lost its tables): what it held is gone.
                if (why.empty()) {
                    IDbRecord* table = conn->query(
                        L"SELECT name FROM sqlite_master WHERE type='table' AND name='ynMessages'");
                    if (!table) {
                        const wchar_t* error = conn->getError();
                        why = error && *error ? error : L"无法读取";
                    } else {
                        if (!table->next()) why = L"没有消息表";
                        conn->release(&table);
                    }
                }
                raw->releaseConnection(&conn);
            } else {
                why = L"无法连接";
            }
        } else {
            const wchar_t* error = raw ? raw->getError() : nullptr;
            why = error && *error ? error : L"无法打开";
        }
        if (raw) DestroyDbPoolLibrary(&raw);
    }
    if (why.empty()) {
        return std::wstring();
    }
    char stamp[32] = {0};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string aside = path + ".damaged-" + stamp;
    for (int n = 2; ::access(aside.c_str(), F_OK) == 0; ++n) {
        aside = path + ".damaged-" + stamp + "-" + std::to_string(n);
    }
    if (::rename(path.c_str(), aside.c_str()) != 0) {
        YNLOG_ERROR(kLogSource) << L"数据库已损坏 (" << why << L"), 无法移开: " << file;
        return std::wstring();
    }
    // Kept for whoever wants to look, readable by the owner only.
    ::chmod(aside.c_str(), S_ISDIR(info.st_mode) ? 0700 : 0600);
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string side = path + suffix;
        if (::access(side.c_str(), F_OK) == 0 && ::rename(side.c_str(), (aside + suffix).c_str()) == 0) {
            ::chmod((aside + suffix).c_str(), 0600);
        }
    }
    const std::wstring moved = mycpp::myString::toString(aside);
    YNLOG_ERROR(kLogSource) << L"数据库已损坏 (" << why << L"), 已移到 " << moved << L", 重新建立: " << file;
    return moved;
}

std::wstring CYnDbMgr::sharedFolder() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_sharedFolder;
}

std::wstring CYnDbMgr::userFolder() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_userFolder;
}

void CYnDbMgr::initGlobalTables()
{
    CYnDbUserImpl().create();
    CYnDbImgImpl(false).create();
    CYnDbCookieImpl().create();
    CYnDbVersionImpl(true).create();
    // The tables exist before the first read (the sign-in reads the cookie
    // and picture tables at once).
    CYnDbWriteBackMgr::instance().flush();
}

void CYnDbMgr::openUserDb(int userId)
{
    openUserDbAt(userId, userId != 0 ? CYnCfg::instance().getUserDbFolder() : std::wstring());
}

void CYnDbMgr::openUserDbAt(int userId, const std::wstring& folder)
{
    if (userId == m_userId.load()) {
        return;
    }
    // What the previous user still has queued goes into that user's file.
    if (!CYnDbWriteBackMgr::instance().flush()) {
        YNLOG_WARN(kLogSource) << L"切换用户前写回队列未完成";
    }

    std::shared_ptr<IDbPoolLibrary> pool;
    std::wstring base = folder;
    if (userId != 0) {
        mycpp::myFile::createDirectories(base);
        if (!base.empty() && base.back() != L'/') {
            base += L'/';
        }
        const std::wstring moved = moveAsideWhenDamaged(base + L"ynlive.db");
        if (!moved.empty()) {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_movedAside = moved;
        }
        pool = openPool(base + L"ynlive.db");
    }
    // From the moment the id is known, the other threads' work for this
    // user waits until the tables below exist (the picture index is read as
    // soon as a sign-in's first replies come).
    struct Setup
    {
        explicit Setup(int userId)
        {
            if (userId != 0) CYnDbWriteBackMgr::instance().beginUserSetup(userId);
        }
        ~Setup() { CYnDbWriteBackMgr::instance().endUserSetup(); }
    } setup(userId);
    std::shared_ptr<IDbPoolLibrary> old;
    {
        // The old pool is only released here; the worker or a reader that
        // still holds it keeps it alive until it is done.
        std::lock_guard<std::mutex> guard(m_mutex);
        old = std::move(m_userPool);
        m_userPool = pool;
        m_userFolder = userId != 0 ? base : std::wstring();
        m_userId = userId;
    }
    // The version caches describe the database that was open.
    CYnDbTroop::instance().resetCache();
    CYnDbTroopMember::instance().resetCache();
    old.reset();
    if (userId == 0) {
        return;
    }

    CYnDbImgImpl(true).create();
    CYnDbLiveImpl().create();
    CYnDbContactTroopImpl::instance().create();
    CYnDbVersionImpl(false).create();
    // The versioned tables read ynVersion at once: it has to be there.
    CYnDbWriteBackMgr::instance().flush();
    CYnDbContactCheckImpl().create();
    CYnDbTroop::instance().create();
    CYnDbTroopMember::instance().create();
    CYnDbLastMessage().create();
    CYnDbReplyImpl(true).create();
    CYnDbShareSize().create();
    CYnDbContactImpl().create();
    CYnDbRefuse::instance().create();
    CYnDbMessageMgr::instance().create();
    // The tables exist before the first read (the lists of the sign-in read
    // the troop, group and refusal tables at once).
    CYnDbWriteBackMgr::instance().flush();
    CYnDbWriteBackMgr::instance().endUserSetup();

    ++m_userDbOpenings;
    std::vector<std::shared_ptr<ReadyListener>> ready;
    {
        std::lock_guard<std::mutex> guard(m_readyMutex);
        auto gone =
            std::remove_if(m_ready.begin(), m_ready.end(), [&ready](const std::weak_ptr<ReadyListener>& w) {
                auto listener = w.lock();
                if (listener) ready.push_back(std::move(listener));
                return !listener;
            });
        m_ready.erase(gone, m_ready.end());
    }
    for (const auto& listener : ready) {
        if (*listener) (*listener)();
    }
}

std::shared_ptr<CYnDbMgr::ReadyListener> CYnDbMgr::whenUserDbReady(ReadyListener listener)
{
    auto token = std::make_shared<ReadyListener>(std::move(listener));
    std::lock_guard<std::mutex> guard(m_readyMutex);
    m_ready.erase(std::remove_if(m_ready.begin(), m_ready.end(),
                                 [](const std::weak_ptr<ReadyListener>& w) { return w.expired(); }),
                  m_ready.end());
    m_ready.push_back(token);
    return token;
}

std::shared_ptr<IDbPoolLibrary> CYnDbMgr::acquirePool(int database, int userId) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (database == 0) {
        return m_sharedPool;
    }
    if (database == 1 && userId != 0 && userId == m_userId.load()) {
        return m_userPool;
    }
    return nullptr;
}

IDbPoolLibrary* CYnDbMgr::getPool(int userId) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (userId != 0 && userId == m_userId.load()) {
        return m_userPool.get();
    }
    return m_sharedPool.get();
}

IDbPoolLibrary* CYnDbMgr::getUserPool() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_userId.load() != 0 ? m_userPool.get() : nullptr;
}

int CYnDbMgr::executeSql(const CYnDbStatement& sql)
{
    auto pool = acquirePool(0, 0);
    if (!pool) {
        return -1;
    }
    CYnDbWriteBackMgr& worker = CYnDbWriteBackMgr::instance();
    // Taken like any reader's: the statement must not meet another process's
    // open transaction.
    if (!worker.lock().lock(worker.lockTimeout())) {
        YNLOG_ERROR(kLogSource) << L"执行语句出错 : " << sql.text() << L":" << L"数据库锁等待超时";
        return -1;
    }
    int result = -1;
    IDbLibrary* conn = pool->getConnection();
    if (conn) {
        conn->execute(L"PRAGMA busy_timeout=5000");
        std::wstring error;
        result = ynDbExecute(conn, sql, &error);
        if (result < 0) {
            YNLOG_ERROR(kLogSource) << L"执行语句出错 : " << ynDbDescribe(sql) << L":" << error;
        }
        pool->releaseConnection(&conn);
    }
    worker.lock().unlock();
    return result;
}

int CYnDbMgr::executeChecked(const CYnDbStatement& sql)
{
    if (sql.text().empty()) {
        YNLOG_ERROR(kLogSource) << L"执行参数出错.";
        return -1;
    }
    size_t placeholders = 0;
    for (wchar_t c : sql.text()) {
        if (c == L'?') ++placeholders;
    }
    if (placeholders != sql.valueCount()) {
        YNLOG_ERROR(kLogSource) << L"执行参数出错. " << sql.text();
        return -1;
    }
    return executeSql(sql);
}

void CYnDbMgr::requestLoginAvatar(int userId, const std::wstring& url)
{
    auto& peers = CYnDbPeers::instance();
    if (url.empty() || !peers.getImage) {
        return;
    }
    peers.getImage(url, userId, 1, [this, userId](int, const std::shared_ptr<_YnImg>& image) {
        if (image) {
            saveImageRow(image->url, userId, 1, image->localPath);
        }
    });
}

void CYnDbMgr::saveImageRow(const std::wstring& url, int imgId, int imgType, const std::wstring& localPath)
{
    CYnDbImgImpl(false).save(imgId, imgType, ynDbUrlHash(url), url, localPath);
}

std::shared_ptr<_YnImg> CYnDbMgr::getImageByHash(int hashCode)
{
    return CYnDbImgImpl(false).getByHash(hashCode);
}

std::wstring CYnDbMgr::getVersion(int tableId)
{
    return CYnDbVersionImpl(false).get(tableId);
}

void CYnDbMgr::setVersion(int tableId, const std::wstring& version)
{
    CYnDbVersionImpl(false).set(tableId, version);
}

std::vector<std::wstring> CYnDbMgr::getUsernames()
{
    return CYnDbCookieImpl().values(L"username");
}

void CYnDbMgr::saveUsername(const std::wstring& name)
{
    CYnDbCookieImpl().save(L"username", name);
}

void CYnDbMgr::removeUsername(const std::wstring& name)
{
    CYnDbCookieImpl().remove(L"username", name);
}

std::shared_ptr<_YnUserConfig> CYnDbMgr::getUserById(int id)
{
    return CYnDbUserImpl().getById(id);
}

std::shared_ptr<_YnUserConfig> CYnDbMgr::getUserByName(const std::wstring& name)
{
    return CYnDbUserImpl().getByName(name);
}

void CYnDbMgr::saveUser(const std::shared_ptr<_YnUserConfig>& record)
{
    if (!record) {
        return;
    }
    CYnDbUserImpl users;
    if (!users.exists(record->userId)) {
        users.insert(record);
        return;
    }
    const std::wstring stored =
        record->isRemember ? CYnDbUserImpl::cipherPassword(record->password, 0) : std::wstring();
    executeSql(
        CYnDbStatement(L"UPDATE ynUser SET "
                       L"[username]=?,[password]=?,[avatarUrl]=?,[isRemember]=?,[isAutoLogin]=?,[sendType]=?,"
                       L"[shotType]=?,[loginDt]=? WHERE [userId]=?",
                       {record->username, stored, record->avatarUrl, bool(record->isRemember),
                        bool(record->isAutoLogin), bool(record->sendType), bool(record->shotType),
                        static_cast<long long>(std::time(nullptr)), record->userId}));
}

void CYnDbMgr::saveSendShotType(int sendType, int shotType)
{
    executeSql(CYnDbStatement(L"UPDATE ynUser SET [sendType]=?,[shotType]=? WHERE [userId]=?",
                              {sendType, shotType, currentUserId()}));
}

/*
 * Keeps a list of open SQLite connections and lends each to one caller at a time. Opening fills
 * the list with the minimum; a request takes the first free entry or adds one up to the maximum,
 * and a release marks the entry free and wakes a waiting destructor. The list and the count of
 * connections are guarded by one lock, which the private helpers expect to be held already.
 */
#include "dbPool.h"

#include <chrono>
#include <cstdio>

#include "dbSqlite.h"

dbPool::dbPool() = default;

dbPool::~dbPool()
{
    m_lock.lock();
    // One deadline covers the whole list, not each connection: with the default 10000 ms, if the
    // first busy one uses it all up, later busy ones get no wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_releaseWaitMs);
    int abandoned = 0;
    for (std::size_t i = 0; i < m_list.size(); ++i) {
        // A connection still in use is waited for (releases come from other
        // threads meanwhile), but not forever: one that never comes back is
        // left open rather than closed under its user.
        while (m_list[i].conn && !m_list[i].free && std::chrono::steady_clock::now() < deadline)
            m_released.wait_until(m_lock, std::min(deadline, std::chrono::steady_clock::now() +
                                                                 std::chrono::milliseconds(500)));
        // Still busy after the deadline: the user's pointer must stay valid, so the object is not
        // deleted.
        if (m_list[i].conn && !m_list[i].free) {
            ++abandoned;
            continue;
        }
        delete m_list[i].conn;
        --m_count;
    }
    m_list.clear();
    // Unlocked by hand, because the lock is a member and must not be held when it is destroyed.
    m_lock.unlock();
    if (abandoned > 0)
        std::fprintf(stderr, "dbPool: %d connection(s) still in use at destruction were left open\n",
                     abandoned);
}

// Returns an opened connection that is in neither the list nor the count; the caller adds it to
// both. On failure the reason is copied to the pool before the connection holding it is deleted.
IDbLibrary* dbPool::createConnection()
{
    dbSqlite* conn = new dbSqlite();
    if (!conn->open(m_dbName)) {
        setError(conn->errorText());
        delete conn;
        return nullptr;
    }
    return conn;
}

void dbPool::closeAll()
{
    for (Entry& entry : m_list) {
        if (entry.conn) {
            delete entry.conn;
            --m_count;
        }
    }
    m_list.clear();
}

bool dbPool::open(const wchar_t* host, const wchar_t* dbName, const wchar_t* user, const wchar_t* password,
                  unsigned short port, unsigned int minConn, unsigned int maxConn)
{
    mycpp::myAutoLock guard(m_lock);
    if (!dbName) {
        setError(L"db name is null.");
        return false;
    }
    if (minConn == 0 || minConn > maxConn) {
        setError(L"min connections illegal.");
        return false;
    }
    if (maxConn > MAX_CONNECTIONS) {
        setError(L"max connections illegal.");
        return false;
    }
    if (host) m_host = host;
    if (password) m_password = password;
    m_dbName = dbName;
    m_user = user ? user : L"";
    m_port = port;
    m_min = minConn;
    m_max = maxConn;

    // A pool that already has connections keeps them, and then just the stored settings change.
    if (m_list.empty()) {
        for (unsigned int i = 0; i < minConn; ++i) {
            IDbLibrary* conn = createConnection();
            if (!conn) {
                // All or nothing: if the third of five fails, the two already opened are closed
                // again and the pool stays empty.
                const std::wstring why = errorText();
                closeAll();
                setError(why);
                return false;
            }
            m_list.push_back({1, conn});
            ++m_count;
        }
    }
    clearError();
    return true;
}

IDbLibrary* dbPool::getConnection()
{
    mycpp::myAutoLock guard(m_lock);
    for (auto it = m_list.begin(); it != m_list.end();) {
        if (!it->conn) {
            // Never hand out an empty entry, nor let it hold a slot.
            it = m_list.erase(it);
            continue;
        }
        if (it->free) {
            it->free = 0;
            clearError();
            return it->conn;
        }
        ++it;
    }
    // With a maximum of 10 and 9 connections lent out, a tenth is opened; the next request gets
    // null until one is released.
    if (m_count >= static_cast<int>(m_max)) return nullptr;
    IDbLibrary* conn = createConnection();
    if (!conn) return nullptr;
    // Enters the list as taken, since it goes straight to the caller.
    m_list.push_back({0, conn});
    ++m_count;
    clearError();
    return conn;
}

void dbPool::releaseConnection(IDbLibrary** conn)
{
    if (!conn) return;
    mycpp::myAutoLock guard(m_lock);
    if (!*conn) return;
    bool pooled = false;
    for (Entry& entry : m_list) {
        if (entry.conn == *conn) {
            entry.free = 1;
            pooled = true;
            break;
        }
    }
    if (pooled) {
        m_released.notify_all();
    } else {
        delete *conn;
        --m_count;
    }
    *conn = nullptr;
}

const wchar_t* dbPool::getError()
{
    // Points into the stored error text, so it holds only until that text is next set or cleared.
    return errorText().c_str();
}

int dbPool::connectionCount()
{
    mycpp::myAutoLock guard(m_lock);
    return m_count;
}

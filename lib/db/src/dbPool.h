#pragma once
#include <mycpp/myLock.h>

#include <condition_variable>
#include <string>
#include <vector>

#include "YnDbW.h"
#include "dbError.h"

// A pool of SQLite connections to one file.
class dbPool : public dbError, public IDbPoolLibrary
{
public:
    enum { MAX_CONNECTIONS = 50, DEFAULT_RELEASE_WAIT_MS = 10000 };

    dbPool();
    ~dbPool() override;

    bool open(const wchar_t* host, const wchar_t* dbName, const wchar_t* user, const wchar_t* password,
              unsigned short port, unsigned int minConn, unsigned int maxConn) override;
    IDbLibrary* getConnection() override;
    void releaseConnection(IDbLibrary** conn) override;
    const wchar_t* getError() override;

    // How long destruction waits for connections still in use before it
    // leaves them open and gives up on them.
    void setReleaseWait(int ms) { m_releaseWaitMs = ms; }
    int connectionCount();

private:
    struct Entry
    {
        int free;
        IDbLibrary* conn;
    };

    IDbLibrary* createConnection();
    void closeAll();

    mycpp::myLock m_lock;
    std::condition_variable_any m_released;
    std::wstring m_host;
    std::wstring m_dbName;
    std::wstring m_user;
    std::wstring m_password;
    unsigned short m_port = 0;
    unsigned int m_min = 0;
    unsigned int m_max = 0;
    int m_count = 0;
    std::vector<Entry> m_list;
    int m_releaseWaitMs = DEFAULT_RELEASE_WAIT_MS;
};

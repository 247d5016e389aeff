#pragma once
// The lock every client process of a data folder takes around its database
// work, held by a test from outside the clients.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <QString>

#include "TestEnv.h"

namespace lctest {

// The lock of a data folder ("All Users/db/ynlive.lock" under it), held by
// the test's process: the clients of that folder wait for it around their
// database work.
class HeldDatabaseLock
{
public:
    explicit HeldDatabaseLock(const QString& dataFolder) : m_file(dataFolder + "/All Users/db/ynlive.lock") {}
    ~HeldDatabaseLock() { release(); }
    HeldDatabaseLock(const HeldDatabaseLock&) = delete;
    HeldDatabaseLock& operator=(const HeldDatabaseLock&) = delete;

    // Takes the lock once no client holds it (within 20 s).
    bool take()
    {
        if (m_fd < 0)
            m_fd = ::open(QFile::encodeName(m_file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) return false;
        return pumpUntil([&] { return ::flock(m_fd, LOCK_EX | LOCK_NB) == 0; }, 20000);
    }
    void release()
    {
        if (m_fd < 0) return;
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }

private:
    QString m_file;
    int m_fd = -1;
};

}  // namespace lctest

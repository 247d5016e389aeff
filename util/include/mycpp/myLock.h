#pragma once
#include <mycpp/noncopyable.h>

#include <memory>
#include <mutex>

namespace mycpp {

// Re-entrant lock: the owning thread may take it again, and each lock() needs
// its own unlock(). Callers rely on re-entry (the logging library and the chat
// window take their lock again on the thread that already holds it).
class myLock : private noncopyable
{
public:
    myLock();
    ~myLock();

    void lock();
    void unlock();
    bool try_lock();

private:
    std::unique_ptr<std::recursive_mutex> m_mutex;
};

// Holds a myLock for its own lifetime.
class myAutoLock : private noncopyable
{
public:
    explicit myAutoLock(myLock& lock) : m_lock(lock) { m_lock.lock(); }
    ~myAutoLock() { m_lock.unlock(); }

private:
    myLock& m_lock;
};

}  // namespace mycpp

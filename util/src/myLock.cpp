/*
 * Forwards locking to a heap-held recursive mutex, so its owning thread may lock it again.
 */
#include <mycpp/myLock.h>

namespace mycpp {

myLock::myLock() : m_mutex(new std::recursive_mutex) {}

myLock::~myLock() = default;

void myLock::lock()
{
    m_mutex->lock();
}

void myLock::unlock()
{
    m_mutex->unlock();
}

bool myLock::try_lock()
{
    return m_mutex->try_lock();
}

}  // namespace mycpp

#include "logThread.h"

#include <cstdio>
#include <cstring>
#include <ctime>

logThread::logThread()
    : m_pool(sizeof(_logData), 32)
    , m_clock(&systemClock)
    , m_consoleSink(logModeLevelConsole::hasStandardOutput())
{
    // The owner starts the thread once it is fully built: the worker calls
    // virtuals of the object, which must not meet it half-constructed.
    setThreadName("logThread");
}

logThread::~logThread()
{
    stop();
}

long long logThread::systemClock()
{
    return static_cast<long long>(std::time(nullptr));
}

int logThread::inUse() const
{
    mycpp::myAutoLock guard(const_cast<mycpp::myLock&>(m_instanceLock));
    return m_inUse;
}

_logData* logThread::take()
{
    mycpp::myAutoLock guard(m_instanceLock);
    if (m_inUse >= MAX_IN_USE) return nullptr;
    void* block = m_pool.malloc();
    if (!block) return nullptr;
    ++m_inUse;
    return static_cast<_logData*>(block);
}

void logThread::write(int level, const char* text, int line, const char* file, bool flag)
{
    write(level, text, text ? std::strlen(text) : 0, line, file, flag);
}

void logThread::write(int level, const char* text, std::size_t size, int line, const char* file, bool flag)
{
    if (!running()) return;
    _logData* record = take();
    if (!record) {
        std::fputs("memory error!\n", stderr);
        return;
    }
    record->line = line;
    record->level = level;
    record->time = m_clock.load(std::memory_order_relaxed)();
    ynlog::copyCut(record->file, sizeof(record->file), file);
    const std::size_t n = text ? ynlog::utf8Fit(text, size, sizeof(record->text) - 1) : 0;
    if (n > 0) std::memcpy(record->text, text, n);
    record->text[n] = '\0';
    if (flag) {
        Container one(1, record);
        writeAll(one);
    } else {
        push(record);  // wakes the worker
    }
}

void logThread::onRecord(_logData* record)
{
    m_fileSink.write(*record);
    m_consoleSink.write(*record);
}

void logThread::writeAll(Container& records)
{
    if (records.empty()) return;
    {
        std::lock_guard<std::mutex> guard(m_sinkLock);
        for (_logData* record : records) onRecord(record);
    }
    mycpp::myAutoLock guard(m_instanceLock);
    for (_logData* record : records) m_pool.free(record);
    m_inUse -= static_cast<int>(records.size());
}

void logThread::doWork()
{
    Container taken;
    {
        mycpp::myAutoLock guard(this->m_lock);
        std::swap(taken, this->m_container);
    }
    writeAll(taken);
}

void logThread::onClear(Container& removed)
{
    // Lines still queued when the writer stops are the last words before an
    // exit; they are written, never dropped.
    writeAll(removed);
}

void logThread::stop()
{
    // The worker ends first so the remaining records follow its last batch in order.
    myThread::stop();
    clear();
}

void logThread::shutdown()
{
    bool expected = true;
    if (m_running.compare_exchange_strong(expected, false)) stop();
}

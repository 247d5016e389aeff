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
    mycpp::myAutoLock guard(this->m_lock);
    return m_inUse;
}

_logData* logThread::takeLocked()
{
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
    const long long time = m_clock.load(std::memory_order_relaxed)();
    const std::size_t n = text ? ynlog::utf8Fit(text, size, sizeof(_logData::text) - 1) : 0;
    _logData* record = nullptr;
    {
        // One hold of the queue's lock takes the record from the pool and
        // queues it: callers on many threads meet on this lock alone.
        mycpp::myAutoLock guard(this->m_lock);
        record = takeLocked();
        if (record) {
            record->line = line;
            record->level = level;
            record->time = time;
            ynlog::copyCut(record->file, sizeof(record->file), file);
            if (n > 0) std::memcpy(record->text, text, n);
            record->text[n] = '\0';
            if (!flag) this->m_container.push_back(record);
        }
    }
    if (!record) {
        std::fputs("memory error!\n", stderr);
        return;
    }
    if (flag) {
        Container one(1, record);
        writeAll(one);
    } else {
        wake();  // costs nothing while the worker is busy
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
    mycpp::myAutoLock guard(this->m_lock);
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

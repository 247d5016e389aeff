#pragma once
#include <mycpp/myDeque.h>
#include <mycpp/myLock.h>

#include <atomic>
#include <boost/pool/pool.hpp>
#include <mutex>

#include "logData.h"
#include "logModeLevel.h"

// The writer: takes finished messages on the callers' threads, queues them as
// pooled records and writes them on its own worker thread to the file sink,
// then the console sink.
class logThread : public mycpp::myDequeThread<_logData*>
{
public:
    enum { MAX_IN_USE = 1000000 };
    typedef long long (*Clock)();

    // Built stopped: call start() when the most derived object is complete.
    logThread();
    ~logThread() override;

    // Hands one message over (the stream's destructor calls this). With flag
    // set the line is written at once on this thread.
    void write(int level, const char* text, int line, const char* file, bool flag);
    // The same with the text's length known (no NUL search).
    void write(int level, const char* text, std::size_t size, int line, const char* file, bool flag);

    // Clears the running flag and stops the worker; what is still queued is
    // written first. A second call does nothing.
    void shutdown();
    bool running() const { return m_running.load(std::memory_order_acquire); }

    // Stops the worker thread, then writes what the queue still holds.
    void stop() override;
    // The worker sleeps until a record is queued (or the stop) instead of
    // polling: a line is written as soon as the writer can take it.
    void doWork() override;

    // Source of the records' time (seconds since 1970); tests set their own.
    void setClock(Clock clock) { m_clock = clock ? clock : &systemClock; }
    static long long systemClock();

    int inUse() const;

    logModeLevelFile& fileSink() { return m_fileSink; }
    logModeLevelConsole& consoleSink() { return m_consoleSink; }

    // Guards the settings; re-entrant. The record pool is kept under the
    // queue's lock, so that a caller takes a record and queues it in one hold.
    mycpp::myLock& lock() { return m_instanceLock; }
    // Serialises the sinks between the worker, immediate writes and setters.
    std::mutex& sinkLock() { return m_sinkLock; }

protected:
    void onClear(Container& removed) override;
    // Writes one record to both sinks; the caller holds the sink lock.
    void onRecord(_logData* record);

private:
    // A record from the pool, or none at the bound; the caller holds m_lock.
    _logData* takeLocked();
    void writeAll(Container& records);

    mycpp::myLock m_instanceLock;
    boost::pool<boost::default_user_allocator_new_delete> m_pool;
    int m_inUse = 0;
    std::atomic<bool> m_running{true};
    std::atomic<Clock> m_clock;
    std::mutex m_sinkLock;
    logModeLevelFile m_fileSink;
    logModeLevelConsole m_consoleSink;
};

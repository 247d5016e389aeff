#pragma once
// The in-process crash handler: signal handlers on an alternate stack plus
// the terminate and pure-virtual hooks hand the crash to a handler thread
// made at installation, which writes the minidump while the crashed thread
// waits. Everything the handler thread needs (paths, argument arrays, system
// facts) is prepared at installation, because after a crash the heap and its
// locks can no longer be trusted.
#include <limits.h>
#include <pthread.h>
#include <spawn.h>
#include <ucontext.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "minidumpFormat.h"

namespace vortan_breakpad {

// A one-shot wake-up built on a futex: posting and waiting are plain system
// calls, usable from a signal handler.
class futexEvent
{
public:
    void post();
    void wait();

private:
    std::atomic<int> m_value{0};
};

// Texts of an assertion-style request (pure virtual call), UTF-16 as the
// assertion stream stores them.
struct assertionRecord
{
    MDAssertionInfo info;
};

// What the crashed thread hands to the handler thread.
struct dumpRequest
{
    pid_t threadId = 0;
    int signo = 0;
    uint32_t exceptionCode = 0;
    uint32_t exceptionFlags = 0;
    uint64_t exceptionAddress = 0;
    ucontext_t context;
    struct _libc_fpstate fpstate;
    bool hasFpstate = false;
    bool hasAssertion = false;
    MDAssertionInfo assertion;
    bool result = false;
};

// Starts the report tool after a dump attempt.
class crashSenderRemote
{
public:
    virtual ~crashSenderRemote() = default;
    virtual void send(const char* dumpPath) = 0;
};

// Starts `reporter` beside the program with -project, -version, -dump,
// -mode ftp and -server: an absolute path and an argument array, never a
// shell. The array is built at installation; `send` only spawns.
class crashSenderFtp : public crashSenderRemote
{
public:
    crashSenderFtp(const std::string& reporterPath, const std::string& project, const std::string& version,
                   const std::string& dumpPath, const std::string& server);
    ~crashSenderFtp() override;
    void send(const char* dumpPath) override;

    const std::vector<std::string>& arguments() const { return m_args; }

private:
    std::vector<std::string> m_args;
    std::vector<char*> m_argv;
    posix_spawnattr_t m_attr;
    posix_spawn_file_actions_t m_actions;
    bool m_attrOk = false;
    bool m_actionsOk = false;
};

class crashHandler
{
public:
    // Installs once per process; later calls return true and change nothing.
    static bool install(bool ftpMode, const wchar_t* server);

    // Entry points of the hooks.
    static void onSignal(int signo, siginfo_t* info, void* context);
    static void onTerminate();
    static void onPureVirtualCall();

private:
    crashHandler() = default;
    bool setUp(bool ftpMode, const std::string& server);
    static void* threadMain(void* self);
    // Hands the request to the handler thread and waits for it; the caller
    // owns the process-wide handling slot.
    bool requestDump();
    // Takes the process-wide handling slot; false when this thread may not
    // handle (a fault inside the handling itself).
    static bool enterHandling();
    static void restorePreviousHandlers();

    std::string m_dumpDir;
    std::string m_dumpPath;
    std::string m_version;
    std::string m_program;
    std::unique_ptr<crashSenderRemote> m_sender;
    pthread_t m_thread{};
    std::atomic<pid_t> m_threadId{0};
    futexEvent m_start;
    futexEvent m_finish;
    dumpRequest m_request;
    MDSystemInfo m_systemInfo{};
    std::u16string m_osText;
    void* m_altStack = nullptr;
};

}  // namespace vortan_breakpad

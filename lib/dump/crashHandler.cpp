#include "crashHandler.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>

#include "minidumpWriter.h"
#include "mycpp/myString.h"

extern char** environ;

namespace vortan_breakpad {

namespace {

const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr size_t kHandlerThreadStack = 64 * 1024;
constexpr size_t kAltStackSize = 64 * 1024;

std::mutex g_installMutex;  // installation only, never taken after a crash
crashHandler* g_handler = nullptr;
std::atomic<bool> g_installed{false};
// The thread handling a crash; others that crash meanwhile wait for the
// process to end.
std::atomic<pid_t> g_owner{0};
struct sigaction g_previous[kSignalCount];
std::terminate_handler g_previousTerminate = nullptr;

// The values of -project and -version when the program's own are unknown.
const char kUnknownProject[] = "Unknown";
const char kUnknownVersion[] = "1.0.0.1";

pid_t currentThreadId()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

void writeStderr(const char* text)
{
    (void)!::write(2, text, std::strlen(text));
}


std::string programPath()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0) return {};
    return std::string(buffer, static_cast<size_t>(n));
}

void createDirectories(const std::string& path)
{
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at == path.size() || path[at] == '/') mkdir(path.substr(0, at).c_str(), 0755);
    }
}

// Sends the signal again where returning from the handler would not: a
// signal sent by kill/raise/abort is not raised again by the instruction.
void raiseAgainIfNeeded(int signo, const siginfo_t* info)
{
    if (!info || info->si_code <= 0 || signo == SIGABRT)
        syscall(SYS_tgkill, getpid(), currentThreadId(), signo);
}

}  // namespace

void futexEvent::post()
{
    m_value.store(1);
    syscall(SYS_futex, reinterpret_cast<int*>(&m_value), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void futexEvent::wait()
{
    while (m_value.exchange(0) == 0)
        syscall(SYS_futex, reinterpret_cast<int*>(&m_value), FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
}

crashSenderFtp::crashSenderFtp(const std::string& reporterPath, const std::string& project,
                               const std::string& version, const std::string& dumpPath,
                               const std::string& server)
    : m_args{reporterPath, "-project", project, "-version", version, "-dump",
             dumpPath,     "-mode",    "ftp",   "-server",  server}
{
    for (std::string& arg : m_args) m_argv.push_back(&arg[0]);
    m_argv.push_back(nullptr);

    // The report tool starts with a clean signal state (the handler thread
    // blocks everything) and without our descriptors.
    if (posix_spawnattr_init(&m_attr) == 0) {
        m_attrOk = true;
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&m_attr, &none);
        posix_spawnattr_setsigdefault(&m_attr, &all);
        posix_spawnattr_setflags(&m_attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    if (posix_spawn_file_actions_init(&m_actions) == 0) {
        m_actionsOk = true;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
        posix_spawn_file_actions_addclosefrom_np(&m_actions, 3);
#endif
    }
}

crashSenderFtp::~crashSenderFtp()
{
    if (m_attrOk) posix_spawnattr_destroy(&m_attr);
    if (m_actionsOk) posix_spawn_file_actions_destroy(&m_actions);
}

void crashSenderFtp::send(const char* dumpPath)
{
    if (dumpPath) m_argv[6] = const_cast<char*>(dumpPath);
    pid_t pid = 0;
    // Not waited for and not checked: the crashed process is about to end.
    posix_spawn(&pid, m_argv[0], m_actionsOk ? &m_actions : nullptr, m_attrOk ? &m_attr : nullptr,
                m_argv.data(), environ);
}

bool crashHandler::install(bool ftpMode, const wchar_t* server)
{
    std::lock_guard<std::mutex> lock(g_installMutex);
    if (g_installed.load()) return true;
    // Lives until the process ends: the handler thread is never stopped.
    crashHandler* handler = new crashHandler();
    if (!handler->setUp(ftpMode, (server ? mycpp::myString::WideToUTF8(std::wstring(server)) : std::string()))) {
        delete handler;
        return false;
    }
    return true;
}

bool crashHandler::setUp(bool ftpMode, const std::string& server)
{
    m_program = programPath();
    m_version = YN_PRODUCT_VERSION;
    // Whole values: a program deep in the file system keeps its real path,
    // so the report tool can start it again.
    const std::string project = m_program.empty() ? std::string(kUnknownProject) : m_program;
    const std::string version = m_version.empty() ? std::string(kUnknownVersion) : m_version;

    const size_t slash = m_program.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : m_program.substr(0, slash);
    m_dumpDir = folder + "/dumps";
    createDirectories(m_dumpDir);

    // The dump name is fixed now: the heap may be unusable after a crash.
    uuid_t id;
    uuid_generate(id);
    char guid[37];
    uuid_unparse_lower(id, guid);
    m_dumpPath = m_dumpDir + "/" + guid + "_" + m_version + ".dmp";

    if (ftpMode)
        m_sender.reset(new crashSenderFtp(folder + "/reporter", project, version, m_dumpPath, server));

    collectSystemInfo(&m_systemInfo, &m_osText);

    // The handler thread, with every signal blocked so that none lands on it.
    futexEvent ready;
    struct startArgs
    {
        crashHandler* self;
        futexEvent* ready;
    } args{this, &ready};
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    pthread_attr_setstacksize(&attr, kHandlerThreadStack);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    const int created = pthread_create(
        &m_thread, &attr,
        [](void* p) -> void* {
            startArgs* a = static_cast<startArgs*>(p);
            crashHandler* self = a->self;
            self->m_threadId.store(currentThreadId());
            a->ready->post();
            return threadMain(self);
        },
        &args);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    pthread_attr_destroy(&attr);
    if (created != 0) return false;
    ready.wait();
    pthread_setname_np(m_thread, "crashHandler");

    // An alternate stack for the installing thread, so that a stack overflow
    // there can still be handled.
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        void* stack =
            mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (stack != MAP_FAILED) {
            stack_t alt{};
            alt.ss_sp = stack;
            alt.ss_size = kAltStackSize;
            if (sigaltstack(&alt, nullptr) == 0)
                m_altStack = stack;
            else
                munmap(stack, kAltStackSize);
        }
    }

    g_handler = this;
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    sigemptyset(&action.sa_mask);
    for (int signo : kSignals) sigaddset(&action.sa_mask, signo);
    action.sa_sigaction = &crashHandler::onSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
    g_previousTerminate = std::set_terminate(&crashHandler::onTerminate);
    g_installed.store(true);
    return true;
}

void* crashHandler::threadMain(void* p)
{
    crashHandler* self = static_cast<crashHandler*>(p);
    for (;;) {
        self->m_start.wait();
        bool written = false;
        const int fd = open(self->m_dumpPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const writerSetup setup{&self->m_systemInfo, self->m_osText.data(),
                                    static_cast<uint32_t>(self->m_osText.size()), self->m_threadId.load()};
            written = writeMinidump(fd, self->m_request, setup);
            close(fd);
        }
        if (self->m_sender) self->m_sender->send(self->m_dumpPath.c_str());
        self->m_request.result = written;
        self->m_finish.post();
    }
    return nullptr;
}

bool crashHandler::requestDump()
{
    m_start.post();
    m_finish.wait();
    return m_request.result;
}

bool crashHandler::enterHandling()
{
    const pid_t self = currentThreadId();
    if (!g_handler || self == g_handler->m_threadId.load())
        return false;  // a fault while writing the dump goes to the previous handlers
    pid_t expected = 0;
    if (g_owner.compare_exchange_strong(expected, self)) return true;
    if (expected == self) return false;  // a fault inside our own handling
    // Another thread is handling its crash; the process ends when it is done.
    for (;;) {
        struct timespec pause = {0, 50 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

void crashHandler::restorePreviousHandlers()
{
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction previous = g_previous[i];
        if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN)
            previous.sa_handler = SIG_DFL;  // an ignored fault would spin forever
        sigaction(kSignals[i], &previous, nullptr);
    }
}

void crashHandler::onSignal(int signo, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    if (g_installed.load() && enterHandling()) {
        dumpRequest& r = g_handler->m_request;
        const ucontext_t* uc = static_cast<const ucontext_t*>(context);
        r.threadId = currentThreadId();
        r.signo = signo;
        r.exceptionCode = static_cast<uint32_t>(signo);
        r.exceptionFlags = static_cast<uint32_t>(info ? info->si_code : 0);
        std::memcpy(&r.context, uc, sizeof(ucontext_t));
        const bool fault = signo == SIGSEGV || signo == SIGBUS || signo == SIGILL || signo == SIGFPE;
        r.exceptionAddress = fault && info ? reinterpret_cast<uint64_t>(info->si_addr)
                                           : static_cast<uint64_t>(uc->uc_mcontext.gregs[REG_RIP]);
        r.hasFpstate = uc->uc_mcontext.fpregs != nullptr;
        if (r.hasFpstate) std::memcpy(&r.fpstate, uc->uc_mcontext.fpregs, sizeof(r.fpstate));
        r.hasAssertion = false;
        g_handler->requestDump();
    }
    // Die of the original signal: the previous handlers (normally the
    // default action) take it when the faulting instruction runs again or
    // when the re-sent signal is unblocked on return.
    restorePreviousHandlers();
    raiseAgainIfNeeded(signo, info);
    errno = savedErrno;
}

void crashHandler::onTerminate()
{
    ucontext_t uc;
    getcontext(&uc);
    if (g_installed.load() && enterHandling()) {
        dumpRequest& r = g_handler->m_request;
        r.threadId = currentThreadId();
        r.signo = SIGABRT;
        r.exceptionCode = SIGABRT;
        r.exceptionFlags = 0;
        r.exceptionAddress = static_cast<uint64_t>(uc.uc_mcontext.gregs[REG_RIP]);
        std::memcpy(&r.context, &uc, sizeof(uc));
        r.hasFpstate = uc.uc_mcontext.fpregs != nullptr;
        if (r.hasFpstate) std::memcpy(&r.fpstate, uc.uc_mcontext.fpregs, sizeof(r.fpstate));
        r.hasAssertion = false;
        g_handler->requestDump();
    }
    restorePreviousHandlers();
    std::set_terminate(g_previousTerminate);
    if (g_previousTerminate && g_previousTerminate != &crashHandler::onTerminate)
        g_previousTerminate();  // names the exception, then aborts
    abort();
}

void crashHandler::onPureVirtualCall()
{
    if (!g_installed.load()) {
        writeStderr("pure virtual method called\n");
        std::terminate();
    }
    ucontext_t uc;
    getcontext(&uc);
    if (enterHandling()) {
        dumpRequest& r = g_handler->m_request;
        r.threadId = currentThreadId();
        r.signo = SIGABRT;
        r.exceptionCode = kCodePureVirtualCall;
        r.exceptionFlags = 0;
        r.exceptionAddress = static_cast<uint64_t>(uc.uc_mcontext.gregs[REG_RIP]);
        std::memcpy(&r.context, &uc, sizeof(uc));
        r.hasFpstate = uc.uc_mcontext.fpregs != nullptr;
        if (r.hasFpstate) std::memcpy(&r.fpstate, uc.uc_mcontext.fpregs, sizeof(r.fpstate));
        std::memset(&r.assertion, 0, sizeof(r.assertion));
        r.assertion.type = kAssertionPureVirtualCall;
        r.hasAssertion = true;
        g_handler->requestDump();
    }
    restorePreviousHandlers();
    std::set_terminate(g_previousTerminate);
    writeStderr("pure virtual method called\n");
    abort();
}

}  // namespace vortan_breakpad

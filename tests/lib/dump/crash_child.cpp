// A program that installs the crash handler and then crashes the way its
// first argument says. Run from a copy in a temporary folder, beside a
// stand-in report tool.
#include <YnDumpW.h>
#include <mycpp/myDeque.h>
#include <mycpp/myTimer.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

const wchar_t kServer[] = L"service=127.0.0.1,username=tester,password=s3cret word";

// Keeps a recognisable text on the crashing frame, so the test can find it
// in the stack memory of the dump.
// The faults below are the point: the undefined-behaviour checks of a
// sanitizer build must let them happen.
#define CRASH_ON_PURPOSE __attribute__((noinline, no_sanitize("undefined")))

CRASH_ON_PURPOSE void nullWrite()
{
    volatile char marker[32];
    std::strcpy(const_cast<char*>(marker), "YNDUMP-STACK-MARKER");
    *static_cast<volatile int*>(nullptr) = marker[0];
}

CRASH_ON_PURPOSE int divideByZero()
{
    volatile char marker[32];
    std::strcpy(const_cast<char*>(marker), "YNDUMP-STACK-MARKER");
    volatile int zero = 0;
    return marker[0] / zero;
}

// Runs until the stack is gone.
CRASH_ON_PURPOSE int recurse(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth < 0) return 0;  // never: keeps the compiler from calling it endless
    return recurse(depth + 1) + frame[0];
}

// A queue worker of the utility library (the kind behind the log writer and
// the HTTP, image and job workers) whose item overflows its stack.
class OverflowWorker : public mycpp::myDequeThread<int>
{
public:
    ~OverflowWorker() override { stop(); }

protected:
    void onData(int& item) override { item = recurse(item); }
};

struct Base;
CRASH_ON_PURPOSE void callVirtual(Base* b);

struct Base
{
    Base() { callVirtual(this); }
    virtual ~Base() = default;
    virtual void run() = 0;
};

struct Derived : Base
{
    void run() override {}
};

CRASH_ON_PURPOSE void callVirtual(Base* b)
{
    b->run();
}

}  // namespace

// In a sanitizer build the crash handler under test must see the signals
// itself (read by the sanitizers only; harmless otherwise).
namespace {
const char kSanitizerOptions[] =
    "allow_user_segv_handler=1:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
}
extern "C" const char* __asan_default_options()
{
    return kSanitizerOptions;
}
extern "C" const char* __tsan_default_options()
{
    return kSanitizerOptions;
}

int main(int argc, char** argv)
{
    // The crashes here are on purpose: leave no core files behind.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    const char* mode = argc > 1 ? argv[1] : "";
    const bool local = std::strcmp(mode, "local") == 0;
    if (local) {
        if (!CreateExceptionDumpForLocal()) return 3;
    } else if (!CreateExceptionDumpForFtp(kServer)) {
        return 3;
    }
    if (std::strcmp(mode, "twice") == 0) {
        // Later calls change nothing, whatever mode they ask for.
        if (!CreateExceptionDumpForFtp(L"service=other") || !CreateExceptionDumpForLocal()) return 4;
        nullWrite();
    }
    if (std::strcmp(mode, "null") == 0 || local) nullWrite();
    if (std::strcmp(mode, "abort") == 0) std::abort();
    // A breakpoint is no crash: no dump, no report tool.
    if (std::strcmp(mode, "trap") == 0) asm volatile("int3");
    if (std::strcmp(mode, "pure") == 0) {
        Derived d;
        d.run();
    }
    if (std::strcmp(mode, "throw") == 0) throw std::runtime_error("uncaught on purpose");
    if (std::strcmp(mode, "divzero") == 0) return divideByZero();
    if (std::strcmp(mode, "thread") == 0) {
        std::thread worker(nullWrite);
        worker.join();
    }
    if (std::strcmp(mode, "overflow") == 0) return recurse(0);
    if (std::strcmp(mode, "overflow-worker") == 0) {
        OverflowWorker worker;
        worker.start();
        worker.push(0, false);
        sleep(30);
    }
    if (std::strcmp(mode, "overflow-timer") == 0) {
        mycpp::ynTimer::setTimer(
            1, [] { recurse(0); }, false);
        sleep(30);
    }
    return 0;  // "none": no crash, no dump
}

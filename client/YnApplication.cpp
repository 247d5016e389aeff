#include "YnApplication.h"

#include <YnLog.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFont>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>

#include "YnFileDialogDates.h"
#include "YnResourceLoader.h"
#include "YnUiUtils.h"
#include "YnWindowPlacement.h"

namespace {

const char* const kQtSource = "Qt";
QtMessageHandler g_previousHandler = nullptr;

void qtMessageToLog(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const std::wstring line = text.toStdWString();
    switch (type) {
        case QtDebugMsg:
            YNLOG_DEBUG(kQtSource) << line;
            break;
        case QtInfoMsg:
            YNLOG_INFO(kQtSource) << line;
            break;
        case QtWarningMsg:
            YNLOG_WARN(kQtSource) << line;
            break;
        case QtCriticalMsg:
            YNLOG_ERROR(kQtSource) << line;
            break;
        case QtFatalMsg:
            // Written at once: Qt ends the program next, before the writer
            // would get to a queued line (a client that cannot reach its
            // display ends here, before any window).
            YNLOG_NOW(ILogLibrary::LEVEL_FATAL, kQtSource) << line;
            // Qt's own handling ends the program.
            if (g_previousHandler) g_previousHandler(type, context, text);
            break;
    }
}

// The signal handler's end of the pipe to the terminate thread.
int g_terminateWrite = -1;

void onTerminateSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // Nothing else is safe here; a full pipe holds enough wake-ups already.
    ssize_t ignored = ::write(g_terminateWrite, &byte, 1);
    (void)ignored;
    errno = saved;
}

// Ends the process as an unhandled SIGTERM would (its parent sees that
// signal), from the thread that calls it.
[[noreturn]] void endByTerminate()
{
    struct sigaction action
    {
    };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(SIGTERM);
    ::_exit(128 + SIGTERM);
}

// The terminate thread: it counts the SIGTERMs, so that the second one ends
// the program even while the UI thread cannot look (blocked, or past its
// event loop while the process's objects are torn down).
void watchTerminate(int readEnd, int uiWrite, CYnApplication::TerminateSteps steps)
{
    pthread_setname_np(pthread_self(), "sigterm");
    int count = 0;
    for (;;) {
        char byte = 0;
        const ssize_t got = ::read(readEnd, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        if (++count == 1) {
            if (steps.asked) steps.asked();
            const char wake = 1;
            ssize_t ignored = ::write(uiWrite, &wake, 1);
            (void)ignored;
            continue;
        }
        // Written at once: the queued lines would be lost with the process.
        YNLOG_NOW(ILogLibrary::LEVEL_NOTICE, "YnApplication") << "SIGTERM again: the program ends at once";
        if (steps.atOnce) steps.atOnce();
        endByTerminate();
    }
}

}  // namespace

void CYnApplication::quitOnTerminate(const TerminateSteps& steps)
{
    int signalPipe[2] = {-1, -1};
    int uiPair[2] = {-1, -1};
    if (g_terminateWrite >= 0 || ::pipe2(signalPipe, O_CLOEXEC) != 0) {
        YNLOG_ERROR("YnApplication") << "SIGTERM cannot be caught: it ends the program at once";
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, uiPair) != 0) {
        YNLOG_ERROR("YnApplication") << "SIGTERM cannot be caught: it ends the program at once";
        ::close(signalPipe[0]);
        ::close(signalPipe[1]);
        return;
    }
    // The signal handler must never block: a pipe too full to take another
    // byte already wakes the thread.
    ::fcntl(signalPipe[1], F_SETFL, ::fcntl(signalPipe[1], F_GETFL) | O_NONBLOCK);
    try {
        // It lives as long as the process: a SIGTERM during the teardown
        // after main is still counted.
        std::thread(watchTerminate, signalPipe[0], uiPair[0], steps).detach();
    } catch (const std::system_error& error) {
        YNLOG_ERROR("YnApplication") << "SIGTERM cannot be caught (" << error.what()
                                     << "): it ends the program at once";
        for (int fd : {signalPipe[0], signalPipe[1], uiPair[0], uiPair[1]}) ::close(fd);
        return;
    }
    g_terminateWrite = signalPipe[1];
    auto* notifier = new QSocketNotifier(uiPair[1], QSocketNotifier::Read, this);
    const int readEnd = uiPair[1];
    const std::function<void()> quit = steps.quit;
    QObject::connect(notifier, &QSocketNotifier::activated, this, [readEnd, quit] {
        char bytes[64];
        while (::read(readEnd, bytes, sizeof bytes) > 0) {
        }
        YNLOG_NOTICE("YnApplication") << "SIGTERM: the program quits";
        if (quit) quit();
    });
    struct sigaction action
    {
    };
    action.sa_handler = onTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

void CYnApplication::routeQtMessagesToLog()
{
    QtMessageHandler previous = qInstallMessageHandler(qtMessageToLog);
    if (previous != qtMessageToLog) g_previousHandler = previous;
}

CYnApplication::CYnApplication(int& argc, char** argv, const std::function<void()>& openLoginWindow)
    : QApplication(argc, argv)
{
    ynres::installTranslations(m_translator, m_qtTranslator);
    ynInstallFileDialogDates();
    setQuitOnLastWindowClosed(false);
    ynInstallWindowPlacement();
    ynres::loadApplicationFonts();
    QFont font(defaultFontFamily());
    font.setPixelSize(defaultFontPixelSize());
    QApplication::setFont(font);
    setStyleSheet(readTextFile(defaultStyleSheetPath()));
    if (openLoginWindow)
        openLoginWindow();
    else
        YNLOG_ERROR("YnApplication") << "this build has no login window";
}

CYnApplication::~CYnApplication() = default;

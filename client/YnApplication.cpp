#include "YnApplication.h"

#include <YnLog.h>

#include <QFont>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <memory>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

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

// The signal handler's end of the pair that wakes the event loop.
int g_terminateWrite = -1;

void onTerminateSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    if (g_terminateWrite >= 0) {
        // Nothing else is safe here; a full pipe has a wake-up in it already.
        ssize_t ignored = ::write(g_terminateWrite, &byte, 1);
        (void)ignored;
    }
    errno = saved;
}

}  // namespace

void CYnApplication::quitOnTerminate(const std::function<void()>& quit)
{
    int pair[2] = {-1, -1};
    if (g_terminateWrite >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0) {
        YNLOG_ERROR("YnApplication") << "SIGTERM cannot be caught: it ends the program at once";
        return;
    }
    g_terminateWrite = pair[0];
    auto* notifier = new QSocketNotifier(pair[1], QSocketNotifier::Read, this);
    auto asked = std::make_shared<bool>(false);
    const int readEnd = pair[1];
    QObject::connect(notifier, &QSocketNotifier::activated, this, [readEnd, quit, asked] {
        char bytes[64];
        while (::read(readEnd, bytes, sizeof bytes) > 0) {
        }
        if (*asked) {
            YNLOG_NOTICE("YnApplication") << "SIGTERM again: the program is already quitting";
            return;
        }
        *asked = true;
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

#include "YnApplication.h"

#include <YnLog.h>

#include <QFont>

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

}  // namespace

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

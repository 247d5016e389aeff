#pragma once
// The application object: translations, the application font and style
// sheet, and the first window. Closing windows never ends the program; only
// the shutdown through the tray does.
#include <QApplication>
#include <QTranslator>
#include <functional>

class CYnApplication : public QApplication
{
public:
    // `openLoginWindow` creates the login window (which registers itself
    // and the tray); without one the program logs that it has no windows.
    CYnApplication(int& argc, char** argv, const std::function<void()>& openLoginWindow);
    ~CYnApplication() override;

    // Qt's own messages (and any qDebug/qWarning of ours) go to the log, in
    // its format and at their level, instead of raw to the terminal. Called
    // before the application object exists, so Qt's start-up warnings go
    // there too.
    static void routeQtMessagesToLog();
    // Every window of the program paints in software: Qt's X11 OpenGL
    // integration is turned off (unless the user's environment names one),
    // so that no GL driver is loaded at start (Mesa's software driver alone
    // is some 50 MB resident and a slower start). Called before the
    // application object exists.
    static void preferRasterWindows()
    {
        if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) qputenv("QT_XCB_GL_INTEGRATION", "none");
    }

    // What a SIGTERM (a desktop's log-out, a shutdown) does.
    struct TerminateSteps
    {
        // At the first one, at once on a thread of its own, whatever this
        // thread is busy with: only what is safe from any thread.
        std::function<void()> asked;
        // Then on this thread: the program ends by its normal quit, its
        // data written.
        std::function<void()> quit;
        // At the second one, while that quit is under way: on that other
        // thread, just before the program ends at once (as the signal's own
        // default would end it). It ends what the program started outside
        // itself.
        std::function<void()> atOnce;
    };
    void quitOnTerminate(const TerminateSteps& steps);

private:
    QTranslator m_translator;
    QTranslator m_qtTranslator;  // Qt's own dialogs
};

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

private:
    QTranslator m_translator;
    QTranslator m_qtTranslator;  // Qt's own dialogs
};

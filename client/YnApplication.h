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

private:
    QTranslator m_translator;
};

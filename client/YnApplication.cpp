#include "YnApplication.h"

#include <YnLog.h>

#include <QFont>

#include "YnResourceLoader.h"
#include "YnUiUtils.h"

CYnApplication::CYnApplication(int& argc, char** argv, const std::function<void()>& openLoginWindow)
    : QApplication(argc, argv)
{
    if (m_translator.load(ynres::translationPath())) QCoreApplication::installTranslator(&m_translator);
    setQuitOnLastWindowClosed(false);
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

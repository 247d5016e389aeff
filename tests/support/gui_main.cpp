// main() for test binaries that need a QApplication. Widgets and web views
// run on the offscreen platform unless the caller chose another one (Xvfb).
#include <gtest/gtest.h>

#include <QApplication>

#include "TestEnv.h"

// Window programs: see the header.
#include "TsanWindowOptions.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    lctest::prepareQtThreads();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

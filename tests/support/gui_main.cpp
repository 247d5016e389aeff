// main() for test binaries that need a QApplication. Widgets and web views
// run on the offscreen platform unless the caller chose another one (Xvfb).
#include <gtest/gtest.h>

#include <QApplication>

#include "TestEnv.h"

#if defined(__SANITIZE_THREAD__)
// Window tests still run with interceptors called from uninstrumented
// libraries unchecked. Qt's own threads (D-Bus, bearer, network access, and
// QtWebKit's heap, JavaScript and database workers) hand data to each other
// and to the UI thread under locks ThreadSanitizer cannot see, and Debian's
// Qt and QtWebKit are stripped to their exported names: most of those
// reports carry no function name that a suppression could match (only the
// library), and with every named hand-over in scripts/tsan.supp and the
// orderings of TestEnv.cpp the tray window test still gave 29 of them, all
// inside Qt (24 inside QtWebKit). Our code and our threads stay fully checked (their
// own accesses are instrumented). The X11 tests, whose mains are their own,
// run without this: the suppression file and TestEnv.cpp cover them.
extern "C" const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}
#endif

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    lctest::prepareQtThreads();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

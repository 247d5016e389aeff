// main() for test binaries that need a QApplication. Widgets and web views
// run on the offscreen platform unless the caller chose another one (Xvfb).
#include <QApplication>
#include <gtest/gtest.h>

#if defined(__SANITIZE_THREAD__)
// A window program has threads that are Qt's own: the D-Bus connection
// (tray icon, platform theme), the bearer thread, network access, QtWebKit's
// workers. They hand data to each other and to the UI thread under Qt's
// futex locks, which ThreadSanitizer cannot see, so every hand-over inside
// Qt reads as a race. Accesses made inside the libraries that are not
// instrumented (Qt's) are not checked; ours, and our own threads, still are.
extern "C" const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}
#endif

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

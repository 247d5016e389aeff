// The client program: start-up, the event loop, and shutdown.
#include <QMessageBox>
#include <QString>

#include "YnApplication.h"
#include "YnLiveMain.h"
#include "YnStartServices.h"

// The login window, once it is part of the build, creates the tray with it.
#if __has_include("YnLoginForm.h")
#include "YnLoginForm.h"
#define LC_OPEN_LOGIN_WINDOW [] { new CYnLoginForm(); }
#else
#define LC_OPEN_LOGIN_WINDOW nullptr
#endif

namespace {

// Built before main (its hidden window belongs to the main thread) and
// destroyed after it, as the other process-wide objects are.
CYnLiveMain s_liveMain;

}  // namespace

int main(int argc, char** argv)
{
    ynStoreUiThreadId();
    ynInstallStartServices();
    int code = 0;
    {
        CYnApplication app(argc, argv, LC_OPEN_LOGIN_WINDOW);
        s_liveMain.setMessageHandler([](const std::wstring& text) {
            QMessageBox::critical(nullptr, QStringLiteral("LiveClass"), QString::fromStdWString(text));
        });
        code = s_liveMain.init(argc, argv) ? app.exec() : s_liveMain.exitCode();
        // Nothing this object started outlives main.
        s_liveMain.stopThreads();
    }
    s_liveMain.releaseHandles();
    return code;
}

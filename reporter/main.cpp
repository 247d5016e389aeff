// The crash report tool: started by the crash dump library with -project,
// -version, -dump, -mode and -server. Shows nothing when it cannot proceed.
#include <YnLogW.h>
#include <mycpp/myFile.h>

#include <QApplication>

#include "CreporterDlg.h"
#include "ReporterApp.h"

int main(int argc, char** argv)
{
    // The command line is read before any window system is touched: a tool
    // that cannot proceed ends without one.
    CreporterApp app;
    std::vector<std::wstring> args;
    for (int i = 0; i < argc; ++i) args.push_back(QString::fromLocal8Bit(argv[i]).toStdWString());
    if (!app.parseCommandLine(args)) return 0;

    QApplication application(argc, argv);

    // Failures of the upload or the restart go to a log beside the reports.
    mycpp::myFile::createDirectories(app.reportFolder());
    GetLogLibrary()->setPath(app.reportFolder().c_str(), nullptr, nullptr);

    CreporterDlg dialog(app);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    dialog.exec();
    return 0;
}

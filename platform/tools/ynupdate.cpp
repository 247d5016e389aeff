// The updater the client runs at start-up ("-version <v>", optionally
// "-slient true"). Updates are delivered through the distribution's
// packages here, so it always answers "no update" with exit code 0.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int at = args.indexOf("-version");
    const QString version = (at >= 0 && at + 1 < args.size()) ? args.at(at + 1) : QString();
    std::printf("ynupdate: version %s is current, no update\n", qPrintable(version));
    return 0;
}

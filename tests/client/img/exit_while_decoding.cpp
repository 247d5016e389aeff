// Asks the picture manager for many pictures that are on disk, and ends as
// soon as the first answer is in, while its worker still decodes the rest:
// the program must end soundly (exit code 0, no signal).
//
//   exit_while_decoding [requests]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "YnImgMgr.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int requests = argc > 1 ? std::max(1, std::atoi(argv[1])) : 400;

    CYnImgMgr& mgr = CYnImgMgr::instance();
    const std::wstring url = L"http://127.0.0.1:9/img/avatar/exit.png";
    QImage picture(512, 512, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString path =
        QString::fromStdWString(mgr.getSharedFolder() + std::to_wstring(urlHash(url)) + L".png");
    if (!picture.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 3;
    }

    auto answered = std::make_shared<std::atomic<int>>(0);
    for (int i = 0; i < requests; ++i)
        mgr.getImage(url, 9000 + i, CYnImgMgr::eImgUser, L"",
                     [answered](int, const std::shared_ptr<_YnImg>&) { ++*answered; });
    QElapsedTimer clock;
    clock.start();
    while (answered->load() == 0 && clock.elapsed() < 20000) app.processEvents(QEventLoop::AllEvents, 50);
    if (answered->load() == 0) {
        std::fprintf(stderr, "no picture was answered\n");
        return 4;
    }
    std::fprintf(stderr, "%d of %d answered at the end\n", answered->load(), requests);
    return 0;
}

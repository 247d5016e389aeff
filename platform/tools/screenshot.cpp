// Screen capture helper started by the chat inputs. It grabs the screen the
// cursor is on and leaves the picture on the clipboard; exit code 0 means a
// picture was taken, 1 that none could be taken.
//
// An X11 clipboard lives only as long as the process that owns it, so the
// capture is handed to a detached copy of this program ("--serve <file>")
// that owns the clipboard until another program takes it over (or an hour
// has passed). The first process exits only once that copy has the picture.
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>

#include "mycpp/myTsanWindowOptions.h"

namespace {

int serve(const QString& file)
{
    QImage image(file);
    if (image.isNull()) {
        QFile::remove(file);
        return 1;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setImage(image);
    // Removing the file tells the capturing process that we own the picture.
    QFile::remove(file);
    QObject::connect(clipboard, &QClipboard::dataChanged, qApp, [clipboard] {
        if (!clipboard->ownsClipboard())
            qApp->quit();
    });
    QTimer::singleShot(60 * 60 * 1000, qApp, &QCoreApplication::quit);
    return qApp->exec();
}

int capture()
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1;
    const QPixmap shot = screen->grabWindow(0);
    if (shot.isNull())
        return 1;

    QTemporaryFile tmp(QDir::tempPath() + "/liveclass-shot-XXXXXX.png");
    tmp.setAutoRemove(false);
    if (!tmp.open() || !shot.save(&tmp, "PNG"))
        return 1;
    tmp.close();
    QFile::setPermissions(tmp.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // The server must outlive us: start it detached, then wait until it has
    // taken the picture (it removes the file once it owns the clipboard).
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), {"--serve", tmp.fileName()})) {
        QFile::remove(tmp.fileName());
        return 1;
    }
    for (int i = 0; i < 200 && QFile::exists(tmp.fileName()); ++i)
        QThread::msleep(25);
    if (QFile::exists(tmp.fileName())) {
        QFile::remove(tmp.fileName());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == "--serve")
        return serve(args.at(2));
    return capture();
}

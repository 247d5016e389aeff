// Picture viewer started by the chat views with one argument: a local path,
// a file URL or an http(s) address of a picture.
#include <QApplication>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QFileInfo>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QUrl>

#include "mycpp/myTsanWindowOptions.h"

namespace {

// In bytes (32 MiB); applies to downloads, not to local files.
constexpr qint64 kMaxDownload = 32 * 1024 * 1024;

// A null image, from a failed load or download, shows the message instead, so the window opens in
// either case.
void showPicture(QLabel* label, QScrollArea* area, const QImage& image, const QString& title)
{
    if (image.isNull()) {
        label->setText(QObject::tr("The picture cannot be shown."));
    } else {
        label->setPixmap(QPixmap::fromImage(image));
    }
    area->setWindowTitle(title);
    const QSize avail = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableSize() * 0.9
                                                         : QSize(1200, 800);
    // At most 90% of the free screen area, at least 240x160, then 4 pixels more each way: a 100x50
    // picture gets a 244x164 window.
    area->resize(label->sizeHint().boundedTo(avail).expandedTo(QSize(240, 160)) + QSize(4, 4));
    area->show();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (app.arguments().size() < 2)
        return 1;
    const QString arg = app.arguments().at(1);
    QUrl url = QUrl::fromUserInput(arg);

    QScrollArea area;
    auto* label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    // The scroll area takes ownership of the label and deletes it.
    area.setWidget(label);
    area.setWidgetResizable(true);

    QNetworkAccessManager net;
    if (url.scheme() == "http" || url.scheme() == "https") {
        QNetworkReply* reply = net.get(QNetworkRequest(url));
        // abort() makes the reply finish with an error, so the handler below still runs and shows
        // the message.
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 got, qint64) {
            if (got > kMaxDownload)
                reply->abort();
        });
        // The captured locals live in main() until exec() returns. The window first appears here,
        // once the download has ended.
        QObject::connect(reply, &QNetworkReply::finished, &app, [&, reply] {
            QImage image;
            if (reply->error() == QNetworkReply::NoError)
                image.loadFromData(reply->readAll());
            reply->deleteLater();
            showPicture(label, &area, image, url.fileName());
        });
    } else {
        // Text that did not become a file URL is tried as a path exactly as given.
        const QString path = url.isLocalFile() ? url.toLocalFile() : arg;
        showPicture(label, &area, QImage(path), QFileInfo(path).fileName());
    }
    return app.exec();
}

// Build-time tool: renders the SVG drawings of the resource tree into the
// PNG files the interface loads. Reads a manifest of lines
//   <output path> <svg file> <width> <height> [rotation degrees]
// (paths relative to the output and source folders; '#' starts a comment).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextStream>
#include <cstdio>

// Handles each manifest line on its own: a malformed line, an unreadable drawing or a failed write
// is reported and counted, and the loop goes on, so one run can show several bad lines. The exit
// code is 2 for a wrong argument count and 1 for an unreadable manifest or any counted failure,
// which lets the build stop.
int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: ynrasterize <manifest> <svg folder> <output folder>\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    QFile manifest(QString::fromLocal8Bit(argv[1]));
    if (!manifest.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "ynrasterize: cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir src(QString::fromLocal8Bit(argv[2]));
    const QDir out(QString::fromLocal8Bit(argv[3]));
    QTextStream in(&manifest);
    int lineNo = 0;
    int failures = 0;
    while (!in.atEnd()) {
        // Cuts at the first '#', so a comment may also follow an entry, but no path can contain
        // that character.
        const QString line = in.readLine().section('#', 0, 0).trimmed();
        // Counted before blank lines are skipped, so the reported numbers match the manifest.
        ++lineNo;
        if (line.isEmpty()) continue;
        // Splitting on whitespace means paths cannot contain spaces; fields after the fifth are
        // ignored.
        const QStringList f = line.split(QRegExp("\\s+"));
        if (f.size() < 4) {
            std::fprintf(stderr, "ynrasterize: line %d malformed\n", lineNo);
            ++failures;
            continue;
        }
        const QString target = out.filePath(f[0]);
        QSvgRenderer svg(src.filePath(f[1]));
        if (!svg.isValid()) {
            std::fprintf(stderr, "ynrasterize: line %d: %s is not a valid SVG\n", lineNo, qPrintable(f[1]));
            ++failures;
            continue;
        }
        // A size that is not a number becomes 0, which gives a null image that fails at the save
        // below.
        const int w = f[2].toInt(), h = f[3].toInt();
        const double rotation = f.size() > 4 ? f[4].toDouble() : 0.0;
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The painter lives in its own block so that it has finished with the image before the
            // save.
            QPainter p(&image);
            p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            // Turns the drawing about its centre instead of the top left corner. At 24 x 24 and 90
            // degrees, the corner (0,0) moves to (-12,-12), turns to (12,-12) and lands on (24,0).
            // The canvas keeps its w x h, so parts turned outside it are cut off.
            if (rotation != 0.0) {
                p.translate(w / 2.0, h / 2.0);
                p.rotate(rotation);
                p.translate(-w / 2.0, -h / 2.0);
            }
            svg.render(&p, QRectF(0, 0, w, h));
        }
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!image.save(target, "PNG")) {
            std::fprintf(stderr, "ynrasterize: cannot write %s\n", qPrintable(target));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

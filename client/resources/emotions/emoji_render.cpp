// Build-time tool: draws the 32 chat emoticons from the system's colour
// emoji font as short animated pictures. Each emoticon gets four frames
// (a gentle bounce) written as PNG; the build joins them into N.gif.
//
//   emoji_render <out-dir>
// It also draws the two background pictures of the emoticon picker.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

namespace {

// One glyph per entry of emojis.xml, in file order (1.gif .. 32.gif).
const char32_t kGlyphs[32] = {
    0x1F623, 0x1F497, 0x1F64F, 0x1F917, 0x1F970, 0x1F3C3, 0x1F624, 0x1F97A,
    0x1F32C, 0x1F48B, 0x1F4D6, 0x1F613, 0x1F62A, 0x1F60E, 0x1F90F, 0x1F404,
    0x1F620, 0x1F44F, 0x1F4A8, 0x1F618, 0x1F60D, 0x1F912, 0x1F915, 0x1F490,
    0x1F9F9, 0x1F649, 0x1F6BD, 0x1F4DD, 0x1F91D, 0x1F9F5, 0x1F4A5, 0x1F463,
};
const double kScale[4] = {1.0, 0.92, 1.0, 1.08};
const int kSize = 48;

}  // namespace

// The picker's background (a nine-patch with 12-pixel margins) and the grid
// drawn behind its 7 x 5 cells of 61 pixels.
bool drawPickerPictures(const QDir& out)
{
    QImage bg(40, 40, QImage::Format_ARGB32_Premultiplied);
    bg.fill(Qt::transparent);
    {
        QPainter p(&bg);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 6; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 8 + i * 4));
            p.drawRoundedRect(QRectF(i, i + 1, 40 - 2 * i, 40 - 2 * i - 1), 8, 8);
        }
        p.setBrush(Qt::white);
        p.setPen(QColor(0xd9, 0xdf, 0xe6));
        p.drawRoundedRect(QRectF(6.5, 6.5, 27, 27), 4, 4);
    }
    QImage grid(428, 306, QImage::Format_ARGB32_Premultiplied);
    grid.fill(Qt::white);
    {
        QPainter p(&grid);
        p.setPen(QColor(0xe8, 0xec, 0xf0));
        for (int c = 0; c <= 7; ++c)
            p.drawLine(c * 61, 0, c * 61, 305);
        for (int r = 0; r <= 5; ++r)
            p.drawLine(0, r * 61, 427, r * 61);
    }
    return bg.save(out.filePath("mainbg.png")) && grid.save(out.filePath("gridbg.png"));
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());

    if (!drawPickerPictures(out))
        return 1;
    QFont font("Noto Color Emoji");
    for (int i = 0; i < 32; ++i) {
        const QString glyph = QString::fromUcs4(&kGlyphs[i], 1);
        for (int f = 0; f < 4; ++f) {
            QImage img(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // Draw large and scale down: the colour font only has big bitmaps.
            QImage big(136, 136, QImage::Format_ARGB32_Premultiplied);
            big.fill(Qt::transparent);
            {
                QPainter bp(&big);
                font.setPixelSize(100);
                bp.setFont(font);
                bp.drawText(big.rect(), Qt::AlignCenter, glyph);
            }
            const int side = qRound(kSize * 0.9 * kScale[f]);
            const QRect target((kSize - side) / 2, (kSize - side) / 2, side, side);
            p.drawImage(target, big);
            p.end();
            const QString name = out.filePath(QString("%1_%2.png").arg(i + 1).arg(f));
            if (!img.save(name)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
                return 1;
            }
        }
    }
    return 0;
}

#include "YnResourceLoader.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

namespace ynres {

QStringList loadApplicationFonts()
{
    // Where Debian's fonts-noto-cjk puts its faces; the first that exists
    // of each kind is enough.
    static const char* const candidates[] = {
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
        "/usr/share/fonts/truetype/noto/NotoSansCJK-Regular.ttc",
    };
    QStringList families;
    for (const char* path : candidates) {
        if (!QFileInfo::exists(QString::fromLatin1(path))) continue;
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
        if (id < 0) {
            qWarning() << "ynres: cannot load the font" << path;
            continue;
        }
        for (const QString& family : QFontDatabase::applicationFontFamilies(id))
            if (!families.contains(family)) families << family;
    }
    if (families.isEmpty()) qWarning() << "ynres: no CJK font found; install fonts-noto-cjk for Chinese text";
    return families;
}

QString translationPath()
{
    return QStringLiteral(":/resources/translations/ynlive_zh.qm");
}

QString styleFolder()
{
    return QStringLiteral(":/resources/styles/");
}

}  // namespace ynres

#include "YnResourceLoader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>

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
    // Faces in fontconfig's own folders are in the font database already;
    // registering them again reads every face of each collection (ten in
    // each of these files, their character maps whole) before the first
    // window can show.
    for (const QString& family : QFontDatabase().families())
        if (family.startsWith(QLatin1String("Noto Sans CJK"))) families << family;
    if (!families.isEmpty()) return families;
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

QString qtTranslationName()
{
    return QStringLiteral("qt_zh_CN");
}

QString qtTranslationFolder()
{
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
}

void installTranslations(QTranslator& own, QTranslator& qt)
{
    // The program speaks Chinese whatever the desktop's language: its
    // dates and numbers too, as its texts.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    if (own.load(translationPath()))
        QCoreApplication::installTranslator(&own);
    else
        qWarning() << "ynres: cannot load the translation" << translationPath();
    if (qt.load(qtTranslationName(), qtTranslationFolder()))
        QCoreApplication::installTranslator(&qt);
    else
        qWarning() << "ynres: cannot load Qt's translation" << qtTranslationName() << "from"
                   << qtTranslationFolder() << "(Debian package qttranslations5-l10n)";
}

QString styleFolder()
{
    return QStringLiteral(":/resources/styles/");
}

}  // namespace ynres

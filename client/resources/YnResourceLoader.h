#pragma once
// The compiled resources of the client (pictures, style sheets, page
// templates, translations) and the application fonts.
//
// The resources are linked in as an object library (yn_resources), so their
// registration runs before main without a Q_INIT_RESOURCE call.
#include <QString>
#include <QStringList>
#include <QTranslator>

namespace ynres {

// Makes the CJK faces installed on the system (Debian's Noto CJK) known to
// the application's font database (registering them only when fontconfig
// does not list them already) and returns the families found. The fonts are
// loaded from the system at run time instead of being compiled in.
QStringList loadApplicationFonts();

// Resource path of the Chinese translation file.
QString translationPath();

// Qt's own Chinese catalogue ("qt_zh_CN" in Qt's translation folder, from
// Debian's qttranslations5-l10n): the texts of Qt's dialogs (file dialog,
// colour dialog, message box buttons).
QString qtTranslationName();
QString qtTranslationFolder();

// Makes Chinese (China) the program's default locale, as its catalogue is,
// then loads the program's catalogue into `own` and Qt's into `qt` and
// installs each one that loaded; a catalogue that cannot be loaded gets a
// log line.
void installTranslations(QTranslator& own, QTranslator& qt);

// Resource folder of the style sheets (":/resources/styles/").
QString styleFolder();

}  // namespace ynres

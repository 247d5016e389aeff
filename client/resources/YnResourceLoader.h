#pragma once
// The compiled resources of the client (pictures, style sheets, page
// templates, translations) and the application fonts.
//
// The resources are linked in as an object library (yn_resources), so their
// registration runs before main without a Q_INIT_RESOURCE call.
#include <QString>
#include <QStringList>

namespace ynres {

// Registers the CJK faces installed on the system (Debian's Noto CJK) with
// the application's font database and returns the families found. The fonts
// are loaded from the system at run time instead of being compiled in.
QStringList loadApplicationFonts();

// Resource path of the Chinese translation file.
QString translationPath();

// Resource folder of the style sheets (":/resources/styles/").
QString styleFolder();

}  // namespace ynres

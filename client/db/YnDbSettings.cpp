/*
 * Looks the key up in the ini file on each call and falls back to the caller's default.
 */
#include "YnDbSettings.h"

#include <mycpp/myFile.h>

#include <QSettings>
#include <QString>

namespace YnDbSettings {

std::string read(const char* key, const std::string& def)
{
    const std::wstring path = mycpp::myFile::getAbsCurrentPath() + L"/service.ini";
    if (!mycpp::myFile::isExist(path)) {
        return def;
    }
    QSettings ini(QString::fromStdWString(path), QSettings::IniFormat);
    const QVariant value = ini.value(QStringLiteral("security/") + QString::fromLatin1(key));
    // A key that is present with an empty value counts as valid and gives an empty string.
    if (!value.isValid()) {
        return def;
    }
    return value.toString().toStdString();
}

}  // namespace YnDbSettings

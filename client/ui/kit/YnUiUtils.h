#pragma once
// Free helpers shared by every window: text resources and the application
// look, escaping for the HTML chat pages, small formatters, the volume
// button sheets and the identity / role / gender / course-category tables.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <string>

// Text resources and application look.
QString readTextFile(const QString& path);
QString readTextFiles(const QString& first, const QString& second);
QString defaultFontFamily();
int defaultFontPixelSize();
QString defaultStyleSheetPath();

// Volume button sheet for a level 0..3 (empty above 3).
QString stateText(unsigned level);

// Text for HTML pages and single-quoted script strings.
QString escapeHtml(const QString& text);
QString formatTimeT(int seconds, const QString& format);
QString dayText(unsigned seconds, const QString& format, bool words);
QString byteSizeText(qint64 size);
bool isAsciiLetter(ushort ch);
std::wstring nameAbbreviation(const std::wstring& name, bool firstTwo);
QColor argbToColor(quint32 argb);
QString defaultAvatarPath(unsigned userId, int sizeClass);

// Identity (also the live-room role) tables.
QString identityIconPath(int identity);
QPixmap identityIcon(int identity);
QString identityIconPathAdminAsTeacher(int identity);
QString identityName(int identity);
QString liveRoleIconPath(unsigned role);
QPixmap liveRoleIcon(unsigned role);
QPixmap genderIcon(int gender);
QString genderName(int gender);
QString courseCategoryIcon(int category);

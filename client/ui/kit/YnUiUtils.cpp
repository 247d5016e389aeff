/*
 * Gathers stateless helpers for the interface: reading text files, style sheets for the volume
 * button, HTML escaping, text for dates, sizes and names, and lookups of icons and labels by
 * number. Most lookups build a resource path, and the pixmap functions load what that path names.
 * Identity and live role functions share one table of 16 rows, so its order affects both. Input
 * outside a helper's range gives an empty result or a default image, not an error.
 */
#include "YnUiUtils.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QObject>

#include "YnHashImage.h"

// A file that cannot be opened gives the same empty string as an empty one. Content ends at the
// first NUL byte, and the rest is decoded as UTF-8.
QString readTextFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
    QByteArray data = f.readAll();
    const int nul = data.indexOf('\0');
    if (nul >= 0) data.truncate(nul);
    return QString::fromUtf8(data);
}

QString readTextFiles(const QString& first, const QString& second)
{
    // Joined without a separator; a file that cannot be read simply adds nothing.
    return readTextFile(first) + readTextFile(second);
}

QString defaultFontFamily()
{
    // The CJK face Debian ships stands in for the Windows faces.
    return QStringLiteral("Noto Sans CJK SC,Noto Sans,DejaVu Sans");
}

int defaultFontPixelSize()
{
    return 13;
}

QString defaultStyleSheetPath()
{
    return QStringLiteral(":/resources/styles/default.css");
}

// ---------------------------------------------------------------------------
namespace {
QString levelSheet(const char* level, bool checkedStates)
{
    const QString dir = QStringLiteral(":/resources/images/live/");
    const QString hover = checkedStates ? "QPushButton:checked:hover" : "QPushButton:hover";
    const QString pressed = checkedStates ? "QPushButton:checked:pressed" : "QPushButton:pressed";
    return QString(
               "QPushButton{border:none;background-repeat:no-repeat;background-position:center;"
               "background-image:url(%1volume_%2_normal.png);}"
               "%3{border:none;background-repeat:no-repeat;background-position:center;"
               "background-image:url(%1volume_%2_hover.png);}"
               "%4{border:none;background-repeat:no-repeat;background-position:center;"
               "background-image:url(%1volume_%2_pressed.png);}")
        .arg(dir, QLatin1String(level), hover, pressed);
}

const QString& lowSheet()
{
    // Built on first use and then shared, as in the other sheet functions, so callers get a
    // reference that stays valid.
    static const QString s = levelSheet("low", true);
    return s;
}
const QString& mediumSheet()
{
    static const QString s = levelSheet("medium", false);
    return s;
}
const QString& highSheet()
{
    static const QString s = levelSheet("high", false);
    return s;
}
const QString& mutedSheet()
{
    static const QString s =
        QString(
            "QPushButton:checked{border:none;background-repeat:no-repeat;background-position:center;"
            "background-image:url(%1volume_disabled_normal.png);}"
            "QPushButton:checked:hover{border:none;background-repeat:no-repeat;"
            "background-position:center;background-image:url(%1volume_disabled_hover.png);}"
            "QPushButton:checked:pressed{border:none;background-repeat:no-repeat;"
            "background-position:center;background-image:url(%1volume_disabled_pressed.png);}")
            .arg(":/resources/images/live/");
    return s;
}
}  // namespace

// Levels 0 and 1 share the low sheet, and anything above 3 gives an empty sheet. The muted rules
// are appended to each level, so muting needs only the button's checked state and no new sheet.
QString stateText(unsigned level)
{
    switch (level) {
        case 0:
        case 1:
            return lowSheet() + mutedSheet();
        case 2:
            return mediumSheet() + mutedSheet();
        case 3:
            return highSheet() + mutedSheet();
        default:
            return QString();
    }
}

// ---------------------------------------------------------------------------
QString escapeHtml(const QString& text)
{
    QString s = text;
    // The ampersand goes first, so that typed text such as "&lt;" shows as
    // typed instead of turning into markup.
    s.replace('&', "&amp;");
    // The entities written so far contain none of the characters replaced from here on, so no step
    // alters the output of an earlier one.
    s.replace('<', "&lt;");
    s.replace('>', "&gt;");
    // Runs of spaces would collapse in HTML; as non-breaking spaces they keep their width, but a
    // line no longer wraps at them.
    s.replace(' ', "&nbsp;");
    s.replace('"', "&quot;");
    s.replace('\'', "&apos;");
    // Not part of HTML escaping: a single backslash comes out as two.
    s.replace('\\', "\\\\");
    return s;
}

QString formatTimeT(int seconds, const QString& format)
{
    // The seconds are shown in the local time zone.
    return QDateTime::fromSecsSinceEpoch(seconds).toString(format);
}

// With words set, the current and the next local day are named and the format is ignored for them;
// other days, yesterday included, use the format.
QString dayText(unsigned seconds, const QString& format, bool words)
{
    const QDateTime dt = QDateTime::fromSecsSinceEpoch(qint64(seconds));
    if (words) {
        const QDate today = QDate::currentDate();
        if (dt.date() == today) return QObject::tr("today");
        if (dt.date() == today.addDays(1)) return QObject::tr("tomorrow");
    }
    return dt.toString(format);
}

// Whole units, rounded down: 1536 gives "1KB" and 1048575 gives "1023KB". From 1024 to the fifth
// power upwards the result is empty. The 64-bit constant keeps the products from overflowing.
QString byteSizeText(qint64 size)
{
    const qint64 k = 1024;
    if (size < k) return QString("%1B").arg(size);
    if (size < k * k) return QString("%1KB").arg(size / k);
    if (size < k * k * k) return QString("%1MB").arg(size / (k * k));
    if (size < k * k * k * k) return QString("%1GB").arg(size / (k * k * k));
    if (size < k * k * k * k * k) return QString("%1TB").arg(size / (k * k * k * k));
    return QString();
}

bool isAsciiLetter(ushort ch)
{
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
}

// Names made only of ASCII letters and digits are cut to their first two characters, others to
// their last two, unless firstTwo asks for the start: "Anna" gives "An", "王小明" gives "小明". A space
// counts as other, so "Anna Lee" gives "ee".
std::wstring nameAbbreviation(const std::wstring& name, bool firstTwo)
{
    if (firstTwo) return name.substr(0, 2);
    if (name.empty()) return std::wstring();
    bool plain = true;
    for (wchar_t c : name) {
        const bool digit = c >= L'0' && c <= L'9';
        const bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
        if (!digit && !letter) {
            plain = false;
            break;
        }
    }
    if (!plain) return name.size() <= 2 ? name : name.substr(name.size() - 2);
    return name.substr(0, 2);
}

QColor argbToColor(quint32 argb)
{
    // Alpha sits in the top byte but is QColor's last argument: 0x80FF0000 becomes red 255 with
    // alpha 128. A value without a top byte is fully transparent.
    return QColor((argb >> 16) & 0xff, (argb >> 8) & 0xff, argb & 0xff, (argb >> 24) & 0xff);
}

// The table is filled on the first call. User 7 with size class 2 gets 7 % 5 + 1 = 3, hence
// 40/default_avatar_3.png, and the same user keeps the same picture in each size.
QString defaultAvatarPath(unsigned userId, int sizeClass)
{
    static QMap<int, QMap<int, QString>> paths;
    if (paths.isEmpty()) {
        const int sizes[] = {24, 30, 40, 60, 80};
        for (int c = 0; c < 5; ++c)
            for (int n = 1; n <= 5; ++n)
                paths[c][n] =
                    QString(":/resources/img/main/meeting/%1/default_avatar_%2.png").arg(sizes[c]).arg(n);
    }
    // Tested before the lookup, because operator[] on a QMap would add an empty entry for an
    // unknown class.
    if (sizeClass < 0 || sizeClass > 4) return QString();
    return paths[sizeClass][int(userId % 5) + 1];
}

// ---------------------------------------------------------------------------
namespace {
struct IdentityRow
{
    const char* icon;  // in :/resources/images/ident/, may be empty
    const char* name;
    const char* role;  // in :/resources/images/live/role/
};

// The row's position is the identity number, such as 3 for admin and 8 for teacher, so rows cannot
// be reordered or removed. QT_TRANSLATE_NOOP only marks the names for translation; identityName()
// translates them when called.
const IdentityRow kIdentity[16] = {
    {"id_trial_student.png", QT_TRANSLATE_NOOP("QObject", "try student"), "role_tryStudent.png"},
    {"id_trial_student.png", QT_TRANSLATE_NOOP("QObject", "try student"), "role_tryStudent.png"},
    {"", QT_TRANSLATE_NOOP("QObject", "visitor"), "role_tryStudent.png"},
    {"id_admin.png", QT_TRANSLATE_NOOP("QObject", "admin"), "role_admin.png"},
    {"id_headmaster.png", QT_TRANSLATE_NOOP("QObject", "class admin"), "role_classAdmin.png"},
    {"id_dean.png", QT_TRANSLATE_NOOP("QObject", "dean"), "role_dean.png"},
    {"id_headmaster.png", QT_TRANSLATE_NOOP("QObject", "group leader"), "role_groupLeader.png"},
    {"id_vip_student.png", QT_TRANSLATE_NOOP("QObject", "student"), "role_vip.png"},
    {"id_teacher.png", QT_TRANSLATE_NOOP("QObject", "teacher"), "role_teacher.png"},
    {"", QT_TRANSLATE_NOOP("QObject", "sales"), "role_tryStudent.png"},
    {"id_moderator.png", QT_TRANSLATE_NOOP("QObject", "master"), "role_master.png"},
    {"id_super_admin.png", QT_TRANSLATE_NOOP("QObject", "super admin"), "role_admin.png"},
    {"id_super_vip.png", QT_TRANSLATE_NOOP("QObject", "super vip"), "role_svip.png"},
    {"id_monitor.png", QT_TRANSLATE_NOOP("QObject", "class leader"), "role_classLeader.png"},
    {"", QT_TRANSLATE_NOOP("QObject", "agency"), "role_tryStudent.png"},
    {"id_teacher.png", QT_TRANSLATE_NOOP("QObject", "assistant"), "role_teacher.png"},
};

const IdentityRow* identityRow(int identity)
{
    // Null for a number outside 0 to 15; callers test for it before using the row.
    return identity >= 0 && identity <= 15 ? &kIdentity[identity] : nullptr;
}
}  // namespace

QString identityIconPath(int identity)
{
    const IdentityRow* row = identityRow(identity);
    // Rows 2, 9 and 14 have no icon and give the same empty path as an unknown identity.
    if (!row || !*row->icon) return QString();
    return QStringLiteral(":/resources/images/ident/") + QLatin1String(row->icon);
}

QPixmap identityIcon(int identity)
{
    const QString path = identityIconPath(identity);
    return path.isEmpty() ? QPixmap() : QPixmap(path);
}

QString identityIconPathAdminAsTeacher(int identity)
{
    // Identity 3 takes the icon of row 8, id_teacher.png instead of id_admin.png; others keep
    // their own.
    return identityIconPath(identity == 3 ? 8 : identity);
}

QString identityName(int identity)
{
    const IdentityRow* row = identityRow(identity);
    return row ? QObject::tr(row->name) : QString();
}

QString liveRoleIconPath(unsigned role)
{
    // Unlike identityIconPath(), this has a path for every number: above 15 it falls back to
    // role_tryStudent.png.
    const IdentityRow* row = role <= 15 ? &kIdentity[role] : nullptr;
    return QStringLiteral(":/resources/images/live/role/") +
           QLatin1String(row ? row->role : "role_tryStudent.png");
}

QPixmap liveRoleIcon(unsigned role)
{
    return CYnHashImage::pixmap(liveRoleIconPath(role));
}

QPixmap genderIcon(int gender)
{
    switch (gender) {
        case 1:
            return CYnHashImage::pixmap(":/resources/images/ident/gender_male.png");
        case 2:
            return CYnHashImage::pixmap(":/resources/images/ident/gender_female.png");
        default:
            return CYnHashImage::pixmap(":/resources/images/ident/gender_unknow.png");
    }
}

QString genderName(int gender)
{
    switch (gender) {
        case 1:
            return QObject::tr("male");
        case 2:
            return QObject::tr("female");
        default:
            return QObject::tr("unknow");
    }
}

QString courseCategoryIcon(int category)
{
    static const QMap<int, const char*> files = {
        {6, "website.png"},       {7, "graphic.png"},       {8, "movie.png"},        {9, "machine.png"},
        {10, "business.png"},     {12, "office.png"},       {13, "game.png"},        {14, "building.png"},
        {15, "interest.png"},     {16, "industrial.png"},   {17, "interior.png"},    {101, "education.png"},
        {102, "visualsense.png"}, {103, "program.png"},     {104, "languages.png"},  {105, "mobile.png"},
        {106, "uidesign.png"},    {107, "videoeffect.png"}, {111, "accountant.png"}, {112, "cultivate.png"},
    };
    // Numbers absent from the map, such as 11, get default.png.
    return QStringLiteral(":/resources/images/main/") + QLatin1String(files.value(category, "default.png"));
}

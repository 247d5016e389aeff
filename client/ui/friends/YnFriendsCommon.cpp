/*
 * Gives the friend and troop windows one way to style buttons, show other users' text, check typed
 * ids, cut long messages and reach the presenters. The clock and the file dialog go through
 * replaceable functions kept in function-local statics; while one is empty, the built-in Qt
 * version runs. Presenter lookups can yield null, so callers test the result at every use.
 */
#include "YnFriendsCommon.h"

#include <YnLog.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QStandardPaths>

#include "YnAvatarPaint.h"
#include "YnBalloonTip.h"
#include "YnCurrentUser.h"
#include "YnDbPeers.h"
#include "YnFormRegistry.h"
#include "YnHandles.h"
#include "YnUser.h"

namespace {

const char* const kLogFile = "ui\\friends\\YnFriendsCommon";

std::function<quint64()>& tickClock()
{
    static std::function<quint64()> clock;
    return clock;
}

std::function<QString(const QString&, const QString&, const QString&)>& fileDialog()
{
    static std::function<QString(const QString&, const QString&, const QString&)> dialog;
    return dialog;
}

}  // namespace

QString buttonStyleFilled(const QString& name)
{
    // The single arg() call fills every %1, so the normal, hover and pressed rules all select the
    // same button.
    return QStringLiteral(
               "QPushButton#%1{  color: white;\t\t\t\t   border-radius:3px;\t\t\t   "
               "background-color:#009aff;\t }"
               "QPushButton#%1:hover{  color:white;\t\t\t\t       background-color:#31afff;\t }"
               "QPushButton#%1:pressed{           background-color:#007dcf;     }")
        .arg(name);
}

QString buttonStyleOutlined(const QString& name)
{
    return QStringLiteral(
               "QPushButton#%1{  color:#009aff;\t\t\t\t   border-radius:3px;\t\t\t   border: 1px solid "
               "#009aff;\t"
               "   background-color:white;\t }"
               "QPushButton#%1:hover{  color:white;\t\t\t\t     background-color:#31afff;\t   }"
               "QPushButton#%1:pressed{  background-color:#007dcf;}")
        .arg(name);
}

QString titleLabelStyle()
{
    return QStringLiteral(
        "QLabel#label_title{color: #f2faff;font-size: 13px;font-weight: "
        "bold;padding-left:10px;padding-right:1px;}");
}

QString ynPlainToolTip(const QString& text)
{
    // An empty string stays empty, because wrapping it would give Qt a non-empty tool-tip to show.
    if (text.isEmpty()) return QString();
    // Always rich, with the text escaped: shown as typed, markup included.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

void ynSetPlainText(QLabel* label, const QString& text)
{
    if (!label) return;
    // The format is set before the text, since a label's default mode guesses from the content
    // whether it is rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

QString ynElideRight(const QLabel* label, const QString& text, int width)
{
    const QFontMetrics fm(label->font());
    return fm.elidedText(text, Qt::ElideRight, width, Qt::TextSingleLine | Qt::TextShowMnemonic);
}

void ynSetNameWithId(QLabel* label, const QString& name, int userId, int width)
{
    const QString id = QStringLiteral(" (%1)").arg(userId);
    // Only the name is elided. The id is added afterwards, so it stays readable however long the
    // name is, and the label can be wider than `width`.
    ynSetPlainText(label, ynElideRight(label, name, width) + id);
    label->setToolTip(ynPlainToolTip(name + id));
}

QString ynAvatarPath(const std::shared_ptr<_YnUserContact>& user)
{
    if (!user || !user->avatar) return QString();
    return QString::fromStdWString(user->avatar->localPath);
}

bool ynParseUid(const QString& text, int* uid)
{
    const QString t = text.trimmed();
    // 2147483647 has ten digits, so anything longer is refused before conversion; leading zeros
    // count towards the ten. A refused text leaves *uid untouched, and a null uid just tests the
    // text.
    if (t.isEmpty() || t.size() > 10) return false;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (!ok || n < 1 || n > 2147483647LL) return false;
    if (uid) *uid = static_cast<int>(n);
    return true;
}

// With 45 units, max 40 and the cursor at 10, the excess is 5: units 5 to 9 go and the cursor
// returns as 5. With the cursor at 3, start would be -2, so the tail is truncated to 40 and the
// cursor stays at 3.
int ynCutToLength(QString& text, int cursor, int max)
{
    const int length = text.size();
    if (length <= max) return cursor;
    cursor = qBound(0, cursor, length);
    int excess = length - max;
    int start = cursor - excess;
    if (start < 0) {
        // Not enough text before the cursor: the end goes instead.
        text.truncate(max);
        // Truncation can leave the first half of a pair at the end; dropping it makes the result
        // one unit shorter than max.
        if (max > 0 && text.at(max - 1).isHighSurrogate()) text.chop(1);
        return qMin(cursor, text.size());
    }
    // Never cut between the two halves of a surrogate pair.
    if (start > 0 && text.at(start).isLowSurrogate() && text.at(start - 1).isHighSurrogate()) --start;
    text.remove(start, cursor - start);
    return start;
}

void ynSetFriendsTickClock(const std::function<quint64()>& clock)
{
    tickClock() = clock;
}

quint64 ynFriendsTick()
{
    // An installed clock's value is returned as it is, without the offset below.
    if (tickClock()) return tickClock()();
    static QElapsedTimer timer;
    if (!timer.isValid()) timer.start();
    // Offset so that the first click of a process never pairs with "0".
    return static_cast<quint64>(timer.elapsed()) + 100000ULL;
}

void ynSetFriendsFileDialog(
    const std::function<QString(const QString&, const QString&, const QString&)>& dialog)
{
    fileDialog() = dialog;
}

QString ynFriendsOpenFile(const QString& caption, const QString& folder, const QString& filter)
{
    if (fileDialog()) return fileDialog()(caption, folder, filter);
    return QFileDialog::getOpenFileName(nullptr, caption, folder, filter);
}

QString ynPicturesFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Qt can name a Pictures location that does not exist on disk, hence the second test.
    if (!pictures.isEmpty() && QDir(pictures).exists()) return pictures;
    return QDir::homePath();
}

IYnChatHandle* ynChatHandle(const char* action)
{
    // The cast gives null both for no registered handle and for one of another type, so both cases
    // log and return null.
    auto* handle = dynamic_cast<IYnChatHandle*>(getHandle(eIdChat));
    if (!handle) YNLOG_WARN(kLogFile) << "no chat handle: " << action << " skipped";
    return handle;
}

IYnFriendBoxHandle* ynFriendBoxHandle(const char* action)
{
    auto* handle = dynamic_cast<IYnFriendBoxHandle*>(getHandle(eIdFriendBox));
    if (!handle) YNLOG_WARN(kLogFile) << "no friend-box handle: " << action << " skipped";
    return handle;
}

int ynMyUserId()
{
    return CYnCurrentUser::instance().userId();
}

QWidget* ynShowPlainTip(const QPoint& pos, const QString& text, int iconType, int direction)
{
    QWidget* tip = CYnBalloonTip::showTip(pos, text, iconType, direction);
    if (auto* balloon = qobject_cast<CYnBalloonTip*>(tip))
        if (balloon->textLabel()) balloon->textLabel()->setTextFormat(Qt::PlainText);
    return tip;
}

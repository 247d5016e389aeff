#include "YnAvatarPaint.h"

#include <QDate>
#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextEdit>
#include <QWidget>

#include "YnAvatarLabel.h"
#include "YnHashImage.h"
#include "YnTextLimit.h"
#include "YnUiUtils.h"
#include "YnUser.h"

namespace {

const char kAvatarMask[] = ":/resources/images/avatar_mask.png";
const char kEmptyAvatar[] = ":/resources/images/main/list_avatar_empty.png";
const char kTroopAvatar[] = ":/resources/images/main/im/troop.png";
const char kLogoMask[] = ":/resources/images/main/logomask.png";
const char kLogoLock[] = ":/resources/images/main/logolock.png";
const char kUnreadBg[] = ":/resources/images/chatwin/unread_bg.png";

QPixmap cached(const char* path)
{
    return CYnHashImage::pixmap(QString::fromLatin1(path));
}

QPixmap canvas(const QSize& size)
{
    QPixmap out(size);
    out.fill(Qt::transparent);
    return out;
}

QPixmap disabledCopy(const QPixmap& source, const QSize& size)
{
    QPixmap out = canvas(size);
    QPainter p(&out);
    QIcon(source).paint(&p, QRect(QPoint(0, 0), size), Qt::AlignCenter, QIcon::Disabled);
    return out;
}

std::function<bool()>& onlineProvider()
{
    static std::function<bool()> p;
    return p;
}

YnCardOpeners& openers()
{
    static YnCardOpeners o;
    return o;
}

}  // namespace

QPixmap maskPixmap(const QPixmap& source, const QPixmap& mask, const QSize& size)
{
    if (source.isNull() || mask.isNull() || size.isEmpty())
        return QPixmap();
    QPixmap out = canvas(size);
    QPainter p(&out);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRect r(QPoint(0, 0), size);
    p.drawPixmap(r, source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    const QPixmap m = mask.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    p.drawPixmap(r, m);
    p.setCompositionMode(QPainter::CompositionMode_Xor);
    p.drawPixmap(r, m);
    return out;
}

static QPixmap composite(const QPixmap& a, const QPixmap& b, const QPixmap& c, const QSize& size,
                         const QSize& canvasSize, const QPoint& at)
{
    if (a.isNull() || b.isNull() || c.isNull() || size.isEmpty())
        return QPixmap();
    QPixmap out = canvas(canvasSize);
    QPainter p(&out);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRect r(at, size);
    auto scaled = [&](const QPixmap& x) { return x.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation); };
    const QPixmap sb = scaled(b), sc = scaled(c);
    p.drawPixmap(r, scaled(a));
    p.drawPixmap(r, sb);
    p.drawPixmap(r, sc);
    p.setCompositionMode(QPainter::CompositionMode_Xor);
    p.drawPixmap(r, sb);
    p.drawPixmap(r, sc);
    return out;
}

QPixmap compositeAvatar(const QPixmap& a, const QPixmap& b, const QPixmap& c, const QSize& size)
{
    return composite(a, b, c, size, size, QPoint(0, 0));
}

QPixmap compositeAvatarBordered(const QPixmap& a, const QPixmap& b, const QPixmap& c, const QSize& size, int border)
{
    return composite(a, b, c, size, size + QSize(border, border), QPoint(border / 2, border / 2));
}

QPixmap ninePatchScaled(const QPixmap& source, const QMargins& m, const QSize& size)
{
    if (source.isNull() || size.isEmpty())
        return QPixmap();
    QPixmap out = canvas(size);
    QPainter p(&out);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const int L = m.left(), T = m.top(), R = m.right(), B = m.bottom();
    const int W = source.width(), H = source.height();
    const int w = size.width(), h = size.height();
    // Corners unscaled.
    p.drawPixmap(QRect(0, 0, L, T), source, QRect(0, 0, L, T));
    p.drawPixmap(QRect(w - R, 0, R, T), source, QRect(W - R, 0, R, T));
    p.drawPixmap(QRect(0, h - B, L, B), source, QRect(0, H - B, L, B));
    p.drawPixmap(QRect(w - R, h - B, R, B), source, QRect(W - R, H - B, R, B));
    // Edges and centre stretched.
    p.drawPixmap(QRect(0, T, L, h - T - B), source, QRect(0, T, L, H - T - B));
    p.drawPixmap(QRect(w - R, T, R, h - T - B), source, QRect(W - R, T, R, H - T - B));
    p.drawPixmap(QRect(L, 0, w - L - R, T), source, QRect(L, 0, W - L - R, T));
    p.drawPixmap(QRect(L, h - B, w - L - R, B), source, QRect(L, H - B, W - L - R, B));
    p.drawPixmap(QRect(L, T, w - L - R, h - T - B), source, QRect(L, T, W - L - R, H - T - B));
    return out;
}

QPixmap grayPixmap(const QPixmap& pixmap)
{
    const QImage src = pixmap.toImage();
    QImage out(src.size(), QImage::Format_Indexed8);
    QVector<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = qRgb(i, i, i);
    out.setColorTable(table);
    switch (src.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        for (int y = 0; y < src.height(); ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            uchar* line = out.scanLine(y);
            for (int x = 0; x < src.width(); ++x)
                line[x] = uchar(qGray(in[x]));
        }
        break;
    case QImage::Format_Indexed8:
        for (int y = 0; y < src.height(); ++y)
            memcpy(out.scanLine(y), src.constScanLine(y), size_t(src.width()));
        break;
    default:
        out.fill(0);
        break;
    }
    return QPixmap::fromImage(out);
}

void drawElidedText(QPainter* painter, const QRect& rect, const QFontMetrics& fm, const QString& text,
                    Qt::TextElideMode mode, int flags)
{
    painter->drawText(rect, flags, fm.elidedText(text, mode, rect.width()));
}

void drawElidedTextMiddle(QPainter* painter, const QRect& rect, const QFontMetrics& fm, const QString& text, int flags)
{
    drawElidedText(painter, rect, fm, text, Qt::ElideMiddle, flags);
}

void paintIcon(QPainter* painter, const QRect& rect, const QPixmap& pixmap, bool active)
{
    QIcon(pixmap).paint(painter, rect, Qt::AlignCenter, active ? QIcon::Normal : QIcon::Disabled);
}

void paintRingArc(QPainter* painter, const QRect& rect, int startAngle, int span, int ringWidth,
                  const QColor& color)
{
    QPainterPath path;
    path.moveTo(rect.x() + rect.width() / 2.0, rect.y() + rect.height() / 2.0);
    path.arcTo(rect, startAngle + 90, -span);
    QPainterPath inner;
    inner.addEllipse(rect.adjusted(ringWidth, ringWidth, -ringWidth, -ringWidth));
    path = path.subtracted(inner);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(color));
    painter->drawPath(path);
    painter->restore();
}

QPixmap maskAvatar(const QPixmap& avatar, const QSize& size, bool active)
{
    const QPixmap masked = maskPixmap(avatar, cached(kAvatarMask), size);
    if (active || masked.isNull())
        return masked;
    return disabledCopy(masked, size);
}

QPixmap emptyAvatar(const QSize& size, bool active)
{
    return maskAvatar(cached(kEmptyAvatar), size, active);
}

QPixmap troopAvatar(const QSize& size)
{
    return maskPixmap(cached(kTroopAvatar), cached(kAvatarMask), size);
}

const QPixmap& emptyAvatar48()
{
    static const QPixmap p = emptyAvatar(QSize(48, 48), true);
    return p;
}

const QPixmap& troopAvatar48()
{
    static const QPixmap p = troopAvatar(QSize(48, 48));
    return p;
}

const QPixmap& unreadBadgeImage()
{
    static const QPixmap p = ninePatchScaled(cached(kUnreadBg), QMargins(8, 8, 8, 8), QSize(16, 16));
    return p;
}

QPixmap maskedRecordImage(const QString& imagePath, const QSize& size, const QPixmap& fallback)
{
    if (!imagePath.isEmpty()) {
        const QPixmap masked = maskPixmap(CYnHashImage::pixmap(imagePath), cached(kAvatarMask), size);
        if (!masked.isNull())
            return masked;
    }
    return fallback;
}

QPixmap loadMaskedAvatar(const QString& path, const QSize& size, bool active)
{
    const QPixmap source(path);
    if (source.isNull())
        return QPixmap();
    return maskAvatar(source, size, active);
}

void setAvatarLabel(QLabel* label, const QString& avatarPath, const QSize& size)
{
    const bool have = !avatarPath.isEmpty() && QFileInfo::exists(avatarPath);
    const QPixmap source = have ? CYnHashImage::pixmap(avatarPath) : cached(kEmptyAvatar);
    label->setPixmap(maskPixmap(source, cached(kAvatarMask), size));
}

void setIdentAvatar(CYnControlLabelIdentAvatar* label, const QString& avatarPath, int identity, const QSize& size,
                    int border)
{
    const bool have = !avatarPath.isEmpty() && QFileInfo::exists(avatarPath);
    label->setAvatar(have ? CYnHashImage::pixmap(avatarPath) : cached(kEmptyAvatar), size, border);
    if (identity != -1) {
        label->setIdentToolTip(identityName(identity));
        label->setIdentPixmap(CYnHashImage::pixmap(identityIconPath(identity)), QSize(18, 18));
    }
}

void setClientOnlineProvider(std::function<bool()> provider)
{
    onlineProvider() = std::move(provider);
}

bool isClientOnline()
{
    return onlineProvider() ? onlineProvider()() : false;
}

void paintTroopLogo(QPainter* painter, const QRect& rect, const YnCourseLogoView& item)
{
    const bool online = isClientOnline();
    QPixmap logo = item.coverPath.isEmpty() ? QPixmap() : CYnHashImage::pixmap(item.coverPath);
    if (logo.isNull())
        logo = CYnHashImage::pixmap(courseCategoryIcon(item.categoryId));
    paintIcon(painter, rect, logo, online);
    const bool locked = item.type == 4 && item.passStatus == 0 && !item.livePass.isEmpty() &&
                        item.livePass != item.enteredPass;
    if (!locked)
        return;
    painter->save();
    painter->setOpacity(0.5);
    const QIcon::Mode mode = online ? QIcon::Normal : QIcon::Disabled;
    QIcon(cached(kLogoMask)).paint(painter, rect, Qt::AlignCenter, mode);
    const QRect lockRect = rect.height() <= 36 ? QRect(rect.center() - QPoint(5, 5), QSize(12, 12)) : rect;
    QIcon(cached(kLogoLock)).paint(painter, lockRect, Qt::AlignCenter, mode);
    painter->restore();
}

void paintAvatarPixmap(QPainter* painter, const QRect& rect, const QString& imagePath, const QPixmap* fallback,
                       bool veil)
{
    const QPixmap fb = fallback ? *fallback : emptyAvatar48();
    paintIcon(painter, rect, maskedRecordImage(imagePath, rect.size(), fb), isClientOnline());
    if (veil) {
        painter->save();
        painter->setOpacity(0.3);
        paintIcon(painter, rect, maskPixmap(cached(kLogoMask), cached(kAvatarMask), rect.size()), true);
        painter->restore();
    }
}

void paintContactAvatar(QPainter* painter, const QRect& rect, const YnDialogView& dialog, const QPixmap* fallback)
{
    if (!dialog.troop && !dialog.user)
        return;
    const QPixmap fb = dialog.troop ? troopAvatar48() : (fallback ? *fallback : emptyAvatar48());
    const QPixmap picture = maskedRecordImage(dialog.avatarPath, rect.size(), fb);
    const bool active = dialog.troop ? isClientOnline() : (isClientOnline() && dialog.online);
    paintIcon(painter, rect, picture, active);
}

void paintUnreadBadge(QPainter* painter, const QRect& rect, int count, int extraWidth)
{
    if (count <= 0)
        return;
    QRect badge = rect;
    if (count > 9)
        badge.setWidth(badge.width() + extraWidth);
    const QString text = count >= 100 ? QStringLiteral("99+") : QString::number(count);
    painter->save();
    painter->drawPixmap(badge, unreadBadgeImage());
    QFont font = painter->font();
    font.setPixelSize(11);
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(badge, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter->restore();
}

void paintHighlightedText(QPainter* painter, const QRect& rect, const QString& text, const QString& keyword,
                          const QColor& normal, const QColor& highlight)
{
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter->save();
    int at = keyword.isEmpty() ? -1 : text.indexOf(keyword, 0, Qt::CaseInsensitive);
    if (at < 0) {
        painter->setPen(normal);
        painter->drawText(rect, flags, text);
        painter->restore();
        return;
    }
    const QFontMetrics fm = painter->fontMetrics();
    int x = rect.left();
    int from = 0;
    auto draw = [&](const QString& part, const QColor& color) {
        painter->setPen(color);
        painter->drawText(QRect(x, rect.top(), rect.right() - x + 1, rect.height()), flags, part);
        x += fm.horizontalAdvance(part);
    };
    // Every occurrence, in any case, keeps the text's own characters.
    while (at >= 0) {
        draw(text.mid(from, at - from), normal);
        draw(text.mid(at, keyword.size()), highlight);
        from = at + keyword.size();
        at = text.indexOf(keyword, from, Qt::CaseInsensitive);
    }
    draw(text.mid(from), normal);
    painter->restore();
}

QString userDisplayName(const _YnUserContact* user)
{
    if (!user)
        return {};
    return QString::fromStdWString(user->remark.empty() ? user->username : user->remark);
}

QString lastMessagePreview(int messageType, const QString& text)
{
    switch (messageType) {
    case 1: return text;
    case 5:
    case 6: return QStringLiteral("[Image]");
    case 7: return QObject::tr("[AppendFriend]");
    case 8: return QObject::tr("[ResponseAppendFriend]");
    default: return {};
    }
}

QString lastMessageDateFormat()
{
    return QStringLiteral("yyyy-M-d");
}

QString lastMessageTime(qint64 sendTime, bool shortForm, bool hasMessage)
{
    if (!hasMessage)
        return {};
    const QDateTime when = QDateTime::fromSecsSinceEpoch(sendTime);
    const QDate d = when.date();
    const QDate today = QDate::currentDate();
    if (d == today)
        return when.toString(QStringLiteral("hh:mm"));
    if (d == today.addDays(-1) || d == today.addDays(-2) || d.year() == today.year() || shortForm)
        return when.toString(QStringLiteral("M-d"));
    return when.toString(lastMessageDateFormat());
}

void setCardOpeners(const YnCardOpeners& o)
{
    openers() = o;
}

void showUserCard(int userId, int inviteUserId)
{
    const YnCardOpeners& o = openers();
    if (!o.user)
        return;
    const int me = o.myUserId ? o.myUserId() : 0;
    const int mode = (userId == me) ? 1 : (me != 0 && me == inviteUserId ? 2 : 0);
    o.user(mode, userId);
}

int showDataCard(bool exists, bool troop, int id, int inviteUserId)
{
    if (!exists)
        return -1;
    if (troop)
        return openers().troop ? openers().troop(id) : 0;
    showUserCard(id, inviteUserId);
    return 0;
}

bool avatarClickFilter(QObject* watched, QObject* target, QEvent* event, int userId, int inviteUserId)
{
    if (watched != target || !event)
        return false;
    auto* widget = qobject_cast<QWidget*>(target);
    switch (event->type()) {
    case QEvent::Enter:
        if (widget)
            widget->setCursor(Qt::PointingHandCursor);
        return true;
    case QEvent::Leave:
        if (widget)
            widget->unsetCursor();
        return true;
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            showUserCard(userId, inviteUserId);
            event->accept();
            return true;
        }
        return false;
    default:
        return false;
    }
}

int limitTextLength(QTextEdit* edit, int maxLength, QLabel* counter)
{
    // Each picture in the document (an emoticon, a mention) is one
    // character of the plain text, and counts as one.
    const int over = edit->toPlainText().size() - maxLength;
    if (over > 0) cutTextOverLimit(edit, over);
    const int length = edit->toPlainText().size();
    if (counter) counter->setText(QStringLiteral("%1/%2").arg(length).arg(maxLength));
    return length;
}

// The dialog rows of the contact tree and the session list: a contact, a
// troop as conversation partner, or the verification row that collects the
// friend requests. A row of the session list (group id -4) is drawn in
// session form, with the time of its last message and always that message as
// its second line.
#include <QPainter>

#include "YnAvatarPaint.h"
#include "YnHashImage.h"
#include "YnMainItems.h"
#include "YnMainPainters.h"
#include "YnServices.h"

using namespace ynmainpaint;

namespace {

const int kTextFlagsLeftBottom = Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine;
const int kTextFlagsLeftTop = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
const int kTextFlagsRightBottom = Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine;

// The bands of a 70-pixel row.
struct Bands
{
    // The left side is fixed from x 16, while the time and the badge follow the row's right edge.
    // In a row 300 wide at top 0 the picture spans x 16 to 63, the name starts at x 73 and covers
    // y 11 to 34, the second line y 39 to 62, and the time and the badge both end at x 280.
    explicit Bands(const QRect& r)
    {
        picture = QRect(16, r.top() + 11, 48, 48);
        name = r;
        name.setLeft(picture.right() + 10);
        name.setTop(r.top() + 11);
        name.setHeight(24);
        second = r;
        second.setLeft(name.left());
        second.setTop(name.bottom() + 5);
        second.setHeight(24);
        time = QRect(r.right() - 58, name.bottom() - 16, 40, 16);
        badge = QRect(r.right() - 34, name.bottom() + 4, 16, 16);
        // Ends 10 pixels before the badge, so a long preview cannot run under the number; in the
        // 300 wide row that is x 255.
        narrowed = second;
        narrowed.setRight(badge.left() - 10);
    }
    QRect picture, name, second, time, badge, narrowed;
};

QString preview(const std::shared_ptr<_YnImIoMessageItem>& message)
{
    if (!message) return QString();
    // For anything but a text message the cast gives null, and the preview rests on the content
    // type with an empty string.
    const auto* text = dynamic_cast<const _YnImIoMessageText*>(message.get());
    return lastMessagePreview(message->contentType, text ? QString::fromStdWString(text->text) : QString());
}

QString timeOf(const std::shared_ptr<_YnImIoMessageItem>& message)
{
    return lastMessageTime(message ? qint64(message->date) : 0, true, bool(message));
}

// Takes no lock itself; contactRow() calls it inside the contact lock. The online field keeps its
// default for a troop or for a user that is not a _YnUserContact, and a missing avatar gives an
// empty path.
YnDialogView dialogView(_IYnDialog& dialog)
{
    YnDialogView view;
    view.troop = dialog.isTroop();
    view.user = dialog.isUser();
    if (view.user) {
        if (auto* contact = dynamic_cast<_YnUserContact*>(&dialog))
            view.online = isOnlineValue(contact->online);
    }
    const auto avatar = dialog.getAvatar();
    view.avatarPath = avatar ? QString::fromStdWString(avatar->localPath) : QString();
    return view;
}

void setHints(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
}

QIcon::Mode signInMode()
{
    return signedIn() ? QIcon::Normal : QIcon::Disabled;
}

void paintCheckRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const SharedYnImUserCheckMsgPtr message = mainRecord<SharedYnImUserCheckMsgPtr>(index);
    if (!message) return;
    const Bands b(option.rect);
    setHints(painter);
    paintIcon(painter, b.picture, friendRequestPixmap(), signedIn());
    painter->save();
    setFontPixelSize(painter, kNameFontPx);
    painter->setPen(kNameColour);
    drawElidedText(painter, b.name, painter->fontMetrics(), index.data(Qt::DisplayRole).toString(),
                   Qt::ElideRight, kTextFlagsLeftBottom);
    setFontPixelSize(painter, kSecondFontPx);
    painter->setPen(kSecondColour);
    const auto latest = message->latest;
    drawElidedText(painter, b.time, painter->fontMetrics(), timeOf(latest), Qt::ElideRight,
                   kTextFlagsRightBottom);
    const int pending = int(message->unseen.size());
    if (pending > 0) paintUnreadBadge(painter, b.badge, pending, 8);
    const QString sender = latest && latest->user ? userDisplayName(latest->user.get()) : QString();
    // The two-argument arg() fills both places in one pass, so a %2 in the sender's name is not
    // taken for a placeholder. The text keeps to the narrowed band even when no badge is drawn.
    drawElidedText(painter, b.narrowed, painter->fontMetrics(),
                   QStringLiteral("%1 %2").arg(sender, QStringLiteral("申请加我为好友")), Qt::ElideRight,
                   kTextFlagsLeftTop);
    painter->restore();
}

// What the second line and the badge show of a dialog.
struct SecondLine
{
    int unread = 0;
    std::shared_ptr<_YnImIoMessageItem> last;
    QString signature;

    // Copies the message's shared pointer rather than the address getLastMessage() returns, so the
    // message stays alive while it is drawn, even after the contact lock is released. A null
    // address means there is no message.
    static SecondLine of(_IYnDialog& dialog)
    {
        SecondLine line;
        line.unread = dialog.getUnreadCount();
        std::shared_ptr<_YnImIoMessageItem>* last = dialog.getLastMessage();
        line.last = last ? *last : nullptr;
        line.signature = QString::fromStdWString(dialog.getSignature());
        return line;
    }
};

// The second line and the badge, shared by troops and contacts.
void paintSecondLine(QPainter* painter, const Bands& b, const SecondLine& line, bool session)
{
    setFontPixelSize(painter, kSecondFontPx);
    painter->setPen(kSecondColour);
    if (line.unread > 0) paintUnreadBadge(painter, b.badge, line.unread, 8);
    if (session)
        drawElidedText(painter, b.time, painter->fontMetrics(), timeOf(line.last), Qt::ElideRight,
                       kTextFlagsRightBottom);
    // In the contact tree an unread message displaces the signature: with 3 unread the row shows
    // the badge and the preview in the narrowed band, with 0 the signature across the full band. A
    // session row shows the preview in either case.
    if (session || line.unread > 0) {
        drawElidedText(painter, b.narrowed, painter->fontMetrics(), preview(line.last), Qt::ElideRight,
                       kTextFlagsLeftTop);
    } else {
        drawElidedText(painter, b.second, painter->fontMetrics(), line.signature, Qt::ElideRight,
                       kTextFlagsLeftTop);
    }
}

void paintTroopDialog(QPainter* painter, const QStyleOptionViewItem& option, _IMTroop& troop, bool session)
{
    const bool vip = troop.liveCourse && troop.liveCourse->isVip();
    Bands b(option.rect);
    setHints(painter);
    paintContactAvatar(painter, b.picture, dialogView(troop), nullptr);
    painter->save();
    setFontPixelSize(painter, kNameFontPx);
    // The time's 58 pixels are kept free in the contact tree too, though only a session row fills
    // them. In a row 300 wide the name ends at x 241, or at 216 with the icon's 25 pixels taken
    // off.
    b.name.setRight(b.name.right() - 58 - (vip ? 25 : 0));
    painter->setPen(kNameColour);
    const QString name = QString::fromStdWString(troop.getName());
    drawElidedText(painter, b.name, painter->fontMetrics(), name, Qt::ElideRight, kTextFlagsLeftBottom);
    if (vip) {
        int w = painter->fontMetrics().horizontalAdvance(name);
        // A name wider than its band is elided, so the icon has to follow the band and not the
        // full text. With the band at x 73 to 216, 144 wide, w becomes 140 and the icon starts at
        // 73 + 140 + 6 = 219.
        if (b.name.width() < w) w = b.name.width() - 4;
        vipIcon().paint(painter, QRect(b.name.left() + w + 6, b.name.top() + 8, 25, 16), Qt::AlignCenter,
                        signInMode(), QIcon::Off);
    }
    paintSecondLine(painter, b, SecondLine::of(troop), session);
    painter->restore();
}

// What a contact row shows, copied out of the shared contact: the IM
// channel's thread merges list replies into it under the contact lock.
struct ContactRow
{
    YnDialogView view;
    // Copied from the contact's ident: 1 draws no grade and does not fit the name band to the
    // text, 2 and 3 have a picture.
    int grade = 0;
    bool refused = false;
    bool vip = false;
    QString name;
    SecondLine line;
};

// Reads everything in a single call under the lock, so a row does not mix states from before and
// after a merge, and the drawing then runs without the lock.
ContactRow contactRow(_YnUserContact& contact)
{
    ContactRow row;
    ynIm()->withContactFields([&] {
        row.view = dialogView(contact);
        row.grade = contact.ident;
        row.refused = contact.isRefuse();
        row.vip = contact.isVip(false);
        row.name = QString::fromStdWString(contact.getShowName());
        row.line = SecondLine::of(contact);
    });
    return row;
}

void paintContactDialog(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                        _YnUserContact& contact, bool session)
{
    const ContactRow row = contactRow(contact);
    Bands b(option.rect);
    setHints(painter);
    paintContactAvatar(painter, b.picture, row.view, nullptr);
    painter->save();
    setFontPixelSize(painter, kNameFontPx);
    const QFontMetrics fm = painter->fontMetrics();
    if (row.grade == 1) {
        if (session) b.name.setRight(b.name.right() - 58);
    } else {
        // Outside grade 1 the name band shrinks to the text, so the grade picture sits right
        // behind it. In a session row 300 wide the limit is 221: a text 100 wide gets a band of
        // 106 and the picture at x 184, while one 200 wide is cut at 221 and has the picture at
        // 227.
        const int limit = option.rect.right() - (session ? 78 : 38);
        const int bw = fm.boundingRect(index.data(Qt::DisplayRole).toString()).width();
        if (b.name.left() + bw > limit)
            b.name.setRight(limit);
        else
            b.name.setWidth(bw + 6);
        const QRect gradeRect(b.name.right() + 6, b.name.top() + 6, 20, 18);
        // Other grades get no picture, though their name band has been fitted in the same way.
        const char* picture = row.grade == 2   ? ":/resources/images/ident/excellent_student.png"
                              : row.grade == 3 ? ":/resources/images/ident/good_student.png"
                                               : nullptr;
        if (picture) painter->drawPixmap(gradeRect, CYnHashImage::pixmap(QString::fromLatin1(picture)));
    }
    painter->setPen(row.refused ? kRefusedColour : kNameColour);
    drawElidedText(painter, b.name, fm, row.name, Qt::ElideRight, kTextFlagsLeftBottom);
    if (row.vip) {
        const int w = fm.horizontalAdvance(row.name);
        vipIcon().paint(painter, QRect(b.name.left() + w + 6, b.name.top() + 8, 25, 16), Qt::AlignCenter,
                        signInMode(), QIcon::Off);
    }
    paintSecondLine(painter, b, row.line, session);
    painter->restore();
}

}  // namespace

void paintDialogRow(const QObject*, QPainter* painter, const QStyleOptionViewItem& option,
                    const QModelIndex& index)
{
    const int kind = index.data(eMainRoleKind).toInt();
    if (kind == eMainKindCheck) {
        paintCheckRow(painter, option, index);
        return;
    }
    if (kind != eMainKindDialog) return;
    // Holds the dialog for the whole call, because the painters below take it by bare reference.
    const SharedIYnDialogPtr dialog = mainRecord<SharedIYnDialogPtr>(index);
    if (!dialog) return;
    // Comes from the row and not from the dialog, so the same dialog can be drawn in session form
    // in one list and with its signature in another.
    const bool session = index.data(eMainRoleGroupId).toInt() == kMainSessionGroupId;
    if (dialog->isTroop()) {
        if (auto* troop = dynamic_cast<_IMTroop*>(dialog.get()))
            paintTroopDialog(painter, option, *troop, session);
    } else if (dialog->isUser()) {
        if (auto* contact = dynamic_cast<_YnUserContact*>(dialog.get()))
            paintContactDialog(painter, option, index, *contact, session);
    }
}

/*
 * Stores live-room users on standard items and paints the rows that show them. Records go in
 * through CYnLiveUserItem or setUserItemData and come back out through liveUserOf, so the painters
 * work with either kind of item. Sort key and role id are stored beside the record as copies and
 * do not follow later changes in it. The member and search painters share one helper for the
 * status icon and the role badge; the badge is a real label placed on the view, while the rest is
 * drawn.
 */
#include "YnLiveMemberItem.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QPainter>
#include <QStandardItem>
#include <QStyledItemDelegate>

#include "YnAvatarPaint.h"
#include "YnDbPeers.h"
#include "YnHashImage.h"
#include "YnLiveRecords.h"
#include "YnUiUtils.h"

namespace YnLiveColors {
const QColor nameNormal(87, 94, 101);
const QColor nameVip(241, 34, 14);
const QColor searchHighlight(236, 105, 65);
const QColor deskName(132, 142, 153);
const QColor rowHover(227, 238, 245);
}  // namespace YnLiveColors

namespace {

const char kBadgeStyle[] = "QLabel{border:none;width:16px;height:16px;}";

struct Badge
{
    QString tip;
    QString picture;
};

// An empty picture means that the user has no badge, and callers test for that.
Badge badgeOf(const _YnUserLive& user)
{
    if (isLiveAdmin(user))
        return {QString::fromWCharArray(L"管理员"), ":/resources/images/live/room/admin.png"};
    if (isLiveAssistant(user))
        return {QString::fromWCharArray(L"助教"), ":/resources/images/live/room/assistant.png"};
    return {};
}

// Works only for a delegate created with its view as parent; otherwise the result is null and no
// badge is shown.
QAbstractItemView* viewOf(const QStyledItemDelegate* delegate)
{
    return qobject_cast<QAbstractItemView*>(delegate->parent());
}

// Status icon and badge label of a user row (member tree and search list).
// The member tree sets the badge picture once; the search list follows a
// change of role on every paint (`refreshBadge`).
void paintBadgeAndStatus(const QStyledItemDelegate* delegate, QPainter* painter,
                         const QStyleOptionViewItem& option, const QModelIndex& index,
                         const _YnUserLive& user, bool refreshBadge)
{
    const QRect row = option.rect;
    const Badge badge = badgeOf(user);
    const bool hasBadge = !badge.picture.isEmpty();
    // Without a badge the status icon takes the badge's place. In a row whose right edge is 299,
    // the badge starts at 271 and the status icon at 247, or at 271 when it is alone.
    const QRect status(row.right() - (hasBadge ? 52 : 28), row.top(), 16, row.height());
    const QString statusPath = liveStatusIconPath(user);
    if (!statusPath.isEmpty()) CYnHashImage::icon(statusPath).paint(painter, status, Qt::AlignCenter);
    if (!hasBadge) return;
    QAbstractItemView* view = viewOf(delegate);
    if (!view) return;
    // The label is looked up before one is made, so repeated paints reuse it. setIndexWidget hands
    // it to the view, which deletes it with the index.
    auto* label = qobject_cast<QLabel*>(view->indexWidget(index));
    const bool created = !label;
    if (created) {
        label = new QLabel(view);
        label->setStyleSheet(kBadgeStyle);
        view->setIndexWidget(index, label);
    }
    // The view gives an index widget the item's rectangle, so the label is moved back to the
    // badge's place on each paint.
    label->move(row.right() - 28, row.top());
    if (created || refreshBadge) {
        label->setPixmap(CYnHashImage::pixmap(badge.picture));
        label->setToolTip(badge.tip);
    }
}

}  // namespace

void registerLiveUserMetaType()
{
    // The static makes the registration run once, however many items are built.
    static const int id = qRegisterMetaType<SharedYnUserLivePtr>("SharedYnUserLivePtr");
    (void)id;
}

bool isLiveAdmin(const _YnUserLive& user)
{
    // The key is compared as a whole and not as bits: a key of 1536 would be neither admin nor
    // assistant.
    return user.sortKey == 1024;
}
bool isLiveAssistant(const _YnUserLive& user)
{
    return user.sortKey == 512;
}

QString liveUserDisplayName(const SharedYnUserLivePtr& user)
{
    if (!user) return QString();
    // The nickname is used only when the name is empty.
    return QString::fromStdWString(user->name.empty() ? user->nickname : user->name);
}

SharedYnUserLivePtr liveUserOf(const QModelIndex& index)
{
    // An invalid index, or an item without a record, gives a null pointer, so callers must test
    // the result.
    return index.data(UserRecordRole).value<SharedYnUserLivePtr>();
}

void setUserItemData(QStandardItem* item, const SharedYnUserLivePtr& user)
{
    if (!item) return;
    registerLiveUserMetaType();
    item->setData(QVariant::fromValue(user), UserRecordRole);
    // A null user writes zeros and an empty record, so a reused item keeps nothing of its former
    // user.
    item->setData(user ? user->sortKey : 0, SortKeyRole);
    item->setData(user ? user->roleId : 0, RoleIdRole);
    item->setData(0, KindRole);
}

// The display text is not set here; the creator of the item has to do it.
CYnLiveUserItem::CYnLiveUserItem(const SharedYnUserLivePtr& user)
    : m_user(user), m_sortKey(user ? user->sortKey : 0), m_roleId(user ? user->roleId : 0)
{
    registerLiveUserMetaType();
}

// Four roles are answered from fields, and the base class handles the rest, such as text. Both
// this and setData must know the same roles, or a value would be written to one place and read
// from another.
QVariant CYnLiveUserItem::data(int role) const
{
    switch (role) {
        case UserRecordRole:
            return QVariant::fromValue(m_user);
        case SortKeyRole:
            return m_sortKey;
        case RoleIdRole:
            return m_roleId;
        case KindRole:
            return m_kind;
        default:
            return QStandardItem::data(role);
    }
}

void CYnLiveUserItem::setData(const QVariant& value, int role)
{
    switch (role) {
        case UserRecordRole:
            // Replacing the record leaves the sort key and role id as they were; setUserItemData
            // writes them together.
            m_user = value.value<SharedYnUserLivePtr>();
            break;
        case SortKeyRole:
            m_sortKey = value.toInt();
            break;
        case RoleIdRole:
            m_roleId = value.toInt();
            break;
        case KindRole:
            m_kind = value.toInt();
            break;
        default:
            QStandardItem::setData(value, role);
            // The base class reports its own changes, so this path returns early. The field roles
            // need the call below, or the model would not tell its views to sort and repaint.
            return;
    }
    emitDataChanged();
}

void setListItemData(QStandardItem* item, int kind, int sortKey, const QString& text)
{
    if (!item) return;
    item->setData(kind, KindRole);
    item->setData(sortKey, SortKeyRole);
    // The item carries a plain pointer to itself, so that code holding only an index can reach it.
    // The pointer is valid only as long as the item lives.
    item->setData(QVariant::fromValue(item), SelfItemRole);
    item->setText(text);
}

void setDeskItemSortKey(QStandardItem* item, const SharedYnUserLivePtr& user)
{
    if (!item) return;
    const _YnUserControl* control = user ? user->userControl.get() : nullptr;
    int key = 0;
    // Speaking outranks a raised hand: a user with both gets 2, not 1.
    if (control && control->speaking)
        key = 2;
    else if (control && control->handsUp)
        key = 1;
    item->setData(key, SortKeyRole);
    // The plain name is restored only for a user who neither speaks nor has a hand up; for keys 1
    // and 2 the text is left alone. A null user gets key 0 and an empty text.
    if (key == 0) item->setText(liveUserDisplayName(user));
}

// Only one icon fits, so the first state that holds wins: a forbidden user with a raised hand
// shows the disabled icon. An empty path means no icon.
QString liveStatusIconPath(const _YnUserLive& user)
{
    const _YnUserControl* c = user.userControl.get();
    if (!c) return QString();
    if (c->liveControl) return QStringLiteral(":/resources/images/live/status_live.png");
    if (c->forbid) return QStringLiteral(":/resources/images/live/status_disabled.png");
    if (c->speaking) return QStringLiteral(":/resources/images/live/status_mic_talk.png");
    if (c->handsUp) return QStringLiteral(":/resources/images/live/status_handsup.png");
    return QString();
}

void paintMemberItem(const QStyledItemDelegate* delegate, QPainter* painter,
                     const QStyleOptionViewItem& option, const QModelIndex& index)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const SharedYnUserLivePtr user = liveUserOf(index);
    const QRect row = option.rect;
    // The left edge is fixed at 16 and not taken from the row, so the indentation of a tree does
    // not shift the icon.
    const QRect icon(16, row.top() + 6, 18, 18);
    if (user) {
        const QPixmap role = liveRoleIcon(static_cast<unsigned>(user->roleId));
        if (!role.isNull()) painter->drawPixmap(icon, role);
    }
    // The 60 pixels keep the name clear of the status icon and the badge. With the row's right
    // edge at 299 the name starts at 33 + 8 = 41, is 198 wide and ends at 238, before the status
    // icon at 247.
    const QRect name(icon.right() + 8, row.top(), row.right() - 60 - (icon.right() + 8), row.height());
    painter->setPen(user && user->isVip(true) ? YnLiveColors::nameVip : YnLiveColors::nameNormal);
    // The font is set before fontMetrics() is read below, so the name is shortened by the font it
    // is drawn in.
    painter->setFont(option.font);
    drawElidedText(painter, name, painter->fontMetrics(), index.data(Qt::DisplayRole).toString(),
                   Qt::ElideRight, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
    if (user) paintBadgeAndStatus(delegate, painter, option, index, *user, false);
    painter->restore();
}

void paintGroupHeader(const QStyledItemDelegate*, QPainter* painter, const QStyleOptionViewItem& option,
                      const QModelIndex& index)
{
    const QRect row = option.rect;
    const QString title = index.data(Qt::DisplayRole).toString();
    const QPixmap line = CYnHashImage::pixmap(":/resources/images/tools/line.png");
    const int middle = row.top() + row.height() / 2;
    // Without a title the rule starts at the left margin and runs the full width. With a title 60
    // pixels wide in a row from 0 to 299, the text ends at 79 and the rule covers 87 to 288.
    int ruleLeft = row.left() + 10;
    if (!title.isEmpty()) {
        const QFontMetrics fm = painter->fontMetrics();
        const QRect text(row.left() + 10, row.top(), fm.horizontalAdvance(title) + 10, row.height());
        drawElidedTextMiddle(painter, text, fm, title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
        ruleLeft = text.right() + 8;
    }
    const QRect rule(ruleLeft, middle, row.right() - 10 - ruleLeft, 1);
    // A long title can leave no room, and the rule is then left out.
    if (rule.width() > 0) painter->drawPixmap(rule, line);
}

void paintSearchItem(const QStyledItemDelegate* delegate, QPainter* painter,
                     const QStyleOptionViewItem& option, const QModelIndex& index, const QString& pattern)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const SharedYnUserLivePtr user = liveUserOf(index);
    const QRect row = option.rect;
    const QRect avatar(16, row.top() + 6, 18, 18);
    const QString avatarPath =
        user && user->avatar ? QString::fromStdWString(user->avatar->localPath) : QString();
    paintAvatarPixmap(painter, avatar, avatarPath, nullptr, false);
    const QRect name(avatar.right() + 8, row.top(), row.right() - 60 - (avatar.right() + 8), row.height());
    QColor normal = YnLiveColors::nameNormal;
    // Unlike in the member tree, the VIP colour here also needs the client to be online.
    if (user && user->isVip(true) && isClientOnline()) normal = YnLiveColors::nameVip;
    painter->setFont(option.font);
    // The text is shortened before the highlighting, so a match in the part cut off is not marked.
    const QString shown = painter->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(),
                                                            Qt::ElideRight, name.width(), Qt::TextSingleLine);
    paintHighlightedText(painter, name, shown, pattern, normal, YnLiveColors::searchHighlight);
    // True sets the badge's picture and tooltip again on each paint, so a reused row follows a
    // change between the two badge roles.
    if (user) paintBadgeAndStatus(delegate, painter, option, index, *user, true);
    painter->restore();
}

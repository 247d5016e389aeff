#pragma once
// The shared vocabulary of the live room's people lists (member tree, search
// list, desk strip, VIP views): the item data roles, the fillers that turn a
// room user into a row and the painters their delegates call.
#include <QColor>
#include <QMetaType>
#include <QStandardItem>
#include <QString>
#include <memory>

#include "YnItemMetaTypes.h"
#include "YnPeerRecords.h"

class QModelIndex;
class QPainter;
class QStyleOptionViewItem;
class QStyledItemDelegate;

enum YnLiveItemRole {
    KindRole = Qt::UserRole + 1,
    RoleIdRole = Qt::UserRole + 5,
    UserRecordRole = Qt::UserRole + 6,
    SortKeyRole = Qt::UserRole + 8,
    SelfItemRole = Qt::UserRole + 9,
};

Q_DECLARE_METATYPE(SharedYnUserLivePtr)

// Registers "SharedYnUserLivePtr" (idempotent).
void registerLiveUserMetaType();

// Role-weight tests of the painters.
bool isLiveAdmin(const _YnUserLive& user);
bool isLiveAssistant(const _YnUserLive& user);

// Name, else nick name; "" for an empty pointer.
QString liveUserDisplayName(const SharedYnUserLivePtr& user);
// The row's user, empty when the row has none.
SharedYnUserLivePtr liveUserOf(const QModelIndex& index);

void setUserItemData(QStandardItem* item, const SharedYnUserLivePtr& user);

// A user row of the member tree or the search list, which make thousands:
// it keeps what setUserItemData sets as plain fields and answers those roles
// itself, so a new row needs no table of values. Setting a role later
// works as on any item.
class CYnLiveUserItem : public QStandardItem
{
public:
    explicit CYnLiveUserItem(const SharedYnUserLivePtr& user);
    QVariant data(int role) const override;
    void setData(const QVariant& value, int role) override;

private:
    SharedYnUserLivePtr m_user;
    int m_sortKey = 0;
    int m_roleId = 0;
    int m_kind = 0;
};
void setListItemData(QStandardItem* item, int kind, int sortKey, const QString& text);
void setDeskItemSortKey(QStandardItem* item, const SharedYnUserLivePtr& user);

// Colours of the painters.
namespace YnLiveColors {
extern const QColor nameNormal;
extern const QColor nameVip;
extern const QColor searchHighlight;
extern const QColor deskName;
extern const QColor rowHover;
}  // namespace YnLiveColors

// Picture of a user's status: live control, forbidden, speaking, hand up
// (first match); "" for none.
QString liveStatusIconPath(const _YnUserLive& user);

void paintMemberItem(const QStyledItemDelegate* delegate, QPainter* painter,
                     const QStyleOptionViewItem& option, const QModelIndex& index);
void paintGroupHeader(const QStyledItemDelegate* delegate, QPainter* painter,
                      const QStyleOptionViewItem& option, const QModelIndex& index);
// `pattern` is the search list's current filter text.
void paintSearchItem(const QStyledItemDelegate* delegate, QPainter* painter,
                     const QStyleOptionViewItem& option, const QModelIndex& index, const QString& pattern);

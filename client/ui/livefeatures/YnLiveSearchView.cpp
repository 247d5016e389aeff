/*
 * Lists the users whose names contain the search text, and none while that text is empty. Users go
 * into a source model and are indexed by id in m_users; a proxy filters them by name, and the
 * delegate paints what passes. The search text is stored only as the proxy's filter pattern, which
 * the delegate reads back through searchText(). m_users and the model must change together, since
 * the map holds plain pointers to items the model owns.
 */
#include "YnLiveSearchView.h"

#include <QLabel>
#include <QPainter>
#include <QRegExp>
#include <QStandardItemModel>
#include <QToolTip>

#include "YnLiveMemberItem.h"

CYnLiveSearchSortFilterProxyModel::CYnLiveSearchSortFilterProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    // Rows keep the order they were added in.
    setDynamicSortFilter(false);
}

bool CYnLiveSearchSortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QRegExp expression = filterRegExp();
    // An empty pattern would match every name, so it is turned into "no rows" explicitly.
    if (expression.pattern().isEmpty()) return false;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return index.data(Qt::DisplayRole).toString().contains(expression);
}

CYnLiveSearchDelegate::CYnLiveSearchDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void CYnLiveSearchDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    // The view passes itself as parent when it creates the delegate. With another parent the cast
    // gives null, and items are painted with an empty search text.
    auto* view = qobject_cast<CYnLiveSearchView*>(parent());
    if (view && !view->isPaintEnabled()) return;
    // The highlight is filled first so that the item's content is drawn over it.
    if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))
        painter->fillRect(option.rect, YnLiveColors::rowHover);
    paintSearchItem(this, painter, option, index, view ? view->searchText() : QString());
}

QSize CYnLiveSearchDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), 30);
}

CYnLiveSearchView::CYnLiveSearchView(QLabel* noResultLabel, QWidget* parent)
    : CYnControlListView(parent), m_noResult(noResultLabel)
{
    registerLiveUserMetaType();
    m_model = new QStandardItemModel(this);
    setItemDelegate(new CYnLiveSearchDelegate(this));
    m_proxy = new CYnLiveSearchSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    setModel(m_proxy);
    // The panel's settings of the list.
    setContextMenuPolicy(Qt::CustomContextMenu);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setProperty("showDropIndicator", false);
    setMouseTracking(true);
}

void CYnLiveSearchView::addUsers(const std::vector<SharedYnUserLivePtr>& users)
{
    setPaintEnabled(false);
    QList<QStandardItem*> rows;
    for (const SharedYnUserLivePtr& user : users) {
        // The id enters m_users within this loop, so a user who appears twice in one batch is
        // added once, just like one already listed from an earlier call.
        if (!user || m_users.count(user->id)) continue;
        auto* item = new CYnLiveUserItem(user);
        // The text must be set before the row is inserted, because the proxy filters on the
        // display text at insertion.
        item->setText(liveUserDisplayName(user));
        m_users[user->id] = item;
        rows.append(item);
    }
    // One insertion for the whole batch: the proxy filters it once.
    if (!rows.isEmpty()) m_model->invisibleRootItem()->appendRows(rows);
    setPaintEnabled(true);
}

void CYnLiveSearchView::removeUsers(const std::vector<int>& userIds)
{
    setPaintEnabled(false);
    for (int id : userIds) {
        auto found = m_users.find(id);
        if (found == m_users.end()) continue;
        // The row is asked from the item at this moment, since each earlier removal shifts the
        // rows below it. Removing the row deletes the item, so the map entry is erased straight
        // after and its pointer is not used again.
        m_model->removeRow(found->second->row());
        m_users.erase(found);
    }
    setPaintEnabled(true);
}

void CYnLiveSearchView::clearUsers()
{
    // Emptied along with the model, whose clear() deletes the items these pointers refer to.
    m_users.clear();
    m_model->clear();
}

int CYnLiveSearchView::setSearchText(const QString& text)
{
    // FixedString takes the typed text literally: "a.b" finds names containing exactly "a.b" in
    // either case, not "axb". The filter is applied at once, so the row count returned is the
    // number of matches.
    m_proxy->setFilterRegExp(QRegExp(text, Qt::CaseInsensitive, QRegExp::FixedString));
    return m_proxy->rowCount();
}

QString CYnLiveSearchView::searchText() const
{
    return m_proxy->filterRegExp().pattern();
}

void CYnLiveSearchView::showItemToolTip(QPoint globalPos, QModelIndex index)
{
    // Items whose KindRole value is not 0 get no tip.
    if (index.data(KindRole).toInt() != 0) return;
    // Tool tips may interpret their text as rich text, so the name is escaped to keep a "<" in it
    // from being read as markup.
    QToolTip::showText(globalPos, index.data(Qt::DisplayRole).toString().toHtmlEscaped(), this);
}

/*
 * Shows the users of a live room as a tree of group headers with user rows beneath them. A short
 * change that finds the queue empty is applied at once; a long list of arrivals is cut into
 * batches, and whatever comes while entries wait lines up behind them, so changes keep their
 * order. The timer then applies one entry per tick. The apply steps edit the source model together
 * with two maps of plain pointers to items the model owns, so a row and its map entry must go
 * together. The role mode picks group and text, and the proxy sorts by key.
 */
#include "YnLiveMemberView.h"

#include <QHeaderView>
#include <QPainter>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cstddef>

#include "YnCurrentUser.h"
#include "YnLiveMemberItem.h"
#include "YnUserRole.h"

// --- proxy and delegate -------------------------------------------------------

CYnLiveMemberSortFilterProxyModel::CYnLiveMemberSortFilterProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    // The comparison reads the sort key; naming it as the sort role makes a
    // changed key (a user who got a new role) move the row at once.
    setSortRole(SortKeyRole);
    setDynamicSortFilter(true);
}

// Rows with equal keys answer false both ways, so a full sort, which is stable, leaves them in
// source order. A row without a key counts as 0.
bool CYnLiveMemberSortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    return left.data(SortKeyRole).toInt() < right.data(SortKeyRole).toInt();
}

CYnLiveMemberDelegate::CYnLiveMemberDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void CYnLiveMemberDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    // While a batch is being applied the tree has painting switched off and rows draw nothing;
    // finishBatch() repaints them afterwards. If the parent is no such tree the cast gives null
    // and rows are drawn regardless.
    auto* view = qobject_cast<CYnControlTreeView*>(parent());
    if (view && !view->isPaintEnabled()) return;
    const int kind = index.data(KindRole).toInt();
    if (kind == CYnLiveMemberView::eGroupAll) return;
    if (kind != 0) {
        paintGroupHeader(this, painter, option, index);
        return;
    }
    if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))
        painter->fillRect(option.rect, YnLiveColors::rowHover);
    paintMemberItem(this, painter, option, index);
}

// Height is what hides a header. A kind 5 header without children gets 0 and grows to 30 once it
// has rows; kind 2 is a 10 pixel gap, kind 3 takes no room, and a user row (kind 0) gets 30.
QSize CYnLiveMemberDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int kind = index.data(KindRole).toInt();
    int height = 30;
    if (kind == CYnLiveMemberView::eGroupLeng) {
        height = 10;
    } else if (kind == CYnLiveMemberView::eGroupAll) {
        height = 0;
    } else if (kind != 0) {
        // The item travels in a role because the view's index belongs to the proxy, which the
        // source model's itemFromIndex() would not accept. A missing value converts to null and
        // yields height 0.
        auto* header = index.data(SelfItemRole).value<QStandardItem*>();
        height = header && header->hasChildren() ? 30 : 0;
    }
    return QSize(option.rect.width(), height);
}

// --- the view -----------------------------------------------------------------

CYnLiveMemberView::CYnLiveMemberView(QWidget* parent) : CYnControlTreeView(parent, false, false)
{
    registerLiveUserMetaType();
    m_model = new QStandardItemModel(this);
    m_proxy = new CYnLiveMemberSortFilterProxyModel(this);
    // The view must be the parent: paint() casts parent() back to the tree to ask whether painting
    // is enabled.
    setItemDelegate(new CYnLiveMemberDelegate(this));
    m_proxy->sort(0);
    m_proxy->setSourceModel(m_model);
    setModel(m_proxy);
    // The panel's settings of the tree; sorting enabled applies the header's
    // initial order, descending, which the grouping relies on.
    setContextMenuPolicy(Qt::CustomContextMenu);
    header()->setVisible(false);
    setHeaderHidden(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setProperty("showDropIndicator", false);
    setIndentation(0);
    setRootIsDecorated(false);
    setSortingEnabled(true);
    setExpandsOnDoubleClick(false);
    setAnimated(false);
    setMouseTracking(true);

    // Left stopped here; addUsers() and enqueue() start it when something has to wait.
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(kRefreshMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &CYnLiveMemberView::onRefreshTimer);
    setPaintEnabled(true);
}

CYnLiveMemberView::~CYnLiveMemberView()
{
    m_refreshTimer->stop();
}

int CYnLiveMemberView::modeOfRoleBits(int bits)
{
    // Either of these two bits raises the result by 3: 0x40 alone gives 1 and with 0x200 gives 4,
    // 0x80 alone gives 2 and with 0x400 gives 5. Since 0x40 is tested first, 0x40 | 0x100 gives 1,
    // not 2.
    if (bits & (0x400 | 0x200)) {
        if (bits & 0x40) return 4;
        if (bits & (0x100 | 0x80)) return 5;
        return 3;
    }
    if (bits & 0x40) return 1;
    if (bits & (0x100 | 0x80)) return 2;
    return 0;
}

// Stores the mode without touching the tree. It takes effect in the group and text of users added
// afterwards and in the text of users updated afterwards, so set it before filling the view.
void CYnLiveMemberView::setRoleMode(int ownRoleBits)
{
    m_mode = modeOfRoleBits(ownRoleBits);
}

// The order of the tests decides when several hold. In mode 4 a user with leng set goes to kind 2
// even if lid equals me, and one whose lid and iid both equal me goes to kind 6, not 5.
int CYnLiveMemberView::groupOf(int mode, const _YnUserLive& u, int me)
{
    switch (mode) {
        case 1:
            if (u.lid == me) return eGroupMyMembers;
            if (u.iid == me) return eGroupMine;
            return eGroupOthers;
        case 2:
            return u.iid == me ? eGroupMine : eGroupOthers;
        case 3:
            return u.leng ? eGroupLeng : eGroupAll;
        case 4:
            if (u.leng) return eGroupLeng;
            if (u.lid == me) return eGroupMyMembers;
            if (u.iid == me) return eGroupMine;
            return eGroupOthers;
        case 5:
            if (u.leng) return eGroupLeng;
            return u.iid == me ? eGroupMine : eGroupOthers;
        default:
            return eGroupAll;
    }
}

QString CYnLiveMemberView::textOf(int mode, const SharedYnUserLivePtr& user, int me)
{
    const QString name = liveUserDisplayName(user);
    if (!user) return name;
    // For a name "Ann" and an iname "Bob" this gives "Ann ∈ Bob"; with an empty iname it is just
    // the name. Only modes 3 to 5 use it.
    const QString suffixed = user->iname.empty() ? name
                                                 : name + QString::fromWCharArray(L" \u2208 ") +
                                                       QString::fromStdWString(user->iname);
    const bool own = user->id == me;
    switch (mode) {
        case 3:
            return own ? name : suffixed;
        case 4:
            if (own) return name;
            // Tested before iid, as in groupOf(): a user with both ids equal to me sits in the
            // kind 6 group and keeps the suffix there.
            if (user->lid == me) return suffixed;
            if (user->iid == me) return name;
            return suffixed;
        case 5:
            if (own || user->iid == me) return name;
            return suffixed;
        default:
            return name;
    }
}

QString CYnLiveMemberView::groupTitle(int kind)
{
    switch (kind) {
        case eGroupOthers:
            return tr("Other Students");
        case eGroupMine:
            return tr("My Students");
        case eGroupMyMembers:
            return tr("My Group Members");
        // Kinds 2 and 3 carry no title: the first is only a thin gap and the second is never
        // painted.
        default:
            return QString();
    }
}

void CYnLiveMemberView::addUsers(const std::vector<SharedYnUserLivePtr>& users)
{
    if (users.size() > static_cast<size_t>(kBatchSize)) {
        // 1000 users become batches of 400, 400 and 200, applied about one, two and three seconds
        // later if nothing else is waiting. Exactly 400 users do not come here and stay a single
        // change.
        for (size_t at = 0; at < users.size(); at += kBatchSize) {
            auto change = std::make_unique<Change>();
            change->kind = eChangeAdd;
            const size_t end = std::min(users.size(), at + kBatchSize);
            change->users.assign(users.begin() + static_cast<std::ptrdiff_t>(at),
                                 users.begin() + static_cast<std::ptrdiff_t>(end));
            mycpp::myAutoLock guard(m_queueLock);
            m_queue.push_back(std::move(change));
        }
        m_refreshTimer->start();
        return;
    }
    auto change = std::make_unique<Change>();
    change->kind = eChangeAdd;
    change->users = users;
    enqueue(std::move(change));
}

void CYnLiveMemberView::updateUsers(const std::vector<SharedYnUserLivePtr>& users)
{
    auto change = std::make_unique<Change>();
    change->kind = eChangeUpdate;
    change->users = users;
    enqueue(std::move(change));
}

void CYnLiveMemberView::removeUsers(const std::vector<int>& userIds)
{
    auto change = std::make_unique<Change>();
    change->kind = eChangeRemove;
    change->ids = userIds;
    enqueue(std::move(change));
}

// The change is moved into the queue only when entries already wait, so in the other case it is
// still owned here and can be applied directly. Applying it past waiting entries would break the
// order: a removal could run before the arrival of the same user and find nothing to remove.
void CYnLiveMemberView::enqueue(std::unique_ptr<Change> change)
{
    bool empty;
    {
        mycpp::myAutoLock guard(m_queueLock);
        empty = m_queue.empty();
        if (!empty) m_queue.push_back(std::move(change));
    }
    if (empty) {
        m_refreshTimer->stop();
        apply(*change);
        return;
    }
    // A queued update or removal postpones the next tick; an arrival waits
    // on the timer that already runs.
    if (m_queue.back()->kind != eChangeAdd) m_refreshTimer->start();
}

// Counts queued batches, not users: 1000 arrivals put into an empty queue count as 3.
int CYnLiveMemberView::pendingChanges() const
{
    mycpp::myAutoLock guard(m_queueLock);
    return static_cast<int>(m_queue.size());
}

void CYnLiveMemberView::onRefreshTimer()
{
    // The entry is taken out under the lock but applied after its release, so slots of
    // signalMemberCount do not run while the queue is locked. An empty queue leaves the timer
    // running until a direct change or clearUsers() stops it.
    std::unique_ptr<Change> change;
    {
        mycpp::myAutoLock guard(m_queueLock);
        if (m_queue.empty()) return;
        change = std::move(m_queue.front());
        m_queue.pop_front();
    }
    apply(*change);
}

void CYnLiveMemberView::apply(const Change& change)
{
    switch (change.kind) {
        case eChangeRemove:
            applyRemove(change.ids);
            break;
        case eChangeAdd:
            applyAdd(change.users);
            break;
        case eChangeUpdate:
            applyUpdate(change.users);
            break;
        default:
            break;
    }
}

void CYnLiveMemberView::clearUsers()
{
    m_refreshTimer->stop();
    // The queue is swapped out under the lock and its changes are destroyed after the release.
    // Waiting arrivals have to be dropped too, or a later tick would refill the cleared tree.
    std::deque<std::unique_ptr<Change>> dropped;
    {
        mycpp::myAutoLock guard(m_queueLock);
        dropped.swap(m_queue);
    }
    dropped.clear();
    // Both maps are emptied before the model deletes the items they point to.
    m_users.clear();
    m_groups.clear();
    m_model->clear();
    Q_EMIT signalMemberCount(0);
}

void CYnLiveMemberView::applyAdd(const std::vector<SharedYnUserLivePtr>& users)
{
    setPaintEnabled(false);
    const int me = CYnCurrentUser::instance().userId();
    // The rows of each group go in with one insertion: the proxy places them
    // in one pass, and the tree lays itself out once.
    std::vector<std::pair<QStandardItem*, QList<QStandardItem*>>> rows;
    for (const SharedYnUserLivePtr& user : users) {
        // Each id has at most one row. As m_users is filled inside this loop, a second record with
        // the same id in one batch is skipped as well as one already in the tree.
        if (!user || m_users.count(user->id)) continue;
        const int kind = groupOf(m_mode, *user, me);
        QStandardItem* header = groupItem(kind, groupTitle(kind));
        auto at = std::find_if(rows.begin(), rows.end(), [header](const auto& r) { return r.first == header; });
        if (at == rows.end()) at = rows.insert(rows.end(), {header, QList<QStandardItem*>()});
        QStandardItem* item = makeUserRow(user, me);
        at->second.append(item);
        m_users.emplace(user->id, item);
    }
    // From here the model owns the new rows; until now only the lists and m_users held them.
    for (auto& group : rows) group.first->appendRows(group.second);
    finishBatch();
}

void CYnLiveMemberView::applyUpdate(const std::vector<SharedYnUserLivePtr>& users)
{
    setPaintEnabled(false);
    for (const SharedYnUserLivePtr& user : users) {
        if (!user) continue;
        auto found = m_users.find(user->id);
        // An update for a user without a row is ignored; it never adds one.
        if (found == m_users.end()) continue;
        setUserItemData(found->second, user);
        setUserText(found->second, user);
    }
    finishBatch();
}

void CYnLiveMemberView::applyRemove(const std::vector<int>& ids)
{
    setPaintEnabled(false);
    for (int id : ids) removeUser(id);
    finishBatch();
}

void CYnLiveMemberView::finishBatch()
{
    setPaintEnabled(true);
    viewport()->update();
    // The count goes out once per batch, even if the batch changed nothing.
    Q_EMIT signalMemberCount(static_cast<int>(m_users.size()));
}

QStandardItem* CYnLiveMemberView::groupItem(int kind, const QString& title)
{
    auto found = m_groups.find(kind);
    if (found != m_groups.end()) return found->second;
    auto* item = new QStandardItem;
    // The kind doubles as the sort key. With the descending order kind 6 stands on top, then 5, 4,
    // 3 and 2.
    setListItemData(item, kind, kind, title);
    m_model->invisibleRootItem()->appendRow(item);
    m_groups[kind] = item;
    expandAll();
    return item;
}

QStandardItem* CYnLiveMemberView::makeUserRow(const SharedYnUserLivePtr& user, int me) const
{
    auto* item = new CYnLiveUserItem(user);
    item->setText(textOf(m_mode, user, me));
    return item;
}

void CYnLiveMemberView::setUserText(QStandardItem* item, const SharedYnUserLivePtr& user)
{
    item->setText(textOf(m_mode, user, CYnCurrentUser::instance().userId()));
}

void CYnLiveMemberView::removeUser(int userId)
{
    auto found = m_users.find(userId);
    if (found == m_users.end()) return;
    QStandardItem* row = found->second;
    QStandardItem* header = row->parent();
    // The entry leaves the map first because removeRow() below deletes the item. A header that
    // loses its last row is taken out too, along with its map entry, so groupItem() builds a new
    // one for the next user of that kind.
    m_users.erase(found);
    if (!header) return;
    header->removeRow(row->row());
    if (header->hasChildren()) return;
    auto group = m_groups.find(header->data(KindRole).toInt());
    if (group != m_groups.end() && group->second == header) {
        m_groups.erase(group);
        m_model->invisibleRootItem()->removeRow(header->row());
    }
}

QStandardItem* CYnLiveMemberView::userItem(int userId) const
{
    auto found = m_users.find(userId);
    return found == m_users.end() ? nullptr : found->second;
}

QStandardItem* CYnLiveMemberView::groupHeader(int kind) const
{
    auto found = m_groups.find(kind);
    return found == m_groups.end() ? nullptr : found->second;
}

void CYnLiveMemberView::showItemToolTip(QPoint globalPos, QModelIndex index)
{
    const SharedYnUserLivePtr user = liveUserOf(index);
    if (!user) return;
    // Escaped because a tool tip shows text that looks like HTML as rich text.
    QToolTip::showText(globalPos, QString::fromStdWString(getUserRoleName(user->roleId)).toHtmlEscaped(),
                       this);
}

/*
 * Shows a ranking as a two-level tree: a users group of zero height with the rows below it, and a
 * tip group. Incoming users go into the source model at once or in queued batches, a proxy sorts
 * them by place, and the delegate creates the row widgets while painting. Items are owned by the
 * source model; the maps by id and kind only point to them and must be emptied together with it.
 * After inserts, wheel turns and resizes a short run of timer ticks reports whether the signed-in
 * user's row is in sight.
 */
#include "YnLiveVipMemberView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <algorithm>
#include <cstddef>

#include "YnCurrentUser.h"
#include "YnLiveMemberItem.h"
#include "YnLiveVipMember.h"

namespace {

// The index widget of the row, created (without a parent, sized to the row)
// when the row has none of the wanted class.
template <class W>
W* rowWidget(QAbstractItemView* view, const QModelIndex& index, const QRect& rect, bool* created = nullptr)
{
    // The cast also gives null when the row carries a widget of another class, as can happen when
    // sorting moves a user to a different row. setIndexWidget then replaces the old widget and
    // takes ownership of the new one.
    auto* widget = qobject_cast<W*>(view->indexWidget(index));
    if (created) *created = !widget;
    if (!widget) {
        widget = new W(view);
        widget->setFixedSize(rect.size());
        view->setIndexWidget(index, widget);
    }
    // Done on every paint, so the widget follows its row when the list scrolls.
    widget->move(rect.topLeft());
    return widget;
}

}  // namespace

CYnLiveVipMemberSortFilterProxyModel::CYnLiveVipMemberSortFilterProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setSortRole(SortKeyRole);
    setDynamicSortFilter(true);
}

// Inverted on purpose: the larger place counts as less. Comparing places 2 and 1 gives true, so
// ascending order would be 3, 2, 1 and the descending order in use gives 1, 2, 3.
bool CYnLiveVipMemberSortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    return left.data(SortKeyRole).toInt() > right.data(SortKeyRole).toInt();
}

CYnLiveVipMemberDelegate::CYnLiveVipMemberDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QSize CYnLiveVipMemberDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The kind is tested before the row number because group rows are numbered too. Five users
    // take 151 + 1 + 1 + 32 + 32 = 217 pixels, and the tip adds 85. Rows 1 and 2 keep one pixel so
    // that they are still painted and can hand their users to the card.
    const int kind = index.data(KindRole).toInt();
    int height = 32;
    if (kind == CYnLiveVipMemberView::eGroupUsers)
        height = 0;
    else if (kind == CYnLiveVipMemberView::eGroupTip)
        height = 85;
    else if (index.row() == 0)
        height = 151;
    else if (index.row() <= 2)
        height = 1;
    return QSize(option.rect.width(), height);
}

void CYnLiveVipMemberDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    // The delegate must have the tree view as its parent. While applyRanking has painting switched
    // off, no row widgets are made.
    auto* view = qobject_cast<CYnControlTreeView*>(parent());
    if (!view || !view->isPaintEnabled()) return;
    const int kind = index.data(KindRole).toInt();
    if (kind == CYnLiveVipMemberView::eGroupUsers) return;
    if (kind == CYnLiveVipMemberView::eGroupTip) {
        bool created = false;
        auto* tip = rowWidget<CYnLiveVipMemberTip>(view, index, option.rect, &created);
        // Connected only on creation; doing it at each paint would open the page several times per
        // click.
        if (created)
            QObject::connect(tip->tipButton, &QPushButton::clicked, tip, [] { openVipExplanation(); });
        return;
    }
    const SharedYnUserLivePtr user = liveUserOf(index);
    if (!user) return;
    // The card sits on the first row and shows the first three rows, whatever
    // their ranks: a ranking without a first place hides nobody.
    const int row = index.row();
    if (row == 0) {
        rowWidget<CYnLiveVipBigMember>(view, index, option.rect)->setMember(0, user);
    } else if (row <= 2) {
        // These rows draw nothing themselves and pass their user to the card on row 0. If that
        // card does not exist yet, nothing happens until a later paint.
        const QModelIndex first = index.sibling(0, 0);
        if (auto* card = qobject_cast<CYnLiveVipBigMember*>(view->indexWidget(first)))
            card->setMember(row, user);
    } else {
        // Rows 3, 5, 7 and so on get the stripe; the selection or hover colour is painted over it.
        if (row % 2 == 1) painter->fillRect(option.rect, QColor("#edf4fe"));
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))
            painter->fillRect(option.rect, QColor("#e0e8f2"));
        rowWidget<CYnLiveVipNormalMember>(view, index, option.rect)->setMember(user, false);
    }
    // Emitted at each paint of the signed-in user's row, including the rows shown in the card.
    if (user->id == CYnCurrentUser::instance().userId()) Q_EMIT drawMyItem(index);
}

CYnLiveVipMemberView::CYnLiveVipMemberView(QWidget* parent) : CYnControlTreeView(parent, false, false)
{
    registerLiveUserMetaType();
    m_model = new QStandardItemModel(this);
    m_proxy = new CYnLiveVipMemberSortFilterProxyModel(this);
    setItemDelegate(new CYnLiveVipMemberDelegate(this));
    m_proxy->setDynamicSortFilter(true);
    m_proxy->sort(0, Qt::AscendingOrder);
    m_proxy->setSourceModel(m_model);
    setModel(m_proxy);

    setObjectName("treeviewVipMember");
    setContextMenuPolicy(Qt::CustomContextMenu);
    header()->setVisible(false);
    setHeaderHidden(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setProperty("showDropIndicator", false);
    setIndentation(0);
    setRootIsDecorated(false);
    setExpandsOnDoubleClick(false);
    setAnimated(false);
    setMouseTracking(true);
    // Descending header order with the inverted comparison: rank 1 first.
    setSortingEnabled(true);

    // Both timers repeat until stopped: this one paces the visibility checks, the next one the
    // queued batches.
    m_checkTimer = new QTimer(this);
    m_checkTimer->setInterval(100);
    connect(m_checkTimer, &QTimer::timeout, this, &CYnLiveVipMemberView::onCheckTimer);
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(1000);
    connect(m_refreshTimer, &QTimer::timeout, this, &CYnLiveVipMemberView::onRefreshTimer);

    // The notice lies over the viewport without a layout around it, so placeFailedNotice has to
    // set its geometry.
    m_failedNotice = new QWidget(viewport());
    m_failedNotice->setObjectName("vipRankingFailed");
    auto* noticeLayout = new QHBoxLayout(m_failedNotice);
    noticeLayout->setContentsMargins(0, 0, 0, 0);
    noticeLayout->setSpacing(10);
    noticeLayout->addStretch();
    auto* noticeText = new QLabel(tr("排行榜加载失败"), m_failedNotice);
    noticeText->setStyleSheet(QStringLiteral("QLabel{font-size:12px; color:#848e99;}"));
    noticeLayout->addWidget(noticeText);
    m_reloadLink = new QPushButton(tr("重新加载"), m_failedNotice);
    m_reloadLink->setObjectName("buttonReloadRanking");
    m_reloadLink->setCursor(Qt::PointingHandCursor);
    m_reloadLink->setFocusPolicy(Qt::NoFocus);
    m_reloadLink->setStyleSheet(
        QStringLiteral("QPushButton{font-size:12px; text-decoration:underline; border:none; color:#009aff; "
                       "background:transparent;} QPushButton:hover{color:#31afff;} "
                       "QPushButton:pressed{color:#007dcf;} QPushButton:disabled{color:#848e99;}"));
    noticeLayout->addWidget(m_reloadLink);
    noticeLayout->addStretch();
    m_failedNotice->hide();
    connect(m_reloadLink, &QPushButton::clicked, this, [this] {
        // One request at a time: the answer, or the next failure, frees it.
        m_reloadLink->setEnabled(false);
        Q_EMIT signalReload();
    });
}

CYnLiveVipMemberView::~CYnLiveVipMemberView()
{
    m_checkTimer->stop();
    m_refreshTimer->stop();
}

// Adds to the list and does not replace it; a new ranking needs clearUsers first. Exactly 400
// users still count as a small list.
void CYnLiveVipMemberView::setRankingUsers(const std::vector<SharedYnUserLivePtr>& users)
{
    if (users.size() > static_cast<size_t>(kBatchSize)) {
        {
            mycpp::myAutoLock guard(m_queueLock);
            // 1000 users become batches of 400, 400 and 200, applied about one, two and three
            // seconds later.
            for (size_t at = 0; at < users.size(); at += kBatchSize) {
                const size_t end = std::min(users.size(), at + kBatchSize);
                m_pendingBatches.push_back(std::make_unique<std::vector<SharedYnUserLivePtr>>(
                    users.begin() + static_cast<std::ptrdiff_t>(at),
                    users.begin() + static_cast<std::ptrdiff_t>(end)));
            }
        }
        m_refreshTimer->start();
        return;
    }
    bool empty;
    {
        // A small list queues behind batches that still wait, so the order of arrival is kept. The
        // test and the push share one lock. The timer needs no start here, because a queue that is
        // not empty already has it running.
        mycpp::myAutoLock guard(m_queueLock);
        empty = m_pendingBatches.empty();
        if (!empty) m_pendingBatches.push_back(std::make_unique<std::vector<SharedYnUserLivePtr>>(users));
    }
    if (empty) {
        m_refreshTimer->stop();
        applyRanking(users);
    }
}

int CYnLiveVipMemberView::pendingBatches() const
{
    mycpp::myAutoLock guard(m_queueLock);
    return static_cast<int>(m_pendingBatches.size());
}

// Takes one batch per tick. The lock is released before applyRanking, so it is not held during
// model changes and signals. An empty queue leaves the timer running; setRankingUsers and
// clearUsers stop it.
void CYnLiveVipMemberView::onRefreshTimer()
{
    std::unique_ptr<std::vector<SharedYnUserLivePtr>> batch;
    {
        mycpp::myAutoLock guard(m_queueLock);
        if (m_pendingBatches.empty()) return;
        batch = std::move(m_pendingBatches.front());
        m_pendingBatches.pop_front();
    }
    applyRanking(*batch);
}

void CYnLiveVipMemberView::applyRanking(const std::vector<SharedYnUserLivePtr>& users)
{
    // Painting stays off during the inserts, so the delegate does not build widgets for rows that
    // are still moving.
    setPaintEnabled(false);
    // The tip group is made even for an empty list, which then shows the tip alone. The users
    // group appears with the first user that is not null.
    if (!m_tipGroupMade) {
        m_tipGroupMade = true;
        groupItem(eGroupTip, QString());
    }
    for (const SharedYnUserLivePtr& user : users) {
        if (!user) continue;
        addUserRow(groupItem(eGroupUsers, QString()), user);
    }
    setPaintEnabled(true);
    viewport()->update();
    // Reports all users in the list so far, not the size of this batch.
    Q_EMIT signalMemberCount(static_cast<int>(m_usersById.size()));
    m_checkTimer->start();
}

// Creates each group once and returns the same item afterwards, until clearUsers empties the map.
QStandardItem* CYnLiveVipMemberView::groupItem(int kind, const QString& text)
{
    auto found = m_groupsByKind.find(kind);
    if (found != m_groupsByKind.end()) return found->second;
    auto* item = new QStandardItem;
    setListItemData(item, kind, kind, text);
    m_model->invisibleRootItem()->appendRow(item);
    m_groupsByKind[kind] = item;
    expandAll();
    return item;
}

void CYnLiveVipMemberView::addUserRow(QStandardItem* group, const SharedYnUserLivePtr& user)
{
    // The first record for an id wins; a later one with the same id is dropped, even if its place
    // differs.
    if (m_usersById.count(user->id)) return;
    auto* item = new QStandardItem;
    // The data is set before the row is appended, so the proxy finds the sort key when it places
    // the row.
    setVipItemData(item, user);
    item->setText(liveUserDisplayName(user));
    group->appendRow(item);
    m_usersById[user->id] = item;
}

void CYnLiveVipMemberView::clearUsers()
{
    m_tipGroupMade = false;
    m_refreshTimer->stop();
    // The batches are swapped out under the lock and freed after it, which keeps the locked part
    // short.
    std::deque<std::unique_ptr<std::vector<SharedYnUserLivePtr>>> dropped;
    {
        mycpp::myAutoLock guard(m_queueLock);
        dropped.swap(m_pendingBatches);
    }
    dropped.clear();
    // Both maps are emptied before the model deletes the items they point to.
    m_usersById.clear();
    m_groupsByKind.clear();
    m_model->clear();
    Q_EMIT signalMemberCount(0);
    checkMySelfVisible();
}

// Each call enables the link again, whether it reports failure or success. The notice's visibility
// is decided only here, from the users and batches present at that moment.
void CYnLiveVipMemberView::setLoadFailed(bool failed)
{
    m_loadFailed = failed;
    m_reloadLink->setEnabled(true);
    // A ranking that shows users keeps them: they are not nothing.
    const bool shown = failed && userCount() == 0 && pendingBatches() == 0;
    if (shown) placeFailedNotice();
    m_failedNotice->setVisible(shown);
}

void CYnLiveVipMemberView::placeFailedNotice()
{
    m_failedNotice->setGeometry(0, 20, viewport()->width(), 24);
}

QStandardItem* CYnLiveVipMemberView::userItem(int userId) const
{
    auto found = m_usersById.find(userId);
    return found == m_usersById.end() ? nullptr : found->second;
}

// Reports one of three states: (false, false) for an empty list, (false, true) when there are
// users but not the signed-in one, and (visible, true) when that user has a row.
void CYnLiveVipMemberView::checkMySelfVisible()
{
    if (m_usersById.empty()) {
        Q_EMIT signalMySelfVisible(false, false);
        return;
    }
    auto found = m_usersById.find(CYnCurrentUser::instance().userId());
    if (found == m_usersById.end()) {
        Q_EMIT signalMySelfVisible(false, true);
        return;
    }
    // The item's index belongs to the source model and must be mapped before the view can locate
    // it. The row's whole rectangle has to lie inside the viewport, so a row cut off at the edge
    // counts as not visible.
    const QModelIndex proxyIndex = m_proxy->mapFromSource(found->second->index());
    if (!proxyIndex.isValid()) return;
    Q_EMIT signalMySelfVisible(viewport()->rect().contains(visualRect(proxyIndex), false), true);
}

void CYnLiveVipMemberView::onCheckTimer()
{
    // The eleventh tick stops the timer but still checks, so an undisturbed run makes eleven
    // checks in about 1.1 seconds, time for layout and scrolling to settle.
    if (++m_checkTicks > 10) {
        m_checkTimer->stop();
        m_checkTicks = 0;
    }
    checkMySelfVisible();
}

void CYnLiveVipMemberView::wheelEvent(QWheelEvent* ev)
{
    // The base class scrolls first, so that the checks see the new position.
    CYnControlTreeView::wheelEvent(ev);
    m_checkTimer->start();
}

void CYnLiveVipMemberView::resizeEvent(QResizeEvent* ev)
{
    CYnControlTreeView::resizeEvent(ev);
    m_checkTimer->start();
    placeFailedNotice();
}

void CYnLiveVipMemberView::showItemToolTip(QPoint, QModelIndex) {}

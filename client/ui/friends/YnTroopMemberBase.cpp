/*
 * Lets the user pick students of a live course by moving them from a loaded list to a chosen one.
 * setCourse or an accepted filter starts a query, requestPage asks for a page, and setMemberPage
 * takes the answer, leaves out troop members and appends the rest. Both lists can hold the same
 * shared record, whose flag marks it as chosen; a move adds to or removes from the right list
 * alone. Each list keeps its rows in CYnTroopMemberRows beneath a sorting proxy, with m_byUser as
 * an index. The query's ctx pointer tells current pages from stale ones.
 */
#include "YnTroopMemberBase.h"

#include <QAbstractListModel>
#include <QAbstractProxyModel>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <deque>
#include <unordered_set>

#include "YnAvatarPaint.h"
#include "YnBalloonTip.h"
#include "YnDbPeers.h"
#include "YnFriendsCommon.h"
#include "YnHandles.h"
#include "YnImRecords.h"
#include "YnRowView.h"
#include "YnTroopMemberFilter.h"
#include "YnTroopParts.h"
#include "YnUiUtils.h"

namespace {

// Shared by every picker of the process, UI thread only.
bool s_selectedSortFlag = true;
// Ticks of the last click that opened a possible pair, one for each side, so that a click on the
// left list and a quick one on the right do not count as a double click.
quint64 s_lastClickLoaded = 0;
quint64 s_lastClickSelected = 0;

void registerMemberType()
{
    static const int id = qRegisterMetaType<SharedYnImLiveCourseMemberPtr>("SharedYnImLiveCourseMemberPtr");
    (void)id;
}

QString loadedTitle(int n)
{
    return QStringLiteral("已经加载的学员（%1）").arg(n);
}

QString selectedTitle(int n)
{
    return QStringLiteral("已经选择的学员（%1）").arg(n);
}

}  // namespace

// ---------------------------------------------------------------------------
// Model, delegate, list

// The rows of one list: the record and its enrol time side by side, the side
// shared by the whole list. A thousand rows moved cost a few blocks of the
// deque, not an item, its private part and its table of values each; and a
// long list grows by small blocks from the heap, never by copying itself into
// a fresh, untouched mapping whose pages fault in one by one as pages of
// students arrive.
class CYnTroopMemberRows : public QAbstractListModel
{
public:
    // The time is copied when appendMembers makes the row. Sorting reads this copy, while
    // paintMember prints the date from the record itself.
    struct Row
    {
        SharedYnImLiveCourseMemberPtr member;
        int time = 0;  // the record's enrol time, as the sort reads it
    };

    explicit CYnTroopMemberRows(QObject* parent) : QAbstractListModel(parent) {}

    // Takes indexes of this model alone; a proxy index gives null and must be mapped to its source
    // first. The pointer leads into m_rows, so do not keep it across a removal or a clear.
    const Row* rowAt(const QModelIndex& index) const
    {
        if (index.model() != this || index.row() < 0 || index.row() >= static_cast<int>(m_rows.size()))
            return nullptr;
        return &m_rows[static_cast<size_t>(index.row())];
    }
    const std::deque<Row>& rows() const { return m_rows; }
    // 0 for the loaded list, 1 for the chosen one. Changing it sends no dataChanged, so it is set
    // before there are rows.
    int side = 0;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // The list is flat: a valid parent is a row, and rows have no children.
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    // Answers the three roles of the list and nothing else; DisplayRole stays empty because
    // paintMember draws name and date from the record.
    QVariant data(const QModelIndex& index, int role) const override
    {
        const Row* row = rowAt(index);
        if (!row) return QVariant();
        switch (role) {
            case CYnCTroopMemberListView::kRoleMember:
                return QVariant::fromValue(row->member);
            case CYnCTroopMemberListView::kRoleSide:
                return side;
            case CYnCTroopMemberListView::kRoleTime:
                return row->time;
            default:
                return QVariant();
        }
    }
    // Selectable, not editable.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // The shortcut in selectedMembers counts on each valid row being selectable and enabled.
        // Change the flags here and that shortcut must change too.
        if (!index.isValid()) return Qt::ItemIsDropEnabled;
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    }

    void append(std::vector<Row>& rows)
    {
        // An empty batch would announce a range that ends before it starts: with 5 rows, 5 to 4.
        if (rows.empty()) return;
        const int first = static_cast<int>(m_rows.size());
        // The range is inclusive: 50 rows added to 200 are announced as 200 to 249.
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
        m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()),
                      std::make_move_iterator(rows.end()));
        endInsertRows();
    }
    void remove(const _YnImLiveCourseMember* member)
    {
        // Compares addresses, not user ids, and walks the rows from the front. A record that is
        // not listed changes nothing.
        auto it = std::find_if(m_rows.begin(), m_rows.end(),
                               [member](const Row& row) { return row.member.get() == member; });
        if (it == m_rows.end()) return;
        const int at = static_cast<int>(it - m_rows.begin());
        beginRemoveRows(QModelIndex(), at, at);
        m_rows.erase(it);
        endRemoveRows();
    }
    void clear()
    {
        beginResetModel();
        // Swapping with an empty deque frees the old blocks here, where clear() could keep some.
        // It happens inside the reset, so views and proxy drop their indexes to the rows.
        std::deque<Row>().swap(m_rows);
        endResetModel();
    }

private:
    std::deque<Row> m_rows;
};

CYnCTroopMemberModel::CYnCTroopMemberModel(QObject* parent) : QSortFilterProxyModel(parent) {}

void CYnCTroopMemberModel::setSourceModel(QAbstractItemModel* model)
{
    // Null for any other kind of model, which sends lessThan to the roles. Set before the base
    // call, so that a comparison made from there cannot meet the former model's rows.
    m_rows = dynamic_cast<CYnTroopMemberRows*>(model);
    QSortFilterProxyModel::setSourceModel(model);
}

bool CYnCTroopMemberModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // The picker's own rows compare the times they keep; the sort runs this
    // some ten thousand times for a page or a move of a thousand.
    if (m_rows) {
        const CYnTroopMemberRows::Row* l = m_rows->rowAt(left);
        const CYnTroopMemberRows::Row* r = l ? m_rows->rowAt(right) : nullptr;
        // The proxy itself stays in ascending order and the direction is turned here. For times
        // 100 and 200, "100 before 200" is true when ascending and false when descending, which
        // puts 200 on top.
        if (l && r) return descending ? l->time > r->time : l->time < r->time;
    }
    const QVariant l = left.data(CYnCTroopMemberListView::kRoleTime);
    const QVariant r = right.data(CYnCTroopMemberListView::kRoleTime);
    // Rows without a time are left to Qt's own comparison.
    if (!l.isValid() || !r.isValid()) return QSortFilterProxyModel::lessThan(left, right);
    return descending ? l.toInt() > r.toInt() : l.toInt() < r.toInt();
}

namespace {

// One student row; the row delegate restores the painter after it.
void paintMember(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QRect r = option.rect;
    // The fills are laid in order: this one first, then the darker one for a chosen student, which
    // therefore shows even on a selected or hovered row of the loaded list.
    if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))
        painter->fillRect(r, QColor(225, 237, 245));
    const SharedYnImLiveCourseMemberPtr member = CYnCTroopMemberListView::memberOf(index);
    if (!member) return;
    if (index.data(CYnCTroopMemberListView::kRoleSide).toInt() == 0 && member->flag)
        painter->fillRect(r, QColor(209, 221, 229));
    // createTime is in seconds since the epoch and is shown as a local date without leading zeros,
    // such as 2024-3-5.
    const QString date =
        QDateTime::fromSecsSinceEpoch(member->createTime).toLocalTime().toString(QStringLiteral("yyyy-M-d"));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // In a row 290 wide the name takes x 12 to 201 and the date 207 to 286. A longer name is
    // elided and never runs into the date.
    const QRect name(12, r.top() + r.height() / 2 - 10, r.width() - 100, 20);
    const QRect when(name.right() + 6, name.top(), 80, 20);
    painter->setPen(option.palette.color(QPalette::Text));
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    drawElidedTextMiddle(painter, name, painter->fontMetrics(), QString::fromStdWString(member->username),
                         flags);
    drawElidedTextMiddle(painter, when, painter->fontMetrics(), date, flags);
}

}  // namespace

CYnCTroopMemberListView::CYnCTroopMemberListView(QWidget* parent)
    : CYnControlListView(parent)
    , m_model(new CYnTroopMemberRows(this))
    , m_proxy(new CYnCTroopMemberModel(this))
    , m_delegate(ynTroopRowDelegate(paintMember, this))
{
    registerMemberType();
    // Dynamic sorting places appended rows without another call, but only once sort(0) below has
    // given the proxy a column; until then it would keep the source order.
    m_proxy->setDynamicSortFilter(true);
    m_proxy->setSourceModel(m_model);
    m_proxy->sort(0, Qt::AscendingOrder);
    setModel(m_proxy);
    setItemDelegate(m_delegate);
    // Extended selection gives the Ctrl and Shift picking that the prompt under the loaded list
    // describes.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Lets the view measure one row and use its height for the rest, which holds only as long as
    // the delegate gives all rows the same size.
    setUniformItemSizes(true);
}

void CYnCTroopMemberListView::setSide(int side)
{
    m_model->side = side;
}

SharedYnImLiveCourseMemberPtr CYnCTroopMemberListView::memberOf(const QModelIndex& index)
{
    // The picker's own rows are read directly; a row of any other model
    // through its role.
    QModelIndex at = index;
    // Steps down through however many proxies lie on top, since rowAt accepts only an index of the
    // row model itself.
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(at.model()))
        at = proxy->mapToSource(at);
    if (const auto* rows = dynamic_cast<const CYnTroopMemberRows*>(at.model()))
        if (const CYnTroopMemberRows::Row* row = rows->rowAt(at)) return row->member;
    // Uses the index as it was passed in. An invalid one, or a row without this role, ends in a
    // null pointer.
    return index.data(kRoleMember).value<SharedYnImLiveCourseMemberPtr>();
}

int CYnCTroopMemberListView::addMember(const SharedYnImLiveCourseMemberPtr& member)
{
    if (!member) return -1;
    // A record already listed gets no second row, only a repaint, as its flag may have changed.
    // The result is 0 all the same; -1 is kept for null.
    if (contains(member)) {
        viewport()->update();
        return 0;
    }
    appendMembers({member});
    return 0;
}

void CYnCTroopMemberListView::appendMembers(const std::vector<SharedYnImLiveCourseMemberPtr>& members)
{
    // One insertion for the whole page: the proxy sorts it in once.
    std::vector<CYnTroopMemberRows::Row> rows;
    rows.reserve(members.size());
    for (const auto& member : members) {
        // m_byUser is filled as the loop runs, so a record that comes twice in one batch is
        // dropped the second time as well. The match is by record, not by user id.
        if (!member || contains(member)) continue;
        m_byUser.emplace(member->userId, member);
        rows.push_back(CYnTroopMemberRows::Row{member, member->createTime});
    }
    // Appended in the order shown (ties as they came), the proxy's stable
    // sort of the batch finds it sorted and compares each row about once;
    // where they end up is the same.
    const bool descending = m_proxy->descending;
    auto before = [descending](const CYnTroopMemberRows::Row& a, const CYnTroopMemberRows::Row& b) {
        return descending ? a.time > b.time : a.time < b.time;
    };
    // A batch already in order is not sorted again; times 30, 10, 20 in an ascending list become
    // 10, 20, 30.
    if (!std::is_sorted(rows.begin(), rows.end(), before)) std::stable_sort(rows.begin(), rows.end(), before);
    m_model->append(rows);
    viewport()->update();
}

int CYnCTroopMemberListView::removeMember(const SharedYnImLiveCourseMemberPtr& member)
{
    if (!member) return -1;
    // The user id narrows the search and the pointer decides, so another record of the same user
    // stays. A record that is not listed still returns 0.
    auto range = m_byUser.equal_range(member->userId);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == member) {
            // Index and rows change together. The erased iterator is dead after this, so the loop
            // has to stop at the break.
            m_byUser.erase(it);
            m_model->remove(member.get());
            break;
        }
    }
    return 0;
}

SharedYnImLiveCourseMemberPtr CYnCTroopMemberListView::findUser(int userId) const
{
    // With several records of one user, whichever the lookup meets is returned.
    auto found = m_byUser.find(userId);
    return found == m_byUser.end() ? nullptr : found->second;
}

bool CYnCTroopMemberListView::getMembers(std::vector<SharedYnImLiveCourseMemberPtr>& out) const
{
    out.clear();
    // False with an empty vector means nothing is listed, which the dialog's finish takes as
    // nothing chosen.
    if (m_model->rows().empty()) return false;
    out.reserve(m_model->rows().size());
    // Follows the order in which the rows were added; shownMembers gives the order on the screen.
    for (const CYnTroopMemberRows::Row& row : m_model->rows()) out.push_back(row.member);
    return true;
}

bool CYnCTroopMemberListView::contains(const SharedYnImLiveCourseMemberPtr& member) const
{
    if (!member) return false;
    auto range = m_byUser.equal_range(member->userId);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == member) return true;
    return false;
}

int CYnCTroopMemberListView::count() const
{
    return m_model->rowCount();
}

void CYnCTroopMemberListView::clearMembers()
{
    // Rows and index are emptied together: a record left in m_byUser would make contains() refuse
    // it when it is added again.
    m_model->clear();
    m_byUser.clear();
}

void CYnCTroopMemberListView::setSortAscending()
{
    m_proxy->descending = false;
    // Setting the flag alone tells the proxy nothing; invalidate() makes it sort again with
    // lessThan.
    m_proxy->invalidate();
}

void CYnCTroopMemberListView::setSortDescending()
{
    m_proxy->descending = true;
    m_proxy->invalidate();
}

std::vector<SharedYnImLiveCourseMemberPtr> CYnCTroopMemberListView::shownMembers() const
{
    std::vector<SharedYnImLiveCourseMemberPtr> out;
    // Walks the proxy rows from the top, so the result is in the sorted order the user sees.
    for (int r = 0; r < m_proxy->rowCount(); ++r) out.push_back(memberOf(m_proxy->index(r, 0)));
    return out;
}

std::vector<SharedYnImLiveCourseMemberPtr> CYnCTroopMemberListView::selectedMembers() const
{
    // The rows of each range straight through the proxy: the same rows
    // selectedIndexes() lists (selectable and enabled ones), without a list
    // of indexes and a lookup per row.
    std::vector<SharedYnImLiveCourseMemberPtr> out;
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid()) continue;
        // Top-level rows of this list's own proxy qualify for the short way; any other range goes
        // through the flags and role checks below.
        const bool ours = range.model() == m_proxy && !range.parent().isValid();
        for (int row = range.top(); row <= range.bottom(); ++row) {
            for (int column = range.left(); column <= range.right(); ++column) {
                const QModelIndex index = range.model()->index(row, column, range.parent());
                // The selection holds proxy indexes, so each is mapped to the source before rowAt
                // will accept it.
                if (ours) {
                    // Every row of ours is selectable and enabled.
                    if (const CYnTroopMemberRows::Row* r = m_model->rowAt(m_proxy->mapToSource(index))) {
                        out.push_back(r->member);
                        continue;
                    }
                }
                const Qt::ItemFlags flags = index.flags();
                if (!(flags & Qt::ItemIsSelectable) || !(flags & Qt::ItemIsEnabled)) continue;
                if (SharedYnImLiveCourseMemberPtr member = memberOf(index)) out.push_back(member);
            }
        }
    }
    return out;
}

void CYnCTroopMemberListView::showItemToolTip(QPoint globalPos, QModelIndex index)
{
    // A row can opt out with a non-zero kRoleNoToolTip; otherwise its display text is shown, if it
    // has one.
    if (index.data(kRoleNoToolTip).toInt() != 0) return;
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) QToolTip::showText(globalPos, ynPlainToolTip(text), this);
}

// ---------------------------------------------------------------------------
// Widget tree

void CYnTroopMemberBaseUi::setupUi(QWidget* picker)
{
    // A name the owner has already given is kept.
    if (picker->objectName().isEmpty()) picker->setObjectName(QStringLiteral("CYnTroopMemberBase"));
    picker->resize(716, 520);
    widget_main = new QWidget(picker);
    widget_main->setObjectName(QStringLiteral("widget_main"));
    // Placed by fixed geometry, not by a layout on the picker, so resizing the picker does not
    // stretch the lists.
    widget_main->setGeometry(0, 0, 636, 400);
    // Three columns: loaded list, move buttons, chosen list. Three rows: titles, lists, and the
    // prompt under the loaded list.
    auto* grid = new QGridLayout(widget_main);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);

    auto* h0 = new QHBoxLayout();
    h0->setObjectName(QStringLiteral("hLayout0_member"));
    h0->setContentsMargins(0, 0, 0, 10);
    label0_member0_title_left = new QLabel(widget_main);
    label0_member0_title_left->setObjectName(QStringLiteral("label0_member0_title_left"));
    h0->addWidget(label0_member0_title_left);
    h0->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    label1_member0_filter = new QLabel(widget_main);
    label1_member0_filter->setObjectName(QStringLiteral("label1_member0_filter"));
    h0->addWidget(label1_member0_filter);
    label3_member0_filter_arrowead = new QLabel(widget_main);
    label3_member0_filter_arrowead->setObjectName(QStringLiteral("label3_member0_filter_arrowead"));
    h0->addWidget(label3_member0_filter_arrowead);
    grid->addLayout(h0, 0, 0);

    auto* h1 = new QHBoxLayout();
    h1->setObjectName(QStringLiteral("hLayout1_member"));
    h1->setContentsMargins(0, 0, 0, 10);
    label0_member1_title_right = new QLabel(widget_main);
    label0_member1_title_right->setObjectName(QStringLiteral("label0_member1_title_right"));
    h1->addWidget(label0_member1_title_right);
    h1->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    label1_member1_sort = new QLabel(widget_main);
    label1_member1_sort->setObjectName(QStringLiteral("label1_member1_sort"));
    h1->addWidget(label1_member1_sort);
    label2_member1_sort_arrowhead = new QLabel(widget_main);
    label2_member1_sort_arrowhead->setObjectName(QStringLiteral("label2_member1_sort_arrowhead"));
    h1->addWidget(label2_member1_sort_arrowhead);
    grid->addLayout(h1, 0, 2);

    listView0_member_left = new CYnCTroopMemberListView(widget_main);
    listView0_member_left->setObjectName(QStringLiteral("listView0_member_left"));
    grid->addWidget(listView0_member_left, 1, 0);

    auto* v2 = new QVBoxLayout();
    v2->setObjectName(QStringLiteral("verticalLayout_2"));
    // Expanding spacers above and below keep the two move buttons in the middle, with a fixed gap
    // of 30 between them.
    v2->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    label_member_to_right = new QPushButton(widget_main);
    label_member_to_right->setObjectName(QStringLiteral("label_member_to_right"));
    label_member_to_right->setFlat(true);
    label_member_to_right->setMinimumSize(54, 24);
    v2->addWidget(label_member_to_right);
    v2->addSpacerItem(new QSpacerItem(20, 30, QSizePolicy::Minimum, QSizePolicy::Fixed));
    label_member_to_left = new QPushButton(widget_main);
    label_member_to_left->setObjectName(QStringLiteral("label_member_to_left"));
    label_member_to_left->setFlat(true);
    label_member_to_left->setMinimumSize(54, 24);
    v2->addWidget(label_member_to_left);
    v2->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    grid->addLayout(v2, 1, 1);

    listView1_member_right = new CYnCTroopMemberListView(widget_main);
    listView1_member_right->setObjectName(QStringLiteral("listView1_member_right"));
    grid->addWidget(listView1_member_right, 1, 2);

    auto* prompt = new QHBoxLayout();
    prompt->setObjectName(QStringLiteral("hLayout_view_prompt"));
    prompt->setSpacing(0);
    prompt->setContentsMargins(0, 0, 10, 0);
    prompt->addSpacerItem(new QSpacerItem(40, 30, QSizePolicy::Expanding, QSizePolicy::Minimum));
    label_view_prompt = new QLabel(widget_main);
    label_view_prompt->setObjectName(QStringLiteral("label_view_prompt"));
    prompt->addWidget(label_view_prompt);
    grid->addLayout(prompt, 2, 0);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 1);

    // A layer outside the grid, created after widget_main and so above it. It starts at the same
    // corner and covers the lists while the filter is open; the constructor hides it at first.
    widget_filter = new QWidget(picker);
    widget_filter->setObjectName(QStringLiteral("widget_filter"));
    widget_filter->setGeometry(0, 0, 636, 440);
    retranslateUi(picker);
}

void CYnTroopMemberBaseUi::retranslateUi(QWidget*)
{
    const char* ctx = "CYnTroopMemberBase";
    // The zero counts are starting texts; the picker writes the real counts over them as the lists
    // change.
    label0_member0_title_left->setText(QCoreApplication::translate(ctx, "已经加载的学员（0）"));
    label1_member0_filter->setText(QCoreApplication::translate(ctx, "筛选"));
    label0_member1_title_right->setText(QCoreApplication::translate(ctx, "已选择的学员（0）"));
    label1_member1_sort->setText(QCoreApplication::translate(ctx, "排序"));
    label_member_to_right->setText(QCoreApplication::translate(ctx, "添加 >"));
    label_member_to_left->setText(QCoreApplication::translate(ctx, "< 删除"));
    label_view_prompt->setText(QCoreApplication::translate(ctx, "按住Ctrl或Shift键多选"));
}

// ---------------------------------------------------------------------------
// Picker

CYnTroopMemberBase::CYnTroopMemberBase(QWidget* parent) : QWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint);
    // Clearing Qt::Window keeps the picker embedded in its parent in spite of the window hints set
    // just before.
    setWindowFlag(Qt::Window, false);
    setAttribute(Qt::WA_TranslucentBackground);
    m_ui.setupUi(this);
    m_ui.widget_filter->setAttribute(Qt::WA_TranslucentBackground);
    m_ui.widget_filter->hide();
    setStyleSheet(readTextFiles(QStringLiteral(":/resources/styles/myqscrollbar.css"),
                                QStringLiteral(":/resources/styles/troopmemberbase.css")));
    // Labels have no clicked signal, so their mouse releases are caught in eventFilter, and the
    // two move buttons go the same way.
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_ui.label1_member0_filter, m_ui.label3_member0_filter_arrowead, m_ui.label_member_to_left,
             m_ui.label_member_to_right, m_ui.label1_member1_sort, m_ui.label2_member1_sort_arrowhead})
        w->installEventFilter(this);
    m_ui.listView0_member_left->setSide(0);
    m_ui.listView1_member_right->setSide(1);
    m_ui.label3_member0_filter_arrowead->setPixmap(
        QPixmap(QStringLiteral(":/resources/images/createtroop/to_up.png")));
    // Sets arrow and order together by flipping the shared flag. It starts as true, so the first
    // picker of the process begins ascending.
    toggleSelectedSort();
    // Made before applyLoadedOrder, which reads the sort direction from it.
    m_queryHead = std::make_shared<_YnImLiveCourseMemberHead>();
    applyLoadedOrder();
    // Both lists share the handlers; the captured list tells them which side was used.
    for (CYnCTroopMemberListView* list : {m_ui.listView0_member_left, m_ui.listView1_member_right}) {
        QObject::connect(list, &CYnControlListView::signalMenu, this,
                         [this, list](QModelIndex index) { showMenu(list, index); });
        QObject::connect(list, &QAbstractItemView::clicked, this,
                         [this, list](const QModelIndex& index) { onListClicked(list, index); });
    }
    QObject::connect(m_ui.listView0_member_left->verticalScrollBar(), &QScrollBar::valueChanged, this,
                     [this](int value) {
                         // Reaching the bottom of the loaded list asks for the next page.
                         // requestPage itself turns away repeats and a finished query.
                         if (value == m_ui.listView0_member_left->verticalScrollBar()->maximum())
                             requestPage();
                     });
    setFocusPolicy(Qt::ClickFocus);
}

CYnTroopMemberBase::~CYnTroopMemberBase() = default;

bool CYnTroopMemberBase::selectedSortFlag()
{
    return s_selectedSortFlag;
}

// A fresh query context for every new start: a page still on its way for the
// previous query carries the old context and is dropped like another
// picker's page.
void CYnTroopMemberBase::restartQuery()
{
    // The copy keeps the course and the filter settings, and only the page goes back to 1. The old
    // object is left as it was for an answer still under way.
    m_queryHead->ctx = std::make_shared<_YnImLiveCourseMemberCtx>(*m_queryHead->ctx);
    m_queryHead->ctx->page = 1;
    m_allLoaded = false;
    // Cleared so that the new query can ask at once, without waiting for the abandoned request to
    // answer or time out.
    m_requestPending = false;
}

void CYnTroopMemberBase::reset()
{
    m_ui.listView0_member_left->clearMembers();
    m_ui.listView1_member_right->clearMembers();
    // A blank context instead of a copy: course and filter settings are forgotten too, and
    // restartQuery then starts from that.
    m_queryHead->ctx = std::make_shared<_YnImLiveCourseMemberCtx>();
    restartQuery();
    m_loadedCount = 0;
    m_ui.label0_member0_title_left->setText(loadedTitle(0));
    m_ui.label0_member1_title_right->setText(selectedTitle(0));
    m_ui.widget_filter->hide();
    if (m_filterPopup) m_filterPopup->hide();
    m_ui.label3_member0_filter_arrowead->setPixmap(
        QPixmap(QStringLiteral(":/resources/images/createtroop/to_up.png")));
    // The blank context brings its own sort direction, which the loaded list has to follow.
    applyLoadedOrder();
}

void CYnTroopMemberBase::setCourse(int groupId, int liveCourseId)
{
    // An unchanged course keeps both lists and the running query. A caller who wants a fresh start
    // calls reset() first.
    if (liveCourseId == m_queryHead->ctx->liveCourseId) return;
    m_queryHead->groupId = groupId;
    m_queryHead->ctx->liveCourseId = liveCourseId;
    m_ui.listView0_member_left->clearMembers();
    m_ui.listView1_member_right->clearMembers();
    // Runs after the course id is stored, so the copied context carries the new course.
    restartQuery();
    m_loadedCount = 0;
    m_ui.label0_member0_title_left->setText(loadedTitle(0));
    m_ui.label0_member1_title_right->setText(selectedTitle(0));
    requestPage();
}

void CYnTroopMemberBase::setTroopMembers(
    const std::shared_ptr<std::vector<std::shared_ptr<_IMTroopMember>>>& members)
{
    // The vector is shared, not copied, so setMemberPage reads it as it stands when each page
    // arrives.
    m_troopMembers = members;
}

bool CYnTroopMemberBase::isRequestPending() const
{
    // A request left unanswered for kPageRequestTimeoutMs stops counting as pending; otherwise one
    // lost answer would block paging for the rest of the query.
    return m_requestPending && ynFriendsTick() - m_requestSince < static_cast<quint64>(kPageRequestTimeoutMs);
}

void CYnTroopMemberBase::requestPage()
{
    if (m_allLoaded) return;
    // One request in flight: no page is asked twice or skipped.
    if (isRequestPending()) return;
    IYnChatHandle* chat = ynChatHandle("getLiveCourseMember");
    // Leaves nothing marked as pending, so the next scroll to the bottom can try again.
    if (!chat) return;
    // Marked before the call: an answer delivered from inside it would clear the mark, and setting
    // it afterwards would undo that.
    m_requestPending = true;
    m_requestSince = ynFriendsTick();
    chat->getLiveCourseMember(m_queryHead);
}

void CYnTroopMemberBase::setMemberPage(const std::shared_ptr<_YnImLiveCourseMemberHead>& page)
{
    // Compares the context objects themselves, not their contents, since two queries can have
    // equal settings.
    if (!page || page->ctx != m_queryHead->ctx) return;
    m_requestPending = false;
    // A missing list counts as an empty page. The expression yields a copy, which the reference
    // keeps alive to the end of the method.
    const auto& students =
        page->members ? *page->members : std::vector<std::shared_ptr<_YnImLiveCourseMember>>();
    // Judged by the size as received, before troop members are taken out: a full page of people
    // already in the troop must not end the query.
    if (static_cast<int>(students.size()) != kMemberPageSize) m_allLoaded = true;

    std::unordered_set<int> members;
    if (m_troopMembers)
        for (const auto& m : *m_troopMembers)
            if (m) members.insert(m->userId);
    CYnCTroopMemberListView* left = m_ui.listView0_member_left;
    CYnCTroopMemberListView* right = m_ui.listView1_member_right;
    // Records of this page not yet listed, so that a repeat within the page
    // finds the first one.
    std::unordered_map<int, SharedYnImLiveCourseMemberPtr> fresh;
    std::vector<SharedYnImLiveCourseMemberPtr> take;
    take.reserve(students.size());
    for (const auto& s : students) {
        if (!s || members.count(s->userId)) continue;
        // A student already chosen comes back as the chosen record, not the new one. The loaded
        // row then shows the flag, and moving it again is recognised as a repeat. This matters
        // after a filter change, which empties the loaded list but not the chosen one.
        if (SharedYnImLiveCourseMemberPtr chosen = right->findUser(s->userId)) {
            take.push_back(chosen);
        } else if (SharedYnImLiveCourseMemberPtr listed = left->findUser(s->userId)) {
            take.push_back(listed);
        } else {
            // emplace leaves an existing entry alone, so a second record for user 5 in the page
            // resolves to the first, and appendMembers drops the repeat.
            auto it = fresh.emplace(s->userId, s).first;
            take.push_back(it->second);
        }
    }
    if (!students.empty()) {
        // The first page sets the count anew, so a query restarted by the filter does not add to
        // the former total.
        if (m_queryHead->ctx->page == 1)
            m_loadedCount = static_cast<int>(take.size());
        else
            m_loadedCount += static_cast<int>(take.size());
        // Moves on only after a page with students, so the next request asks for the page that
        // follows.
        m_queryHead->ctx->page += 1;
        m_ui.listView0_member_left->appendMembers(take);
        setLoadedTitle();
    }
    // Goes on until 100 are loaded: at 80 it asks again, at 130 it waits for scrolling. A page
    // that gave no one to list also asks on, as the list did not grow and there may be no scroll
    // to trigger it. requestPage stops this once all is loaded.
    if (m_loadedCount < 100 || take.empty()) requestPage();
}

void CYnTroopMemberBase::setLoadedTitle()
{
    m_ui.label0_member0_title_left->setText(loadedTitle(m_loadedCount));
}

bool CYnTroopMemberBase::getSelectedMembers(std::vector<SharedYnImLiveCourseMemberPtr>& out) const
{
    return m_ui.listView1_member_right->getMembers(out);
}

bool CYnTroopMemberBase::isFilterClosed() const
{
    // The popup is built on first use, so a null pointer means it was never opened.
    return !m_filterPopup || m_filterPopup->isHidden();
}

void CYnTroopMemberBase::showEmptySelectionTip()
{
    CYnBalloonTip::showTip(m_ui.listView1_member_right->mapToGlobal(QPoint(0, 0)),
                           QStringLiteral("添加失败，新成员不能为空"), 2, 0);
}

void CYnTroopMemberBase::updateCount()
{
    m_ui.label0_member1_title_right->setText(selectedTitle(m_ui.listView1_member_right->count()));
}

void CYnTroopMemberBase::moveSelectedToRight()
{
    CYnCTroopMemberListView* left = m_ui.listView0_member_left;
    const std::vector<SharedYnImLiveCourseMemberPtr> chosen = left->selectedMembers();
    // The record stays in the loaded list and is only marked there. Entries are not null, since
    // appendMembers leaves null records out.
    for (const auto& member : chosen) member->flag = true;
    // Records chosen earlier are skipped inside, so selecting them again adds no second row.
    m_ui.listView1_member_right->appendMembers(chosen);
    left->clearSelection();
    // The flag is changed on the record behind the model's back, so the view has to be told to
    // repaint.
    left->viewport()->update();
    updateCount();
}

void CYnTroopMemberBase::moveSelectedToLeft()
{
    CYnCTroopMemberListView* right = m_ui.listView1_member_right;
    // Collected in full before the first removal, because each removal shifts the rows and alters
    // the selection.
    const std::vector<SharedYnImLiveCourseMemberPtr> gone = right->selectedMembers();
    for (const auto& member : gone) {
        member->flag = false;
        right->removeMember(member);
    }
    m_ui.listView0_member_left->viewport()->update();
    updateCount();
}

void CYnTroopMemberBase::onListClicked(CYnCTroopMemberListView* list, const QModelIndex& index)
{
    const bool loadedSide = list == m_ui.listView0_member_left;
    quint64& last = loadedSide ? s_lastClickLoaded : s_lastClickSelected;
    const quint64 now = ynFriendsTick();
    // The first click only notes its tick; a second on the same side within the limit moves the
    // student under it. With a limit of 400, say, clicks at 1000 and 1200 act on the second, while
    // one at 1500 starts a new pair.
    if (now - last >= static_cast<quint64>(kDoubleClickMs)) {
        last = now;
        return;
    }
    SharedYnImLiveCourseMemberPtr member = CYnCTroopMemberListView::memberOf(index);
    if (!member) return;
    if (loadedSide) {
        // The loaded row stays and turns darker; the chosen list gets the same record.
        member->flag = true;
        m_ui.listView1_member_right->addMember(member);
        m_ui.listView0_member_left->viewport()->update();
    } else {
        // Clearing the flag takes the mark off the loaded row, if the student is still listed
        // there.
        member->flag = false;
        m_ui.listView1_member_right->removeMember(member);
        m_ui.listView0_member_left->viewport()->update();
    }
    updateCount();
}

void CYnTroopMemberBase::toggleSelectedSort()
{
    s_selectedSortFlag = !s_selectedSortFlag;
    // False means ascending enrol time with the arrow down, true descending with the arrow up.
    // Arrow and order change together here.
    if (!s_selectedSortFlag) {
        m_ui.label2_member1_sort_arrowhead->setPixmap(
            QPixmap(QStringLiteral(":/resources/images/createtroop/arrowhead_todown.png")));
        m_ui.listView1_member_right->setSortAscending();
    } else {
        m_ui.label2_member1_sort_arrowhead->setPixmap(
            QPixmap(QStringLiteral(":/resources/images/createtroop/arrowhead_toup.png")));
        m_ui.listView1_member_right->setSortDescending();
    }
}

// The loaded list follows the query's order: ascending enrol time for asc
// true ("早报名靠前"), descending for false.
void CYnTroopMemberBase::applyLoadedOrder()
{
    if (m_queryHead && m_queryHead->ctx && m_queryHead->ctx->asc)
        m_ui.listView0_member_left->setSortAscending();
    else
        m_ui.listView0_member_left->setSortDescending();
}

void CYnTroopMemberBase::openFilter()
{
    m_ui.label3_member0_filter_arrowead->setPixmap(
        QPixmap(QStringLiteral(":/resources/images/createtroop/to_down.png")));
    m_ui.widget_filter->show();
    m_ui.widget_filter->raise();
    if (!m_filterPopup) {
        // Directly under the filter label, in the picker's own coordinates. Worked out once, as
        // the popup is kept and reused.
        const QPoint at =
            m_ui.label1_member0_filter->mapTo(this, m_ui.label1_member0_filter->rect().bottomLeft());
        m_filterPopup =
            CYNCTroopMemberFilter::create(this, at, [this](int result) { onFilterClosed(result); });
    }
    m_filterPopup->showWindow();
    m_filterPopup->raise();
    // Given the current query at every opening, not just at creation, since reset() or an earlier
    // filter may have changed it.
    m_filterPopup->loadFrom(m_queryHead);
}

void CYnTroopMemberBase::onFilterClosed(int result)
{
    if (result == 0) {
        // A refusal leaves the popup open and the loaded list untouched. Any result other than 0
        // skips this block and just closes.
        if (!m_filterPopup->storeTo(m_queryHead)) return;
        // Only the loaded list is emptied; students already chosen stay, and setMemberPage finds
        // them again by user id.
        m_ui.listView0_member_left->clearMembers();
        // Comes after storeTo, so that the new context copies the settings just stored, and before
        // requestPage, which sends it.
        restartQuery();
        m_ui.label0_member0_title_left->setText(loadedTitle(0));
        applyLoadedOrder();
        requestPage();
    }
    m_ui.widget_filter->hide();
    m_filterPopup->hide();
    m_ui.label3_member0_filter_arrowead->setPixmap(
        QPixmap(QStringLiteral(":/resources/images/createtroop/to_up.png")));
}

void CYnTroopMemberBase::showMenu(CYnCTroopMemberListView*, const QModelIndex& index)
{
    const SharedYnImLiveCourseMemberPtr member = CYnCTroopMemberListView::memberOf(index);
    if (!member) return;
    CYnCustomMenu menu(this);
    // Captured by value, so the menu action does not depend on the record or its row.
    const int userId = member->userId;
    menu.addAction(QStringLiteral("查看成员信息"), [userId] { showUserCard(userId, 0); });
    menu.exec(QCursor::pos() - QPoint(17, 19));
}

bool CYnTroopMemberBase::eventFilter(QObject* watched, QEvent* event)
{
    // Acts on the release, whichever mouse button it was; each control's text and arrow trigger
    // the same action.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_ui.label_member_to_right)
            moveSelectedToRight();
        else if (watched == m_ui.label_member_to_left)
            moveSelectedToLeft();
        else if (watched == m_ui.label1_member1_sort || watched == m_ui.label2_member1_sort_arrowhead)
            toggleSelectedSort();
        else if (watched == m_ui.label1_member0_filter || watched == m_ui.label3_member0_filter_arrowead)
            openFilter();
    }
    // The event is passed on and not swallowed, so a push button still gets its release and does
    // not stay pressed.
    return QWidget::eventFilter(watched, event);
}

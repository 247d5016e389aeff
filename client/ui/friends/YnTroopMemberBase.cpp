#include "YnTroopMemberBase.h"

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
#include <QStandardItemModel>
#include <QToolTip>
#include <QVBoxLayout>
#include <unordered_set>

#include "YnAvatarPaint.h"
#include "YnBalloonTip.h"
#include "YnDbPeers.h"
#include "YnFriendsCommon.h"
#include "YnHandles.h"
#include "YnImRecords.h"
#include "YnTroopMemberFilter.h"
#include "YnTroopParts.h"
#include "YnUiUtils.h"

namespace {

// Shared by every picker of the process, UI thread only.
bool s_selectedSortFlag = true;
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

namespace {

// By enrol time.
QVariant memberKey(const QModelIndex& index)
{
    return index.data(CYnCTroopMemberListView::kRoleTime);
}

void paintMember(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QRect r = option.rect;
    if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))
        painter->fillRect(r, QColor(225, 237, 245));
    const SharedYnImLiveCourseMemberPtr member = CYnCTroopMemberListView::memberOf(index);
    if (!member) return;
    if (index.data(CYnCTroopMemberListView::kRoleSide).toInt() == 0 && member->flag)
        painter->fillRect(r, QColor(209, 221, 229));
    const QString date =
        QDateTime::fromSecsSinceEpoch(member->createTime).toLocalTime().toString(QStringLiteral("yyyy-M-d"));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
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
    , m_model(new QStandardItemModel(this))
    , m_proxy(new CYnTroopListSort(memberKey, this))
{
    registerMemberType();
    m_proxy->setDynamicSortFilter(true);
    m_proxy->setSourceModel(m_model);
    m_proxy->sort(0, Qt::AscendingOrder);
    setModel(m_proxy);
    setItemDelegate(new CYnTroopParts(paintMember, this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
}

namespace {

// A row of the picker keeps its record, side and enrol time as plain fields
// and answers their roles itself: no per-row table of values to build, and
// the sort reads the time without a search. Other roles (and any value set
// later) go to the standard item's own table.
class CYnTroopMemberItem : public QStandardItem
{
public:
    CYnTroopMemberItem(const SharedYnImLiveCourseMemberPtr& member, int side)
        : m_member(member), m_side(side), m_time(member->createTime)
    {
    }
    const SharedYnImLiveCourseMemberPtr& member() const { return m_member; }
    QVariant data(int role) const override
    {
        switch (role) {
            case CYnCTroopMemberListView::kRoleMember:
                return QVariant::fromValue(m_member);
            case CYnCTroopMemberListView::kRoleSide:
                return m_side;
            case CYnCTroopMemberListView::kRoleTime:
                return m_time;
            case kFlagsRole:
                if (!m_ownFlags)
                    return int(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled |
                               Qt::ItemIsDropEnabled);
                break;
            default:
                break;
        }
        return QStandardItem::data(role);
    }
    void setData(const QVariant& value, int role) override
    {
        switch (role) {
            case CYnCTroopMemberListView::kRoleMember:
                m_member = value.value<SharedYnImLiveCourseMemberPtr>();
                break;
            case CYnCTroopMemberListView::kRoleSide:
                m_side = value.toInt();
                break;
            case CYnCTroopMemberListView::kRoleTime:
                m_time = value.toInt();
                break;
            case kFlagsRole:
                m_ownFlags = true;
                QStandardItem::setData(value, role);
                return;
            default:
                QStandardItem::setData(value, role);
                return;
        }
        emitDataChanged();
    }

private:
    // Where a standard item keeps its flags; the picker's rows are not
    // editable until told otherwise.
    static constexpr int kFlagsRole = Qt::UserRole - 1;
    SharedYnImLiveCourseMemberPtr m_member;
    int m_side;
    int m_time;
    bool m_ownFlags = false;
};

}  // namespace

QStandardItem* CYnCTroopMemberListView::makeItem(const SharedYnImLiveCourseMemberPtr& member) const
{
    return new CYnTroopMemberItem(member, m_side);
}

SharedYnImLiveCourseMemberPtr CYnCTroopMemberListView::memberOf(const QModelIndex& index)
{
    // The picker's own rows are read directly; a row of any other model
    // through its role.
    QModelIndex at = index;
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(at.model()))
        at = proxy->mapToSource(at);
    if (const auto* model = qobject_cast<const QStandardItemModel*>(at.model()))
        if (const auto* item = dynamic_cast<const CYnTroopMemberItem*>(model->itemFromIndex(at)))
            return item->member();
    return index.data(kRoleMember).value<SharedYnImLiveCourseMemberPtr>();
}

int CYnCTroopMemberListView::addMember(const SharedYnImLiveCourseMemberPtr& member)
{
    if (!member) return -1;
    if (m_items.count(member.get())) {
        viewport()->update();
        return 0;
    }
    QStandardItem* item = makeItem(member);
    m_model->appendRow(item);
    m_items[member.get()] = item;
    m_byUser.emplace(member->userId, member);
    return 0;
}

void CYnCTroopMemberListView::appendMembers(const std::vector<SharedYnImLiveCourseMemberPtr>& members)
{
    // One insertion for the whole page: the proxy sorts it in once.
    QList<QStandardItem*> items;
    items.reserve(static_cast<int>(members.size()));
    for (const auto& member : members) {
        if (!member || m_items.count(member.get())) continue;
        QStandardItem* item = makeItem(member);
        m_items[member.get()] = item;
        m_byUser.emplace(member->userId, member);
        items.append(item);
    }
    if (!items.isEmpty()) {
        m_model->invisibleRootItem()->insertRows(m_model->rowCount(), items);
    }
    viewport()->update();
}

int CYnCTroopMemberListView::removeMember(const SharedYnImLiveCourseMemberPtr& member)
{
    if (!member) return -1;
    auto found = m_items.find(member.get());
    if (found == m_items.end()) return 0;
    m_model->removeRow(found->second->row());
    m_items.erase(found);
    auto range = m_byUser.equal_range(member->userId);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == member) {
            m_byUser.erase(it);
            break;
        }
    }
    return 0;
}

SharedYnImLiveCourseMemberPtr CYnCTroopMemberListView::findUser(int userId) const
{
    auto found = m_byUser.find(userId);
    return found == m_byUser.end() ? nullptr : found->second;
}

bool CYnCTroopMemberListView::getMembers(std::vector<SharedYnImLiveCourseMemberPtr>& out) const
{
    out.clear();
    if (m_items.empty()) return false;
    out.reserve(m_items.size());
    for (const auto& entry : m_items)
        out.push_back(static_cast<const CYnTroopMemberItem*>(entry.second)->member());
    return true;
}

bool CYnCTroopMemberListView::contains(const SharedYnImLiveCourseMemberPtr& member) const
{
    return member && m_items.count(member.get()) != 0;
}

void CYnCTroopMemberListView::clearMembers()
{
    m_model->clear();
    m_items.clear();
    m_byUser.clear();
}

bool CYnCTroopMemberListView::isDescending() const
{
    return m_proxy->descending;
}

void CYnCTroopMemberListView::setSortAscending()
{
    m_proxy->descending = false;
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
    for (int r = 0; r < m_proxy->rowCount(); ++r) out.push_back(memberOf(m_proxy->index(r, 0)));
    return out;
}

void CYnCTroopMemberListView::showItemToolTip(QPoint globalPos, QModelIndex index)
{
    if (index.data(kRoleNoToolTip).toInt() != 0) return;
    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) QToolTip::showText(globalPos, ynPlainToolTip(text), this);
}

// ---------------------------------------------------------------------------
// Widget tree

void CYnTroopMemberBaseUi::setupUi(QWidget* picker)
{
    if (picker->objectName().isEmpty()) picker->setObjectName(QStringLiteral("CYnTroopMemberBase"));
    picker->resize(716, 520);
    widget_main = new QWidget(picker);
    widget_main->setObjectName(QStringLiteral("widget_main"));
    widget_main->setGeometry(0, 0, 636, 400);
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

    widget_filter = new QWidget(picker);
    widget_filter->setObjectName(QStringLiteral("widget_filter"));
    widget_filter->setGeometry(0, 0, 636, 440);
    retranslateUi(picker);
}

void CYnTroopMemberBaseUi::retranslateUi(QWidget*)
{
    const char* ctx = "CYnTroopMemberBase";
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
    setWindowFlag(Qt::Window, false);
    setAttribute(Qt::WA_TranslucentBackground);
    m_ui.setupUi(this);
    m_ui.widget_filter->setAttribute(Qt::WA_TranslucentBackground);
    m_ui.widget_filter->hide();
    setStyleSheet(readTextFiles(QStringLiteral(":/resources/styles/myqscrollbar.css"),
                                QStringLiteral(":/resources/styles/troopmemberbase.css")));
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_ui.label1_member0_filter, m_ui.label3_member0_filter_arrowead, m_ui.label_member_to_left,
             m_ui.label_member_to_right, m_ui.label1_member1_sort, m_ui.label2_member1_sort_arrowhead})
        w->installEventFilter(this);
    m_ui.listView0_member_left->setSide(0);
    m_ui.listView1_member_right->setSide(1);
    m_ui.label3_member0_filter_arrowead->setPixmap(
        QPixmap(QStringLiteral(":/resources/images/createtroop/to_up.png")));
    toggleSelectedSort();
    m_queryHead = std::make_shared<_YnImLiveCourseMemberHead>();
    applyLoadedOrder();
    for (CYnCTroopMemberListView* list : {m_ui.listView0_member_left, m_ui.listView1_member_right}) {
        QObject::connect(list, &CYnControlListView::signalMenu, this,
                         [this, list](QModelIndex index) { showMenu(list, index); });
        QObject::connect(list, &QAbstractItemView::clicked, this,
                         [this, list](const QModelIndex& index) { onListClicked(list, index); });
    }
    QObject::connect(m_ui.listView0_member_left->verticalScrollBar(), &QScrollBar::valueChanged, this,
                     [this](int value) {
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
    m_queryHead->ctx = std::make_shared<_YnImLiveCourseMemberCtx>(*m_queryHead->ctx);
    m_queryHead->ctx->page = 1;
    m_allLoaded = false;
    m_requestPending = false;
}

void CYnTroopMemberBase::reset()
{
    m_ui.listView0_member_left->clearMembers();
    m_ui.listView1_member_right->clearMembers();
    m_queryHead->ctx = std::make_shared<_YnImLiveCourseMemberCtx>();
    restartQuery();
    m_loadedCount = 0;
    m_ui.label0_member0_title_left->setText(loadedTitle(0));
    m_ui.label0_member1_title_right->setText(selectedTitle(0));
    m_ui.widget_filter->hide();
    if (m_filterPopup) m_filterPopup->hide();
    m_ui.label3_member0_filter_arrowead->setPixmap(
        QPixmap(QStringLiteral(":/resources/images/createtroop/to_up.png")));
    applyLoadedOrder();
}

void CYnTroopMemberBase::setCourse(int groupId, int liveCourseId)
{
    if (liveCourseId == m_queryHead->ctx->liveCourseId) return;
    m_queryHead->groupId = groupId;
    m_queryHead->ctx->liveCourseId = liveCourseId;
    m_ui.listView0_member_left->clearMembers();
    m_ui.listView1_member_right->clearMembers();
    restartQuery();
    m_loadedCount = 0;
    m_ui.label0_member0_title_left->setText(loadedTitle(0));
    m_ui.label0_member1_title_right->setText(selectedTitle(0));
    requestPage();
}

void CYnTroopMemberBase::setTroopMembers(
    const std::shared_ptr<std::vector<std::shared_ptr<_IMTroopMember>>>& members)
{
    m_troopMembers = members;
}

bool CYnTroopMemberBase::isRequestPending() const
{
    return m_requestPending && ynFriendsTick() - m_requestSince < static_cast<quint64>(kPageRequestTimeoutMs);
}

void CYnTroopMemberBase::requestPage()
{
    if (m_allLoaded) return;
    // One request in flight: no page is asked twice or skipped.
    if (isRequestPending()) return;
    IYnChatHandle* chat = ynChatHandle("getLiveCourseMember");
    if (!chat) return;
    m_requestPending = true;
    m_requestSince = ynFriendsTick();
    chat->getLiveCourseMember(m_queryHead);
}

void CYnTroopMemberBase::setMemberPage(const std::shared_ptr<_YnImLiveCourseMemberHead>& page)
{
    if (!page || page->ctx != m_queryHead->ctx) return;
    m_requestPending = false;
    const auto& students =
        page->members ? *page->members : std::vector<std::shared_ptr<_YnImLiveCourseMember>>();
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
        if (SharedYnImLiveCourseMemberPtr chosen = right->findUser(s->userId)) {
            take.push_back(chosen);
        } else if (SharedYnImLiveCourseMemberPtr listed = left->findUser(s->userId)) {
            take.push_back(listed);
        } else {
            auto it = fresh.emplace(s->userId, s).first;
            take.push_back(it->second);
        }
    }
    if (!students.empty()) {
        if (m_queryHead->ctx->page == 1)
            m_loadedCount = static_cast<int>(take.size());
        else
            m_loadedCount += static_cast<int>(take.size());
        m_queryHead->ctx->page += 1;
        m_ui.listView0_member_left->appendMembers(take);
        setLoadedTitle();
    }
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
    std::vector<SharedYnImLiveCourseMemberPtr> chosen;
    for (const QModelIndex& index : left->selectionModel()->selectedIndexes()) {
        SharedYnImLiveCourseMemberPtr member = CYnCTroopMemberListView::memberOf(index);
        if (!member) continue;
        member->flag = true;
        chosen.push_back(member);
    }
    m_ui.listView1_member_right->appendMembers(chosen);
    left->clearSelection();
    left->viewport()->update();
    updateCount();
}

void CYnTroopMemberBase::moveSelectedToLeft()
{
    CYnCTroopMemberListView* right = m_ui.listView1_member_right;
    std::vector<SharedYnImLiveCourseMemberPtr> gone;
    for (const QModelIndex& index : right->selectionModel()->selectedIndexes()) {
        SharedYnImLiveCourseMemberPtr member = CYnCTroopMemberListView::memberOf(index);
        if (member) gone.push_back(member);
    }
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
    if (now - last >= static_cast<quint64>(kDoubleClickMs)) {
        last = now;
        return;
    }
    SharedYnImLiveCourseMemberPtr member = CYnCTroopMemberListView::memberOf(index);
    if (!member) return;
    if (loadedSide) {
        member->flag = true;
        m_ui.listView1_member_right->addMember(member);
        m_ui.listView0_member_left->viewport()->update();
    } else {
        member->flag = false;
        m_ui.listView1_member_right->removeMember(member);
        m_ui.listView0_member_left->viewport()->update();
    }
    updateCount();
}

void CYnTroopMemberBase::toggleSelectedSort()
{
    s_selectedSortFlag = !s_selectedSortFlag;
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
        const QPoint at =
            m_ui.label1_member0_filter->mapTo(this, m_ui.label1_member0_filter->rect().bottomLeft());
        m_filterPopup =
            CYNCTroopMemberFilter::create(this, at, [this](int result) { onFilterClosed(result); });
    }
    m_filterPopup->showWindow();
    m_filterPopup->raise();
    m_filterPopup->loadFrom(m_queryHead);
}

void CYnTroopMemberBase::onFilterClosed(int result)
{
    if (result == 0) {
        if (!m_filterPopup->storeTo(m_queryHead)) return;
        m_ui.listView0_member_left->clearMembers();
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
    const int userId = member->userId;
    menu.addAction(QStringLiteral("查看成员信息"), [userId] { showUserCard(userId, 0); });
    menu.exec(QCursor::pos() - QPoint(17, 19));
}

bool CYnTroopMemberBase::eventFilter(QObject* watched, QEvent* event)
{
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
    return QWidget::eventFilter(watched, event);
}

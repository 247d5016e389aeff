/*
 * Fills, sorts and paints a tree of course groups and a member group. Rows live in a
 * QStandardItemModel and carry their record and a few tag values as item data; a sorting proxy
 * stands between that model and the view, and the delegate draws rows from the tags and the
 * record. Member records enter through setMembers and the update calls, which keep a map from user
 * id to row in step with the model, then recount the heading and repaint. Mouse input leaves as a
 * handle value or as signals, which the enclosing panel passes on.
 */
#include "YnChatWindowRightWidget.h"

#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QToolTip>
#include <QVBoxLayout>

#include "YnAvatarPaint.h"
#include "YnChatEnv.h"
#include "YnChatMetaTypes.h"
#include "YnFormRegistry.h"
#include "YnHandles.h"
#include "YnHashImage.h"

namespace {

const QColor kText(87, 94, 101);
const QColor kHover(225, 237, 245);
const QColor kCourseHover(49, 175, 255);
const char* const kMask = ":/resources/images/avatar_mask.png";

// The local static runs the registration on the first call only, so the view's constructor and
// ynChatMemberOf can both call this without a check of their own.
void registerTypes()
{
    static const bool done = [] {
        qRegisterMetaType<SharedIMTroopMemberPtr>("SharedIMTroopMemberPtr");
        qRegisterMetaType<SharedYnImLiveCourseArrayPtr>("SharedYnImLiveCourseArrayPtr");
        qRegisterMetaType<SharedYnImLiveCoursePtr>("SharedYnImLiveCoursePtr");
        return true;
    }();
    (void)done;
}

QString courseHeading(int kind)
{
    switch (kind) {
        case 0:
            return CYnChatWindowRightLiveView::tr("his mgr live");
        case 1:
            return CYnChatWindowRightLiveView::tr("his sign live");
        case 2:
            return CYnChatWindowRightLiveView::tr("recommend live");
        default:
            return QString();
    }
}

// For a letter other than these three the result is empty; addLiveGroup then leaves kIconRole
// unset and paint skips the picture, while the name keeps its place.
QString courseIcon(char type)
{
    switch (type) {
        case 'L':
            return QStringLiteral(":/resources/images/chatwin/course_live.png");
        case 'Q':
            return QStringLiteral(":/resources/images/chatwin/course_question.png");
        case 'V':
            return QStringLiteral(":/resources/images/chatwin/course_vip.png");
        default:
            return QString();
    }
}

// A row without the tag yields 0, which matches neither section, so callers fall through to the
// base class behaviour.
int section(const QModelIndex& index)
{
    return index.data(CYnChatWindowRightLiveView::kSectionRole).toInt();
}

bool isGroup(const QModelIndex& index)
{
    return index.data(CYnChatWindowRightLiveView::kGroupRole).toInt() == 1;
}

// The pointer is empty when the row stores something else under this role, such as a course
// heading, which holds the whole array.
SharedYnImLiveCoursePtr courseOf(const QModelIndex& index)
{
    return index.data(CYnChatWindowRightLiveView::kRecordRole).value<SharedYnImLiveCoursePtr>();
}

bool userOnline(const SharedYnUserContactPtr& user)
{
    return user && user->online == 1;
}

}  // namespace

// Takes view indexes as well as source ones, because the proxy passes a role's data through
// unchanged.
SharedIMTroopMemberPtr ynChatMemberOf(const QModelIndex& index)
{
    registerTypes();
    return index.data(CYnChatWindowRightLiveView::kRecordRole).value<SharedIMTroopMemberPtr>();
}

// --- delegate ----------------------------------------------------------------

CYnChatWindowRightLiveView::CYNChatRightLiveDelegate::CYNChatRightLiveDelegate(
    CYnChatWindowRightLiveView* view)
    : QStyledItemDelegate(view)
    , m_emptyAvatar(
          maskPixmap(CYnHashImage::pixmap(QStringLiteral(":/resources/images/main/list_avatar_empty.png")),
                     CYnHashImage::pixmap(QLatin1String(kMask)), QSize(32, 32)))
    , m_member(CYnHashImage::pixmap(QStringLiteral(":/resources/images/main/im/member.png")))
    , m_creator(CYnHashImage::pixmap(QStringLiteral(":/resources/images/main/im/creator.png")))
    , m_manager(CYnHashImage::pixmap(QStringLiteral(":/resources/images/main/im/manager.png")))
    , m_forbid(CYnHashImage::pixmap(QStringLiteral(":/resources/images/main/im/forbid.png")))
    , m_courseInfo(CYnHashImage::pixmap(QStringLiteral(":/resources/images/main/im/course_info.png")))
    , m_view(view)
{
}

// Headings and courses are 24 pixels high and members 32, which leaves 4 pixels above and below
// the 24-pixel avatar. paint relies on these heights for its fixed icon sizes.
QSize CYnChatWindowRightLiveView::CYNChatRightLiveDelegate::sizeHint(const QStyleOptionViewItem& option,
                                                                     const QModelIndex& index) const
{
    if (section(index) == 1 || (section(index) == 2 && isGroup(index))) return QSize(option.rect.width(), 24);
    if (section(index) == 2) return QSize(option.rect.width(), 32);
    return QStyledItemDelegate::sizeHint(option, index);
}

// The section and group tags select one of four layouts; a row with neither section paints
// nothing. The font, pen and render hints set here are undone by the restore at the end, so no
// branch may return early.
void CYnChatWindowRightLiveView::CYNChatRightLiveDelegate::paint(QPainter* painter,
                                                                 const QStyleOptionViewItem& option,
                                                                 const QModelIndex& index) const
{
    const QRect r = option.rect;
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool selected = option.state & QStyle::State_Selected;
    QFont font = painter->font();
    font.setPixelSize(12);
    // Measured from the same 12-pixel font that is set on the painter; with another font the text
    // would be shortened at the wrong width.
    const QFontMetrics fm(font);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter->save();
    painter->setFont(font);
    if (section(index) == 1 && isGroup(index)) {
        painter->setPen(kText);
        drawElidedTextMiddle(painter, QRect(10, r.top(), r.right() - 10, r.height()), fm,
                             index.data(Qt::DisplayRole).toString(), flags);
    } else if (section(index) == 1) {
        const SharedYnImLiveCoursePtr course = courseOf(index);
        if (course) {
            if (hovered) painter->fillRect(r, kHover);
            const QRect icon(10, r.top() + 3, 28, 18);
            const QString iconPath = index.data(kIconRole).toString();
            if (!iconPath.isEmpty()) {
                const QPixmap pm = CYnHashImage::pixmap(iconPath);
                painter->drawPixmap(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, pm.size(), icon),
                                    pm);
            }
            // QRect::right() is the last pixel inside, so the icon area covers 10 to 37 and the
            // name starts at 43, whether or not an icon was drawn.
            painter->setPen(hovered || selected ? kCourseHover : kText);
            drawElidedTextMiddle(painter,
                                 QRect(icon.right() + 6, r.top(), r.right() - icon.right() - 6, r.height()),
                                 fm, QString::fromStdWString(course->name), flags);
        }
    } else if (section(index) == 2 && isGroup(index)) {
        if (hovered) painter->fillRect(r, kHover);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect icon(2, r.top(), 24, 24);
        painter->drawPixmap(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, m_member.size(), icon),
                            m_member);
        painter->setPen(kText);
        drawElidedTextMiddle(painter,
                             QRect(icon.right() + 2, r.top(), r.right() - icon.right() - 2, r.height()), fm,
                             index.data(Qt::DisplayRole).toString(), flags);
    } else if (section(index) == 2) {
        const SharedIMTroopMemberPtr member = ynChatMemberOf(index);
        if (member) {
            if (hovered) painter->fillRect(r, kHover);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            const SharedYnUserContactPtr user = member->getUser();
            const QRect avatar(6, r.top() + (r.height() - 24) / 2, 24, 24);
            QString path;
            // The user's own row takes its picture from chatenv and does not depend on the contact
            // record, which may be empty.
            if (member->userId == chatenv::myUserId())
                path = chatenv::myAvatarPath();
            else if (user && user->avatar)
                path = QString::fromStdWString(user->avatar->localPath);
            QPixmap picture;
            if (!path.isEmpty()) {
                const QPixmap loaded(path);
                if (!loaded.isNull())
                    picture = maskPixmap(loaded, QPixmap(QLatin1String(kMask)), QSize(24, 24));
            }
            // Reached with no path and also with a file that did not load, so a row still gets a
            // picture.
            if (picture.isNull())
                picture = m_emptyAvatar.scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            // The last argument is true for an online user and also for a member whose user record
            // is absent; only a known user who is not online gives false.
            paintIcon(painter, avatar, picture, !user || userOnline(user));
            // With a row 179 wide starting at 0, the name begins at 35 and is 111 wide, so it ends
            // at 145 and stays clear of the badge, which begins at 153.
            const QRect name(avatar.right() + 6, r.top() + (r.height() - 28) / 2,
                             r.width() - r.left() - 32 - 36, 28);
            if (user) {
                // Red needs both VIP and online. The isRefuse test comes second and replaces
                // either colour with green.
                QColor pen = (user->isVip(false) && userOnline(user)) ? QColor(241, 34, 14) : kText;
                if (user->isRefuse()) pen = QColor(34, 241, 14);
                painter->setPen(pen);
                const QString text =
                    QString::fromStdWString(user->remark.empty() ? user->username : user->remark);
                drawElidedText(painter, name, fm, text, Qt::ElideRight, flags);
            }
            const QRect badge(r.width() - 26, r.top() + (r.height() - 16) / 2, 16, 16);
            const QPixmap* pm = nullptr;
            QString tip;
            // One badge at most, with the role tested first: a creator or manager whose forbid is
            // -1 still shows the role badge.
            if (member->role == 2) {
                pm = &m_creator;
                tip = QStringLiteral("群主");
            } else if (member->role == 1) {
                pm = &m_manager;
                tip = QStringLiteral("管理员");
            } else if (member->forbid == -1) {
                pm = &m_forbid;
                tip = QStringLiteral("被禁言");
            }
            if (pm) painter->drawPixmap(badge, *pm);
            if (!tip.isEmpty()) {
                // The badge is painted, so an empty label is laid over it just to carry the tool
                // tip. Looking up the index widget first reuses the label on later paints instead
                // of adding one each time; setIndexWidget hands it to the view.
                auto* label = qobject_cast<QLabel*>(m_view->indexWidget(index));
                if (!label) {
                    label = new QLabel(m_view);
                    label->setStyleSheet(QStringLiteral("QLabel{border:none;width:%1px;height:%2px;}")
                                             .arg(badge.width())
                                             .arg(badge.height()));
                    m_view->setIndexWidget(index, label);
                }
                label->move(badge.topLeft());
                label->setToolTip(tip);
            }
        }
    }
    painter->restore();
}

// --- order -------------------------------------------------------------------

bool CYnChatWindowRightLiveView::CYNChatRightLiveSortProxyModel::lessThan(const QModelIndex& left,
                                                                          const QModelIndex& right) const
{
    // The proxy compares rows under one parent. At the top level that can mix course headings with
    // the member heading, and both carry kSortRole, so testing the left row is enough to choose
    // the rule.
    const int s = section(left);
    if (s == 1 || (s == 2 && isGroup(left)))
        return left.data(kSortRole).toInt() < right.data(kSortRole).toInt();
    if (s != 2) return QSortFilterProxyModel::lessThan(left, right);
    const SharedIMTroopMemberPtr l = ynChatMemberOf(left);
    const SharedIMTroopMemberPtr r = ynChatMemberOf(right);
    const SharedYnUserContactPtr lu = l ? l->getUser() : nullptr;
    const SharedYnUserContactPtr ru = r ? r->getUser() : nullptr;
    if (!l || !r || !lu || !ru) return QSortFilterProxyModel::lessThan(left, right);
    // The view sorts in descending order, so "less" means further down: role 2 comes first, then
    // 1, then 0.
    if (l->role != r->role) return l->role < r->role;
    const int me = chatenv::myUserId();
    // Puts the user's own row above the other role 0 members, but not above managers or the
    // creator. An own id of 0 turns this off.
    if (me != 0 && lu->id == me && l->role == 0 && r->role == 0) return false;
    if (me != 0 && ru->id == me && l->role == 0 && r->role == 0) return true;
    // When just one of the two is online, the left row is less exactly if the right one is online,
    // which moves online members up. The VIP test below works the same way.
    if (userOnline(lu) != userOnline(ru)) return userOnline(ru);
    if (lu->isVip(false) != ru->isVip(false)) return ru->isVip(false);
    // Reversed on purpose of the descending sort: with times 200 on the left and 100 on the right
    // the left is less, so the earlier time is listed first.
    return l->createTime > r->createTime;
}

// --- view ----------------------------------------------------------------------

CYnChatWindowRightLiveView::CYnChatWindowRightLiveView(QWidget* parent) : QTreeView(parent)
{
    registerTypes();
    m_model = new QStandardItemModel(this);
    setItemDelegate(new CYNChatRightLiveDelegate(this));
    m_proxy = new CYNChatRightLiveSortProxyModel(this);
    m_proxy->setDynamicSortFilter(true);
    m_proxy->setSourceModel(m_model);
    setModel(m_proxy);
    installEventFilter(this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setProperty("showDropIndicator", false);
    setIndentation(0);
    setRootIsDecorated(false);
    setHeaderHidden(true);
    setExpandsOnDoubleClick(false);
    setMouseTracking(true);
    setSortingEnabled(true);
    // lessThan is written for this direction; ascending order would put the creator last. It
    // follows setSortingEnabled, which itself sorts by whatever the header indicates.
    sortByColumn(0, Qt::DescendingOrder);
}

// Appends a new heading on every call, even for an empty course list, and does not look for an
// existing group of the same kind. Null courses are skipped.
void CYnChatWindowRightLiveView::addLiveGroup(const SharedYnImLiveCourseArrayPtr& list)
{
    if (!list) return;
    auto* group = new QStandardItem(courseHeading(list->kind));
    group->setData(1, kGroupRole);
    group->setData(1, kSectionRole);
    group->setData(QVariant::fromValue(list), kRecordRole);
    // Negated so that the descending sort lists kinds in rising order: 0, 1, 2 become 0, -1, -2.
    group->setData(-list->kind, kSortRole);
    m_model->appendRow(group);
    expandAll();
    for (const SharedYnImLiveCoursePtr& course : list->courses) {
        if (!course) continue;
        auto* row = new QStandardItem(QString::fromStdWString(course->name));
        row->setData(0, kGroupRole);
        row->setData(1, kSectionRole);
        row->setData(QVariant::fromValue(course), kRecordRole);
        // The letter's code is the sort key, so V (86) comes before Q (81) and L (76). Going
        // through unsigned char keeps codes above 127 from turning negative.
        row->setData(static_cast<int>(static_cast<unsigned char>(course->courseType)), kSortRole);
        const QString icon = courseIcon(course->courseType);
        if (!icon.isEmpty()) row->setData(icon, kIconRole);
        group->appendRow(row);
    }
    // Branch arrows and double-click expansion are switched off, so the code opens the groups
    // itself.
    expandAll();
}

void CYnChatWindowRightLiveView::ensureMembersGroup()
{
    if (m_membersGroup) return;
    m_membersGroup = new QStandardItem;
    m_membersGroup->setData(1, kGroupRole);
    m_membersGroup->setData(2, kSectionRole);
    m_membersGroup->setData(0, kSortRole);
    m_model->appendRow(m_membersGroup);
    expandAll();
}

// Replaces the record in an existing row or adds a row for an unknown user id. It does not look at
// status, and it leaves the recount to the caller, so a batch counts once.
void CYnChatWindowRightLiveView::addOrUpdate(const SharedIMTroopMemberPtr& member)
{
    if (!member) return;
    auto it = m_memberRows.find(member->userId);
    if (it != m_memberRows.end()) {
        it->second->setData(QVariant::fromValue(member), kRecordRole);
        return;
    }
    ensureMembersGroup();
    auto* row = new QStandardItem;
    row->setData(0, kGroupRole);
    row->setData(2, kSectionRole);
    row->setData(0, kSortRole);
    row->setData(QVariant::fromValue(member), kRecordRole);
    // The record is set before the row is appended, because the proxy may compare the row as soon
    // as it is inserted.
    m_membersGroup->appendRow(row);
    m_memberRows[member->userId] = row;
}

// Counts through the shared records afresh instead of keeping a running total. A member without a
// user record adds to the total but not to the online part: three rows with two online give (2/3).
void CYnChatWindowRightLiveView::recount()
{
    int online = 0;
    for (const auto& kv : m_memberRows) {
        const SharedIMTroopMemberPtr member = kv.second->data(kRecordRole).value<SharedIMTroopMemberPtr>();
        const SharedYnUserContactPtr user = member ? member->getUser() : nullptr;
        if (userOnline(user)) ++online;
    }
    if (m_membersGroup)
        m_membersGroup->setText(
            QStringLiteral("群成员(%1/%2)").arg(online).arg(static_cast<int>(m_memberRows.size())));
}

// Merges the list into the tree: status 1 removes a member's row, an unknown id gets one, and a
// row already there keeps its present record. Members the list does not mention stay.
void CYnChatWindowRightLiveView::setMembers(const std::vector<SharedIMTroopMemberPtr>& members)
{
    ensureMembersGroup();
    for (const SharedIMTroopMemberPtr& member : members) {
        if (!member) continue;
        auto it = m_memberRows.find(member->userId);
        if (member->status == 1) {
            if (it != m_memberRows.end()) {
                // removeRow deletes the item, so its row number is read first and the map entry is
                // erased right after, before anything can use the old pointer.
                m_membersGroup->removeRow(it->second->row());
                m_memberRows.erase(it);
            }
        } else if (it == m_memberRows.end()) {
            addOrUpdate(member);
        }
    }
    recount();
    viewport()->update();
    m_proxy->sort(0, Qt::DescendingOrder);
}

void CYnChatWindowRightLiveView::updateMember(const SharedIMTroopMemberPtr& member)
{
    addOrUpdate(member);
    recount();
    viewport()->update();
}

void CYnChatWindowRightLiveView::updateMembers(const std::vector<SharedIMTroopMemberPtr>& members)
{
    for (const SharedIMTroopMemberPtr& member : members) addOrUpdate(member);
    recount();
    viewport()->update();
}

void CYnChatWindowRightLiveView::removeMember(int userId)
{
    auto it = m_memberRows.find(userId);
    if (it == m_memberRows.end()) return;
    QStandardItem* row = it->second;
    if (QStandardItem* parent = row->parent())
        parent->removeRow(row->row());
    else
        m_model->removeRow(row->row());
    m_memberRows.erase(it);
    recount();
    viewport()->update();
}

// For changes made inside the shared records, which the model cannot notice: the heading is
// counted again and the visible rows are redrawn from current values.
void CYnChatWindowRightLiveView::refresh()
{
    recount();
    viewport()->update();
    m_proxy->sort(0, Qt::DescendingOrder);
}

QModelIndex CYnChatWindowRightLiveView::memberIndex(int userId) const
{
    auto it = m_memberRows.find(userId);
    return it == m_memberRows.end() ? QModelIndex() : m_proxy->mapFromSource(it->second->index());
}

// A press with any button on a course hands its id to the chat handle as value 0, if there is a
// handle. On members only the right button acts. These presses do not reach QTreeView, so they do
// not select the row; headings get the normal handling.
void CYnChatWindowRightLiveView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid() && section(index) == 1 && !isGroup(index)) {
        const SharedYnImLiveCoursePtr course = courseOf(index);
        if (course) {
            if (CYnObjectHandle* handle = CYnObjectUi::getHandle(eIdChat))
                handle->setValue(0, CYnValue(course->courseId));
            return;
        }
    } else if (index.isValid() && section(index) == 2 && !isGroup(index)) {
        if (event->button() == Qt::RightButton) Q_EMIT signalMenu(index);
        return;
    }
    QTreeView::mousePressEvent(event);
}

// Qt delivers an ordinary press before the double click, so for a course the id has already gone
// to the handle when signalOpen is emitted.
void CYnChatWindowRightLiveView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid() && !isGroup(index) && (section(index) == 1 || section(index) == 2)) {
        Q_EMIT signalOpen(index);
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

bool CYnChatWindowRightLiveView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip && (watched == this || watched == viewport())) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The global position is mapped to the viewport because the event's local position belongs
        // to whichever widget received it. Member rows have no display text, and showText with an
        // empty string hides the tip.
        const QModelIndex index = indexAt(viewport()->mapFromGlobal(help->globalPos()));
        if (index.isValid() && !isGroup(index)) {
            QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString().toHtmlEscaped(),
                               this);
            return true;
        }
    }
    return QTreeView::eventFilter(watched, event);
}

// --- panel -----------------------------------------------------------------------

CYNChatWindowRightWidget::CYNChatWindowRightWidget(QWidget* parent) : CYNStyleWidgetHelper(parent)
{
    m_rightMainWidget = new QWidget(this);
    m_rightMainWidget->setObjectName(QStringLiteral("rightMainWidget"));
    m_liveView = new CYnChatWindowRightLiveView(m_rightMainWidget);
    m_liveView->setObjectName(QStringLiteral("teacherListView"));
    m_liveView->setFrameShape(QFrame::NoFrame);
    setObjectName(QStringLiteral("CYNChatWindowRightWidget"));
    auto* inner = new QVBoxLayout(m_rightMainWidget);
    inner->setContentsMargins(0, 10, 0, 2);
    inner->setSpacing(0);
    inner->addWidget(m_liveView);
    auto* outer = new QVBoxLayout(this);
    // The left margin of 1 leaves a one-pixel column of the panel uncovered, so 179 of the fixed
    // 180 pixels remain for the tree.
    outer->setContentsMargins(1, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_rightMainWidget);
    connect(m_liveView, &CYnChatWindowRightLiveView::signalOpen, this, &CYNChatWindowRightWidget::signalOpen);
    connect(m_liveView, &CYnChatWindowRightLiveView::signalMenu, this, &CYNChatWindowRightWidget::signalMenu);
    setFixedWidth(180);
}

CYNChatWindowRightWidget::~CYNChatWindowRightWidget()
{
    // The child view still exists here, as QWidget's destructor deletes children later. Clearing
    // deletes the items that the view's row map points to, so no member call may follow.
    m_liveView->sourceModel()->clear();
}

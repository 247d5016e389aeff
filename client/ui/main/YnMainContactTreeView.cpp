/*
 * Fills the two grouped lists of the main window, contacts and courses. In both, level 1 rows are
 * groups and level 0 rows sit under them, in a standard item model seen through a sorting proxy.
 * Each view keeps maps from ids to row items, so updates need no search of the model. The model
 * owns the items and the maps hold bare pointers, so a row and its map entry must go together. A
 * group has to be added before its children, and notices such as a failed load live in maps of
 * their own.
 */
#include "YnMainContactTreeView.h"

#include <QPainter>
#include <QToolTip>
#include <QTreeView>
#include <limits>

#include "YnMainPainters.h"

// Removes a row and deletes its item, so the caller's pointer is dead afterwards. A top-level item
// has no parent item and has to be removed through the model instead. A null row is ignored.
void ynRemoveRow(QStandardItemModel* model, QStandardItem* row)
{
    if (!row) return;
    if (QStandardItem* parent = row->parent())
        parent->removeRow(row->row());
    else if (model)
        model->removeRow(row->row());
}

// The row comes back unattached, and the caller owns it until it is appended to a group.
// reloadAction tells which list its link should load again.
QStandardItem* ynMakeLoadFailedRow(int reloadAction)
{
    auto* row = new QStandardItem;
    row->setData(0, eMainRoleLevel);
    row->setData(eMainKindLoadFailed, eMainRoleKind);
    row->setData(reloadAction, eMainRoleReload);
    // First under its group whatever the group sorts by.
    row->setData(std::numeric_limits<qint64>::max(), eMainRoleSortKey);
    row->setText(QObject::tr("列表加载失败"));
    return row;
}

void ynEnableRowLink(QAbstractItemView* view, QSortFilterProxyModel* proxy, QStandardItem* row)
{
    if (!view || !proxy || !row) return;
    // The link widget is registered under the proxy's index, not the model's, hence the mapping. A
    // row the proxy does not show maps to an invalid index, which has no widget, and nothing
    // happens.
    if (QWidget* link = view->indexWidget(proxy->mapFromSource(row->index()))) link->setEnabled(true);
}

namespace {

bool isLoadFailedRow(const QModelIndex& index)
{
    return mainLevel(index) == 0 && index.data(eMainRoleKind).toInt() == eMainKindLoadFailed;
}

// Counts the children in the source model through the item pointer stored on the row. Notice rows
// count too, so a group holding just a failed-load notice is not empty. A row without the pointer
// gives 0.
int childCountOf(const QModelIndex& index)
{
    const auto* self = index.data(eMainRoleSelf).value<QStandardItem*>();
    return self ? self->rowCount() : 0;
}

}  // namespace

// ---------------------------------------------------------------- contacts

namespace {

void paintContactRow(const QStyledItemDelegate* delegate, QPainter* painter,
                     const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const int level = mainLevel(index);
    // Has to be tested before the level, because the notice is a level 0 row too and would
    // otherwise be painted as a contact.
    if (isLoadFailedRow(index)) {
        paintLoadFailedRow(painter, qobject_cast<QTreeView*>(delegate->parent()), option.rect, index);
    } else if (level == 0) {
        ynmainpaint::paintRowBackground(painter, option, false);
        paintDialogRow(delegate, painter, option, index);
    } else if (level == 1) {
        ynmainpaint::paintRowBackground(painter, option, true);
        paintContactGroupHeader(delegate, painter, option, index);
    }
}

// Gives a notice 32 pixels, a contact 70 and a group header 32. A height of 0 is how a group is
// hidden: group 7 without rows gets 0, and 32 as soon as a contact or a notice is under it.
QSize contactRowSize(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const int level = mainLevel(index);
    if (isLoadFailedRow(index)) return QSize(option.rect.width(), 32);
    if (level == 0) return QSize(option.rect.width(), 70);
    if (level == 1) {
        // An empty friend group is hidden, except the first group (-1).
        const bool shown = childCountOf(index) > 0 || index.data(eMainRoleId).toInt() == -1;
        return QSize(option.rect.width(), shown ? 32 : 0);
    }
    return QSize();
}

// Groups by ascending id (group -1 first), contacts by descending weight.
bool contactRowBefore(const QModelIndex& left, const QModelIndex& right)
{
    // The operands are swapped to sort downwards. With keys 9 and 5, 5 < 9 puts the 9 first, and
    // the largest qint64 on a failed-load row puts it above the contacts.
    return mainSortKey(right) < mainSortKey(left);
}

// Keeps a notice's link where the painter puts it.
class CYnMainContactDelegate : public CYnRowDelegate
{
public:
    using CYnRowDelegate::CYnRowDelegate;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override
    {
        if (!ynmainpaint::placeRowLink(editor, option, index))
            CYnRowDelegate::updateEditorGeometry(editor, option, index);
    }
};

}  // namespace

CYnMainContactTreeView::CYnMainContactTreeView(QWidget* parent) : CYnRowView(parent, true, true)
{
    ynRegisterMainMetaTypes();
    // The view must be the delegate's parent, because paintContactRow gets the tree it draws for
    // from delegate->parent().
    setRows(new CYnMainContactDelegate(paintContactRow, contactRowSize, this),
            new CYnRowSortProxy(contactRowBefore, this));
}

void CYnMainContactTreeView::clearAll()
{
    // The maps are emptied along with the model, since model->clear() deletes the items they point
    // to.
    m_contactRows.clear();
    m_groupRows.clear();
    m_failedRows.clear();
    m_model->clear();
}

void CYnMainContactTreeView::addGroup(const SharedYnImGroupPtr& group)
{
    if (!group) return;
    // Adding a known group refreshes its row, so the call can be repeated without making
    // duplicates.
    if (QStandardItem* row = findGroupItem(group->id)) {
        refreshContactGroupItem(row, group);
        return;
    }
    auto* row = new QStandardItem;
    fillContactGroupItem(row, group);
    m_model->appendRow(row);
    m_groupRows[group->id] = row;
    // Creates the group's empty contact map. addContact, clearGroup and removeContact look it up
    // with find and do nothing when it is missing.
    m_contactRows[group->id];
    expandAll();
}

void CYnMainContactTreeView::removeGroup(int groupId)
{
    QStandardItem* row = findGroupItem(groupId);
    if (!row) return;
    // Deleting the group row also deletes the rows under it, so the pointers to its contacts and
    // its notice are dropped as well.
    m_groupRows.erase(groupId);
    m_contactRows.erase(groupId);
    m_failedRows.erase(groupId);
    ynRemoveRow(m_model, row);
}

void CYnMainContactTreeView::clearGroup(int groupId)
{
    QStandardItem* group = findGroupItem(groupId);
    auto inner = m_contactRows.find(groupId);
    if (!group || inner == m_contactRows.end()) return;
    // Takes out the contact rows one by one. The group header and a failed-load notice stay,
    // because they are not in this map.
    for (const auto& entry : inner->second) ynRemoveRow(m_model, entry.second);
    inner->second.clear();
}

// Adds the contact or, if the group already has it, refreshes its row. A contact for a group that
// was not added first is dropped silently.
void CYnMainContactTreeView::addContact(int groupId, const SharedIYnDialogPtr& dialog)
{
    QStandardItem* group = findGroupItem(groupId);
    auto inner = m_contactRows.find(groupId);
    if (!group || inner == m_contactRows.end() || !dialog) return;
    auto known = inner->second.find(dialog);
    if (known != inner->second.end()) {
        refreshDialogItem(known->second, dialog);
        return;
    }
    auto* row = new QStandardItem;
    addDialogItem(groupId, group, row, dialog);
    inner->second[dialog] = row;
}

void CYnMainContactTreeView::updateContact(int groupId, const SharedIYnDialogPtr& dialog)
{
    // Goes through addContact, so a contact the group does not have yet is added.
    addContact(groupId, dialog);
    viewport()->update();
}

void CYnMainContactTreeView::removeContact(int groupId, const SharedIYnDialogPtr& dialog)
{
    auto inner = m_contactRows.find(groupId);
    if (inner == m_contactRows.end()) return;
    auto known = inner->second.find(dialog);
    if (known == inner->second.end()) return;
    // The row pointer is copied out first, since erasing the entry invalidates the iterator.
    QStandardItem* row = known->second;
    inner->second.erase(known);
    ynRemoveRow(m_model, row);
}

// Shows or removes the group's failed-load notice. There is at most one per group: a second
// failure just enables its link again. The flag on the group row is set and cleared together with
// the notice, and the contacts already listed are left alone.
void CYnMainContactTreeView::setGroupLoadFailed(int groupId, bool failed)
{
    QStandardItem* group = findGroupItem(groupId);
    if (!group) return;
    auto known = m_failedRows.find(groupId);
    if (failed) {
        if (known != m_failedRows.end()) {
            ynEnableRowLink(this, proxy(), known->second);
            return;
        }
        QStandardItem* row = ynMakeLoadFailedRow(eMainReloadContacts);
        row->setData(groupId, eMainRoleGroupId);
        group->setData(true, eMainRoleLoadFailed);
        group->appendRow(row);
        m_failedRows[groupId] = row;
        return;
    }
    if (known == m_failedRows.end()) return;
    QStandardItem* row = known->second;
    m_failedRows.erase(known);
    group->setData(false, eMainRoleLoadFailed);
    ynRemoveRow(m_model, row);
}

QStandardItem* CYnMainContactTreeView::findGroupItem(int groupId) const
{
    auto it = m_groupRows.find(groupId);
    return it == m_groupRows.end() ? nullptr : it->second;
}

QStandardItem* CYnMainContactTreeView::findFailedRow(int groupId) const
{
    auto it = m_failedRows.find(groupId);
    return it == m_failedRows.end() ? nullptr : it->second;
}

void CYnMainContactTreeView::showItemToolTip(QPoint globalPos, QModelIndex index)
{
    // Group headers and the failed-load notice have no tooltip.
    if (mainLevel(index) != 0 || isLoadFailedRow(index)) return;
    QToolTip::showText(globalPos, plainToolTip(index.data(Qt::DisplayRole).toString()), this);
}

// ---------------------------------------------------------------- courses

void CYnMainCourseDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    const int level = mainLevel(index);
    if (level == 0) {
        ynmainpaint::paintRowBackground(painter, option, false);
        paintCourseRow(this, painter, option, index);
    } else if (level == 1) {
        ynmainpaint::paintRowBackground(painter, option, true);
        paintCourseGroupHeader(this, painter, option, index);
    }
}

QSize CYnMainCourseDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int level = mainLevel(index);
    // Negative ids mark notices, -1 for an empty list and -2 for a failed load. They take 32
    // pixels where a course takes 70.
    if (level == 0) return QSize(option.rect.width(), index.data(eMainRoleId).toInt() < 0 ? 32 : 70);
    if (level == 1) {
        // The managed-course list is hidden while it is empty.
        const bool hidden = index.data(eMainRoleId).toInt() == 1 && childCountOf(index) == 0;
        return QSize(option.rect.width(), hidden ? 0 : 32);
    }
    return QStyledItemDelegate::sizeHint(option, index);
}

void CYnMainCourseDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                 const QModelIndex& index) const
{
    if (ynmainpaint::placeRowLink(editor, option, index)) {
        return;
    } else if (editor->objectName() == QLatin1String(ynmainpaint::kLivingMarkerName)) {
        // The marker is recognised by its object name, so the widget has to be created with
        // kLivingMarkerName.
        editor->setGeometry(ynmainpaint::livingMarkerRect(option.rect));
    } else {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    }
}

namespace {

// Groups by id; courses by status, then by the lists' own sort value.
bool courseRowBefore(const QModelIndex& left, const QModelIndex& right)
{
    // For courses the keys decide first and the record's sort value breaks a tie: with equal keys,
    // sort 4 comes before sort 10. A row without a record counts as -1 and so stands before keys
    // of 0 and above. Two group rows compare by key alone.
    qint64 l = mainSortKey(left);
    qint64 r = mainSortKey(right);
    if (mainLevel(left) == 0 || mainLevel(right) == 0) {
        const SharedYnLiveItemPtr a = mainRecord<SharedYnLiveItemPtr>(left);
        const SharedYnLiveItemPtr b = mainRecord<SharedYnLiveItemPtr>(right);
        if (!a) l = -1;
        if (!b) r = -1;
        if (l == r && a && b) return a->sort < b->sort;
    }
    return l < r;
}

}  // namespace

CYnMainCourseTreeView::CYnMainCourseTreeView(QWidget* parent) : CYnRowView(parent, true, true)
{
    ynRegisterMainMetaTypes();
    setRows(new CYnMainCourseDelegate(this), new CYnRowSortProxy(courseRowBefore, this));
}

void CYnMainCourseTreeView::clearAll()
{
    m_courseRows.clear();
    m_groupRows.clear();
    m_placeholderRows.clear();
    m_failedRows.clear();
    m_heldPlaceholders.clear();
    m_model->clear();
}

void CYnMainCourseTreeView::addGroup(const SharedYnLiveGroupPtr& group)
{
    if (!group) return;
    if (QStandardItem* row = findGroupItem(group->id)) {
        refreshCourseGroupItem(row, group);
        return;
    }
    auto* row = new QStandardItem;
    fillCourseGroupItem(row, group);
    m_model->appendRow(row);
    m_groupRows[group->id] = row;
    // Creates the empty course map that addCourse requires before it accepts a course for this
    // group.
    m_courseRows[group->id];
    expandAll();
}

void CYnMainCourseTreeView::updateGroup(const SharedYnLiveGroupPtr& group)
{
    if (!group) return;
    // Refreshes a known group and, unlike addGroup, does not create a missing one.
    if (QStandardItem* row = findGroupItem(group->id)) refreshCourseGroupItem(row, group);
}

void CYnMainCourseTreeView::removeGroup(int groupId)
{
    QStandardItem* row = findGroupItem(groupId);
    if (!row) return;
    // All five maps are keyed by group and cleaned here. An entry left behind would point to a
    // deleted row or bring an old placeholder into a new group with the same id.
    m_groupRows.erase(groupId);
    m_courseRows.erase(groupId);
    m_placeholderRows.erase(groupId);
    m_failedRows.erase(groupId);
    m_heldPlaceholders.erase(groupId);
    ynRemoveRow(m_model, row);
}

void CYnMainCourseTreeView::clearGroup(int groupId)
{
    auto inner = m_courseRows.find(groupId);
    if (inner == m_courseRows.end()) return;
    // Removes real courses. The empty-list placeholder and the failed-load notice are kept in
    // other maps and stay.
    for (const auto& entry : inner->second) ynRemoveRow(m_model, entry.second);
    inner->second.clear();
}

// Adds or refreshes a course, or puts up the empty-list placeholder when liveId is -1. The row
// hangs under groupId while the maps are keyed by item->groupId, so callers have to pass the same
// id in both.
void CYnMainCourseTreeView::addCourse(int groupId, const SharedYnLiveItemPtr& item)
{
    QStandardItem* group = findGroupItem(groupId);
    if (!group || !item) return;
    const int itemGroup = item->groupId;
    if (item->liveId == -1) {
        // A failed load says nothing about the list being empty, so the placeholder is held back
        // while the notice is up. setGroupLoadFailed(id, false) brings it back if it still
        // applies.
        if (m_failedRows.count(itemGroup)) {
            m_heldPlaceholders[itemGroup] = item;
            return;
        }
        if (m_placeholderRows.count(itemGroup)) return;
        auto* row = new QStandardItem;
        row->setData(0, eMainRoleLevel);
        row->setData(-1, eMainRoleId);
        row->setData(itemGroup, eMainRoleGroupId);
        row->setData(QVariant::fromValue(item), eMainRoleRecord);
        row->setText(itemGroup == 2 ? QObject::tr("No VIP class") : QObject::tr("No open class"));
        group->appendRow(row);
        m_placeholderRows[itemGroup] = row;
        return;
    }
    // A real course proves the list is not empty, so both a held placeholder and a visible one are
    // discarded before the course goes in.
    m_heldPlaceholders.erase(itemGroup);
    auto placeholder = m_placeholderRows.find(itemGroup);
    if (placeholder != m_placeholderRows.end()) {
        QStandardItem* row = placeholder->second;
        m_placeholderRows.erase(placeholder);
        ynRemoveRow(m_model, row);
    }
    auto inner = m_courseRows.find(itemGroup);
    if (inner == m_courseRows.end()) return;
    auto known = inner->second.find(item->liveId);
    if (known != inner->second.end()) {
        refreshCourseItem(known->second, item);
        return;
    }
    auto* row = new QStandardItem;
    addCourseItem(itemGroup, group, row, item);
    inner->second[item->liveId] = row;
}

// Swaps a group between its failed-load notice and its normal state. On failure a visible
// placeholder is put aside, and once the failure is over it returns if the group still has no
// course. Courses already listed stay throughout.
void CYnMainCourseTreeView::setGroupLoadFailed(int groupId, bool failed)
{
    QStandardItem* group = findGroupItem(groupId);
    if (!group) return;
    if (failed) {
        if (QStandardItem* known = findFailedRow(groupId)) {
            // Failed again: the link that was used may ask once more.
            ynEnableRowLink(this, proxy(), known);
            return;
        }
        auto placeholder = m_placeholderRows.find(groupId);
        if (placeholder != m_placeholderRows.end()) {
            QStandardItem* row = placeholder->second;
            // The record is saved before the row that carries it is deleted below.
            m_heldPlaceholders[groupId] = mainRecord<SharedYnLiveItemPtr>(row);
            m_placeholderRows.erase(placeholder);
            ynRemoveRow(m_model, row);
        }
        // The notice gets a record of its own with liveId -2, so code that reads a course record
        // from any row finds one, and showItemToolTip can tell it from a course.
        auto item = std::make_shared<_YnLiveItem>();
        item->liveId = -2;
        item->groupId = groupId;
        auto* row = new QStandardItem;
        row->setData(0, eMainRoleLevel);
        row->setData(-2, eMainRoleId);
        row->setData(eMainReloadCourses, eMainRoleReload);
        row->setData(groupId, eMainRoleGroupId);
        row->setData(QVariant::fromValue(SharedYnLiveItemPtr(item)), eMainRoleRecord);
        row->setText(QObject::tr("列表加载失败"));
        group->appendRow(row);
        m_failedRows[groupId] = row;
        return;
    }
    auto known = m_failedRows.find(groupId);
    if (known != m_failedRows.end()) {
        QStandardItem* row = known->second;
        // The entry must be gone before addCourse runs below, which would otherwise see the
        // failure as current and hold the placeholder again.
        m_failedRows.erase(known);
        ynRemoveRow(m_model, row);
    }
    auto held = m_heldPlaceholders.find(groupId);
    if (held != m_heldPlaceholders.end()) {
        // Copies the shared pointer, because erasing the entry destroys the one stored in the map.
        const SharedYnLiveItemPtr placeholder = held->second;
        m_heldPlaceholders.erase(held);
        auto inner = m_courseRows.find(groupId);
        // Courses may have been added before the failure. With even one of them in the group, the
        // empty-list text would be wrong, so the placeholder is dropped.
        if (placeholder && (inner == m_courseRows.end() || inner->second.empty()))
            addCourse(groupId, placeholder);
    }
}

// The group argument is ignored in favour of the item's own group. An unknown course is skipped,
// whereas updateContact would add it.
void CYnMainCourseTreeView::updateCourse(int, const SharedYnLiveItemPtr& item)
{
    if (!item) return;
    if (QStandardItem* row = findCourseItem(item->groupId, item->liveId)) refreshCourseItem(row, item);
}

// Removing the last course does not put up a placeholder; for that the caller passes an item with
// liveId -1 to addCourse.
void CYnMainCourseTreeView::removeCourse(int groupId, int liveId)
{
    auto inner = m_courseRows.find(groupId);
    if (inner == m_courseRows.end()) return;
    auto known = inner->second.find(liveId);
    if (known == inner->second.end()) return;
    QStandardItem* row = known->second;
    inner->second.erase(known);
    ynRemoveRow(m_model, row);
}

QStandardItem* CYnMainCourseTreeView::findGroupItem(int groupId) const
{
    auto it = m_groupRows.find(groupId);
    return it == m_groupRows.end() ? nullptr : it->second;
}

QStandardItem* CYnMainCourseTreeView::findCourseItem(int groupId, int liveId) const
{
    auto inner = m_courseRows.find(groupId);
    if (inner == m_courseRows.end()) return nullptr;
    auto it = inner->second.find(liveId);
    return it == inner->second.end() ? nullptr : it->second;
}

// Finds a placeholder that is in the list. One held back behind a failed-load notice gives null.
QStandardItem* CYnMainCourseTreeView::findPlaceholder(int groupId) const
{
    auto it = m_placeholderRows.find(groupId);
    return it == m_placeholderRows.end() ? nullptr : it->second;
}

QStandardItem* CYnMainCourseTreeView::findFailedRow(int groupId) const
{
    auto it = m_failedRows.find(groupId);
    return it == m_failedRows.end() ? nullptr : it->second;
}

void CYnMainCourseTreeView::showItemToolTip(QPoint globalPos, QModelIndex index)
{
    if (mainLevel(index) != 0) return;
    const SharedYnLiveItemPtr item = mainRecord<SharedYnLiveItemPtr>(index);
    // Notices have the negative ids -1 and -2 and get no tooltip.
    if (!item || item->liveId < 0) return;
    QToolTip::showText(globalPos, plainToolTip(index.data(Qt::DisplayRole).toString()), this);
}

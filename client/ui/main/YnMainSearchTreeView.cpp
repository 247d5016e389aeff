/*
 * Fills, filters and draws the tree of search results: courses, contacts and troops under a header
 * each. The add and remove methods change items in the source model, the proxy lets through what
 * matches the keyword, and two functions given to the delegate size and paint the rows. A course
 * or dialog has one row however many lists hold it; the maps keep its item and its list ids, and
 * the row goes when the last list is left. Map entries point to items the model owns, so both must
 * go together.
 */
#include "YnMainSearchTreeView.h"

#include <QPainter>

#include "YnAvatarPaint.h"
#include "YnMainContactTreeView.h"
#include "YnMainPainters.h"

// ---------------------------------------------------------------- delegate

namespace {

// Level 0 is a result and level 1 a header; headers get no highlight. A result of another kind
// shows its background only, and other levels draw nothing.
void paintSearchRow(const QStyledItemDelegate* delegate, QPainter* painter,
                    const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const int level = mainLevel(index);
    if (level == 0) {
        ynmainpaint::paintRowBackground(painter, option, false);
        const int kind = index.data(eMainRoleKind).toInt();
        if (kind == eMainKindCourse)
            paintSearchCourseRow(delegate, painter, option, index);
        else if (kind == eMainKindDialog || kind == eMainKindTroop)
            paintSearchDialogRow(delegate, painter, option, index);
    } else if (level == 1) {
        QRect r = option.rect;
        r.setLeft(16);
        drawElidedTextMiddle(painter, r, painter->fontMetrics(), index.data(Qt::DisplayRole).toString(),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
    }
}

QSize searchRowSize(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const int level = mainLevel(index);
    if (level == 0) return QSize(option.rect.width(), 36);
    if (level == 1) return QSize(option.rect.width(), 24);
    return QSize();
}

}  // namespace

// ---------------------------------------------------------------- proxy

bool CYnMainSearchSortFilterProxyModel::leafAccepted(const QModelIndex& index, const QString& pattern,
                                                     Qt::CaseSensitivity cs) const
{
    return index.data(Qt::DisplayRole).toString().contains(pattern, cs);
}

bool CYnMainSearchSortFilterProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QRegExp& expression = filterRegExp();
    const QString pattern = expression.pattern();
    // An empty keyword is contained in every text, so without this line an empty search would list
    // everything.
    if (pattern.isEmpty()) return false;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    const int children = sourceModel()->rowCount(index);
    // A header shows only for a matching row under it, never for its own text.
    if (children > 0 || mainLevel(index) == 1) {
        for (int i = 0; i < children; ++i)
            if (filterAcceptsRow(i, index)) return true;
        // A header without rows ends here as well: for the keyword "li" an empty "live" header
        // must not pass by its own text.
        return false;
    }
    // A fixed string is tested by leafAccepted() with the expression's case setting; wildcards and
    // regular expressions may match anywhere in the text.
    if (expression.patternSyntax() == QRegExp::FixedString)
        return leafAccepted(index, pattern, expression.caseSensitivity());
    return index.data(Qt::DisplayRole).toString().contains(expression);
}

bool CYnMainSearchSortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QString l = left.data(Qt::DisplayRole).toString();
    const QString r = right.data(Qt::DisplayRole).toString();
    // The headers are told apart by their text, which puts courses first, contacts next and troops
    // last without naming them: the troop header against the contact header gives false, the other
    // way round true. Other rows fall through to the base comparison.
    const QString course = CYnMainSearchTreeView::courseHeaderText();
    const QString contact = CYnMainSearchTreeView::contactHeaderText();
    if (l == course) return true;
    if (r == course) return false;
    if (l == contact) return true;
    if (r == contact) return false;
    return QSortFilterProxyModel::lessThan(left, right);
}

// ---------------------------------------------------------------- view

CYnMainSearchTreeView::CYnMainSearchTreeView(QLabel* noResultsLabel, QWidget* parent)
    : CYnRowView(parent, false, false), m_noResults(noResultsLabel)
{
    ynRegisterMainMetaTypes();
    setRows(new CYnRowDelegate(paintSearchRow, searchRowSize, this),
            new CYnMainSearchSortFilterProxyModel(this));
}

QString CYnMainSearchTreeView::courseHeaderText()
{
    return QObject::tr("live");
}

QString CYnMainSearchTreeView::contactHeaderText()
{
    return QObject::tr("contact");
}

QString CYnMainSearchTreeView::troopHeaderText()
{
    return QStringLiteral("群");
}

void CYnMainSearchTreeView::setHasResults(bool hasResults)
{
    if (m_noResults) m_noResults->setVisible(!hasResults);
}

QStandardItem* CYnMainSearchTreeView::ensureHeader(QStandardItem*& header, const QString& text)
{
    if (!header) {
        header = new QStandardItem(text);
        // Set before the row is appended, since the proxy filters it on insertion and would
        // otherwise test an empty header by its text.
        header->setData(1, eMainRoleLevel);
        m_model->appendRow(header);
        expandAll();
    }
    return header;
}

void CYnMainSearchTreeView::dropHeader(QStandardItem*& header)
{
    if (!header) return;
    // Removing the row deletes the header with the items under it, so callers also drop the map
    // entries of those rows. The null pointer lets ensureHeader() build a new header later.
    m_model->removeRow(header->row());
    header = nullptr;
}

void CYnMainSearchTreeView::setCount(const Entry& entry)
{
    entry.row->setData(int(entry.lists.size()), eMainRoleCount);
}

void CYnMainSearchTreeView::joinList(Entry& entry, int groupId)
{
    entry.lists.insert(groupId);
    setCount(entry);
}

bool CYnMainSearchTreeView::leaveList(Entry& entry, int groupId)
{
    // True only when the last list is left, which asks the caller to remove the row. With lists 1
    // and 2, leaving 3 changes nothing and gives false, leaving 1 sets the count to 1 and gives
    // false, and leaving 2 then gives true.
    if (entry.lists.erase(groupId) == 0) return false;
    if (entry.lists.empty()) return true;
    setCount(entry);
    return false;
}

QStandardItem* CYnMainSearchTreeView::findCourse(int liveId) const
{
    auto it = m_courseRows.find(liveId);
    return it == m_courseRows.end() ? nullptr : it->second.row;
}

QStandardItem* CYnMainSearchTreeView::findDialog(const SharedIYnDialogPtr& dialog) const
{
    auto it = m_dialogRows.find(dialog);
    return it == m_dialogRows.end() ? nullptr : it->second.row;
}

// --- courses

void CYnMainSearchTreeView::clearCourses()
{
    if (!m_courseHeader) return;
    m_courseRows.clear();
    dropHeader(m_courseHeader);  // with its rows
}

void CYnMainSearchTreeView::removeCourseGroup(int groupId)
{
    if (!m_courseHeader) return;
    for (auto it = m_courseRows.begin(); it != m_courseRows.end();) {
        if (!leaveList(it->second, groupId)) {
            ++it;
            continue;
        }
        ynRemoveRow(m_model, it->second.row);
        it = m_courseRows.erase(it);
    }
    if (m_courseRows.empty()) dropHeader(m_courseHeader);
}

void CYnMainSearchTreeView::addCourse(int groupId, const SharedYnLiveItemPtr& item)
{
    if (!item || item->liveId == -1) return;
    ensureHeader(m_courseHeader, courseHeaderText());
    auto known = m_courseRows.find(item->liveId);
    if (known != m_courseRows.end()) {
        joinList(known->second, groupId);
        refreshCourseItem(known->second.row, item);
        return;
    }
    Entry entry;
    entry.row = new QStandardItem;
    entry.row->setData(eMainKindCourse, eMainRoleKind);
    // Kind, count and map entry are in place before addCourseItem() puts the row under the header.
    // The entry is copied into the map, so it has to hold its list by then.
    joinList(entry, groupId);
    m_courseRows[item->liveId] = entry;
    addCourseItem(groupId, m_courseHeader, entry.row, item);
}

void CYnMainSearchTreeView::updateCourse(int, const SharedYnLiveItemPtr& item)
{
    if (!item) return;
    auto known = m_courseRows.find(item->liveId);
    // An unknown course is ignored, unlike in updateContact(), and the list id is unused because
    // the lists share one row.
    if (known == m_courseRows.end()) return;
    refreshCourseItem(known->second.row, item);
    viewport()->update();
}

void CYnMainSearchTreeView::removeCourse(int groupId, int liveId)
{
    if (!m_courseHeader) return;
    auto known = m_courseRows.find(liveId);
    if (known == m_courseRows.end() || !leaveList(known->second, groupId)) return;
    ynRemoveRow(m_model, known->second.row);
    m_courseRows.erase(known);
    if (m_courseRows.empty()) dropHeader(m_courseHeader);
}

// --- contacts and troops

void CYnMainSearchTreeView::removeDialogRow(std::map<SharedIYnDialogPtr, Entry>::iterator it)
{
    ynRemoveRow(m_model, it->second.row);
    m_dialogRows.erase(it);
}

void CYnMainSearchTreeView::dropEmptyDialogHeaders()
{
    // The contact and troop headers come together and go together, once no
    // contact or troop is left.
    if (!m_dialogRows.empty()) return;
    dropHeader(m_contactHeader);
    dropHeader(m_troopHeader);
}

void CYnMainSearchTreeView::clearContacts()
{
    if (!m_contactHeader) return;
    for (auto it = m_dialogRows.begin(); it != m_dialogRows.end();) {
        // Troop rows hang under their own header, which stays while one is left, so their entries
        // must stay too.
        if (it->first->isTroop())
            ++it;
        else
            it = m_dialogRows.erase(it);
    }
    dropHeader(m_contactHeader);  // with its rows
    dropEmptyDialogHeaders();
}

void CYnMainSearchTreeView::removeContactGroup(int groupId)
{
    if (!m_contactHeader) return;
    for (auto it = m_dialogRows.begin(); it != m_dialogRows.end();) {
        if (!it->first->isUser() || !leaveList(it->second, groupId)) {
            ++it;
            continue;
        }
        // Step on before removing, because removeDialogRow() erases the entry and invalidates its
        // iterator.
        auto gone = it++;
        removeDialogRow(gone);
    }
    dropEmptyDialogHeaders();
}

void CYnMainSearchTreeView::addContact(int groupId, const SharedIYnDialogPtr& dialog)
{
    if (!dialog) return;
    ensureHeader(m_contactHeader, contactHeaderText());
    // Both headers are made even if one has no rows; the proxy hides an empty one.
    ensureHeader(m_troopHeader, troopHeaderText());
    auto known = m_dialogRows.find(dialog);
    if (known != m_dialogRows.end()) {
        joinList(known->second, groupId);
        refreshDialogItem(known->second.row, dialog);
        return;
    }
    Entry entry;
    entry.row = new QStandardItem;
    joinList(entry, groupId);
    m_dialogRows[dialog] = entry;
    addDialogItem(groupId, dialog->isTroop() ? m_troopHeader : m_contactHeader, entry.row, dialog);
}

void CYnMainSearchTreeView::updateContact(int groupId, const SharedIYnDialogPtr& dialog)
{
    // Adding also refreshes a known dialog, so an update for a new one creates its row and joins
    // it to the group.
    addContact(groupId, dialog);
    viewport()->update();
}

void CYnMainSearchTreeView::removeContact(int groupId, const SharedIYnDialogPtr& dialog)
{
    auto known = m_dialogRows.find(dialog);
    if (known == m_dialogRows.end() || !leaveList(known->second, groupId)) return;
    removeDialogRow(known);
    dropEmptyDialogHeaders();
}

void CYnMainSearchTreeView::updateTroop(const SharedIMTroopPtr& troop)
{
    if (!troop) return;
    const SharedIYnDialogPtr dialog = troop;
    // Status 0 lists the troop and another status takes it out. Both use one fixed list id, so
    // repeated updates find the same row and the removal leaves the list that the adding joined.
    if (troop->status == 0)
        addContact(kMainSearchTroopGroupId, dialog);
    else
        removeContact(kMainSearchTroopGroupId, dialog);
    viewport()->update();
}

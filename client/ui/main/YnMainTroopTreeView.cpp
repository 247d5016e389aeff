/*
 * Shows the troops under one group row that carries their count and, for a teacher, a create
 * button. The group row is level 1 and the rows under it are handled as level 0; the delegate
 * picks painting and height by that level. Delegate and view both take the button's area from
 * createButtonRect, so hover and clicks agree. A press on the group row folds or unfolds it unless
 * it hits a teacher's button, whose release opens the wizard. A map from troop id to row runs
 * beside the model and has to change with it.
 */
#include "YnMainTroopTreeView.h"

#include <QMouseEvent>
#include <QToolTip>
#include <QTreeView>

#include "YnFormRegistry.h"
#include "YnHandles.h"
#include "YnMainContactTreeView.h"
#include "YnMainFormOpeners.h"
#include "YnMainPainters.h"

// ---------------------------------------------------------------- delegate

QRect CYnMainTroopDelegate::createButtonRect(const QRect& rowRect) const
{
    // The rectangle starts at y 0, not at the row's top, so callers subtract that top from the
    // mouse position before testing. For a row 300 wide it covers x 222 up to 278 and leaves 22
    // free on the right.
    m_buttonRect = QRect(rowRect.width() - 78, 0, 56, rowRect.height());
    m_hasButtonRect = true;
    return m_buttonRect;
}

void CYnMainTroopDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    const int level = mainLevel(index);
    // The notice row is level 0 like a troop row, so its kind has to be tested before the general
    // level 0 case.
    if (level == 0 && index.data(eMainRoleKind).toInt() == eMainKindLoadFailed) {
        paintLoadFailedRow(painter, qobject_cast<QTreeView*>(parent()), option.rect, index);
    } else if (level == 0) {
        ynmainpaint::paintRowBackground(painter, option, false);
        paintTroopRow(this, painter, option, index);
    } else if (level == 1) {
        ynmainpaint::paintRowBackground(painter, option, true);
        paintTroopGroupHeader(this, painter, option, index);
        // Follows the view's width on every paint.
        createButtonRect(option.rect);
        // Only the drawing depends on the role; the rectangle is stored for every user.
        if (CYnMainTroopTreeView::isTeacher()) paintCreateTroopButton(this, painter, option, index);
    }
}

QSize CYnMainTroopDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int level = mainLevel(index);
    if (level == 0 && index.data(eMainRoleKind).toInt() == eMainKindLoadFailed)
        return QSize(option.rect.width(), 32);
    if (level == 0) return QSize(option.rect.width(), 54);
    if (level == 1) return QSize(option.rect.width(), 32);
    return QStyledItemDelegate::sizeHint(option, index);
}

bool CYnMainTroopDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                       const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QEvent::Type type = event->type();
    const bool mouse =
        type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseMove;
    // Only the group row carries the button; troop rows keep the view's own
    // clicks.
    if (mainLevel(index) != 1) return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (mouse) {
        const QRect button = createButtonRect(option.rect);
        const QPoint pos = static_cast<QMouseEvent*>(event)->pos();
        // The flag is kept in the model so that painting can read it. With the row's top at 54, a
        // mouse at y 60 is tested as 6.
        model->setData(index, button.contains(QPoint(pos.x(), pos.y() - option.rect.top())),
                       eMainRoleButtonHover);
        return true;
    }
    // An event other than a press, release or move ends the hover.
    model->setData(index, false, eMainRoleButtonHover);
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

void CYnMainTroopDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                const QModelIndex& index) const
{
    // False means the editor was not placed as a row link, so it gets the standard geometry.
    if (!ynmainpaint::placeRowLink(editor, option, index))
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
}

namespace {

// Oldest troop first; the notice of a list that could not be loaded above
// them.
bool troopRowBefore(const QModelIndex& left, const QModelIndex& right)
{
    const bool leftNotice = left.data(eMainRoleKind).toInt() == eMainKindLoadFailed;
    const bool rightNotice = right.data(eMainRoleKind).toInt() == eMainKindLoadFailed;
    // Two notices give false both ways and so count as equal, as a strict ordering needs. The
    // records are not read once a notice is involved.
    if (leftNotice || rightNotice) return leftNotice && !rightNotice;
    const SharedIMTroopPtr a = mainRecord<SharedIMTroopPtr>(left);
    const SharedIMTroopPtr b = mainRecord<SharedIMTroopPtr>(right);
    return a && b && a->createTime < b->createTime;
}

}  // namespace

// ---------------------------------------------------------------- view

CYnMainTroopTreeView::CYnMainTroopTreeView(QWidget* parent) : CYnRowView(parent, false, true)
{
    ynRegisterMainMetaTypes();
    // The view must be the parent: paint() casts parent() to QTreeView for the notice row.
    m_delegate = new CYnMainTroopDelegate(this);
    setRows(m_delegate, new CYnRowSortProxy(troopRowBefore, this));
    // Without tracking, moves arrive only while a mouse button is held, and the button would not
    // light up under a resting hand.
    setMouseTracking(true);
    m_groupRow = new QStandardItem;
    m_groupRow->setData(eMainKindTroop, eMainRoleKind);
    m_groupRow->setData(1, eMainRoleLevel);
    m_groupRow->setData(0, eMainRoleCount);
    m_model->appendRow(m_groupRow);
    expandAll();
}

bool CYnMainTroopTreeView::isTeacher()
{
    // Asked anew on each call, so the answer follows the current handle. A null handle or one of
    // another type counts as no teacher.
    auto* handle = dynamic_cast<IYnMainHandle*>(getHandle(eIdMain));
    return handle && handle->isTeacher();
}

QStandardItem* CYnMainTroopTreeView::findTroop(int troopId) const
{
    auto it = m_troopRows.find(troopId);
    return it == m_troopRows.end() ? nullptr : it->second;
}

void CYnMainTroopTreeView::updateTroop(const SharedIMTroopPtr& troop)
{
    if (!troop) return;
    if (troop->status == 0)
        addTroop(troop);
    else if (troop->status == 1)
        removeTroop(troop->id);
}

void CYnMainTroopTreeView::addTroop(const SharedIMTroopPtr& troop)
{
    if (!troop) return;
    // Keeps one row per id: listing a known troop again refreshes its row and leaves the count
    // alone.
    if (QStandardItem* row = findTroop(troop->id)) {
        refreshTroop(row, troop);
        return;
    }
    auto* row = new QStandardItem;
    fillTroopItem(row, troop);
    row->setData(true, eMainRoleOpenable);
    row->setData(kMainSessionGroupId, eMainRoleGroupId);
    m_troopRows[troop->id] = row;
    m_groupRow->appendRow(row);
    countTroops();
    row->setToolTip(QString::fromStdWString(troop->getName()));
    viewport()->update();
}

void CYnMainTroopTreeView::refreshTroop(QStandardItem* row, const SharedIMTroopPtr& troop)
{
    refreshTroopItem(row, troop);
    row->setToolTip(QString::fromStdWString(troop->getName()));
    viewport()->update();
}

void CYnMainTroopTreeView::removeTroop(int troopId)
{
    QStandardItem* row = findTroop(troopId);
    if (!row) return;
    m_troopRows.erase(troopId);
    // row->row() is the position among all children, the notice included, and is read just before
    // removal. removeRow deletes the item, so the pointer is dead afterwards.
    m_groupRow->removeRow(row->row());
    countTroops();
    viewport()->update();
}

// Counts the map rather than the children of the group row, so callers change m_troopRows first.
void CYnMainTroopTreeView::countTroops()
{
    // The notice row is no troop.
    m_groupRow->setData(static_cast<int>(m_troopRows.size()), eMainRoleCount);
}

void CYnMainTroopTreeView::setLoadFailed(bool failed)
{
    if (failed) {
        if (m_failedRow) {
            ynEnableRowLink(this, proxy(), m_failedRow);
            return;
        }
        m_failedRow = ynMakeLoadFailedRow(eMainReloadTroops);
        m_failedRow->setData(kMainSessionGroupId, eMainRoleGroupId);
        m_groupRow->setData(true, eMainRoleLoadFailed);
        m_groupRow->appendRow(m_failedRow);
        // Opens the group in case the user had folded it, which would hide the notice.
        expandAll();
    } else {
        if (!m_failedRow) return;
        QStandardItem* row = m_failedRow;
        // Cleared before the row is deleted, so failedRow() cannot hand out a deleted item while
        // the model reports the removal.
        m_failedRow = nullptr;
        m_groupRow->setData(false, eMainRoleLoadFailed);
        m_groupRow->removeRow(row->row());
    }
    viewport()->update();
}

void CYnMainTroopTreeView::showItemToolTip(QPoint globalPos, QModelIndex index)
{
    if (mainLevel(index) != 0 || index.data(eMainRoleKind).toInt() == eMainKindLoadFailed) return;
    // A troop row has no display text: its tool-tip is the troop's name.
    QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) text = index.data(Qt::ToolTipRole).toString();
    if (!text.isEmpty()) QToolTip::showText(globalPos, plainToolTip(text), this);
}

bool CYnMainTroopTreeView::overButton(const QModelIndex& index, const QPoint& pos) const
{
    // Lets only the group row through: troop rows have a parent, and the empty area gives an
    // invalid index.
    if (!index.isValid() || index.parent().isValid()) return false;
    const QRect row = visualRect(index);
    const QRect button = m_delegate->createButtonRect(row);
    return button.contains(QPoint(pos.x(), pos.y() - row.top()));
}

void CYnMainTroopTreeView::setButtonHover(bool hover)
{
    // Moves arrive in quick succession, so the model is written only when the state changes. A
    // role not set yet reads as false.
    if (m_groupRow->data(eMainRoleButtonHover).toBool() != hover)
        m_groupRow->setData(hover, eMainRoleButtonHover);
}

void CYnMainTroopTreeView::mousePressEvent(QMouseEvent* ev)
{
    const QModelIndex index = indexAt(ev->pos());
    // Troop rows and the empty area keep the base view's behaviour. A press on the group row is
    // not passed on, so the base cannot act on it as well.
    if (!index.isValid() || index.parent().isValid()) {
        CYnControlTreeView::mousePressEvent(ev);
        return;
    }
    if (isTeacher() && overButton(index, ev->pos())) return;  // the release opens the wizard
    setExpanded(index, !isExpanded(index));
}

void CYnMainTroopTreeView::mouseReleaseEvent(QMouseEvent* ev)
{
    const QModelIndex index = indexAt(ev->pos());
    // For a teacher, a release anywhere on the group row ends here, and beside the button it does
    // nothing. For others it goes to the base view; the press has already folded the row.
    if (isTeacher() && index.isValid() && !index.parent().isValid()) {
        if (overButton(index, ev->pos())) ynMainShowCreateTroop();
        return;
    }
    CYnControlTreeView::mouseReleaseEvent(ev);
}

void CYnMainTroopTreeView::mouseMoveEvent(QMouseEvent* ev)
{
    const QModelIndex index = indexAt(ev->pos());
    // Also switches the hover off over troop rows and empty space, where overButton gives false.
    setButtonHover(isTeacher() && overButton(index, ev->pos()));
    CYnControlTreeView::mouseMoveEvent(ev);
}

void CYnMainTroopTreeView::leaveEvent(QEvent* ev)
{
    // No further move arrives once the mouse has left the view, so the button would stay lit.
    setButtonHover(false);
    CYnControlTreeView::leaveEvent(ev);
}

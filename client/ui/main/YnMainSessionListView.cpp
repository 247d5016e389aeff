/*
 * Lists conversations newest first, with the verification row sorted among them by its newest
 * request. A map from dialog to row serves lookups, while the model owns the rows, so the two have
 * to change together. Adding a dialog that is already listed becomes an update. Adding and
 * updating both write a fresh sort key, and the proxy orders the rows by it.
 */
#include "YnMainSessionListView.h"

#include <QToolTip>

#include "YnMainContactTreeView.h"
#include "YnMainPainters.h"

namespace {

void paintSessionRow(const QStyledItemDelegate* delegate, QPainter* painter,
                     const QStyleOptionViewItem& option, const QModelIndex& index)
{
    ynmainpaint::paintRowBackground(painter, option, false);
    paintDialogRow(delegate, painter, option, index);
}

QSize sessionRowSize(const QStyleOptionViewItem& option, const QModelIndex&)
{
    return QSize(option.rect.width(), 70);
}

// Descending sort key (the last message's time); equal keys keep their order.
bool sessionRowBefore(const QModelIndex& left, const QModelIndex& right)
{
    // The sides are swapped to get the newest on top: with keys 200 (left) and 100 (right), 100 <
    // 200 holds and left goes first.
    return mainSortKey(right) < mainSortKey(left);
}

}  // namespace

CYnMainSessionListView::CYnMainSessionListView(QWidget* parent) : CYnRowView(parent)
{
    ynRegisterMainMetaTypes();
    setRows(new CYnRowDelegate(paintSessionRow, sessionRowSize, this),
            new CYnRowSortProxy(sessionRowBefore, this));
}

void CYnMainSessionListView::clearAll()
{
    m_sessionRows.clear();
    // Deletes the row items, so the map and m_checkRow must be emptied along with it. A stale
    // m_checkRow would also keep addCheckMessage from making a new row.
    m_model->clear();
    m_checkRow = nullptr;
}

void CYnMainSessionListView::addSession(const SharedIYnDialogPtr& dialog)
{
    if (!dialog) return;
    // A second row for one dialog would push the first out of the map, where removeSession could
    // no longer find it.
    if (m_sessionRows.count(dialog)) {
        updateSession(dialog);
        return;
    }
    auto* row = new QStandardItem;
    fillDialogItem(row, dialog);
    row->setData(true, eMainRoleOpenable);
    row->setData(kMainSessionGroupId, eMainRoleGroupId);
    row->setData(lastMessageSeconds(dialog), eMainRoleSortKey);
    m_sessionRows[dialog] = row;
    m_model->appendRow(row);
}

void CYnMainSessionListView::updateSession(const SharedIYnDialogPtr& dialog)
{
    QStandardItem* row = findSession(dialog);
    if (!row) return;
    refreshDialogItem(row, dialog);
    row->setData(lastMessageSeconds(dialog), eMainRoleSortKey);
}

void CYnMainSessionListView::removeSession(const SharedIYnDialogPtr& dialog)
{
    auto it = m_sessionRows.find(dialog);
    if (it == m_sessionRows.end()) return;
    QStandardItem* row = it->second;
    m_sessionRows.erase(it);
    m_model->removeRow(row->row());
}

void CYnMainSessionListView::addCheckMessage(const SharedYnImUserCheckMsgPtr& message)
{
    if (!m_checkRow && message) {
        m_checkRow = new QStandardItem(checkRowText());
        m_checkRow->setData(eMainKindCheck, eMainRoleKind);
        m_checkRow->setData(QVariant::fromValue(message), eMainRoleRecord);
        m_model->appendRow(m_checkRow);
    }
    // Also runs for a row just made, which gets its sort key here. A null message changes no row.
    updateCheckMessage(message);
}

void CYnMainSessionListView::updateCheckMessage(const SharedYnImUserCheckMsgPtr& message)
{
    if (message && m_checkRow) {
        m_checkRow->setData(newestRequestSeconds(message), eMainRoleSortKey);
        m_checkRow->setData(QVariant::fromValue(message), eMainRoleRecord);
    }
    viewport()->update();
}

SharedIYnDialogPtr CYnMainSessionListView::lastSessionDialog() const
{
    // Walks the proxy, not the model, because only the proxy has the order shown on screen.
    for (int row = m_proxy->rowCount() - 1; row >= 0; --row) {
        if (auto dialog = mainRecord<SharedIYnDialogPtr>(m_proxy->index(row, 0))) return dialog;
    }
    return nullptr;
}

QStandardItem* CYnMainSessionListView::findSession(const SharedIYnDialogPtr& dialog) const
{
    auto it = m_sessionRows.find(dialog);
    return it == m_sessionRows.end() ? nullptr : it->second;
}

void CYnMainSessionListView::showItemToolTip(QPoint globalPos, QModelIndex index)
{
    if (mainLevel(index) != 0) return;
    QToolTip::showText(globalPos, plainToolTip(index.data(Qt::DisplayRole).toString()), this);
}

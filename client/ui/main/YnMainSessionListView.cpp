#include "YnMainSessionListView.h"

#include <QToolTip>

#include "YnMainContactTreeView.h"
#include "YnMainPainters.h"

void CYnMainSessionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    ynmainpaint::paintRowBackground(painter, option, false);
    paintDialogRow(this, painter, option, index);
}

QSize CYnMainSessionDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), 70);
}

bool CYnMainSessionSortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    return mainSortKey(right) < mainSortKey(left);
}

CYnMainSessionListView::CYnMainSessionListView(QWidget* parent) : CYnControlListView(parent)
{
    m_proxy = new CYnMainSessionSortFilterProxyModel(this);
    m_model = ynBuildMainView(this, new CYnMainSessionDelegate(this), m_proxy);
}

void CYnMainSessionListView::clearAll()
{
    m_sessionRows.clear();
    m_model->clear();
    m_checkRow = nullptr;
}

void CYnMainSessionListView::addSession(const SharedIYnDialogPtr& dialog)
{
    if (!dialog) return;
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

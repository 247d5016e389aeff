#include "YnRowView.h"

CYnRowDelegate::CYnRowDelegate(Paint paint, Size size, QObject* parent)
    : QStyledItemDelegate(parent), m_paint(std::move(paint)), m_size(std::move(size))
{
}

void CYnRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const
{
    if (m_paint) m_paint(this, painter, option, index);
}

QSize CYnRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Only the height says whether the view's function sized the row: the
    // width is the option's, which the tree view leaves unset (negative) when
    // it asks for a row's height.
    const QSize size = m_size ? m_size(option, index) : QSize();
    return size.height() >= 0 ? size : QStyledItemDelegate::sizeHint(option, index);
}

CYnRowSortProxy::CYnRowSortProxy(Less less, QObject* parent)
    : QSortFilterProxyModel(parent), m_less(std::move(less))
{
}

bool CYnRowSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    return m_less ? m_less(left, right) : QSortFilterProxyModel::lessThan(left, right);
}

#include "YnTroopParts.h"

#include <QPainter>

CYnTroopListSort::CYnTroopListSort(Key key, QObject* parent) : QSortFilterProxyModel(parent), m_key(key) {}

bool CYnTroopListSort::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QVariant l = m_key(left);
    const QVariant r = m_key(right);
    if (!l.isValid() || !r.isValid()) return QSortFilterProxyModel::lessThan(left, right);
    return descending ? l.toInt() > r.toInt() : l.toInt() < r.toInt();
}

CYnTroopParts::CYnTroopParts(PaintRow paintRow, QObject* parent)
    : QStyledItemDelegate(parent), m_paintRow(paintRow)
{
}

QSize CYnTroopParts::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), 30);
}

void CYnTroopParts::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const
{
    painter->save();
    m_paintRow(painter, option, index);
    painter->restore();
}

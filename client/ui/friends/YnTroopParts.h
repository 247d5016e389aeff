#pragma once
// What the troop windows share. Their two lists (the wizard's courses and
// the student picker's students): the proxy that sorts the rows by a number
// of each row, and the row painter, 30 pixels a row, drawing through the
// list's own function.
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QVariant>

class CYnTroopListSort : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    // A row's number to sort by; invalid for a row without one (such rows
    // keep the default order).
    using Key = QVariant (*)(const QModelIndex& index);

    CYnTroopListSort(Key key, QObject* parent);
    bool descending = false;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    Key m_key;
};

class CYnTroopParts : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // Draws one row; the painter's state is restored after it.
    using PaintRow = void (*)(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index);

    CYnTroopParts(PaintRow paintRow, QObject* parent);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    PaintRow m_paintRow;
};

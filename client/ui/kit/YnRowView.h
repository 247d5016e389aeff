#pragma once
// The common frame of the kit's list views: a source model of rows (child of
// the view) shown through a sorting proxy that sorts again whenever a row
// changes, painted by the view's delegate. A view names only what is its
// own: how a row is painted and sized, and which row comes first.
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <functional>
#include <utility>

// Paints and sizes rows with the view's functions. The painter gets the
// delegate (the row painters draw through it); a size function that gives
// QSize() (no height) leaves the row at the style's size.
class CYnRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using Paint = std::function<void(const QStyledItemDelegate* delegate, QPainter* painter,
                                     const QStyleOptionViewItem& option, const QModelIndex& index)>;
    using Size = std::function<QSize(const QStyleOptionViewItem& option, const QModelIndex& index)>;

    CYnRowDelegate(Paint paint, Size size, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Paint m_paint;
    Size m_size;
};

// Sorts rows by the view's order (true when `left` comes first in ascending
// order).
class CYnRowSortProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using Less = std::function<bool(const QModelIndex& left, const QModelIndex& right)>;

    CYnRowSortProxy(Less less, QObject* parent);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    Less m_less;
};

// A kit view (CYnControlTreeView, CYnControlListView) with its rows. The
// derived constructor hands the delegate and the proxy to setRows.
template <class View>
class CYnRowView : public View
{
public:
    template <class... ViewArgs>
    explicit CYnRowView(ViewArgs&&... viewArgs) : View(std::forward<ViewArgs>(viewArgs)...)
    {
    }

    QStandardItemModel* sourceModel() const { return m_model; }
    QSortFilterProxyModel* proxy() const { return m_proxy; }

protected:
    void setRows(QAbstractItemDelegate* delegate, QSortFilterProxyModel* proxy)
    {
        m_model = new QStandardItemModel(this);
        m_proxy = proxy;
        this->setItemDelegate(delegate);
        m_proxy->setDynamicSortFilter(true);
        m_proxy->sort(0, Qt::AscendingOrder);
        m_proxy->setSourceModel(m_model);
        this->setModel(m_proxy);
    }

    QStandardItemModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
};

#pragma once
// The main window's recent conversations: one row per contact or troop the
// user has talked with recently, newest last message on top, and at most one
// verification row that collects the friend requests ("验证消息").
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <map>

#include "YnControls.h"
#include "YnMainItems.h"

class CYnMainSessionDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Descending sort key (the last message's time); equal keys keep their order.
class CYnMainSessionSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

class CYnMainSessionListView : public CYnControlListView
{
    Q_OBJECT
public:
    explicit CYnMainSessionListView(QWidget* parent = nullptr);

    void clearAll();
    void addSession(const SharedIYnDialogPtr& dialog);
    void updateSession(const SharedIYnDialogPtr& dialog);
    void removeSession(const SharedIYnDialogPtr& dialog);
    void addCheckMessage(const SharedYnImUserCheckMsgPtr& message);
    void updateCheckMessage(const SharedYnImUserCheckMsgPtr& message);
    // The conversation of the bottom row as shown (the oldest last message);
    // the verification row never answers. Empty when there is none.
    SharedIYnDialogPtr lastSessionDialog() const;

    QStandardItem* findSession(const SharedIYnDialogPtr& dialog) const;
    QStandardItem* checkRow() const { return m_checkRow; }
    QStandardItemModel* sourceModel() const { return m_model; }
    QSortFilterProxyModel* proxy() const { return m_proxy; }

    static QString checkRowText() { return QStringLiteral("验证消息"); }

protected:
    void showItemToolTip(QPoint globalPos, QModelIndex index) override;

private:
    QStandardItemModel* m_model;
    QSortFilterProxyModel* m_proxy;
    std::map<SharedIYnDialogPtr, QStandardItem*> m_sessionRows;
    QStandardItem* m_checkRow = nullptr;
};

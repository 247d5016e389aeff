#pragma once
// Two two-level trees of the main window: contacts under their friend groups
// and live courses under their course lists. Each view owns its source model
// and its maps from ids or records to the rows it made, shows the model
// through a sorting proxy, and paints through its delegate (the row painters
// of YnMainPainters.h). The main window feeds them from its form interface.
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <map>

#include "YnControls.h"
#include "YnMainItems.h"

// ---------------------------------------------------------------- contacts

class CYnMainContactDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Groups by ascending id (group -1 first), contacts by descending weight.
class CYnMainContactSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

class CYnMainContactTreeView : public CYnControlTreeView
{
    Q_OBJECT
public:
    explicit CYnMainContactTreeView(QWidget* parent = nullptr);

    void clearAll();
    // A new group gets a row; a known one is refreshed.
    void addGroup(const SharedYnImGroupPtr& group);
    void removeGroup(int groupId);
    void clearGroup(int groupId);
    void addContact(int groupId, const SharedIYnDialogPtr& dialog);
    void updateContact(int groupId, const SharedIYnDialogPtr& dialog);
    void removeContact(int groupId, const SharedIYnDialogPtr& dialog);
    QStandardItem* findGroupItem(int groupId) const;

    QStandardItemModel* sourceModel() const { return m_model; }
    QSortFilterProxyModel* proxy() const { return m_proxy; }

protected:
    void showItemToolTip(QPoint globalPos, QModelIndex index) override;

private:
    QStandardItemModel* m_model;
    QSortFilterProxyModel* m_proxy;
    std::map<int, QStandardItem*> m_groupRows;
    std::map<int, std::map<SharedIYnDialogPtr, QStandardItem*>> m_contactRows;
};

// ---------------------------------------------------------------- courses

class CYnMainCourseDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The sign-up link and the living marker stay where the painters put
    // them when the view lays its index widgets out.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};

// Groups by id; courses by status, then by the lists' own sort value.
class CYnMainCourseSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

class CYnMainCourseTreeView : public CYnControlTreeView
{
    Q_OBJECT
public:
    explicit CYnMainCourseTreeView(QWidget* parent = nullptr);

    void clearAll();
    void addGroup(const SharedYnLiveGroupPtr& group);
    // Refreshes a known group only.
    void updateGroup(const SharedYnLiveGroupPtr& group);
    void removeGroup(int groupId);
    void clearGroup(int groupId);
    // A course with live id -1 is the placeholder of an empty list.
    void addCourse(int groupId, const SharedYnLiveItemPtr& item);
    void updateCourse(int groupId, const SharedYnLiveItemPtr& item);
    void removeCourse(int groupId, int liveId);
    QStandardItem* findGroupItem(int groupId) const;
    QStandardItem* findCourseItem(int groupId, int liveId) const;
    QStandardItem* findPlaceholder(int groupId) const;

    QStandardItemModel* sourceModel() const { return m_model; }
    QSortFilterProxyModel* proxy() const { return m_proxy; }

protected:
    void showItemToolTip(QPoint globalPos, QModelIndex index) override;

private:
    QStandardItemModel* m_model;
    QSortFilterProxyModel* m_proxy;
    std::map<int, QStandardItem*> m_groupRows;
    std::map<int, std::map<int, QStandardItem*>> m_courseRows;
    std::map<int, QStandardItem*> m_placeholderRows;
};

// The construction every main-window list shares: a source model (child of
// the view), the delegate and the proxy (sorting whenever a row changes).
QStandardItemModel* ynBuildMainView(QAbstractItemView* view, QAbstractItemDelegate* delegate,
                                    QSortFilterProxyModel* proxy);

// Removes a row from under its parent (or the model's root); the item is
// deleted.
void ynRemoveRow(QStandardItemModel* model, QStandardItem* row);

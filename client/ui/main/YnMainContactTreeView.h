#pragma once
// Two two-level trees of the main window: contacts under their friend groups
// and live courses under their course lists. Each view owns its source model
// (YnRowView.h) and its maps from ids or records to the rows it made, and
// paints through the row painters of YnMainPainters.h. The main window feeds them from its form interface.
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <map>

#include "YnControls.h"
#include "YnMainItems.h"
#include "YnRowView.h"

// ---------------------------------------------------------------- contacts

class CYnMainContactTreeView : public CYnRowView<CYnControlTreeView>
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
    // A friend list that could not be loaded says so at the top of its
    // group, with a link that asks again; its contacts stay. Failing again
    // lets a used link ask once more.
    void setGroupLoadFailed(int groupId, bool failed);
    QStandardItem* findGroupItem(int groupId) const;
    QStandardItem* findFailedRow(int groupId) const;

protected:
    void showItemToolTip(QPoint globalPos, QModelIndex index) override;

private:
    std::map<int, QStandardItem*> m_groupRows;
    std::map<int, std::map<SharedIYnDialogPtr, QStandardItem*>> m_contactRows;
    std::map<int, QStandardItem*> m_failedRows;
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

class CYnMainCourseTreeView : public CYnRowView<CYnControlTreeView>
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
    // A list that could not be loaded shows so, with a link that asks again,
    // in place of its placeholder: nobody knows the list is empty. The
    // placeholder comes back with the end of the failure when the list is
    // still empty.
    void setGroupLoadFailed(int groupId, bool failed);
    void updateCourse(int groupId, const SharedYnLiveItemPtr& item);
    void removeCourse(int groupId, int liveId);
    QStandardItem* findGroupItem(int groupId) const;
    QStandardItem* findCourseItem(int groupId, int liveId) const;
    QStandardItem* findPlaceholder(int groupId) const;
    QStandardItem* findFailedRow(int groupId) const;

protected:
    void showItemToolTip(QPoint globalPos, QModelIndex index) override;

private:
    std::map<int, QStandardItem*> m_groupRows;
    std::map<int, std::map<int, QStandardItem*>> m_courseRows;
    std::map<int, QStandardItem*> m_placeholderRows;
    // The rows of lists that could not be loaded, and the placeholders they
    // stand in for.
    std::map<int, QStandardItem*> m_failedRows;
    std::map<int, SharedYnLiveItemPtr> m_heldPlaceholders;
};

// Removes a row from under its parent (or the model's root); the item is
// deleted.
void ynRemoveRow(QStandardItemModel* model, QStandardItem* row);

// The notice row of a list that could not be loaded ("列表加载失败"), whose
// link calls the main handle's `reloadAction`; and the link of such a row
// made usable again (the list failed once more).
QStandardItem* ynMakeLoadFailedRow(int reloadAction);
void ynEnableRowLink(QAbstractItemView* view, QSortFilterProxyModel* proxy, QStandardItem* row);

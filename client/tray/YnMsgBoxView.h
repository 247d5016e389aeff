#pragma once
// The list of the new-message box: one row per conversation with unread
// messages (kind 0), one row for the answers to the user's friend requests
// (kind 1) and one for friend requests to the user (kind 2). Rows keep their
// records alive; after every change the form is told how many rows there
// are and which picture belongs to the newest one.
#include <QListView>
#include <QPixmap>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <map>
#include <memory>
#include <vector>

#include "YnDbPeers.h"

class CYnMsgBoxForm;
class QStandardItem;
class QStandardItemModel;

enum YnMsgBoxRole {
    eMsgBoxRoleKind = Qt::UserRole + 3,   // 259: int kind 0, 1 or 2
    eMsgBoxRoleItem = Qt::UserRole + 6,   // 262: the newest SharedYnImUserMsgPtr
    eMsgBoxRoleCount = Qt::UserRole + 7,  // 263: partners of a group row
    eMsgBoxRoleGroup = Qt::UserRole + 8,  // 264: the group record
};

class CYnMsgBoxView : public QListView
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 42;
    static constexpr int kMaxVisibleRows = 6;

    // A group row: the newest item of each partner, by partner id.
    struct _Item
    {
        std::map<int, SharedYnImUserMsgPtr> items;
    };
    typedef std::shared_ptr<_Item> SharedItemPtr;

    class CYnMsgBoxViewDelegate;
    class CYnMsgBoxViewSortFilterProxyModel;

    CYnMsgBoxView(CYnMsgBoxForm* form, QWidget* parent);
    ~CYnMsgBoxView() override;

    void addMessage(int kind, const SharedYnImUserMsgPtr& item);
    void removeDialog(const SharedIYnDialogPtr& dialog);
    void removeKind(int kind, int id);
    void clearAll();
    bool isKindEmpty(int kind) const;
    void collectItems(int kind, std::vector<SharedYnImUserMsgPtr>& out) const;
    int visibleRowCount() const;
    int rowHeight() const { return kRowHeight; }
    int rowCount() const;
    // The signed-in state changed: the avatars are painted in colour only
    // while signed in, so the rows are painted again and, while there are
    // rows, the newest one's picture is reported again.
    void signInStateChanged();

    CYnMsgBoxForm* form() const { return m_form; }
    QStandardItemModel* itemModel() const { return m_model; }

protected:
    void mousePressEvent(QMouseEvent* ev) override;

private:
    void addDialogRow(const SharedYnImUserMsgPtr& item);
    void addGroupRow(int kind, const SharedYnImUserMsgPtr& item);
    void removeRowItem(QStandardItem* row);
    void updateCount();

    CYnMsgBoxForm* m_form;
    QStandardItemModel* m_model;
    std::map<SharedIYnDialogPtr, QStandardItem*> m_dialogRows;
    std::map<int, QStandardItem*> m_groupRows;
};

class CYnMsgBoxView::CYnMsgBoxViewDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CYnMsgBoxViewDelegate(CYnMsgBoxView* list);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CYnMsgBoxView* m_list;
    QPixmap m_emptyAvatar;
    QPixmap m_noticeIcon;
    QPixmap m_requestIcon;
};

// Keeps the rows in the order they were appended, newest last.
class CYnMsgBoxView::CYnMsgBoxViewSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex&, const QModelIndex&) const override { return false; }
};

Q_DECLARE_METATYPE(CYnMsgBoxView::SharedItemPtr)

// The picture of a kind's group row.
QString ynMsgBoxKindIcon(int kind);

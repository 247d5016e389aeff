#pragma once
// The conversation list on the left of the chat window: one row per open
// conversation with avatar, name and unread badge, and a close button on the
// row under the mouse. Shown only while two or more conversations are open.
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <map>

#include "YnUser.h"
#include "YnWidgetBase.h"

class QStandardItem;
class QStandardItemModel;

class CYnChatWindowLeftUserView : public QListView
{
    Q_OBJECT
public:
    static constexpr int kIdRole = Qt::UserRole + 2;
    static constexpr int kDialogRole = Qt::UserRole + 6;

    class CYNChatLeftUserDelegate : public QStyledItemDelegate
    {
    public:
        explicit CYNChatLeftUserDelegate(CYnChatWindowLeftUserView* view);
        void paint(QPainter* painter, const QStyleOptionViewItem& option,
                   const QModelIndex& index) const override;
        QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        static QRect closeButtonRect(const QRect& row);

    private:
        QPixmap m_contactAvatar;
        QPixmap m_troopAvatar;
        CYnChatWindowLeftUserView* m_view;
    };

    class CYNChatLeftUserSortProxyModel : public QSortFilterProxyModel
    {
    public:
        using QSortFilterProxyModel::QSortFilterProxyModel;

    protected:
        bool lessThan(const QModelIndex&, const QModelIndex&) const override { return false; }
    };

    explicit CYnChatWindowLeftUserView(QWidget* parent = nullptr);

    void addDialog(const SharedIYnDialogPtr& dialog, bool activate);
    void refreshDialog(const SharedIYnDialogPtr& dialog);
    void removeDialog(SharedIYnDialogPtr dialog);
    void clearDialogs();
    QStandardItemModel* sourceModel() const { return m_model; }
    int count() const { return static_cast<int>(m_items.size()); }
    // The proxy index of a dialog's row (invalid when none).
    QModelIndex indexOf(const SharedIYnDialogPtr& dialog) const;

signals:
    void signalActiveUserChat(SharedIYnDialogPtr pUser);
    void signalCloseUserChat(SharedIYnDialogPtr pUser);
    void signalUserChatListVisible(bool value);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    friend class CYNChatLeftUserDelegate;
    struct Less
    {
        // Conversations are the same when kind and id are: a contact and a
        // troop of one number stay apart, a refreshed record finds its row.
        bool operator()(const SharedIYnDialogPtr& a, const SharedIYnDialogPtr& b) const;
    };
    void fillItem(QStandardItem* item, const SharedIYnDialogPtr& dialog);
    void select(QStandardItem* item);

    QStandardItemModel* m_model = nullptr;
    std::map<SharedIYnDialogPtr, QStandardItem*, Less> m_items;
    CYNChatLeftUserSortProxyModel* m_proxy = nullptr;
};

class CYNChatWindowLeftWidget : public CYNStyleWidgetHelper
{
    Q_OBJECT
public:
    explicit CYNChatWindowLeftWidget(QWidget* parent = nullptr);

    void addDialog(const SharedIYnDialogPtr& dialog, bool activate)
    {
        m_listView->addDialog(dialog, activate);
    }
    void refreshDialog(const SharedIYnDialogPtr& dialog) { m_listView->refreshDialog(dialog); }
    void clearDialogs() { m_listView->clearDialogs(); }
    int dialogCount() const;
    void closeDialog(const SharedIYnDialogPtr& dialog);
    CYnChatWindowLeftUserView* listView() const { return m_listView; }

signals:
    void signalActiveUserChat(SharedIYnDialogPtr pUser);
    void signalCloseUserChat(SharedIYnDialogPtr pUser);
    void signalLeftBarHide(bool value);

private:
    QWidget* m_mainWidget = nullptr;
    CYnChatWindowLeftUserView* m_listView = nullptr;
};

// "SharedIYnDialogPtr", registered once.
void ynRegisterChatMetaTypes();

#pragma once
// The friend-request box ("验证消息", form id 10): one row per requesting
// user, oldest at the top, with a load bar for older requests. The box owns
// no requests: the messaging service feeds them through IYnFriendBoxForm.
#include <QListView>
#include <QObject>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <map>

#include "YnDragWidget.h"
#include "YnForms.h"
#include "YnFriendCard.h"

class QLabel;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class CYnFriendBoxItem;

class CYnFriendBoxView : public QListView
{
    Q_OBJECT
public:
    static constexpr int kRoleRequest = Qt::UserRole + 6;
    static constexpr int kRoleTime = Qt::UserRole + 8;
    static constexpr int kRoleWidget = Qt::UserRole + 9;

    class CYnFriendBoxViewDelegate : public QStyledItemDelegate
    {
    public:
        using QStyledItemDelegate::QStyledItemDelegate;
        QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
        void paint(QPainter* painter, const QStyleOptionViewItem& option,
                   const QModelIndex& index) const override;
    };

    class CYnFriendBoxViewSortFilterProxyModel : public QSortFilterProxyModel
    {
    public:
        using QSortFilterProxyModel::QSortFilterProxyModel;

    protected:
        bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    };

    explicit CYnFriendBoxView(QWidget* parent);
    ~CYnFriendBoxView() override;

    void addRequest(const SharedYnImIoMessageFriendPtr& request);
    void removeRequest(int userId);
    void clearRequests();

    int rowCountShown() const;
    // The row widget of a requester, null when there is none.
    CYnFriendBoxItem* rowOf(int userId) const;
    // The requesters' user ids in the order shown, top first.
    std::vector<int> shownOrder() const;

private:
    void fillRow(QStandardItem* item, const SharedYnImIoMessageFriendPtr& request);

    QStandardItemModel* m_model;
    std::map<int, QStandardItem*> m_rows;
    CYnFriendBoxViewDelegate* m_delegate;
    CYnFriendBoxViewSortFilterProxyModel* m_proxy;
};

class CYnFriendBoxFormUi : public QObject, public YnFriendFrame
{
    Q_OBJECT
public:
    explicit CYnFriendBoxFormUi(QWidget* window);
    CYnFriendBoxView* listView = nullptr;
    QWidget* loadBar = nullptr;
    QLabel* labelLoadTip = nullptr;
    QPushButton* buttonLoadMore = nullptr;
};

class CYnFriendBoxForm : public CYNDragWidget, public IYnFriendBoxForm
{
    Q_OBJECT
public:
    CYnFriendBoxForm();
    ~CYnFriendBoxForm() override;

    static void showFriendBox();

    void showForm() override;
    bool isFormVisible() override;
    void addRequest(const SharedYnImIoMessageFriendPtr& request) override;
    void removeRequest(int userId) override;
    void clearRequests() override;
    void updateLoadState() override;

    CYnFriendBoxFormUi* ui() const { return m_ui; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CYnFriendBoxFormUi* m_ui;
};

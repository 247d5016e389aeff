/*
 * Declares the ranking list with its sorting proxy and its delegate. The view owns the source
 * model and puts the proxy between it and the tree, and the delegate turns the sorted rows into
 * widgets when they are painted. Large rankings wait in a locked queue that a timer empties batch
 * by batch.
 */
#pragma once
// One weekly contribution ranking as a list: a 151-pixel top card for the
// first three rows, one line per further row, and the tip row closing the
// list. Rankings of more than 400 users are applied 400 a second.
#include <mycpp/myLock.h>

#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "YnControls.h"
#include "YnPeerRecords.h"

class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QTimer;

class CYnLiveVipMemberSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit CYnLiveVipMemberSortFilterProxyModel(QObject* parent = nullptr);

protected:
    // Compares places in reverse, so the view must sort in descending order to show place 1 first.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

// Needs the tree view as its parent, since it places its row widgets there.
class CYnLiveVipMemberDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CYnLiveVipMemberDelegate(QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

signals:
    // Const because it is emitted from the const paint method.
    void drawMyItem(QModelIndex myIndex) const;
};

class CYnLiveVipMemberView : public CYnControlTreeView
{
    Q_OBJECT
public:
    // Stored under KindRole; user rows carry 0 there.
    enum GroupKind { eGroupUsers = 1, eGroupTip = 2 };
    static constexpr int kBatchSize = 400;

    explicit CYnLiveVipMemberView(QWidget* parent = nullptr);
    ~CYnLiveVipMemberView() override;

    void setRankingUsers(const std::vector<SharedYnUserLivePtr>& users);
    void clearUsers();
    // The ranking could not be loaded: while the list is empty it says so,
    // with a link (signalReload) used once until the next change.
    void setLoadFailed(bool failed);
    bool isLoadFailed() const { return m_loadFailed; }
    QWidget* failedNotice() const { return m_failedNotice; }
    QPushButton* reloadLink() const { return m_reloadLink; }
    void checkMySelfVisible();

    int userCount() const { return static_cast<int>(m_usersById.size()); }
    // Counts waiting batches, not users.
    int pendingBatches() const;
    QStandardItemModel* sourceModel() const { return m_model; }
    // Returns nullptr for an id that is not listed; the item stays owned by the model and is gone
    // after clearUsers.
    QStandardItem* userItem(int userId) const;
    QTimer* refreshTimer() const { return m_refreshTimer; }
    QTimer* checkTimer() const { return m_checkTimer; }
    void onRefreshTimer();

signals:
    void signalMemberCount(int count);
    // isExist is false only when the list has no users at all, not when the signed-in user is
    // missing from it.
    void signalMySelfVisible(bool isVisible, bool isExist);
    void signalReload();

protected:
    void wheelEvent(QWheelEvent* ev) override;
    void resizeEvent(QResizeEvent* ev) override;
    void showItemToolTip(QPoint globalPos, QModelIndex index) override;

private:
    void applyRanking(const std::vector<SharedYnUserLivePtr>& users);
    QStandardItem* groupItem(int kind, const QString& text);
    void addUserRow(QStandardItem* group, const SharedYnUserLivePtr& user);
    void onCheckTimer();

    void placeFailedNotice();

    QStandardItemModel* m_model = nullptr;
    bool m_loadFailed = false;
    QWidget* m_failedNotice = nullptr;
    QPushButton* m_reloadLink = nullptr;
    CYnLiveVipMemberSortFilterProxyModel* m_proxy = nullptr;
    // Also serves as the check against duplicate ids.
    std::map<int, QStandardItem*> m_usersById;
    std::map<int, QStandardItem*> m_groupsByKind;
    bool m_tipGroupMade = false;
    QTimer* m_checkTimer = nullptr;
    int m_checkTicks = 0;
    QTimer* m_refreshTimer = nullptr;
    // Guards m_pendingBatches; mutable so that the const pendingBatches can take it.
    mutable mycpp::myLock m_queueLock;
    std::deque<std::unique_ptr<std::vector<SharedYnUserLivePtr>>> m_pendingBatches;
};

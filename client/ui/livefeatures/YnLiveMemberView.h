#pragma once
// The "ClassMember" page of the user panel: every user online in the room,
// grouped by the viewer's own duties. Arrivals of more than 400 users and
// every change that comes while earlier ones wait are queued and applied one
// batch a second, so a crowded room never freezes the window.
#include <mycpp/myLock.h>

#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "YnControls.h"
#include "YnPeerRecords.h"

class QStandardItem;
class QStandardItemModel;
class QTimer;

class CYnLiveMemberSortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit CYnLiveMemberSortFilterProxyModel(QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

class CYnLiveMemberDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CYnLiveMemberDelegate(QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class CYnLiveMemberView : public CYnControlTreeView
{
    Q_OBJECT
public:
    // Group kinds (header rows); user rows are kind 0.
    enum GroupKind { eGroupLeng = 2, eGroupAll = 3, eGroupOthers = 4, eGroupMine = 5, eGroupMyMembers = 6 };
    // Kinds of a pending change.
    enum ChangeKind { eChangeRemove = 6, eChangeAdd = 7, eChangeUpdate = 8 };
    static constexpr int kBatchSize = 400;
    static constexpr int kRefreshMs = 1000;

    explicit CYnLiveMemberView(QWidget* parent = nullptr);
    ~CYnLiveMemberView() override;

    void setRoleMode(int ownRoleBits);
    int mode() const { return m_mode; }
    static int modeOfRoleBits(int ownRoleBits);
    // Group and row text of a user under a mode, `me` being the signed-in
    // user's id.
    static int groupOf(int mode, const _YnUserLive& user, int me);
    static QString textOf(int mode, const SharedYnUserLivePtr& user, int me);

    void addUsers(const std::vector<SharedYnUserLivePtr>& users);
    void updateUsers(const std::vector<SharedYnUserLivePtr>& users);
    void removeUsers(const std::vector<int>& userIds);
    void clearUsers();

    int userCount() const { return static_cast<int>(m_users.size()); }
    int pendingChanges() const;
    QStandardItemModel* sourceModel() const { return m_model; }
    QStandardItem* userItem(int userId) const;
    QStandardItem* groupHeader(int kind) const;
    QTimer* refreshTimer() const { return m_refreshTimer; }

    // Applies the first queued change at once, as the timer does.
    void onRefreshTimer();

signals:
    void signalMemberCount(int count);

protected:
    void showItemToolTip(QPoint globalPos, QModelIndex index) override;

private:
    struct Change
    {
        int kind = 0;
        std::vector<SharedYnUserLivePtr> users;
        std::vector<int> ids;
    };

    void enqueue(std::unique_ptr<Change> change);
    void apply(const Change& change);
    void applyAdd(const std::vector<SharedYnUserLivePtr>& users);
    void applyUpdate(const std::vector<SharedYnUserLivePtr>& users);
    void applyRemove(const std::vector<int>& ids);
    void finishBatch();
    QStandardItem* groupItem(int kind, const QString& title);
    QStandardItem* makeUserRow(const SharedYnUserLivePtr& user, int me) const;
    void removeUser(int userId);
    void setUserText(QStandardItem* item, const SharedYnUserLivePtr& user);
    static QString groupTitle(int kind);

    QStandardItemModel* m_model = nullptr;
    CYnLiveMemberSortFilterProxyModel* m_proxy = nullptr;
    int m_mode = 0;
    std::map<int, QStandardItem*> m_users;
    std::map<int, QStandardItem*> m_groups;
    QTimer* m_refreshTimer = nullptr;
    mutable mycpp::myLock m_queueLock;
    std::deque<std::unique_ptr<Change>> m_queue;
};

/*
 * Declares the tree view with its delegate and sorting proxy, and the panel that wraps it. The
 * view holds all the state; the panel forwards member changes to it and repeats its two signals.
 * Courses have no forwarding method and are added through liveView(). The indexes in the signals
 * belong to the proxy, so code that needs an item must map them to the source model first.
 */
#pragma once
// The panel on the right of a conversation page: a person's live courses in
// up to three groups, or a troop's members under a heading that counts them.
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <map>
#include <memory>
#include <vector>

#include "YnPeerRecords.h"
#include "YnWidgetBase.h"

class QStandardItem;
class QStandardItemModel;

class CYnChatWindowRightLiveView : public QTreeView
{
    Q_OBJECT
public:
    enum Roles {
        kGroupRole = Qt::UserRole + 1,    // 257: 1 a heading row
        kSectionRole = Qt::UserRole + 3,  // 259: 1 courses, 2 members
        // The type depends on the other two tags: a course array on a course heading, a course or
        // a member on the rows below. The members heading stores none.
        kRecordRole = Qt::UserRole + 6,   // 262
        kSortRole = Qt::UserRole + 8,     // 264
        kIconRole = Qt::UserRole + 14,    // 270
    };

    class CYNChatRightLiveDelegate : public QStyledItemDelegate
    {
    public:
        explicit CYNChatRightLiveDelegate(CYnChatWindowRightLiveView* view);
        void paint(QPainter* painter, const QStyleOptionViewItem& option,
                   const QModelIndex& index) const override;
        QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    private:
        QPixmap m_emptyAvatar, m_member, m_creator, m_manager, m_forbid, m_courseInfo;
        // Also the delegate's parent; paint uses it to attach the tool tip labels.
        CYnChatWindowRightLiveView* m_view;
    };

    class CYNChatRightLiveSortProxyModel : public QSortFilterProxyModel
    {
    public:
        using QSortFilterProxyModel::QSortFilterProxyModel;

    protected:
        // Compares for a descending sort, so the greater row is shown higher.
        bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
    };

    explicit CYnChatWindowRightLiveView(QWidget* parent = nullptr);

    void addLiveGroup(const SharedYnImLiveCourseArrayPtr& list);
    void setMembers(const std::vector<SharedIMTroopMemberPtr>& members);
    void updateMember(const SharedIMTroopMemberPtr& member);
    void updateMembers(const std::vector<SharedIMTroopMemberPtr>& members);
    void removeMember(int userId);
    void refresh();

    QStandardItemModel* sourceModel() const { return m_model; }
    // Null until the first member arrives or setMembers is called, even with an empty list.
    QStandardItem* membersGroup() const { return m_membersGroup; }
    int memberCount() const { return static_cast<int>(m_memberRows.size()); }
    // The proxy index of a member's row (invalid when none).
    QModelIndex memberIndex(int userId) const;

signals:
    // The index is good only until the model changes or sorts again; take the record from it at
    // once or keep a QPersistentModelIndex.
    void signalOpen(const QModelIndex& index);
    void signalMenu(const QModelIndex& index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ensureMembersGroup();
    void addOrUpdate(const SharedIMTroopMemberPtr& member);
    void recount();

    QStandardItemModel* m_model = nullptr;
    QStandardItem* m_membersGroup = nullptr;
    // Keyed by user id, one row each. The model owns the items, so a row and its entry must be
    // removed together.
    std::map<int, QStandardItem*> m_memberRows;
    CYNChatRightLiveSortProxyModel* m_proxy = nullptr;
};

class CYNChatWindowRightWidget : public CYNStyleWidgetHelper
{
    Q_OBJECT
public:
    explicit CYNChatWindowRightWidget(QWidget* parent = nullptr);
    ~CYNChatWindowRightWidget() override;

    void removeMember(int userId) { m_liveView->removeMember(userId); }
    void updateMember(const SharedIMTroopMemberPtr& member) { m_liveView->updateMember(member); }
    void updateMembers(const std::vector<SharedIMTroopMemberPtr>& members)
    {
        m_liveView->updateMembers(members);
    }
    void refresh() { m_liveView->refresh(); }
    CYnChatWindowRightLiveView* liveView() const { return m_liveView; }

signals:
    void signalOpen(const QModelIndex& index);
    void signalMenu(const QModelIndex& index);

private:
    QWidget* m_rightMainWidget = nullptr;
    CYnChatWindowRightLiveView* m_liveView = nullptr;
};

// The member record of a row of the right panel (empty when the row has
// none).
SharedIMTroopMemberPtr ynChatMemberOf(const QModelIndex& index);

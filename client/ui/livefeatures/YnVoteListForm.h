#pragma once
// The popup above the control bar's vote button that lists the course's
// votes, running ones first and in orange; a click asks the window to open
// that vote's page. It also turns the room's vote events into "open this
// vote's page" or "refresh it". Long lists are applied 400 rows a second.
#include <mycpp/myLock.h>

#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "IYnVoteListForm.h"
#include "YnControls.h"
#include "YnLiveMemberItem.h"
#include "YnPopupBase.h"
#include "YnRowView.h"

class QTimer;
struct YnLiveVoteMsg;

enum YnVoteItemRole {
    VoteIdRole = Qt::UserRole + 2,
    VoteRecordRole = Qt::UserRole + 6,
    VoteOnRole = Qt::UserRole + 12,
};

class CYnVoteListView : public CYnRowView<CYnControlTreeView>
{
    Q_OBJECT
public:
    static constexpr int kSlice = 400;
    using VoteList = std::vector<std::shared_ptr<YnLiveVoteMsg>>;

    explicit CYnVoteListView(QWidget* parent = nullptr);
    ~CYnVoteListView() override;

    void addVotes(const VoteList& votes);
    void clearVotes();
    // The list could not be loaded: an empty list says so (never "no
    // vote"); votes already shown stay.
    void showLoadFailed();

    QStandardItemModel* voteModel() const { return m_model; }
    QTimer* refreshTimer() const { return m_refreshTimer; }
    int voteCount() const { return static_cast<int>(m_voteItems.size()); }
    size_t queuedBatches() const;

signals:
    void signalItemClicked(QModelIndex index);
    void signalMemberCount(int count);

public slots:
    void onRefreshTimer();

protected:
    void showItemToolTip(QPoint globalPos, QModelIndex index) override;
    void mouseReleaseEvent(QMouseEvent* ev) override;

private:
    void applyAdd(const VoteList& votes);
    QStandardItem* groupItem(int kind, const QString& title);
    void addVoteRow(QStandardItem* header, const std::shared_ptr<YnLiveVoteMsg>& vote);
    void finishBatch();

    std::map<int, QStandardItem*> m_voteItems;
    std::map<int, QStandardItem*> m_groupItems;
    QTimer* m_refreshTimer;
    mutable mycpp::myLock m_queueLock;
    std::deque<std::unique_ptr<VoteList>> m_batchQueue;
};

class CYnVoteListForm : public CYnPopupBase, public IYnVoteListForm
{
    Q_OBJECT
public:
    explicit CYnVoteListForm(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    void showWindow() override { CYnPopupBase::showWindow(); }
    void handleVoteEvent(const std::shared_ptr<_YnBase>& record) override;
    void clearList() override;
    void startHideCheck() override { CYnPopupBase::startHideCheck(); }
    void setKeepOpen(std::function<bool()> keepOpen) override;

    CYnVoteListView* voteView() const { return m_voteView; }

signals:
    void signalItemClicked(int nId);
    void signalItemRefresh(int nId);

private:
    CYnVoteListView* m_voteView;
    std::function<bool()> m_keepOpen;
};

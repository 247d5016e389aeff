#pragma once
// The list of the quick-reply window: one row widget per reply under a
// hidden group row, kept in the service's order (ascending ids). Answers of
// the service are applied in batches of at most 400 rows, one batch per
// second, while painting pauses.
#include <QMap>
#include <QPair>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "YnControls.h"
#include "YnDbReplyImpl.h"

class QStandardItem;
class QStandardItemModel;
class QTimer;
struct YnLiveCustomReplyOpt;

class CYnCustomReplyProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit CYnCustomReplyProxy(QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

class CYnCustomReplyView;

class CYnCustomReplyDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CYnCustomReplyDelegate(CYnCustomReplyView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    CYnCustomReplyView* m_view;
};

class CYnCustomReplyView : public CYnControlTreeView
{
    Q_OBJECT
public:
    static constexpr int kKindRole = Qt::UserRole + 1;
    static constexpr int kIdRole = Qt::UserRole + 2;
    static constexpr int kRecordRole = Qt::UserRole + 6;
    static constexpr int kBatch = 400;

    explicit CYnCustomReplyView(QWidget* parent = nullptr);
    ~CYnCustomReplyView() override;

    void applyReplyOpt(const std::shared_ptr<YnLiveCustomReplyOpt>& opt);
    void clearAll();

    int rowCount() const { return m_rows.size(); }
    int pendingJobs() const;
    QTimer* drainTimer() const { return m_timer; }
    QStandardItemModel* sourceModel() const { return m_model; }
    int editingId() const { return property("EditIDReply").toInt(); }
    // The row widget of a reply id (null until its row has been painted).
    QWidget* rowWidget(int id) const;
    void reset() override;

signals:
    void signalItemClicked(QModelIndex index);
    void signalMemberCount(int count);

protected:
    void mouseReleaseEvent(QMouseEvent* ev) override;
    void showItemToolTip(QPoint globalPos, QModelIndex index) override;

private:
    struct Job
    {
        int kind = 0;  // 0 remove, 1 add
        std::vector<int> ids;
        std::vector<SharedYnLiveCustomReplyItemPtr> items;
    };

    void addItems(const std::vector<SharedYnLiveCustomReplyItemPtr>& items);
    void removeItems(const std::vector<int>& ids);
    void applyJob(const Job& job);
    void onTick();
    void finishBatch();
    QStandardItem* groupRow();

    QStandardItemModel* m_model = nullptr;
    CYnCustomReplyProxy* m_proxy = nullptr;
    QMap<int, QStandardItem*> m_rows;
    QMap<QPair<int, QString>, QStandardItem*> m_groups;
    mutable std::mutex m_lock;  // the pending jobs
    std::deque<Job> m_jobs;
    QTimer* m_timer = nullptr;
};

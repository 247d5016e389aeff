/*
 * Turns the service's answers into rows of a tree and draws each row as a live widget.
 * applyReplyOpt picks the change, addItems and removeItems wrap it in a Job, and applyJob edits
 * the source model, either at once or from onTick when work is already waiting. The delegate
 * creates the row widgets on first paint and feeds them again on every later one. The reply being
 * edited is kept in the property EditIDReply, with -1 for none: rows set it through a signal, and
 * the next paint hands it back to them. m_rows and m_groups must stay in step with the items of
 * m_model.
 */
#include "YnCustomReplyView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QTimer>

#include "YnCustomReplyViewItem.h"
#include "YnLiveChatMessages.h"

CYnCustomReplyProxy::CYnCustomReplyProxy(QObject* parent) : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
}

// Every pair compares as equal, so the proxy's stable sort leaves the source rows in the order
// they were appended, although sorting is switched on in the view.
bool CYnCustomReplyProxy::lessThan(const QModelIndex&, const QModelIndex&) const
{
    // The source order is the service's: ascending ids.
    return false;
}

CYnCustomReplyDelegate::CYnCustomReplyDelegate(CYnCustomReplyView* view)
    : QStyledItemDelegate(view), m_view(view)
{
}

void CYnCustomReplyDelegate::paint(QPainter*, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    // While applyJob has painting switched off, no widgets are made or moved for a half-changed
    // model.
    if (!m_view->isPaintEnabled()) return;
    // The group row carries kind 3 and gets no widget; replies carry kind 0.
    if (index.data(CYnCustomReplyView::kKindRole).toInt() != 0) return;
    auto* item = qobject_cast<CYnCustomReplyViewItem*>(m_view->indexWidget(index));
    if (!item) {
        item = new CYnCustomReplyViewItem(m_view->viewport());
        item->setFixedSize(option.rect.size());
        m_view->setIndexWidget(index, item);
        // The id is copied into the lambda because the index may no longer be valid when the
        // button is clicked.
        const int id = index.data(CYnCustomReplyView::kIdRole).toInt();
        CYnCustomReplyView* view = m_view;
        QObject::connect(item, &CYnCustomReplyViewItem::signalEditClicked, view, [view, id](bool on) {
            view->setProperty("EditIDReply", on ? id : -1);
            view->viewport()->update();
        });
    }
    item->move(option.rect.topLeft());
    // Runs on every paint, so a change of EditIDReply followed by a viewport update is enough to
    // switch a row between its text and its editor.
    item->setRecord(index.data(CYnCustomReplyView::kRecordRole).value<SharedYnLiveCustomReplyItemPtr>(),
                    m_view->editingId());
    item->show();
}

QSize CYnCustomReplyDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A size of zero is what hides the group row; its children still need it as their parent.
    if (index.data(CYnCustomReplyView::kKindRole).toInt() != 0) return QSize(0, 0);
    return QSize(option.rect.width(), 34);
}

CYnCustomReplyView::CYnCustomReplyView(QWidget* parent) : CYnControlTreeView(parent, false, false)
{
    qRegisterMetaType<SharedYnLiveCustomReplyItemPtr>("SharedYnLiveCustomReplyItemPtr");
    setProperty("EditIDReply", -1);
    m_model = new QStandardItemModel(this);
    m_proxy = new CYnCustomReplyProxy(this);
    m_proxy->setSourceModel(m_model);
    setModel(m_proxy);
    setItemDelegate(new CYnCustomReplyDelegate(this));
    setSortingEnabled(true);
    sortByColumn(0, Qt::AscendingOrder);
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &CYnCustomReplyView::onTick);
}

CYnCustomReplyView::~CYnCustomReplyView()
{
    m_timer->stop();
}

// Also reached when the model is cleared, as a view resets with its model, so no edit outlives the
// rows.
void CYnCustomReplyView::reset()
{
    CYnControlTreeView::reset();
    setProperty("EditIDReply", -1);
}

int CYnCustomReplyView::pendingJobs() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return int(m_jobs.size());
}

QWidget* CYnCustomReplyView::rowWidget(int id) const
{
    QStandardItem* item = m_rows.value(id);
    if (!item) return nullptr;
    return indexWidget(m_proxy->mapFromSource(item->index()));
}

// All replies hang under one group, stored under the key (3, empty text). It is made on demand,
// because applyJob removes it together with its last reply, and expanded at once, since the
// children of a collapsed row would not show.
QStandardItem* CYnCustomReplyView::groupRow()
{
    const QPair<int, QString> key(3, QString());
    if (QStandardItem* g = m_groups.value(key)) return g;
    auto* g = new QStandardItem;
    g->setData(3, kKindRole);
    g->setData(0, Qt::UserRole + 8);
    g->setData(QVariant::fromValue<void*>(g), Qt::UserRole + 9);
    g->setText(QString());
    m_model->appendRow(g);
    m_groups.insert(key, g);
    expand(m_proxy->mapFromSource(g->index()));
    return g;
}

void CYnCustomReplyView::addItems(const std::vector<SharedYnLiveCustomReplyItemPtr>& items)
{
    // 900 items become jobs of 400, 400 and 100, the first applied when the timer first fires.
    // Exactly 400 items still take the direct path below.
    if (items.size() > std::size_t(kBatch)) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            for (std::size_t i = 0; i < items.size(); i += kBatch) {
                Job job;
                job.kind = 1;
                job.items.assign(items.begin() + long(i),
                                 items.begin() + long(std::min(items.size(), i + kBatch)));
                m_jobs.push_back(std::move(job));
            }
        }
        m_timer->start();
        return;
    }
    Job job;
    job.kind = 1;
    job.items = items;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // With jobs waiting, a small change has to queue behind them; applied at once it would
        // overtake older ones, and a removal could run before the add it refers to.
        if (!m_jobs.empty()) {
            m_jobs.push_back(std::move(job));
            return;
        }
    }
    m_timer->stop();
    applyJob(job);
}

void CYnCustomReplyView::removeItems(const std::vector<int>& ids)
{
    Job job;
    job.kind = 0;
    job.ids = ids;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_jobs.empty()) {
            m_jobs.push_back(std::move(job));
            m_timer->start();
            return;
        }
    }
    m_timer->stop();
    applyJob(job);
}

void CYnCustomReplyView::onTick()
{
    Job job;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_jobs.empty()) return;
        // The job is moved out and the lock released before applyJob runs: that emits
        // signalMemberCount, and a slot calling pendingJobs would lock the same non-recursive
        // mutex again.
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
    }
    applyJob(job);
}

void CYnCustomReplyView::applyJob(const Job& job)
{
    setPaintEnabled(false);
    if (job.kind == 1) {
        for (const auto& record : job.items) {
            if (!record) continue;
            QStandardItem* group = groupRow();
            // An id already listed is skipped, so a repeated add neither doubles the row nor
            // replaces its record.
            if (m_rows.contains(record->id)) continue;
            auto* item = new QStandardItem;
            item->setData(record->id, kIdRole);
            item->setData(QVariant::fromValue(record), kRecordRole);
            item->setText(QString::fromStdWString(record->text));
            item->setData(0, kKindRole);
            group->appendRow(item);
            m_rows.insert(record->id, item);
        }
    } else {
        for (int id : job.ids) {
            // take() drops the map entry before removeRow deletes the item, so m_rows keeps no
            // dangling pointer; an unknown id yields null and is passed over.
            QStandardItem* item = m_rows.take(id);
            if (!item) continue;
            QStandardItem* group = item->parent();
            if (group) {
                group->removeRow(item->row());
                if (group->rowCount() == 0) {
                    // The group's map entry goes first, because removeRow below deletes the group
                    // that the entry points to.
                    for (auto it = m_groups.begin(); it != m_groups.end(); ++it) {
                        if (it.value() == group) {
                            m_groups.erase(it);
                            break;
                        }
                    }
                    m_model->removeRow(group->row());
                }
            }
        }
    }
    finishBatch();
}

void CYnCustomReplyView::finishBatch()
{
    setPaintEnabled(true);
    viewport()->update();
    Q_EMIT signalMemberCount(m_rows.size());
}

void CYnCustomReplyView::clearAll()
{
    m_timer->stop();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_jobs.clear();
    }
    // Both maps are emptied before the model destroys the items they point to.
    m_rows.clear();
    m_groups.clear();
    m_model->clear();
    Q_EMIT signalMemberCount(0);
}

void CYnCustomReplyView::applyReplyOpt(const std::shared_ptr<YnLiveCustomReplyOpt>& opt)
{
    if (!opt) return;
    switch (opt->action) {
        case 1:
            addItems(opt->items);
            break;
        case 2: {
            std::vector<int> ids;
            for (const auto& item : opt->items)
                if (item) ids.push_back(item->id);
            removeItems(ids);
            setProperty("EditIDReply", -1);
            break;
        }
        case 3:
            // clearAll also throws away queued jobs, so the new list is not mixed with changes
            // meant for the old one.
            clearAll();
            addItems(opt->items);
            break;
        case 4:
            // Ends the edit: the repaint passes -1 to each visible row, which returns to its text
            // page.
            setProperty("EditIDReply", -1);
            viewport()->update();
            break;
        default:
            break;
    }
}

void CYnCustomReplyView::mouseReleaseEvent(QMouseEvent* ev)
{
    const QModelIndex index = indexAt(ev->pos());
    if (ev->button() == Qt::LeftButton && index.isValid()) {
        // A left click on a row ends here and does not reach the base class. The index belongs to
        // the proxy, not to the source model.
        Q_EMIT signalItemClicked(index);
        return;
    }
    CYnControlTreeView::mouseReleaseEvent(ev);
}

void CYnCustomReplyView::showItemToolTip(QPoint, QModelIndex) {}

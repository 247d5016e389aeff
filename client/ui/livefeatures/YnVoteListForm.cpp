/*
 * Shows votes as rows in a popup and turns incoming vote records into rows or into requests to
 * open or refresh a vote page. A list record reaches handleVoteEvent, which empties the view and
 * hands it the votes; a short list goes straight to applyAdd, while a long one waits in
 * m_batchQueue for the timer to feed it there in slices. Rows hang under one header item of no
 * height, and their roles carry what the sorting, sizing and painting functions read. The two item
 * maps only point at items the model owns, so they are emptied together with it.
 */
#include "YnVoteListForm.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include "YnAvatarPaint.h"
#include "YnLiveApiRecords.h"
#include "YnUiUtils.h"
#include "YnWidgetBase.h"

namespace {

enum VoteRowKind { kVoteRow = 0, kPlaceholderRow = 2, kHeaderRow = 3 };

// ---------------------------------------------------------------------------
// Order and painting

bool voteRowBefore(const QModelIndex& left, const QModelIndex& right)
{
    // Sorted descending: running votes come first; equal rows keep their
    // order of arrival (the sort is stable).
    return !left.data(VoteOnRole).toBool() && right.data(VoteOnRole).toBool();
}

void paintVoteRow(const QStyledItemDelegate* delegate, QPainter* painter, const QStyleOptionViewItem& option,
                  const QModelIndex& index)
{
    auto* view = qobject_cast<CYnVoteListView*>(delegate->parent());
    // While a batch is being added the delegate draws nothing; finishBatch turns painting back on
    // and asks for a repaint.
    if (view && !view->isPaintEnabled()) return;
    const int kind = index.data(KindRole).toInt();
    const bool hot = option.state & (QStyle::State_MouseOver | QStyle::State_Selected);
    painter->save();
    if (kind == kVoteRow) {
        const QRect r = option.rect.adjusted(20, 0, -20, 0);
        if (hot) painter->fillRect(r, QColor(212, 207, 207, 45));
        painter->setPen(QPen(QBrush(QColor("#f6f5f5")), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        // Each row draws only its lower line, so the first row adds the upper one and neighbours
        // never show a double line.
        if (index.row() == 0) painter->drawLine(r.left(), r.top() + 1, r.right(), r.top() + 1);
        painter->drawLine(r.left(), r.bottom() - 1, r.right(), r.bottom() - 1);
        const QRect textRect = r.adjusted(10, 0, -10, 0);
        QColor colour(hot ? "#ff791a" : "#2c2f33");
        if (index.data(VoteOnRole).toBool()) colour = QColor("#ff791a");
        QFont font = painter->font();
        font.setPixelSize(13);
        painter->setFont(font);
        painter->setPen(colour);
        drawElidedText(painter, textRect, painter->fontMetrics(), index.data(Qt::DisplayRole).toString(),
                       Qt::ElideRight, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
    } else if (kind == kPlaceholderRow) {
        const QRect textRect = option.rect.adjusted(10, 0, -10, 0);
        QFont font = painter->font();
        font.setPixelSize(16);
        painter->setFont(font);
        painter->setPen(QColor("#2c2f33"));
        drawElidedText(painter, textRect, painter->fontMetrics(), index.data(Qt::DisplayRole).toString(),
                       Qt::ElideRight, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine);
    }
    painter->restore();
}

// The placeholder takes the whole view, which centres its text in the popup. The header gets no
// size, so it groups the rows without being seen.
QSize voteRowSize(const QWidget* view, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    switch (index.data(KindRole).toInt()) {
        case kVoteRow:
            return QSize(option.rect.width(), 42);
        case kPlaceholderRow:
            return view->size();
        default:
            return QSize(0, 0);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// View

CYnVoteListView::CYnVoteListView(QWidget* parent) : CYnRowView(parent)
{
    qRegisterMetaType<SharedYnLiveVoteMsgPtr>("SharedYnLiveVoteMsgPtr");
    const auto size = [this](const QStyleOptionViewItem& option, const QModelIndex& index) {
        return voteRowSize(this, option, index);
    };
    setRows(new CYnRowDelegate(paintVoteRow, size, this), new CYnRowSortProxy(voteRowBefore, this));
    // The timer has no parent, so the destructor must delete it.
    m_refreshTimer = new QTimer;
    m_refreshTimer->setSingleShot(false);
    m_refreshTimer->setInterval(1000);
    connect(m_refreshTimer, &QTimer::timeout, this, &CYnVoteListView::onRefreshTimer);
    setPaintEnabled(true);
}

CYnVoteListView::~CYnVoteListView()
{
    m_refreshTimer->stop();
    delete m_refreshTimer;
}

// Counts slices, not votes: 1000 votes queue as three batches, and two are left after the first
// tick.
size_t CYnVoteListView::queuedBatches() const
{
    mycpp::myAutoLock guard(m_queueLock);
    return m_batchQueue.size();
}

// Call clearVotes first when replacing a list: rows are only ever added here, and a known id keeps
// its old row.
void CYnVoteListView::addVotes(const VoteList& votes)
{
    // Exactly 400 votes are still applied at once. With 1000 the loop queues 0-399, 400-799 and
    // 800-999, and the first slice appears only when the timer first fires, a second later.
    if (votes.size() > static_cast<size_t>(kSlice)) {
        {
            mycpp::myAutoLock guard(m_queueLock);
            for (size_t at = 0; at < votes.size(); at += kSlice) {
                const size_t end = std::min(votes.size(), at + kSlice);
                m_batchQueue.push_back(std::make_unique<VoteList>(votes.begin() + at, votes.begin() + end));
            }
        }
        m_refreshTimer->start();
        return;
    }
    m_refreshTimer->stop();
    applyAdd(votes);
}

// The batches are swapped out under the lock and destroyed after it is released, so the lock is
// held only briefly. The maps are emptied before the model deletes the items they point at.
void CYnVoteListView::clearVotes()
{
    m_refreshTimer->stop();
    std::deque<std::unique_ptr<VoteList>> dropped;
    {
        mycpp::myAutoLock guard(m_queueLock);
        dropped.swap(m_batchQueue);
    }
    dropped.clear();
    m_voteItems.clear();
    m_groupItems.clear();
    m_model->clear();
    Q_EMIT signalMemberCount(0);
}

void CYnVoteListView::showLoadFailed()
{
    bool shown = false;
    {
        mycpp::myAutoLock guard(m_queueLock);
        // Votes still waiting in the queue count as shown, since they will appear on the coming
        // ticks. The id -1 marks a notice row, which does not count.
        shown = !m_batchQueue.empty();
    }
    for (const auto& entry : m_voteItems)
        if (entry.first != -1) shown = true;
    if (shown) return;
    clearVotes();
    setPaintEnabled(false);
    auto notice = std::make_shared<YnLiveVoteMsg>();
    notice->pollId = -1;
    notice->title = L"投票列表加载失败，请稍后重试";
    addVoteRow(groupItem(kHeaderRow, QString()), notice);
    finishBatch();
}

void CYnVoteListView::onRefreshTimer()
{
    std::unique_ptr<VoteList> batch;
    {
        // The lock covers only taking the batch. applyAdd runs without it, so a slot reached
        // through signalMemberCount can call queuedBatches.
        mycpp::myAutoLock guard(m_queueLock);
        if (m_batchQueue.empty()) return;
        batch = std::move(m_batchQueue.front());
        m_batchQueue.pop_front();
    }
    applyAdd(*batch);
}

// Adds one batch between switching painting off and finishBatch switching it on again. An empty
// list gives a single placeholder row with id -1; null entries are skipped.
void CYnVoteListView::applyAdd(const VoteList& votes)
{
    setPaintEnabled(false);
    if (votes.empty()) {
        auto placeholder = std::make_shared<YnLiveVoteMsg>();
        placeholder->pollId = -1;
        placeholder->title = L"暂无投票";
        addVoteRow(groupItem(kHeaderRow, QString()), placeholder);
    } else {
        for (const auto& vote : votes)
            if (vote) addVoteRow(groupItem(kHeaderRow, QString()), vote);
    }
    finishBatch();
}

// Returns the one header item of a kind, creating it on first use. Its kind also decides, through
// voteRowSize, that it takes no space.
QStandardItem* CYnVoteListView::groupItem(int kind, const QString& title)
{
    auto found = m_groupItems.find(kind);
    if (found != m_groupItems.end()) return found->second;
    auto* item = new QStandardItem;
    setListItemData(item, kind, kind, title);
    m_model->appendRow(item);
    m_groupItems[kind] = item;
    // Rows under a header show only while it is expanded, and this one has no height by which a
    // user could open it.
    expandAll();
    return item;
}

// The first record of an id wins: if id 5 comes twice, the second is dropped, even with another
// title or state. This also keeps a second placeholder out.
void CYnVoteListView::addVoteRow(QStandardItem* header, const std::shared_ptr<YnLiveVoteMsg>& vote)
{
    if (m_voteItems.count(vote->pollId)) return;
    auto* item = new QStandardItem;
    // The row shares ownership of the record, so the record lives at least as long as the row's
    // data. All roles are set before appendRow, so the sort proxy and delegate meet a complete
    // row.
    item->setData(QVariant::fromValue<SharedYnLiveVoteMsgPtr>(vote), VoteRecordRole);
    item->setData(vote->pollId, VoteIdRole);
    item->setData(vote->pollId == -1 ? kPlaceholderRow : kVoteRow, KindRole);
    item->setData(vote->isOnPoll != 0, VoteOnRole);
    item->setText(QString::fromStdWString(vote->title));
    item->setEditable(false);
    header->appendRow(item);
    m_voteItems[vote->pollId] = item;
}

void CYnVoteListView::finishBatch()
{
    setPaintEnabled(true);
    viewport()->update();
    Q_EMIT signalMemberCount(static_cast<int>(m_voteItems.size()));
}

void CYnVoteListView::showItemToolTip(QPoint globalPos, QModelIndex index)
{
    // Titles are the teacher's text: shown as typed, never as markup.
    const QString text = index.data(Qt::DisplayRole).toString();
    // An empty text hides the tooltip. Otherwise the title is escaped, so "a<b" reads as typed,
    // and the pre style keeps its spaces and line breaks.
    QToolTip::showText(globalPos,
                       text.isEmpty()
                           ? QString()
                           : QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped()));
}

// A left release on a row is reported as a click and not passed to the base class; releases
// elsewhere and other buttons are.
void CYnVoteListView::mouseReleaseEvent(QMouseEvent* ev)
{
    if (ev->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(ev->pos());
        if (index.isValid()) {
            Q_EMIT signalItemClicked(index);
            return;
        }
    }
    CYnControlTreeView::mouseReleaseEvent(ev);
}

// ---------------------------------------------------------------------------
// Popup

CYnVoteListForm::CYnVoteListForm(QWidget* parent) : CYnPopupBase(parent, false, false)
{
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | Qt::Tool);
    setObjectName(QStringLiteral("CYnVoteListForm"));
    setStyleSheet(readTextFiles(QStringLiteral(":/resources/styles/formliveforcontrol.css"),
                                QStringLiteral(":/resources/styles/live/votelist.css")));
    setBackgroundImage(QPixmap(QStringLiteral(":/resources/images/shadow.png")), QMargins(0, 0, 0, 0));

    auto* outer = new QVBoxLayoutE(this);
    auto* main = new QWidget(this);
    main->setObjectName(QStringLiteral("VoteListFormMain"));
    main->setAttribute(Qt::WA_StyledBackground, true);
    outer->addWidget(main);
    auto* box = new QVBoxLayoutE(main);
    box->setContentsMargins(7, 21, 7, 20);
    // Created without a parent; adding it to the layout below makes it a child of the main widget,
    // which then deletes it.
    m_voteView = new CYnVoteListView(nullptr);
    m_voteView->setObjectName(QStringLiteral("CYnVoteListFormView"));
    m_voteView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_voteView->header()->hide();
    m_voteView->setFrameShape(QFrame::NoFrame);
    m_voteView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_voteView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_voteView->setProperty("showDropIndicator", false);
    // With no indentation and no root decoration the two-level tree looks like a flat list.
    m_voteView->setIndentation(0);
    m_voteView->setRootIsDecorated(false);
    m_voteView->setSortingEnabled(true);
    m_voteView->setHeaderHidden(true);
    m_voteView->setExpandsOnDoubleClick(false);
    m_voteView->setAnimated(false);
    box->addWidget(m_voteView);

    // The view reports a model index; listeners outside get only the vote's id, read from the
    // row's role.
    connect(m_voteView, &CYnVoteListView::signalItemClicked, this,
            [this](QModelIndex index) { Q_EMIT signalItemClicked(index.data(VoteIdRole).toInt()); });
    // The hover-opened list stays while the pointer is on what opened it.
    connect(
        this, QOverload<bool*>::of(&CYnPopupBase::signalHide), this,
        [this](bool* canHide) {
            // The answer goes back through the pointer, so it must be written before the emit
            // returns; hence the direct connection. With no m_keepOpen set, the popup hides as
            // usual.
            if (canHide && m_keepOpen && m_keepOpen()) *canHide = false;
        },
        Qt::DirectConnection);
    setFixedSize(334, 274);
}

void CYnVoteListForm::setKeepOpen(std::function<bool()> keepOpen)
{
    m_keepOpen = std::move(keepOpen);
}

void CYnVoteListForm::clearList()
{
    m_voteView->clearVotes();
}

void CYnVoteListForm::handleVoteEvent(const std::shared_ptr<_YnBase>& record)
{
    if (!record) return;
    if (record->type == eLiveEventVoteList) {
        auto list = std::dynamic_pointer_cast<YnLiveVoteListMsg>(record);
        if (!list) return;
        // A failed load must not wipe the votes on screen, so this branch leaves before the
        // clearing below.
        if (list->code != 0) {
            m_voteView->showLoadFailed();
            return;
        }
        // Clearing first drops rows and queued slices of the previous list; otherwise addVoteRow
        // would keep stale titles and states for ids it knows.
        m_voteView->clearVotes();
        m_voteView->addVotes(list->items);
    } else if (record->type == eLiveEventVote) {
        auto vote = std::dynamic_pointer_cast<YnLiveVoteMsg>(record);
        if (!vote) return;
        // A running vote the user has not cast yet opens as if its row had been clicked. One
        // already cast, or one no longer running, only asks for a refresh.
        if (vote->userHasPoll || !vote->isOnPoll)
            Q_EMIT signalItemRefresh(vote->pollId);
        else
            Q_EMIT signalItemClicked(vote->pollId);
    }
}

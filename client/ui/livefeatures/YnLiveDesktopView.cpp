/*
 * Keeps one sorted row of users on or waiting for the microphone and lets a host switch them. A
 * user record goes into a source item together with a sort key, the proxy orders the items by that
 * key, and painting hands record, seat and host mode to each cell's widget. Seats are counted from
 * the number of speakers, so that number must be fresh before the cells are painted. A click only
 * sends a request to the live handle; the row changes when an updated record comes in.
 */
#include "YnLiveDesktopView.h"

#include <QCursor>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include "YnAvatarPaint.h"
#include "YnHandles.h"
#include "YnHashImage.h"
#include "YnLiveChatEnv.h"
#include "YnLiveDeskPaint.h"
#include "YnLiveFormStageAvatarLabel.h"
#include "YnLiveMemberItem.h"
#include "YnLiveRecords.h"

namespace {

// The desk painter has the same 50 as a literal in its scroll and seat arithmetic, so both must
// change together.
const int kCell = 50;
const int kDesk = 38;
const int kAvatarEdge = 30;
// A picture larger than this on either side is not drawn: the avatar files
// come from the service and are decoded on the UI thread.
const int kMaxPictureSide = 4096;

bool isSpeaking(const SharedYnUserLivePtr& user)
{
    return user && user->userControl && user->userControl->speaking;
}

// The user's avatar file when it is a regular file of a sane size, else "".
QString deskAvatarPath(const SharedYnUserLivePtr& user)
{
    if (!user || !user->avatar) return QString();
    const QString path = QString::fromStdWString(user->avatar->localPath);
    if (path.isEmpty()) return QString();
    const QFileInfo info(path);
    // Links are refused even when they lead to a regular file.
    if (!info.isFile() || info.isSymLink()) return QString();
    // Asks for the dimensions without decoding the picture. A file whose size cannot be told is
    // refused like one that is too large: 4096 x 4096 passes, 5000 x 100 does not.
    const QSize size = QImageReader(path).size();
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return QString();
    return path;
}

}  // namespace

// --- proxy and delegate ------------------------------------------------------

CYnLiveDesktopSortFilterProxyModel::CYnLiveDesktopSortFilterProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    // Lets a row move by itself when its sort key changes, without another call to sort().
    setDynamicSortFilter(true);
}

bool CYnLiveDesktopSortFilterProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const int l = left.data(SortKeyRole).toInt();
    const int r = right.data(SortKeyRole).toInt();
    // The comparison is turned round, so the proxy's ascending sort puts the larger key first: 2
    // comes before 1. Sorting in descending order would also reverse the ties below.
    if (l != r) return r < l;
    // The proxy re-places a changed row by a binary search that does not
    // keep equal rows in their order: the source row (the order of
    // insertion) decides between equal keys.
    return left.row() < right.row();
}

CYnLiveDesktopDelegate::CYnLiveDesktopDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QSize CYnLiveDesktopDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(kCell, kCell);
}

void CYnLiveDesktopDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    paintDeskItem(this, painter, option, index);
}

void CYnLiveDesktopDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                  const QModelIndex&) const
{
    // Qt treats index widgets as editors and calls this when it lays out the cells. Only the
    // position is set, with the same 6 px inset as in the desk painter, so the widget keeps its
    // fixed size.
    editor->move(option.rect.left() + 6, 0);
}

// --- desk item ----------------------------------------------------------------

CYnLiveDesktopViewItem::CYnLiveDesktopViewItem(QWidget* parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("liveDesktopViewItem"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, this, &CYnLiveDesktopViewItem::toggleMicrophone);

    m_avatar = new CYnLiveFormStageAvatarLabel(this);
    m_avatar->setObjectName(QStringLiteral("liveDesktopViewItemAvatar"));
    m_avatar->setStyleSheet(QStringLiteral("QLabel{border:none; background-color:transparent;}"));
    m_avatar->innerLabel()->hide();
    m_avatar->loadAnimationFrames(QStringLiteral(":/resources/images/live/avatarstudenttalk"), 11);
    m_avatar->setFrameInterval(1000);
    m_avatar->setAvatarSize(kAvatarEdge);
    m_avatar->setScaledContents(true);
    // The label lies over the button, so presses have to pass through it to toggle the microphone.
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(m_avatar, 0, Qt::AlignCenter);

    m_hoverTimer = new QTimer(this);
    // Hover is polled, so the microphone icon may appear or vanish up to half a second late.
    m_hoverTimer->setInterval(500);
    connect(m_hoverTimer, &QTimer::timeout, this, &CYnLiveDesktopViewItem::checkHover);
    m_hoverTimer->start();
}

bool CYnLiveDesktopViewItem::speaking() const
{
    // Reads the shared record at the time of the call, whereas m_talking keeps what the last
    // setUser saw.
    return isSpeaking(m_user);
}

// The desk painter calls this on every paint of the cell, not only for a new user, because the
// seat shifts when others join, leave or start speaking.
void CYnLiveDesktopViewItem::setUser(int seat, const SharedYnUserLivePtr& user)
{
    if (user) m_user = user;
    if (!m_user) return;
    m_seat = seat;
    const bool talking = speaking();
    // The tip names what a click would do, not the present state.
    setToolTip(talking ? tr("抱下麦") : tr("抱上麦"));
    // The desk's talking frames advance once a second.
    m_talking = talking;
    if (talking)
        m_avatar->startAnimation();
    else
        m_avatar->stopAnimation();
    update();
}

void CYnLiveDesktopViewItem::setHostMode(bool on)
{
    m_hostMode = on;
    // checkHover does nothing outside host mode, so a hover left set here would keep the icon on
    // screen.
    if (!on && m_hovered) {
        m_hovered = false;
        update();
    }
}

void CYnLiveDesktopViewItem::checkHover()
{
    if (!m_hostMode) return;
    const bool hovered = rect().contains(mapFromGlobal(QCursor::pos()));
    if (hovered == m_hovered) return;
    m_hovered = hovered;
    update();
}

void CYnLiveDesktopViewItem::toggleMicrophone()
{
    // Does nothing outside host mode, before the first user is set, or while there is no live
    // handle.
    if (!m_hostMode || !m_user) return;
    IYnLiveHandle* handle = liveChatEnv().liveHandle ? liveChatEnv().liveHandle() : nullptr;
    if (!handle) return;
    // The desk moves when the room's echo comes back, not on the click.
    handle->allowSpeak(m_user->id, !speaking());
}

// The base class is not called, so no button face is drawn. The talking frames belong to a child
// label, which Qt paints after this and therefore on top.
void CYnLiveDesktopViewItem::paintEvent(QPaintEvent*)
{
    if (!m_user) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect w = rect();
    QRect p(0, 0, kAvatarEdge, kAvatarEdge);
    p.moveCenter(w.center());
    const bool talking = speaking();
    // A waiting user is dimmed all the time, a speaker only while the host hovers over the cell,
    // so that the icon stands out.
    const bool dimmed = talking ? (m_hostMode && m_hovered) : true;
    paintAvatarPixmap(&painter, p, deskAvatarPath(m_user), nullptr, dimmed);
    if (!talking) {
        painter.save();
        QFont font = painter.font();
        font.setPixelSize(14);
        painter.setFont(font);
        painter.setPen(Qt::white);
        drawElidedTextMiddle(&painter, p, painter.fontMetrics(), QString::number(m_seat),
                             Qt::AlignCenter | Qt::TextSingleLine);
        painter.restore();
    }
    // Needs no check of the host mode, since m_hovered is only set in it and is cleared on leaving
    // it.
    if (m_hovered) {
        QRect icon(0, 0, 16, 16);
        icon.moveCenter(w.center());
        const QString path = talking ? QStringLiteral(":/resources/images/live/top/down_mic.png")
                                     : QStringLiteral(":/resources/images/live/top/up_mic.png");
        painter.drawPixmap(icon, CYnHashImage::pixmap(path));
    }
}

// --- view ---------------------------------------------------------------------

CYnLiveDesktopView::CYnLiveDesktopView(QWidget* parent) : CYnControlListView(parent)
{
    setObjectName(QStringLiteral("liveDesktopView"));
    registerLiveUserMetaType();
    m_model = new QStandardItemModel(this);
    // The view must be the delegate's parent: the desk painter finds the view that way and draws
    // nothing without it.
    setItemDelegate(new CYnLiveDesktopDelegate(this));
    m_proxy = new CYnLiveDesktopSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->sort(0, Qt::AscendingOrder);
    setModel(m_proxy);

    setViewMode(QListView::IconMode);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setIconSize(QSize(kCell, kCell));
    setWrapping(false);
    setFlow(QListView::LeftToRight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setFixedHeight(kCell);
    // The base repaints and re-places the cells when the vertical bar moves.
}

CYnLiveDesktopViewItem* CYnLiveDesktopView::deskItem(int userId) const
{
    auto found = m_desks.find(userId);
    if (found == m_desks.end()) return nullptr;
    // Cell widgets are attached to the proxy's indexes, so the source item's index has to be
    // mapped first.
    return qobject_cast<CYnLiveDesktopViewItem*>(indexWidget(m_proxy->mapFromSource(found->second->index())));
}

void CYnLiveDesktopView::addOrUpdateUser(const SharedYnUserLivePtr& user)
{
    if (!user) return;
    auto found = m_desks.find(user->id);
    if (found != m_desks.end()) {
        // An update keeps the source row, so the user's place among equal keys still follows the
        // first insertion.
        updateDesk(found->second, user);
        return;
    }
    auto* item = new QStandardItem();
    setUserItemData(item, user);
    m_model->appendRow(item);
    // Entered before updateDesk, whose count walks this map and would otherwise miss the new user.
    m_desks[user->id] = item;
    updateDesk(item, user);
    fitContents();
}

void CYnLiveDesktopView::updateDesk(QStandardItem* item, const SharedYnUserLivePtr& user)
{
    item->setText(liveUserDisplayName(user));
    item->setData(QVariant::fromValue(user), UserRecordRole);
    // The order matters: countDesks reads the key set here, and the repaint takes its seats from
    // the speaker count that countDesks stores.
    setDeskItemSortKey(item, user);
    countDesks();
    viewport()->update();
}

void CYnLiveDesktopView::removeUser(int userId)
{
    auto found = m_desks.find(userId);
    if (found == m_desks.end()) return;
    // Removing the row deletes the item, so its map entry must go before countDesks dereferences
    // what is left in the map.
    m_model->removeRow(found->second->row());
    m_desks.erase(found);
    countDesks();
}

void CYnLiveDesktopView::clearUsers()
{
    // Emptied before the model deletes its items, so that the map never holds dead pointers.
    m_desks.clear();
    m_model->clear();
    countDesks();
    fitContents();
}

void CYnLiveDesktopView::scrollDesks(bool forward)
{
    QScrollBar* bar = horizontalScrollBar();
    // Moves by whole cells, which keeps the painter's division of the bar value by 50 exact. The
    // bar itself limits the upper end.
    bar->setValue(std::max(0, bar->value() + (forward ? kCell : -kCell)));
}

void CYnLiveDesktopView::countDesks()
{
    int speakers = 0;
    int hands = 0;
    for (const auto& desk : m_desks) {
        const int key = desk.second->data(SortKeyRole).toInt();
        // Users with key 0 count in neither number, though they still occupy a cell. The signal
        // goes out after every count, even when nothing has changed.
        if (key == 2) ++speakers;
        if (key == 1) ++hands;
    }
    m_speakerCount = speakers;
    Q_EMIT signalDesktopInfo(speakers, hands);
}

void CYnLiveDesktopView::fitContents()
{
    const int count = static_cast<int>(m_desks.size());
    // Up to six cells share the minimum width of 300; seven need 350.
    const int width = count < 7 ? 300 : kCell * count;
    viewport()->resize(width, kCell);
    resizeContents(width, kCell);
}

void CYnLiveDesktopView::showItemToolTip(QPoint globalPos, QModelIndex index)
{
    // A kind other than 0 gets no tip.
    if (!index.isValid() || index.data(KindRole).toInt() != 0) return;
    // Names come from other users: shown as typed, never as markup.
    const QString name = index.data(Qt::DisplayRole).toString();
    QToolTip::showText(globalPos,
                       QStringLiteral("<p style='white-space:pre'>%1</p>").arg(name.toHtmlEscaped()), this);
}

IYnLiveDeskList* ynCreateLiveDeskList(QWidget* parent)
{
    // Belongs to the given parent; without one the caller has to delete it.
    return new CYnLiveDesktopView(parent);
}

/*
 * Shows medal records as a sorted list in a popup. Records enter through setMedals or addMedal,
 * become items of a source model and reach the view through a proxy that sorts them by level. The
 * delegate draws nothing itself: it places a real widget on each row the first time that row is
 * painted, which is what makes the hover effects work. A press on a row sends the medal's id to
 * the injected callback or the live handle, and the popup then hides.
 */
#include "YnFansMedalSelectForm.h"

#include <YnLog.h>

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardItemModel>

#include "YnFansMedalWing.h"
#include "YnFormRegistry.h"
#include "YnHandles.h"
#include "YnHashImage.h"
#include "YnLiveApiRecords.h"
#include "YnUiUtils.h"

namespace {

const char* const kLogFile = "ui\\YnFansMedalSelectForm";
const char kFrame[] = ":/resources/images/live/fansMedal/FansMedalSelectRect.png";
const char kFrameHover[] = ":/resources/images/live/fansMedal/FansMedalSelectRectHover.png";

void registerMedalMetaType()
{
    // The function-local static makes the registration run once, however many lists are built.
    static const int id = qRegisterMetaType<SharedYnFansMedalPtr>("SharedYnFansMedalPtr");
    (void)id;
}

}  // namespace

// --- proxy and delegate -----------------------------------------------------------

CYnFansMedalListSortFilter::CYnFansMedalListSortFilter(QObject* parent) : QSortFilterProxyModel(parent) {}

bool CYnFansMedalListSortFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // Compares as integers, so level 2 sorts before level 10, which a text comparison would
    // reverse. A row without the role counts as 0.
    return left.data(FansMedalSortRole).toInt() < right.data(FansMedalSortRole).toInt();
}

CYnFansMedalListDelegate::CYnFansMedalListDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void CYnFansMedalListDelegate::paint(QPainter*, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    // The delegate must be created with its view as parent; under any other parent nothing is
    // shown.
    auto* view = qobject_cast<QAbstractItemView*>(parent());
    if (!view) return;
    // The view keeps one widget per index and owns it, so only the first paint of a row creates
    // one; later paints find it here.
    auto* item = qobject_cast<CYnFansMedalListItem*>(view->indexWidget(index));
    if (!item) {
        item = new CYnFansMedalListItem(view);
        item->setObjectName("buttonAddSelect");
        item->setFixedSize(option.rect.size());
        view->setIndexWidget(index, item);
    }
    // Repeated at every paint so that the widget follows its row when the row's rectangle changes.
    item->move(option.rect.topLeft());
    if (SharedYnFansMedalPtr medal = index.data(FansMedalRecordRole).value<SharedYnFansMedalPtr>())
        item->setMedal(medal);
}

QSize CYnFansMedalListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // Every row is 38 px high, which leaves 8 px around the 30 px selection box.
    return QSize(0, 38);
}

// --- one row -------------------------------------------------------------------------

CYnFansMedalListItem::CYnFansMedalListItem(QWidget* parent) : CYnWidgetBase(parent)
{
    auto* outer = new QVBoxLayoutE(this);
    auto* body = new QWidget(this);
    outer->addWidget(body);
    auto* row = new QHBoxLayoutE(body);
    row->setContentsMargins(10, 0, 10, 0);
    m_selectionBox = new CYnHoverBox(body);
    m_selectionBox->setObjectName("FansMedalItemLabelSelect");
    m_selectionBox->setFixedSize(100, 30);
    m_teacherLabel = new QLabel(body);
    m_teacherLabel->setObjectName("FansMedalItemTeacherName");
    m_teacherLabel->setMinimumWidth(80);
    // The teacher's name is the server's text: shown as typed.
    m_teacherLabel->setTextFormat(Qt::PlainText);
    row->addWidget(m_selectionBox);
    row->addSpacing(8);
    row->addWidget(m_teacherLabel);
    row->addStretch();
    connect(m_selectionBox, &CYnHoverBox::signalEnter, this, &CYnFansMedalListItem::onEnter);
    connect(m_selectionBox, &CYnHoverBox::signalLeave, this, &CYnFansMedalListItem::onLeave);
}

void CYnFansMedalListItem::setFrame(const QString& path)
{
    // The path is kept because the pixmap cannot tell which picture it came from. An empty path
    // clears the box.
    m_framePath = path;
    m_selectionBox->setPixmap(path.isEmpty() ? QPixmap() : CYnHashImage::pixmap(path));
}

void CYnFansMedalListItem::setMedal(const SharedYnFansMedalPtr& medal)
{
    // The delegate calls this at every paint, so the same record must cost nothing. The test
    // compares pointers, not contents: a change inside the record held here does not refresh the
    // row.
    if (!medal || medal == m_medal) return;
    m_medal = medal;
    if (medal->isSelected()) {
        m_teacherLabel->setStyleSheet("color: #31afff");
        setFrame(kFrame);
    }
    m_teacherLabel->setText(QString::fromStdWString(medal->getTeacherName()));
    m_selectionBox->setMedal(medal);
}

void CYnFansMedalListItem::onEnter()
{
    m_teacherLabel->setStyleSheet("color: #afbdcc;");
    // A worn medal keeps its own frame under the pointer; only the others get the hover frame.
    setFrame(m_medal && m_medal->isSelected() ? kFrame : kFrameHover);
}

void CYnFansMedalListItem::onLeave()
{
    // The resting look is worked out again from the record, so a medal selected while the pointer
    // was over it leaves with the selected look.
    if (m_medal && m_medal->isSelected()) {
        m_teacherLabel->setStyleSheet("color: #31afff");
        setFrame(kFrame);
    } else {
        m_teacherLabel->setStyleSheet("color: #575e65;");
        setFrame(QString());
    }
}

// --- the list ------------------------------------------------------------------------

CYnFansMedalListView::CYnFansMedalListView(QWidget* parent) : CYnControlListView(parent)
{
    registerMedalMetaType();
    m_model = new QStandardItemModel(this);
    setItemDelegate(new CYnFansMedalListDelegate(this));
    m_proxy = new CYnFansMedalListSortFilter(this);
    m_proxy->setSortRole(FansMedalSortRole);
    // With dynamic sorting on and the sort column set, rows appended to the source later fall into
    // place without another sort() call.
    m_proxy->setDynamicSortFilter(true);
    m_proxy->sort(0, Qt::AscendingOrder);
    m_proxy->setSourceModel(m_model);
    setModel(m_proxy);
}

void CYnFansMedalListView::setMedals(const std::shared_ptr<_YnBase>& record)
{
    // A record of another type, or null, is ignored.
    auto list = std::dynamic_pointer_cast<YnFansMedalDataArray>(record);
    if (!list) return;
    // Painting is held off while the rows go in, then one update covers the whole batch. Rows
    // already listed stay; clearMedals is what empties the list.
    setPaintEnabled(false);
    for (const auto& medal : list->items) addMedal(medal);
    setPaintEnabled(true);
    viewport()->update();
}

void CYnFansMedalListView::addMedal(const std::shared_ptr<_YnBase>& record)
{
    auto medal = std::dynamic_pointer_cast<_YnFansMedal>(record);
    if (!medal) return;
    // Rows are keyed by the record object, not by its medal id. Adding the same object again only
    // sets its record role anew and appends no second row.
    auto found = m_medalRows.find(record);
    if (found != m_medalRows.end()) {
        found->second->setData(QVariant::fromValue(medal), FansMedalRecordRole);
        return;
    }
    auto* item = new QStandardItem;
    item->setData(QVariant::fromValue(medal), FansMedalRecordRole);
    item->setData(medal->getLevel(), FansMedalSortRole);
    item->setData(medal->getMedalId(), FansMedalIdRole);
    // The map stores a plain pointer; the model owns the item once appendRow has taken it.
    m_medalRows[record] = item;
    m_model->appendRow(item);
}

void CYnFansMedalListView::clearMedals()
{
    // Both must be emptied together: clearing the model deletes its items, and a leftover map
    // entry would make addMedal write through a dangling pointer.
    m_medalRows.clear();
    m_model->clear();
}

void CYnFansMedalListView::mousePressEvent(QMouseEvent* ev)
{
    const QModelIndex index = indexAt(ev->pos());
    if (index.isValid()) {
        if (SharedYnFansMedalPtr medal = index.data(FansMedalRecordRole).value<SharedYnFansMedalPtr>()) {
            // An injected callback takes precedence, and the live handle is then not looked up at
            // all.
            if (m_select) {
                m_select(medal->getMedalId());
            } else if (auto* live = dynamic_cast<IYnLiveHandle*>(getHandle(4))) {
                live->selectFansMedal(medal->getMedalId());
            } else {
                YNLOG_WARN(kLogFile) << "the live presenter is not available: medal not worn";
            }
        }
        // Emitted for any valid row, even when no request could be sent, so the popup closes in
        // that case too. A press on empty space emits nothing.
        Q_EMIT signalMousePressed();
    }
    CYnControlListView::mousePressEvent(ev);
}

// Deliberately empty: this hook shows no tooltip for a row.
void CYnFansMedalListView::showItemToolTip(QPoint, QModelIndex) {}

// --- the popup --------------------------------------------------------------------------

CYnFansMedalSelectForm::CYnFansMedalSelectForm(QWidget* parent) : CYnPopupBase(parent, false, false)
{
    // A frameless tool window with a translucent background, so the shadow picture set below forms
    // its visible edge.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::Tool);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(readTextFile(":/resources/styles/live/FansMedalForm.css"));
    setBackgroundImage(CYnHashImage::pixmap(":/resources/images/shadow.png"), QMargins(16, 16, 16, 16));
    setGeometry(0, 0, 234, 300);

    auto* outer = new QVBoxLayoutE(this);
    auto* body = new QWidget(this);
    outer->addWidget(body);
    auto* layout = new QVBoxLayoutE(body);
    layout->setContentsMargins(7, 6, 7, 7);

    auto* title = new QWidget(body);
    title->setObjectName("FansMedalTitleWidget");
    title->setFixedHeight(40);
    auto* titleRow = new QHBoxLayoutE(title);
    titleRow->setContentsMargins(10, 0, 0, 0);
    m_titleLabel = new QLabel(QString::fromWCharArray(L"佩戴老师勋章"), title);
    m_titleLabel->setObjectName("FansMedalTitle");
    m_closeButton = new QPushButton(title);
    m_closeButton->setObjectName("FansMedalCloseButton");
    // Created and laid out but hidden; here it is a row press that closes the popup.
    m_closeButton->hide();
    titleRow->addWidget(m_titleLabel);
    titleRow->addStretch();
    titleRow->addWidget(m_closeButton);
    layout->addWidget(title);

    m_listView = new CYnFansMedalListView(body);
    m_listView->setObjectName("CYnFansMedalListView");
    m_listView->setFrameShape(QFrame::NoFrame);
    m_listView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_listView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listView->setProperty("showDropIndicator", false);
    layout->addWidget(m_listView);
    layout->addSpacing(10);
    // The list emits this after it has passed the medal id on, so hiding does not get ahead of the
    // request.
    connect(m_listView, &CYnFansMedalListView::signalMousePressed, this, &QWidget::hide);
}

void CYnFansMedalSelectForm::emitShow()
{
    // Only reports the current size; it does not show the popup itself.
    Q_EMIT signalShow(width(), height());
}

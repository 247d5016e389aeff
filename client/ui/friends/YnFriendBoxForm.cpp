/*
 * Shows friend requests as a list in which each row is a live widget and not a painted cell.
 * addRequest stores a request in a source model, a proxy sorts the rows by time, and the delegate
 * moves each row's widget to the place where Qt would have painted it. m_rows finds the item for
 * an id, and the item carries the widget as a void pointer, so a widget must be deleted before its
 * item goes. The window forwards requests to the list and asks the friend box handle to load, load
 * more and close.
 */
#include "YnFriendBoxForm.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "YnDbPeers.h"
#include "YnFormRegistry.h"
#include "YnFriendBoxItem.h"
#include "YnFriendsCommon.h"
#include "YnHandles.h"
#include "YnUiUtils.h"

// Lets the shared pointer be stored in a QVariant, which is how a request is kept under
// kRoleRequest.
Q_DECLARE_METATYPE(SharedYnImIoMessageFriendPtr)

namespace {

void registerRequestType()
{
    // A static local is initialized once, so creating further views does not register the type
    // again.
    static const int id = qRegisterMetaType<SharedYnImIoMessageFriendPtr>("SharedYnImIoMessageFriendPtr");
    (void)id;
}

// Works for proxy indexes too, because the proxy passes the role through to the source item. A row
// without a widget gives null.
CYnFriendBoxItem* widgetOf(const QModelIndex& index)
{
    return static_cast<CYnFriendBoxItem*>(index.data(CYnFriendBoxView::kRoleWidget).value<void*>());
}

}  // namespace

// ---------------------------------------------------------------------------
// List

QSize CYnFriendBoxView::CYnFriendBoxViewDelegate::sizeHint(const QStyleOptionViewItem& option,
                                                           const QModelIndex&) const
{
    return QSize(option.rect.width(), 98);
}

// Nothing is drawn here. The row widget is a child of the viewport, so the option's rectangle can
// be used as its position directly.
void CYnFriendBoxView::CYnFriendBoxViewDelegate::paint(QPainter*, const QStyleOptionViewItem& option,
                                                       const QModelIndex& index) const
{
    CYnFriendBoxItem* row = widgetOf(index);
    // appendRow puts a row into the model before fillRow attaches its widget, so a row may be
    // without one.
    if (!row) return;
    row->move(option.rect.topLeft());
    row->show();
    row->raise();
}

bool CYnFriendBoxView::CYnFriendBoxViewSortFilterProxyModel::lessThan(const QModelIndex& left,
                                                                      const QModelIndex& right) const
{
    // Compares the stored times as integers; with ascending order a request with time 100 stands
    // above one with 200.
    return left.data(kRoleTime).toInt() < right.data(kRoleTime).toInt();
}

CYnFriendBoxView::CYnFriendBoxView(QWidget* parent)
    : QListView(parent)
    , m_model(new QStandardItemModel(this))
    , m_delegate(new CYnFriendBoxViewDelegate(this))
    , m_proxy(new CYnFriendBoxViewSortFilterProxyModel(this))
{
    registerRequestType();
    setItemDelegate(m_delegate);
    m_proxy->setSourceModel(m_model);
    // Keeps rows in order as the source changes, so addRequest can append at the end without
    // looking for the right place.
    m_proxy->setDynamicSortFilter(true);
    m_proxy->sort(0, Qt::AscendingOrder);
    setModel(m_proxy);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Exactly four rows of 98 pixels: 4 × 98 = 392. Keep this in step with sizeHint.
    setFixedHeight(392);
    // Rows scroll by whole pixels so a wheel step over a row moves the list.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(20);
}

CYnFriendBoxView::~CYnFriendBoxView() = default;

// One row per request id. A second request with a known id, say 7, refreshes the existing row; a
// null request is ignored.
void CYnFriendBoxView::addRequest(const SharedYnImIoMessageFriendPtr& request)
{
    if (!request) return;
    const int key = request->id;
    QStandardItem* item = nullptr;
    auto found = m_rows.find(key);
    if (found != m_rows.end()) {
        item = found->second;
    } else {
        item = new QStandardItem();
        item->setEditable(false);
        // The model owns the item from here on; m_rows holds a plain pointer that has to be erased
        // when the item goes.
        m_model->appendRow(item);
        m_rows[key] = item;
    }
    fillRow(item, request);
}

void CYnFriendBoxView::fillRow(QStandardItem* item, const SharedYnImIoMessageFriendPtr& request)
{
    auto* row = static_cast<CYnFriendBoxItem*>(item->data(kRoleWidget).value<void*>());
    // The widget is made once, on the first fill, and reused by later updates.
    if (!row) {
        row = new CYnFriendBoxItem(viewport());
        // Hidden explicitly, so that showing the list does not bring it up in the corner of the
        // viewport before the delegate has placed it.
        row->hide();
        item->setData(QVariant::fromValue<void*>(row), kRoleWidget);
    }
    item->setData(QVariant::fromValue(request), kRoleRequest);
    item->setData(request->date, kRoleTime);
    row->setAction(request->action, request->date);
    row->setRequestUser(request->user, QString::fromStdWString(request->remark));
    // A repaint is what makes the delegate place and show the row.
    viewport()->update();
}

// The id is looked up among the request ids that addRequest used as keys; an unknown one does
// nothing. The widget goes first, as its pointer is stored in the item that removeRow deletes.
void CYnFriendBoxView::removeRequest(int userId)
{
    auto found = m_rows.find(userId);
    if (found == m_rows.end()) return;
    QStandardItem* item = found->second;
    delete static_cast<CYnFriendBoxItem*>(item->data(kRoleWidget).value<void*>());
    // The item's own row number is a source row, which fits m_model; the position on screen may
    // differ because of the sorting.
    m_model->removeRow(item->row());
    m_rows.erase(found);
}

void CYnFriendBoxView::clearRequests()
{
    // Clearing the model deletes the items but knows nothing of widgets behind void pointers, so
    // these are deleted first.
    for (auto& entry : m_rows)
        delete static_cast<CYnFriendBoxItem*>(entry.second->data(kRoleWidget).value<void*>());
    m_model->clear();
    m_rows.clear();
}

int CYnFriendBoxView::rowCountShown() const
{
    return m_proxy->rowCount();
}

CYnFriendBoxItem* CYnFriendBoxView::rowOf(int userId) const
{
    auto found = m_rows.find(userId);
    if (found == m_rows.end()) return nullptr;
    return static_cast<CYnFriendBoxItem*>(found->second->data(kRoleWidget).value<void*>());
}

// Walks the proxy and not m_rows, so the ids come back in the order shown on screen.
std::vector<int> CYnFriendBoxView::shownOrder() const
{
    std::vector<int> ids;
    for (int r = 0; r < m_proxy->rowCount(); ++r) {
        const auto request = m_proxy->index(r, 0).data(kRoleRequest).value<SharedYnImIoMessageFriendPtr>();
        if (request) ids.push_back(request->id);
    }
    return ids;
}

// ---------------------------------------------------------------------------
// Window

CYnFriendBoxFormUi::CYnFriendBoxFormUi(QWidget* window) : QObject(window)
{
    QVBoxLayout* main = ynBuildFriendFrame(*this, window);

    listView = new CYnFriendBoxView(widgetMain);
    listView->setObjectName(QStringLiteral("listView"));
    main->addWidget(listView);
    main->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // Below the list, this bar offers the load button or the loading tip; updateLoadState decides
    // whether it is shown.
    loadBar = new QWidget(widgetMain);
    loadBar->setFixedHeight(40);
    auto* loadLayout = new QHBoxLayout(loadBar);
    loadLayout->setSpacing(0);
    loadLayout->setContentsMargins(0, 0, 0, 0);
    loadLayout->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Expanding, QSizePolicy::Minimum));
    labelLoadTip = new QLabel(loadBar);
    labelLoadTip->setObjectName(QStringLiteral("labelLoadTip"));
    loadLayout->addWidget(labelLoadTip);
    buttonLoadMore = new QPushButton(loadBar);
    buttonLoadMore->setObjectName(QStringLiteral("buttonLoadMore"));
    loadLayout->addWidget(buttonLoadMore);
    loadLayout->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Expanding, QSizePolicy::Minimum));
    main->addWidget(loadBar);

    labelTitle->setText(QStringLiteral("验证消息"));
    window->setWindowTitle(labelTitle->text());
    labelLoadTip->setText(QStringLiteral("加载中..."));
    buttonLoadMore->setText(QStringLiteral("加载更多"));
    // Minimum and maximum height are both 490, which fixes the height, while the width can grow
    // from 485.
    window->setMinimumSize(485, 490);
    window->setMaximumHeight(490);
    window->resize(window->minimumSize());
}

CYnFriendBoxForm::CYnFriendBoxForm() : CYNDragWidget(nullptr, true, false), m_ui(new CYnFriendBoxFormUi(this))
{
    registerForm(eIdFriendBox, this);
    setStyleSheet(readTextFiles(QStringLiteral(":/resources/styles/friendframe.css"),
                                QStringLiteral(":/resources/styles/formfriendbox.css")));
    connect(m_ui->buttonClose, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui->buttonLoadMore, &QPushButton::clicked, this, [this] {
        // The tip replaces the button before the query starts, so a second click cannot send
        // another one meanwhile. updateLoadState brings the button back if more requests remain.
        m_ui->labelLoadTip->show();
        m_ui->buttonLoadMore->hide();
        if (IYnFriendBoxHandle* handle = ynFriendBoxHandle("queryMoreRequests")) handle->queryMoreRequests();
    });
    m_ui->loadBar->hide();
}

CYnFriendBoxForm::~CYnFriendBoxForm() = default;

void CYnFriendBoxForm::showFriendBox()
{
    // The constructor registers the form, so later calls find it through getForm.
    if (!dynamic_cast<CYnFriendBoxForm*>(getForm(eIdFriendBox))) new CYnFriendBoxForm();
    // The service shows the box once it has fed it.
    if (IYnFriendBoxHandle* handle = ynFriendBoxHandle("loadRequests")) handle->loadRequests();
}

void CYnFriendBoxForm::showForm()
{
    showWindow();
    activateWindow();
}

bool CYnFriendBoxForm::isFormVisible()
{
    return isVisible();
}

void CYnFriendBoxForm::addRequest(const SharedYnImIoMessageFriendPtr& request)
{
    m_ui->listView->addRequest(request);
}

void CYnFriendBoxForm::removeRequest(int userId)
{
    m_ui->listView->removeRequest(userId);
}

void CYnFriendBoxForm::clearRequests()
{
    m_ui->listView->clearRequests();
}

// Without a handle, or with nothing more to fetch, the whole bar disappears.
void CYnFriendBoxForm::updateLoadState()
{
    IYnFriendBoxHandle* handle = ynFriendBoxHandle("hasMoreRequests");
    if (handle && handle->hasMoreRequests()) {
        m_ui->labelLoadTip->hide();
        m_ui->buttonLoadMore->show();
        m_ui->loadBar->show();
    } else {
        m_ui->loadBar->hide();
    }
}

// Empties the list on closing, so the next showFriendBox fills it afresh through loadRequests. The
// handle is told before the base class finishes the event.
void CYnFriendBoxForm::closeEvent(QCloseEvent* event)
{
    clearRequests();
    m_ui->loadBar->hide();
    if (IYnFriendBoxHandle* handle = ynFriendBoxHandle("closeBox")) handle->closeBox();
    CYNDragWidget::closeEvent(event);
}

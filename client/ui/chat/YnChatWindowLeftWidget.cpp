#include "YnChatWindowLeftWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "YnAvatarPaint.h"
#include "YnDbPeers.h"

void ynRegisterChatMetaTypes()
{
    static const bool done = [] {
        qRegisterMetaType<SharedIYnDialogPtr>("SharedIYnDialogPtr");
        return true;
    }();
    (void)done;
}

namespace {

SharedIYnDialogPtr dialogOf(const QModelIndex& index)
{
    return index.data(CYnChatWindowLeftUserView::kDialogRole).value<SharedIYnDialogPtr>();
}

YnDialogView viewOf(const SharedIYnDialogPtr& dialog)
{
    YnDialogView v;
    v.troop = dialog->isTroop();
    v.user = dialog->isUser();
    if (auto contact = std::dynamic_pointer_cast<_YnUserContact>(dialog))
        v.online = isOnlineValue(contact->online);
    if (std::shared_ptr<_YnImg> image = dialog->getAvatar())
        v.avatarPath = QString::fromStdWString(image->localPath);
    return v;
}

}  // namespace

bool CYnChatWindowLeftUserView::Less::operator()(const SharedIYnDialogPtr& a,
                                                 const SharedIYnDialogPtr& b) const
{
    const bool ta = a ? a->isTroop() : false;
    const bool tb = b ? b->isTroop() : false;
    if (ta != tb) return ta < tb;
    const int ia = a ? a->getId() : 0;
    const int ib = b ? b->getId() : 0;
    return ia < ib;
}

CYnChatWindowLeftUserView::CYNChatLeftUserDelegate::CYNChatLeftUserDelegate(CYnChatWindowLeftUserView* view)
    : QStyledItemDelegate(view)
    , m_contactAvatar(emptyAvatar(QSize(32, 32), true))
    , m_troopAvatar(troopAvatar(QSize(32, 32)))
    , m_view(view)
{
}

QRect CYnChatWindowLeftUserView::CYNChatLeftUserDelegate::closeButtonRect(const QRect& r)
{
    if (r.left() + 54 < r.right() - 26) return QRect(r.right() - 26, r.top() + 16, 16, 16);
    return QRect(r.left() + 30, r.top() + 4, 16, 16);
}

void CYnChatWindowLeftUserView::CYNChatLeftUserDelegate::paint(QPainter* painter,
                                                               const QStyleOptionViewItem& option,
                                                               const QModelIndex& index) const
{
    const QRect r = option.rect;
    if (option.state & QStyle::State_Selected)
        painter->fillRect(r, QColor(55, 141, 225, 204));
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(r, QColor(55, 141, 225, 102));
    const SharedIYnDialogPtr dialog = dialogOf(index);
    if (!dialog) return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect avatar(12, r.top() + 8, 32, 32);
    paintContactAvatar(painter, avatar, viewOf(dialog),
                       dialog->isTroop() ? &m_troopAvatar : &m_contactAvatar);
    if (r.width() >= 87) {
        const QRect name(avatar.right() + 10, r.top(), r.right() - 38 - (avatar.right() + 10), r.height());
        painter->save();
        QFont font = painter->font();
        font.setPixelSize(14);
        painter->setFont(font);
        painter->setPen(Qt::white);
        drawElidedText(painter, name, QFontMetrics(font), QString::fromStdWString(dialog->getName()),
                       Qt::ElideNone, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
        painter->restore();
    }
    const QRect slot = closeButtonRect(r);
    auto* button = qobject_cast<QPushButton*>(m_view->indexWidget(index));
    if (option.state & QStyle::State_MouseOver) {
        if (!button) {
            button = new QPushButton(m_view);
            button->setFixedSize(16, 16);
            button->setObjectName(QStringLiteral("buttonClose"));
            button->setToolTip(CYnChatWindowLeftUserView::tr("Close"));
            const QPersistentModelIndex persistent(index);
            CYnChatWindowLeftUserView* view = m_view;
            QObject::connect(button, &QPushButton::clicked, view, [view, persistent] {
                const SharedIYnDialogPtr d = dialogOf(persistent);
                if (d) Q_EMIT view->signalCloseUserChat(d);
            });
            m_view->setIndexWidget(index, button);
        }
        button->move(slot.topLeft());
        button->show();
    } else {
        if (button) button->hide();
        paintUnreadBadge(painter, slot, dialog->getUnreadCount(), 8);
    }
}

QSize CYnChatWindowLeftUserView::CYNChatLeftUserDelegate::sizeHint(const QStyleOptionViewItem& option,
                                                                   const QModelIndex& index) const
{
    if (index.isValid()) return QSize(option.rect.width(), 48);
    return QStyledItemDelegate::sizeHint(option, index);
}

CYnChatWindowLeftUserView::CYnChatWindowLeftUserView(QWidget* parent) : QListView(parent)
{
    ynRegisterChatMetaTypes();
    m_model = new QStandardItemModel(this);
    setItemDelegate(new CYNChatLeftUserDelegate(this));
    m_proxy = new CYNChatLeftUserSortProxyModel(this);
    m_proxy->setSourceModel(m_model);
    setModel(m_proxy);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    connect(this, &CYnChatWindowLeftUserView::signalCloseUserChat, this,
            &CYnChatWindowLeftUserView::removeDialog);
}

void CYnChatWindowLeftUserView::fillItem(QStandardItem* item, const SharedIYnDialogPtr& dialog)
{
    item->setData(QVariant::fromValue(dialog), kDialogRole);
    const QString name = QString::fromStdWString(dialog->getName());
    item->setText(name);
    item->setToolTip(name.toHtmlEscaped());
}

void CYnChatWindowLeftUserView::select(QStandardItem* item)
{
    const QModelIndex index = m_proxy->mapFromSource(item->index());
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
}

QModelIndex CYnChatWindowLeftUserView::indexOf(const SharedIYnDialogPtr& dialog) const
{
    auto it = m_items.find(dialog);
    return it == m_items.end() ? QModelIndex() : m_proxy->mapFromSource(it->second->index());
}

void CYnChatWindowLeftUserView::addDialog(const SharedIYnDialogPtr& dialog, bool activate)
{
    if (!dialog) return;
    auto it = m_items.find(dialog);
    if (it != m_items.end()) {
        fillItem(it->second, dialog);
        if (activate) {
            select(it->second);
            Q_EMIT signalActiveUserChat(dialog);
        } else {
            viewport()->update();
        }
    } else {
        auto* item = new QStandardItem;
        item->setData(dialog->getId(), kIdRole);
        m_model->appendRow(item);
        fillItem(item, dialog);
        m_items.emplace(dialog, item);
        if (activate) {
            select(item);
            Q_EMIT signalActiveUserChat(dialog);
        }
    }
    Q_EMIT signalUserChatListVisible(m_items.size() > 1);
}

void CYnChatWindowLeftUserView::refreshDialog(const SharedIYnDialogPtr& dialog)
{
    auto it = m_items.find(dialog);
    if (it == m_items.end()) return;
    fillItem(it->second, dialog);
    viewport()->update();
}

void CYnChatWindowLeftUserView::removeDialog(SharedIYnDialogPtr dialog)
{
    auto it = m_items.find(dialog);
    if (it != m_items.end()) {
        QStandardItem* item = it->second;
        if (QStandardItem* parent = item->parent())
            parent->removeRow(item->row());
        else
            m_model->removeRow(item->row());
        m_items.erase(it);
    }
    if (m_items.size() < 2) Q_EMIT signalUserChatListVisible(false);
}

void CYnChatWindowLeftUserView::clearDialogs()
{
    // A copy: removing rows changes the map.
    std::vector<SharedIYnDialogPtr> dialogs;
    for (const auto& kv : m_items) dialogs.push_back(kv.first);
    for (const SharedIYnDialogPtr& d : dialogs) removeDialog(d);
    Q_EMIT signalUserChatListVisible(false);
    m_items.clear();
    m_model->clear();
}

void CYnChatWindowLeftUserView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid()) {
        QListView::mousePressEvent(event);
        return;
    }
    const SharedIYnDialogPtr dialog = dialogOf(index);
    if (dialog) Q_EMIT signalActiveUserChat(dialog);
}

CYNChatWindowLeftWidget::CYNChatWindowLeftWidget(QWidget* parent) : CYNStyleWidgetHelper(parent)
{
    m_mainWidget = new QWidget(this);
    m_mainWidget->setObjectName(QStringLiteral("leftMainWidget"));
    m_listView = new CYnChatWindowLeftUserView(this);
    m_listView->setObjectName(QStringLiteral("talkListView"));
    setObjectName(QStringLiteral("CYNChatWindowLeftWidget"));
    auto* inner = new QVBoxLayout(m_mainWidget);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    inner->addWidget(m_listView);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_mainWidget);
    connect(m_listView, &CYnChatWindowLeftUserView::signalCloseUserChat, this,
            &CYNChatWindowLeftWidget::signalCloseUserChat);
    connect(m_listView, &CYnChatWindowLeftUserView::signalActiveUserChat, this,
            &CYNChatWindowLeftWidget::signalActiveUserChat);
    connect(m_listView, &CYnChatWindowLeftUserView::signalUserChatListVisible, this,
            &CYNChatWindowLeftWidget::setVisible);
    connect(m_listView, &CYnChatWindowLeftUserView::signalUserChatListVisible, this,
            &CYNChatWindowLeftWidget::signalLeftBarHide);
    setMinimumWidth(60);
    setMaximumWidth(220);
    resize(minimumWidth(), height());
}

int CYNChatWindowLeftWidget::dialogCount() const
{
    return m_listView->sourceModel()->rowCount();
}

void CYNChatWindowLeftWidget::closeDialog(const SharedIYnDialogPtr& dialog)
{
    Q_EMIT m_listView->signalCloseUserChat(dialog);
}

#include "YnMsgBoxView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>

#include "YnAvatarPaint.h"
#include "YnMsgBoxForm.h"

namespace {

const char* const kNoticeIcon = ":/resources/images/msgbox/notice.png";
const char* const kRequestIcon = ":/resources/images/friendbox/msg.png";

SharedYnImUserMsgPtr itemOf(const QModelIndex& index)
{
    return index.data(eMsgBoxRoleItem).value<SharedYnImUserMsgPtr>();
}

QString imagePathOf(const SharedIYnDialogPtr& dialog)
{
    const std::shared_ptr<_YnImg> image = dialog ? dialog->getAvatar() : nullptr;
    return image ? QString::fromStdWString(image->localPath) : QString();
}

// The one-line preview of a message record: its text for a text message.
QString previewOf(const std::shared_ptr<_YnImIoMessageItem>& message)
{
    if (!message) return QString();
    QString text;
    if (const auto* t = dynamic_cast<const _YnImIoMessageText*>(message.get()))
        text = QString::fromStdWString(t->text);
    return lastMessagePreview(message->contentType, text);
}

}  // namespace

QString ynMsgBoxKindIcon(int kind)
{
    if (kind == 1) return QString::fromLatin1(kNoticeIcon);
    if (kind == 2) return QString::fromLatin1(kRequestIcon);
    return QString();
}

CYnMsgBoxView::CYnMsgBoxView(CYnMsgBoxForm* form, QWidget* parent)
    : QListView(parent), m_form(form), m_model(new QStandardItemModel(this))
{
    static const int registered = qRegisterMetaType<SharedYnImUserMsgPtr>("SharedYnImUserMsgPtr") +
                                  qRegisterMetaType<SharedItemPtr>("CYnMsgBoxView::SharedItemPtr");
    (void)registered;
    auto* proxy = new CYnMsgBoxViewSortFilterProxyModel(this);
    proxy->setSourceModel(m_model);
    setModel(proxy);
    setItemDelegate(new CYnMsgBoxViewDelegate(this));
    setMouseTracking(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFocusPolicy(Qt::NoFocus);
    setContextMenuPolicy(Qt::NoContextMenu);
}

CYnMsgBoxView::~CYnMsgBoxView() = default;

int CYnMsgBoxView::rowCount() const
{
    return m_model->rowCount();
}

void CYnMsgBoxView::addMessage(int kind, const SharedYnImUserMsgPtr& item)
{
    if (item && item->dialog) {
        if (kind == 0)
            addDialogRow(item);
        else
            addGroupRow(kind, item);
    }
    updateCount();
}

void CYnMsgBoxView::addDialogRow(const SharedYnImUserMsgPtr& item)
{
    const SharedIYnDialogPtr& dialog = item->dialog;
    std::shared_ptr<_YnImIoMessageItem>* last = dialog->getLastMessage();
    if (!last || !*last) return;
    const QString name = QString::fromStdWString(dialog->getName());
    auto found = m_dialogRows.find(dialog);
    if (found != m_dialogRows.end()) {
        found->second->setData(QVariant::fromValue(item), eMsgBoxRoleItem);
        found->second->setText(name);
        viewport()->update();
        return;
    }
    auto* row = new QStandardItem(name);
    row->setData(0, eMsgBoxRoleKind);
    row->setData(QVariant::fromValue(item), eMsgBoxRoleItem);
    row->setEditable(false);
    m_model->appendRow(row);
    m_dialogRows[dialog] = row;
}

void CYnMsgBoxView::addGroupRow(int kind, const SharedYnImUserMsgPtr& item)
{
    if (kind != 1 && kind != 2) return;
    const int partner = item->dialog->getId();
    auto found = m_groupRows.find(kind);
    if (found != m_groupRows.end()) {
        QStandardItem* row = found->second;
        const SharedItemPtr group = row->data(eMsgBoxRoleGroup).value<SharedItemPtr>();
        if (group) {
            group->items[partner] = item;
            row->setData(static_cast<int>(group->items.size()), eMsgBoxRoleCount);
        }
        row->setData(QVariant::fromValue(item), eMsgBoxRoleItem);
        viewport()->update();
        return;
    }
    auto group = std::make_shared<_Item>();
    group->items[partner] = item;
    std::shared_ptr<_YnImIoMessageItem>* notice = item->dialog->getNotifyMessage();
    auto* row = new QStandardItem(previewOf(notice ? *notice : nullptr));
    row->setData(kind, eMsgBoxRoleKind);
    row->setData(QVariant::fromValue(item), eMsgBoxRoleItem);
    row->setData(QVariant::fromValue(group), eMsgBoxRoleGroup);
    row->setData(1, eMsgBoxRoleCount);
    row->setEditable(false);
    m_model->appendRow(row);
    m_groupRows[kind] = row;
}

void CYnMsgBoxView::removeRowItem(QStandardItem* row)
{
    const QModelIndex source = row->index();
    const QModelIndex shown = static_cast<QSortFilterProxyModel*>(model())->mapFromSource(source);
    if (QWidget* w = indexWidget(shown)) w->deleteLater();
    m_model->removeRow(source.row());
}

void CYnMsgBoxView::removeDialog(const SharedIYnDialogPtr& dialog)
{
    auto found = m_dialogRows.find(dialog);
    if (found != m_dialogRows.end()) {
        QStandardItem* row = found->second;
        m_dialogRows.erase(found);
        removeRowItem(row);
    }
    updateCount();
}

void CYnMsgBoxView::removeKind(int kind, int /*id*/)
{
    if (kind == 0) return;
    auto found = m_groupRows.find(kind);
    if (found != m_groupRows.end()) {
        QStandardItem* row = found->second;
        m_groupRows.erase(found);
        removeRowItem(row);
    }
    updateCount();
}

void CYnMsgBoxView::clearAll()
{
    for (int r = 0; r < model()->rowCount(); ++r)
        if (QWidget* w = indexWidget(model()->index(r, 0))) w->deleteLater();
    m_model->clear();
    m_dialogRows.clear();
    m_groupRows.clear();
    updateCount();
}

bool CYnMsgBoxView::isKindEmpty(int kind) const
{
    return kind == 0 ? m_dialogRows.empty() : m_groupRows.find(kind) == m_groupRows.end();
}

void CYnMsgBoxView::collectItems(int kind, std::vector<SharedYnImUserMsgPtr>& out) const
{
    if (kind == 0) return;
    auto found = m_groupRows.find(kind);
    if (found == m_groupRows.end()) return;
    const SharedItemPtr group = found->second->data(eMsgBoxRoleGroup).value<SharedItemPtr>();
    if (!group) return;
    for (const auto& entry : group->items) out.push_back(entry.second);
}

int CYnMsgBoxView::visibleRowCount() const
{
    return std::min(m_model->rowCount(), kMaxVisibleRows);
}

void CYnMsgBoxView::updateCount()
{
    const int rows = m_model->rowCount();
    if (rows <= 0) {
        emit m_form->signalItemCount(rows, QString());
        return;
    }
    QStandardItem* last = m_model->item(rows - 1);
    const int kind = last->data(eMsgBoxRoleKind).toInt();
    if (kind != 0) {
        emit m_form->signalItemCount(rows, ynMsgBoxKindIcon(kind));
        return;
    }
    const SharedYnImUserMsgPtr item = last->data(eMsgBoxRoleItem).value<SharedYnImUserMsgPtr>();
    if (!item) return;
    emit m_form->signalItemCount(rows, imagePathOf(item->dialog));
}

void CYnMsgBoxView::signInStateChanged()
{
    viewport()->update();
    if (m_model->rowCount() > 0) updateCount();
}

void CYnMsgBoxView::mousePressEvent(QMouseEvent* ev)
{
    const QModelIndex index = indexAt(ev->pos());
    const SharedYnImUserMsgPtr item = index.isValid() ? itemOf(index) : nullptr;
    if (!item) {
        QListView::mousePressEvent(ev);
        return;
    }
    emit m_form->signalItemOpen(index.data(eMsgBoxRoleKind).toInt(), item->dialog);
}

// --- row painting -------------------------------------------------------------

CYnMsgBoxView::CYnMsgBoxViewDelegate::CYnMsgBoxViewDelegate(CYnMsgBoxView* list)
    : QStyledItemDelegate(list)
    , m_list(list)
    , m_emptyAvatar(emptyAvatar(QSize(30, 30), true))
    , m_noticeIcon(QString::fromLatin1(kNoticeIcon))
    , m_requestIcon(QString::fromLatin1(kRequestIcon))
{
}

QSize CYnMsgBoxView::CYnMsgBoxViewDelegate::sizeHint(const QStyleOptionViewItem& option,
                                                     const QModelIndex&) const
{
    return QSize(option.rect.width(), kRowHeight);
}

void CYnMsgBoxView::CYnMsgBoxViewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                                 const QModelIndex& index) const
{
    const SharedYnImUserMsgPtr item = itemOf(index);
    if (!item || !item->dialog) return;
    const int kind = index.data(eMsgBoxRoleKind).toInt();
    const QRect r = option.rect;
    const bool hovered = option.state & QStyle::State_MouseOver;

    painter->save();
    if (hovered) painter->fillRect(r, QColor(0xe1, 0xed, 0xf5));

    const QRect icon = kind == 1 ? QRect(10, r.top() + 13, 16, 16) : QRect(10, r.top() + 6, 30, 30);
    if (kind == 0) {
        YnDialogView view;
        view.troop = item->dialog->isTroop();
        view.user = item->dialog->isUser();
        if (auto* contact = dynamic_cast<_YnUserContact*>(item->dialog.get()))
            view.online = isOnlineValue(contact->online);
        view.avatarPath = imagePathOf(item->dialog);
        paintContactAvatar(painter, icon, view, &m_emptyAvatar);
    } else {
        paintIcon(painter, icon, kind == 1 ? m_noticeIcon : m_requestIcon, true);
    }

    QFont font = painter->font();
    font.setPixelSize(12);
    painter->setFont(font);
    const QFontMetrics fm(font);
    const int left = icon.right() + 1 + 6;
    // Peer names and previews are plain text: drawn, never interpreted.
    if (kind != 0) {
        painter->setPen(QColor(0x57, 0x5e, 0x65));
        drawElidedTextMiddle(painter, QRect(left, r.top(), r.right() - left, r.height()), fm,
                             index.data(Qt::DisplayRole).toString(),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
    } else {
        const int half = r.height() / 2;
        painter->setPen(QColor(0x57, 0x5e, 0x65));
        drawElidedTextMiddle(painter, QRect(left, r.top(), r.right() - left - 45, half), fm,
                             index.data(Qt::DisplayRole).toString(),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
        std::shared_ptr<_YnImIoMessageItem>* last = item->dialog->getLastMessage();
        painter->setPen(QColor(0x84, 0x8e, 0x99));
        drawElidedText(painter, QRect(left, r.top() + half, r.right() - left - 45, half), fm,
                       previewOf(last ? *last : nullptr), Qt::ElideRight,
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
    }

    QWidget* button = m_list->indexWidget(index);
    if (hovered) {
        if (!button) {
            auto* ignore = new QPushButton(m_list);
            ignore->setFixedSize(24, 24);
            ignore->setObjectName(QStringLiteral("buttonIgnor"));
            ignore->setToolTip(QObject::tr("Ignor"));
            ignore->setFocusPolicy(Qt::NoFocus);
            const SharedIYnDialogPtr dialog = item->dialog;
            CYnMsgBoxForm* form = m_list->form();
            connect(ignore, &QPushButton::clicked, form,
                    [form, kind, dialog] { emit form->signalItemIgnor(kind, dialog); });
            m_list->setIndexWidget(index, ignore);
            button = ignore;
        }
        button->move(r.right() + 1 - 34, r.top() + 9);
        button->show();
    } else {
        if (button) button->hide();
        const int count = kind == 0 ? item->dialog->getUnreadCount() : index.data(eMsgBoxRoleCount).toInt();
        paintUnreadBadge(painter, QRect(r.right() + 1 - 30, r.top() + 13, 16, 16), count, 8);
    }
    painter->restore();
}

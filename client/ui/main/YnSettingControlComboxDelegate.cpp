/*
 * Draws and sizes the rows of a combo-box popup. The view asks sizeHint for a row's size and calls
 * paint, which draws the whole row itself without the base class.
 */
#include "YnSettingControlComboxDelegate.h"

#include <QPainter>

#include "YnAvatarPaint.h"

CYnSettingControlComboxDelegate::CYnSettingControlComboxDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void CYnSettingControlComboxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))
        painter->fillRect(option.rect, QColor(227, 238, 245));
    QRect text = option.rect;
    text.setLeft(text.left() + 5);
    text.setRight(text.right() - 5);
    // The view goes on to other rows with the same painter, so the font and pen set below must not
    // outlast this row.
    painter->save();
    QFont font = painter->font();
    font.setPixelSize(12);
    painter->setFont(font);
    painter->setPen(QColor(87, 94, 101));
    // Device names are drawn as plain text.
    drawElidedTextMiddle(painter, text, QFontMetrics(font), index.data(Qt::DisplayRole).toString(),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
    painter->restore();
}

QSize CYnSettingControlComboxDelegate::sizeHint(const QStyleOptionViewItem& option,
                                                const QModelIndex& index) const
{
    // An invalid index has no row to size and gets the base class's answer.
    if (!index.isValid()) return QStyledItemDelegate::sizeHint(option, index);
    return QSize(option.rect.width(), 32);
}

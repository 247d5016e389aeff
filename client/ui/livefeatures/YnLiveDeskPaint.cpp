/*
 * Paints one desk cell by giving most of the work to a child widget. The view is found through the
 * delegate's parent, and the cell's widget is created if the index has none yet, then moved and
 * updated. Only the name is drawn with the view's own painter.
 */
#include "YnLiveDeskPaint.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

#include "YnAvatarPaint.h"
#include "YnLiveDesktopView.h"
#include "YnLiveMemberItem.h"

void paintDeskItem(const QStyledItemDelegate* delegate, QPainter* painter, const QStyleOptionViewItem& option,
                   const QModelIndex& index)
{
    auto* view = qobject_cast<CYnLiveDesktopView*>(delegate->parent());
    if (!view) return;
    const int offset = view->horizontalScrollBar()->value() / 50;
    const SharedYnUserLivePtr user = liveUserOf(index);
    if (!user) return;
    const QRect row = option.rect;
    const QRect cell(row.left() + 6, 0, 38, 38);
    // Counts from 1 over the whole row, scrolled-off cells included: a cell at x = 100 with the
    // bar at 150 is desk 2 + 3 + 1 = 6. With two speakers ahead its seat is 4, the place among
    // those not speaking. Speakers get 0 or less, which their cell does not show.
    const int desk = row.left() / 50 + offset + 1;

    auto* item = qobject_cast<CYnLiveDesktopViewItem*>(view->indexWidget(index));
    if (!item) {
        item = new CYnLiveDesktopViewItem(view);
        item->setFixedSize(38, 38);
        // The view takes ownership of the widget and deletes it when the index goes away.
        view->setIndexWidget(index, item);
    }
    item->move(cell.topLeft());
    item->setUser(desk - view->speakerCount(), user);
    item->setHostMode(view->hostMode());

    painter->save();
    QFont font = painter->font();
    font.setPixelSize(11);
    painter->setFont(font);
    painter->setPen(YnLiveColors::deskName);
    // The strip below the 38 px desk: in a 50 px cell it is 12 px high.
    const QRect name(row.left(), 38, 50, row.bottom() - 38 + 1);
    drawElidedText(painter, name, painter->fontMetrics(), index.data(Qt::DisplayRole).toString(),
                   Qt::ElideRight, Qt::AlignCenter | Qt::TextSingleLine);
    painter->restore();
}

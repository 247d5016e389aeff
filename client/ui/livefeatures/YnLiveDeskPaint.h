#pragma once
// The desk painter of the people lists' vocabulary (YnLiveMemberItem.h
// holds the roles, the fillers and the other painters): one cell of the
// microphone-desk row. It creates the cell's desk widget on the first paint,
// moves it on later ones, hands it the seat and the host mode, and writes
// the user's name under it.
class QModelIndex;
class QPainter;
class QStyleOptionViewItem;
class QStyledItemDelegate;

void paintDeskItem(const QStyledItemDelegate* delegate, QPainter* painter, const QStyleOptionViewItem& option,
                   const QModelIndex& index);

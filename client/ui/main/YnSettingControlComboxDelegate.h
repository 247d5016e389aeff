#pragma once
// The rows of the settings window's combo-box popups: 32 pixels high, a light
// blue fill when selected or hovered, the text on one line elided in the
// middle.
#include <QStyledItemDelegate>

class CYnSettingControlComboxDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit CYnSettingControlComboxDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

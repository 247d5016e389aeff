#include "YnTroopParts.h"

#include <QPainter>
#include <QVBoxLayout>

#include "YnBoxFrame.h"
#include "YnRowView.h"

QVBoxLayout* YnTroopFrame::buildFrame(QWidget* window, const char* name, int margin)
{
    if (window->objectName().isEmpty()) window->setObjectName(QString::fromLatin1(name));
    window->resize(716, 520);
    // The troop windows' style sheets key on these names.
    YnBoxFrameNames names;
    names.mainName = QStringLiteral("widgetmain");
    names.title = QStringLiteral("v0_widget_header");
    names.labelName = QStringLiteral("label_title");
    names.closeName = QStringLiteral("closeButton");
    names.margin = margin;
    names.titleIndent = 0;
    const YnBoxFrame frame = ynBuildBoxFrame(window, names);
    widgetmain = frame.widgetMain;
    v0_widget_header = frame.title;
    label_title = frame.labelTitle;
    closeButton = frame.buttonClose;
    return frame.mainLayout;
}

CYnRowDelegate* ynTroopRowDelegate(YnTroopPaintRow paintRow, QObject* parent)
{
    auto paint = [paintRow](const QStyledItemDelegate*, QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) {
        painter->save();
        paintRow(painter, option, index);
        painter->restore();
    };
    auto size = [](const QStyleOptionViewItem& option, const QModelIndex&) {
        return QSize(option.rect.width(), 30);
    };
    return new CYnRowDelegate(paint, size, parent);
}

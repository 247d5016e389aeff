#include "YnTroopParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "YnRowView.h"

namespace {

// A widget drawn by the style sheet.
QWidget* styledWidget(QWidget* parent, const char* name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setAttribute(Qt::WA_StyledBackground, true);
    return w;
}

// A layout without spacing or margins.
template <class Box>
Box* tightBox(QWidget* owner, const char* name)
{
    auto* box = new Box(owner);
    box->setObjectName(QString::fromLatin1(name));
    box->setSpacing(0);
    box->setContentsMargins(0, 0, 0, 0);
    return box;
}

}  // namespace

QVBoxLayout* YnTroopFrame::buildFrame(QWidget* window, const char* name, int margin)
{
    if (window->objectName().isEmpty()) window->setObjectName(QString::fromLatin1(name));
    window->resize(716, 520);
    auto* verticalLayout = tightBox<QVBoxLayout>(window, "verticalLayout");
    verticalLayout->setContentsMargins(margin, margin, margin, margin);
    widgetmain = styledWidget(window, "widgetmain");
    verticalLayout->addWidget(widgetmain);
    auto* main = tightBox<QVBoxLayout>(widgetmain, "verticalLayout_main");

    v0_widget_header = styledWidget(widgetmain, "v0_widget_header");
    v0_widget_header->setFixedHeight(30);
    auto* header = tightBox<QHBoxLayout>(v0_widget_header, "horizontalLayout_header");
    label_title = new QLabel(v0_widget_header);
    label_title->setObjectName(QStringLiteral("label_title"));
    header->addWidget(label_title);
    header->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    closeButton = new QPushButton(v0_widget_header);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    header->addWidget(closeButton);
    main->addWidget(v0_widget_header);
    return main;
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

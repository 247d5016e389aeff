#include "YnTroopParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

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

CYnTroopListSort::CYnTroopListSort(Key key, QObject* parent) : QSortFilterProxyModel(parent), m_key(key) {}

bool CYnTroopListSort::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QVariant l = m_key(left);
    const QVariant r = m_key(right);
    if (!l.isValid() || !r.isValid()) return QSortFilterProxyModel::lessThan(left, right);
    return descending ? l.toInt() > r.toInt() : l.toInt() < r.toInt();
}

CYnTroopParts::CYnTroopParts(PaintRow paintRow, QObject* parent)
    : QStyledItemDelegate(parent), m_paintRow(paintRow)
{
}

QSize CYnTroopParts::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), 30);
}

void CYnTroopParts::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const
{
    painter->save();
    m_paintRow(painter, option, index);
    painter->restore();
}

// What every row painter shares (colours, fonts, the pictures built once per
// process, the highlight rule) and the painters of the group rows.
#include <QFontMetrics>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStandardItem>
#include <QTreeView>

#include "YnAvatarPaint.h"
#include "YnHashImage.h"
#include "YnMainItems.h"
#include "YnMainPainters.h"

namespace ynmainpaint {

// A const at namespace scope is private to its source file unless it was declared extern before.
// YnMainPainters.h does that, so its include must stay for other files to link to these.
const QColor kNameColour(87, 94, 101);
const QColor kSecondColour(132, 142, 153);
const QColor kLivingColour(0, 154, 255);
const QColor kKeywordColour(236, 105, 65);
const QColor kRefusedColour(34, 241, 14);
const QColor kHighlightColour(225, 237, 245);
// placeRowLink() recognises the link buttons by their object names, so a button must be given the
// same constant to be placed.
const char* const kSignUpButtonName = "buttonSignUp";
const char* const kReloadButtonName = "buttonReloadList";
const char* const kLivingMarkerName = "labelLivingMarker";
const char* const kLivingClockName = "livingMarkerClock";

// Changes the size alone and lasts until the next change or restore(). Font metrics taken earlier
// keep the old size, so fetch them after this call.
void setFontPixelSize(QPainter* painter, int px)
{
    QFont font = painter->font();
    font.setPixelSize(px);
    painter->setFont(font);
}

bool signedIn()
{
    return isClientOnline();
}

namespace {

QPixmap scaled44(const char* path)
{
    const QPixmap source = CYnHashImage::pixmap(QString::fromLatin1(path));
    // Scaling a null pixmap only brings a Qt warning, so a picture that failed to load is returned
    // as null.
    return source.isNull() ? QPixmap()
                           : source.scaled(44, 44, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

const QIcon& expandArrowIcon()
{
    // Built on the first call and not at program start, because Qt needs its application object
    // before it can make pixmaps. The reference stays valid for the rest of the process; the other
    // picture functions work alike.
    static const QIcon icon = CYnHashImage::icon(QStringLiteral(":/resources/images/main/arrows_expand.png"));
    return icon;
}

const QIcon& collapseArrowIcon()
{
    static const QIcon icon =
        CYnHashImage::icon(QStringLiteral(":/resources/images/main/arrows_collapse.png"));
    return icon;
}

const QPixmap& defaultTroopPixmap()
{
    static const QPixmap pixmap = scaled44(":/resources/images/main/im/troop.png");
    return pixmap;
}

const QIcon& createTroopIcon()
{
    static const QIcon icon =
        CYnHashImage::icon(QStringLiteral(":/resources/images/main/im/troop_create_normal.png"));
    return icon;
}

const QIcon& createTroopHoverIcon()
{
    static const QIcon icon =
        CYnHashImage::icon(QStringLiteral(":/resources/images/main/im/troop_create_hover.png"));
    return icon;
}

const QPixmap& friendRequestPixmap()
{
    static const QPixmap pixmap = scaled44(":/resources/images/friendbox/msg.png");
    return pixmap;
}

const QIcon& vipIcon()
{
    static const QIcon icon = CYnHashImage::icon(QStringLiteral(":/resources/images/main/vip.png"));
    return icon;
}

const QIcon& troopVipIcon()
{
    static const QIcon icon = CYnHashImage::icon(QStringLiteral(":/resources/images/main/im/vip.png"));
    return icon;
}

QString troopHeaderFormat()
{
    return QStringLiteral("群（%1）");
}

QString troopHeaderName()
{
    return QStringLiteral("群");
}

QString liveTimeLabel()
{
    return QStringLiteral("直播时间：");
}

void paintRowBackground(QPainter* painter, const QStyleOptionViewItem& option, bool group)
{
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool selected = option.state & QStyle::State_Selected;
    if (hovered || (!group && selected)) painter->fillRect(option.rect, kHighlightColour);
}

QString searchKeyword(const QModelIndex& index)
{
    // Works on an index of the proxy itself; an index mapped to the source model yields an empty
    // keyword.
    const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(index.model());
    return proxy ? proxy->filterRegExp().pattern() : QString();
}

QRect placeholderTextRect(const QRect& row, const QString& text, const QFont& font)
{
    QFont f = font;
    f.setPixelSize(kNameFontPx);
    QRect x = row;
    // setLeft() moves the left edge alone, so the width must be set after it. A text 100 wide
    // gives x 20 to 124, with 5 pixels to spare, and placeholderButtonPos() then puts the link at
    // x 144.
    x.setLeft(20);
    x.setHeight(27);
    x.setWidth(QFontMetrics(f).horizontalAdvance(text) + 5);
    return x;
}

QPoint placeholderButtonPos(const QRect& row, const QString& text, const QFont& font)
{
    return QPoint(placeholderTextRect(row, text, font).right() + 20, row.top());
}

bool placeRowLink(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (editor->objectName() != QLatin1String(kSignUpButtonName) &&
        editor->objectName() != QLatin1String(kReloadButtonName))
        return false;
    const QPoint at = placeholderButtonPos(option.rect, index.data(Qt::DisplayRole).toString(), option.font);
    // The link keeps its own width but takes the row's height.
    editor->setGeometry(QRect(at, QSize(editor->width(), option.rect.height())));
    return true;
}

QRect livingMarkerRect(const QRect& row)
{
    // On the status line, just before "Living" (which starts 5 pixels to its
    // right); on the title line it would cover the course's name.
    return QRect(74, row.top() + 39, 16, 16);
}

}  // namespace ynmainpaint

using namespace ynmainpaint;

namespace {

bool isExpanded(const QObject* delegate, const QModelIndex& index)
{
    // Relies on the delegate's parent being the tree view; with a null delegate or another parent
    // the group is taken as collapsed.
    const auto* tree = qobject_cast<const QTreeView*>(delegate ? delegate->parent() : nullptr);
    return tree && tree->isExpanded(index);
}

}  // namespace

void paintGroupHeader(QPainter* painter, const QStyleOptionViewItem& option, const QString& text,
                      bool expanded)
{
    QRect arrow = option.rect;
    // The positions are fixed, however deep or wide the row is: the arrow takes x 16 to 26 and the
    // text starts at x 36. Pen and font are those the painter already has.
    arrow.setLeft(16);
    arrow.setWidth(11);
    (expanded ? expandArrowIcon() : collapseArrowIcon())
        .paint(painter, arrow, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    QRect textRect = option.rect;
    textRect.setLeft(arrow.right() + 10);
    drawElidedTextMiddle(painter, textRect, painter->fontMetrics(), text,
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
}

QString contactGroupHeaderText(const QModelIndex& index)
{
    const SharedYnImGroupPtr group = mainRecord<SharedYnImGroupPtr>(index);
    if (!group) return QString();
    // The children are counted on the item itself and not through the index's model, so rows
    // hidden by a filter still count.
    const auto* self = index.data(eMainRoleSelf).value<QStandardItem*>();
    // A list that could not be loaded has a notice row, which is no contact;
    // with no contact known its header gives no count: 0/0 would say the
    // group is empty.
    const bool failed = index.data(eMainRoleLoadFailed).toBool();
    // A failed list with nothing but its notice row gives 1 - 1 = 0 and so the bare name. With
    // five contacts beside the notice it gives 6 - 1 = 5, and the header ends in /5.
    const int children = (self ? self->rowCount() : 0) - (failed ? 1 : 0);
    const QString name = index.data(Qt::DisplayRole).toString();
    if (failed && children <= 0) return name;
    return QStringLiteral("%1 %2/%3").arg(name).arg(group->count).arg(children);
}

QString troopGroupHeaderText(const QModelIndex& index)
{
    // The count is the one stored on the row, not the number of its child rows. A 0 without a
    // failure is a real count and is shown as 0.
    const int count = index.data(eMainRoleCount).toInt();
    // As the contact groups': no count when the list failed and none is known.
    if (count == 0 && index.data(eMainRoleLoadFailed).toBool()) return troopHeaderName();
    return troopHeaderFormat().arg(count);
}

void paintContactGroupHeader(const QObject* delegate, QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index)
{
    // contactGroupHeaderText() returns an empty text without a record; leaving here keeps an arrow
    // without a name from being drawn.
    if (!mainRecord<SharedYnImGroupPtr>(index)) return;
    paintGroupHeader(painter, option, contactGroupHeaderText(index), isExpanded(delegate, index));
}

void paintCourseGroupHeader(const QObject* delegate, QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index)
{
    paintGroupHeader(painter, option, index.data(Qt::DisplayRole).toString(), isExpanded(delegate, index));
}

void paintTroopGroupHeader(const QObject* delegate, QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index)
{
    paintGroupHeader(painter, option, troopGroupHeaderText(index), isExpanded(delegate, index));
}

// The button ends 16 pixels before the right edge and is centred in height: a row 300 wide and 40
// high puts it at x 238 to 283 and y 12 to 27.
void paintCreateTroopButton(const QObject*, QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index)
{
    // The troop group row is the view's only top-level row and sits at the
    // top of the viewport, so the button is placed from the origin.
    const QRect button(option.rect.width() - 62, option.rect.height() / 2 - 8, 46, 16);
    const bool hover = index.data(eMainRoleButtonHover).toBool();
    (hover ? createTroopHoverIcon() : createTroopIcon())
        .paint(painter, button, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
}

void paintCourseCover(QPainter* painter, const QRect& rect, const _YnLiveItem& item)
{
    YnCourseLogoView view;
    view.type = item.type;
    view.categoryId = item.categoryId;
    view.passStatus = item.passStatus;
    view.livePass = QString::fromStdWString(item.livePass);
    view.enteredPass = QString::fromStdWString(item.enteredPass);
    // A course without an image object passes an empty path; what is drawn then is up to
    // paintTroopLogo().
    view.coverPath = item.image ? QString::fromStdWString(item.image->localPath) : QString();
    paintTroopLogo(painter, rect, view);
}

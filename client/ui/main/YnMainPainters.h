#pragma once
// The row painters of the main window's five lists. Each delegate fills the
// hover or selection background and calls one of these for the row; they read
// the row's roles and record (YnMainItems.h) and draw into the option's
// rectangle with the toolkit's drawing functions. Text is always drawn as
// plain text.
#include <QColor>
#include <QIcon>
#include <QModelIndex>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStyleOptionViewItem>

class QObject;
class QPainter;
class QTreeView;
class QWidget;
struct _YnLiveItem;

namespace ynmainpaint {

// Colours of the rows.
extern const QColor kNameColour;       // (87, 94, 101)
extern const QColor kSecondColour;     // (132, 142, 153)
extern const QColor kLivingColour;     // (0, 154, 255)
extern const QColor kKeywordColour;    // (236, 105, 65)
extern const QColor kRefusedColour;    // (34, 241, 14)
extern const QColor kHighlightColour;  // (225, 237, 245), filled by the delegates
constexpr int kNameFontPx = 13;
constexpr int kSecondFontPx = 11;

// The painter's font at another pixel size.
void setFontPixelSize(QPainter* painter, int px);
// Whether the client is signed in (pictures greyed when not).
bool signedIn();

// The pictures built once per process.
const QIcon& expandArrowIcon();
const QIcon& collapseArrowIcon();
const QPixmap& defaultTroopPixmap();
const QIcon& createTroopIcon();
const QIcon& createTroopHoverIcon();
const QPixmap& friendRequestPixmap();
const QIcon& vipIcon();       // main/vip.png
const QIcon& troopVipIcon();  // main/im/vip.png

// Fixed texts (not translated).
QString troopHeaderFormat();  // "群（%1）"
QString troopHeaderName();    // "群", while the count is not known
QString liveTimeLabel();      // "直播时间："

// The delegates' shared highlight rule: leaves when selected or hovered,
// groups only when hovered.
void paintRowBackground(QPainter* painter, const QStyleOptionViewItem& option, bool group);

// The keyword of the search view that shows the index (empty elsewhere).
QString searchKeyword(const QModelIndex& index);

// Where the course rows' index widgets sit for a row rectangle: the
// placeholder's sign-up link and the living marker.
QRect placeholderTextRect(const QRect& row, const QString& text, const QFont& font);
QPoint placeholderButtonPos(const QRect& row, const QString& text, const QFont& font);
QRect livingMarkerRect(const QRect& row);
// Keeps a placeholder's or a notice's link where the painter puts it when
// the view lays its index widgets out; false for any other widget.
bool placeRowLink(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index);
// Object names of the index widgets.
extern const char* const kSignUpButtonName;
extern const char* const kReloadButtonName;
extern const char* const kLivingMarkerName;
// The object of a course tree that plays its on-air markers' one movie.
extern const char* const kLivingClockName;

}  // namespace ynmainpaint

// Group rows, and the texts of their headers.
QString contactGroupHeaderText(const QModelIndex& index);
QString troopGroupHeaderText(const QModelIndex& index);
void paintGroupHeader(QPainter* painter, const QStyleOptionViewItem& option, const QString& text,
                      bool expanded);
void paintContactGroupHeader(const QObject* delegate, QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index);
void paintCourseGroupHeader(const QObject* delegate, QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index);
void paintTroopGroupHeader(const QObject* delegate, QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index);
void paintCreateTroopButton(const QObject* delegate, QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index);

// Contact, troop-dialog, session and verification rows.
void paintDialogRow(const QObject* delegate, QPainter* painter, const QStyleOptionViewItem& option,
                    const QModelIndex& index);

// Course rows (with the placeholder and the living marker), troop-tree rows
// and search rows.
void paintCourseRow(const QObject* delegate, QPainter* painter, const QStyleOptionViewItem& option,
                    const QModelIndex& index);
void paintCoursePlaceholderRow(QPainter* painter, QTreeView* tree, const QRect& rect,
                               const QModelIndex& index);
// The row of a list that could not be loaded (any tree): its text and a
// "重新加载" link that calls the main handle's action of the row's
// eMainRoleReload.
void paintLoadFailedRow(QPainter* painter, QTreeView* tree, const QRect& rect, const QModelIndex& index);
void paintCourseTitle(QPainter* painter, QTreeView* tree, const QRect& rect, const QModelIndex& index);
void paintCourseStatus(QPainter* painter, QTreeView* tree, const QRect& rect, const QModelIndex& index);
void paintTroopRow(const QObject* delegate, QPainter* painter, const QStyleOptionViewItem& option,
                   const QModelIndex& index);
void paintSearchCourseRow(const QObject* delegate, QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index);
void paintSearchDialogRow(const QObject* delegate, QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index);

// A course's cover as the toolkit's course logo draws it.
void paintCourseCover(QPainter* painter, const QRect& rect, const _YnLiveItem& item);

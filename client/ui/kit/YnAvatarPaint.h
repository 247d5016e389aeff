#pragma once
// Pixmap primitives, avatar pictures, item-delegate painters and the texts
// of a conversation row, shared by every list, card and avatar widget.
//
// The records of the services (dialogs, course items, messages) reach these
// functions as small views, so the toolkit stays below the services.
#include <QColor>
#include <QFontMetrics>
#include <QMargins>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

class QLabel;
class QObject;
class QEvent;
class QPainter;
class QTextEdit;
class CYnControlLabelIdentAvatar;
struct _YnUserContact;

// Pixmap primitives.
QPixmap maskPixmap(const QPixmap& source, const QPixmap& mask, const QSize& size);
QPixmap compositeAvatar(const QPixmap& a, const QPixmap& b, const QPixmap& c, const QSize& size);
QPixmap compositeAvatarBordered(const QPixmap& a, const QPixmap& b, const QPixmap& c, const QSize& size,
                                int border);
QPixmap ninePatchScaled(const QPixmap& source, const QMargins& margins, const QSize& size);
QPixmap grayPixmap(const QPixmap& pixmap);
void drawElidedText(QPainter* painter, const QRect& rect, const QFontMetrics& fm, const QString& text,
                    Qt::TextElideMode mode, int flags);
void drawElidedTextMiddle(QPainter* painter, const QRect& rect, const QFontMetrics& fm, const QString& text,
                          int flags);
void paintIcon(QPainter* painter, const QRect& rect, const QPixmap& pixmap, bool active);
void paintRingArc(QPainter* painter, const QRect& rect, int startAngle, int span, int ringWidth,
                  const QColor& color);

// Avatar pictures.
QPixmap maskAvatar(const QPixmap& avatar, const QSize& size, bool active);
QPixmap emptyAvatar(const QSize& size, bool active);
QPixmap troopAvatar(const QSize& size);
const QPixmap& emptyAvatar48();
const QPixmap& troopAvatar48();
const QPixmap& unreadBadgeImage();
QPixmap maskedRecordImage(const QString& imagePath, const QSize& size, const QPixmap& fallback);
QPixmap loadMaskedAvatar(const QString& path, const QSize& size, bool active);
void setAvatarLabel(QLabel* label, const QString& avatarPath, const QSize& size);
void setIdentAvatar(CYnControlLabelIdentAvatar* label, const QString& avatarPath, int identity, const QSize& size,
                    int border);

// Online state: the client is online while signed in; a contact's online
// value counts as online for 1..3. The application core installs the
// provider of the client's own state.
void setClientOnlineProvider(std::function<bool()> provider);
bool isClientOnline();
inline bool isOnlineValue(int online) { return online >= 1 && online <= 3; }

// What the painters need of the services' records.
struct YnCourseLogoView
{
    int type = 0;  // 4 = open class
    int categoryId = 0;
    int passStatus = 0;
    QString livePass;
    QString enteredPass;  // the password the user last entered for it
    QString coverPath;    // local file of the cover picture, empty when none
};

struct YnDialogView
{
    bool troop = false;
    bool user = false;
    bool online = false;  // the contact's own state (users only)
    QString avatarPath;
};

void paintTroopLogo(QPainter* painter, const QRect& rect, const YnCourseLogoView& item);
void paintAvatarPixmap(QPainter* painter, const QRect& rect, const QString& imagePath, const QPixmap* fallback,
                       bool veil);
void paintContactAvatar(QPainter* painter, const QRect& rect, const YnDialogView& dialog,
                        const QPixmap* fallback);
void paintUnreadBadge(QPainter* painter, const QRect& rect, int count, int extraWidth);
void paintHighlightedText(QPainter* painter, const QRect& rect, const QString& text, const QString& keyword,
                          const QColor& normal, const QColor& highlight);

// Conversation rows.
QString userDisplayName(const _YnUserContact* user);
QString lastMessagePreview(int messageType, const QString& text);
QString lastMessageDateFormat();
QString lastMessageTime(qint64 sendTime, bool shortForm, bool hasMessage = true);

// Opening cards. The profile windows install the openers; until then a
// click does nothing.
struct YnCardOpeners
{
    std::function<void(int mode, int userId)> user;
    std::function<int(int troopId)> troop;
    std::function<int()> myUserId;
};
void setCardOpeners(const YnCardOpeners& openers);
void showUserCard(int userId, int inviteUserId);
int showDataCard(bool exists, bool troop, int id, int inviteUserId);
bool avatarClickFilter(QObject* watched, QObject* target, QEvent* event, int userId, int inviteUserId);
// Keeps the edit at most maxLength characters (a picture in it counts one):
// what went over is cut where it was typed or pasted, the rest of the
// document (its pictures too) stays as it is. The counter, when given,
// shows "length/maxLength"; returns the length.
int limitTextLength(QTextEdit* edit, int maxLength, QLabel* counter);

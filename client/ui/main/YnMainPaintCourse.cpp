// Course rows (cover, name, and a status line that follows the course state:
// on air with an animated marker, the class period's times, the next
// period's date, or finished), the placeholder of an empty course list with
// its sign-up link, the troop tree's rows and the search rows with the
// keyword highlighted.
#include <QEvent>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <vector>

#include "YnAvatarPaint.h"
#include "YnFormRegistry.h"
#include "YnHandles.h"
#include "YnMainItems.h"
#include "YnMainPainters.h"
#include "YnServices.h"
#include "YnWindowCover.h"

using namespace ynmainpaint;

namespace {

const int kLeftBottom = Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine;
const int kLeftTop = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;

QTreeView* treeOf(const QObject* delegate)
{
    return qobject_cast<QTreeView*>(delegate ? delegate->parent() : nullptr);
}

bool onAir(const _YnLiveItem& item)
{
    return item.isLiving() && signedIn();
}

QPushButton* makeLinkButton(QTreeView* tree, const char* name, const QString& text)
{
    auto* button = new QPushButton(tree);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedWidth(90);
    button->setText(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton{font-size:13px; text-decoration:underline; border:none; color:#009aff; "
                       "text-align:left;} "
                       "QPushButton:hover,QPushButton:hover{color:#31afff;} "
                       "QPushButton:pressed,QPushButton:pressed{color:#007dcf;} "
                       "QPushButton:disabled{color:#848e99;}"));
    return button;
}

QWidget* makeSignUpButton(QTreeView* tree)
{
    QPushButton* button = makeLinkButton(tree, kSignUpButtonName, QObject::tr("sign up"));
    QObject::connect(button, &QPushButton::clicked, [] {
        if (auto* handle = dynamic_cast<IYnMainHandle*>(getHandle(eIdMain))) handle->doAction(0);
    });
    return button;
}

// Asks for a list that could not be loaded again through the main handle's
// action (the course lists as the course menu's "刷新" does, the friend
// lists, the troop list); used once until the list answers or fails again.
QWidget* makeReloadButton(QTreeView* tree, int action)
{
    QPushButton* button = makeLinkButton(tree, kReloadButtonName, QObject::tr("重新加载"));
    QObject::connect(button, &QPushButton::clicked, button, [button, action] {
        button->setEnabled(false);
        if (auto* handle = dynamic_cast<IYnMainHandle*>(getHandle(eIdMain))) handle->doAction(action);
    });
    return button;
}

// The on-air markers of one tree play one movie together, its frames decoded
// once: each frame is one repaint of the tree, however many courses are on
// air. It runs only while a marker can be seen, so markers that are hidden
// (a course not streaming, the window hidden) or under other windows (the
// live room's over the main window) cost nothing.
class LivingClock : public QObject
{
public:
    static LivingClock* of(QTreeView* tree)
    {
        QObject* found =
            tree->findChild<QObject*>(QString::fromLatin1(kLivingClockName), Qt::FindDirectChildrenOnly);
        return found ? static_cast<LivingClock*>(found) : new LivingClock(tree);
    }

    void add(QLabel* label)
    {
        label->setMovie(m_movie);
        label->installEventFilter(this);
        m_labels.push_back(label);
        connect(label, &QObject::destroyed, this, [this] { followLater(); });
        followLater();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Moved (the list scrolled): it may come out from under a window.
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::Move) followLater();
        return QObject::eventFilter(watched, event);
    }

private:
    explicit LivingClock(QTreeView* tree)
        : QObject(tree)
        , m_movie(new QMovie(QStringLiteral(":/resources/images/main/living.gif"), QByteArray(), this))
    {
        setObjectName(QString::fromLatin1(kLivingClockName));
        m_movie->setCacheMode(QMovie::CacheAll);
    }

    // The window the tree lies in says when nothing of it can be seen; a
    // tree moved to another window is watched there too.
    CYnWindowCover* coverOf(QWidget* label)
    {
        CYnWindowCover* cover = CYnWindowCover::of(label);
        if (!m_covers.contains(cover)) {
            m_covers.insert(cover);
            connect(cover, &CYnWindowCover::changed, this, [this] { followLater(); });
            connect(cover, &QObject::destroyed, this, [this, cover] { m_covers.remove(cover); });
        }
        return cover;
    }

    // After the event that changed a marker, once its state is settled.
    void followLater()
    {
        if (m_pending) return;
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            follow();
        });
    }
    void follow()
    {
        m_labels.erase(
            std::remove_if(m_labels.begin(), m_labels.end(), [](const QPointer<QLabel>& l) { return !l; }),
            m_labels.end());
        const bool shown = std::any_of(m_labels.begin(), m_labels.end(), [this](const QPointer<QLabel>& l) {
            return l->isVisible() && !coverOf(l)->hides(l);
        });
        if (!shown) {
            if (m_movie->state() == QMovie::Running) m_movie->setPaused(true);
        } else if (m_movie->state() == QMovie::Paused) {
            m_movie->setPaused(false);
        } else if (m_movie->state() == QMovie::NotRunning) {
            m_movie->start();
        }
    }

    QMovie* m_movie;
    std::vector<QPointer<QLabel>> m_labels;
    QSet<CYnWindowCover*> m_covers;
    bool m_pending = false;
};

QWidget* makeLivingMarker(QTreeView* tree)
{
    auto* label = new QLabel(tree);
    label->setObjectName(QString::fromLatin1(kLivingMarkerName));
    label->resize(16, 16);
    LivingClock::of(tree)->add(label);
    return label;
}

void removeIndexWidget(QTreeView* tree, const QModelIndex& index)
{
    if (tree && tree->indexWidget(index)) tree->setIndexWidget(index, nullptr);
}

// The widget of the row when it is of the wanted kind; a widget of the other
// kind (the row changed its meaning) is replaced.
QWidget* indexWidgetOf(QTreeView* tree, const QModelIndex& index, const char* name)
{
    QWidget* widget = tree->indexWidget(index);
    if (widget && widget->objectName() == QLatin1String(name)) return widget;
    return nullptr;
}

}  // namespace

void paintCourseRow(const QObject* delegate, QPainter* painter, const QStyleOptionViewItem& option,
                    const QModelIndex& index)
{
    const SharedYnLiveItemPtr item = mainRecord<SharedYnLiveItemPtr>(index);
    if (!item) return;
    QTreeView* tree = treeOf(delegate);
    if (item->liveId == -1 || item->liveId == -2) {
        paintCoursePlaceholderRow(painter, tree, option.rect, index);
        return;
    }
    paintCourseTitle(painter, tree, option.rect, index);
    paintCourseStatus(painter, tree, option.rect, index);
}

namespace {

// The text of a placeholder or notice row with its link after it.
void paintRowWithLink(QPainter* painter, QTreeView* tree, const QRect& rect, const QModelIndex& index,
                      const char* name, const std::function<QWidget*()>& makeLink)
{
    const QString text = index.data(Qt::DisplayRole).toString();
    painter->save();
    const QRect x = placeholderTextRect(rect, text, painter->font());
    setFontPixelSize(painter, kNameFontPx);
    painter->setPen(kSecondColour);
    drawElidedTextMiddle(painter, x, painter->fontMetrics(), text, kLeftBottom);
    if (tree) {
        QWidget* button = indexWidgetOf(tree, index, name);
        if (!button) {
            button = makeLink();
            tree->setIndexWidget(index, button);
        }
        button->move(x.right() + 20, rect.top());
    }
    painter->restore();
}

}  // namespace

void paintCoursePlaceholderRow(QPainter* painter, QTreeView* tree, const QRect& rect,
                               const QModelIndex& index)
{
    // The placeholder of an empty list links to the sign-up page; the row of
    // a list that could not be loaded asks for it again.
    const SharedYnLiveItemPtr item = mainRecord<SharedYnLiveItemPtr>(index);
    if (item && item->liveId == -2) {
        paintLoadFailedRow(painter, tree, rect, index);
        return;
    }
    paintRowWithLink(painter, tree, rect, index, kSignUpButtonName,
                     [tree] { return makeSignUpButton(tree); });
}

void paintLoadFailedRow(QPainter* painter, QTreeView* tree, const QRect& rect, const QModelIndex& index)
{
    const int action = index.data(eMainRoleReload).toInt();
    paintRowWithLink(painter, tree, rect, index, kReloadButtonName,
                     [tree, action] { return makeReloadButton(tree, action); });
}

void paintCourseTitle(QPainter* painter, QTreeView*, const QRect& rect, const QModelIndex& index)
{
    const SharedYnLiveItemPtr item = mainRecord<SharedYnLiveItemPtr>(index);
    if (!item) return;
    paintCourseCover(painter, QRect(16, rect.top() + 11, 48, 48), *item);
    QRect title = rect;
    title.setLeft(73);
    title.setHeight(36);
    painter->save();
    setFontPixelSize(painter, kNameFontPx);
    painter->setPen(onAir(*item) ? kLivingColour : kNameColour);
    drawElidedTextMiddle(painter, title, painter->fontMetrics(), index.data(Qt::DisplayRole).toString(),
                         kLeftBottom);
    painter->restore();
}

void paintCourseStatus(QPainter* painter, QTreeView* tree, const QRect& rect, const QModelIndex& index)
{
    const SharedYnLiveItemPtr item = mainRecord<SharedYnLiveItemPtr>(index);
    if (!item) return;
    painter->save();
    setFontPixelSize(painter, kSecondFontPx);
    QRect band = rect;
    band.setLeft(74);
    band.setHeight(36);
    QRect textRect = rect;
    textRect.setTop(band.bottom() + 5);
    textRect.setLeft(74);
    textRect.setHeight(34);
    QString text;
    switch (item->status) {
        case 1: {
            QWidget* marker = tree ? indexWidgetOf(tree, index, kLivingMarkerName) : nullptr;
            if (tree && !marker) {
                marker = makeLivingMarker(tree);
                tree->setIndexWidget(index, marker);
            }
            const QRect g = livingMarkerRect(rect);
            if (signedIn() && item->livingStatus != 0) {
                if (marker) {
                    marker->move(g.topLeft());
                    marker->show();
                }
                textRect.setLeft(g.right() + 5);
                painter->setPen(kLivingColour);
                text = QObject::tr("Living");
            } else {
                if (marker) marker->hide();
                painter->setPen(signedIn() ? kLivingColour : kSecondColour);
                text = liveTimeLabel() + formatSeconds(item->startTime, QStringLiteral("hh:mm")) +
                       QStringLiteral(" - ") + formatSeconds(item->endTime, QStringLiteral("hh:mm"));
            }
            break;
        }
        case 2:
            removeIndexWidget(tree, index);
            painter->setPen(kSecondColour);
            text = QObject::tr("下次直播：") +
                   formatSeconds(item->startTime, QStringLiteral("yyyy.MM.dd hh:mm"));
            break;
        case 3:
            removeIndexWidget(tree, index);
            if (!item->isOpenClass()) {
                textRect.setBottom(rect.bottom());
                painter->setPen(kSecondColour);
                text = QObject::tr("Class Over");
            }
            break;
        default:
            break;
    }
    if (!text.isEmpty()) drawElidedTextMiddle(painter, textRect, painter->fontMetrics(), text, kLeftTop);
    painter->restore();
}

void paintTroopRow(const QObject*, QPainter* painter, const QStyleOptionViewItem& option,
                   const QModelIndex& index)
{
    if (index.data(eMainRoleKind).toInt() != eMainKindTroop) return;
    const SharedIMTroopPtr troop = mainRecord<SharedIMTroopPtr>(index);
    if (!troop) return;
    const bool vip = troop->liveCourse && troop->liveCourse->isVip();
    const QRect r = option.rect;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect logo(16, r.top() + (r.height() - 32) / 2, 32, 32);
    if (troop->logoImage)
        paintAvatarPixmap(painter, logo, QString::fromStdWString(troop->logoImage->localPath), nullptr,
                          false);
    else
        paintIcon(painter, logo, defaultTroopPixmap(), signedIn());
    QRect name(logo.right() + 10, r.top() + r.height() / 2 - 9, r.width() - 58 - 51 - (vip ? 25 : 0), 18);
    painter->save();
    setFontPixelSize(painter, kNameFontPx);
    painter->setPen(kNameColour);
    const QString text = QString::fromStdWString(troop->name);
    drawElidedText(painter, name, painter->fontMetrics(), text, Qt::ElideRight, kLeftBottom);
    if (vip) {
        int w = painter->fontMetrics().boundingRect(text).width();
        if (name.width() < w) w = name.width() - 8;
        troopVipIcon().paint(painter, QRect(name.left() + w + 10, r.top() + r.height() / 2 - 8, 25, 16),
                             Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    }
    const int unread = troop->getUnreadCount();
    if (unread > 0)
        paintUnreadBadge(painter, QRect(r.right() - 34, r.top() + (r.height() - 16) / 2, 16, 16), unread, 8);
    painter->restore();
}

namespace {

// A search row's name right of its 24-pixel picture: elided to `rect`, the
// typed keyword marked in it; a VIP badge after the name as drawn.
void paintSearchName(QPainter* painter, const QModelIndex& index, const QRect& rect, const QString& name,
                     const QColor& colour, bool vip)
{
    painter->save();
    setFontPixelSize(painter, kNameFontPx);
    const QFontMetrics fm = painter->fontMetrics();
    const QString text = fm.elidedText(name, Qt::ElideRight, rect.width());
    paintHighlightedText(painter, rect, text, searchKeyword(index), colour, kKeywordColour);
    painter->restore();
    if (vip) {
        // Placed after the name as drawn (in the name's own font).
        const int w = fm.horizontalAdvance(text);
        vipIcon().paint(painter, QRect(rect.left() + w + 6, rect.top() + 6, 25, 16), Qt::AlignCenter,
                        signedIn() ? QIcon::Normal : QIcon::Disabled, QIcon::Off);
    }
}

}  // namespace

void paintSearchCourseRow(const QObject*, QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index)
{
    const SharedYnLiveItemPtr item = mainRecord<SharedYnLiveItemPtr>(index);
    if (!item) return;
    const QRect r = option.rect;
    paintCourseCover(painter, QRect(16, r.top() + 6, 24, 24), *item);
    QRect textRect = r;
    textRect.setLeft(49);
    textRect.setHeight(36);
    paintSearchName(painter, index, textRect, index.data(Qt::DisplayRole).toString(),
                    onAir(*item) ? kLivingColour : kNameColour, false);
}

void paintSearchDialogRow(const QObject*, QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index)
{
    const SharedIYnDialogPtr dialog = mainRecord<SharedIYnDialogPtr>(index);
    if (!dialog) return;
    bool vip = false;
    YnDialogView view;
    QString name;
    view.troop = dialog->isTroop();
    view.user = dialog->isUser();
    const auto copy = [&] {
        const auto avatar = dialog->getAvatar();
        view.avatarPath = avatar ? QString::fromStdWString(avatar->localPath) : QString();
        name = QString::fromStdWString(dialog->getName());
    };
    if (auto* troop = dynamic_cast<_IMTroop*>(dialog.get())) {
        vip = troop->liveCourse && troop->liveCourse->isVip();
        copy();
    } else if (auto* contact = dynamic_cast<_YnUserContact*>(dialog.get())) {
        // A shared contact: the IM channel's thread merges list replies
        // into it under the contact lock.
        ynIm()->withContactFields([&] {
            vip = contact->isVip(false);
            view.online = isOnlineValue(contact->online);
            copy();
        });
    } else {
        copy();
    }
    const QRect r = option.rect;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    paintContactAvatar(painter, QRect(16, r.top() + 6, 24, 24), view, nullptr);
    paintSearchName(painter, index, QRect(49, r.top() + 6, r.width() - 59 - (vip ? 25 : 0), 24), name,
                    kNameColour, vip);
}

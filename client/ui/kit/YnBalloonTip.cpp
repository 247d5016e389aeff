/*
 * Builds small frameless windows that show one line of text with an optional icon, and runs their
 * whole life from two timers. The static functions create a parentless window, size it from the
 * text, give it a background, place it, show it and start the first timer. When that fires, a
 * second timer lowers the alpha value and repaints the pictures tick by tick until the window
 * closes and deletes itself. The size has to be set before the background, because the window mask
 * is built at the current size.
 */
#include "YnBalloonTip.h"

#include <QBitmap>
#include <QCursor>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include "YnHashImage.h"
#include "YnWindowPlacement.h"

namespace {
const char* const kBalloonDir = ":/resources/images/frame/balloon/";
}

// The tip is the parent of everything made here, so Qt frees it all with the window. The stretches
// at both ends of the row keep icon and text centred together.
CYnBalloonTipPrivate::CYnBalloonTipPrivate(QWidget* owner_) : QObject(owner_), owner(owner_)
{
    layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    iconLabel = new QLabel(owner);
    textLabel = new QLabel(owner);
    textLabel->setWordWrap(false);
    // Tips carry the service's and peers' words: shown as they are, never as markup.
    textLabel->setTextFormat(Qt::PlainText);
    textLabel->setStyleSheet("color:#e58f32;");
    auto* inner = new QWidget(owner);
    auto* innerLayout = new QVBoxLayoutE(inner);
    innerLayout->addWidget(textLabel);
    innerLayout->addSpacing(3);
    layout->addStretch();
    layout->addWidget(iconLabel);
    layout->addWidget(inner);
    layout->addStretch();
    showTimer = new QTimer(this);
    showTimer->setInterval(1500);
}

// ---------------------------------------------------------------------------
CYnBalloonTip::CYnBalloonTip(QWidget* parent) : CYNDragWidget(parent, false, false)
{
    d = new CYnBalloonTipPrivate(this);
    connect(d->showTimer, &QTimer::timeout, this, &CYnBalloonTip::onShowTimer);
    setMouseTracking(true);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint |
                   Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMovable(false);
    setResizable(false);
    installEventFilter(this);
}

CYnBalloonTip::~CYnBalloonTip() = default;

QString CYnBalloonTip::iconPath(int iconType)
{
    // Callers pass the index: each state has a plain picture at an even number and a line picture
    // at the next odd one, so 3 gives tip_icon_warn_line.png. The bound below must grow with the
    // table.
    static const char* const icons[] = {"tip_icon_ok.png",   "tip_icon_ok_line.png",
                                        "tip_icon_warn.png", "tip_icon_warn_line.png",
                                        "tip_icon_fail.png", "tip_icon_fail_line.png"};
    if (iconType < 0 || iconType > 5) return QString();
    return QLatin1String(kBalloonDir) + QLatin1String(icons[iconType]);
}

bool CYnBalloonTip::eventFilter(QObject* watched, QEvent* event)
{
    return CYNDragWidget::eventFilter(watched, event);
}

void CYnBalloonTip::setupBackground(const QString& path, const QMargins& nine, const QMargins& contents)
{
    // The unfaded picture is kept because each fade step paints the background from it.
    d->background = CYnHashImage::pixmap(path);
    d->margins = nine;
    setBackgroundImage(d->background, d->margins);
    applyBubbleShape();
    d->layout->setContentsMargins(contents);
}

// The nine-patch's border is the bubble's own edge and arrow, not a
// translucent shadow: none of it may be cut away (the text runs into it).
// Without a compositor the window's shape is the bubble's outline, so its
// transparent corners do not show black.
void CYnBalloonTip::applyBubbleShape()
{
    ynSetShadowMargins(this, QMargins());
    setBackgroundImage(QPixmap(), QMargins());  // drops the shadow's cut
    if (d->background.isNull() || ynCompositorRunning()) return;
    CYNWidgetBackground outline(this);
    outline.setImage(d->background, d->margins);
    outline.rebuild(size());
    if (outline.hasCache()) setMask(outline.cache().mask());
}

QWidget* CYnBalloonTip::showTip(QPoint pos, QString text, int iconType, int direction)
{
    return popupTip(pos, text, iconType, direction);
}

QWidget* CYnBalloonTip::popupTip(QPoint pos, QString text, int iconType, int direction)
{
    auto* tip = new CYnBalloonTip(nullptr);
    // The text is measured as one line; the added 40 and 36 pixels leave room for icon and
    // margins, so text of 100 by 14 gives a window of 140 by 50.
    const QSize textSize = QFontMetrics(tip->d->textLabel->font()).boundingRect(text).size();
    tip->setFixedSize(textSize.width() + 40, textSize.height() + 36);
    const QString dir = QLatin1String(kBalloonDir);
    if (direction == 0)
        tip->setupBackground(dir + "balloon_bg_up.png", QMargins(23, 11, 8, 13), QMargins(8, 10, 8, 11));
    else
        tip->setupBackground(dir + "balloon_bg_down.png", QMargins(8, 8, 19, 13), QMargins(8, 8, 8, 13));
    tip->d->textLabel->setStyleSheet("color:#e58f32;");
    const QString icon = iconPath(iconType);
    tip->d->iconLabel->setPixmap(icon.isEmpty() ? QPixmap() : QPixmap(icon));
    tip->d->iconLabel->setVisible(!icon.isEmpty());
    tip->d->textLabel->setText(text);
    // With direction 1 the tip sits above pos and mostly to its left: for pos (500, 300) and a 140
    // by 50 tip the window goes to (375, 250), so its right edge ends 15 pixels past pos.
    if (direction == 1)
        tip->move(pos.x() - tip->width() + 15, pos.y() - tip->height());
    else
        tip->move(pos);
    keepOnScreen(tip, false);
    tip->showWindow();
    tip->d->alpha = 255;
    tip->d->showTimer->start();
    return tip;
}

void CYnBalloonTip::showToast(QPoint pos, QString text)
{
    if (text.isEmpty()) return;
    auto* tip = new CYnBalloonTip(nullptr);
    const QSize textSize = QFontMetrics(tip->d->textLabel->font()).boundingRect(text).size();
    tip->setFixedSize(textSize.width() + 60, textSize.height() + 40);
    tip->setupBackground(QLatin1String(kBalloonDir) + "balloon_tost_bg.png", QMargins(19, 19, 19, 19),
                         QMargins(15, 20, 15, 20));
    tip->d->layout->setSpacing(10);
    tip->d->textLabel->setStyleSheet("color:white;");
    tip->d->iconLabel->setPixmap(QPixmap(QLatin1String(kBalloonDir) + "tip_icon_warn_line.png"));
    tip->d->textLabel->setText(text);
    // pos.x() is the middle of the toast: with x 400 and a width of 160 the left edge lands at
    // 320.
    tip->move(pos.x() - tip->width() / 2, pos.y());
    keepOnScreen(tip, false);
    tip->showWindow();
    tip->d->alpha = 255;
    tip->d->showTimer->start();
}

void CYnBalloonTip::onShowTimer()
{
    // A QTimer repeats by default, so without this stop it would fire again every 1500 ms during
    // the fade.
    d->showTimer->stop();
    if (!d->fadeTimer) {
        d->fadeTimer = new QTimer(d);
        d->fadeTimer->setInterval(100);
        connect(d->fadeTimer, &QTimer::timeout, this, &CYnBalloonTip::onFadeTick);
    }
    d->fadeTimer->start();
}

void CYnBalloonTip::onFadeTick()
{
    // The fade waits while the tip is hovered.
    if (geometry().contains(QCursor::pos())) return;
    // From 255 the value reaches 15 after twelve ticks and -5 on the thirteenth, so an unhovered
    // tip fades for about 1.3 seconds. After a hover the fade resumes from the value it had.
    d->alpha -= 20;
    if (d->alpha > 0) {
        const qreal opacity = d->alpha / 255.0;
        if (!d->background.isNull()) {
            QPixmap faded(d->background.size());
            faded.fill(Qt::transparent);
            QPainter p(&faded);
            p.setOpacity(opacity);
            p.drawPixmap(0, 0, d->background);
            p.end();
            setBackgroundImage(faded, d->margins);
            applyBubbleShape();
        }
        const QPixmap icon = d->iconLabel->pixmap(Qt::ReturnByValue);
        if (!icon.isNull()) {
            QPixmap fadedIcon(icon.size());
            fadedIcon.fill(Qt::transparent);
            QPainter p(&fadedIcon);
            p.setOpacity(opacity);
            p.drawPixmap(0, 0, icon);
            p.end();
            d->iconLabel->setPixmap(fadedIcon);
        }
    } else {
        d->fadeTimer->stop();
        // Deletion waits for the event loop, both here and through WA_DeleteOnClose, so the
        // remaining lines still run on a live object.
        close();
        deleteLater();
        d->alpha = 255;
    }
    update();
}

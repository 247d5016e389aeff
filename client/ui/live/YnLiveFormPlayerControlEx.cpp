/*
 * Lays the controls over a live picture and switches them with the stream states: status pages,
 * the sharing area, the sliding tool bar and a paused look. States enter at onStreamStatus, which
 * settles the floating window and which stream goes where; pageStep then picks a status page, the
 * video or the sharing controls. A detached window has an overlay of its own, which shares the
 * floating window and is reached through detachedOverlay() by the methods that pass their call on.
 * The host and its live handle are looked up when needed and may be absent.
 */
#include "YnLiveFormPlayerControlEx.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHideEvent>
#include <QLabel>
#include <QMovie>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "IYnLivePlayerHost.h"
#include "YnHandles.h"
#include "YnLiveFormBuiltinPlayer.h"
#include "YnLiveFormFloatPlayer.h"
#include "YnLiveFormOutlayPlayer.h"
#include "YnLiveSdkRecords.h"
#include "YnPlayerWidget.h"
#include "YnUiUtils.h"
#include "YnWidgetBase.h"
#include "YnWindowCover.h"

namespace {

const int kToolHeight = 34;

QPushButton* flatButton(QWidget* parent, const char* name)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setContextMenuPolicy(Qt::NoContextMenu);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QWidget* statusPage(QLabel* label, const QSize& size)
{
    auto* page = new QWidget;
    auto* box = new QVBoxLayout(page);
    box->setSpacing(0);
    box->setContentsMargins(0, 0, 0, 0);
    label->setFixedSize(size);
    label->setAlignment(Qt::AlignCenter);
    box->addWidget(label, 0, Qt::AlignCenter);
    return page;
}

}  // namespace

// The "starting soon" ring turns for as long as a class has not begun, so a
// turn repaints as little as it can: the frame is drawn over the player's
// backdrop (the style sheet's background of this label), so nothing beneath
// is painted again, and only the box of the pixels that differ from the
// frame before is repainted. Nobody sees it turn while it is hidden (its
// page, its window hidden or minimised) or while other windows wholly cover
// it: the movie's timer is then paused, and goes on from the same frame when
// it shows again.
class CYnStartSoonLabel : public QLabel
{
public:
    // The movie is not handed to QLabel::setMovie: the label would then repaint itself with each
    // frame, and the small repaints of frameChanged would save nothing.
    explicit CYnStartSoonLabel(QMovie* movie) : m_movie(movie)
    {
        setObjectName("playerControl_labelStartSoon");
        QObject::connect(movie, &QMovie::frameChanged, this, [this](int frame) { frameChanged(frame); });
    }

    // The page wants the ring turning (or not); it turns while it is seen.
    void setTurning(bool on)
    {
        m_wanted = on;
        if (!on) {
            m_movie->stop();
            return;
        }
        // Only a stopped movie is started here. start() would also resume a paused one, even under
        // a cover, so that choice is left to follow(), which pauses a fresh start as well if the
        // label is not seen.
        if (m_movie->state() == QMovie::NotRunning) m_movie->start();
        follow();
    }

protected:
    // A window that is minimised sends its widgets spontaneous hide events
    // and shows them again when it is restored; hiding a widget or its
    // window sends the ordinary ones. Both count.
    void showEvent(QShowEvent* ev) override
    {
        QLabel::showEvent(ev);
        m_seen = true;
        follow();
    }

    void hideEvent(QHideEvent* ev) override
    {
        QLabel::hideEvent(ev);
        m_seen = false;
        follow();
    }

    void paintEvent(QPaintEvent* ev) override
    {
        const QPixmap frame = m_movie->currentPixmap();
        QPainter p(this);
        p.fillRect(ev->rect(), palette().window());
        if (!frame.isNull()) p.drawPixmap(frameOrigin(frame.size()), frame);
    }

    void changeEvent(QEvent* ev) override
    {
        QLabel::changeEvent(ev);
        // With an opaque backdrop Qt may skip what lies beneath. The attribute has to follow the
        // palette: left on with a translucent brush, old pixels would shine through, since nothing
        // clears them before paintEvent.
        if (ev->type() == QEvent::PaletteChange || ev->type() == QEvent::StyleChange)
            setAttribute(Qt::WA_OpaquePaintEvent, palette().window().isOpaque());
    }

    void resizeEvent(QResizeEvent* ev) override
    {
        QLabel::resizeEvent(ev);
        // The boxes are held in label coordinates, so a new size makes them wrong. With
        // m_lastFrame at -1 the next frame counts as following nothing and repaints the whole
        // label.
        m_changed.clear();  // the frame moved: learnt again
        m_last = QImage();
        m_lastFrame = -1;
    }

private:
    QPoint frameOrigin(const QSize& frame) const
    {
        return QPoint((width() - frame.width()) / 2, (height() - frame.height()) / 2);
    }

    void frameChanged(int frame)
    {
        // frameCount() is 0 for a format that cannot tell its count; the 1 keeps the modulo below
        // valid.
        const int frames = std::max(1, m_movie->frameCount());
        // A box holds only against the frame directly before. With 12 frames, frame 0 follows
        // frame 11 because (11 + 1) % 12 is 0; after a jump the whole label is repainted.
        const bool next = m_lastFrame >= 0 && frame == (m_lastFrame + 1) % frames;
        m_lastFrame = frame;
        QRect changed = rect();
        const auto known = m_changed.constFind(frame);
        if (next && known != m_changed.constEnd()) {
            changed = *known;
        } else if (m_changed.size() < frames) {
            // Learnt once per frame: the pictures are kept and compared only
            // until every frame's change is known.
            const QImage now = m_movie->currentImage();
            // The first frame seen has no picture before it, so it is only stored. Its own box is
            // learnt when the loop comes round to it again.
            if (next && !now.isNull() && now.size() == m_last.size())
                changed =
                    *m_changed.insert(frame, differingBox(m_last, now).translated(frameOrigin(now.size())));
            m_last = now;
        }
        // With all boxes known the stored picture has no more use and its memory is freed. For 12
        // frames run without a break from frame 0, that is at the second frame 0.
        if (m_changed.size() >= frames) m_last = QImage();
        // At once rather than at the next pass of the event loop: the turn is
        // the only thing that woke it.
        if (!changed.isEmpty() && isVisible()) repaint(changed);
    }

    static QRect differingBox(const QImage& a, const QImage& b)
    {
        // Both are brought to 32 bits per pixel so that their rows can be read as QRgb. The loops
        // use the size of a for b as well; the caller has checked that the sizes are equal.
        const QImage x = a.convertToFormat(QImage::Format_ARGB32);
        const QImage y = b.convertToFormat(QImage::Format_ARGB32);
        // Starts as an inside-out box, which the first differing pixel closes around itself.
        // Differences at (3, 5) and (10, 7) give left 3, right 10, top 5 and bottom 7, a box of 8
        // by 3.
        int left = x.width(), right = -1, top = x.height(), bottom = -1;
        for (int row = 0; row < x.height(); ++row) {
            const auto* u = reinterpret_cast<const QRgb*>(x.constScanLine(row));
            const auto* v = reinterpret_cast<const QRgb*>(y.constScanLine(row));
            for (int col = 0; col < x.width(); ++col) {
                if (u[col] == v[col]) continue;
                left = std::min(left, col);
                right = std::max(right, col);
                top = std::min(top, row);
                bottom = std::max(bottom, row);
            }
        }
        // A right edge still at -1 means that no pixel differed; the empty box then makes
        // frameChanged skip the repaint.
        return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
    }

    void follow()
    {
        if (!m_wanted || m_movie->state() == QMovie::NotRunning) return;
        // The cover is asked only while the label is seen, so the watch is first taken up when the
        // ring really shows.
        m_movie->setPaused(!m_seen || cover()->hides(this));
    }

    // After the notice of the window's cover that changed it, once the
    // notices that came with it are read (a window dragged over it sends
    // many).
    void followLater()
    {
        if (m_pending) return;
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            follow();
        });
    }

    // The watch of the window the ring shows in now.
    CYnWindowCover* cover()
    {
        CYnWindowCover* now = CYnWindowCover::of(this);
        // A label that has come into another window gets another watch. The old one is
        // disconnected, or its notices would go on waking this label.
        if (now != m_cover) {
            if (m_cover) disconnect(m_cover, nullptr, this, nullptr);
            m_cover = now;
            connect(now, &CYnWindowCover::changed, this, [this] { followLater(); });
        }
        return now;
    }

    QMovie* m_movie;
    QPointer<CYnWindowCover> m_cover;
    bool m_wanted = false;
    bool m_seen = false;
    bool m_pending = false;
    QImage m_last;
    int m_lastFrame = -1;
    QHash<int, QRect> m_changed;  // by frame: what differs from the frame before
};

namespace {

QLabel* pictureLabel(const char* name, const char* picture)
{
    auto* label = new QLabel;
    if (name) label->setObjectName(name);
    label->setPixmap(QPixmap(picture));
    return label;
}

}  // namespace

// With a floatPlayer handed in, the overlay shares that window and neither deletes it nor listens
// to its buttons; without one it makes its own and does both.
CYnLiveFormPlayerControlEx::CYnLiveFormPlayerControlEx(QWidget* parent, CYnLiveFormFloatPlayer* floatPlayer,
                                                       CYnLiveFormPlayerControlEx* source)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_source(source)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName("playerControl");
    setStyleSheet(readTextFile(":/resources/styles/formplayercontrol.css"));
    buildUi();
    if (floatPlayer) {
        m_floatPlayer = floatPlayer;
    } else {
        // Without a parent: the kit's drag window puts its first window flags
        // back when it goes, which crashes inside a parent being destroyed;
        // the overlay deletes it instead.
        m_floatPlayer = new CYnLiveFormFloatPlayer(nullptr);
        m_floatPlayer->hide();
        m_floatPlayer->setAnchor(parent);
        m_ownsFloat = true;
    }
    connectActions();
    // Only the maker listens to the floating window. If a sharing overlay did so too, one click on
    // the switch button would run swapStreams twice and give the floating window its old stream
    // back.
    if (m_ownsFloat) connectFloat();
}

CYnLiveFormPlayerControlEx::~CYnLiveFormPlayerControlEx()
{
    if (m_detachedPlayer) delete m_detachedPlayer.data();
    if (m_ownsFloat && m_floatPlayer) delete m_floatPlayer.data();
}

void CYnLiveFormPlayerControlEx::buildUi()
{
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    m_inner = new QWidget(this);
    outer->addWidget(m_inner);
    auto* box = new QVBoxLayout(m_inner);
    box->setSpacing(0);
    box->setContentsMargins(0, 0, 0, 0);

    m_cameraRow = new QWidget(m_inner);
    auto* cameraBox = new QHBoxLayout(m_cameraRow);
    cameraBox->setSpacing(0);
    cameraBox->setContentsMargins(0, 20, 20, 0);
    cameraBox->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_buttonCamera = flatButton(m_cameraRow, "playerControl_buttonCamera");
    m_buttonCamera->setToolTip(tr("open the camera screen"));
    cameraBox->addWidget(m_buttonCamera);
    box->addWidget(m_cameraRow);
    box->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_statusStack = new QStackedWidget(m_inner);
    m_labelNoStart = pictureLabel(nullptr, ":/resources/images/player/nostart.png");
    m_startSoonMovie = new QMovie(":/resources/images/player/startsoon.gif", QByteArray(), this);
    // Its frames are decoded once: turning for as long as a class has not
    // started costs only the repaints.
    m_startSoonMovie->setCacheMode(QMovie::CacheAll);
    // If the animation cannot be read, no ring is made and turnStartSoon takes its still-picture
    // branch.
    if (m_startSoonMovie->isValid()) {
        m_labelStartSoon = m_startSoonRing = new CYnStartSoonLabel(m_startSoonMovie);
    } else {
        m_labelStartSoon = new QLabel;
        m_labelStartSoon->setPixmap(QPixmap(":/resources/images/player/startsoon.png"));  // a still picture
    }
    m_labelInterrupt =
        pictureLabel("playerBuiltin_labelInterrupt", ":/resources/images/player/pushinterrupt.png");
    m_labelDelayed =
        pictureLabel("playerBuiltin_labelDelayed", ":/resources/images/player/networkdelayed.png");
    // The pages are chosen by index elsewhere, so their order must stay: 0 not started, 1 starting
    // soon, 2 interrupted, 3 delayed.
    m_statusStack->addWidget(statusPage(m_labelNoStart, QSize(360, 150)));
    m_statusStack->addWidget(statusPage(m_labelStartSoon, QSize(144, 144)));
    m_statusStack->addWidget(statusPage(m_labelInterrupt, QSize(360, 150)));
    m_statusStack->addWidget(statusPage(m_labelDelayed, QSize(360, 150)));
    box->addWidget(m_statusStack);

    m_pushArea = new QWidget(m_inner);
    auto* pushBox = new QVBoxLayout(m_pushArea);
    pushBox->setSpacing(10);
    pushBox->setContentsMargins(0, 0, 0, 0);
    pushBox->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    pushBox->addSpacing(20);
    // Asked for once, here, so the host has to be current before the overlay is built. Without a
    // list m_buttonStartPush stays null, and each later use tests for that.
    if (IYnLivePlayerHost* host = IYnLivePlayerHost::current())
        m_buttonStartPush.reset(host->createStartList(m_pushArea));
    if (m_buttonStartPush) {
        QWidget* list = m_buttonStartPush->widget();
        list->setObjectName("playerControl_buttonStartPush");
        list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        pushBox->addWidget(list, 0, Qt::AlignHCenter);
    } else {
        IYnLivePlayerHost::logMissing("screen-share start list");
    }
    m_buttonStopPush = flatButton(m_pushArea, "playerControl_buttonStopPush");
    m_buttonStopPush->setFixedSize(160, 48);
    m_buttonStopPush->setText(tr("stop sharing"));
    pushBox->addWidget(m_buttonStopPush, 0, Qt::AlignHCenter);
    m_buttonCancelFull = new CYnPushButton(m_pushArea);
    m_buttonCancelFull->setObjectName("playerControl_buttonCancelFull");
    m_buttonCancelFull->setFixedSize(160, 48);
    m_buttonCancelFull->setFlat(true);
    m_buttonCancelFull->setFocusPolicy(Qt::NoFocus);
    m_buttonCancelFull->setContextMenuPolicy(Qt::NoContextMenu);
    m_buttonCancelFull->setText(QString::fromUtf8("取消全屏分享"));
    pushBox->addWidget(m_buttonCancelFull, 0, Qt::AlignHCenter);
    pushBox->addSpacerItem(new QSpacerItem(20, 30, QSizePolicy::Fixed, QSizePolicy::Fixed));
    m_labelTimeTip = new QLabel(m_pushArea);
    m_labelTimeTip->setObjectName("playerControl_labelTimeTip");
    m_labelTimeTip->setAlignment(Qt::AlignCenter);
    pushBox->addWidget(m_labelTimeTip);
    box->addWidget(m_pushArea);

    box->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_shareSwitchRow = new QWidget(m_inner);
    auto* switchBox = new QHBoxLayout(m_shareSwitchRow);
    switchBox->setSpacing(0);
    switchBox->setContentsMargins(0, 0, 10, 10);
    switchBox->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_buttonShareSwith = flatButton(m_shareSwitchRow, "playerControl_buttonShareSwith");
    m_buttonShareSwith->setCheckable(true);
    switchBox->addWidget(m_buttonShareSwith);
    box->addWidget(m_shareSwitchRow);
    box->addSpacing(20);

    // The frame and the big button are children of the overlay itself and in no layout, so that
    // they can lie over everything in m_inner; resizeEvent places them. The frame lets the mouse
    // through to the controls below.
    m_widgetBigPlay = new CYnFrame(this);
    m_widgetBigPlay->setObjectName("playerControl_widgetBigPlay");
    m_widgetBigPlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_buttonBigPlay = new CYnPushButton(this);
    m_buttonBigPlay->setObjectName("playerControl_buttonBigPlay");
    m_buttonBigPlay->setFixedSize(108, 108);
    m_buttonBigPlay->setFocusPolicy(Qt::NoFocus);
    m_buttonBigPlay->setCursor(Qt::PointingHandCursor);

    // Kept out of the layouts, because slideTool animates the bar's position and a layout would
    // set it back.
    m_widgetTool = new QWidget(m_inner);
    m_widgetTool->setObjectName("playerControl_widgetTool");
    m_widgetTool->setAttribute(Qt::WA_StyledBackground);
    auto* toolBox = new QHBoxLayout(m_widgetTool);
    toolBox->setSpacing(20);
    toolBox->setContentsMargins(20, 0, 20, 0);
    m_buttonStartOrPause = new QCheckBox(m_widgetTool);
    m_buttonStartOrPause->setObjectName("playerControl_buttonStartOrPause");
    m_buttonStartOrPause->setFocusPolicy(Qt::NoFocus);
    toolBox->addWidget(m_buttonStartOrPause);
    m_labelLiveTip = new QLabel("Live", m_widgetTool);
    m_labelLiveTip->setObjectName("playerControl_labelLiveTip");
    toolBox->addWidget(m_labelLiveTip);
    toolBox->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_buttonXWindow = flatButton(m_widgetTool, "playerControl_buttonXWindow");
    m_buttonXWindow->setToolTip(QString::fromUtf8("窗口播放"));
    m_buttonXWindowRestore = flatButton(m_widgetTool, "playerControl_buttonXWindowRestore");
    m_buttonXWindowRestore->setToolTip(QString::fromUtf8("还原"));
    m_buttonFullScreen = flatButton(m_widgetTool, "playerControl_buttonFullScreen");
    m_buttonFullScreen->setToolTip(tr("full screen play"));
    m_buttonFullScreenRestore = flatButton(m_widgetTool, "playerControl_buttonFullScreenRestore");
    m_buttonFullScreenRestore->setToolTip(tr("restore full screen"));
    for (QPushButton* b :
         {m_buttonXWindow, m_buttonXWindowRestore, m_buttonFullScreen, m_buttonFullScreenRestore}) {
        b->setFixedSize(16, 16);
        toolBox->addWidget(b);
    }
    m_toolAnimation = new QPropertyAnimation(m_widgetTool, "pos", this);
    m_toolAnimation->setDuration(200);
    m_toolAnimation->setEasingCurve(QEasingCurve::InQuart);
}

void CYnLiveFormPlayerControlEx::connectActions()
{
    connect(m_buttonCamera, &QPushButton::clicked, this, [this] {  // 1
        if (m_floatPlayer) m_floatPlayer->showWindow();
    });
    if (m_buttonStartPush)  // 2
        m_buttonStartPush->setStartReceiver([this](bool full, int w, int h) { startSharing(full, w, h); });
    connect(m_buttonStopPush, &QPushButton::clicked, this, [this] { stopSharing(); });           // 3
    connect(m_buttonCancelFull, &QPushButton::clicked, this, [this] { leaveFullSelection(); });  // 4
    // clicked comes from a click, not from setChecked(), so showVideo and showPushing can set the
    // button themselves without calling back in here.
    connect(m_buttonShareSwith, &QPushButton::clicked, this, [this](bool checked) {              // 5
        if (checked)
            showVideo();
        else
            showPushing(true);
        m_buttonShareSwith->setToolTip(checked ? QString::fromUtf8("切换控制") : tr("switch screen"));
    });
    connect(m_buttonXWindow, &QPushButton::clicked, this, [this] { openDetached(true); });  // 6
    connect(m_buttonXWindowRestore, &QPushButton::clicked, this, [this] {                   // 7
        if (CYnLiveFormOutlayPlayer* d = inWindowOverlay()->m_detachedPlayer) d->close();
    });
    connect(m_buttonFullScreen, &QPushButton::clicked, this, [this] {  // 8
        if (CYnLiveFormOutlayPlayer* d = inWindowOverlay()->m_detachedPlayer)
            d->setFullScreen(true);
        else
            openDetached(false);
    });
    connect(m_buttonFullScreenRestore, &QPushButton::clicked, this, [this] {  // 9
        if (CYnLiveFormOutlayPlayer* d = inWindowOverlay()->m_detachedPlayer) d->setFullScreen(false);
    });
    // Checked means paused. Only the sound is switched here; the picture gets the paused look over
    // it. stateChanged also fires for setChecked(), which is why other places block the signals
    // around that call.
    connect(m_buttonStartOrPause, &QCheckBox::stateChanged, this, [this](int state) {  // 10
        if (IYnLiveHandle* h = handle()) h->setAudioEnabled(state != Qt::Checked);
        setPausedLook(state == Qt::Checked);
    });
    connect(m_buttonBigPlay, &QPushButton::clicked, this, [this] {  // 11
        if (IYnLiveHandle* h = handle()) h->setAudioEnabled(true);
        setPausedLook(false);
        const QSignalBlocker quiet(m_buttonStartOrPause);  // the sound is on already
        // If the box stayed checked, the next click on it would switch the sound on again instead
        // of pausing.
        m_buttonStartOrPause->setChecked(false);
    });
    connect(m_widgetBigPlay, &CYnFrame::signalShow, this, [this] { setPausedLook(true); });   // 12
    connect(m_widgetBigPlay, &CYnFrame::signalHide, this, [this] { setPausedLook(false); });  // 13
}

void CYnLiveFormPlayerControlEx::connectFloat()
{
    CYnLiveFormFloatPlayer* f = m_floatPlayer;
    connect(f->closeButton(), &QPushButton::clicked, this, [this] {  // 14
        if (m_floatPlayer) m_floatPlayer->hide();
    });
    // Closed while it is still wanted, the floating window leaves the camera button as the way
    // back. When setFloatWanted(false) hides it, m_floatWanted is already false and the row stays
    // away.
    connect(f, &CYnLiveFormFloatPlayer::signalHide, this,
            [this] { m_cameraRow->setVisible(m_floatWanted); });                             // 15
    connect(f, &CYnLiveFormFloatPlayer::signalShow, this, [this] { m_cameraRow->hide(); });  // 16
    connect(f->switchButton(), &QPushButton::clicked, this, [this] { swapStreams(); });      // 17
}

// Null when there is no host or the host has no handle. The gap is logged, and the callers go on
// without the handle.
IYnLiveHandle* CYnLiveFormPlayerControlEx::handle() const
{
    IYnLivePlayerHost* host = IYnLivePlayerHost::current();
    IYnLiveHandle* h = host ? host->liveHandle() : nullptr;
    if (!h) IYnLivePlayerHost::logMissing("live presenter");
    return h;
}

// Null without a detached window, which is where the forwarding ends: openDetached records the
// window on the in-window overlay, so the detached one has nobody to pass a call on to.
CYnLiveFormPlayerControlEx* CYnLiveFormPlayerControlEx::detachedOverlay() const
{
    return m_detachedPlayer ? m_detachedPlayer->player()->control() : nullptr;
}

bool CYnLiveFormPlayerControlEx::startSoonPlaying() const
{
    // False also while the ring is paused because it is hidden or covered; the label's playing
    // property tells what was asked for.
    return m_startSoonMovie->state() == QMovie::Running;
}

void CYnLiveFormPlayerControlEx::turnStartSoon(bool on)
{
    if (m_startSoonRing)
        m_startSoonRing->setTurning(on);
    else
        m_startSoonMovie->stop();  // a still picture
    m_labelStartSoon->setProperty("playing", on);
}

// ---------------------------------------------------------------------------
// States

void CYnLiveFormPlayerControlEx::resetControl()
{
    // Puts back this overlay alone; nothing here is passed on to a detached window.
    m_cameraRow->hide();
    m_statusStack->show();
    m_statusStack->setCurrentIndex(0);
    m_pushArea->hide();
    m_buttonStopPush->hide();
    m_buttonCancelFull->hide();
    m_labelTimeTip->hide();
    if (m_buttonStartPush) m_buttonStartPush->widget()->hide();
    m_shareSwitchRow->hide();
    m_buttonShareSwith->setChecked(false);
    m_buttonShareSwith->setToolTip(tr("switch screen"));
    m_buttonXWindow->show();
    m_buttonFullScreen->show();
    m_buttonXWindowRestore->hide();
    m_buttonFullScreenRestore->hide();
    setPausedLook(false);
    m_widgetTool->hide();
    {
        // Without the block, unchecking a paused box would switch the sound on through the
        // stateChanged handler.
        const QSignalBlocker quiet(m_buttonStartOrPause);
        m_buttonStartOrPause->setChecked(false);
    }
    m_labelLiveTip->hide();
    turnStartSoon(false);
    // The usual pair again, which also undoes an earlier swap: the main area on stream 1, the
    // floating window on stream 2.
    if (m_mainPlayer) {
        m_mainPlayer->setStreamId(1);  // blanks it
        m_mainPlayer->show();          // the presenter's push controls may have hidden it
    }
    if (m_floatPlayer) {
        m_floatPlayer->hide();
        m_floatPlayer->playerWidget()->setStreamId(2);
    }
    m_pushMode = m_floatWanted = m_cameraMain = m_screenLive = m_cameraLive = false;
}

void CYnLiveFormPlayerControlEx::resetRoom()
{
    // The sizes are the room's: the next room reports its own at its opening.
    if (m_buttonStartPush) m_buttonStartPush->clearItems();
    // The pointer is cleared before the window is closed, so that detachedOverlay() already gives
    // null and no call is passed to a window on its way out. The floating window is released from
    // it as well.
    if (m_detachedPlayer) {
        CYnLiveFormOutlayPlayer* detached = m_detachedPlayer.data();
        m_detachedPlayer = nullptr;
        detached->closeWithoutReturn();
        if (m_floatPlayer) m_floatPlayer->setOwner(nullptr);
    }
}

void CYnLiveFormPlayerControlEx::setPushMode(bool push)
{
    // Set first, because showPushStart reads it.
    m_pushMode = push;
    if (push) {
        m_statusStack->hide();
        m_pushArea->show();
        showPushStart();
    } else {
        m_statusStack->show();
        m_pushArea->hide();
        m_shareSwitchRow->hide();
    }
    if (m_floatPlayer) m_floatPlayer->setSwitchVisible(!push);
    // showPushStart has already reached the detached overlay, but only this call sets that
    // overlay's own m_pushMode.
    if (auto* d = detachedOverlay()) d->setPushMode(push);
}

void CYnLiveFormPlayerControlEx::setCameraMain(bool on)
{
    // Remembered for onStreamStatus, which leaves the camera in the main area when this is set and
    // the camera alone is live.
    m_cameraMain = on;
    // Stream 2 is the camera and stream 1 the screen: on gives main 2 and floating 1, off the
    // reverse.
    if (m_mainPlayer) m_mainPlayer->setStreamId(on ? 2 : 1);
    if (m_floatPlayer) m_floatPlayer->playerWidget()->setStreamId(on ? 1 : 2);
    if (auto* d = detachedOverlay()) d->setCameraMain(on);
    if (!on) return;
    IYnLiveHandle* h = handle();
    // A missing handle counts like an unset second flag. The floating window goes, and its picture
    // is cleared so that an old frame cannot show when it returns.
    if (!h || !h->getSdkFlagSecond()) {
        m_buttonCamera->hide();
        if (m_floatPlayer) {
            m_floatPlayer->hide();
            m_floatPlayer->playerWidget()->clearImage();
        }
    }
    // With the first flag set no status page may lie over the main area, and the ring is stopped
    // rather than left wanted on a hidden page.
    if (h && h->getSdkFlagFirst()) {
        turnStartSoon(false);
        m_statusStack->hide();
        m_labelStartSoon->hide();
    }
}

void CYnLiveFormPlayerControlEx::setFloatWanted(bool on)
{
    m_floatWanted = on;
    m_cameraRow->hide();
    if (m_floatPlayer) {
        if (on)
            m_floatPlayer->showWindow();
        else
            m_floatPlayer->hide();
    }
    syncSwitchButton();
}

void CYnLiveFormPlayerControlEx::syncSwitchButton()
{
    // The swap is offered only with both streams live and outside push mode; with the camera alone
    // live there is nothing to swap with.
    if (m_floatPlayer) m_floatPlayer->setSwitchVisible(!m_pushMode && m_cameraLive && m_screenLive);
}

void CYnLiveFormPlayerControlEx::swapStreams()
{
    if (!m_mainPlayer || !m_floatPlayer) return;
    CYnPlayerWidget* other = m_floatPlayer->playerWidget();
    // Held back because the next line overwrites it: main 1 and floating 2 become main 2 and
    // floating 1.
    const int mainId = m_mainPlayer->streamId();
    m_mainPlayer->setStreamId(other->streamId());
    other->setStreamId(mainId);
    // The floating window is shared with a detached window, whose main area
    // takes the other stream as well.
    if (CYnLiveFormPlayerControlEx* d = detachedOverlay())
        if (d->m_mainPlayer) d->m_mainPlayer->setStreamId(m_mainPlayer->streamId());
}

void CYnLiveFormPlayerControlEx::onStreamStatus(int type, int status)
{
    // Types and stream ids are crossed: type 1 reports the camera, which is stream 2, and type 2
    // the screen, which is stream 1. Only status 4 counts as live. Without a main player the usual
    // stream 1 is assumed.
    const int mainStream = m_mainPlayer ? m_mainPlayer->streamId() : 1;
    if (type == 1) {
        m_cameraLive = status == 4;
    } else if (type == 2) {
        m_screenLive = status == 4;
    } else {
        return;
    }
    // The detached overlay hears the states only through the page step;
    // the two liveness flags it needs for the shared floating window's swap
    // button are kept in step on every state.
    if (CYnLiveFormPlayerControlEx* d = detachedOverlay()) {
        d->m_cameraLive = m_cameraLive;
        d->m_screenLive = m_screenLive;
    }
    // The camera changed while the main area does not show it: only the floating window follows,
    // and the status pages stay as they are.
    if (type == 1 && mainStream != 2) {
        setFloatWanted(m_cameraLive);
        return;
    }
    if (type == 2 && mainStream == 1) {
        pageStep(type, status);
        return;
    }
    // The main area shows the other stream than the one that normally leads
    // there: the floating window (shown exactly while it is wanted) and the
    // swap follow both streams' liveness.
    if (m_cameraLive && m_screenLive) {
        setFloatWanted(true);
    } else if (m_cameraLive) {
        if (m_cameraMain) {
            setFloatWanted(false);
        } else {
            // The screen ended after a swap. Main 2 and floating 1 are swapped back to 1 and 2, so
            // that pageStep puts its status page where the screen was and the camera runs on in
            // the floating window. click() works on a hidden button too.
            if (m_floatPlayer) m_floatPlayer->switchButton()->click();
            setFloatWanted(true);
        }
    } else if (m_screenLive) {
        // Only the screen is left while the main area shows the camera, so the swap brings the
        // screen there and the floating window is no longer wanted.
        if (m_floatPlayer) m_floatPlayer->switchButton()->click();
        setFloatWanted(false);
        return;
    } else {
        setFloatWanted(false);
    }
    pageStep(type, status);
}

void CYnLiveFormPlayerControlEx::pageStep(int type, int status)
{
    syncSwitchButton();
    turnStartSoon(false);
    switch (status) {
        case 0:
        case 2:
            // In push mode the sharing controls stay whatever these states say, and the return
            // also skips the forwarding at the end.
            if (m_pushMode) return;
            if (m_mainPlayer) m_mainPlayer->clearImage();
            m_statusStack->show();
            m_statusStack->setCurrentIndex(0);
            m_widgetTool->hide();
            break;
        case 1:
            if (m_pushMode) return;
            m_statusStack->show();
            m_labelStartSoon->show();
            // The page may not be the current one yet. The ring then starts paused, and its
            // showEvent lets it go on once the page comes up.
            turnStartSoon(true);
            m_statusStack->setCurrentIndex(1);
            m_widgetTool->hide();
            break;
        case 3:
            if (m_pushMode) return;
            if (m_mainPlayer) m_mainPlayer->clearImage();
            m_statusStack->show();
            // Page numbers are not status numbers: status 3 has page 2.
            m_statusStack->setCurrentIndex(2);
            m_widgetTool->hide();
            break;
        case 4:
            m_statusStack->hide();
            m_labelStartSoon->hide();
            if (m_pushMode)
                showPushing(true);
            else
                showVideo();
            break;
        default:
            break;
    }
    // The detached overlay decides afresh from its own main stream, which a swap made in
    // onStreamStatus has already changed by now.
    if (auto* d = detachedOverlay()) d->onStreamStatus(type, status);
}

void CYnLiveFormPlayerControlEx::showVideo()
{
    if (m_pushMode) {
        m_shareSwitchRow->show();
        m_buttonShareSwith->setChecked(true);
        m_buttonShareSwith->setToolTip(QString::fromUtf8("切换控制"));
    }
    if (m_mainPlayer) m_mainPlayer->show();
    m_statusStack->hide();
    m_pushArea->hide();
    m_widgetTool->show();
    // In push mode the Live text takes the place of the pause box, so the two are not shown
    // together.
    m_buttonStartOrPause->setVisible(!m_pushMode);
    m_labelLiveTip->setVisible(m_pushMode);
    if (auto* d = detachedOverlay()) d->showVideo();
}

void CYnLiveFormPlayerControlEx::showPushing(bool hideMain)
{
    // hideMain counts only in push mode. True hides the main picture and offers the switch button
    // to reach it; false leaves the picture visible, and then there is nothing to switch to.
    if (m_pushMode) {
        m_buttonShareSwith->setChecked(false);
        if (m_mainPlayer) m_mainPlayer->setVisible(!hideMain);
        m_shareSwitchRow->setVisible(hideMain);
    }
    m_statusStack->hide();
    m_pushArea->show();
    if (m_buttonStartPush) m_buttonStartPush->widget()->hide();
    m_buttonStopPush->show();
    m_widgetTool->hide();
    if (auto* d = detachedOverlay()) d->showPushing(hideMain);
}

void CYnLiveFormPlayerControlEx::showPushStart()
{
    if (m_pushMode) {
        m_shareSwitchRow->hide();
        m_buttonShareSwith->setChecked(false);
    }
    m_statusStack->hide();
    m_pushArea->show();
    if (m_buttonStartPush) m_buttonStartPush->widget()->show();
    m_buttonStopPush->hide();
    m_buttonCancelFull->hide();
    m_widgetTool->hide();
    if (auto* d = detachedOverlay()) d->showPushStart();
}

void CYnLiveFormPlayerControlEx::resetPushStart()
{
    CYnLiveFormPlayerControlEx* d = detachedOverlay();
    // showPushStart forwards itself; the detached overlay then also resets.
    showPushStart();
    if (d) d->resetPushStart();
}

void CYnLiveFormPlayerControlEx::setPausedLook(bool on)
{
    if (on) {
        m_widgetBigPlay->show();
        m_buttonBigPlay->show();
        // raise() reorders siblings only: the button goes above the frame, the tool bar above its
        // neighbours inside m_inner. The bar can still be clicked because the frame lets the mouse
        // through.
        m_buttonBigPlay->raise();
        m_widgetTool->raise();
    } else {
        m_widgetBigPlay->hide();
        m_buttonBigPlay->hide();
    }
}

// ---------------------------------------------------------------------------
// Sharing the screen

void CYnLiveFormPlayerControlEx::startSharing(bool isFullScreen, int width, int height)
{
    // Gives the chosen size to the area selector and finishes the selection there; the live handle
    // is not called from here.
    IYnLivePlayerHost* host = IYnLivePlayerHost::current();
    if (!host) {
        IYnLivePlayerHost::logMissing("screen-area selector");
        return;
    }
    IYnShareArea* area = host->shareArea();
    if (!area) {
        host->showShareArea();  // the user picks the area there first
        return;
    }
    if (isFullScreen) {
        area->setFullScreen(true);
        m_buttonCancelFull->show();
    } else if (width != 0 && height != 0) {
        // The area is asked for 16 more each way, so an item of 1280 by 720 asks for 1296 by 736.
        // A zero width or height leaves the area's size alone.
        area->resizeArea(width + 16, height + 16);
    }
    area->showWindow();
    // An area that did not come up has nothing to finish. The start list comes back instead, which
    // also hides the full-screen cancel button shown above.
    if (area->isVisible())
        area->finishSelect();
    else
        showPushStart();
}

void CYnLiveFormPlayerControlEx::stopSharing()
{
    // A missing handle is logged and passed over, so the selector and the controls still go back
    // to the start.
    if (IYnLiveHandle* h = handle()) h->setScreenShare(false, 0, 0, 0, 0, true);
    IYnLivePlayerHost* host = IYnLivePlayerHost::current();
    if (IYnShareArea* area = host ? host->shareArea() : nullptr) {
        area->setSharing(false);
        area->showWindow();
    }
    resetPushStart();
}

void CYnLiveFormPlayerControlEx::onShareRefused()
{
    // Works on the in-window overlay whichever overlay is called, since calls are passed on from
    // there. The check below uses isHidden() because it reads the button's own state; isVisible()
    // would be false whenever the live window is hidden behind a detached one.
    CYnLiveFormPlayerControlEx* owner = inWindowOverlay();
    // A full-screen start leaves full screen, as its cancel button does.
    if (!owner->m_buttonCancelFull->isHidden()) owner->leaveFullSelection();
    IYnLivePlayerHost* host = IYnLivePlayerHost::current();
    if (IYnShareArea* area = host ? host->shareArea() : nullptr) area->setSharing(false);
    // Nothing is pushed: the start list again (forwarded to a detached
    // overlay), as after a stop.
    if (owner->m_pushMode) owner->resetPushStart();
}

void CYnLiveFormPlayerControlEx::leaveFullSelection()
{
    IYnLivePlayerHost* host = IYnLivePlayerHost::current();
    if (IYnShareArea* area = host ? host->shareArea() : nullptr) {
        // Full screen is left before the size is set, and the area then gets a fixed 736 by 496
        // whatever its size was before.
        area->setFullScreen(false);
        area->resizeArea(736, 496);
    }
    m_buttonCancelFull->hide();
}

void CYnLiveFormPlayerControlEx::onShareSizes(const std::shared_ptr<_YnBase>& record)
{
    // A record of another kind casts to null and is ignored, as is any record when there is no
    // start list.
    auto sizes = std::dynamic_pointer_cast<YnLiveShareSizeOpt>(record);
    if (!sizes || !m_buttonStartPush) return;
    switch (sizes->operation) {
        case YnLiveShareSizeOpt::eList:
            m_buttonStartPush->clearItems();  // the whole list replaces what is shown
            // fall through
        case YnLiveShareSizeOpt::eAdd:
            for (const auto& item : sizes->items)
                if (item) m_buttonStartPush->addItem(item->id, item->width, item->height);
            break;
        case YnLiveShareSizeOpt::eRemove:
            for (const auto& item : sizes->items)
                if (item) m_buttonStartPush->removeItem(item->id);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// The detached player

void CYnLiveFormPlayerControlEx::openDetached(bool windowMode)
{
    CYnLiveFormPlayerControlEx* owner = inWindowOverlay();
    if (owner->m_detachedPlayer) {
        // One detached window at most: a second request brings it forward.
        owner->m_detachedPlayer->showWindow();
        owner->m_detachedPlayer->raise();
        owner->m_detachedPlayer->activateWindow();
        return;
    }
    // The detached overlay shares the floating window: its reset and set-up
    // must not leave the floating window on the stream the main area shows.
    CYnLiveFormFloatPlayer* f = owner->m_floatPlayer;
    // After a swap the main area may show 2 and the floating window 1. setCameraMain(false) on the
    // new overlay then puts the floating window on 2, the stream the main area shows, so the 1
    // held here is put back at the end. 0 means there is no floating window to restore.
    const int floatStream = f ? f->playerWidget()->streamId() : 0;
    IYnLivePlayerHost* host = IYnLivePlayerHost::current();
    owner->m_detachedPlayer =
        new CYnLiveFormOutlayPlayer(host ? host->liveWindow() : nullptr, owner, windowMode);
    owner->syncDetached();
    if (f && floatStream && f->playerWidget()->streamId() != floatStream)
        f->playerWidget()->setStreamId(floatStream);
}

void CYnLiveFormPlayerControlEx::syncDetached()
{
    CYnLiveFormPlayerControlEx* d = detachedOverlay();
    if (!d) return;
    d->m_cameraLive = m_cameraLive;
    d->m_screenLive = m_screenLive;
    // The floating window goes with the player: it belongs to the detached
    // window from now on, in front of it.
    if (m_floatPlayer) m_floatPlayer->setOwner(m_detachedPlayer);
    // The order counts: setPushMode brings up the start list or a status page, and showVideo then
    // replaces it, reading the mode just set.
    d->setCameraMain(m_cameraMain);
    d->setPushMode(m_pushMode);
    d->showVideo();
    d->setFloatWanted(m_floatWanted);
    // It shows what the main area shows, also after a swap.
    if (m_mainPlayer && d->m_mainPlayer && d->m_mainPlayer->streamId() != m_mainPlayer->streamId())
        d->m_mainPlayer->setStreamId(m_mainPlayer->streamId());
    // Shown before the live window is hidden, so that the user is not left for a moment without
    // either.
    m_detachedPlayer->showWindow();
    IYnLivePlayerHost* host = IYnLivePlayerHost::current();
    if (QWidget* live = host ? host->liveWindow() : nullptr) live->hide();
}

void CYnLiveFormPlayerControlEx::onDetachedClosed()
{
    m_detachedPlayer = nullptr;
    IYnLivePlayerHost* host = IYnLivePlayerHost::current();
    QWidget* live = host ? host->liveWindow() : nullptr;
    // A window of the CYnWidgetBase kind comes back through its own showWindow(); any other widget
    // gets a plain show().
    if (auto* window = qobject_cast<CYnWidgetBase*>(live))
        window->showWindow();
    else if (live)
        live->show();
    // The player is back in the live window, and so is the floating window.
    if (m_floatPlayer) m_floatPlayer->setOwner(nullptr);
}

void CYnLiveFormPlayerControlEx::forwardGift(const std::shared_ptr<_YnBase>& record)
{
    // Without a detached window the record ends here.
    if (m_detachedPlayer) m_detachedPlayer->player()->showFireworks(record);
}

// ---------------------------------------------------------------------------
// Geometry and the sliding tool bar

void CYnLiveFormPlayerControlEx::resizeEvent(QResizeEvent* event)
{
    m_widgetBigPlay->setGeometry(rect());
    // Centres the button: in an overlay of 800 by 600 the centres are (399, 299) and (53, 53), so
    // it goes to (346, 246).
    m_buttonBigPlay->move(rect().center() - m_buttonBigPlay->rect().center());
    m_widgetTool->resize(width(), kToolHeight);
    // A resize parks the bar at the lower edge, at 599 for a height of 600; the next enterEvent
    // slides it in again.
    m_widgetTool->move(0, rect().bottom());
    QWidget::resizeEvent(event);
}

void CYnLiveFormPlayerControlEx::slideTool(bool in)
{
    // Stopped and started from where the bar is now, so that a pointer leaving halfway through
    // turns the slide round without a jump.
    m_toolAnimation->stop();
    m_toolAnimation->setStartValue(m_widgetTool->pos());
    // With a height of 600 and a bar of 34 the slide ends at 566 when coming in and at 600, just
    // out of view, when leaving.
    m_toolAnimation->setEndValue(QPoint(0, in ? height() - m_widgetTool->height() : height()));
    m_toolAnimation->start();
}

void CYnLiveFormPlayerControlEx::enterEvent(QEvent* event)
{
    // Qt does not count a move onto a child widget as leaving its parent, so the bar stays in
    // while its buttons are used.
    slideTool(true);
    QWidget::enterEvent(event);
}

void CYnLiveFormPlayerControlEx::leaveEvent(QEvent* event)
{
    slideTool(false);
    QWidget::leaveEvent(event);
}

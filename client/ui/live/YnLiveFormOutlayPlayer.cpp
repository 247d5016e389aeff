/*
 * Plays the video in a window of its own with a title bar, a maximised state and a full-screen
 * state. The layout holder builds the frame and a second player tied to the source panel, and also
 * keeps the full-screen flag and the geometry to go back to. A window that is not detached enters
 * full screen in its constructor and closes as soon as full screen ends. Closing runs through
 * closeEvent, which tells the source panel once, unless closeWithoutReturn has cut the link
 * before.
 */
#include "YnLiveFormOutlayPlayer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "YnLiveFormBuiltinPlayer.h"
#include "YnLiveFormPlayerControlEx.h"
#include "YnUiUtils.h"

namespace {

QPushButton* titleButton(QWidget* parent, const char* name, const char* tip)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolTip(QObject::tr(tip));
    return b;
}

// Can be null when there is no screen, so callers check it before use.
QScreen* primaryScreen()
{
    return QGuiApplication::primaryScreen();
}

}  // namespace

// As a child of the window, this holder is destroyed with it. Without a source the player gets
// neither a floating camera window nor a source panel.
CYnLiveFormOutlayPlayerUi::CYnLiveFormOutlayPlayerUi(CYnLiveFormOutlayPlayer* window,
                                                     CYnLiveFormPlayerControlEx* source)
    : QObject(window)
{
    window->resize(700, 520);
    auto* outer = new QVBoxLayout(window);
    outer->setSpacing(0);
    outer->setContentsMargins(16, 16, 16, 16);
    widgetMain = new QWidget(window);
    widgetMain->setObjectName("widgetMain");
    widgetMain->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(widgetMain);
    auto* mainBox = new QVBoxLayout(widgetMain);
    mainBox->setSpacing(0);
    mainBox->setContentsMargins(0, 0, 0, 0);

    titleBar = new QWidget(widgetMain);
    titleBar->setObjectName("outlay_titleBar");
    titleBar->setAttribute(Qt::WA_StyledBackground);
    titleBar->setFixedHeight(36);
    auto* titleBox = new QHBoxLayout(titleBar);
    titleBox->setSpacing(0);
    titleBox->setContentsMargins(15, 0, 0, 0);
    labelTitle = new QLabel(titleBar);
    labelTitle->setObjectName("labelTitle");
    labelTitle->setTextFormat(Qt::PlainText);
    labelNetstatus = new QLabel(titleBar);
    labelNetstatus->setObjectName("labelNetstatus");
    titleBox->addWidget(labelTitle);
    titleBox->addWidget(labelNetstatus);
    titleBox->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonMinisize = titleButton(titleBar, "buttonMinisize", "minisize");
    buttonRestore = titleButton(titleBar, "buttonRestore", "restore");
    buttonMaximize = titleButton(titleBar, "buttonMaximize", "maximize");
    buttonClose = titleButton(titleBar, "buttonClose", "close");
    for (QPushButton* b : {buttonMinisize, buttonRestore, buttonMaximize, buttonClose})
        titleBox->addWidget(b);
    mainBox->addWidget(titleBar);

    widgetBody = new QWidget(widgetMain);
    widgetBody->setObjectName("widgetBody");
    auto* bodyBox = new QVBoxLayout(widgetBody);
    bodyBox->setSpacing(0);
    bodyBox->setContentsMargins(0, 0, 0, 0);
    player = new CYnLiveFormBuiltinPlayer(widgetBody, source ? source->floatPlayer() : nullptr, source);
    bodyBox->addWidget(player);
    mainBox->addWidget(widgetBody, 1);
}

CYnLiveFormOutlayPlayer::CYnLiveFormOutlayPlayer(QWidget* source, CYnLiveFormPlayerControlEx* sourcePanel,
                                                 bool detached)
    : CYNDragWidget(nullptr, true, true), m_detached(detached), m_sourcePanel(sourcePanel)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setObjectName("outlayPlayer");
    setStyleSheet(readTextFile(":/resources/styles/formoutlayplayer.css"));
    setMinimumSize(480, 360);
    m_ui = new CYnLiveFormOutlayPlayerUi(this, sourcePanel);
    m_ui->buttonRestore->hide();

    CYnLiveFormPlayerControlEx* inner = m_ui->player->control();
    inner->buttonXWindow()->setVisible(!detached);
    inner->buttonXWindowRestore()->setVisible(detached);

    connect(m_ui->buttonClose, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui->buttonMinisize, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(m_ui->buttonMaximize, &QPushButton::clicked, this, [this] { maximize(); });
    connect(m_ui->buttonRestore, &QPushButton::clicked, this, [this] { restore(); });

    const QString title = source ? source->windowTitle() : QString();
    setWindowTitle(title);
    m_ui->labelTitle->setText(windowTitle());
    if (!detached) setFullScreen(true);
}

void CYnLiveFormOutlayPlayer::maximize()
{
    setMovable(false);
    setResizable(false);
    m_ui->savedGeometry = geometry();
    // The layout's 16 pixel margin is pushed outside the area so that the main widget fills it. An
    // available area of 1920 x 1040 at (0, 0) gives a window of 1952 x 1072 at (-16, -16).
    if (QScreen* s = primaryScreen()) setGeometry(s->availableGeometry().adjusted(-16, -16, 16, 16));
    setMaximizedButtons(2);
}

void CYnLiveFormOutlayPlayer::restore()
{
    setMovable(true);
    setResizable(true);
    if (m_ui->savedGeometry.isValid()) setGeometry(m_ui->savedGeometry);
    setMaximizedButtons(0);
}

// State 2 means maximised and shows the restore button; any other value shows the maximise button.
// mouseDoubleClickEvent reads the state back from these buttons.
void CYnLiveFormOutlayPlayer::setMaximizedButtons(int state)
{
    m_ui->buttonRestore->setVisible(state == 2);
    m_ui->buttonMaximize->setVisible(state != 2);
}

void CYnLiveFormOutlayPlayer::setFullScreen(bool on)
{
    m_ui->isFullScreen = on;
    if (on) {
        m_ui->titleBar->hide();
        setMovable(false);
        setResizable(false);
        m_ui->savedGeometry = geometry();
        // Takes the whole screen, task bar included, where maximize leaves the bar free.
        if (QScreen* s = primaryScreen()) setGeometry(s->geometry().adjusted(-16, -16, 16, 16));
    } else if (!m_detached) {
        close();
        return;
    } else {
        m_ui->titleBar->show();
        setMovable(true);
        setResizable(true);
        // Null means that neither maximize nor full screen has saved a geometry yet; the window is
        // then centred at its minimum size. With 480 x 360 and the fallback area of 1280 x 720 it
        // lands at (400, 180).
        if (m_ui->savedGeometry.isNull()) {
            const QRect area =
                primaryScreen() ? primaryScreen()->availableGeometry() : QRect(0, 0, 1280, 720);
            QRect r(QPoint(0, 0), minimumSize());
            r.moveCenter(area.center());
            m_ui->savedGeometry = r;
        }
        setGeometry(m_ui->savedGeometry);
    }
    CYnLiveFormPlayerControlEx* inner = m_ui->player->control();
    inner->buttonFullScreen()->setVisible(!on);
    inner->buttonFullScreenRestore()->setVisible(on);
}

void CYnLiveFormOutlayPlayer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        setFullScreen(false);
        // The deletion on close is deferred, so the flag that closeEvent has set can still be read
        // here.
        if (m_closing) return;  // a full-screen-only window is gone
    }
    CYNDragWidget::keyPressEvent(event);
}

void CYnLiveFormOutlayPlayer::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        CYNDragWidget::mouseDoubleClickEvent(event);
        return;
    }
    // The area reaches 16 pixels below the bar, so a near miss still counts as a title click. The
    // bar starts at y 16 and is 36 high: a double click at y 60 maximises or restores, one at y 80
    // switches full screen. With the bar hidden the area is empty, and any left double click
    // switches full screen.
    const QRect titleArea =
        m_ui->titleBar->isVisible()
            ? QRect(m_ui->titleBar->mapTo(this, QPoint(0, 0)), m_ui->titleBar->size()).adjusted(0, 0, 0, 16)
            : QRect();
    if (titleArea.contains(event->pos())) {
        if (m_ui->buttonRestore->isVisible())
            m_ui->buttonRestore->click();
        else
            m_ui->buttonMaximize->click();
    } else {
        setFullScreen(!m_ui->isFullScreen);
    }
}

// The panel pointer is cleared first, since close() runs closeEvent, which would otherwise call
// the panel.
void CYnLiveFormOutlayPlayer::closeWithoutReturn()
{
    m_sourcePanel = nullptr;
    close();
}

void CYnLiveFormOutlayPlayer::closeEvent(QCloseEvent* event)
{
    // A further close event while the deletion is pending must not report again. The panel pointer
    // is guarded and turns null once the panel is destroyed.
    if (!m_closing) {
        m_closing = true;
        if (m_sourcePanel) m_sourcePanel->onDetachedClosed();
    }
    CYNDragWidget::closeEvent(event);
}

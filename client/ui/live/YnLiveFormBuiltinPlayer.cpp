/*
 * Stacks the parts of the video area and passes the room's events on to them. The player fills the
 * layout, while the control overlay and the fireworks lie over it outside any layout, so the
 * resize handler sizes them by hand. Stream states, share sizes and gifts end up in the control
 * overlay; the fireworks are made at the first big gift and closed by a single-shot timer or a
 * reset.
 */
#include "YnLiveFormBuiltinPlayer.h"

#include <QResizeEvent>
#include <QVBoxLayout>

#include "IYnLivePlayerHost.h"
#include "YnLiveFormPlayerControlEx.h"
#include "YnLiveFormUiItem.h"
#include "YnPlayerManager.h"
#include "YnPlayerWidget.h"
#include "YnUiUtils.h"

CYnLiveFormBuiltinPlayer::CYnLiveFormBuiltinPlayer(QWidget* parent, CYnLiveFormFloatPlayer* floatPlayer,
                                                   CYnLiveFormPlayerControlEx* sourceOverlay)
    : QWidget(parent)
{
    setObjectName("playerBuiltin");
    setStyleSheet(readTextFile(":/resources/styles/formbuiltinplayer.css"));
    auto* box = new QVBoxLayout(this);
    box->setSpacing(0);
    box->setContentsMargins(0, 0, 0, 0);
    auto* main = new QWidget(this);
    main->setObjectName("playerBuiltin_widgetMain");
    main->setAttribute(Qt::WA_StyledBackground);
    box->addWidget(main);
    auto* mainBox = new QVBoxLayout(main);
    mainBox->setSpacing(0);
    mainBox->setContentsMargins(0, 0, 0, 0);
    m_player = new CYnPlayerWidget(main);
    m_player->setObjectName("playerBuiltin_player");
    mainBox->addWidget(m_player, 1);

    m_control = new CYnLiveFormPlayerControlEx(this, floatPlayer, sourceOverlay);
    m_control->setMainPlayer(m_player);
    m_fireworksTimer.setInterval(20000);
    m_fireworksTimer.setSingleShot(true);
    // Comes after the overlay and the timer are set up because it uses both; no fireworks exist
    // yet, so that part of the reset does nothing.
    resetPlayer();

    // Only the live window's own player listens to the room's stream states;
    // a detached window's overlay is told by that one, after its page step,
    // so a state is never handled twice on the shared floating window.
    if (!sourceOverlay) {
        CYnPlayerManager* manager = CYnPlayerManager::instance();
        // The first argument tells the overlay which stream changed: 2 for the screen, 1 for the
        // camera. With the overlay as context object, the connection ends when the overlay is
        // destroyed.
        connect(manager, &CYnPlayerManager::signalScreenStatus, m_control,
                [this](int status) { m_control->onStreamStatus(2, status); });
        connect(manager, &CYnPlayerManager::signalCameraStatus, m_control,
                [this](int status) { m_control->onStreamStatus(1, status); });
    }
    connect(&m_fireworksTimer, &QTimer::timeout, this, &CYnLiveFormBuiltinPlayer::stopFireworks);
}

void CYnLiveFormBuiltinPlayer::resetPlayer()
{
    m_control->resetControl();
    stopFireworks();
}

void CYnLiveFormBuiltinPlayer::resetRoom()
{
    m_control->resetRoom();
    resetPlayer();
}

void CYnLiveFormBuiltinPlayer::stopFireworks()
{
    m_fireworksTimer.stop();
    // The pointer is a QPointer: if closing destroys the overlay it turns null and the next big
    // gift makes a new one, otherwise the same overlay is shown again.
    if (m_fireworks) m_fireworks->close();
}

void CYnLiveFormBuiltinPlayer::setCameraMain(bool on)
{
    m_control->setCameraMain(on);
}

void CYnLiveFormBuiltinPlayer::setPlayState(bool active, bool isSelf)
{
    if (active)
        m_control->setPushMode(isSelf);
    else
        resetPlayer();
}

void CYnLiveFormBuiltinPlayer::onShareSizes(const std::shared_ptr<_YnBase>& record)
{
    m_control->onShareSizes(record);
}

void CYnLiveFormBuiltinPlayer::showFireworks(const std::shared_ptr<_YnBase>& record)
{
    if (!m_fireworks) {
        IYnLivePlayerHost* host = IYnLivePlayerHost::current();
        // Without a host, or when it makes none, the pointer stays null, the gift is still
        // forwarded below, and the next one asks again.
        m_fireworks = host ? host->createFireworks(this) : nullptr;
        if (!m_fireworks) IYnLivePlayerHost::logMissing("fireworks overlay");
    }
    if (m_fireworks) {
        m_fireworks->setFixedSize(size());
        m_fireworks->move(0, 0);
        m_fireworks->showWindow();
        m_fireworks->raise();
        m_fireworks->onItemEvent(record);
    }
    // A second gift restarts the countdown: gifts at 0 s and 15 s keep the fireworks up until 35
    // s.
    m_fireworksTimer.start();  // closes 20 s after the last big gift
    m_control->forwardGift(record);
}

void CYnLiveFormBuiltinPlayer::resizeEvent(QResizeEvent* event)
{
    m_control->setGeometry(rect());
    if (m_fireworks) {
        m_fireworks->setFixedSize(event->size());
        m_fireworks->move(0, 0);
    }
    QWidget::resizeEvent(event);
}

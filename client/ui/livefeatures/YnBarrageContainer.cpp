#include "YnBarrageContainer.h"

#include <QEasingCurve>
#include <QPropertyAnimation>
#include <QTimer>

#include "YnBarrageWidget.h"
#include "YnLiveApiRecords.h"
#include "YnUiUtils.h"
#include "YnWidgetBase.h"

CYnBarrageContainer::CYnBarrageContainer(QWidget* parent, CYnLiveForm* liveForm)
    : CYnLiveFormUiItem(liveForm, parent)
{
    setObjectName(QStringLiteral("CYnBarrageContainer"));
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/live/barrage.css")));
    setFixedSize(kWidth, kHeight);
    auto* outer = new QVBoxLayoutE(this);
    outer->setSpacing(0);
    auto* inner = new QWidget(this);
    inner->setObjectName(QStringLiteral("BarrageContainerInner"));
    outer->addWidget(inner);
    auto* innerBox = new QVBoxLayoutE(inner);
    innerBox->addStretch();

    // The banner lives outside the layouts: the animation moves it freely.
    m_banner = new CYnBarrageWidget(this);
    m_banner->setFixedSize(kWidth, kHeight);
    m_banner->hide();

    m_slideAnimation = new QPropertyAnimation(m_banner, "geometry", this);
    m_slideAnimation->setDuration(kSlideMs);
    m_slideAnimation->setEasingCurve(QEasingCurve::InOutBack);

    m_hideTimer = new QTimer(this);
    // Ten seconds after the last announcement, not up to half a second off.
    m_hideTimer->setTimerType(Qt::PreciseTimer);
    connect(m_hideTimer, &QTimer::timeout, this, &CYnBarrageContainer::onHideTimer);

    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

void CYnBarrageContainer::onItemEvent(const std::shared_ptr<_YnBase>& record)
{
    if (!std::dynamic_pointer_cast<YNTeasureMsg>(record)) return;
    m_banner->showTreasure(record);
    // The banner's button must be clickable while it is up.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    const QRect own = rect();
    // Starts with only the banner's last pixel row inside the container.
    m_slideAnimation->stop();
    m_slideAnimation->setStartValue(own.translated(0, -own.bottom()));
    m_slideAnimation->setEndValue(own);
    m_slideAnimation->start();
    m_hideTimer->start(kShowMs);
}

void CYnBarrageContainer::onHideTimer()
{
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    m_hideTimer->stop();
    m_banner->hide();
}

/*
 * Builds the treasure banner with its button and turns a click into entering the announced room.
 * showTreasure takes a record, fills in the teacher's name and keeps the record; goToRoom, wired
 * to the button, reads the course id from it and hides the banner. Until a treasure record has
 * arrived, goToRoom does nothing.
 */
#include "YnBarrageWidget.h"

#include <QLabel>

#include "YnHandles.h"
#include "YnLabel.h"
#include "YnLiveApiRecords.h"
#include "YnLiveChatEnv.h"
#include "YnUiUtils.h"
#include "YnWidgetBase.h"

CYnTreasureButton::CYnTreasureButton(QWidget* parent) : QPushButton(parent)
{
    auto* outer = new QVBoxLayoutE(this);
    auto* inner = new QWidget(this);
    // The inner widget covers the button, so it and the parts in it let the mouse through: hover
    // and clicks then reach the button itself.
    inner->setAttribute(Qt::WA_TransparentForMouseEvents);
    outer->addWidget(inner);
    auto* row = new QHBoxLayoutE(inner);
    row->setContentsMargins(5, 5, 5, 5);
    m_light = new QWidget(inner);
    m_light->setObjectName(QStringLiteral("TreasureButtonTreasureLightting"));
    m_light->setAttribute(Qt::WA_StyledBackground, true);
    m_light->setFixedSize(30, 30);
    row->addWidget(m_light);
    row->addSpacing(8);
    m_text = new CYnStaticTextLabel(tr("去挖宝"), inner);
    m_text->setObjectName(QStringLiteral("TreasureButtonGotoTreasureText"));
    m_text->setFixedWidth(56);
    row->addWidget(m_text);
    row->addSpacing(5);
    m_direction = new QWidget(inner);
    m_direction->setObjectName(QStringLiteral("TreasureButtonDirection"));
    m_direction->setAttribute(Qt::WA_StyledBackground, true);
    m_direction->setFixedSize(24, 8);
    row->addWidget(m_direction);
}

CYnBarrageWidget::CYnBarrageWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CYnBarrageWidget"));
    // The look comes by object name from the barrage layer's sheet; the
    // banner carries the same sheet so that it looks right on its own too.
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/formlivebarrage.css")));
    auto* outer = new QVBoxLayoutE(this);
    m_main = new QWidget(this);
    m_main->setObjectName(QStringLiteral("BarrageWidgetMainWidget"));
    m_main->setAttribute(Qt::WA_StyledBackground, true);
    outer->addWidget(m_main);
    auto* mainLayout = new QVBoxLayout(m_main);
    mainLayout->setContentsMargins(8, 8, 8, 8);
    auto* inner = new QWidget(m_main);
    mainLayout->addWidget(inner);
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    // This stretch and the one after the tips share the spare width, which centres the texts in
    // the space left of the button.
    row->addStretch();
    // The banner is repainted every frame while it slides: its texts keep
    // their laid-out lines.
    m_name = new CYnStaticTextLabel(tr("老师"), inner);
    m_name->setObjectName(QStringLiteral("TreasureName"));
    m_name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_name);
    m_tips = new CYnStaticTextLabel(tr("在直播间埋了大量宝藏"), inner);
    m_tips->setObjectName(QStringLiteral("TreasureTips"));
    m_tips->setFixedWidth(140);
    row->addWidget(m_tips);
    row->addStretch();
    m_button = new CYnTreasureButton(inner);
    m_button->setObjectName(QStringLiteral("MainGotoTreasure"));
    // The button's fixed parts take 5+30+8+56+5+24+5 = 133 of these 140 px; widen one by more than
    // 7 and this must grow too.
    m_button->setFixedSize(140, 46);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_button, 0, Qt::AlignRight | Qt::AlignVCenter);
    connect(m_button, &QPushButton::clicked, this, &CYnBarrageWidget::goToRoom);
    // An explicit hide keeps the banner down when its parent is shown; showTreasure brings it up.
    hide();
}

void CYnBarrageWidget::showTreasure(const std::shared_ptr<_YnBase>& record)
{
    auto treasure = std::dynamic_pointer_cast<YNTeasureMsg>(record);
    // A null record or one of another type leaves the banner and the kept record as they are.
    if (!treasure) return;
    m_name->setText(QString::fromStdWString(treasure->teacherName));
    m_treasure = treasure;
    show();
}

void CYnBarrageWidget::goToRoom()
{
    if (!m_treasure) return;
    if (IYnMainHandle* main = liveChatEnv().mainHandle()) main->enterLive(m_treasure->courseId);
    // The record outlives the click, so treasure() still returns it while the banner is hidden.
    hide();
}

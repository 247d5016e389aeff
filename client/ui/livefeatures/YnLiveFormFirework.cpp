/*
 * Builds a popup panel that offers two fireworks for points and hands the chosen one to the live
 * handle. Both buttons start disabled, and initScore enables those that the score covers and the
 * room allows. It reads the allowances at that moment, so setFireworkAllowed has to come first. A
 * score below the small price shows a link to the user's page instead. The gift bar,
 * CYnLiveFormRewards, takes the service's answer and dismisses the panel after a successful gift.
 */
#include "YnLiveFormFirework.h"

#include <YnLog.h>

#include <QMouseEvent>

#include "YnHandles.h"
#include "YnLabel.h"
#include "YnUiUtils.h"
#include "YnWidgetBase.h"
#include "YnWindowPlacement.h"

namespace {
const char* const kLogFile = "ui\\livefeatures\\YnLiveFormFirework";

// The frame round the body, and the room left below it.
constexpr int kFrameLeft = 7, kFrameTop = 6, kFrameRight = 7, kFrameBottom = 20;
constexpr int kBelowFrame = 3;

// Stacks title, picture, price and button in one centred column. The caller creates the button and
// keeps its pointer; here it is only moved to the column's widget.
QWidget* column(QWidget* parent, const QString& title, const QString& picture, const QString& cost,
                CYnPushButton* button)
{
    auto* w = new QWidget(parent);
    auto* box = new QVBoxLayoutE(w);
    box->setSpacing(10);
    auto* text = new CYnLabel(w);
    text->setText(title);
    text->setObjectName(QStringLiteral("FireworkLabelFireText"));
    auto* image = new CYnLabel(w);
    image->setObjectName(picture);
    image->setFixedSize(32, 32);
    auto* price = new CYnLabel(w);
    price->setText(cost);
    // The same object name as the score label at the bottom, so one style rule covers both.
    price->setObjectName(QStringLiteral("FireworkLabelScore"));
    button->setParent(w);
    button->setObjectName(QStringLiteral("FireworkRewardButton"));
    button->setFixedSize(80, 30);
    // The casts give the braced list a single element type, without which the loop could not
    // deduce it.
    for (QWidget* item : {static_cast<QWidget*>(text), static_cast<QWidget*>(image),
                          static_cast<QWidget*>(price), static_cast<QWidget*>(button)})
        box->addWidget(item, 0, Qt::AlignHCenter);
    return w;
}
}  // namespace

CYnLiveFormFirework::CYnLiveFormFirework(QWidget* parent) : CYnLiveRewardBase(parent)
{
    setObjectName(QStringLiteral("CYnLiveFormFirework"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/live/formRewards.css")));
    setBackgroundImage(QPixmap(QStringLiteral(":/resources/images/shadow.png")), QMargins(0, 0, 0, 0));
    // The frame picture round the body is the panel's shadow: without a
    // compositor it is cut away as any window's shadow is, and the body
    // keeps a one-pixel edge.
    ynSetShadowMargins(this, QMargins(kFrameLeft, kFrameTop, kFrameRight, kFrameBottom + kBelowFrame));
    // The margins leave the body 334 - 7 - 7 = 320 wide and 277 - 6 - 20 - 3 = 248 high; change
    // the size and the frame constants together.
    setFixedSize(334, 277);

    auto* outer = new QVBoxLayoutE(this);
    outer->setContentsMargins(0, 0, 0, kBelowFrame);
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("FireworkFrame"));
    // Lets a plain widget draw the background the style sheet gives it by object name.
    frame->setAttribute(Qt::WA_StyledBackground, true);
    outer->addWidget(frame);
    auto* frameBox = new QVBoxLayoutE(frame);
    frameBox->setContentsMargins(kFrameLeft, kFrameTop, kFrameRight, kFrameBottom);
    auto* main = new QWidget(frame);
    main->setObjectName(QStringLiteral("FireworkWidMain"));
    main->setAttribute(Qt::WA_StyledBackground, true);
    main->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    frameBox->addWidget(main);
    auto* box = new QVBoxLayoutE(main);

    auto* title = new QWidget(main);
    title->setObjectName(QStringLiteral("FireworkWidTitle"));
    title->setAttribute(Qt::WA_StyledBackground, true);
    title->setFixedHeight(40);
    auto* titleRow = new QHBoxLayoutE(title);
    titleRow->setContentsMargins(10, 0, 0, 0);
    auto* titleLabel = new CYnLabel(title);
    titleLabel->setText(tr("烟花"));
    titleLabel->setObjectName(QStringLiteral("FireworkLabelTitle"));
    titleRow->addWidget(titleLabel);
    titleRow->addStretch();
    box->addWidget(title);
    box->addStretch();

    auto* choices = new QWidget(main);
    auto* choiceRow = new QHBoxLayoutE(choices);
    m_small = new CYnPushButton(choices);
    m_small->setText(tr("赠送"));
    m_big = new CYnPushButton(choices);
    m_big->setText(tr("赠送"));
    choiceRow->addWidget(column(choices, tr("小烟花"), QStringLiteral("FireworkLabelBitmapSmall"),
                                tr("%1积分").arg(kSmallCost), m_small));
    choiceRow->addWidget(column(choices, tr("大烟花"), QStringLiteral("FireworkLabelBitmapBig"),
                                tr("%1积分").arg(kBigCost), m_big));
    box->addWidget(choices);
    box->addStretch();

    auto* bottom = new QWidget(main);
    auto* bottomRow = new QHBoxLayoutE(bottom);
    bottomRow->setContentsMargins(20, 0, 20, 0);
    m_noScore = new CYnLabel(bottom);
    m_noScore->setText(tr("积分不足，点击赚积分！"));
    m_noScore->setObjectName(QStringLiteral("FireworkLabelNoScore"));
    m_noScore->setCursor(Qt::PointingHandCursor);
    m_noScore->hide();
    bottomRow->addWidget(m_noScore);
    bottomRow->addStretch();
    auto* scoreTitle = new CYnLabel(bottom);
    scoreTitle->setText(tr("可用积分："));
    scoreTitle->setObjectName(QStringLiteral("FireworkLabelScoreTitle"));
    bottomRow->addWidget(scoreTitle);
    m_score = new CYnLabel(bottom);
    m_score->setObjectName(QStringLiteral("FireworkLabelScore"));
    bottomRow->addWidget(m_score);
    box->addWidget(bottom);
    box->addSpacing(12);

    // 2 and 3 are the gift kinds the request carries; onGiftSendResult in the gift bar maps the
    // same numbers back to this form.
    connect(m_small, &QPushButton::clicked, this, [this] { sendFirework(2); });
    connect(m_big, &QPushButton::clicked, this, [this] { sendFirework(3); });
    connect(m_noScore, &CYnLabel::signalMouseRelease, this, [this] { openScorePage(); });
    // Comes last because it touches the labels and buttons made above. The class name is spelled
    // out because a virtual call in a constructor would not reach a subclass.
    CYnLiveFormFirework::resetState();
}

// The waiting state before a score arrives: with both buttons off, no firework can be sent on an
// old score.
void CYnLiveFormFirework::resetState()
{
    m_noScore->hide();
    m_score->setText(tr("获取中..."));
    m_small->setEnabled(false);
    m_big->setEnabled(false);
}

// Only stores the allowances. Buttons already enabled or disabled stay so until the next
// resetState and initScore.
void CYnLiveFormFirework::setFireworkAllowed(bool small, bool big)
{
    m_smallAllowed = small;
    m_bigAllowed = big;
}

// Enables buttons but does not disable them; that is left to resetState. With 150 points the small
// one opens if allowed and the big one stays off; with 99 the link appears and both stay as they
// were.
void CYnLiveFormFirework::initScore(int, int score)
{
    m_score->setText(QString::number(score));
    if (score < kSmallCost) {
        m_noScore->show();
        return;
    }
    if (score >= kBigCost && m_bigAllowed) m_big->setEnabled(true);
    if (score >= kSmallCost && m_smallAllowed) m_small->setEnabled(true);
}

// The score is ignored, so the label keeps its text until the next initScore or resetState.
void CYnLiveFormFirework::updateScore(int) {}

void CYnLiveFormFirework::sendFirework(int kind)
{
    // A disabled button cannot be clicked; a forced call is held to the same.
    const bool enabled = kind == 2 ? m_small->isEnabled() : kind == 3 ? m_big->isEnabled() : false;
    // A kind other than 2 or 3 also ends here, since it counts as not enabled.
    if (!enabled) {
        YNLOG_WARN(kLogFile) << "firework " << kind << " refused: not offered for this score and room";
        return;
    }
    IYnLiveHandle* handle = liveHandle();
    if (!handle) {
        YNLOG_WARN(kLogFile) << "no live window to send the firework";
        return;
    }
    // One firework per call, under a fresh serial. The signal after it tells that the request was
    // handed over, not that the service accepted it.
    handle->sendGiftExchange(handle->newRequestSerial(), 1, kind);
    Q_EMIT giftSent(1, kind);
}

void CYnLiveFormFirework::openScorePage()
{
    if (IYnMainHandle* main = mainHandle())
        main->openUrl(2);
    else
        YNLOG_WARN(kLogFile) << "no main window to open the user's page";
}

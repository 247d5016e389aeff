/*
 * Shows the time left of a running vote on a button. setVote() stores the end time and starts a
 * half-second timer, and each tick works out the rest from the clock until the end has passed.
 * Then the time-out signal goes out and the text changes to the ended caption.
 */
#include "YnVoteButton.h"

#include <QDateTime>

#include "YnLabel.h"
#include "YnLiveApiRecords.h"

CYnVoteButton::CYnVoteButton(QWidget* parent) : CYnPushButton(parent)
{
    setFixedSize(64, 52);
    auto* outer = new QVBoxLayoutE(this);
    auto* inner = new QWidget(this);
    // The inner widget covers the button, so clicks must pass through it.
    inner->setAttribute(Qt::WA_TransparentForMouseEvents);
    outer->addWidget(inner);
    auto* row = new QHBoxLayoutE(inner);
    row->setContentsMargins(0, 0, 0, 2);
    m_labelTimer = new CYnLabel;
    m_labelTimer->setObjectName(QStringLiteral("VoteButtonLabelTimer"));
    m_labelTimer->setAlignment(Qt::AlignHCenter);
    m_labelTimer->setTextFormat(Qt::PlainText);
    row->addWidget(m_labelTimer, 0, Qt::AlignBottom);
    m_timer = new QTimer(this);
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &CYnVoteButton::updateCountdown);
}

void CYnVoteButton::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

std::int64_t CYnVoteButton::now() const
{
    return m_clock ? m_clock() : QDateTime::currentSecsSinceEpoch();
}

QString CYnVoteButton::countdownText(std::int64_t seconds)
{
    const auto two = [](std::int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // 3725 seconds give "01:02:05".
    return QStringLiteral("%1:%2:%3").arg(two(seconds / 3600), two((seconds / 60) % 60), two(seconds % 60));
}

void CYnVoteButton::setVote(const std::shared_ptr<_YnBase>& record)
{
    auto vote = std::dynamic_pointer_cast<YnLiveVoteMsg>(record);
    if (!vote) return;
    if (!vote->isOnPoll) {
        // A closed vote ends the countdown without the time-out signal.
        stopCountdown(true);
        return;
    }
    m_endTime = vote->endTime;
    m_remainingSeconds = m_endTime - now();
    // A vote already over keeps whatever the button showed before.
    if (m_remainingSeconds <= 0) return;
    m_labelTimer->setText(countdownText(m_remainingSeconds));
    m_timer->start();
    setProperty("QtPropertyId", vote->pollId);
}

void CYnVoteButton::stopCountdown(bool ended)
{
    m_labelTimer->setText(ended ? tr("已结束") : QString());
    m_timer->stop();
    m_remainingSeconds = 0;
}

void CYnVoteButton::updateCountdown()
{
    // Taken from the clock, not counted down, so late ticks add no error.
    m_remainingSeconds = m_endTime - now();
    // Zero still shows as "00:00:00"; the vote ends on a later tick, once the rest is negative.
    if (m_remainingSeconds < 0) {
        Q_EMIT signalVoteTimeOut();
        stopCountdown(true);
        return;
    }
    m_labelTimer->setText(countdownText(m_remainingSeconds));
}

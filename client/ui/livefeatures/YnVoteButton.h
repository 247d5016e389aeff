#pragma once
// The control bar's vote button: while the teacher's vote runs it counts the
// time left down in hours, minutes and seconds; it keeps the running vote's
// id in its "QtPropertyId" property so the window can refresh that vote's
// page when the time is up.
#include <QTimer>
#include <cstdint>
#include <functional>

#include "IYnVoteButton.h"
#include "YnWidgetBase.h"

class CYnLabel;

class CYnVoteButton : public CYnPushButton, public IYnVoteButton
{
    Q_OBJECT
public:
    using Clock = std::function<std::int64_t()>;

    explicit CYnVoteButton(QWidget* parent = nullptr);

    QAbstractButton* button() override { return this; }
    void setVote(const std::shared_ptr<_YnBase>& record) override;
    void stopCountdown(bool ended) override;

    // "hh:mm:ss"; hours above 99 keep all their digits.
    static QString countdownText(std::int64_t seconds);
    // Seconds since 1970 (UTC); tests put their own clock in.
    void setClock(Clock clock);

    CYnLabel* labelTimer() const { return m_labelTimer; }
    QTimer* timer() const { return m_timer; }
    std::int64_t remainingSeconds() const { return m_remainingSeconds; }
    std::int64_t endTime() const { return m_endTime; }

signals:
    void signalVoteTimeOut();

public slots:
    void updateCountdown();

private:
    std::int64_t now() const;

    QTimer* m_timer;
    CYnLabel* m_labelTimer;
    // End times stay 64-bit: a 32-bit second count ends in 2038.
    std::int64_t m_remainingSeconds = 0;
    std::int64_t m_endTime = 0;
    Clock m_clock;
};

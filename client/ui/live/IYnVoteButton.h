#pragma once
// What the control bar needs of the vote button with its countdown.
#include <memory>

class QAbstractButton;
struct _YnBase;

class IYnVoteButton
{
public:
    virtual ~IYnVoteButton() = default;
    // The button, a Qt child of the control bar; the bar opens the vote list
    // on its click and while the pointer is on it.
    virtual QAbstractButton* button() = 0;
    // A vote record of the room (eLiveEventVote).
    virtual void setVote(const std::shared_ptr<_YnBase>& record) = 0;
    virtual void stopCountdown(bool notify) = 0;
};

#pragma once
// What the live window's event entry asks of the stage: the stage itself,
// its teacher card, its stage control (the student buttons) and its
// microphone desks. Each is one small interface; the stage part fills them
// when it joins the window's tree.
#include <QString>

class QWidget;

#include "YnBase.h"
#include "YnPeerRecords.h"

class IYnLiveFormStage
{
public:
    virtual ~IYnLiveFormStage() = default;

    // The room's live switch, and whether the signed-in user switched it.
    virtual void setLiveState(bool on, bool own) = 0;
    // A teacher asked for a rating: the rating window for that user, with
    // the picture the program keeps of him when his record has none.
    virtual void openRating(const SharedYnUserLivePtr& teacher, const QString& picture) = 0;
    // The rating was stored (success) and whether the result card opens.
    virtual void showMarkResult(bool success, bool open) = 0;
};

class IYnLiveFormStageTeacher
{
public:
    virtual ~IYnLiveFormStageTeacher() = default;

    virtual void addFlowers(int count) = 0;
    virtual void addGoldMic(int count) = 0;
    virtual void setFlowerCount(int count) = 0;
    virtual void setGoldMicCount(int count) = 0;
    virtual void setRewardTotal(double amount) = 0;
    virtual void setTeacherName(const QString& name) = 0;
    // 1 superfine, 2 five star, 3 popular.
    virtual void setIdent(int ident) = 0;
    // An empty path shows the default avatar.
    virtual void setAvatar(const QString& path) = 0;
    // What the card shows (the reward form thanks the same teacher).
    virtual QString teacherName() const = 0;
    virtual QString avatarPath() const = 0;
};

class IYnLiveFormStageControl
{
public:
    virtual ~IYnLiveFormStageControl() = default;

    virtual void showStudentButtons(bool show) = 0;
    virtual void setHandsUpState(bool on) = 0;
    virtual void setSpeakingState(bool on) = 0;
    virtual void setForbidState(bool on) = 0;
};

// The stage's microphone desks.
class IYnLiveDesktopView
{
public:
    virtual ~IYnLiveDesktopView() = default;

    virtual void addOrUpdateUser(const SharedYnUserLivePtr& user) = 0;
    virtual void removeUser(int userId) = 0;
    virtual void clearUsers() = 0;
    virtual void repaint() = 0;
};

// The desk list the stage's desk strip holds (a feature window made through
// the live window's makers). Its widget also carries the signal
// signalDesktopInfo(int mic, int handup), emitted after every count.
class IYnLiveDeskList : public IYnLiveDesktopView
{
public:
    // The list's own widget, a Qt child of the parent it was made with.
    virtual QWidget* widget() = 0;
    // One desk (50 px) forward or back; never below the start.
    virtual void scrollDesks(bool forward) = 0;
    // Role mode 2: hovering a desk offers to put the user on or off the mic.
    virtual void setHostMode(bool on) = 0;
};

#pragma once
// The stage: the 80-pixel row between the title bar and the video. From the
// left, the teacher card, a stretch, the desk strip (shown only while the
// room is live) and the stage buttons. The live window's event entry drives
// it and its three children; it opens the rating window when a host asks
// the students to rate the lesson, and hands a rating result on to the
// result card and the gift bar's reward form.
#include <QPointer>

#include "IYnLiveFormStage.h"
#include "YnLiveFormUiItem.h"

class CYnLiveForm;
class CYnLiveFormMark;
class CYnLiveFormMarkResult;
class CYnLiveFormStageControl;
class CYnLiveFormStageDesktop;
class CYnLiveFormStageTeacher;
class IYnLiveFormRewards;
class IYnLiveHandle;

class CYnLiveFormStage : public CYnLiveFormUiItem, public IYnLiveFormStage
{
    Q_OBJECT
public:
    CYnLiveFormStage(QWidget* parent, CYnLiveForm* liveForm);
    ~CYnLiveFormStage() override;

    void initItem() override;
    void setItemMode(int mode) override;

    // IYnLiveFormStage
    void setLiveState(bool live, bool isSelf) override;
    void openRating(const SharedYnUserLivePtr& teacher, const QString& picture) override;
    void showMarkResult(bool open, bool show) override;

    // The rating window for the room user teacherUid, when that user may ask
    // for a rating (the living teacher, or a teacher, head teacher,
    // assistant or administrator) and is not the signed-in user.
    void openRating(int teacherUid);

    CYnLiveFormStageTeacher* teacherCard() const { return m_teacher; }
    CYnLiveFormStageDesktop* deskStrip() const { return m_desktop; }
    CYnLiveFormStageControl* stageControl() const { return m_control; }
    // The rating window open now, or null.
    CYnLiveFormMark* ratingWindow() const;
    // The result card shown last while it is open, or null.
    CYnLiveFormMarkResult* resultCard() const;

    // Whether user may ask the room for a rating.
    static bool mayAskForRating(const _YnUserLive& user, int livingTeacherId);

    // The gift bar the hand-off opens the reward form of; by default the
    // live window's.
    void setRewards(IYnLiveFormRewards* rewards) { m_rewards = rewards; }

private:
    IYnLiveHandle* handle() const;
    IYnLiveFormRewards* rewards() const;

    CYnLiveFormStageTeacher* m_teacher = nullptr;
    CYnLiveFormStageDesktop* m_desktop = nullptr;
    CYnLiveFormStageControl* m_control = nullptr;
    QPointer<CYnLiveFormMark> m_rating;
    QPointer<CYnLiveFormMarkResult> m_result;
    IYnLiveFormRewards* m_rewards = nullptr;
};

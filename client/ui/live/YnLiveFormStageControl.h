#pragma once
// The stage's buttons: for a host "ScoreInvite", "ControlUp" and
// "ControlDown"; for a student raise hand, lower hand and leave the
// microphone, one at a time. A click is one call on the live presenter; the
// views change only when the service's answer comes back as an event. The
// block also keeps the window's screen-area selector, which a host who goes
// live uses to choose what is shared.
#include <QPointer>
#include <QWidget>
#include <functional>

#include "IYnLiveFormStage.h"
#include "IYnShareAreaOwner.h"

class CYnAskBox;
class CYnShareAreaHolder;
class IYnLiveHandle;
class QPushButton;

class CYnLiveFormStageControl : public QWidget, public IYnLiveFormStageControl, public IYnShareAreaOwner
{
    Q_OBJECT
public:
    // Runs the rating question's box and returns its answer (1 confirm);
    // tests put in their own way of answering the real box.
    typedef std::function<int(CYnAskBox* box, const QString& question)> AskRunner;

    // `handle` gives the live presenter at the time of a click; by default
    // the one registered for the live window.
    explicit CYnLiveFormStageControl(QWidget* parent = nullptr,
                                     std::function<IYnLiveHandle*()> handle = nullptr);
    ~CYnLiveFormStageControl() override;

    static void setAskRunner(const AskRunner& runner);

    // The window's selector, kept by the window for the player overlay too;
    // without one the block makes its own on first use.
    void setShareAreaHolder(CYnShareAreaHolder* holder);

    void reset();
    void setItemMode(int mode);
    void setLiveState(bool live, bool isSelf);
    void setStudentMode(bool show);
    void setForbidden(bool forbidden);

    // IYnLiveFormStageControl (the window's event entry).
    void showStudentButtons(bool show) override { setStudentMode(show); }
    void setHandsUpState(bool raised) override;
    void setSpeakingState(bool speaking) override;
    void setForbidState(bool on) override { setForbidden(on); }

    // IYnShareAreaOwner
    CYnChoiceShareRect* shareArea() override;
    void showShareArea() override;
    void hideShareArea() override;

    QPushButton* buttonStudentHandup() const { return m_buttonStudentHandup; }
    QPushButton* buttonStudentCancelHandup() const { return m_buttonStudentCancelHandup; }
    QPushButton* buttonStudentCancelMic() const { return m_buttonStudentCancelMic; }
    QPushButton* buttonMark() const { return m_buttonMark; }
    QPushButton* buttonControlUp() const { return m_buttonControlUp; }
    QPushButton* buttonControlDown() const { return m_buttonControlDown; }
    QWidget* studentGroup() const { return m_studentGroup; }
    QWidget* hostGroup() const { return m_hostGroup; }

private:
    IYnLiveHandle* handle() const;
    bool isHostMode() const;
    void askForRating();

    QPushButton* m_buttonStudentHandup = nullptr;
    QPushButton* m_buttonStudentCancelHandup = nullptr;
    QPushButton* m_buttonStudentCancelMic = nullptr;
    QPushButton* m_buttonMark = nullptr;
    QPushButton* m_buttonControlUp = nullptr;
    QPushButton* m_buttonControlDown = nullptr;
    QWidget* m_studentGroup = nullptr;
    QWidget* m_hostGroup = nullptr;
    QPointer<CYnShareAreaHolder> m_shareHolder;
    QPointer<QWidget> m_window;
    std::function<IYnLiveHandle*()> m_handle;
    // The mode the stage last set (2 host), for the live switch.
    int m_mode = 0;
};

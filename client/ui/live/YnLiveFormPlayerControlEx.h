#pragma once
// The control overlay over a player: what the video area shows for each
// combination of the room's two streams (screen share 1, camera 2), of the
// viewer's role (the one who pushes, or a watcher) and of the viewer's
// choices; the presenter's share controls; the floating camera window; and
// the detached player window, whose own overlay it keeps in step.
#include <QPointer>
#include <QWidget>
#include <memory>

#include "IYnLivePlayerHost.h"
#include "YnLiveFormFloatPlayer.h"
#include "YnLiveFormOutlayPlayer.h"
#include "YnPlayerWidget.h"

struct _YnBase;
class QCheckBox;
class QLabel;
class QMovie;
class QPropertyAnimation;
class QPushButton;
class QStackedWidget;
class CYnFrame;
class CYnPushButton;
class CYnPlayerWidget;
class CYnStartSoonLabel;
class CYnLiveFormFloatPlayer;
class CYnLiveFormOutlayPlayer;
class IYnShareStartList;
class IYnLiveHandle;

class CYnLiveFormPlayerControlEx : public QWidget
{
    Q_OBJECT
public:
    // Without a floating window one is made (hidden, parent the live
    // window) and this overlay drives it; a detached player's overlay gets
    // the in-window overlay's window and its source overlay.
    CYnLiveFormPlayerControlEx(QWidget* parent, CYnLiveFormFloatPlayer* floatPlayer,
                               CYnLiveFormPlayerControlEx* source = nullptr);
    ~CYnLiveFormPlayerControlEx() override;

    // The live switch went off (the room's share sizes are kept).
    void resetControl();
    // The room is left: its share sizes go and a detached window closes
    // without showing the live window again.
    void resetRoom();
    void setPushMode(bool push);
    void setCameraMain(bool on);
    void onStreamStatus(int type, int status);
    void showPushStart();
    // The share that was started is refused: the selector goes back to its
    // selection look and the push controls to their start list.
    void onShareRefused();
    void setMainPlayer(CYnPlayerWidget* player) { m_mainPlayer = player; }

    void showVideo();
    void showPushing(bool hideMain);
    void resetPushStart();
    void setFloatWanted(bool on);
    void setPausedLook(bool on);

    void onShareSizes(const std::shared_ptr<_YnBase>& record);
    void forwardGift(const std::shared_ptr<_YnBase>& record);
    void onDetachedClosed();

    // The in-window overlay (this one, or the source of a detached one).
    CYnLiveFormPlayerControlEx* inWindowOverlay() { return m_source ? m_source.data() : this; }
    CYnLiveFormOutlayPlayer* detachedPlayer() const { return m_detachedPlayer; }
    CYnLiveFormFloatPlayer* floatPlayer() const { return m_floatPlayer; }
    CYnPlayerWidget* mainPlayer() const { return m_mainPlayer; }

    bool pushMode() const { return m_pushMode; }
    bool floatWanted() const { return m_floatWanted; }
    bool cameraMain() const { return m_cameraMain; }
    bool screenLive() const { return m_screenLive; }
    bool cameraLive() const { return m_cameraLive; }

    // The widgets, by the names the style sheet uses.
    QWidget* cameraRow() const { return m_cameraRow; }
    QPushButton* buttonCamera() const { return m_buttonCamera; }
    QStackedWidget* statusStack() const { return m_statusStack; }
    QLabel* labelStartSoon() const { return m_labelStartSoon; }
    QWidget* pushArea() const { return m_pushArea; }
    IYnShareStartList* startList() const { return m_buttonStartPush.get(); }
    QPushButton* buttonStopPush() const { return m_buttonStopPush; }
    CYnPushButton* buttonCancelFull() const { return m_buttonCancelFull; }
    QLabel* labelTimeTip() const { return m_labelTimeTip; }
    QWidget* shareSwitchRow() const { return m_shareSwitchRow; }
    QPushButton* buttonShareSwith() const { return m_buttonShareSwith; }
    CYnFrame* widgetBigPlay() const { return m_widgetBigPlay; }
    CYnPushButton* buttonBigPlay() const { return m_buttonBigPlay; }
    QWidget* widgetTool() const { return m_widgetTool; }
    QCheckBox* buttonStartOrPause() const { return m_buttonStartOrPause; }
    QLabel* labelLiveTip() const { return m_labelLiveTip; }
    QPushButton* buttonXWindow() const { return m_buttonXWindow; }
    QPushButton* buttonXWindowRestore() const { return m_buttonXWindowRestore; }
    QPushButton* buttonFullScreen() const { return m_buttonFullScreen; }
    QPushButton* buttonFullScreenRestore() const { return m_buttonFullScreenRestore; }
    // The ring turns: wanted by the page and seen (its window shown).
    bool startSoonPlaying() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void buildUi();
    void connectActions();
    void connectFloat();
    void pageStep(int type, int status);
    void swapStreams();
    void syncSwitchButton();
    void startSharing(bool isFullScreen, int width, int height);
    void stopSharing();
    void leaveFullSelection();
    void openDetached(bool windowMode);
    void syncDetached();
    void slideTool(bool in);
    void turnStartSoon(bool on);
    CYnLiveFormPlayerControlEx* detachedOverlay() const;
    IYnLiveHandle* handle() const;

    bool m_pushMode = false;
    bool m_floatWanted = false;
    bool m_cameraMain = false;
    bool m_screenLive = false;
    bool m_cameraLive = false;

    QWidget* m_cameraRow = nullptr;
    QPushButton* m_buttonCamera = nullptr;
    QStackedWidget* m_statusStack = nullptr;
    QLabel* m_labelNoStart = nullptr;
    QLabel* m_labelStartSoon = nullptr;
    QLabel* m_labelInterrupt = nullptr;
    QLabel* m_labelDelayed = nullptr;
    QMovie* m_startSoonMovie = nullptr;
    CYnStartSoonLabel* m_startSoonRing = nullptr;  // the label, when the movie could be read
    QWidget* m_pushArea = nullptr;
    std::unique_ptr<IYnShareStartList> m_buttonStartPush;  // its widget belongs to the push area
    QPushButton* m_buttonStopPush = nullptr;
    CYnPushButton* m_buttonCancelFull = nullptr;
    QLabel* m_labelTimeTip = nullptr;
    QWidget* m_shareSwitchRow = nullptr;
    QPushButton* m_buttonShareSwith = nullptr;
    CYnFrame* m_widgetBigPlay = nullptr;
    CYnPushButton* m_buttonBigPlay = nullptr;
    QWidget* m_inner = nullptr;
    QWidget* m_widgetTool = nullptr;
    QCheckBox* m_buttonStartOrPause = nullptr;
    QLabel* m_labelLiveTip = nullptr;
    QPropertyAnimation* m_toolAnimation = nullptr;
    QPushButton* m_buttonXWindow = nullptr;
    QPushButton* m_buttonXWindowRestore = nullptr;
    QPushButton* m_buttonFullScreen = nullptr;
    QPushButton* m_buttonFullScreenRestore = nullptr;

    QPointer<CYnPlayerWidget> m_mainPlayer;
    QPointer<CYnLiveFormFloatPlayer> m_floatPlayer;
    QPointer<CYnLiveFormOutlayPlayer> m_detachedPlayer;
    QPointer<CYnLiveFormPlayerControlEx> m_source;
    bool m_ownsFloat = false;
};

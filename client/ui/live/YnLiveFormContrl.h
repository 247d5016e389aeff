#pragma once
// The control bar at the bottom of the live window's left column: the local
// devices (speaker, microphone, the room's hand-up mode, camera,
// accompaniment) as checkable buttons with popup volume sliders, the course
// buttons, the vote button with its list, the ads label and the gift bar.
// A click never changes a device button by itself: the bar asks the live
// handle, and the button follows the device event that comes back.
#include <functional>
#include <memory>

#include "YnLiveFormUiItem.h"

class CYnControlSlider;
class IYnLiveFormAds;
class IYnLiveFormContrlDownload;
class IYnLiveFormRewards;
class IYnLiveHandle;
class IYnVoteButton;
class IYnVoteListForm;
class QPushButton;
struct _YnLiveItem;

class CYnLiveFormContrl : public CYnLiveFormUiItem
{
    Q_OBJECT
public:
    // `handle` gives the live presenter at the time of a call; by default the
    // one registered for the live window (its bound handle).
    CYnLiveFormContrl(QWidget* parent, CYnLiveForm* liveForm,
                      std::function<IYnLiveHandle*()> handle = nullptr);
    ~CYnLiveFormContrl() override;

    void initItem() override;
    void setItemMode(int mode) override;
    void setItemRoomKind(int kind) override;
    void onItemEvent(const std::shared_ptr<_YnBase>& record) override;

    void setButtonState(int state, bool on);
    void setRoomInfo(const std::shared_ptr<_YnLiveItem>& item);
    void setControlButtonsVisible(bool on, bool isSelf);
    // The device events of the media controller (1032 to 1046) and the camera
    // stream's states (6 to 10, not the screen's), turned into setButtonState
    // as the bar's table says; false for any other record.
    bool onDeviceEvent(const std::shared_ptr<_YnBase>& record);
    // The state of button 2 that a camera record tells. A camera record
    // (1034): a member's record only when it is the signed-in user's own, by
    // its on flag (its value is always 0); a plain record by its value. A
    // camera stream's state (6 to 10, value not 1035): on for 10, unless it
    // is another member's video. False when the record tells nothing of the
    // own camera.
    static bool ownCameraOf(const std::shared_ptr<_YnBase>& record, bool* on);

    // 0..3 for a volume 0..100: 0 muted, 1 low, 2 medium, 3 full.
    static int volumeLevel(int value);

    IYnLiveFormRewards* giftBar() const { return m_giftBar; }
    IYnVoteButton* voteButton() const { return m_voteButton; }
    IYnVoteListForm* voteListPopup() const { return m_voteListPopup; }
    IYnLiveFormAds* adsLabel() const { return m_adsLabel; }
    IYnLiveFormContrlDownload* downloadPopup() const { return m_downloadPopup; }

    QPushButton* buttonPlayer() const { return m_buttonPlayer; }
    QPushButton* buttonMicrophone() const { return m_buttonMicrophone; }
    QPushButton* buttonHandup() const { return m_buttonHandup; }
    QPushButton* buttonCamera() const { return m_buttonCamera; }
    QPushButton* buttonAccompany() const { return m_buttonAccompany; }
    QWidget* courseButtons() const { return m_courseButtons; }
    QPushButton* buttonVipcourse() const { return m_buttonVipcourse; }
    QPushButton* buttonJoin() const { return m_buttonJoin; }
    QPushButton* buttonDownload() const { return m_buttonDownload; }
    bool volumeDetected() const { return m_volumeDetected; }
    bool cameraDetected() const { return m_cameraDetected; }
    bool microphoneDetected() const { return m_microphoneDetected; }

    // The slider of a kind (1 speaker, 4 microphone, 5 accompaniment),
    // created on first use; null for any other kind.
    CYnControlSlider* volumeSlider(int kind);
    // The slider of a kind as it is (null until first used).
    CYnControlSlider* existingSlider(int kind) const;
    void showVoteList();
    void showDownloadPopup();

protected:
    bool eventFilter(QObject* watched, QEvent* ev) override;
    void resizeEvent(QResizeEvent* ev) override;

private:
    IYnLiveHandle* handle() const;
    void setupUi();
    void connectButtons();
    void clickDevice(QPushButton* button, const std::function<void(IYnLiveHandle&, bool checked)>& call);
    void popupSlider(int kind);
    void hideSlider(int kind, bool now);
    void refreshSlider(int kind);
    void applyVolumeStyle(int kind, int value);
    void onSliderValue(int kind, int value);

    std::function<IYnLiveHandle*()> m_handle;
    int m_mode = 1;

    IYnVoteButton* m_voteButton = nullptr;
    QPushButton* m_buttonPlayer = nullptr;
    QPushButton* m_buttonMicrophone = nullptr;
    QPushButton* m_buttonHandup = nullptr;
    QPushButton* m_buttonCamera = nullptr;
    QPushButton* m_buttonAccompany = nullptr;
    QWidget* m_courseButtons = nullptr;
    QPushButton* m_buttonVipcourse = nullptr;
    QPushButton* m_buttonJoin = nullptr;
    QPushButton* m_buttonDownload = nullptr;
    IYnLiveFormRewards* m_giftBar = nullptr;
    IYnVoteListForm* m_voteListPopup = nullptr;
    IYnLiveFormAds* m_adsLabel = nullptr;
    bool m_volumeDetected = true;
    bool m_cameraDetected = false;
    bool m_microphoneDetected = false;
    CYnControlSlider* m_playerSlider = nullptr;
    CYnControlSlider* m_microphoneSlider = nullptr;
    CYnControlSlider* m_accompanySlider = nullptr;
    IYnLiveFormContrlDownload* m_downloadPopup = nullptr;
};

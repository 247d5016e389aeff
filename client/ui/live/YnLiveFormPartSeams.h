#pragma once
// The joined parts of the live window seen through the operations the
// window's event entry asks of them, and the window as the players' host.
// Thin adapters only: the player slot, the control bar, the player manager
// and the share-area selector keep their own interfaces.
#include <QObject>
#include <QPointer>
#include <memory>

#include "IYnLiveFormContrl.h"
#include "IYnLiveFormPlayer.h"
#include "IYnLivePlayerHost.h"

class CYnLiveForm;
class CYnLiveFormContrl;
class CYnLiveFormPlayer;
class CYnShareAreaHolder;

// The player slot and the in-window player inside it.
class CYnLivePlayerSeams : public IYnLiveFormPlayer, public IYnLiveFormBuiltinPlayer
{
public:
    explicit CYnLivePlayerSeams(CYnLiveFormPlayer* player);

    void setCameraMain(bool on) override;
    void setPlayState(bool on, bool isSelf) override;
    void onShareSizeList(const SharedYnBasePtr& record) override;
    void showFireworks(const SharedYnBasePtr& record) override;
    void onSharePushFailed() override;

private:
    QPointer<CYnLiveFormPlayer> m_player;
};

class CYnLiveContrlSeams : public IYnLiveFormContrl
{
public:
    explicit CYnLiveContrlSeams(CYnLiveFormContrl* bar);

    void setButtonState(int state, bool on) override;
    void setRoomInfo(const SharedYnLiveItemPtr& item) override;
    void setControlButtonsVisible(bool on, bool isSelf) override;
    QObject* voteListPopup() override;
    QObject* voteButton() override;

private:
    QPointer<CYnLiveFormContrl> m_bar;
};

// The process-wide player manager; frames arrive on the SDK's thread.
class CYnPlayerManagerSeam : public IYnPlayerManager
{
public:
    static CYnPlayerManagerSeam* instance();

    void onFrame(int streamId, const SdkVideoFrame* frame) override;
    void setScreenStatus(int status) override;
    void setCameraStatus(int status) override;
};

// The live window as the host of the players: the window, its presenter,
// the share-area selector it keeps, the start list of share sizes and the
// fireworks overlay (through the window's fireworks maker).
class CYnLiveFormPlayerHost : public QObject, public IYnLivePlayerHost
{
    Q_OBJECT
public:
    CYnLiveFormPlayerHost(CYnLiveForm* window, CYnShareAreaHolder* holder);
    ~CYnLiveFormPlayerHost() override;

    QWidget* liveWindow() override;
    IYnLiveHandle* liveHandle() override;
    IYnShareArea* shareArea() override;
    void showShareArea() override;
    IYnShareStartList* createStartList(QWidget* parent) override;
    CYnLiveFormUiItem* createFireworks(QWidget* parent) override;

private:
    class Area;
    CYnLiveForm* m_window;
    QPointer<CYnShareAreaHolder> m_holder;
    std::unique_ptr<Area> m_area;
};

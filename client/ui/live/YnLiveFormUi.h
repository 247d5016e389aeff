#pragma once
// The live window's widget tree: the six parts (title bar, stage, player
// slot, barrage overlay, control bar, user panel) in their layout, the
// window-wide state the parts share (role mode, quiet close, the vote pages
// and popups the window opened), and the fan-out of the window's operations
// to every part in one fixed order.
//
// The player slot and the control bar are the real parts; the live window
// is the players' host and keeps the share-area selector. A part that has
// not joined the program yet is an empty CYnLiveFormUiItem
// of the right place and size. What the window's event entry asks of a part
// beyond the four part operations goes through the small interfaces in
// `seams`, filled by the part (or its adapter) when it is there; a missing
// one is skipped with one log line.
//
// Until the user panel joins the tree, the tree itself holds the room's
// chat view, mention bar and input in the user panel's place, wired as the
// panel wires them.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "IYnLiveFormChat.h"
#include "IYnLiveFormContrl.h"
#include "IYnLiveFormFeatures.h"
#include "IYnLiveFormPlayer.h"
#include "IYnLiveFormRewards.h"
#include "IYnLiveFormStage.h"
#include "IYnLiveFormTitle.h"
#include "IYnLiveFormUserList.h"
#include "YnLiveFormUiItem.h"

class CYnAtPersonMsg;
class CYnLiveForm;
class CYnLiveFormChat;
class CYnLiveFormChatSeams;
class CYnLiveContrlSeams;
class CYnLiveFormContrl;
class CYnLiveFormPlayer;
class CYnLiveFormPlayerHost;
class CYnLivePlayerSeams;
class CYnShareAreaHolder;
class CYnLiveFormInput;
class QWidget;

// The operations of the parts the event entry and the window call, one
// interface per part; null until that part is part of the tree.
struct YnLiveFormSeams
{
    IYnLiveFormTitle* title = nullptr;
    IYnLiveFormStage* stage = nullptr;
    IYnLiveFormStageTeacher* teacher = nullptr;
    IYnLiveFormStageControl* stageControl = nullptr;
    IYnLiveDesktopView* desks = nullptr;
    IYnLiveFormUserList* userList = nullptr;
    IYnLiveMemberView* members = nullptr;
    IYnLiveSearchView* search = nullptr;
    IYnLiveFormVipList* vipList = nullptr;
    IYnLiveFormContrl* controlBar = nullptr;
    IYnLiveFormAds* ads = nullptr;
    IYnLiveFormRewards* rewards = nullptr;
    IYnLiveFormPlayer* player = nullptr;
    IYnLiveFormBuiltinPlayer* builtinPlayer = nullptr;
    IYnLiveFormChat* chat = nullptr;
    IYnLiveFormInput* input = nullptr;
    IYnLiveFormNotice* notice = nullptr;
    IYnCustomReplyView* replyView = nullptr;
    IYnFansMedalListView* medalList = nullptr;
    IYnFansMedalButton* medalButton = nullptr;
    IYnTreasurePop* treasurePop = nullptr;
};

class CYnLiveFormUi : public QObject
{
    Q_OBJECT
public:
    static const int kWidth = 1282;
    static const int kHeight = 758;
    static const int kUserListWidth = 330;

    explicit CYnLiveFormUi(CYnLiveForm* window);
    ~CYnLiveFormUi() override;

    void setupUi(CYnLiveForm* window);
    // Back to the state for a new room.
    void resetUi();
    void setWindowTitleText(const QString& title);
    // A mode other than 0 is stored; then every part gets the stored mode.
    void setRoleMode(int mode);
    void setItemRoomKind(int kind);
    // The full window, or the compact one that shows only the user panel.
    void setFullLayout(bool full);
    bool isHostMode() const { return roleMode == 2; }
    bool isViewerMode() const { return roleMode == 1; }
    // The window is closing itself: its close handler asks nothing.
    bool isClosing() const { return quietClose; }
    void setClosing(bool closing) { quietClose = closing; }

    QWidget* widgetMain = nullptr;
    CYnLiveFormUiItem* title = nullptr;
    CYnLiveFormUiItem* stage = nullptr;
    CYnLiveFormPlayer* player = nullptr;
    CYnLiveFormUiItem* barrage = nullptr;
    CYnLiveFormContrl* controlBar = nullptr;
    QWidget* leftColumn = nullptr;
    CYnLiveFormUiItem* userList = nullptr;

    QPointer<QWidget> voteListForm;
    QPointer<QWidget> votePageForm;
    QList<QPointer<QWidget>> openedForms;
    // The treasure detail window last opened (the next one replaces it).
    QPointer<QWidget> treasureInfoForm;

    int roleMode = 1;
    bool quietClose = false;
    // Whether the camera view's cameras are live: the user's own and those
    // of the other members the room sends.
    bool ownCameraLive = false;
    bool memberCameraLive = false;
    // title, stage, userList, player, barrage, controlBar.
    QList<CYnLiveFormUiItem*> parts;

    YnLiveFormSeams seams;

    // The window's share-area selector (the player overlay's start-sharing
    // action; later the stage's live switch) and the players' host.
    CYnShareAreaHolder* shareAreaHolder = nullptr;
    CYnLiveFormPlayerHost* playerHost = nullptr;

    // The room's chat in the user panel's place.
    CYnLiveFormChat* chatView = nullptr;
    CYnAtPersonMsg* atPersonMsg = nullptr;
    CYnLiveFormInput* chatInput = nullptr;

private:
    void setupChat(CYnLiveForm* window);
    // The chat of a new room: notice shown, history, mentions and input empty.
    void resetChat();

    std::unique_ptr<CYnLiveFormChatSeams> m_chatSeams;
    std::unique_ptr<CYnLivePlayerSeams> m_playerSeams;
    std::unique_ptr<CYnLiveContrlSeams> m_controlSeams;
    CYnLiveForm* m_window;
};

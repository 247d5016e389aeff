#pragma once
// The live room window (form id 4): the one window in which a live course is
// shown. It is created once, by open(), registered under its id, and never
// destroyed while the program runs: closing it leaves the room and hides
// it, and the next course is shown in the same window.
//
// The live manager and the live handle push the room's state in through
// IYnLiveForm; every record of the room reaches onLiveEvent, which hands it
// to the part that shows it through the event table (YnLiveEventTable.h).
#include <QPointer>
#include <functional>

#include "YnDragWidget.h"
#include "YnForms.h"
#include "YnLiveFormUi.h"

class CYnCloseAnimation;
class IYnLiveHandle;
class IYnPlayerManager;
struct _YnLiveChatOnlineMessage;

class CYnLiveForm : public CYNDragWidget, public IYnLiveForm
{
    Q_OBJECT
public:
    explicit CYnLiveForm(QWidget* parent = nullptr);
    ~CYnLiveForm() override;

    // Creates the window when no form is registered under id 4 (not shown).
    static void open();
    // The process-wide live window, null before the first open().
    static QWidget* liveWidget();
    // The player manager that takes the video frames (process-wide; set
    // before the first frame can arrive).
    static void setPlayerManager(IYnPlayerManager* manager);
    // Makers of the vote pages and the treasure detail window.
    static void setMakers(const YnLiveFormMakers& makers);
    // Questions and notices the window puts to the user, replaceable so that
    // a test can answer them: the close confirmation (1 yes, 0 no) and the
    // modal reminder.
    static void setAskFunction(const std::function<int(QWidget* parent)>& ask);
    static void setMessageFunction(
        const std::function<void(QWidget* parent, const QString& title, const QString& text)>& message);

    CYnLiveFormUi* ui() const { return m_ui; }

    // IYnLiveForm
    void setValue(int key, const CYnValue& value) override;
    void showForm() override;
    void hideForm() override;
    void closeForm() override;
    bool isFormVisible() override;
    void setRoomInfo(const SharedYnLiveItemPtr& item) override;
    void setRoleMode(int role) override;
    void remindAlreadyOpened() override;
    void onLiveEvent(const SharedYnBasePtr& record) override;
    void onVideoFrame2(const SdkVideoFrame* frame) override;
    void onVideoFrame1(const SdkVideoFrame* frame) override;

    // The window operations of the event table.
    // ownCamera: the state is the own camera's, not another member's video.
    void onStreamStatus(int value, int status, bool ownCamera);
    void onUsersRefresh(const _YnLiveChatOnlineMessage& users);
    void onForbidSpeak(int userId, bool on);
    void onHandsUp(int userId, bool on);
    void onSpeakChanged(int userId, bool on);
    void onControl(int userId, bool on);
    void onControlLive(int userId, bool on);
    void onRoomNotice(int value, const QString& text);
    void onDeviceRemoved(int device, int state, bool removed);
    void onTreasureInfo(const SharedYnBasePtr& record);
    // The state of one of the camera view's cameras: the own camera's, or
    // (memberCamera) the other members' the room sends.
    void setCameraStatus(int status, bool memberCamera);
    void repaintLists();
    // The people lists paint again, so that their status icons show the
    // users' flags as they are now (live, banned, speaking, hand up).
    void repaintStatusIcons();
    // A warning balloon pointing down at the top centre of the anchor (the
    // window when the anchor is missing), and a toast at the window's top.
    void showBalloonAt(QWidget* anchor, const QString& text);
    void showToastAtTop(const QString& text);

    // Wires what the parts in the tree offer (barrage placement, vote
    // signals); called again when a part joins the tree.
    void connectParts();
    // The barrage stays centred over the player, at its top.
    void placeBarrage();

    // The live handle bound to this window (null when none is registered).
    IYnLiveHandle* liveHandle() const;
    bool isOwnUser(int userId) const;
    // Whether the room would take the signed-in student's raised hand now:
    // somebody is live, the room takes raised hands, and she neither holds
    // the live nor is banned. Only then is the raise-hand button offered.
    bool roomTakesOwnHand() const;

    void setVisible(bool visible) override;

public slots:
    // Vote pages.
    void openVoteList();
    void openVoteItem(int nId);
    void refreshVoteItem(int nId);

private slots:
    void onVoteTimeOut();
    void openNewVoteForm(const QString& url);
    void reloadVoteList();

public slots:
    void showDataForm(int userId);

protected:
    void moveEvent(QMoveEvent* ev) override;
    void closeEvent(QCloseEvent* ev) override;
    void changeEvent(QEvent* ev) override;
    bool eventFilter(QObject* watched, QEvent* ev) override;

public:
    // The makers of the feature windows; each feature group sets its own
    // fields at start-up.
    static YnLiveFormMakers& makers();

private:
    static std::function<int(QWidget*)>& askFunction();
    void finishClose();
    QWidget* newVoteForm();
    void connectVoteForm(QWidget* form);

    CYnLiveFormUi* m_ui;
    QPointer<CYnCloseAnimation> m_closeAnimation;
    QObject* m_connectedVoteList = nullptr;
    QObject* m_connectedVoteButton = nullptr;
    QAction* m_connectedVoteAction = nullptr;
    bool m_placed = false;
};

// The topmost QObject ancestor of o as a widget (o itself when it has no
// parent): the live window for every part inside it.
QWidget* topLevelWidget(QObject* o);

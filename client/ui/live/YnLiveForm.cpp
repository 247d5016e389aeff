#include "YnLiveForm.h"

#include <YnLog.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMoveEvent>
#include <QWindow>
#include <atomic>

#include "YnAskBox.h"
#include "YnBalloonTip.h"
#include "YnCloseAnimation.h"
#include "YnCurrentUser.h"
#include "YnDbPeers.h"
#include "YnFormRegistry.h"
#include "YnHandles.h"
#include "YnLiveApiRecords.h"
#include "YnLiveChatRecords.h"
#include "YnLiveEventTable.h"
#include "YnLiveEventType.h"
#include "YnLiveFormContrl.h"
#include "YnLiveFormPlayer.h"
#include "YnMessageBox.h"
#include "YnUiUtils.h"

namespace {

const char* const kLogFile = "ui\\YnLiveForm";

QWidget* s_liveWidget = nullptr;
std::atomic<IYnPlayerManager*> s_playerManager{nullptr};

std::function<void(QWidget*, const QString&, const QString&)>& messageFunction()
{
    static std::function<void(QWidget*, const QString&, const QString&)> message;
    return message;
}

// A missing part or window maker is told once, not on every record.
void missingOnce(const char* what)
{
    static std::vector<std::string> told;
    for (const std::string& t : told)
        if (t == what) return;
    told.push_back(what);
    YNLOG_NOTICE(kLogFile) << what << " is not part of this program yet";
}

}  // namespace

YnLiveFormMakers& CYnLiveForm::makers()
{
    static YnLiveFormMakers m;
    return m;
}

std::function<int(QWidget*)>& CYnLiveForm::askFunction()
{
    static std::function<int(QWidget*)> ask;
    return ask;
}

QWidget* topLevelWidget(QObject* o)
{
    if (!o) return nullptr;
    QObject* top = o;
    while (top->parent()) top = top->parent();
    return qobject_cast<QWidget*>(top);
}

CYnLiveForm::CYnLiveForm(QWidget* parent) : CYNDragWidget(parent, true, true)
{
    setWindowTitle(QString());
    m_ui = new CYnLiveFormUi(this);
    s_liveWidget = this;
    registerForm(eIdLive, this);
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/formlive.css")));
    setFocusPolicy(Qt::ClickFocus);
    installEventFilter(this);
    connectParts();
}

CYnLiveForm::~CYnLiveForm()
{
    // The parts go after this: nothing of theirs may reach the window's
    // handlers on the way.
    removeEventFilter(this);
    // A close animation still running ends with the window.
    delete m_closeAnimation.data();
    m_ui->player->removeEventFilter(this);
    // The player's start list holds a frameless dialog that restores its
    // window flags when it goes, walking the window's focus chain: the
    // player goes while the window is still whole.
    m_ui->parts.removeAll(m_ui->player);
    delete m_ui->player;
    m_ui->player = nullptr;
    if (getForm(eIdLive) == this) unregisterForm(eIdLive);
    if (s_liveWidget == this) s_liveWidget = nullptr;
}

void CYnLiveForm::open()
{
    if (getForm(eIdLive)) return;
    auto* form = new CYnLiveForm(nullptr);
    auto* settings = dynamic_cast<IYnSettingHandle*>(getHandle(eIdSetting));
    SharedYnSettingPtr setting = settings ? settings->loadSettings() : nullptr;
    if (setting && setting->userConfig) form->setByteValue(3, setting->userConfig->isPlayWindowTopmost);
}

QWidget* CYnLiveForm::liveWidget()
{
    return s_liveWidget;
}

void CYnLiveForm::setPlayerManager(IYnPlayerManager* manager)
{
    s_playerManager = manager;
}

void CYnLiveForm::setMakers(const YnLiveFormMakers& m)
{
    makers() = m;
}

void CYnLiveForm::setAskFunction(const std::function<int(QWidget*)>& ask)
{
    askFunction() = ask;
}

void CYnLiveForm::setMessageFunction(
    const std::function<void(QWidget*, const QString&, const QString&)>& message)
{
    messageFunction() = message;
}

IYnLiveHandle* CYnLiveForm::liveHandle() const
{
    return dynamic_cast<IYnLiveHandle*>(getHandle());
}

bool CYnLiveForm::isOwnUser(int userId) const
{
    return userId != 0 && userId == CYnCurrentUser::instance().userId();
}

bool CYnLiveForm::roomTakesOwnHand() const
{
    IYnLiveHandle* handle = liveHandle();
    return handle && handle->getLiveMgrFlagSecond() && handle->getLiveMgrFlagThird() &&
           !handle->getLiveMgrFlagFirst() && !handle->getChatValue();
}

// ---------------------------------------------------------------------------
// IYnLiveForm

void CYnLiveForm::setValue(int key, const CYnValue& value)
{
    switch (key) {
        case 0:
            if (auto* panel = m_ui->seams.userList)
                panel->setVerified(value.toByte() != 0);
            else
                missingOnce("the user panel");
            break;
        case 3: {
            // On the platform window itself: no re-show, the geometry stays.
            if (!windowHandle()) winId();
            if (QWindow* window = windowHandle())
                window->setFlag(Qt::WindowStaysOnTopHint, value.toByte() != 0);
            break;
        }
        default:
            break;
    }
}

void CYnLiveForm::showForm()
{
    if (isMinimized()) {
        showNormal();
    } else if (!m_placed) {
        // The first room opens in the middle of the screen; later ones where
        // the user left the window.
        m_placed = true;
        showCenter();
    } else {
        showWindow();
    }
    activateWindow();
}

void CYnLiveForm::hideForm()
{
    closeForm();
}

void CYnLiveForm::closeForm()
{
    if (m_ui->isClosing() || m_closeAnimation) return;
    m_closeAnimation = new CYnCloseAnimation(this);
    connect(m_closeAnimation.data(), &CYnCloseAnimation::animationEnd, this, &CYnLiveForm::finishClose);
    m_closeAnimation->start(300);
}

bool CYnLiveForm::isFormVisible()
{
    return isVisible();
}

void CYnLiveForm::setRoomInfo(const SharedYnLiveItemPtr& item)
{
    YnLiveFormSeams& s = m_ui->seams;
    if (s.controlBar)
        s.controlBar->setRoomInfo(item);
    else
        missingOnce("the control bar");
    if (!item || !item->roomInfo) return;
    const _YnLiveMgr& info = *item->roomInfo;
    if (s.rewards) {
        s.rewards->setRewardVisible(info.rewardEnable != 0);
        s.rewards->setGoldMicVisible(info.giftType1 != 0);
        s.rewards->setFireworkVisible(info.giftType2 != 0, info.giftType3 != 0);
        s.rewards->setFlowerVisible(info.giftType4 != 0);
    } else {
        missingOnce("the gift bar");
    }
    if (s.title) {
        if (QAction* a = s.title->actionBackReward()) a->setVisible(info.rewardEnable != 0);
        if (QAction* a = s.title->actionBackFlower()) a->setVisible(info.giftType4 != 0);
        if (QAction* a = s.title->actionGoldMic()) a->setVisible(info.giftType1 != 0);
    }
    const bool typeR = info.courseType == 'R' || item->courseType == 'R';
    m_ui->setItemRoomKind(typeR ? 1 : 0);
}

void CYnLiveForm::setRoleMode(int role)
{
    m_ui->setRoleMode(role == 0 ? 1 : role == 1 ? 2 : 3);
}

void CYnLiveForm::remindAlreadyOpened()
{
    showForm();
    const QString title = tr("Reminder");
    const QString text = tr("You have opened a live window");
    if (messageFunction())
        messageFunction()(this, title, text);
    else
        CYnMessageBox::showMessage(this, title, text, true);
}

void CYnLiveForm::onLiveEvent(const SharedYnBasePtr& record)
{
    dispatchLiveEvent(*this, record);
}

void CYnLiveForm::onVideoFrame2(const SdkVideoFrame* frame)
{
    if (IYnPlayerManager* m = s_playerManager.load()) m->onFrame(2, frame);
}

void CYnLiveForm::onVideoFrame1(const SdkVideoFrame* frame)
{
    if (IYnPlayerManager* m = s_playerManager.load()) m->onFrame(1, frame);
}

// ---------------------------------------------------------------------------
// The window operations of the event table

void CYnLiveForm::setCameraStatus(int status, bool memberCamera)
{
    bool& live = memberCamera ? m_ui->memberCameraLive : m_ui->ownCameraLive;
    live = status == 4;
    // The view shows every camera of the room in one stream: while another
    // one still runs, the one that went leaves its picture in place.
    const bool otherLive = memberCamera ? m_ui->ownCameraLive : m_ui->memberCameraLive;
    if (!live && otherLive) return;
    if (IYnPlayerManager* m = s_playerManager.load())
        m->setCameraStatus(status);
    else
        missingOnce("the player manager");
}

void CYnLiveForm::onStreamStatus(int value, int status, bool ownCamera)
{
    if (value == eLiveEventMemberScreen) {
        if (IYnPlayerManager* m = s_playerManager.load())
            m->setScreenStatus(status);
        else
            missingOnce("the player manager");
        return;
    }
    if (ownCamera)
        if (auto* bar = m_ui->seams.controlBar) bar->setButtonState(2, status == 4);
    setCameraStatus(status, !ownCamera);
}

void CYnLiveForm::repaintLists()
{
    YnLiveFormSeams& s = m_ui->seams;
    if (s.members) s.members->repaint();
    if (s.vipList) s.vipList->repaint();
    if (s.search) s.search->repaint();
    if (s.desks) s.desks->repaint();
}

void CYnLiveForm::onUsersRefresh(const _YnLiveChatOnlineMessage& users)
{
    IYnLiveFormChat* chat = m_ui->seams.chat;
    bool found = false;
    std::vector<std::pair<QString, bool>> pending;
    for (const SharedYnUserLivePtr& user : users.users) {
        if (!user) continue;
        // The entrance effect is the user's "iid" mark; "leng" hides a user.
        const bool special = user->iid != 0;
        const QString name = QString::fromStdWString(user->name.empty() ? user->getNameOrNick() : user->name);
        if (isOwnUser(user->id)) {
            found = true;
            if (chat) chat->addEntrance(name, special);
        }
        if ((!m_ui->isHostMode() && !special) || user->leng != 0 || found) continue;
        pending.emplace_back(name, special);
    }
    if (found || !chat) return;
    for (const auto& p : pending) chat->addEntrance(p.first, p.second);
}

void CYnLiveForm::repaintStatusIcons()
{
    // The rows read the users' flags as they paint: a changed flag shows
    // only when they paint again.
    YnLiveFormSeams& s = m_ui->seams;
    if (s.members) s.members->repaint();
    if (s.vipList) s.vipList->repaint();
    if (s.search) s.search->repaint();
}

void CYnLiveForm::onForbidSpeak(int userId, bool on)
{
    YnLiveFormSeams& s = m_ui->seams;
    repaintStatusIcons();
    if (on && s.desks) s.desks->removeUser(userId);
    IYnLiveHandle* handle = liveHandle();
    if (handle && handle->getLiveMgrFlagFirst()) return;
    // The input, the gifts, the stage buttons and the microphone tip are the
    // signed-in user's own: another user's ban leaves them as they are.
    if (!isOwnUser(userId)) return;
    if (s.input) s.input->setInputDisabled(on);
    if (s.rewards) s.rewards->setButtonsDisabled(on);
    if (s.stageControl) s.stageControl->setForbidState(on);
    if (on) {
        if (s.userList) s.userList->setMicTipVisible(false);
        return;
    }
    // The lifted ban gives back the raise-hand button only where the room
    // would take the hand: not while nobody is live, nor while hands are
    // not taken.
    if (s.stageControl) s.stageControl->showStudentButtons(roomTakesOwnHand());
}

void CYnLiveForm::onHandsUp(int userId, bool on)
{
    YnLiveFormSeams& s = m_ui->seams;
    IYnLiveHandle* handle = liveHandle();
    repaintStatusIcons();
    if (isOwnUser(userId)) {
        if (s.stageControl) s.stageControl->setHandsUpState(on);
        if (on) {
            if (s.chat) s.chat->addSpeechAppliedTip();
        } else if (handle && handle->getLiveMgrFlagThird() && handle->getLiveMgrFlagFirst()) {
            if (s.stageControl) s.stageControl->showStudentButtons(true);
        }
    }
    if (!s.desks) return;
    if (!on) {
        s.desks->removeUser(userId);
        return;
    }
    if (SharedYnUserLivePtr user = handle ? handle->findUser(userId) : nullptr)
        s.desks->addOrUpdateUser(user);
}

void CYnLiveForm::onSpeakChanged(int userId, bool on)
{
    YnLiveFormSeams& s = m_ui->seams;
    IYnLiveHandle* handle = liveHandle();
    const bool own = isOwnUser(userId);
    repaintStatusIcons();
    if (own) {
        if (s.controlBar) s.controlBar->setButtonState(4, !on);
        // The tip tells her she may speak; it goes with the permission.
        if (s.userList) s.userList->setMicTipVisible(on);
    }
    if (own && !(handle && handle->getLiveMgrFlagFirst())) {
        // Off the microphone, she may raise her hand again only while the
        // room would take it: the end of the live takes her off too, and
        // then nobody is there to raise a hand to.
        if (!on && s.stageControl) s.stageControl->showStudentButtons(roomTakesOwnHand());
        if (on && s.stageControl) s.stageControl->setSpeakingState(true);
    }
    if (!s.desks) return;
    if (!on) {
        s.desks->removeUser(userId);
        return;
    }
    if (SharedYnUserLivePtr user = handle ? handle->findUser(userId) : nullptr)
        s.desks->addOrUpdateUser(user);
}

void CYnLiveForm::onControl(int /*userId*/, bool on)
{
    YnLiveFormSeams& s = m_ui->seams;
    IYnLiveHandle* handle = liveHandle();
    const bool someoneLive = handle && handle->getLiveMgrFlagSecond();
    // Without hand raising the raised hands are down.
    repaintStatusIcons();
    // The host's switch shows the room's hand raising whoever is live: on
    // entering, the room tells its state before anybody went live.
    if (s.controlBar) s.controlBar->setButtonState(3, on);
    if (!someoneLive && on) {
        if (s.stageControl) s.stageControl->showStudentButtons(false);
        return;
    }
    if (s.stageControl) {
        if (handle && (handle->getLiveMgrFlagFirst() || handle->getChatValue()))
            s.stageControl->showStudentButtons(false);
        else
            s.stageControl->showStudentButtons(on);
    }
    if (on && s.chat) s.chat->addHandUpModeTip();
}

void CYnLiveForm::onControlLive(int userId, bool on)
{
    YnLiveFormSeams& s = m_ui->seams;
    const bool own = isOwnUser(userId);
    repaintStatusIcons();
    if (s.stage) s.stage->setLiveState(on, own);
    if (s.controlBar) s.controlBar->setControlButtonsVisible(on, own);
    if (s.title) s.title->setLiveControl(on, own);
    if (s.builtinPlayer) s.builtinPlayer->setPlayState(on, own);
}

void CYnLiveForm::onRoomNotice(int value, const QString& text)
{
    YnLiveFormSeams& s = m_ui->seams;
    // A refused save carries the service's reason, not a notice: the room's
    // notice stays as it was and only the editor hears of the failure.
    if (value == 0) {
        if (s.chat) s.chat->setNoticeText(text);
        if (s.userList) s.userList->setNoticeEmpty(text.isEmpty());
    }
    if (s.notice && s.notice->isEditorVisible()) s.notice->setSaveResult(value == 0);
}

void CYnLiveForm::onDeviceRemoved(int device, int state, bool removed)
{
    if (!removed || state != 0) return;
    QString text;
    if (device == eLiveEventMicOpened)
        text = tr("the microphone device you are using has been removed!");
    else if (device == eLiveEventPlayerOpened)
        text = tr("the volume device you are using has been removed!");
    else
        return;
    CYnBalloonTip::showToast(geometry().center(), text);
}

void CYnLiveForm::onTreasureInfo(const SharedYnBasePtr& record)
{
    if (m_ui->treasureInfoForm) m_ui->treasureInfoForm->close();
    if (!makers().treasureInfoForm) {
        missingOnce("the treasure detail window");
        return;
    }
    QWidget* form = makers().treasureInfoForm(this, record);
    if (!form) return;
    m_ui->treasureInfoForm = form;
    if (auto* base = qobject_cast<CYnWidgetBase*>(form))
        base->showWindow();
    else
        form->show();
}

void CYnLiveForm::showDataForm(int userId)
{
    if (makers().showDataForm)
        makers().showDataForm(userId);
    else
        missingOnce("the profile card");
}

void CYnLiveForm::showBalloonAt(QWidget* anchor, const QString& text)
{
    QWidget* at = anchor ? anchor : this;
    CYnBalloonTip::showTip(at->mapToGlobal(QPoint(at->width() / 2, 0)), text, 2, 1);
}

void CYnLiveForm::showToastAtTop(const QString& text)
{
    const QRect g = geometry();
    CYnBalloonTip::showToast(QPoint(g.center().x(), g.top()), text);
}

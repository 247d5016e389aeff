#include "YnLiveFormUi.h"

#include <YnLog.h>

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

#include "YnAtPersonMsg.h"
#include "YnLiveForm.h"
#include "YnLiveFormChat.h"
#include "YnLiveFormChatSeams.h"
#include "YnLiveFormContrl.h"
#include "YnLiveFormInput.h"
#include "YnLiveFormPartSeams.h"
#include "YnLiveFormPlayer.h"
#include "YnLiveFormStage.h"
#include "YnLiveFormStageControl.h"
#include "YnLiveFormStageDesktop.h"
#include "YnLiveFormStageTeacher.h"
#include "YnLiveFormTitle.h"
#include "YnShareAreaHolder.h"

namespace {

// A part that is not part of the program yet: an empty widget of its place
// in the layout, so the window keeps its shape.
CYnLiveFormUiItem* standIn(CYnLiveForm* window, QWidget* parent, const char* name)
{
    auto* item = new CYnLiveFormUiItem(window, parent);
    item->setObjectName(QString::fromLatin1(name));
    item->setAttribute(Qt::WA_StyledBackground);
    return item;
}

}  // namespace

CYnLiveFormUi::CYnLiveFormUi(CYnLiveForm* window) : QObject(window), m_window(window)
{
    setupUi(window);
    parts = {title, stage, userList, player, barrage, controlBar};
}

CYnLiveFormUi::~CYnLiveFormUi() = default;

void CYnLiveFormUi::setupUi(CYnLiveForm* window)
{
    auto* outer = new QVBoxLayout(window);
    outer->setSpacing(0);
    outer->setContentsMargins(16, 16, 16, 16);
    window->resize(kWidth, kHeight);
    window->setMinimumSize(kWidth, kHeight);

    // The players ask their host for the start list and the selector while
    // they are built: the host comes first. The player manager is the one
    // of the process.
    shareAreaHolder = new CYnShareAreaHolder(window);
    shareAreaHolder->setRefusedHandler([this] {
        if (seams.builtinPlayer) seams.builtinPlayer->onSharePushFailed();
    });
    playerHost = new CYnLiveFormPlayerHost(window, shareAreaHolder);
    CYnLiveForm::setPlayerManager(CYnPlayerManagerSeam::instance());

    widgetMain = new QWidget(window);
    widgetMain->setObjectName(QStringLiteral("widgetMain"));
    outer->addWidget(widgetMain);
    auto* mainBox = new QVBoxLayout(widgetMain);
    mainBox->setSpacing(0);
    mainBox->setContentsMargins(0, 0, 0, 0);

    auto* titleBar = new CYnLiveFormTitle(widgetMain, window);
    title = titleBar;
    seams.title = titleBar;
    seams.notice = titleBar;
    seams.replyView = titleBar;
    mainBox->addWidget(title);

    auto* row = new QHBoxLayout();
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    mainBox->addLayout(row, 1);

    leftColumn = new QWidget(widgetMain);
    row->addWidget(leftColumn, 1);
    auto* column = new QVBoxLayout(leftColumn);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);

    auto* liveStage = new CYnLiveFormStage(leftColumn, window);
    stage = liveStage;
    column->addWidget(stage);
    // The stage's buttons keep the window's share-area selector, which the
    // player overlay's start-sharing action shows too.
    liveStage->stageControl()->setShareAreaHolder(shareAreaHolder);
    seams.stage = liveStage;
    seams.teacher = liveStage->teacherCard();
    seams.stageControl = liveStage->stageControl();
    seams.desks = liveStage->deskStrip()->deskView();
    player = new CYnLiveFormPlayer(window, leftColumn);
    column->addWidget(player, 1);
    m_playerSeams.reset(new CYnLivePlayerSeams(player));
    seams.player = m_playerSeams.get();
    seams.builtinPlayer = m_playerSeams.get();
    // The barrage floats over the column; the window keeps it on the player.
    if (CYnLiveForm::makers().barrage) barrage = CYnLiveForm::makers().barrage(leftColumn, window);
    if (!barrage) {
        YNLOG_NOTICE("ui\\YnLiveForm") << "no barrage part in this program";
        barrage = standIn(window, leftColumn, "liveBarrageStandIn");
        barrage->resize(428, 78);
        barrage->hide();
    }
    controlBar = new CYnLiveFormContrl(leftColumn, window);
    column->addWidget(controlBar);
    m_controlSeams.reset(new CYnLiveContrlSeams(controlBar));
    seams.controlBar = m_controlSeams.get();
    // Null until the gift bar and the ads label join the bar.
    seams.ads = controlBar->adsLabel();
    seams.rewards = controlBar->giftBar();

    // The user panel holds the room's chat parts and fills their seams;
    // without it the tree holds them in the panel's place.
    if (CYnLiveForm::makers().userPanel) {
        userList = CYnLiveForm::makers().userPanel(widgetMain, window, seams);
        userList->setFixedWidth(kUserListWidth);
        row->addWidget(userList);
        chatView = userList->findChild<CYnLiveFormChat*>();
        atPersonMsg = userList->findChild<CYnAtPersonMsg*>();
        chatInput = userList->findChild<CYnLiveFormInput*>();
        return;
    }
    userList = standIn(window, widgetMain, "liveUserListStandIn");
    userList->setFixedWidth(kUserListWidth);
    auto* userBox = new QVBoxLayout(userList);
    userBox->setSpacing(0);
    userBox->setContentsMargins(0, 0, 0, 0);
    row->addWidget(userList);
    setupChat(window);
    // The treasure chest floats over the column's bottom right.
    if (CYnLiveForm::makers().treasurePop) seams.treasurePop = CYnLiveForm::makers().treasurePop(userList);
}

void CYnLiveFormUi::setupChat(CYnLiveForm* window)
{
    auto* box = static_cast<QVBoxLayout*>(userList->layout());
    chatView = new CYnLiveFormChat(userList);
    atPersonMsg = new CYnAtPersonMsg(userList);
    chatInput = new CYnLiveFormInput(userList, window);
    box->addWidget(chatView, 1);
    box->addWidget(atPersonMsg);
    box->addWidget(chatInput);
    // Mentions of the signed-in user go to the bar, a click on the bar
    // scrolls the chat; the input's hidden save command saves the history.
    atPersonMsg->follow(chatView);
    connect(chatInput, &CYnLiveFormInput::signalSaveHtml, chatView, &CYnLiveFormChat::signalSaveHtml);
    // "@ta" of the chat's menu mentions the user in the input; a sender's
    // card opens through the program's profile opener.
    connect(chatView, &CYnLiveFormChat::signalInsertAtMsg, chatInput, &CYnLiveFormInput::insertAtPerson);
    connect(chatView, &CYnLiveFormChat::signalShowDataForm, window, &CYnLiveForm::showDataForm);
    m_chatSeams.reset(new CYnLiveFormChatSeams(chatView, chatInput));
    seams.chat = m_chatSeams.get();
    seams.input = m_chatSeams.get();
    resetChat();
}

void CYnLiveFormUi::resetChat()
{
    chatView->setNoticeVisible(true);
    chatView->clearAll();
    atPersonMsg->clearMessages();
    chatInput->resetInput();
}

void CYnLiveFormUi::resetUi()
{
    roleMode = 1;
    ownCameraLive = false;
    memberCameraLive = false;
    for (CYnLiveFormUiItem* part : parts) part->initItem();
    // The user panel resets its chat parts itself.
    if (!seams.userList) resetChat();
    setFullLayout(true);
    setWindowTitleText(QString());
    quietClose = false;
    m_window->resize(kWidth, kHeight);
    for (const QPointer<QWidget>& form : openedForms)
        if (form) form->close();
    openedForms.clear();
}

void CYnLiveFormUi::setWindowTitleText(const QString& text)
{
    m_window->setWindowTitle(text);
    if (seams.title) seams.title->setTitleText(m_window->windowTitle());
}

void CYnLiveFormUi::setRoleMode(int mode)
{
    if (mode != 0) roleMode = mode;
    for (CYnLiveFormUiItem* part : parts) part->setItemMode(roleMode);
}

void CYnLiveFormUi::setItemRoomKind(int kind)
{
    for (CYnLiveFormUiItem* part : parts) part->setItemRoomKind(kind);
}

void CYnLiveFormUi::setFullLayout(bool full)
{
    const QRect window = m_window->geometry();
    if ((window.width() >= kWidth) == full) return;
    const QRect left = leftColumn->geometry();
    const QRect users = userList->geometry();
    QRect next = window;
    if (full) {
        m_window->setMinimumWidth(kWidth);
        next.setLeft(window.left() - left.width());
        next.setWidth(left.width() + users.width() + 32);
    } else {
        m_window->setMinimumWidth(32 + kUserListWidth);
        next.setLeft(window.left() + users.x());
        next.setWidth(users.width() + 32);
    }
    m_window->setResizable(full);
    leftColumn->setVisible(full);
    m_window->setGeometry(next);
}

/*
 * Builds the column of tabs, pages and chat input beside the live picture, and joins its parts
 * with signals so that most of them never refer to one another directly. The constructor creates
 * the widgets, connects them, points the seam adapters at them, makes the optional treasure popup
 * and ends with initItem, which puts everything into the empty starting state and can be called
 * again later. After that, window events come in through the adapters handed out by fillSeams,
 * while clicks and typing run through the connections made in connectParts. Tabs and search both
 * work by switching two stacks, so the order in which pages are added is part of the contract. The
 * installable hooks are static and shared by all panels, and two of them are read only while a
 * panel is being constructed.
 */
#include "YnLiveFormUserList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QSpacerItem>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "YnAtPersonMsg.h"
#include "YnControls.h"
#include "YnFansMedalSelectForm.h"
#include "YnFansMedalWing.h"
#include "YnFormRegistry.h"
#include "YnHandles.h"
#include "YnLiveForm.h"
#include "YnLiveFormChat.h"
#include "YnLiveFormChatSeams.h"
#include "YnLiveFormInput.h"
#include "YnLiveFormUi.h"
#include "YnLiveFormVipList.h"
#include "YnLiveMemberView.h"
#include "YnLiveSearchView.h"
#include "YnLiveVipMemberView.h"
#include "YnLog.h"
#include "YnMainFormOpeners.h"
#include "YnUiUtils.h"
#include "YnVerifyForm.h"

namespace {

const char* const kStyle = ":/resources/styles/formliveforuser.css";
const char* const kLogFile = "ui\\YnLiveFormUserList";

// The buttons become one exclusive group simply by sharing a parent: auto-exclusive siblings
// uncheck each other, and a click on the checked one leaves it checked. The search button on the
// same strip is not checkable and so stays outside the group.
QPushButton* tabButton(QWidget* parent, const char* name)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setCheckable(true);
    button->setAutoExclusive(true);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setContextMenuPolicy(Qt::NoContextMenu);
    return button;
}

// The layout is installed on w at once, so w->layout() is a QVBoxLayout from here on; buildInput
// relies on that when it casts the right-hand column's layout back.
QVBoxLayout* plainColumn(QWidget* w, int top = 0)
{
    auto* box = new QVBoxLayout(w);
    box->setSpacing(0);
    box->setContentsMargins(0, top, 0, 0);
    return box;
}

}  // namespace

// The small interfaces the live window's event entry calls, one on each of
// the lists and medal parts the panel holds.
struct CYnLiveFormUserList::Seams
{
    struct Members : IYnLiveMemberView
    {
        // Null until the panel's constructor has built the view; the calls below don't test it, so
        // an adapter may be used only after construction. The same holds for the other adapters.
        CYnLiveMemberView* v = nullptr;
        void addUsers(const YnLiveUsers& users) override { v->addUsers(users); }
        void updateUsers(const YnLiveUsers& users) override { v->updateUsers(users); }
        void removeUsers(const std::vector<int>& ids) override { v->removeUsers(ids); }
        void clearUsers() override { v->clearUsers(); }
        // An item view draws its rows on the viewport, so the update has to go there and not to
        // the view itself. It schedules a paint and returns; nothing is drawn inside the call.
        void repaint() override { v->viewport()->update(); }
    } members;
    struct Search : IYnLiveSearchView
    {
        CYnLiveSearchView* v = nullptr;
        void addUsers(const YnLiveUsers& users) override { v->addUsers(users); }
        void removeUsers(const std::vector<int>& ids) override { v->removeUsers(ids); }
        void clearUsers() override { v->clearUsers(); }
        void repaint() override { v->viewport()->update(); }
    } search;
    struct Vip : IYnLiveFormVipList
    {
        CYnLiveFormVipList* v = nullptr;
        void setRankingUsers(const YnLiveUsers& users, bool lastWeek) override
        {
            v->setRankingUsers(users, lastWeek);
        }
        void updateUsers(const YnLiveUsers& users) override { v->updateUsers(users); }
        void clearRanking(bool lastWeek) override { v->clearRanking(lastWeek); }
        void setRankingFailed(bool lastWeek) override { v->setRankingFailed(lastWeek); }
        void repaint() override
        {
            // The call doesn't say which ranking changed, so both trees are repainted.
            v->lastWeekView()->viewport()->update();
            v->thisWeekView()->viewport()->update();
        }
    } vip;
    struct MedalList : IYnFansMedalListView
    {
        CYnFansMedalListView* v = nullptr;
        void setMedals(const SharedYnBasePtr& record) override { v->setMedals(record); }
        void clearMedals() override { v->clearMedals(); }
    } medalList;
    struct MedalButton : IYnFansMedalButton
    {
        CYnFansMedalButton* b = nullptr;
        void setMedals(const SharedYnBasePtr& record) override { b->setMedals(record); }
        QWidget* buttonWidget() override { return b; }
    } medalButton;
};

// A function-local static keeps the maker usable from other static initialisers. It is shared by
// all panels and read once in the constructor, so a maker installed later has no effect on a panel
// that already exists.
CYnLiveFormUserList::TreasurePopMaker& CYnLiveFormUserList::treasurePopMaker()
{
    static TreasurePopMaker maker;
    return maker;
}

// Shared by all panels and copied in connectParts, so openers must be set before the panel is
// made. Those left empty among role mode, profile card and friend request get defaults there.
YnMemberMenuOpeners& CYnLiveFormUserList::menuOpeners()
{
    static YnMemberMenuOpeners openers;
    return openers;
}

// Unlike the other two hooks this one is looked up again at each check, so a function installed
// later counts from the next initItem on.
std::function<bool()>& CYnLiveFormUserList::verifiedFlag()
{
    static std::function<bool()> flag;
    return flag;
}

// The order matters: the adapters take pointers to widgets that buildTree makes, and initItem
// touches nearly all parts, the treasure popup included, so it comes last. Being virtual, initItem
// runs this class's version when called from here, even if a derived class overrides it.
CYnLiveFormUserList::CYnLiveFormUserList(CYnLiveForm* liveForm, QWidget* parent)
    : CYnLiveFormUiItem(liveForm, parent), m_seams(new Seams)
{
    setObjectName(QStringLiteral("CYnLiveFormUserList"));
    setFixedWidth(kWidth);
    setStyleSheet(readTextFile(QString::fromLatin1(kStyle)));
    buildTree();
    connectParts();

    m_seams->members.v = m_memberView;
    m_seams->search.v = m_searchView;
    m_seams->vip.v = m_vipList;
    m_seams->medalList.v = m_medalPopup->listView();
    m_seams->medalButton.b = m_medalButton;
    m_chatSeams.reset(new CYnLiveFormChatSeams(m_chatView, m_chatInput));

    setVerified(accountVerified());
    if (treasurePopMaker()) {
        // The maker may return null, or a popup without a widget; both cases are tolerated here
        // and in placeTreasurePop. The popup gets its position at the panel's next resize, not
        // here.
        m_treasurePop = treasurePopMaker()(this);
        if (m_treasurePop && m_treasurePop->widget()) {
            if (auto* base = qobject_cast<CYnWidgetBase*>(m_treasurePop->widget()))
                base->showWindow();
            else
                m_treasurePop->widget()->show();
        }
    } else {
        YNLOG_INFO(kLogFile) << "no treasure popup is installed: treasure draws are not shown";
    }
    initItem();
}

CYnLiveFormUserList::~CYnLiveFormUserList()
{
    // Runs before the base class deletes the child widgets. The chat input is still alive at this
    // point, but its two popup callbacks hold a QPointer that is now null, so a late show or hide
    // does nothing.
    delete m_medalPopup;
}

// Pages are addressed by number elsewhere: 0 chat, 1 members, 2 VIP rankings, 3 search. The
// numbers come only from the order of the addWidget calls on m_pageStack, buildChatPage making the
// first, so a page inserted in between would shift the tabs and the search. On m_tabStack 0 is the
// tab strip and 1 the search edit.
void CYnLiveFormUserList::buildTree()
{
    plainColumn(this);
    m_widgetRight = new QWidget(this);
    // enterSearch and leaveSearch select this widget by its object name in their style sheets, so
    // renaming it would stop the background from changing.
    m_widgetRight->setObjectName(QStringLiteral("widgetRight"));
    m_widgetRight->setAttribute(Qt::WA_StyledBackground);
    layout()->addWidget(m_widgetRight);
    auto* right = plainColumn(m_widgetRight);

    // Tabs, or the search edit while searching.
    m_tabStack = new QStackedWidget(m_widgetRight);
    m_tabStack->setFixedHeight(38);
    right->addWidget(m_tabStack);
    auto* widgetTab = new QWidget(m_tabStack);
    widgetTab->setObjectName(QStringLiteral("widgetTab"));
    widgetTab->setAttribute(Qt::WA_StyledBackground);
    auto* tabs = new QHBoxLayout(widgetTab);
    tabs->setSpacing(10);
    tabs->setContentsMargins(20, 0, 20, 0);
    m_buttonChat = tabButton(widgetTab, "buttonChat");
    m_buttonRoom = tabButton(widgetTab, "buttonRoom");
    m_buttonVip = tabButton(widgetTab, "buttonVip");
    m_buttonSearch = new QPushButton(widgetTab);
    m_buttonSearch->setObjectName(QStringLiteral("buttonSearch"));
    m_buttonSearch->setFlat(true);
    m_buttonSearch->setFocusPolicy(Qt::NoFocus);
    m_buttonSearch->hide();
    tabs->addWidget(m_buttonChat);
    tabs->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    tabs->addWidget(m_buttonRoom);
    tabs->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    tabs->addWidget(m_buttonVip);
    tabs->addWidget(m_buttonSearch);
    m_tabStack->addWidget(widgetTab);

    auto* widgetSearch = new QWidget(m_tabStack);
    widgetSearch->setObjectName(QStringLiteral("widgetSearch"));
    auto* searchRow = new QHBoxLayout(widgetSearch);
    searchRow->setSpacing(0);
    searchRow->setContentsMargins(10, 0, 10, 0);
    m_editSearch = new CYnControlEditSearch(widgetSearch);
    m_editSearch->setObjectName(QStringLiteral("editSearch"));
    m_editSearch->setFixedHeight(28);
    if (QLayout* inner = m_editSearch->layout()) inner->setContentsMargins(0, 0, 30, 0);
    searchRow->addWidget(m_editSearch);
    m_tabStack->addWidget(widgetSearch);

    // The four pages.
    m_pageStack = new QStackedWidget(m_widgetRight);
    // The stretch of 1 gives the pages all the height left over by the fixed 38-pixel tab strip
    // and the fixed input area.
    right->addWidget(m_pageStack, 1);
    buildChatPage();

    auto* memberPage = new QWidget(m_pageStack);
    m_memberView = new CYnLiveMemberView(memberPage);
    m_memberView->setObjectName(QStringLiteral("treeviewMember"));
    // With this policy the view emits customContextMenuRequested on a right click in place of
    // handling the event itself. The search list is set up the same way.
    m_memberView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_memberView->setHeaderHidden(true);
    m_memberView->setFrameShape(QFrame::NoFrame);
    m_memberView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_memberView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_memberView->setProperty("showDropIndicator", false);
    m_memberView->setIndentation(0);
    m_memberView->setRootIsDecorated(false);
    m_memberView->setSortingEnabled(true);
    m_memberView->setExpandsOnDoubleClick(false);
    m_memberView->setAnimated(false);
    plainColumn(memberPage)->addWidget(m_memberView);
    m_pageStack->addWidget(memberPage);

    m_vipList = new CYnLiveFormVipList(m_pageStack);
    m_vipList->setObjectName(QStringLiteral("CYnLiveFormVipList"));
    m_pageStack->addWidget(m_vipList);

    auto* searchPage = new QWidget(m_pageStack);
    auto* searchBox = plainColumn(searchPage, 8);
    m_labelNoResult = new QLabel(tr("No search results"), searchPage);
    m_labelNoResult->setObjectName(QStringLiteral("labelNoResult"));
    m_labelNoResult->setAlignment(Qt::AlignHCenter);
    // The view is given the label at construction, so the label has to be created first.
    m_searchView = new CYnLiveSearchView(m_labelNoResult, searchPage);
    m_searchView->setObjectName(QStringLiteral("listviewSearch"));
    m_searchView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_searchView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_searchView->setFrameShape(QFrame::NoFrame);
    m_searchView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_searchView->setProperty("showDropIndicator", false);
    searchBox->addWidget(m_labelNoResult);
    searchBox->addWidget(m_searchView);
    m_pageStack->addWidget(searchPage);

    // The live window may be null, in which case the panel itself is passed. The cast gives both
    // branches of the conditional a common type.
    m_menu = new CYnLiveFormViewMenu(liveForm() ? static_cast<QObject*>(liveForm()) : this);
    buildInput();

    m_buttonChat->setText(tr("ClassRoom"));
    m_buttonRoom->setText(tr("ClassMember"));
    m_buttonVip->setText(QStringLiteral("贵宾席"));
    m_labelNoticeTip->setText(tr("Notice"));
    m_labelNoticeTip->setToolTip(tr("Notice").toHtmlEscaped());
    m_labelMicrophoneTip->setText(tr("You get access to the mic,please speak to the microphone!"));
}

void CYnLiveFormUserList::buildChatPage()
{
    auto* widgetChat = new QWidget(m_pageStack);
    widgetChat->setObjectName(QStringLiteral("widgetChat"));
    auto* box = plainColumn(widgetChat);

    m_widgetNotice = new QWidget(widgetChat);
    m_widgetNotice->setObjectName(QStringLiteral("widgetNotice"));
    m_widgetNotice->setAttribute(Qt::WA_StyledBackground);
    m_widgetNotice->setFixedHeight(18);
    auto* notice = new QHBoxLayout(m_widgetNotice);
    notice->setSpacing(10);
    notice->setContentsMargins(10, 0, 0, 0);
    m_labelNoticeTip = new QLabel(m_widgetNotice);
    m_labelNoticeTip->setObjectName(QStringLiteral("labelNoticeTip"));
    m_labelNoticeTip->setTextFormat(Qt::PlainText);
    m_labelNoticeTip->setAlignment(Qt::AlignBottom | Qt::AlignLeft);
    m_buttonWebNotice = new QPushButton(m_widgetNotice);
    m_buttonWebNotice->setObjectName(QStringLiteral("buttonWebNotice"));
    m_buttonWebNotice->setCheckable(true);
    m_buttonWebNotice->setFlat(true);
    notice->addWidget(m_labelNoticeTip);
    notice->addItem(new QSpacerItem(40, 18, QSizePolicy::Expanding, QSizePolicy::Minimum));
    notice->addWidget(m_buttonWebNotice);
    box->addWidget(m_widgetNotice);

    // The room's chat parts, wired as the live window wires them.
    m_chatView = new CYnLiveFormChat(widgetChat);
    m_chatView->setObjectName(QStringLiteral("webView"));
    m_atPersonMsg = new CYnAtPersonMsg(widgetChat);
    // Only the chat view stretches. When the 28-pixel microphone tip is hidden the layout gives
    // its height to the chat, and takes it back when the tip is shown.
    box->addWidget(m_chatView, 1);
    box->addWidget(m_atPersonMsg);

    m_widgetMicrophoneTip = new QWidget(widgetChat);
    m_widgetMicrophoneTip->setObjectName(QStringLiteral("widgetMicrophoneTip"));
    m_widgetMicrophoneTip->setAttribute(Qt::WA_StyledBackground);
    m_widgetMicrophoneTip->setFixedHeight(28);
    auto* mic = new QHBoxLayout(m_widgetMicrophoneTip);
    mic->setSpacing(0);
    mic->setContentsMargins(10, 0, 10, 0);
    m_labelMicrophoneTip = new QLabel(m_widgetMicrophoneTip);
    m_labelMicrophoneTip->setObjectName(QStringLiteral("labelMicrophoneTip"));
    m_labelMicrophoneTip->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    mic->addWidget(m_labelMicrophoneTip);
    box->addWidget(m_widgetMicrophoneTip);
    m_pageStack->addWidget(widgetChat);
}

void CYnLiveFormUserList::buildInput()
{
    auto* area = new QWidget(m_widgetRight);
    area->setObjectName(QStringLiteral("widgetInputArea"));
    area->setFixedHeight(kInputHeight);
    auto* stack = new QStackedLayout(area);
    // StackAll keeps both widgets visible at full size, one over the other, where the default mode
    // would show only one. The first one added, the chat input, becomes the current one and would
    // lie on top, hence the raise of the verification bar below.
    stack->setStackingMode(QStackedLayout::StackAll);
    m_chatInput = new CYnLiveFormInput(this, liveForm());
    m_verifyPop = new CYnVerifyPop(this);
    m_verifyPop->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    stack->addWidget(m_chatInput);
    stack->addWidget(m_verifyPop);
    m_verifyPop->raise();
    static_cast<QVBoxLayout*>(m_widgetRight->layout())->addWidget(area);

    // The input's medal badge and its selection popup.
    // A window of its own (a frameless popup): owned by the panel, deleted
    // by its destructor, never torn down among a dying window's children.
    m_medalPopup = new CYnFansMedalSelectForm(nullptr);
    m_medalPopup->setObjectName(QStringLiteral("FansMedalSelectForm"));
    m_medalButton = new CYnFansMedalButton(m_chatInput, m_medalPopup);
    // The callbacks stored in the button and the input can be called while the window or the popup
    // is going away, so they hold guarded pointers and test them before use.
    QPointer<CYnLiveForm> form = liveForm();
    m_medalButton->setAttachToLiveWindow([form](QWidget* popup) {
        if (form) form->attachWindow(popup);
    });
    // The popup is the panel's child: it lives as long as the window it is
    // attached to.
    QPointer<CYnFansMedalSelectForm> popup = m_medalPopup;
    m_chatInput->setFansMedalButton(
        m_medalButton,
        [popup] {
            if (popup) popup->emitShow();
        },
        [popup] {
            if (popup) popup->hide();
        });
    connect(m_medalButton, &CYnFansMedalWing::signalClick, m_chatInput,
            &CYnLiveFormInput::onFansMedalClicked);
}

// Expects the whole tree to exist, since it dereferences the views, the input and the menu without
// tests. It is called once, from the constructor; a second call would double the connections.
void CYnLiveFormUserList::connectParts()
{
    // The tabs react to clicked, which setChecked does not emit. Code that checks a tab therefore
    // has to switch the page as well, as initItem does.
    connect(m_buttonChat, &QPushButton::clicked, this, [this] { m_pageStack->setCurrentIndex(0); });
    connect(m_buttonRoom, &QPushButton::clicked, this, [this] { m_pageStack->setCurrentIndex(1); });
    connect(m_buttonVip, &QPushButton::clicked, this, [this] { m_pageStack->setCurrentIndex(2); });
    connect(m_memberView, &CYnLiveMemberView::signalMemberCount, this, &CYnLiveFormUserList::setMemberCount);
    // The button has already toggled itself when clicked arrives, so checked is the new state.
    // setNoticeEmpty then sets the same state again, which emits no further clicked and cannot
    // loop.
    connect(m_buttonWebNotice, &QPushButton::clicked, this,
            [this](bool checked) { setNoticeEmpty(!checked); });
    connect(m_buttonSearch, &QPushButton::clicked, this, &CYnLiveFormUserList::enterSearch);
    // Emptying the edit ends the search just as losing the focus does. This connection is made
    // before the one to filterSearch and so runs first: leaveSearch shows the "no results" label,
    // then filterSearch with the empty text decides whether it stays.
    connect(m_editSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty()) Q_EMIT m_editSearch->signalLostFocus();
    });
    connect(m_editSearch, &QLineEdit::textChanged, this, &CYnLiveFormUserList::filterSearch);
    connect(m_editSearch, &CYnControlEditSearch::signalLostFocus, this, &CYnLiveFormUserList::leaveSearch);

    // The chat's own save (Documents, "chatMessage.html", 0600) runs on the
    // input's hidden command; mentions of the signed-in user go to the bar
    // and a click on the bar scrolls the chat.
    connect(m_chatInput, &CYnLiveFormInput::signalSaveHtml, m_chatView, &CYnLiveFormChat::signalSaveHtml);
    connect(m_chatView, &CYnLiveFormChat::signalInsertAtMsg, m_chatInput, &CYnLiveFormInput::insertAtPerson);
    m_atPersonMsg->follow(m_chatView);

    m_menu->attachListView(m_searchView);
    m_menu->attachTreeView(m_memberView);
    m_menu->attachTreeView(m_vipList->lastWeekView());
    m_menu->attachTreeView(m_vipList->thisWeekView());
    // A copy, so that the defaults filled in below stay with this panel. Written into the shared
    // object, the role mode default would tie later panels to this panel's window.
    YnMemberMenuOpeners openers = menuOpeners();
    QPointer<CYnLiveForm> form = liveForm();
    // The role mode is read from the window at each call, so changes to it are followed. Once the
    // window is gone the answer is 1.
    if (!openers.roleMode) openers.roleMode = [form] { return form ? form->ui()->roleMode : 1; };
    // The main window's openers are the program's profile cards and
    // friend-request window.
    if (!openers.showDataForm)
        openers.showDataForm = [](int mode, int userId) { ynMainShowDataForm(mode, userId); };
    if (!openers.showInviteFriend)
        openers.showInviteFriend = [](const SharedYnUserContactPtr& contact) {
            ynMainShowInviteFriend(0, contact, QString());
        };
    m_menu->setOpeners(openers);
    connect(m_menu, &CYnLiveFormViewMenu::signalAtPerson, m_chatInput, &CYnLiveFormInput::insertAtPerson);
    connect(m_chatView, &CYnLiveFormChat::signalShowDataForm, m_menu, &CYnLiveFormViewMenu::showUserCard);
}

// The pointers handed out belong to the panel and must not be used after it is destroyed. One
// object serves as both the chat and the input seam, and treasurePop stays null when no popup was
// made.
void CYnLiveFormUserList::fillSeams(YnLiveFormSeams& seams)
{
    seams.userList = this;
    seams.members = &m_seams->members;
    seams.search = &m_seams->search;
    seams.vipList = &m_seams->vip;
    seams.medalList = &m_seams->medalList;
    seams.medalButton = &m_seams->medalButton;
    seams.chat = m_chatSeams.get();
    seams.input = m_chatSeams.get();
    seams.treasurePop = m_treasurePop;
}

// Asks the installed function first, then the main window's handle. The dynamic_cast also gives
// null for a handle of another type, which is treated like a missing one.
bool CYnLiveFormUserList::accountVerified() const
{
    if (verifiedFlag()) return verifiedFlag()();
    // Without the main window's handle nothing is known: the input stays
    // usable rather than veiled.
    if (auto* handle = dynamic_cast<IYnMainHandle*>(::getHandle(eIdMain))) return handle->getUserFlag();
    return true;
}

// The bar shares the input's area, so showing it covers the input and hiding it uncovers the
// input; the input itself is neither disabled nor cleared.
void CYnLiveFormUserList::setVerified(bool verified)
{
    m_verifyPop->setVisible(!verified);
    if (!verified) m_verifyPop->raise();
}

void CYnLiveFormUserList::setMicTipVisible(bool visible)
{
    m_widgetMicrophoneTip->setVisible(visible);
}

// Keeps four things in step: the button's checked state, the caption, the notice inside the chat
// view and the strip's colour. The strip itself stays visible, because it carries the button that
// brings the notice back.
void CYnLiveFormUserList::setNoticeEmpty(bool empty)
{
    m_buttonWebNotice->setChecked(!empty);
    m_labelNoticeTip->setVisible(!empty);
    m_chatView->setNoticeVisible(!empty);
    m_widgetNotice->setStyleSheet(empty ? QStringLiteral("QWidget#widgetNotice{background-color:#f1f9ff;}")
                                        : QStringLiteral("QWidget#widgetNotice{background-color:#e6f0f7;}"));
}

// The menu and the member tree get the same bits, so that what the menu offers matches what the
// tree shows.
void CYnLiveFormUserList::setRoleFlags(int roleBits)
{
    m_menu->setRoleFlags(roleBits);
    m_memberView->setRoleMode(roleBits);
}

// The panel has no modes of its own; a mode change leaves it as it is.
void CYnLiveFormUserList::setItemMode(int) {}

// Returns the panel to its state for an empty room: lists, chat, input and mentions cleared, chat
// tab and chat page in front. It also ends a search in progress, since both stacks go back to 0.
// Runs at the end of construction and may be repeated.
void CYnLiveFormUserList::initItem()
{
    setNoticeEmpty(true);
    m_buttonChat->setChecked(true);
    m_atPersonMsg->clearMessages();
    setMicTipVisible(false);
    m_tabStack->setCurrentIndex(0);
    m_pageStack->setCurrentIndex(0);
    m_memberView->clearUsers();
    m_vipList->clearRanking(true);
    m_vipList->clearRanking(false);
    m_searchView->clearUsers();
    m_chatView->clearAll();
    m_chatInput->resetInput();
    m_menu->resetRoleFlags();
    if (m_treasurePop) m_treasurePop->stopTreasure();
    // Asked again at each reset, so an account verified since the last one loses the bar here
    // without a separate setVerified call.
    setVerified(accountVerified());
    m_verifyPop->reset();
}

// Fed by the member tree's signal. A count of 12 gives the translated caption followed by " (12)
// "; zero or less gives the caption alone.
void CYnLiveFormUserList::setMemberCount(int count)
{
    m_buttonRoom->setText(count > 0 ? tr("ClassMember") + QStringLiteral(" (%1) ").arg(count)
                                    : tr("ClassMember"));
}

void CYnLiveFormUserList::enterSearch()
{
    // Must be read before the page changes, and not while the search page is showing, because
    // leaveSearch returns to it. Coming from the VIP page it holds 2, so closing the search leads
    // back to the rankings.
    m_rememberedPage = m_pageStack->currentIndex();
    m_tabStack->setCurrentIndex(1);
    m_pageStack->setCurrentIndex(3);
    m_editSearch->setFocus();
    m_widgetRight->setStyleSheet(QStringLiteral("QWidget#widgetRight{background-color:white;}"));
}

void CYnLiveFormUserList::filterSearch(const QString& text)
{
    // Without a model there is nothing to search, and the label keeps its present state.
    if (!m_searchView->model()) return;
    m_labelNoResult->setVisible(m_searchView->setSearchText(text) == 0);
}

// Also reached when the edit loses the focus, possibly right after the text was emptied. A
// repeated call does no harm, as m_rememberedPage is only read here and the same page is selected
// again.
void CYnLiveFormUserList::leaveSearch()
{
    m_pageStack->setCurrentIndex(m_rememberedPage);
    m_tabStack->setCurrentIndex(0);
    m_labelNoResult->show();
    m_buttonSearch->setFocus(Qt::TabFocusReason);
    m_widgetRight->setStyleSheet(QStringLiteral("QWidget#widgetRight{background-color:#f1f9ff;}"));
}

void CYnLiveFormUserList::resizeEvent(QResizeEvent* ev)
{
    CYnLiveFormUiItem::resizeEvent(ev);
    // The popup is not in a layout, so it has to be moved by hand whenever the panel's size
    // changes.
    placeTreasurePop();
}

void CYnLiveFormUserList::placeTreasurePop()
{
    QWidget* pop = m_treasurePop ? m_treasurePop->widget() : nullptr;
    if (!pop) return;
    const QRect r = rect();
    // QRect's right() and bottom() are the last pixel inside, one less than the size. In a 330 x
    // 700 panel a 100 x 80 popup goes to x = 329 - 100 - 10 = 219 and y = 699 - 80 - 120 = 499. It
    // then ends at row 578, while the 103-pixel input area starts at row 597, so the 120 keeps it
    // above the input; a taller kInputHeight would need a larger offset.
    pop->move(r.right() - pop->width() - 10, r.bottom() - pop->height() - 120);
}

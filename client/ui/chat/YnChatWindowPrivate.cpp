/*
 * Keeps the chat window's pages: a map leads from dialog to page, the stack shows one of them, and
 * the left list decides which. Updates from outside are matched to a page under m_lock and passed
 * on to it; openDialog is the one that creates missing pages. User actions go the other way, from
 * a page or the list through this class to the chat handle. Helpers such as findPage and closePage
 * take no lock and are called here with it held. The sizes recorded in the constructor are the
 * base for later resizing.
 */
#include "YnChatWindowPrivate.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QHBoxLayout>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "YnChatEnv.h"
#include "YnChatWindowCenterWidget.h"
#include "YnChatWindowLeftWidget.h"
#include "YnChatWindowMergeWidget.h"
#include "YnChatWindowRightWidget.h"
#include "YnDbPeers.h"
#include "YnDragWidget.h"
#include "YnFormRegistry.h"
#include "YnForms.h"
#include "YnFriendTest.h"
#include "YnHandles.h"
#include "YnWindowPlacement.h"

// Orders contacts before troops and then by id, so contact 7 and troop 7 are two keys: contact 7,
// contact 9, troop 3. Two objects of the same kind and id count as one key, which lets a reloaded
// dialog object find its existing page. Null ranks as a contact with id 0.
bool CYNChatWindowPrivate::Less::operator()(const SharedIYnDialogPtr& a, const SharedIYnDialogPtr& b) const
{
    const bool ta = a ? a->isTroop() : false;
    const bool tb = b ? b->isTroop() : false;
    if (ta != tb) return ta < tb;
    return (a ? a->getId() : 0) < (b ? b->getId() : 0);
}

CYNChatWindowPrivate::CYNChatWindowPrivate(QWidget* window) : QObject(window), m_window(window)
{
    ynRegisterChatMetaTypes();
    m_mainWidget = new QWidget(window);
    m_mainWidget->setObjectName(QStringLiteral("widgetMain"));
    m_stack = new QStackedWidget(window);
    m_stack->setMinimumWidth(560);
    m_leftBar = new CYNChatWindowLeftWidget(window);
    m_splitter = new QSplitter(Qt::Horizontal, window);
    m_splitter->setHandleWidth(1);
    m_splitter->addWidget(m_leftBar);
    m_splitter->addWidget(m_stack);
    // The page stack, index 1, takes the extra width when the window grows, and neither side can
    // be dragged down to nothing.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setChildrenCollapsible(false);
    m_leftBar->setVisible(false);

    auto* mainLayout = new QHBoxLayout(m_mainWidget);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    mainLayout->addWidget(m_splitter);
    auto* windowLayout = new QVBoxLayout(window);
    // This margin of 16 surrounds the content; maximizeWindow pushes it off the screen by the same
    // amount, so the two values must change together.
    windowLayout->setContentsMargins(16, 16, 16, 16);
    windowLayout->setSpacing(0);
    windowLayout->addWidget(m_mainWidget);

    connect(m_leftBar, &CYNChatWindowLeftWidget::signalCloseUserChat, this,
            &CYNChatWindowPrivate::onCloseUserChat);
    connect(m_leftBar, &CYNChatWindowLeftWidget::signalActiveUserChat, this,
            &CYNChatWindowPrivate::onActiveUserChat);
    connect(m_leftBar, &CYNChatWindowLeftWidget::signalLeftBarHide, this,
            &CYNChatWindowPrivate::onLeftBarHide);

    // onCloseClicked and onLeftBarHide compute their widths from these two, so the window should
    // have its starting size before this object is built.
    m_initialWindowRect = window->geometry();
    m_initialLeftBarRect = m_leftBar->geometry();
}

CYNChatWindowPrivate::~CYNChatWindowPrivate() = default;

IYnChatHandle* CYNChatWindowPrivate::handle() const
{
    return dynamic_cast<IYnChatHandle*>(CYnObjectUi::getHandle(eIdChat));
}

// An empty path stands for a missing dialog as well as for a dialog without an avatar.
QString CYNChatWindowPrivate::avatarPathOf(const SharedIYnDialogPtr& dialog)
{
    std::shared_ptr<_YnImg> image = dialog ? dialog->getAvatar() : nullptr;
    return image ? QString::fromStdWString(image->localPath) : QString();
}

CYNChatWindowMergeWidget* CYNChatWindowPrivate::findPage(const SharedIYnDialogPtr& dialog) const
{
    // Without this test the map's order would look up null as the contact with id 0.
    if (!dialog) return nullptr;
    auto it = m_pages.find(dialog);
    return it == m_pages.end() ? nullptr : it->second;
}

// The dialog must not be null, since it is used without a test once no page is found; openDialog
// checks that beforehand.
CYNChatWindowMergeWidget* CYNChatWindowPrivate::getOrCreatePage(const SharedIYnDialogPtr& dialog)
{
    if (CYNChatWindowMergeWidget* page = findPage(dialog)) return page;
    // Created without a parent; adding it to the stack below gives it one.
    auto* page = new CYNChatWindowMergeWidget(dialog, this, nullptr);
    page->setDialog(dialog);
    const QString path = avatarPathOf(dialog);
    if (dialog->isUser()) {
        auto contact = std::dynamic_pointer_cast<_YnUserContact>(dialog);
        const int online = contact ? contact->online : 0;
        page->setOnlineState(online);
        page->setPeerAvatar(path, online);
    } else if (dialog->isTroop()) {
        // A troop has no online state of its own and is shown with state 1.
        page->setOnlineState(1);
        page->setPeerAvatar(path, 1);
    }
    page->setWindowTitle(QString::fromStdWString(dialog->getName()));
    // setPagesMaximized and setPagesAvatarVisible reach just the pages already in the map, so a
    // new page has to pick up the current state here.
    page->setMaximized(m_maximized);
    // isHidden asks whether the list itself was hidden. isVisible would also be false while the
    // whole window is not on screen.
    page->setUserAvatarVisible(m_leftBar->isHidden());
    m_pages[dialog] = page;
    m_stack->addWidget(page);
    return page;
}

// Returns 1 when there is no update or no dialog in it, otherwise 0, even if a refresh found no
// open page.
int CYNChatWindowPrivate::openDialog(const SharedYnImUserMsgPtr& update, bool activate)
{
    if (!update || !update->dialog) return 1;
    mycpp::myAutoLock guard(m_lock);
    // A refresh creates no page and does not touch the list, so it cannot reopen a closed
    // conversation.
    if (update->refreshOnly) {
        if (CYNChatWindowMergeWidget* page = findPage(update->dialog))
            page->refreshMessages(update->messages);
        return 0;
    }
    CYNChatWindowMergeWidget* page = getOrCreatePage(update->dialog);
    if (page) page->insertMessages(update->messages);
    // Comes after the page is in the map: onActiveUserChat does nothing for a dialog without a
    // page, so activating it earlier would not show it.
    m_leftBar->addDialog(update->dialog, activate);
    return 0;
}

// Returns 0 when the dialog has an open page and 1 when not. The list entry is refreshed for
// values 0 to 2 even without a page. The online state is updated for an open page whatever the
// value.
int CYNChatWindowPrivate::refreshDialogPage(int what, const SharedIYnDialogPtr& dialog)
{
    int status = 1;
    {
        // The inner block releases the lock before refreshTroopPanels, which takes it itself.
        mycpp::myAutoLock guard(m_lock);
        CYNChatWindowMergeWidget* page = findPage(dialog);
        auto contact = std::dynamic_pointer_cast<_YnUserContact>(dialog);
        if (page) {
            status = 0;
            if (dialog->isTroop()) {
                page->setOnlineState(1);
            } else if (contact) {
                page->setFriendState(ynIsFriend(contact));
                page->setOnlineState(contact->online);
            }
        }
        switch (what) {
            case 0:
                m_leftBar->refreshDialog(dialog);
                if (page)
                    page->setPeerAvatar(avatarPathOf(dialog),
                                        dialog->isTroop() ? 1 : (contact ? contact->online : 0));
                break;
            case 1:
                m_leftBar->refreshDialog(dialog);
                if (page) page->setDialog(dialog);
                break;
            case 2:
                m_leftBar->refreshDialog(dialog);
                break;
            case 3:
                if (page) page->setDialog(dialog);
                break;
            case 4:
                // More of the conversation is stored now (its history came
                // from the service): the page offers it.
                if (page) page->refreshHistoryLink();
                break;
            default:
                break;
        }
    }
    refreshTroopPanels();
    return status;
}

void CYNChatWindowPrivate::refreshTroopPanels()
{
    mycpp::myAutoLock guard(m_lock);
    for (const auto& kv : m_pages)
        if (kv.first->isTroop()) kv.second->refreshTroopPanel();
}

// Returns 1 when the conversation has no open page, and then nothing is marked. The sender is
// passed as a contact, or as null if it is not one.
int CYNChatWindowPrivate::showMessageFailed(const SharedIYnDialogPtr& conversation,
                                            const SharedIYnDialogPtr& sender, int messageId)
{
    mycpp::myAutoLock guard(m_lock);
    CYNChatWindowMergeWidget* page = findPage(conversation);
    if (!page) return 1;
    page->history()->markMessageFailed(std::dynamic_pointer_cast<_YnUserContact>(sender), messageId);
    return 0;
}

int CYNChatWindowPrivate::showMessageSent(const SharedIYnDialogPtr& conversation,
                                          const SharedIYnDialogPtr& sender, int messageId)
{
    mycpp::myAutoLock guard(m_lock);
    CYNChatWindowMergeWidget* page = findPage(conversation);
    if (!page) return 1;
    page->history()->markMessageSent(std::dynamic_pointer_cast<_YnUserContact>(sender), messageId);
    return 0;
}

int CYNChatWindowPrivate::setPeerLives(const SharedIYnDialogPtr& dialog,
                                       const SharedYnImLiveCourseArrayPtr& lives)
{
    mycpp::myAutoLock guard(m_lock);
    CYNChatWindowMergeWidget* page = findPage(dialog);
    if (!page) return 1;
    page->rightPanel()->liveView()->addLiveGroup(lives);
    return 0;
}

int CYNChatWindowPrivate::setTroopMemberList(const SharedIYnDialogPtr& dialog,
                                             const SharedIMTroopMemberListPtr& members)
{
    mycpp::myAutoLock guard(m_lock);
    CYNChatWindowMergeWidget* page = findPage(dialog);
    // The page's member panel and the live view below get the same list and must both be set, or
    // they would show different members.
    if (!page || !members) return 1;
    page->setTroopMembers(*members);
    page->rightPanel()->liveView()->setMembers(*members);
    return 0;
}

void CYNChatWindowPrivate::updateTroopMember(const SharedIMTroopMemberPtr& member)
{
    if (!member) return;
    mycpp::myAutoLock guard(m_lock);
    // Searches by id because the caller has no dialog object at hand. isTroop must be tested too,
    // since a contact may have the same id.
    for (const auto& kv : m_pages)
        if (kv.first->isTroop() && kv.first->getId() == member->groupId) kv.second->updateTroopMember(member);
}

void CYNChatWindowPrivate::updateTroopMembers(const SharedIMTroopMemberListPtr& members)
{
    if (!members) return;
    mycpp::myAutoLock guard(m_lock);
    for (const auto& kv : m_pages) {
        if (!kv.first->isTroop()) continue;
        // Each troop page gets a single call with its own members. A page without a match gets an
        // empty list, and null entries are left out.
        std::vector<SharedIMTroopMemberPtr> mine;
        for (const SharedIMTroopMemberPtr& m : *members)
            if (m && m->groupId == kv.first->getId()) mine.push_back(m);
        kv.second->updateTroopMembers(mine);
    }
}

void CYNChatWindowPrivate::removeTroopMember(int troopId, int userId)
{
    mycpp::myAutoLock guard(m_lock);
    for (const auto& kv : m_pages)
        if (kv.first->isTroop() && kv.first->getId() == troopId) kv.second->removeTroopMember(userId);
}

void CYNChatWindowPrivate::closeTroopDialog(int troopId)
{
    mycpp::myAutoLock guard(m_lock);
    for (const auto& kv : m_pages) {
        if (kv.first->isTroop() && kv.first->getId() == troopId) {
            // Holds its own reference, since closing can come back through onCloseUserChat, where
            // closePage erases the map entry that kv refers to.
            const SharedIYnDialogPtr dialog = kv.first;
            m_leftBar->closeDialog(dialog);
            // Leaves at once, because the loop's position may no longer be valid after the erase.
            return;
        }
    }
}

void CYNChatWindowPrivate::sendTextMessage(int dialogId, int messageId, const QString& text, bool isTroop)
{
    // The handle takes the message id before the dialog id, the reverse of this method. Both are
    // ints, so the compiler would not notice a swap.
    if (IYnChatHandle* h = handle()) h->sendTextMessage(messageId, dialogId, text.toStdWString(), isTroop);
}

void CYNChatWindowPrivate::sendImageMessage(int dialogId, int messageId, const QString& path, bool isTroop)
{
    if (IYnChatHandle* h = handle()) h->sendImageMessage(messageId, dialogId, path.toStdWString(), isTroop);
}

void CYNChatWindowPrivate::onActiveUserChat(SharedIYnDialogPtr dialog)
{
    mycpp::myAutoLock guard(m_lock);
    CYNChatWindowMergeWidget* page = findPage(dialog);
    if (!page) return;
    // A contact and a troop may share an id: the conversation is its kind
    // and id, as the page map and the registry take it.
    if (dialog->getId() != m_activeDialogId || dialog->isTroop() != m_activeIsTroop) {
        // Recorded before the handle is called, so if that call leads back here for the same
        // dialog, it is not opened a second time. Selecting the current conversation again just
        // sets the title and the page.
        m_activeDialogId = dialog->getId();
        m_activeIsTroop = dialog->isTroop();
        if (IYnChatHandle* h = handle()) h->openDialog(dialog);
    }
    m_activeDialogId = dialog->getId();
    m_activeIsTroop = dialog->isTroop();
    m_window->setWindowTitle(page->windowTitle());
    m_stack->setCurrentWidget(page);
}

// Takes the page out of the map and the stack first and deletes it later, so that an event handler
// still running in it can finish. When no page is left, the window is hidden, not destroyed.
void CYNChatWindowPrivate::closePage(const SharedIYnDialogPtr& dialog)
{
    auto it = m_pages.find(dialog);
    if (it != m_pages.end()) {
        CYNChatWindowMergeWidget* page = it->second;
        m_pages.erase(it);
        m_stack->removeWidget(page);
        page->deleteLater();
    }
    if (m_pages.empty()) {
        if (auto* form = dynamic_cast<CYnWindowForm*>(m_window))
            form->hideForm();
        else
            m_window->hide();
    }
}

void CYNChatWindowPrivate::closeAllPages()
{
    std::map<SharedIYnDialogPtr, CYNChatWindowMergeWidget*, Less> pages;
    // Empties the member map before the loop, so a lookup made while the pages are going finds
    // none of them.
    pages.swap(m_pages);
    for (const auto& kv : pages) {
        m_stack->removeWidget(kv.second);
        kv.second->deleteLater();
    }
}

void CYNChatWindowPrivate::onCloseUserChat(SharedIYnDialogPtr dialog)
{
    mycpp::myAutoLock guard(m_lock);
    closePage(dialog);
    if (IYnChatHandle* h = handle()) h->closeDialog(dialog);
}

bool CYNChatWindowPrivate::onCloseClicked()
{
    mycpp::myAutoLock guard(m_lock);
    // Asks just when two or more conversations are listed. Declining returns false with nothing
    // changed.
    if (m_leftBar->dialogCount() > 1 &&
        !chatenv::ask(m_window, tr("You have more than one session,are you sure to exit?")))
        return false;
    const int w0 = m_initialWindowRect.width();
    const int h0 = m_initialWindowRect.height();
    const int l0 = m_initialLeftBarRect.width();
    m_leftBar->resize(m_leftBar->minimumWidth(), h0);
    // Goes back to the narrow width: with a starting window of 800 and a list of 100, this is
    // 1000.
    m_window->resize(w0 + 2 * l0, h0);
    m_leftBar->clearDialogs();
    closeAllPages();
    if (auto* form = dynamic_cast<CYnWindowForm*>(m_window))
        form->hideForm();
    else
        m_window->hide();
    if (IYnChatHandle* h = handle()) h->closeAllDialogs();
    return true;
}

// Adapts the window when the list appears or disappears. The avatar in the title bar shows while
// the list is hidden and is updated even when the state has not changed; the resizing below runs
// on a change.
void CYNChatWindowPrivate::onLeftBarHide(bool listVisible)
{
    mycpp::myAutoLock guard(m_lock);
    setPagesAvatarVisible(!listVisible);
    if (listVisible == m_listVisible) return;
    const QRect r = m_window->geometry();
    m_listVisible = listVisible;
    const int w0 = m_initialWindowRect.width();
    const int l0 = m_initialLeftBarRect.width();
    if (listVisible) {
        // Widens just a window no wider than the narrow width. With a starting window of 800 and a
        // list of 100, a width of 1000 becomes 1100 and the window moves 100 to the left, so its
        // right edge stays put; a window of 1200 keeps its size.
        if (r.width() <= w0 + 2 * l0) {
            m_window->resize(w0 + 3 * l0, r.height());
            m_window->move(r.x() - l0, r.y());
            // Widened to the left: it must not leave its screen there.
            ynFitOnScreen(m_window);
            m_splitter->setSizes({m_leftBar->minimumWidth(), 0});
        }
    } else {
        m_leftBar->resize(m_leftBar->minimumWidth(), r.height());
        // Hiding the list sets the narrow width whatever the width was before; the height is kept.
        m_window->resize(w0 + 2 * l0, r.height());
    }
}

void CYNChatWindowPrivate::maximizeWindow()
{
    mycpp::myAutoLock guard(m_lock);
    m_maximized = true;
    if (auto* drag = qobject_cast<CYNDragWidget*>(m_window)) {
        drag->setMovable(false);
        drag->setResizable(false);
    }
    // Must be read before setGeometry below, because restoreWindow puts the window back to this
    // rectangle.
    m_normalGeometry = m_window->geometry();
    QRect area = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect();
    // Grows the free screen area by the layout's margin, so that the content, not the margin,
    // fills it: 1920 x 1040 at (0, 0) becomes 1952 x 1072 at (-16, -16).
    m_window->setGeometry(area.adjusted(-16, -16, 16, 16));
    setPagesMaximized(true);
}

void CYNChatWindowPrivate::restoreWindow()
{
    mycpp::myAutoLock guard(m_lock);
    m_maximized = false;
    if (auto* drag = qobject_cast<CYNDragWidget*>(m_window)) {
        drag->setMovable(true);
        drag->setResizable(true);
    }
    // Relies on maximizeWindow having stored the rectangle earlier.
    m_window->setGeometry(m_normalGeometry);
    setPagesMaximized(false);
}

void CYNChatWindowPrivate::minimizeWindow()
{
    m_window->showMinimized();
}

void CYNChatWindowPrivate::setPagesMaximized(bool maximized)
{
    for (const auto& kv : m_pages) kv.second->setMaximized(maximized);
}

void CYNChatWindowPrivate::setPagesAvatarVisible(bool visible)
{
    for (const auto& kv : m_pages) kv.second->setUserAvatarVisible(visible);
}

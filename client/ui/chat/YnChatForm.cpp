/*
 * Hosts the chat body in a window and makes it reachable through the form registry. The
 * constructor registers the window under eIdChat, which is where showChatForm looks before it
 * creates one, and the destructor takes that entry out before it deletes the body. Conversation
 * and troop calls pass straight through to the body. Closes from the program and from the window
 * system both arrive in closeEvent, and the body can refuse the second kind.
 */
#include "YnChatForm.h"

#include <QCloseEvent>

#include "YnBalloonTip.h"
#include "YnChatEnv.h"
#include "YnChatWindowPrivate.h"
#include "YnDbPeers.h"
#include "YnFormRegistry.h"
#include "YnUiUtils.h"

CYnChatForm::CYnChatForm(QWidget* parent) : CYNDragWidget(parent, true, true)
{
    m_body = new CYNChatWindowPrivate(this);
    registerForm(eIdChat, static_cast<IYnChatForm*>(this));
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/formchat.css")));
    setMinimumSize(722, 532);
    resize(722, 532);
}

CYnChatForm::~CYnChatForm()
{
    // The registry must not hand out a window that is gone.
    if (getForm(eIdChat) == static_cast<CYnObjectUi*>(static_cast<IYnChatForm*>(this)))
        unregisterForm(eIdChat);
    // Deleted while this is still a whole CYnChatForm instead of later in ~QWidget. A deleted
    // child leaves its parent's child list, so it is not deleted twice.
    delete m_body;
    m_body = nullptr;
}

void CYnChatForm::showChatForm()
{
    auto* form = dynamic_cast<IYnChatForm*>(getForm(eIdChat));
    // The constructor registers the new window, so the next call finds it and no pointer has to be
    // kept here.
    if (!form) form = new CYnChatForm(nullptr);
    form->showForm();
}

void CYnChatForm::setValue(int key, const CYnValue& value)
{
    if (key != 1) return;
    // Over the middle of the window's top edge, where the user is looking.
    CYnBalloonTip::showTip(mapToGlobal(QPoint(width() / 2, 40)), QString::fromStdWString(value.toWString()),
                           2, 0);
}

void CYnChatForm::doAction(int action)
{
    if (action != 4) return;
    // An active window already has the user's attention, so no alert is raised.
    if (isActiveWindow()) return;
    chatenv::alert(this);
}

void CYnChatForm::showForm()
{
    // A minimized window needs showNormal to return to its normal state.
    if (isMinimized())
        showNormal();
    else
        showWindow();
    activateWindow();
}

void CYnChatForm::hideForm()
{
    hide();
}

void CYnChatForm::closeForm()
{
    // close() sends a non-spontaneous event, so closeEvent does not ask the body.
    close();
}

void CYnChatForm::closeEvent(QCloseEvent* ev)
{
    // Qt marks the close the window system asks for as spontaneous; close()
    // called by the program is not.
    if (ev->spontaneous() && m_body && !m_body->onCloseClicked()) {
        // An ignored close event leaves the window open.
        ev->ignore();
        return;
    }
    CYNDragWidget::closeEvent(ev);
}

bool CYnChatForm::isFormVisible()
{
    return isVisible();
}

void CYnChatForm::refreshDialogPage(int what, const SharedIYnDialogPtr& dialog)
{
    m_body->refreshDialogPage(what, dialog);
}

void CYnChatForm::setMessageState(bool failed, const SharedIYnDialogPtr& conversation,
                                  const SharedIYnDialogPtr& sender, int messageId)
{
    if (failed)
        m_body->showMessageFailed(conversation, sender, messageId);
    else
        m_body->showMessageSent(conversation, sender, messageId);
}

void CYnChatForm::setTroopMemberList(const SharedIYnDialogPtr& dialog,
                                     const SharedIMTroopMemberListPtr& members)
{
    m_body->setTroopMemberList(dialog, members);
}

void CYnChatForm::setPeerLives(const SharedIYnDialogPtr& dialog, const SharedYnImLiveCourseArrayPtr& lives)
{
    m_body->setPeerLives(dialog, lives);
}

void CYnChatForm::openDialog(const SharedYnImUserMsgPtr& update)
{
    // update->activate is read below, so a null update has to stop here.
    if (!update) return;
    m_body->openDialog(update, update->activate);
}

void CYnChatForm::updateTroopMembers(const SharedIMTroopMemberListPtr& members)
{
    m_body->updateTroopMembers(members);
}

void CYnChatForm::updateTroopMember(const SharedIMTroopMemberPtr& member)
{
    m_body->updateTroopMember(member);
}

void CYnChatForm::updateTroopMembersAlt(const SharedIMTroopMemberListPtr& members)
{
    // Goes through updateTroopMembers, so both entry points reach the body the same way.
    updateTroopMembers(members);
}

void CYnChatForm::updateTroopMemberAlt(const SharedIMTroopMemberPtr& member)
{
    updateTroopMember(member);
}

void CYnChatForm::removeTroopMember(int troopId, int userId)
{
    m_body->removeTroopMember(troopId, userId);
}

void CYnChatForm::closeTroopDialog(int troopId)
{
    m_body->closeTroopDialog(troopId);
}

#pragma once
// The chat window: one frameless, shadowed, resizable window holding the
// body with every open conversation. It is the form of registry id 9 and
// keeps no conversation state of its own: every IYnChatForm operation from
// slot 8 on goes to the body.
#include "YnDragWidget.h"
#include "YnForms.h"

class CYNChatWindowPrivate;

class CYnChatForm : public CYNDragWidget, public IYnChatForm
{
    Q_OBJECT
public:
    explicit CYnChatForm(QWidget* parent = nullptr);
    ~CYnChatForm() override;

    // Shows the one chat window, creating it on first use.
    static void showChatForm();

    // CYnObject / CYnWindowForm
    void setValue(int key, const CYnValue& value) override;
    void doAction(int action) override;
    void showForm() override;
    void hideForm() override;
    void closeForm() override;
    bool isFormVisible() override;

    // IYnChatForm
    void refreshDialogPage(int what, const SharedIYnDialogPtr& dialog) override;
    void setMessageState(bool failed, const SharedIYnDialogPtr& conversation,
                         const SharedIYnDialogPtr& sender, int messageId) override;
    void setTroopMemberList(const SharedIYnDialogPtr& dialog,
                            const SharedIMTroopMemberListPtr& members) override;
    void setPeerLives(const SharedIYnDialogPtr& dialog, const SharedYnImLiveCourseArrayPtr& lives) override;
    void openDialog(const SharedYnImUserMsgPtr& update) override;
    void updateTroopMembers(const SharedIMTroopMemberListPtr& members) override;
    void updateTroopMember(const SharedIMTroopMemberPtr& member) override;
    void updateTroopMembersAlt(const SharedIMTroopMemberListPtr& members) override;
    void updateTroopMemberAlt(const SharedIMTroopMemberPtr& member) override;
    void removeTroopMember(int troopId, int userId) override;
    void closeTroopDialog(int troopId) override;

    CYNChatWindowPrivate* body() const { return m_body; }

protected:
    // A close from outside the program (the window manager's close, Alt+F4)
    // closes every conversation as the window's own close button does; the
    // program's own closeForm only hides the window.
    void closeEvent(QCloseEvent* ev) override;

private:
    CYNChatWindowPrivate* m_body = nullptr;
};

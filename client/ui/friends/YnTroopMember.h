#pragma once
// The add-members dialog (form id 14): a troop's owner or manager picks
// students of the troop's live course; "完成" sends them in one request and
// the dialog closes when the service accepts it.
#include <memory>

#include "YnDragWidget.h"
#include "YnForms.h"
#include "YnTroopParts.h"

class QLabel;
class QPushButton;
class QHBoxLayout;
class CYnTroopMemberBase;

class CYnTroopMemberUi : public YnTroopFrame
{
public:
    void setupUi(QWidget* window);
    void retranslateUi(QWidget* window);
    QHBoxLayout* horizontalLayout_member = nullptr;
    QPushButton* ptn1_member_finish = nullptr;
};

class CYnTroopMember : public CYNDragWidget, public IYnTroopMember
{
    Q_OBJECT
public:
    CYnTroopMember();
    ~CYnTroopMember() override;

    static void showTroopMember(const SharedIMTroopPtr& troop);

    void showForm() override;
    void hideForm() override;
    void closeForm() override;
    bool isFormVisible() override;
    void onAddMembersResult(const SharedIMIOTroopHandlePtr& result) override;
    void reservedAction() override {}
    void setMemberPage(const SharedYnImLiveCourseMemberHeadPtr& page) override;

    void setTroop(const SharedIMTroopPtr& troop);
    void finish();

    CYnTroopMemberUi* ui() { return &m_ui; }
    CYnTroopMemberBase* picker() const { return m_picker; }
    int requestId() const { return m_requestId; }
    bool isEditing() const { return m_editing; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_editing = false;
    CYnTroopMemberUi m_ui;
    CYnTroopMemberBase* m_picker = nullptr;
    SharedIMTroopPtr m_troop;
    int m_requestId = -1;
};

/*
 * Wraps the student picker in a dialog for one troop and sends the chosen students as a single add
 * request. showTroopMember finds or makes the registered window, setTroop points the picker at the
 * troop's course, and pages of students pass through setMemberPage to the picker. finish collects
 * the user ids and keeps the request id, by which onAddMembersResult knows its answer. m_editing
 * is set by setTroop and cleared when the window closes, so a switch to another troop midway is
 * confirmed first.
 */
#include "YnTroopMember.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "YnAskBox.h"
#include "YnBalloonTip.h"
#include "YnDbPeers.h"
#include "YnFormRegistry.h"
#include "YnFriendsCommon.h"
#include "YnHandles.h"
#include "YnImRecords.h"
#include "YnTroopMemberBase.h"
#include "YnUiUtils.h"

void CYnTroopMemberUi::setupUi(QWidget* window)
{
    QVBoxLayout* main = buildFrame(window, "CYnTroopMember", 9);
    // Plain text, as setTroop puts the troop's name here and a name with tags could otherwise be
    // rendered as markup.
    label_title->setTextFormat(Qt::PlainText);
    auto* bottom = new QVBoxLayout();
    bottom->setObjectName(QStringLiteral("verticalLayout_bottom"));
    bottom->setSpacing(0);
    bottom->setContentsMargins(0, 0, 0, 0);
    auto* member = new QVBoxLayout();
    member->setObjectName(QStringLiteral("verticalLayout_member"));
    member->setSpacing(0);
    member->setContentsMargins(30, 10, 30, 0);
    horizontalLayout_member = new QHBoxLayout();
    horizontalLayout_member->setObjectName(QStringLiteral("horizontalLayout_member"));
    member->addLayout(horizontalLayout_member);
    auto* finish = new QHBoxLayout();
    finish->setObjectName(QStringLiteral("hLayout3_member"));
    finish->setContentsMargins(4, 0, -1, 24);
    finish->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ptn1_member_finish = new QPushButton(widgetmain);
    ptn1_member_finish->setObjectName(QStringLiteral("ptn1_member_finish"));
    ptn1_member_finish->setFixedSize(120, 40);
    ptn1_member_finish->setFlat(true);
    finish->addWidget(ptn1_member_finish);
    finish->addSpacerItem(new QSpacerItem(0, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    member->addLayout(finish);
    bottom->addLayout(member);
    main->addLayout(bottom);
    retranslateUi(window);
}

void CYnTroopMemberUi::retranslateUi(QWidget* window)
{
    const char* ctx = "CYnTroopMember";
    window->setWindowTitle(QCoreApplication::translate(ctx, "添加群成员"));
    label_title->setText(QCoreApplication::translate(ctx, "添加群成员"));
    closeButton->setToolTip(QCoreApplication::translate(ctx, "close"));
    ptn1_member_finish->setText(QCoreApplication::translate(ctx, "完成"));
}

CYnTroopMember::CYnTroopMember() : CYNDragWidget(nullptr, true, false)
{
    m_ui.setupUi(this);
    registerForm(eIdTroopMember, this);
    setStyleSheet(titleLabelStyle() + readTextFile(QStringLiteral(":/resources/styles/troopmemberadd.css")));
    setWindowTitle(QStringLiteral("添加群成员"));
    // The picker fills the row that setupUi left empty; 400 is the height its own main widget is
    // laid out for.
    m_picker = new CYnTroopMemberBase(this);
    m_picker->setObjectName(QStringLiteral("widgetTroopMemberBase"));
    m_picker->setFixedHeight(400);
    m_ui.horizontalLayout_member->addWidget(m_picker);
    connect(m_ui.closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui.ptn1_member_finish, &QPushButton::clicked, this, [this] { finish(); });
    setFocusPolicy(Qt::ClickFocus);
}

CYnTroopMember::~CYnTroopMember() = default;

void CYnTroopMember::showTroopMember(const SharedIMTroopPtr& troop)
{
    if (!troop) return;
    auto* window = dynamic_cast<CYnTroopMember*>(getForm(eIdTroopMember));
    if (!window) window = new CYnTroopMember();
    // If the user declines the switch, setTroop returns with the old troop in place and the window
    // still comes forward.
    window->setTroop(troop);
    window->showForm();
}

void CYnTroopMember::setTroop(const SharedIMTroopPtr& troop)
{
    if (m_editing) {
        // The same record keeps the choice made so far.
        if (troop == m_troop) return;
        if (CYnAskBox::ask(this, QStringLiteral("上次添加群成员未完成，继续将关闭上次操作？")) == 0) return;
    }
    m_editing = true;
    m_troop = troop;
    m_ui.label_title->setText(
        QStringLiteral("添加群成员-%1(%2)").arg(QString::fromStdWString(troop->getName())).arg(troop->id));
    // reset comes before setCourse, which returns early for an unchanged course id and would then
    // leave the former choice standing.
    m_picker->reset();
    m_picker->setCourse(troop->id, troop->courseId);
    m_picker->setTroopMembers(troop->getMemberHead()->members);
}

void CYnTroopMember::finish()
{
    // Nothing is sent while the filter popup is open.
    if (!m_picker->isFilterClosed()) return;
    std::vector<SharedYnImLiveCourseMemberPtr> chosen;
    if (!m_picker->getSelectedMembers(chosen)) {
        m_picker->showEmptySelectionTip();
        return;
    }
    if (!m_troop) return;
    IYnChatHandle* chat = ynChatHandle("addGroupMember");
    if (!chat) return;
    auto ids = std::make_shared<std::vector<int>>();
    for (const auto& member : chosen)
        if (member) ids->push_back(member->userId);
    // A later request overwrites the id, after which the answer to the earlier one is ignored.
    m_requestId = chat->addGroupMember(m_troop->id, ids);
}

void CYnTroopMember::onAddMembersResult(const SharedIMIOTroopHandlePtr& result)
{
    if (!result || result->requestId != m_requestId || result->operation != 3) return;
    // Success closes the window, and closeEvent ends the edit; on failure both the window and the
    // choice stay for another try.
    if (result->status == 0) {
        close();
        return;
    }
    // The message goes in last, so a %1 inside it is not taken for a placeholder.
    const QString text = QStringLiteral("添加失败，状态码：%1，错误信息：%2")
                             .arg(result->status)
                             .arg(QString::fromStdWString(result->message));
    ynShowPlainTip(m_ui.ptn1_member_finish->mapToGlobal(m_ui.ptn1_member_finish->rect().topRight()), text, 2,
                   1);
}

void CYnTroopMember::setMemberPage(const SharedYnImLiveCourseMemberHeadPtr& page)
{
    m_picker->setMemberPage(page);
}

void CYnTroopMember::showForm()
{
    showWindow();
    activateWindow();
}

void CYnTroopMember::hideForm()
{
    // hide() sends no close event, so m_editing stays set and a switch to another troop is still
    // confirmed first.
    hide();
}

void CYnTroopMember::closeForm()
{
    close();
}

bool CYnTroopMember::isFormVisible()
{
    return isVisible();
}

void CYnTroopMember::closeEvent(QCloseEvent* event)
{
    m_editing = false;
    CYNDragWidget::closeEvent(event);
}

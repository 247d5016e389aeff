/*
 * Builds two small windows that report how a friend request ended. Their static openers create the
 * form, write a sentence with the escaped friend name as rich text, then show and activate it. The
 * success window also takes a remark, which its button sends to the chat presenter together with
 * the ids given at construction; the denial window only informs. Both delete themselves on close
 * and free their Ui object in the destructor.
 */
#include "YnInviteFriendNotices.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "YnDbPeers.h"
#include "YnFriendCard.h"
#include "YnFriendsCommon.h"
#include "YnHandles.h"
#include "YnTextLimit.h"
#include "YnUiUtils.h"

namespace {

// Appends an empty row at the current end of `main`. The order of the row() and gap() calls is
// therefore the order from top to bottom.
QHBoxLayout* row(QVBoxLayout* main)
{
    auto* layout = new QHBoxLayout();
    layout->setSpacing(0);
    layout->setContentsMargins(20, 0, 20, 0);
    main->addLayout(layout);
    return layout;
}

void gap(QVBoxLayout* main, int height)
{
    main->addSpacerItem(new QSpacerItem(20, height, QSizePolicy::Minimum, QSizePolicy::Fixed));
}

}  // namespace

// Escaping keeps a name from adding markup of its own: "a<b" goes in as "a&lt;b". The anchor has
// no href, so it gives the name a link's colour but nothing to click.
QString ynFriendNameLink(const QString& name)
{
    return QStringLiteral("<a style=\"color:#20a7ff;\">") +
           QStringLiteral("<label>%1</label>").arg(name.toHtmlEscaped()) + QStringLiteral("</a>");
}

// ---------------------------------------------------------------------------
// Friend added

CYnInviteFriendSuccessFormUi::CYnInviteFriendSuccessFormUi(QWidget* window)
{
    // Sets up the frame before anything else, as every widget below is a child of widgetMain.
    QVBoxLayout* main = ynBuildFriendFrame(*this, window, QSize(352, 256));

    gap(main, 20);
    QHBoxLayout* r1 = row(main);
    labelIdent = new QLabel(widgetMain);
    labelIdent->setObjectName(QStringLiteral("labelIdent"));
    labelIdent->setPixmap(QPixmap(QStringLiteral(":/resources/images/tools/tips_icon_ok.png")));
    labelIdent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    r1->addWidget(labelIdent);
    labelMsgTip = new QLabel(widgetMain);
    labelMsgTip->setObjectName(QStringLiteral("labelMsgTip"));
    labelMsgTip->setFixedWidth(214);
    labelMsgTip->setWordWrap(true);
    r1->addWidget(labelMsgTip);
    gap(main, 14);
    QHBoxLayout* r2 = row(main);
    labelGroupTip = new QLabel(widgetMain);
    labelGroupTip->setObjectName(QStringLiteral("labelGroupTip"));
    r2->addWidget(labelGroupTip);
    comboBoxGroup = new QComboBox(widgetMain);
    comboBoxGroup->setObjectName(QStringLiteral("comboBoxGroup"));
    comboBoxGroup->setFixedSize(214, 36);
    // The list stays disabled, also after fillGroups(), so the user cannot pick a group; sure()
    // sends m_groupId and does not read this box.
    comboBoxGroup->setEnabled(false);
    r2->addWidget(comboBoxGroup);
    gap(main, 10);
    QHBoxLayout* r3 = row(main);
    labelRemarkTip = new QLabel(widgetMain);
    labelRemarkTip->setObjectName(QStringLiteral("labelRemarkTip"));
    r3->addWidget(labelRemarkTip);
    editRemark = new QLineEdit(widgetMain);
    editRemark->setObjectName(QStringLiteral("editRemark"));
    editRemark->setFixedSize(214, 36);
    setTextLimit(editRemark, 15);
    r3->addWidget(editRemark);
    gap(main, 20);
    QHBoxLayout* r4 = row(main);
    // The expanding spacer takes the free width and pushes the button to the right edge.
    r4->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonOk = new QPushButton(widgetMain);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    // Without focus of its own, the button does not take the keyboard from the remark field when
    // clicked.
    buttonOk->setFocusPolicy(Qt::NoFocus);
    buttonOk->setContextMenuPolicy(Qt::NoContextMenu);
    buttonOk->setFlat(true);
    r4->addWidget(buttonOk);
    // Spare height collects here, which keeps the rows above together at the top.
    main->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    retranslateUi(window);
}

void CYnInviteFriendSuccessFormUi::retranslateUi(QWidget* window)
{
    labelTitle->setText(QObject::tr("add friend success"));
    window->setWindowTitle(labelTitle->text());
    buttonClose->setToolTip(QObject::tr("close"));
    labelGroupTip->setText(QObject::tr("group:"));
    labelRemarkTip->setText(QObject::tr("remark name:"));
    buttonOk->setText(QObject::tr("sure"));
}

CYnInviteFriendSuccessForm::CYnInviteFriendSuccessForm(int userId, int groupId, QWidget* parent)
    : CYNDragWidget(parent, true, false)
    , m_userId(userId)
    , m_groupId(groupId)
    , m_ui(new CYnInviteFriendSuccessFormUi(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(buttonStyleFilled(QStringLiteral("buttonOk")) +
                  readTextFile(QStringLiteral(":/resources/styles/forminvitefriendsuccess.css")));
    // Needs the combo box, so it runs after the Ui object has been built by the initializer list.
    fillGroups();
    connect(m_ui->buttonClose, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui->buttonOk, &QPushButton::clicked, this, [this] { sure(); });
}

CYnInviteFriendSuccessForm::~CYnInviteFriendSuccessForm()
{
    // The Ui object is no QObject, so Qt's parent tree does not free it. The widgets it points to
    // are children of the window and go with it.
    delete m_ui;
}

// Lists the friend groups with each group's id as item data. Null entries are skipped, and without
// a chat handle the box stays empty.
void CYnInviteFriendSuccessForm::fillGroups()
{
    m_ui->comboBoxGroup->setEnabled(false);
    IYnChatHandle* chat = ynChatHandle("getFriendGroups");
    if (!chat) return;
    for (const auto& group : chat->getFriendGroups()) {
        if (!group) continue;
        m_ui->comboBoxGroup->addItem(QString::fromStdWString(group->name), group->id);
    }
    if (m_ui->comboBoxGroup->count() > 0) m_ui->comboBoxGroup->setCurrentIndex(0);
}

CYnInviteFriendSuccessForm* CYnInviteFriendSuccessForm::showInviteFriendSuccess(int userId, int groupId,
                                                                                const QString& name)
{
    // Nothing looks for an open notice first, so two added friends give two windows.
    auto* form = new CYnInviteFriendSuccessForm(userId, groupId);
    form->m_ui->labelMsgTip->setTextFormat(Qt::RichText);
    // The three-argument arg() replaces all markers in one pass. Chained calls would scan the
    // inserted name again, and a name containing "%3" would then swallow the last part of the
    // sentence. The translated parts are escaped too, because the label reads everything as rich
    // text.
    form->m_ui->labelMsgTip->setText(QStringLiteral("%1 %2 %3")
                                         .arg(QObject::tr("you have successfully added").toHtmlEscaped(),
                                              ynFriendNameLink(name),
                                              QObject::tr("to friendship!").toHtmlEscaped()));
    form->showForm();
    return form;
}

void CYnInviteFriendSuccessForm::showForm()
{
    showWindow();
    activateWindow();
}

// The friend is filed under the group given to the opener with the remark
// typed here; the messaging service asks the service once, and not at all
// when that changes nothing.
void CYnInviteFriendSuccessForm::sure()
{
    // Blanks around the remark are removed, so "  lab mate " is sent as "lab mate" and a remark of
    // blanks only becomes an empty one.
    const std::wstring remark = m_ui->editRemark->text().trimmed().toStdWString();
    // m_groupId goes out as it was given, which can be -1: the friend-request window opens this
    // notice with that value. A missing handle loses the remark, as the window closes anyway.
    if (IYnChatHandle* chat = ynChatHandle("updateFriend")) chat->updateFriend(m_userId, m_groupId, remark);
    close();
}

// ---------------------------------------------------------------------------
// Request denied

CYnInviteFriendFailFormUi::CYnInviteFriendFailFormUi(QWidget* window)
{
    QVBoxLayout* main = ynBuildFriendFrame(*this, window, QSize(352, 212));
    gap(main, 40);
    auto* line = new QHBoxLayout();
    line->setSpacing(5);
    line->setContentsMargins(0, 0, 0, 0);
    // This spacer and its twin after labelTip share the free width equally, which centres the icon
    // and the sentence as one block.
    line->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    labelIdent = new QLabel(widgetMain);
    labelIdent->setObjectName(QStringLiteral("labelIdent"));
    labelIdent->setPixmap(QPixmap(QStringLiteral(":/resources/images/tools/icon_error.png")));
    labelIdent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(labelIdent);
    labelTip = new QLabel(widgetMain);
    labelTip->setObjectName(QStringLiteral("labelTip"));
    labelTip->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    line->addWidget(labelTip);
    line->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    main->addLayout(line);
    main->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    retranslateUi(window);
}

// labelTip is left out, because its sentence contains the friend's name, which only
// showInviteFriendFail() knows.
void CYnInviteFriendFailFormUi::retranslateUi(QWidget* window)
{
    labelTitle->setText(QObject::tr("add friend fail"));
    window->setWindowTitle(labelTitle->text());
    buttonClose->setToolTip(QObject::tr("close"));
}

CYnInviteFriendFailForm::CYnInviteFriendFailForm(QWidget* parent)
    : CYNDragWidget(parent, true, false), m_ui(new CYnInviteFriendFailFormUi(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/forminvitefriendfail.css")));
    connect(m_ui->buttonClose, &QPushButton::clicked, this, &QWidget::close);
}

CYnInviteFriendFailForm::~CYnInviteFriendFailForm()
{
    // Freed by hand for the same reason as in the success window: no QObject parent owns it.
    delete m_ui;
}

CYnInviteFriendFailForm* CYnInviteFriendFailForm::showInviteFriendFail(const QString& name)
{
    auto* form = new CYnInviteFriendFailForm();
    form->m_ui->labelTip->setTextFormat(Qt::RichText);
    // Both values are inserted in one pass here as well, so a "%2" inside the name stays plain
    // text.
    form->m_ui->labelTip->setText(QStringLiteral("%1 %2").arg(
        ynFriendNameLink(name), QObject::tr("deny your invite!").toHtmlEscaped()));
    form->showForm();
    return form;
}

void CYnInviteFriendFailForm::showForm()
{
    showWindow();
    activateWindow();
}

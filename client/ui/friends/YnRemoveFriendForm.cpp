/*
 * Asks for confirmation before a friend is removed. The opener stores the group id and the contact
 * in the form and then shows it; the confirm button reads both at the moment of the click and
 * passes them to the chat presenter. Cancel and the title bar's button only close. The window
 * deletes itself on closing, so each question gets a new one.
 */
#include "YnRemoveFriendForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "YnAvatarPaint.h"
#include "YnFriendCard.h"
#include "YnFriendsCommon.h"
#include "YnHandles.h"
#include "YnUiUtils.h"
#include "YnUser.h"

CYnRemoveFriendFormUi::CYnRemoveFriendFormUi(QWidget* window)
{
    // Fills in the frame first, because the widgets below are created as children of widgetMain.
    QVBoxLayout* main = ynBuildFriendFrame(*this, window, QSize(352, 286));
    auto* body = new QVBoxLayout();
    body->setSpacing(0);
    body->setContentsMargins(20, 0, 20, 20);
    main->addLayout(body);
    body->addSpacerItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));
    auto* question = new QHBoxLayout();
    question->setSpacing(10);
    labelLogo = new QLabel(widgetMain);
    labelLogo->setObjectName(QStringLiteral("labelLogo"));
    labelLogo->setPixmap(QPixmap(QStringLiteral(":/resources/images/tools/icon_error.png")));
    labelLogo->setAlignment(Qt::AlignTop);
    question->addWidget(labelLogo);
    labelTip = new QLabel(widgetMain);
    labelTip->setObjectName(QStringLiteral("labelTip"));
    labelTip->setWordWrap(true);
    // Stretch 1 gives the wrapped question all the width the icon leaves over.
    question->addWidget(labelTip, 1);
    body->addLayout(question);
    body->addSpacerItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));

    auto* card = new QHBoxLayout();
    card->setSpacing(10);
    labelAvatar = new QLabel(widgetMain);
    labelAvatar->setObjectName(QStringLiteral("labelAvatar"));
    labelAvatar->setFixedSize(48, 48);
    card->addWidget(labelAvatar, 0, Qt::AlignLeft);
    card->addLayout(ynBuildFriendCardDetails(*this, widgetMain, 10, false), 1);
    body->addLayout(card);
    body->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    buttons->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonOk = new QPushButton(widgetMain);
    buttonOk->setObjectName(QStringLiteral("buttonOk"));
    buttonCancel = new QPushButton(widgetMain);
    buttonCancel->setObjectName(QStringLiteral("buttonCancel"));
    // The order in this list is the order on screen, confirm before cancel. With NoFocus neither
    // button can be reached by Tab, so a stray Space key does not confirm the removal.
    for (QPushButton* b : {buttonOk, buttonCancel}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setContextMenuPolicy(Qt::NoContextMenu);
        b->setFlat(true);
        buttons->addWidget(b);
    }
    body->addLayout(buttons);
    retranslateUi(window);
}

void CYnRemoveFriendFormUi::retranslateUi(QWidget*)
{
    labelTitle->setText(QObject::tr("remove friend"));
    labelTip->setText(QObject::tr("are you sure you want to remove this friend from contact list."));
    buttonClose->setToolTip(QObject::tr("close"));
    buttonOk->setText(QObject::tr("sure"));
    buttonCancel->setText(QObject::tr("cancel"));
}

CYnRemoveFriendForm::CYnRemoveFriendForm() : m_ui(new CYnRemoveFriendFormUi(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The window's own sheet comes last, so its rules win over template rules of equal weight.
    setStyleSheet(buttonStyleFilled(QStringLiteral("buttonOk")) +
                  buttonStyleOutlined(QStringLiteral("buttonCancel")) +
                  readTextFile(QStringLiteral(":/resources/styles/formremovefriend.css")));
    setCard(ynFriendCardOf(*m_ui), false);
    // The removal is requested only if there is a contact and a chat handle. The window closes in
    // any case, without waiting for a result, so a failure is not shown here.
    connect(m_ui->buttonOk, &QPushButton::clicked, this, [this] {
        if (cardUser()) {
            if (IYnChatHandle* chat = ynChatHandle("removeFriend"))
                chat->removeFriend(m_groupId, cardUser()->id, true);
        }
        close();
    });
    connect(m_ui->buttonClose, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui->buttonCancel, &QPushButton::clicked, this, &QWidget::close);
}

CYnRemoveFriendForm::~CYnRemoveFriendForm()
{
    // Pairs with the `new` in the initializer list; closing the window leads here through
    // WA_DeleteOnClose.
    delete m_ui;
}

CYnRemoveFriendForm* CYnRemoveFriendForm::showRemoveFriend(const std::shared_ptr<_YnUserContact>& contact,
                                                           int groupId)
{
    auto* form = new CYnRemoveFriendForm();
    // The group id and the contact are set before the form is shown, so no click can come before
    // the values its handler needs.
    form->m_groupId = groupId;
    form->setCardUser(contact);
    form->showForm();
    return form;
}

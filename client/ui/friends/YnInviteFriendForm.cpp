/*
 * Shows a user's card with a message field and two buttons, and turns the click into a call on the
 * chat presenter. The mode, set right after construction, decides the button texts, whether the
 * message can be edited and which call goes out. Text changes pass through a length limit, whether
 * typed, pasted or set by code. Both buttons close the window whatever the outcome, and closing
 * deletes it, so a later answer must not rely on the window.
 */
#include "YnInviteFriendForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "YnAvatarLabel.h"
#include "YnAvatarPaint.h"
#include "YnFormRegistry.h"
#include "YnFriendCard.h"
#include "YnFriendsCommon.h"
#include "YnHandles.h"
#include "YnInviteFriendNotices.h"
#include "YnUiUtils.h"
#include "YnUser.h"

CYnInviteFriendFormUi::CYnInviteFriendFormUi(QWidget* window) : QObject(window)
{
    // The frame is built first because the widgets below take widgetMain as their parent.
    QVBoxLayout* main = ynBuildFriendFrame(*this, window, QSize(352, 286));

    auto* cardRow = new QHBoxLayout();
    cardRow->setSpacing(10);
    cardRow->setContentsMargins(20, 20, 20, 16);
    labelAvatar = new CYnControlLabelIdentAvatar(widgetMain);
    labelAvatar->setObjectName(QStringLiteral("labelAvatar"));
    labelAvatar->setFixedSize(68, 68);
    cardRow->addWidget(labelAvatar);
    cardRow->addLayout(ynBuildFriendCardDetails(*this, widgetMain, 8, true));
    main->addLayout(cardRow);

    auto* block = new QVBoxLayout();
    block->setSpacing(0);
    block->setContentsMargins(20, 0, 20, 0);
    labelInviteTip = new QLabel(widgetMain);
    labelInviteTip->setObjectName(QStringLiteral("labelInviteTip"));
    block->addWidget(labelInviteTip);
    editText = new QTextEdit(widgetMain);
    editText->setObjectName(QStringLiteral("editText"));
    editText->setFixedSize(280, 58);
    editText->setContextMenuPolicy(Qt::NoContextMenu);
    editText->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    editText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    block->addWidget(editText);
    main->addLayout(block);
    main->addSpacerItem(new QSpacerItem(20, 12, QSizePolicy::Minimum, QSizePolicy::Fixed));

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    buttons->setContentsMargins(20, 0, 20, 0);
    buttons->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonAccept = new QPushButton(widgetMain);
    buttonAccept->setObjectName(QStringLiteral("buttonAccept"));
    buttonAccept->setFlat(true);
    buttons->addWidget(buttonAccept);
    buttonReject = new QPushButton(widgetMain);
    buttonReject->setObjectName(QStringLiteral("buttonReject"));
    buttonReject->setFlat(true);
    buttons->addWidget(buttonReject);
    main->addLayout(buttons);
    main->addSpacerItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));
    // The texts of buttonAccept and buttonReject are not set there, as they depend on the mode,
    // which showInviteFriend() applies.
    retranslateUi(window);
}

void CYnInviteFriendFormUi::retranslateUi(QWidget* window)
{
    labelTitle->setText(QObject::tr("friend invite"));
    window->setWindowTitle(labelTitle->text());
    buttonClose->setToolTip(QObject::tr("close"));
    labelInviteTip->setText(QObject::tr("verify information:"));
}

CYnInviteFriendForm::CYnInviteFriendForm() : m_ui(new CYnInviteFriendFormUi(this))
{
    registerForm(eIdInviteFriend, this);
    setAttribute(Qt::WA_DeleteOnClose);
    // The templates come before the window's own sheets, so a later rule of equal weight in those
    // files overrides them.
    setStyleSheet(buttonStyleFilled(QStringLiteral("buttonAccept")) +
                  buttonStyleOutlined(QStringLiteral("buttonReject")) +
                  readTextFiles(QStringLiteral(":/resources/styles/friendframe.css"),
                                QStringLiteral(":/resources/styles/forminvitefriend.css")));
    setCard(ynFriendCardOf(*m_ui), true);
    m_ui->editText->setAcceptRichText(false);
    setIdentAvatar(m_ui->labelAvatar, QString(), -1, QSize(60, 60), 8);
    // Connected before showInviteFriend() fills in a text, so a prefilled message is limited as
    // well: of 60 units, the first 40 remain.
    connect(m_ui->editText, &QTextEdit::textChanged, this, [this] { limitText(); });
    connect(m_ui->buttonClose, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui->buttonAccept, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_ui->buttonReject, &QPushButton::clicked, this, [this] { reject(); });
}

CYnInviteFriendForm::~CYnInviteFriendForm()
{
    unregisterForm(eIdInviteFriend);
}

CYnInviteFriendForm* CYnInviteFriendForm::showInviteFriend(int mode,
                                                           const std::shared_ptr<_YnUserContact>& user,
                                                           const QString& text)
{
    auto* form = new CYnInviteFriendForm();
    form->m_mode = mode;
    // In mode 1 the field holds the message that was received, so it is locked against typing and
    // greyed out.
    form->m_ui->editText->setReadOnly(mode == 1);
    form->m_ui->editText->setEnabled(mode != 1);
    form->m_ui->buttonAccept->setText(mode != 0 ? QObject::tr("accept") : QObject::tr("sure"));
    form->m_ui->buttonReject->setText(mode != 0 ? QObject::tr("reject") : QObject::tr("cancel"));
    form->setCardUser(user);
    if (!text.isEmpty()) form->m_ui->editText->setPlainText(text);
    form->showForm();
    return form;
}

// What was just typed or pasted beyond 40 units goes again, the cursor
// staying where the kept part ends; a surrogate pair is never split.
void CYnInviteFriendForm::limitText()
{
    // The setPlainText() call below emits textChanged and enters this method again; the flag makes
    // that inner call return at once.
    if (m_limiting) return;
    QString text = m_ui->editText->toPlainText();
    // Text within the limit is left alone, because setPlainText() would clear the undo history and
    // reset the cursor on every keystroke.
    if (text.size() <= kMaxMessage) return;
    QTextCursor cursor = m_ui->editText->textCursor();
    const int position = ynCutToLength(text, cursor.position(), kMaxMessage);
    m_limiting = true;
    m_ui->editText->setPlainText(text);
    m_limiting = false;
    // Replacing the text moved the cursor, so it is fetched again before being set to the position
    // worked out by the cut.
    cursor = m_ui->editText->textCursor();
    cursor.setPosition(qMin(position, text.size()));
    m_ui->editText->setTextCursor(cursor);
}

void CYnInviteFriendForm::accept()
{
    // Without a user or a chat handle nothing is sent, yet the window still closes.
    const std::shared_ptr<_YnUserContact> user = cardUser();
    if (user) {
        if (m_mode == 0) {
            if (IYnChatHandle* chat = ynChatHandle("applyAddFriend"))
                chat->applyAddFriend(user->id, m_ui->editText->toPlainText().toStdWString());
        } else if (IYnChatHandle* chat = ynChatHandle("responseApplyAddFriendToGroup")) {
            // The id and name are copied for the callback, which captures no `this`: close() below
            // leads to the window's deletion, and the answer may come after that. A status other
            // than 0 opens no notice.
            const int userId = user->id;
            const QString name = QString::fromStdWString(user->username);
            // The friend-added notice opens once the service took the answer.
            chat->responseApplyAddFriendToGroupThen(
                -1, user, [userId, name](int status, const std::wstring&) {
                    if (status == 0) CYnInviteFriendSuccessForm::showInviteFriendSuccess(userId, -1, name);
                });
        }
    }
    close();
}

// Sends a refusal only when answering a request. The title bar's close button goes straight to
// close(), so it leaves a received request unanswered.
void CYnInviteFriendForm::reject()
{
    // In send mode this is "cancel": nothing goes out.
    if (m_mode != 0 && cardUser()) {
        // In mode 1 the text passed along is the received message, since the field is read-only.
        if (IYnChatHandle* chat = ynChatHandle("responseApplyAddFriend"))
            chat->responseApplyAddFriend(cardUser(), m_ui->editText->toPlainText().toStdWString());
    }
    close();
}

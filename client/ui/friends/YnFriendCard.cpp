/*
 * Builds the frame and details column of the small friend windows and fills a card's labels from a
 * user record. CYnFriendCardForm ties this to a window: setCard stores the labels and watches two
 * of them, setCardUser then keeps the user and fills the card, and eventFilter uses that same user
 * for clicks. setCard has to come first, because filling writes through the stored label pointers.
 */
#include "YnFriendCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "YnAvatarLabel.h"
#include "YnAvatarPaint.h"
#include "YnFriendsCommon.h"
#include "YnUiUtils.h"
#include "YnUser.h"

QVBoxLayout* ynBuildFriendFrame(YnFriendFrame& part, QWidget* window, QSize fixedSize)
{
    // A default QSize is invalid and leaves the window's size alone.
    if (fixedSize.isValid()) window->setFixedSize(fixedSize);
    // Assigns the whole frame at once, replacing whatever its fields held, so the frame has to be
    // built before anything is added to it.
    part = ynBuildBoxFrame(window);
    part.widgetMain->setAttribute(Qt::WA_StyledBackground, true);
    return part.mainLayout;
}

QVBoxLayout* ynBuildFriendCardDetails(YnFriendCardDetails& part, QWidget* parent, int spacing, bool wideName)
{
    // Created without a parent: the caller must add the returned column to a layout. The labels
    // already belong to the given parent widget.
    auto* details = new QVBoxLayout();
    details->setSpacing(spacing);
    auto* line = new QHBoxLayout();
    line->setSpacing(0);
    part.labelName = new QLabel(parent);
    part.labelName->setObjectName(QStringLiteral("labelName"));
    part.labelName->setTextFormat(Qt::PlainText);
    if (wideName) {
        // A minimum of 0 lets a long name shrink instead of pushing the badge and gender icon out
        // of the line.
        part.labelName->setMinimumSize(0, 20);
        part.labelName->setMaximumSize(200, 20);
        line->addWidget(part.labelName, 1);
        line->addSpacerItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    } else {
        line->addWidget(part.labelName);
    }
    part.labelIdent = new QLabel(parent);
    part.labelIdent->setObjectName(QStringLiteral("labelIdent"));
    part.labelIdent->setFixedSize(18, 18);
    line->addWidget(part.labelIdent);
    line->addSpacerItem(new QSpacerItem(8, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    part.labelGender = new QLabel(parent);
    part.labelGender->setObjectName(QStringLiteral("labelGender"));
    part.labelGender->setFixedSize(16, 16);
    line->addWidget(part.labelGender);
    if (wideName)
        line->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    else
        line->addStretch(1);
    details->addLayout(line);
    part.labelSignature = new QLabel(parent);
    part.labelSignature->setObjectName(QStringLiteral("labelSignature"));
    part.labelSignature->setTextFormat(Qt::PlainText);
    part.labelSignature->setTextInteractionFlags(Qt::TextSelectableByMouse);
    details->addWidget(part.labelSignature);
    return details;
}

void ynFillFriendCard(const YnFriendCardLabels& card, const std::shared_ptr<_YnUserContact>& user,
                      bool identAvatar)
{
    // A null user leaves the labels showing what they had before.
    if (!user) return;
    const QString path = ynAvatarPath(user);
    if (identAvatar) {
        // If the label is not of this type the avatar is skipped, and the rest of the card is
        // still filled.
        if (auto* avatar = qobject_cast<CYnControlLabelIdentAvatar*>(card.avatar))
            setIdentAvatar(avatar, path, -1, QSize(60, 60), 8);
    } else {
        setAvatarLabel(card.avatar, path, card.avatar->size());
    }
    ynSetNameWithId(card.name, userDisplayName(user.get()), user->id, 80);
    card.ident->setPixmap(identityIcon(user->ident));
    card.ident->setToolTip(ynPlainToolTip(identityName(user->ident)));
    ynSetPlainText(card.signature, QString::fromStdWString(user->signature));
    card.gender->setPixmap(genderIcon(user->gender));
    card.gender->setToolTip(genderName(user->gender));
}

CYnFriendCardForm::CYnFriendCardForm() : CYNDragWidget(nullptr, true, false) {}

void CYnFriendCardForm::showForm()
{
    // Shown first, because a hidden window cannot be activated.
    showWindow();
    activateWindow();
}

void CYnFriendCardForm::setCard(const YnFriendCardLabels& card, bool identAvatar)
{
    m_card = card;
    m_identAvatar = identAvatar;
    // The avatar and name labels must not be null, as they are used right here.
    m_card.avatar->installEventFilter(this);
    m_card.name->installEventFilter(this);
}

void CYnFriendCardForm::setCardUser(const std::shared_ptr<_YnUserContact>& user)
{
    // A null user is stored too: clicks then do nothing special, though the card keeps its old
    // content.
    m_cardUser = user;
    ynFillFriendCard(m_card, m_cardUser, m_identAvatar);
}

bool CYnFriendCardForm::eventFilter(QObject* watched, QEvent* event)
{
    if (m_cardUser) {
        const int id = m_cardUser->id;
        const int inviter = m_cardUser->inviteUserId;
        // A true result consumes the event; whatever neither label claims goes on to the base
        // window's filter.
        if (avatarClickFilter(m_card.name, watched, event, id, inviter)) return true;
        if (avatarClickFilter(m_card.avatar, watched, event, id, inviter)) return true;
    }
    return CYNDragWidget::eventFilter(watched, event);
}

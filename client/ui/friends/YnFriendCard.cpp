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
    if (fixedSize.isValid()) window->setFixedSize(fixedSize);
    part = ynBuildBoxFrame(window);
    part.widgetMain->setAttribute(Qt::WA_StyledBackground, true);
    return part.mainLayout;
}

void ynFillFriendCard(const YnFriendCardLabels& card, const std::shared_ptr<_YnUserContact>& user,
                      bool identAvatar)
{
    if (!user) return;
    const QString path = ynAvatarPath(user);
    if (identAvatar) {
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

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

YnFriendFrame ynBuildFriendFrame(QWidget* window)
{
    YnFriendFrame frame;
    auto* top = new QVBoxLayout(window);
    top->setSpacing(0);
    top->setContentsMargins(16, 16, 16, 16);
    frame.widgetMain = new QWidget(window);
    frame.widgetMain->setObjectName(QStringLiteral("widgetMain"));
    frame.widgetMain->setAttribute(Qt::WA_StyledBackground, true);
    frame.mainLayout = new QVBoxLayout(frame.widgetMain);
    frame.mainLayout->setSpacing(0);
    frame.mainLayout->setContentsMargins(0, 0, 0, 0);
    top->addWidget(frame.widgetMain);

    auto* titleBar = new QWidget(frame.widgetMain);
    titleBar->setFixedHeight(30);
    auto* titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setSpacing(0);
    titleLayout->setContentsMargins(15, 0, 0, 0);
    frame.labelTitle = new QLabel(titleBar);
    frame.labelTitle->setObjectName(QStringLiteral("labelTitle"));
    titleLayout->addWidget(frame.labelTitle);
    titleLayout->addSpacerItem(new QSpacerItem(20, 40, QSizePolicy::Expanding, QSizePolicy::Minimum));
    frame.buttonClose = new QPushButton(titleBar);
    frame.buttonClose->setObjectName(QStringLiteral("buttonClose"));
    titleLayout->addWidget(frame.buttonClose);
    frame.mainLayout->addWidget(titleBar);
    return frame;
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

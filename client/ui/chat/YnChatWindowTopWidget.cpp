/*
 * Builds the bar from plain labels and buttons in one constructor, then lets its setters fill them
 * in. Title and avatar state is stored in members, so hovering and redrawing work from that copy:
 * setTitle prepares a normal and a hover text that eventFilter swaps, and setAvatar stores a path
 * and an online flag that updateAvatar turns into a picture. The dialog passed in decides between
 * person and troop, and a null one is tolerated throughout. The restore and maximize buttons form
 * a pair whose hidden state also tells a double click which signal to emit.
 */
#include "YnChatWindowTopWidget.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "YnAvatarPaint.h"
#include "YnChatEnv.h"
#include "YnDbPeers.h"
#include "YnUiUtils.h"

CYNChatWindowTopWidget::CYNChatWindowTopWidget(const SharedIYnDialogPtr& dialog, QWidget* parent)
    : CYNStyleWidgetHelper(parent), m_dialog(dialog)
{
    // The avatar sits in a box of its own together with its left margin, so setUserAvatorVisible
    // can take both out of the row at once.
    m_avatarBox = new QWidget(this);
    m_avatarLbl = new QLabel(m_avatarBox);
    m_avatarLbl->setFixedSize(60, 60);
    // The avatar and title labels have no click signal of their own; eventFilter supplies clicking
    // and hovering for both, and compares against these two pointers.
    m_avatarLbl->installEventFilter(this);
    m_titleLbl = new QLabel(this);
    m_titleLbl->setObjectName(QStringLiteral("titleLbl"));
    m_titleLbl->setFixedHeight(26);
    // The title is always parsed as markup, so whatever goes into it has to be escaped first, as
    // setTitle does with the name.
    m_titleLbl->setTextFormat(Qt::RichText);
    m_titleLbl->installEventFilter(this);
    m_medalLbl = new QLabel(this);
    m_medalLbl->setObjectName(QStringLiteral("medalLbl"));
    m_medalLbl->setFixedHeight(20);
    m_autographLbl = new QLabel(this);
    m_autographLbl->setObjectName(QStringLiteral("autographLbl"));
    // Plain text keeps any markup typed into a signature visible as characters instead of being
    // rendered.
    m_autographLbl->setTextFormat(Qt::PlainText);
    m_autographLbl->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Creates a child button whose object name is what a style sheet can select it by; renaming
    // one here detaches it from such a rule.
    auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    m_closeButton = button("closeButton");
    m_minisizeButton = button("minisizeButton");
    m_restoreButton = button("restoreButton");
    m_maximizeButton = button("maximizeButton");
    m_shieldButton = button("shieldButton");
    m_addFriendButton = button("addFriendButton");
    // Without a focus policy, a click on either action button leaves the keyboard focus where it
    // was, for example in a text field.
    for (QPushButton* b : {m_shieldButton, m_addFriendButton}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setContextMenuPolicy(Qt::NoContextMenu);
        b->setFixedHeight(30);
    }
    m_addFriendButton->setIcon(QIcon(QStringLiteral(":/resources/images/chatwin/addfriend.png")));
    m_shieldButton->setIcon(QIcon(QStringLiteral(":/resources/images/chatwin/shieldmsg.png")));
    // Starts the pair in the "not maximized" look. mouseDoubleClickEvent reads this hidden flag,
    // so restore and maximize must not both be shown.
    m_restoreButton->hide();
    m_shieldButton->hide();

    setObjectName(QStringLiteral("CYNChatWindowTopWidget"));

    // The widgets already have their parents, so the layouts below only position them. The nested
    // layouts get an owner once they are added to one that is installed on a widget.
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(2);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->addWidget(m_titleLbl);
    titleRow->addWidget(m_medalLbl, 0, Qt::AlignVCenter);
    titleRow->addStretch();
    auto* textColumn = new QVBoxLayout;
    textColumn->setSpacing(0);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->addSpacing(20);
    textColumn->addLayout(titleRow);
    textColumn->addSpacing(12);
    textColumn->addWidget(m_autographLbl);
    textColumn->addSpacing(20);
    auto* avatarLayout = new QHBoxLayout(m_avatarBox);
    avatarLayout->setContentsMargins(0, 0, 0, 0);
    avatarLayout->setSpacing(0);
    avatarLayout->addSpacing(14);
    avatarLayout->addWidget(m_avatarLbl);
    auto* left = new QHBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    left->addWidget(m_avatarBox);
    left->addSpacing(12);
    left->addLayout(textColumn);
    left->addStretch();
    auto* windowButtons = new QHBoxLayout;
    windowButtons->setContentsMargins(0, 0, 0, 0);
    windowButtons->setSpacing(0);
    windowButtons->addStretch();
    windowButtons->addWidget(m_minisizeButton);
    windowButtons->addWidget(m_restoreButton);
    windowButtons->addWidget(m_maximizeButton);
    windowButtons->addWidget(m_closeButton);
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 14, 0);
    actions->setSpacing(20);
    actions->addStretch();
    actions->addWidget(m_shieldButton);
    actions->addWidget(m_addFriendButton);
    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    right->addLayout(windowButtons);
    right->addStretch();
    right->addLayout(actions);
    right->addSpacing(20);
    // Installed on the bar itself; the left part has stretch 1 and takes the spare width, which
    // keeps the buttons at the right edge.
    auto* bar = new QHBoxLayout(this);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    bar->addLayout(left, 1);
    bar->addLayout(right);

    connect(m_closeButton, &QPushButton::clicked, this, &CYNChatWindowTopWidget::signalCloseClicked);
    connect(m_minisizeButton, &QPushButton::clicked, this, &CYNChatWindowTopWidget::signalMinisizeClicked);
    connect(m_restoreButton, &QPushButton::clicked, this, &CYNChatWindowTopWidget::signalRestoreClicked);
    connect(m_maximizeButton, &QPushButton::clicked, this, &CYNChatWindowTopWidget::signalMaxsizeClicked);
    connect(m_shieldButton, &QPushButton::clicked, this, &CYNChatWindowTopWidget::signalShieldClicked);
    connect(m_addFriendButton, &QPushButton::clicked, this, &CYNChatWindowTopWidget::signalAddFriendClicked);

    m_shieldButton->setText(tr("shield message"));
    m_shieldButton->setToolTip(tr("shield message"));
    m_addFriendButton->setText(tr("add friend"));
    m_addFriendButton->setToolTip(tr("add friend"));
    m_closeButton->setToolTip(tr("close"));
    m_minisizeButton->setToolTip(tr("minisize"));
    m_restoreButton->setToolTip(tr("restore"));
    m_maximizeButton->setToolTip(tr("maximize"));
    setFixedHeight(80);
}

// Builds both title variants and picks the medal. For a person named "A<b" with id 7 the visible
// title is "A<b (7)", while for a troop the id part is empty and only the name shows. An ident of
// 2 or 3 selects a medal picture and any other value hides the label.
void CYNChatWindowTopWidget::setTitle(const QString& name, int id, int ident)
{
    QString style;
    if (m_dialog && m_dialog->isUser()) {
        // The cast gives null when the dialog is not a _YnUserContact; the title then simply keeps
        // its default colour.
        auto contact = std::dynamic_pointer_cast<_YnUserContact>(m_dialog);
        if (contact && contact->isRefuse()) style = QStringLiteral("style=\"color:#22f10e;\"");
    }
    // The name comes from the peer: it is shown as text, never as markup.
    const QString namePart =
        QStringLiteral("<label style=\"font-size:16px;\">%1</label>").arg(name.toHtmlEscaped());
    const QString idPart = (m_dialog && m_dialog->isTroop())
                               ? QString()
                               : QStringLiteral("<label style=\"font-size:12px;\"> (%1)</label>").arg(id);
    // Each piece is formatted before the pieces are joined, so a name that contains "%1" is not
    // taken for a placeholder by a later arg call.
    m_titleText = QStringLiteral("<a %1>").arg(style) + namePart + idPart + QStringLiteral("</a>");
    // The hover variant has a fixed colour, so the colour of a refused contact disappears while
    // the pointer is over the title or the avatar.
    m_titleHoverText = QStringLiteral("<a href=\"javascript:;\" style=\"cursor:pointer;color:#575e65;\">") +
                       namePart + idPart + QStringLiteral("</a>");
    m_titleLbl->setText(m_titleText);
    if (ident == 2) {
        m_medalLbl->setPixmap(QPixmap(QStringLiteral(":/resources/images/ident/excellent_student.png")));
        m_medalLbl->show();
    } else if (ident == 3) {
        m_medalLbl->setPixmap(QPixmap(QStringLiteral(":/resources/images/ident/good_student.png")));
        m_medalLbl->show();
    } else {
        m_medalLbl->hide();
    }
}

void CYNChatWindowTopWidget::setAutograph(const QString& text)
{
    m_autographLbl->setText(text);
}

void CYNChatWindowTopWidget::setAvatar(const QString& path, int state)
{
    m_avatarPath = path;
    // States 1 to 3 count as online; 0, 4 or a negative value gives the offline look.
    m_online = state >= 1 && state <= 3;
    updateAvatar();
}

// Takes the path from the dialog's current avatar and passes it on with the new state. Without a
// dialog or an image the path stays empty and updateAvatar uses a stock picture. A bar without a
// parent widget ignores the call.
void CYNChatWindowTopWidget::setAvatarState(int state)
{
    if (!parentWidget()) return;
    QString path;
    if (m_dialog) {
        if (std::shared_ptr<_YnImg> image = m_dialog->getAvatar())
            path = QString::fromStdWString(image->localPath);
    }
    setAvatar(path, state);
}

// Draws from the stored path and flag alone, so it can be called again when only the login state
// has changed. It tries the picture file first, then a stock picture for a person or a troop.
void CYNChatWindowTopWidget::updateAvatar()
{
    const bool colour = m_online && chatenv::isLogin();
    const QSize size = m_avatarLbl->size();
    if (!m_avatarPath.isEmpty() && QFileInfo(m_avatarPath).isFile()) {
        QPixmap picture(m_avatarPath);
        // An existing file may still fail to decode; the null check sends that case on to the
        // stock pictures.
        if (!picture.isNull()) {
            m_avatarLbl->setPixmap(maskAvatar(picture, size, colour));
            return;
        }
    }
    if (!m_dialog || !m_dialog->isTroop()) {
        m_avatarLbl->setPixmap(emptyAvatar(size, colour));
        return;
    }
    QPixmap troop(QStringLiteral(":/resources/images/main/im/troop.png"));
    if (!m_online) troop = grayPixmap(troop);
    m_avatarLbl->setPixmap(
        maskPixmap(troop, QPixmap(QStringLiteral(":/resources/images/avatar_mask.png")), size));
}

void CYNChatWindowTopWidget::setMaximized(bool maximized)
{
    m_restoreButton->setVisible(maximized);
    m_maximizeButton->setVisible(!maximized);
}

void CYNChatWindowTopWidget::setFriend(bool isFriend)
{
    // Only a dialog that is not a troop and not yet a friend offers the button. Until the first
    // call it stays visible, as the constructor left it.
    m_addFriendButton->setVisible(m_dialog && !m_dialog->isTroop() && !isFriend);
}

void CYNChatWindowTopWidget::onWindowStateChanged(int states)
{
    if (states == 0 || states == 1) return;
    setMaximized(states == 2);
}

void CYNChatWindowTopWidget::setUserAvatorVisible(bool value)
{
    m_avatarBox->setVisible(value);
}

// Handles the avatar and the title as one clickable area: a press on either emits the same signal,
// and hovering over either changes the title text. Returning true keeps the handled events from
// the label itself.
bool CYNChatWindowTopWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_avatarLbl || watched == m_titleLbl) {
        auto* label = static_cast<QLabel*>(watched);
        switch (event->type()) {
            case QEvent::MouseButtonPress:
                Q_EMIT signalTitleClicked();
                event->accept();
                return true;
            case QEvent::Enter:
                label->setCursor(Qt::PointingHandCursor);
                event->accept();
                // Moving from the avatar to the title gives a Leave and then an Enter, so the
                // hover text is the one that remains.
                m_titleLbl->setText(m_titleHoverText);
                return true;
            case QEvent::Leave:
                label->unsetCursor();
                event->accept();
                m_titleLbl->setText(m_titleText);
                return true;
            default:
                break;
        }
    }
    return CYNStyleWidgetHelper::eventFilter(watched, event);
}

void CYNChatWindowTopWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // isHidden reports the button's own flag and not whether it is on screen, so the choice
        // does not depend on the parents being shown.
        if (!m_restoreButton->isHidden())
            Q_EMIT signalRestoreClicked();
        else
            Q_EMIT signalMaxsizeClicked();
        return;
    }
    CYNStyleWidgetHelper::mouseDoubleClickEvent(event);
}

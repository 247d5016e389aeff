/*
 * Builds one request row and carries the user's answer from the click to the service and the
 * record. Clicks enter through applyResult, which acts at once for an ignore and waits for a
 * callback for an agree or a reject, while setAction shows an answer recorded earlier without
 * sending anything. Whether the row is still open is read from the visibility of labelActionTip.
 * Whether its controls can be used depends on m_requestUser and m_waiting, so code that changes
 * either one calls updateControls afterwards.
 */
#include "YnFriendBoxItem.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "YnAvatarLabel.h"
#include "YnAvatarPaint.h"
#include "YnBalloonTip.h"
#include "YnDbPeers.h"
#include "YnFriendsCommon.h"
#include "YnHandles.h"
#include "YnInviteFriendNotices.h"
#include "YnUiUtils.h"
#include "YnUser.h"

// ---------------------------------------------------------------------------
// Combo box entries

QSize CYnFriendBoxItemControlComboxDelegate::sizeHint(const QStyleOptionViewItem& option,
                                                      const QModelIndex& index) const
{
    // An invalid index has no entry behind it and gets the base size; every real entry is 25
    // pixels high and as wide as the rectangle the view offers.
    if (!index.isValid()) return QStyledItemDelegate::sizeHint(option, index);
    return QSize(option.rect.width(), 25);
}

void CYnFriendBoxItemControlComboxDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                                  const QModelIndex& index) const
{
    // The pen is changed below and the view paints other entries with the same painter, so its
    // state is saved here and restored at the end.
    painter->save();
    if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected))
        painter->fillRect(option.rect, QColor(227, 238, 245));
    // The text keeps 5 pixels free on both sides, while the highlight above fills the full width.
    const QRect text = option.rect.adjusted(5, 0, -5, 0);
    painter->setPen(QColor(87, 94, 101));
    drawElidedTextMiddle(painter, text, painter->fontMetrics(), index.data(Qt::DisplayRole).toString(),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
    painter->restore();
}

// ---------------------------------------------------------------------------
// Widget tree

CYnFriendBoxItemUi::CYnFriendBoxItemUi(QWidget* row) : QObject(row)
{
    // The row's 98 pixels are the 30 of the date bar plus the 68 of the card below it. Changing
    // one height means changing the total too, as both parts are fixed and the layouts add no
    // vertical spacing.
    row->setMinimumSize(436, 98);
    row->setMaximumSize(436, 98);
    auto* rowLayout = new QVBoxLayout(row);
    rowLayout->setSpacing(0);
    rowLayout->setContentsMargins(20, 0, 2, 0);
    auto* body = new QWidget(row);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setSpacing(0);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(body);

    auto* dateBar = new QWidget(body);
    dateBar->setFixedHeight(30);
    auto* dateLayout = new QHBoxLayout(dateBar);
    dateLayout->setSpacing(0);
    dateLayout->setContentsMargins(0, 2, 0, 0);
    labelTime = new QLabel(QStringLiteral("今日"), dateBar);
    labelTime->setObjectName(QStringLiteral("labelTime"));
    dateLayout->addWidget(labelTime);
    bodyLayout->addWidget(dateBar);

    widgetItem = new QWidget(body);
    widgetItem->setObjectName(QStringLiteral("widgetItem"));
    widgetItem->setAttribute(Qt::WA_StyledBackground, true);
    widgetItem->setFixedHeight(68);
    auto* itemLayout = new QHBoxLayout(widgetItem);
    itemLayout->setSpacing(0);
    itemLayout->setContentsMargins(10, 0, 10, 0);
    labelAvatar = new CYnControlLabelIdentAvatar(widgetItem);
    labelAvatar->setObjectName(QStringLiteral("labelAvatar"));
    labelAvatar->setFixedSize(68, 68);
    itemLayout->addWidget(labelAvatar);

    auto* card = new QVBoxLayout();
    card->setSpacing(8);
    auto* first = new QHBoxLayout();
    first->setSpacing(8);
    first->setContentsMargins(0, 10, 0, 0);
    labelName = new QLabel(QStringLiteral("Name"), widgetItem);
    labelName->setObjectName(QStringLiteral("labelName"));
    // Plain text keeps a name that contains markup from being rendered as rich text; the signature
    // label below does the same for the request's message.
    labelName->setTextFormat(Qt::PlainText);
    labelName->setMinimumSize(0, 20);
    labelName->setMaximumSize(200, 20);
    first->addWidget(labelName);
    first->addSpacerItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    labelIdent = new QLabel(widgetItem);
    labelIdent->setObjectName(QStringLiteral("labelIdent"));
    labelIdent->setFixedSize(18, 18);
    first->addWidget(labelIdent);
    first->addSpacerItem(new QSpacerItem(8, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    labelGender = new QLabel(widgetItem);
    labelGender->setObjectName(QStringLiteral("labelGender"));
    labelGender->setFixedSize(16, 16);
    first->addWidget(labelGender);
    // This expanding spacer takes the line's free width and so pushes the answer controls to the
    // right edge.
    first->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonIgnor = new QPushButton(QStringLiteral("忽略"), widgetItem);
    buttonIgnor->setObjectName(QStringLiteral("buttonIgnor"));
    buttonIgnor->setFlat(true);
    buttonIgnor->setFocusPolicy(Qt::NoFocus);
    buttonIgnor->setContextMenuPolicy(Qt::NoContextMenu);
    buttonIgnor->setLayoutDirection(Qt::LeftToRight);
    first->addWidget(buttonIgnor);
    first->addSpacerItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    comboBox = new QComboBox(widgetItem);
    comboBox->setObjectName(QStringLiteral("comboBox"));
    comboBox->setFixedSize(70, 26);
    comboBox->setItemDelegate(new CYnFriendBoxItemControlComboxDelegate(comboBox));
    first->addWidget(comboBox);
    labelActionTip = new QLabel(widgetItem);
    labelActionTip->setObjectName(QStringLiteral("labelActionTip"));
    // Hidden explicitly because isPending reads this flag: a freshly built row counts as pending.
    labelActionTip->hide();
    first->addWidget(labelActionTip);
    card->addLayout(first);

    auto* second = new QHBoxLayout();
    second->setSpacing(0);
    second->setContentsMargins(0, 0, 0, 12);
    labelSignature = new QLabel(QStringLiteral("Signature"), widgetItem);
    labelSignature->setObjectName(QStringLiteral("labelSignature"));
    labelSignature->setTextFormat(Qt::PlainText);
    labelSignature->setTextInteractionFlags(Qt::TextSelectableByMouse);
    second->addWidget(labelSignature);
    card->addLayout(second);
    itemLayout->addLayout(card);
    bodyLayout->addWidget(widgetItem);
}

// ---------------------------------------------------------------------------
// Row

CYnFriendBoxItem::CYnFriendBoxItem(QWidget* parent) : QWidget(parent), m_ui(new CYnFriendBoxItemUi(this))
{
    setStyleSheet(readTextFiles(QStringLiteral(":/resources/styles/friendframe.css"),
                                QStringLiteral(":/resources/styles/formfriendbox.css")));
    // The widget tree already exists here, built in the initializer list, so init can install
    // filters and fill the combo box.
    init();
    connectSignals();
}

CYnFriendBoxItem::~CYnFriendBoxItem() = default;

void CYnFriendBoxItem::init()
{
    m_ui->labelAvatar->installEventFilter(this);
    m_ui->labelName->installEventFilter(this);
    // With no user known yet the avatar is set from an empty path; setRequestUser replaces it
    // later.
    setIdentAvatar(m_ui->labelAvatar, QString(), -1, QSize(60, 60), 8);
    m_ui->comboBox->addItem(QStringLiteral("同意"), 1);
    m_ui->comboBox->addItem(QStringLiteral("拒绝"), 2);
    m_ui->comboBox->setCurrentIndex(0);
    // m_requestUser is still null at this point, so this call disables both answer controls.
    updateControls();
}

void CYnFriendBoxItem::connectSignals()
{
    QObject::connect(m_ui->buttonIgnor, &QPushButton::clicked, this, [this] { applyResult(2, true); });
    // The signal is activated, not currentIndexChanged: "同意" is preselected at index 0, and
    // choosing it again changes no index but must still count as an answer. Index 0 becomes result
    // 0 (agree), any other index result 1 (reject).
    QObject::connect(m_ui->comboBox, QOverload<int>::of(&QComboBox::activated), this,
                     [this](int index) { applyResult(index != 0 ? 1 : 0, true); });
}

bool CYnFriendBoxItem::isPending() const
{
    // isHidden reports the explicit hide, not whether the row is on screen, so a row scrolled away
    // or in a closed window still answers correctly. A row waiting for the service is also
    // pending, since its tip is not shown yet.
    return m_ui->labelActionTip->isHidden();
}

// Translates a recorded action into the row's own result numbers, which differ: action 0 is result
// 2 (ignored), 2 is result 1 (rejected), 3 and 4 are result 0 (agreed), and 1 is still open.
// applyResult records its answers in the same action codes. An unknown action leaves the controls
// as they are, but the date is still set.
void CYnFriendBoxItem::setAction(int action, int receiveTime)
{
    switch (action) {
        case 0:
            applyResult(2, false);
            break;
        case 1:
            showPending();
            break;
        case 2:
            applyResult(1, false);
            break;
        case 3:
        case 4:
            applyResult(0, false);
            break;
        default:
            break;
    }
    // receiveTime counts seconds since the epoch. The day is compared in local time, and an older
    // one reads like "2024年3月05日", with the day padded to two digits but not the month.
    const QDateTime when = QDateTime::fromSecsSinceEpoch(receiveTime).toLocalTime();
    if (when.date() == QDate::currentDate())
        m_ui->labelTime->setText(QStringLiteral("今日"));
    else
        m_ui->labelTime->setText(when.toString(QStringLiteral("yyyy年M月dd日")));
}

void CYnFriendBoxItem::showPending()
{
    // Cleared before updateControls, which would otherwise keep the controls disabled. A failed
    // answer returns through here as well, so the user can try again.
    m_waiting = false;
    m_ui->labelActionTip->hide();
    m_ui->buttonIgnor->show();
    m_ui->comboBox->show();
    updateControls();
}

void CYnFriendBoxItem::setRequestUser(const std::shared_ptr<_YnUserContact>& user, const QString& remark)
{
    // Stored even when null: the controls are then disabled and the labels keep their previous
    // content.
    m_requestUser = user;
    updateControls();
    if (!user) return;
    setIdentAvatar(m_ui->labelAvatar, ynAvatarPath(user), -1, QSize(60, 60), 8);
    ynSetNameWithId(m_ui->labelName, userDisplayName(user.get()), user->id, 80);
    m_ui->labelIdent->setToolTip(ynPlainToolTip(identityName(user->ident)));
    m_ui->labelIdent->setPixmap(identityIcon(user->ident));
    // Both values go into one arg call, which replaces them in a single pass, so a "%1" typed in
    // the remark stays as text.
    ynSetPlainText(m_ui->labelSignature,
                   QStringLiteral("%1:%2").arg(QStringLiteral("验证消息"),
                                               remark.isEmpty() ? QStringLiteral("无") : remark));
    m_ui->labelGender->setPixmap(genderIcon(user->gender));
    m_ui->labelGender->setToolTip(genderName(user->gender));
}

// Without the requester's record nothing can be answered: the controls wait
// for it (a later refresh brings it).
void CYnFriendBoxItem::updateControls()
{
    const bool ready = m_requestUser != nullptr && !m_waiting;
    m_ui->comboBox->setEnabled(ready);
    m_ui->buttonIgnor->setEnabled(ready);
}

// Swaps the answer controls for the tip, which also ends the pending state that isPending reports.
// It leaves m_waiting alone; callers settle that themselves.
void CYnFriendBoxItem::showResult(int result)
{
    if (result == 0) m_ui->labelActionTip->setText(QStringLiteral("已同意"));
    if (result == 1) m_ui->labelActionTip->setText(QStringLiteral("已拒绝"));
    if (result == 2) m_ui->labelActionTip->setText(QStringLiteral("已忽略"));
    m_ui->labelActionTip->show();
    m_ui->buttonIgnor->hide();
    m_ui->comboBox->hide();
}

// With send false this only displays a known answer, and it works without a user record. With send
// true it needs a user and no answer under way, otherwise the call does nothing.
void CYnFriendBoxItem::applyResult(int result, bool send)
{
    if (!send) {
        m_waiting = false;
        showResult(result);
        updateControls();
        return;
    }
    const std::shared_ptr<_YnUserContact> user = m_requestUser;
    // The m_waiting test stops a second answer from going out while the first is unanswered.
    if (!user || m_waiting) return;
    const int userId = user->id;
    if (result == 2) {
        // Ignoring stays local: nothing goes to the service.
        showResult(result);
        updateControls();
        if (IYnFriendBoxHandle* box = ynFriendBoxHandle("recordAnswer")) box->recordAnswer(userId, 0);
        return;
    }
    if (result != 0 && result != 1) return;
    // Agreeing and rejecting are shown and recorded only once the service has
    // taken the answer; a refusal leaves the row pending with its message.
    IYnChatHandle* chat =
        ynChatHandle(result == 0 ? "responseApplyAddFriendToGroup" : "responseApplyAddFriend");
    // Leaving before m_waiting is set keeps the controls usable when there is no chat handle.
    if (!chat) return;
    // Set before the request goes out, so that a callback run inside the call itself still finds
    // the flag and clears it.
    m_waiting = true;
    updateControls();
    // The row may be deleted before the service answers. The callback therefore holds a guarded
    // pointer and its own copies of the id and name, and can record the answer without the row.
    QPointer<CYnFriendBoxItem> self(this);
    const QString name = userDisplayName(user.get());
    auto done = [self, userId, name, result](int status, const std::wstring& message) {
        if (status == 0) {
            if (IYnFriendBoxHandle* box = ynFriendBoxHandle("recordAnswer"))
                box->recordAnswer(userId, result == 0 ? 3 : 2);
            if (result == 0) CYnInviteFriendSuccessForm::showInviteFriendSuccess(userId, -1, name);
            // Tested only after the record and the success window are done, because the row may be
            // gone by then.
            if (self) {
                self->m_waiting = false;
                self->showResult(result);
                self->updateControls();
            }
            return;
        }
        if (!self) return;
        // Brings the combo box back into use before the tip is placed at its lower left corner.
        self->showPending();
        QString text = QString::fromStdWString(message);
        if (text.isEmpty()) text = QStringLiteral("操作失败，请稍后重试");
        ynShowPlainTip(self->m_ui->comboBox->mapToGlobal(QPoint(0, self->m_ui->comboBox->height())), text, 2,
                       0);
    };
    if (result == 0)
        chat->responseApplyAddFriendToGroupThen(-1, user, done);
    else
        chat->responseApplyAddFriendThen(user, std::wstring(), done);
}

bool CYnFriendBoxItem::eventFilter(QObject* watched, QEvent* event)
{
    // Without a user the id is 0, and events on the avatar and name go straight to the base class.
    const int id = m_requestUser ? m_requestUser->id : 0;
    const int inviter = m_requestUser ? m_requestUser->inviteUserId : 0;
    if (id > 0) {
        if (avatarClickFilter(m_ui->labelName, watched, event, id, inviter)) return true;
        if (avatarClickFilter(m_ui->labelAvatar, watched, event, id, inviter)) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CYnFriendBoxItem::wheelEvent(QWheelEvent* event)
{
    // A row's direct parent need not be the scroll area itself, so the search climbs until it
    // finds one.
    QWidget* up = parentWidget();
    while (up && !qobject_cast<QAbstractScrollArea*>(up)) up = up->parentWidget();
    if (auto* list = qobject_cast<QAbstractScrollArea*>(up)) {
        // The list scrolls by pixels: one wheel notch (120) moves one row,
        // a finer wheel its share of a row, but never less than a pixel.
        QScrollBar* bar = list->verticalScrollBar();
        const int delta = event->angleDelta().y();
        if (delta != 0) {
            const int row = qMax(1, height());
            // With a 98-pixel row, a delta of -120 gives -98 and the bar moves down 98; a delta of
            // 30 gives 24. A delta of 1 rounds to 0 and is raised to 1 below. The 64-bit product
            // cannot overflow.
            int move = static_cast<int>(qint64(delta) * row / 120);
            if (move == 0) move = delta > 0 ? 1 : -1;
            bar->setValue(qMax(0, bar->value() - move));
        }
    }
    // Accepted even when nothing moved, so the event does not travel on to the parent and scroll
    // the list a second time.
    event->accept();
}

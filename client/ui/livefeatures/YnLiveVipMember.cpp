/*
 * Fills the widgets of the ranking with user records: a card of three slots, a single line with
 * rank disc, name and score, and a closing tip with a button. The setMember methods of the card
 * and the line first ask their common base whether the record differs from the one shown, then
 * remember it and rebuild the texts, which keeps them cheap enough to call on every paint. Free
 * functions beside them store a record in a model item, pick the badge picture and open the
 * explanation page, where a replaceable opener goes before the main presenter.
 */
#include "YnLiveVipMember.h"

#include <YnLog.h>

#include <QAbstractItemView>
#include <QMoveEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStandardItem>

#include "YnAvatarLabel.h"
#include "YnAvatarPaint.h"
#include "YnCurrentUser.h"
#include "YnDbPeers.h"
#include "YnFormRegistry.h"
#include "YnHandles.h"
#include "YnHashImage.h"
#include "YnLabel.h"
#include "YnLiveMemberItem.h"
#include "YnUiUtils.h"

namespace {

const char* const kLogFile = "ui\\YnLiveVipMember";

// The local static is built at the first call. Returning a reference lets the setter replace the
// same object that openVipExplanation later calls.
std::function<void()>& explanationOpener()
{
    static std::function<void()> opener;
    return opener;
}

// With a field width of 0 the blank never pads: 12345 becomes "12345", without group separators.
QString number(qint64 value)
{
    return QString("%1").arg(value, 0, 10, QChar(' '));
}

// A peer's name goes into the rich text of the lines as text.
QString coloured(const QColor& color, const QString& text)
{
    // Both values go into one arg call, so a name that itself contains "%2" is not substituted
    // again. name() yields #rrggbb and drops the alpha part.
    return QString("<font color='%1'>%2</font>").arg(color.name(), text.toHtmlEscaped());
}

}  // namespace

// Passing an empty function brings back the route through the main presenter.
void setVipExplanationOpener(std::function<void()> opener)
{
    explanationOpener() = std::move(opener);
}

void openVipExplanation()
{
    if (explanationOpener()) {
        explanationOpener()();
        return;
    }
    if (auto* main = dynamic_cast<IYnMainHandle*>(getHandle(3)))
        main->openUrl(0);
    else
        YNLOG_WARN(kLogFile) << "the main presenter is not available: no explanation page";
}

// Stores the record together with the keys that sorting and painting read. A null user is stored
// with place and role 0. Kind 0 differs from both group kinds (1 and 2), which is how the delegate
// knows a user row.
void setVipItemData(QStandardItem* item, const SharedYnUserLivePtr& user)
{
    if (!item) return;
    registerLiveUserMetaType();
    item->setData(QVariant::fromValue(user), UserRecordRole);
    item->setData(user ? user->vipPlace : 0, SortKeyRole);
    item->setData(user ? user->roleId : 0, RoleIdRole);
    item->setData(0, KindRole);
}

// Only ranks 1 to 3 have a numbered picture; another rank asks for the empty path instead.
QPixmap vipRankBadge(int rank)
{
    if (rank >= 1 && rank <= 3)
        return CYnHashImage::pixmap(QString(":/resources/images/live/vipRanking_%1.png").arg(rank));
    return CYnHashImage::pixmap(QString());
}

// --- QLabelCircle --------------------------------------------------------------

QLabelCircle::QLabelCircle(QWidget* parent) : QLabel(parent) {}

// The disc is painted first so that the label's text lies on top. The inner scope ends this
// painter before QLabel::paintEvent opens its own, since a widget can have only one active painter
// at a time.
void QLabelCircle::paintEvent(QPaintEvent* ev)
{
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QBrush(m_discColor, Qt::SolidPattern));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(rect());
    }
    QLabel::paintEvent(ev);
}

// --- base ------------------------------------------------------------------------

CYnLiveVipMemberBase::CYnLiveVipMemberBase(QAbstractItemView*) : CYnWidgetBase(nullptr) {}

// A null record never asks for an update, so what is shown stays. Otherwise a position not yet
// filled, another record object or a changed gift count does. The records are compared by pointer,
// not by content.
bool CYnLiveVipMemberBase::needsUpdate(int position, const SharedYnUserLivePtr& user) const
{
    if (!user) return false;
    auto found = m_shownMembers.find(position);
    if (found == m_shownMembers.end()) return true;
    return found->second.second != user || found->second.first != user->vipGiftCount;
}

// The gift count is copied beside the pointer because the record is shared and can change in
// place: if 5 was remembered and the same record now says 6, needsUpdate still notices.
void CYnLiveVipMemberBase::remember(int position, const SharedYnUserLivePtr& user)
{
    m_shownMembers[position] = std::make_pair(user ? user->vipGiftCount : 0, user);
}

SharedYnUserLivePtr CYnLiveVipMemberBase::cachedMember(int position) const
{
    auto found = m_shownMembers.find(position);
    return found == m_shownMembers.end() ? SharedYnUserLivePtr() : found->second.second;
}

// --- the top card -----------------------------------------------------------------

CYnLiveVipBigMember::CYnWingName::CYnWingName(QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayoutE(this);
    mainWidget = new QWidget(this);
    mainWidget->setObjectName("mainWidget");
    outer->addWidget(mainWidget);
    auto* body = new QVBoxLayoutE(mainWidget);
    avatar = new CYnControlLabelIdentCircleAvatar(mainWidget);
    avatar->setObjectName("labelAvatar");
    avatar->setFixedSize(68, 68);
    avatar->setCursor(Qt::PointingHandCursor);
    body->addWidget(avatar, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    // The two badge labels are children of the slot and stay out of its layout, so they can
    // overlap the avatar. Being created after the main widget they lie above it, and the wing text
    // lies above the badge picture.
    badgeLabel = new QLabel(this);
    badgeLabel->setFixedSize(66, 18);
    badgeLabel->setAlignment(Qt::AlignCenter);
    wingLabel = new QLabel(this);
    wingLabel->setObjectName("vipBigMemberWing");
    wingLabel->setFixedSize(66, 18);
    wingLabel->setAlignment(Qt::AlignCenter);
    nameLabel = new CYnLabel(mainWidget);
    nameLabel->setObjectName("vipBigMemberName");
    nameLabel->setAlignment(Qt::AlignCenter);
    nameLabel->setTextFormat(Qt::PlainText);
    nameLabel->setElideMode(Qt::ElideRight);
    body->addWidget(nameLabel);
    scoreLabel = new QLabel(mainWidget);
    scoreLabel->setObjectName("vipBigMemberScore");
    scoreLabel->setAlignment(Qt::AlignCenter);
    body->addWidget(scoreLabel);
    // The layout moves the avatar after construction, and the badges have to follow it by hand.
    connect(avatar, &CYnlabelBase::signalMove, this, [this](QMoveEvent*) { placeBadge(); });
    connect(avatar, &CYnlabelBase::signalResize, this, [this](QResizeEvent*) { placeBadge(); });
}

void CYnLiveVipBigMember::CYnWingName::placeBadge()
{
    // The avatar lies in the main widget; the badge labels are the slot's.
    const QRect a(avatar->mapTo(this, QPoint(0, 0)), avatar->size());
    // Centres the 66x18 badge on the avatar's lower edge. For a 68x68 avatar at (10, 0) the left
    // is 10 + 1 = 11; bottom() is 67, the last row inside, so 67 + 1 - 18 gives a top of 50 and
    // both end on the same pixel row.
    const QRect r(a.left() + (a.width() - 66) / 2, a.bottom() + 1 - 18, 66, 18);
    badgeLabel->setGeometry(r);
    wingLabel->setGeometry(r);
}

// A null user leaves the slot as it was. The name needs no escaping here because its label is set
// to plain text.
void CYnLiveVipBigMember::CYnWingName::setMember(const SharedYnUserLivePtr& user)
{
    if (!user) return;
    const QColor c = argbToColor(user->vipColour);
    const QString path = user->avatar ? QString::fromStdWString(user->avatar->localPath) : QString();
    setIdentAvatar(avatar, path, -1, QSize(60, 60), 8);
    wingLabel->setText(QString("NO.%1").arg(user->vipPlace, 0, 10, QChar(' ')));
    badgeLabel->setPixmap(vipRankBadge(user->vipPlace));
    nameLabel->setText(liveUserDisplayName(user));
    scoreLabel->setText(QString("<font color='%1'>%2</font>").arg(c.name(), number(user->vipContribution)));
    placeBadge();
}

CYnLiveVipBigMember::CYnLiveVipBigMember(QAbstractItemView* view) : CYnLiveVipMemberBase(view)
{
    auto* outer = new QVBoxLayoutE(this);
    auto* row = new QWidget(this);
    outer->addWidget(row);
    auto* slotRow = new QHBoxLayoutE(row);
    slotRow->setContentsMargins(5, 0, 5, 0);
    // Slots are keyed by position 0 to 2, not by rank. Each is hidden explicitly, so showing the
    // card does not reveal a slot that has no user yet.
    for (int position = 0; position < 3; ++position) {
        auto* slot = new CYnWingName(row);
        slot->setFixedSize(88, 110);
        slot->hide();
        slotRow->addWidget(slot);
        m_wingSlots[position] = slot;
    }
}

// Returns whether the texts were rebuilt. The first record for a position also makes its slot
// visible.
bool CYnLiveVipBigMember::setMember(int position, const SharedYnUserLivePtr& user)
{
    if (!needsUpdate(position, user)) return false;
    remember(position, user);
    ++m_rebuilds;
    if (CYnWingName* slot = wingSlot(position)) {
        slot->setVisible(true);
        slot->setMember(user);
    }
    return true;
}

// Gives nullptr for a position outside 0 to 2, so callers must check the result.
CYnLiveVipBigMember::CYnWingName* CYnLiveVipBigMember::wingSlot(int position) const
{
    auto found = m_wingSlots.find(position);
    return found == m_wingSlots.end() ? nullptr : found->second;
}

// --- one line ------------------------------------------------------------------

CYnLiveVipNormalMember::CYnLiveVipNormalMember(QAbstractItemView* view) : CYnLiveVipMemberBase(view)
{
    auto* outer = new QVBoxLayoutE(this);
    auto* row = new QWidget(this);
    outer->addWidget(row);
    auto* line = new QHBoxLayoutE(row);
    line->setContentsMargins(20, 0, 30, 0);
    m_rankLabel = new QLabelCircle(row);
    m_rankLabel->setObjectName("normalMemberRanking");
    m_rankLabel->setText("");
    m_rankLabel->setAlignment(Qt::AlignCenter);
    m_rankLabel->setFixedSize(16, 16);
    m_nameLabel = new QLabel(row);
    m_nameLabel->setObjectName("normalMemberName");
    m_nameLabel->setMinimumWidth(100);
    m_nameLabel->setTextFormat(Qt::RichText);
    m_scoreLabel = new QLabel(row);
    m_scoreLabel->setObjectName("normalMemberScore");
    m_scoreLabel->setTextFormat(Qt::RichText);
    line->addWidget(m_rankLabel);
    line->addSpacing(8);
    line->addWidget(m_nameLabel);
    line->addStretch();
    line->addWidget(m_scoreLabel);
}

// A line shows one user, so position 0 is its only cache entry. Past the needsUpdate check the
// user cannot be null, which is why the fields are read without a further test.
bool CYnLiveVipNormalMember::setMember(const SharedYnUserLivePtr& user, bool pinned)
{
    if (!needsUpdate(0, user)) return false;
    remember(0, user);
    m_pinned = pinned;
    ++m_rebuilds;
    const QString name = liveUserDisplayName(user);
    const QColor red = argbToColor(kVipOwnRed);
    if (pinned) {
        // Place 0 stands for no rank and hides the disc; a later place other than 0 shows it
        // again.
        if (user->vipPlace != 0) {
            m_rankLabel->setText(QString("%1").arg(user->vipPlace, 0, 10, QChar(' ')));
            m_rankLabel->show();
        } else {
            m_rankLabel->setText(QString("%1").arg("--"));
            m_rankLabel->hide();
        }
        m_rankLabel->setColor(red);
        m_nameLabel->setText(coloured(red, name));
        // The first argument replaces both occurrences of %1, so caption and number share the red.
        m_scoreLabel->setText(tr("<font color='%1'>贡献值：</font><font color='%1'>%2</font>")
                                  .arg(red.name(), number(user->vipContribution)));
        return true;
    }
    const QColor c = argbToColor(user->vipColour);
    // In an ordinary line the signed-in user's name and disc turn red, while the contribution
    // number keeps the record's own colour.
    const bool own = user->id == CYnCurrentUser::instance().userId();
    m_nameLabel->setText(coloured(own ? red : c, name));
    m_rankLabel->setText(QString("%1").arg(user->vipPlace, 0, 10, QChar(' ')));
    m_rankLabel->setColor(own ? red : c);
    m_scoreLabel->setText(tr("<font color='#575e65'>贡献值：</font><font color='%1'>%2</font>")
                              .arg(c.name(), number(user->vipContribution)));
    return true;
}

// Runs the cached record through setMember again, so a gift count changed in place appears at the
// next paint. The texts set here cannot cause endless rebuilding, because the new count is
// remembered and the next call returns early.
void CYnLiveVipNormalMember::paintEvent(QPaintEvent* ev)
{
    if (SharedYnUserLivePtr shown = cachedMember(0)) setMember(shown, m_pinned);
    CYnLiveVipMemberBase::paintEvent(ev);
}

// --- the closing tip ------------------------------------------------------------

CYnLiveVipMemberTip::CYnLiveVipMemberTip(QWidget* parent) : CYnWidgetBase(parent)
{
    auto* outer = new QVBoxLayoutE(this);
    auto* body = new QWidget(this);
    outer->addWidget(body);
    auto* inner = new QVBoxLayoutE(body);
    inner->setContentsMargins(40, 0, 40, 0);
    labelTip = new QLabel(body);
    labelTip->setObjectName("labelTip");
    labelTip->setWordWrap(true);
    labelTip->setText(tr("<font color='#afbdcc'>在直播教室打赏礼物，成为讲师贵宾，尊享不同！</font>"));
    inner->addWidget(labelTip);
    // The button belongs to the tip itself, not to the layout of the body, and therefore needs its
    // fixed geometry. It ends at y = 60, inside the 85 pixels the delegate gives this row. Its
    // click is connected by the delegate.
    tipButton = new QPushButton(this);
    tipButton->setObjectName("VipMemberTipButton");
    tipButton->setGeometry(62, 40, 60, 20);
    tipButton->setFocusPolicy(Qt::NoFocus);
    tipButton->setContextMenuPolicy(Qt::NoContextMenu);
    tipButton->setCursor(Qt::PointingHandCursor);
    tipButton->setText(tr("了解详情>"));
}

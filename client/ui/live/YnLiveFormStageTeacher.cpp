/*
 * Shows the live teacher's avatar, name, badge and running totals, and opens the ceremony card
 * under the avatar. Totals are kept as exact numbers and shortened only for display, so later
 * additions start from the true value. The card follows the mouse: entering the avatar shows it,
 * leaving starts its delayed hide, and the card cancels that hide if the mouse has reached it by
 * then. The card is made on first use, and its lost-focus signal comes back here to close it.
 */
#include "YnLiveFormStageTeacher.h"

#include <YnLog.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>

#include "YnFormRegistry.h"
#include "YnHandles.h"
#include "YnLiveFormStageAvatarLabel.h"
#include "YnLiveFormStageCeremony.h"

namespace {

const char* const kLogFile = "ui\\live\\YnLiveFormStageTeacher";

QLabel* totalLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    return label;
}

// Totals come from the service as ints; what they add up to is kept in
// range rather than wrapped into a negative count.
qint64 addClamped(qint64 total, int n)
{
    // Half the range leaves room for the addition itself: a total at the limit plus the largest
    // int still fits in 64 bits, so sum cannot overflow before it is compared. This relies on
    // total never being above the limit, which holds because totals start at 0, are set from ints
    // and grow only through here.
    const qint64 limit = std::numeric_limits<qint64>::max() / 2;
    const qint64 sum = total + n;
    return sum > limit ? limit : sum;
}

}  // namespace

QString formatCount(qint64 n)
{
    // The limit itself is still written out: 10000 gives "10000", 10001 gives "1.0万" and 12345
    // gives "1.2万".
    if (n <= 10000) return QString::number(n);
    return QString::asprintf("%.1f", static_cast<double>(n) / 10000.0) + QStringLiteral("万");
}

QString formatMoney(double x)
{
    // Same limit as formatCount, but with two decimals below it: 3.5 gives "3.50", 10000 gives
    // "10000.00" and 12345.6 gives "1.2万".
    if (x > 10000) return QString::asprintf("%.1f", x / 10000.0) + QStringLiteral("万");
    return QString::asprintf("%.2f", x);
}

CYnLiveFormStageTeacher::CYnLiveFormStageTeacher(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CYnLiveFormStageTeacher"));
    // The card gets this window as its parent, not this block.
    m_window = parent ? parent->window() : this;

    auto* row = new QHBoxLayout(this);
    row->setSpacing(12);
    row->setContentsMargins(0, 0, 0, 0);

    m_avatar = new CYnLiveFormStageAvatarLabel(this);
    m_avatar->setObjectName(QStringLiteral("labelTeacherAvatar"));
    m_avatar->setMinimumSize(64, 64);
    m_avatar->setMaximumSize(64, 64);
    m_avatar->loadAnimationFrames(QStringLiteral(":/resources/images/live/talk"), 11);
    m_avatar->setFrameInterval(100);
    m_avatar->setAvatarSize(56);
    m_avatar->setAvatar(QString());
    row->addWidget(m_avatar, 0, Qt::AlignLeft);

    auto* column = new QVBoxLayout();
    column->setSpacing(0);
    column->addItem(new QSpacerItem(20, 18, QSizePolicy::Minimum, QSizePolicy::Fixed));

    auto* nameRow = new QHBoxLayout();
    nameRow->setSpacing(10);
    m_labelTeacherName = new QLabel(QStringLiteral("Teacher Name"), this);
    m_labelTeacherName->setObjectName(QStringLiteral("labelTeacherName"));
    // The name is the service's text as typed: never markup.
    m_labelTeacherName->setTextFormat(Qt::PlainText);
    m_labelTeacherIdent = new QLabel(this);
    m_labelTeacherIdent->setObjectName(QStringLiteral("labelTeacherIdent"));
    m_labelTeacherIdent->hide();
    nameRow->addWidget(m_labelTeacherName);
    nameRow->addWidget(m_labelTeacherIdent);
    nameRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addLayout(nameRow);

    auto* totals = new QHBoxLayout();
    totals->setSpacing(8);
    m_labelReward = totalLabel(this, "labelReward");
    m_labelFlower = totalLabel(this, "labelFlower");
    m_labelGoldMic = totalLabel(this, "labelGoldMic");
    totals->addWidget(m_labelReward, 0, Qt::AlignVCenter);
    totals->addItem(new QSpacerItem(14, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    totals->addWidget(m_labelFlower, 0, Qt::AlignVCenter);
    totals->addItem(new QSpacerItem(14, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    totals->addWidget(m_labelGoldMic, 0, Qt::AlignVCenter);
    totals->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addLayout(totals);
    column->addItem(new QSpacerItem(20, 18, QSizePolicy::Minimum, QSizePolicy::Fixed));
    row->addLayout(column);

    // The avatar's enter and leave events reach eventFilter only through this call; without it the
    // mouse would never open the card.
    m_avatar->installEventFilter(this);
    // Last, because it writes to the avatar and the three total labels. The card does not exist
    // yet, so hideCeremony returns at once.
    reset();
}

CYnLiveFormStageTeacher::~CYnLiveFormStageTeacher() = default;

IYnLiveHandle* CYnLiveFormStageTeacher::handle() const
{
    // Null when the registered object is not a live presenter; showCeremony then does nothing.
    return dynamic_cast<IYnLiveHandle*>(CYnObjectUi::getHandle(eIdLive));
}

void CYnLiveFormStageTeacher::reset()
{
    m_avatar->stopAnimation();
    // The immediate way also stops a pending activation, which would bring the card back after the
    // reset. Name, badge and avatar are kept; only the totals go back to zero.
    hideCeremony(true);
    m_flowers = 0;
    m_goldMics = 0;
    m_labelFlower->setText(QStringLiteral("0"));
    m_labelReward->setText(QStringLiteral("0.00"));
    m_labelGoldMic->setText(QStringLiteral("0"));
}

void CYnLiveFormStageTeacher::addFlowers(int count)
{
    if (count < 0) {
        YNLOG_WARN(kLogFile) << "ignored a negative flower count " << count;
        return;
    }
    // The sum is made on m_flowers, not on the label: "1.2万" stands for 12345 as well as 12300 and
    // could not be added to.
    m_flowers = addClamped(m_flowers, count);
    m_labelFlower->setText(formatCount(m_flowers));
}

void CYnLiveFormStageTeacher::addGoldMic(int count)
{
    if (count < 0) {
        YNLOG_WARN(kLogFile) << "ignored a negative gold microphone count " << count;
        return;
    }
    m_goldMics = addClamped(m_goldMics, count);
    m_labelGoldMic->setText(formatCount(m_goldMics));
}

void CYnLiveFormStageTeacher::setFlowerCount(int count)
{
    // Replaces the total instead of adding to it; later addFlowers calls count on from this value.
    m_flowers = count;
    m_labelFlower->setText(formatCount(count));
}

void CYnLiveFormStageTeacher::setGoldMicCount(int count)
{
    m_goldMics = count;
    m_labelGoldMic->setText(formatCount(count));
}

void CYnLiveFormStageTeacher::setRewardTotal(double amount)
{
    // The reward arrives only as a whole sum and is never added to here, so it lives in the label
    // and has no member.
    m_labelReward->setText(formatMoney(amount));
}

void CYnLiveFormStageTeacher::setTeacherName(const QString& name)
{
    m_labelTeacherName->setText(name);
}

QString CYnLiveFormStageTeacher::identPicture(int kind)
{
    switch (kind) {
        case 1:
            return QStringLiteral(":/resources/images/ident/superfine_ident.png");
        case 2:
            return QStringLiteral(":/resources/images/ident/five_star_ident.png");
        case 3:
            return QStringLiteral(":/resources/images/ident/popular_ident.png");
        default:
            // An empty path means no badge, and setIdent hides the label for it.
            return QString();
    }
}

void CYnLiveFormStageTeacher::setIdent(int kind)
{
    const QString path = identPicture(kind);
    // The old pixmap is cleared as well, so a hidden label does not hold on to the previous
    // teacher's badge.
    m_labelTeacherIdent->setPixmap(path.isEmpty() ? QPixmap() : QPixmap(path));
    m_labelTeacherIdent->setVisible(!path.isEmpty());
}

void CYnLiveFormStageTeacher::setAvatar(const QString& path)
{
    m_avatar->setAvatar(path);
}

QString CYnLiveFormStageTeacher::teacherName() const
{
    return m_labelTeacherName->text();
}

QString CYnLiveFormStageTeacher::avatarPath() const
{
    return m_avatar->avatarPath();
}

void CYnLiveFormStageTeacher::showCeremony(bool activateLater)
{
    if (!m_ceremonyEnabled) return;
    IYnLiveHandle* h = handle();
    // Without a presenter, or with its second flag clear, no card is made and one already open is
    // left as it is.
    if (!h || !h->getLiveMgrFlagSecond()) return;
    // Read again at each showing, so a reused card loads the address that is current now.
    const QString url = QString::fromStdWString(h->getLiveUrl());
    if (!m_ceremony) {
        m_ceremony = new CYnLiveFormStageCeremony(m_window.data());
        // Connected once, together with the card's creation; connecting at each showing would call
        // hideCeremony several times for one signal.
        connect(m_ceremony.data(), &CYnLiveFormStageCeremony::signalLostFocus, this,
                [this] { hideCeremony(true); });
    }
    if (activateLater) {
        if (!m_ceremonyTimer) {
            m_ceremonyTimer = new QTimer(this);
            m_ceremonyTimer->setInterval(1000);
            connect(m_ceremonyTimer, &QTimer::timeout, this, [this] {
                // The timer repeats, so it is stopped on its first tick. The card is tested again
                // because it may have gone during that second.
                m_ceremonyTimer->stop();
                if (!m_ceremony) return;
                m_ceremony->activateWindow();
                m_ceremony->showWindow();
            });
        }
        // A second call within the second starts the wait over, so the card is activated once,
        // after the last call.
        m_ceremonyTimer->start();
    }
    // The card's top left corner goes to the avatar's bottom left one. An avatar 64 high at screen
    // position (100, 200) puts the card at (100, 264).
    const QPoint below = m_avatar->mapToGlobal(QPoint(0, 0)) + QPoint(0, m_avatar->height());
    m_ceremony->showAt(below, url);
}

void CYnLiveFormStageTeacher::hideCeremony(bool immediately)
{
    if (!m_ceremony) return;
    if (immediately) {
        // The pending activation calls showWindow, so left running it would reopen the card just
        // hidden.
        if (m_ceremonyTimer) m_ceremonyTimer->stop();
        m_ceremony->hide();
    } else {
        // The delay gives the mouse a second to get from the avatar into the card, which then
        // stays open.
        m_ceremony->startHideTimer();
    }
}

bool CYnLiveFormStageTeacher::eventFilter(QObject* watched, QEvent* ev)
{
    if (m_ceremonyEnabled && watched == m_avatar) {
        // Each entry goes through showAt, so coming back to the avatar loads the page again and
        // drops a pending hide.
        if (ev->type() == QEvent::Enter) showCeremony(false);
        if (ev->type() == QEvent::Leave) hideCeremony(false);
    }
    // The event is passed on, not swallowed, so the avatar still handles its own enter and leave.
    return QWidget::eventFilter(watched, ev);
}

CYnLiveFormStageCeremony* CYnLiveFormStageTeacher::ceremony() const
{
    // Null until showCeremony has passed its checks for the first time.
    return m_ceremony.data();
}

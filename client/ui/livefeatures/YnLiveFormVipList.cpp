/*
 * Shows two weekly rankings in one widget, with this week's page sliding over last week's. Ranking
 * records enter through onVipEvent, which picks the list by the record's value and fills, clears
 * or marks it as failed; a reload signal from either list leads back to one request for the
 * rankings. m_thisWeekShown holds the side where the sliding page belongs, and both the slides and
 * placeChildren work from it. The own-rank strip appears only when this week's view reports that
 * the user is ranked but out of sight.
 */
#include "YnLiveFormVipList.h"

#include <QPropertyAnimation>
#include <QPushButton>

#include "YnCurrentUser.h"
#include "YnFormRegistry.h"
#include "YnHandles.h"
#include "YnLiveChatRecords.h"
#include "YnLiveVipMember.h"
#include "YnLiveVipMemberView.h"
#include "YnUiUtils.h"
#include "YnWidgetBase.h"

namespace {

// Wraps the child in a new widget with its own layout. The parent owns the holder and the holder
// owns the child, so the child's earlier parent no longer matters.
QWidget* rowHolding(QWidget* parent, QWidget* child)
{
    auto* holder = new QWidget(parent);
    auto* layout = new QHBoxLayoutE(holder);
    child->setParent(holder);
    layout->addWidget(child);
    return holder;
}

// The captions carry a line break between characters, so a width of 28 is enough for upright text.
// With NoContextMenu a right-click is left to the parent widget.
void verticalButton(QPushButton* button)
{
    button->setFixedSize(28, 186);
    button->setFocusPolicy(Qt::NoFocus);
    button->setContextMenuPolicy(Qt::NoContextMenu);
}

}  // namespace

CYnLiveFormVipList::CYnLiveFormVipList(QWidget* parent) : QWidget(parent)
{
    setObjectName("CYnLiveFormVipList");
    auto* outer = new QHBoxLayoutE(this);
    auto* body = new QWidget(this);
    outer->addWidget(body);
    auto* bodyLayout = new QVBoxLayoutE(body);

    m_lastWeekPage = new QWidget(body);
    bodyLayout->addWidget(m_lastWeekPage);
    auto* pageLayout = new QVBoxLayoutE(m_lastWeekPage);
    m_lastWeekView = new CYnLiveVipMemberView(this);
    pageLayout->addWidget(rowHolding(m_lastWeekPage, m_lastWeekView));
    auto* empty = new QWidget(m_lastWeekPage);
    new QHBoxLayoutE(empty);
    pageLayout->addWidget(empty);

    // This button is in no layout; placeChildren positions it over the page.
    m_buttonThisWeek = new QPushButton(m_lastWeekPage);
    m_buttonThisWeek->setObjectName("buttonThisWeek");
    verticalButton(m_buttonThisWeek);
    m_buttonThisWeek->setText(tr("本\n周\n贡\n献\n值\n排\n行\n榜"));

    // The sliding page is also kept out of the layouts, since a layout would set its geometry
    // against the animation.
    m_secondTab = new QWidget(this);
    m_secondTab->setObjectName("secondTab");
    auto* tabLayout = new QVBoxLayoutE(m_secondTab);
    m_thisWeekView = new CYnLiveVipMemberView(this);
    tabLayout->addWidget(rowHolding(m_secondTab, m_thisWeekView));
    m_backTips = new QWidget(m_secondTab);
    m_backTips->setObjectName("liveFormVipListBackTips");
    m_backTips->setFixedHeight(42);
    auto* tipsLayout = new QVBoxLayoutE(m_backTips);
    tipsLayout->setContentsMargins(0, 0, 10, 0);
    tipsLayout->addStretch();
    m_ownRankRow = new CYnLiveVipNormalMember(m_thisWeekView);
    // The row is built with the ranking view but moves into the strip, so it does not scroll with
    // the list.
    m_ownRankRow->setParent(m_backTips);
    m_ownRankRow->setFixedHeight(32);
    tipsLayout->addWidget(m_ownRankRow);
    tabLayout->addWidget(m_backTips);
    m_backTips->hide();

    m_buttonBackToVip = new QPushButton(m_secondTab);
    m_buttonBackToVip->setObjectName(QStringLiteral("buttonBackToVip"));
    verticalButton(m_buttonBackToVip);
    m_buttonBackToVip->setText(tr("返\n回\n贵\n宾\n席"));

    setStyleSheet(readTextFile(":/resources/styles/live/LiveVipList.css"));

    m_slideAnimation = new QPropertyAnimation(m_secondTab, "geometry", this);
    m_slideAnimation->setDuration(300);
    m_slideAnimation->setEasingCurve(QEasingCurve::InQuart);
    connect(m_slideAnimation, &QPropertyAnimation::finished, this, [] {});
    connect(m_buttonThisWeek, &QPushButton::clicked, this, &CYnLiveFormVipList::slideInThisWeek);
    connect(m_buttonBackToVip, &QPushButton::clicked, this, &CYnLiveFormVipList::slideOutThisWeek);
    connect(m_thisWeekView, &CYnLiveVipMemberView::signalMySelfVisible, this,
            &CYnLiveFormVipList::onMySelfVisible);
    connect(m_lastWeekView, &CYnLiveVipMemberView::signalReload, this, &CYnLiveFormVipList::requestRankings);
    connect(m_thisWeekView, &CYnLiveVipMemberView::signalReload, this, &CYnLiveFormVipList::requestRankings);
    // This must come last, because placeChildren uses the animation, the sliding page and both
    // buttons.
    placeChildren();
}

void CYnLiveFormVipList::setRankingUsers(const std::vector<SharedYnUserLivePtr>& users, bool lastWeek)
{
    (lastWeek ? m_lastWeekView : m_thisWeekView)->setRankingUsers(users);
}

void CYnLiveFormVipList::updateUsers(const std::vector<SharedYnUserLivePtr>& users)
{
    const int me = CYnCurrentUser::instance().userId();
    // Null entries are skipped, and if the user appears twice the last record stays in the row.
    // The ranking lists themselves are not changed.
    for (const SharedYnUserLivePtr& user : users)
        if (user && user->id == me) m_ownRankRow->setMember(user, true);
}

void CYnLiveFormVipList::clearRanking(bool lastWeek)
{
    if (lastWeek) {
        m_lastWeekView->setLoadFailed(false);
        m_lastWeekView->clearUsers();
        return;
    }
    m_thisWeekView->setLoadFailed(false);
    m_thisWeekView->clearUsers();
    // Only this week's list has the strip. It stays hidden until the view next reports the user as
    // ranked but out of sight.
    m_backTips->hide();
}

void CYnLiveFormVipList::setRankingFailed(bool lastWeek)
{
    (lastWeek ? m_lastWeekView : m_thisWeekView)->setLoadFailed(true);
}

void CYnLiveFormVipList::requestRankings()
{
    // The cast gives null when there is no live handle, and the request is then dropped.
    if (auto* live = dynamic_cast<IYnLiveHandle*>(getHandle(eIdLive))) live->requestVipList();
}

void CYnLiveFormVipList::onVipEvent(const std::shared_ptr<_YnBase>& record)
{
    if (!record) return;
    // A nonzero value means last week. A clear record with code 5 and value 0, for example, marks
    // this week's list as failed and leaves its users in place.
    switch (record->type) {
        case eLiveEventVipClear:
            if (record->code != 0)
                setRankingFailed(record->value != 0);
            else
                clearRanking(record->value != 0);
            break;
        case eLiveEventVipRanking:
            // A record of another class fails the cast and changes nothing.
            if (auto list = std::dynamic_pointer_cast<_YnLiveChatOnlineMessage>(record))
                setRankingUsers(list->users, record->value != 0);
            break;
        case eLiveEventVipUpdate:
            if (record->value != 0) break;
            if (auto list = std::dynamic_pointer_cast<_YnLiveChatOnlineMessage>(record))
                updateUsers(list->users);
            break;
        default:
            break;
    }
}

void CYnLiveFormVipList::resizeEvent(QResizeEvent* ev)
{
    QWidget::resizeEvent(ev);
    placeChildren();
}

void CYnLiveFormVipList::placeChildren()
{
    const QRect r = rect();
    // A resize keeps this week's page where it belongs (shown or parked
    // outside the right edge); a running slide is finished at once.
    if (m_slideAnimation->state() == QAbstractAnimation::Running) m_slideAnimation->stop();
    // The parked page starts one full width to the right: in a widget 300 wide it covers x 300 to
    // 599, out of view.
    m_secondTab->setGeometry(m_thisWeekShown ? r : r.translated(r.width(), 0));
    const int y = r.top() + (r.height() - m_buttonThisWeek->height()) / 2;
    // right() is the last pixel inside, hence the + 1: with width 300 and a button of 28, x is 299
    // - 28 + 1 = 272 and the button ends at 299.
    m_buttonThisWeek->move(r.right() - m_buttonThisWeek->width() + 1, y);
    m_buttonBackToVip->move(r.left(), y);
    m_secondTab->raise();
}

void CYnLiveFormVipList::slideInThisWeek()
{
    // The flag changes before the slide starts, so a resize in mid-slide puts the page at its
    // destination.
    m_thisWeekShown = true;
    // No start value is set, so the animation starts from the geometry the page has when start()
    // leaves the stopped state. Stopping first lets a click in mid-slide turn the page round from
    // where it is, without a jump.
    m_slideAnimation->stop();
    m_slideAnimation->setEndValue(rect());
    m_slideAnimation->start();
}

void CYnLiveFormVipList::slideOutThisWeek()
{
    m_thisWeekShown = false;
    m_slideAnimation->stop();
    m_slideAnimation->setEndValue(rect().translated(rect().width(), 0));
    m_slideAnimation->start();
}

void CYnLiveFormVipList::onMySelfVisible(bool isVisible, bool isExist)
{
    const bool show = isExist && !isVisible;
    // isHidden() tells only whether the strip itself was hidden, whatever its parents do, so the
    // comparison holds while the whole page is invisible. The strip is touched only when its state
    // has to change.
    if (m_backTips->isHidden() == show) m_backTips->setVisible(show);
}

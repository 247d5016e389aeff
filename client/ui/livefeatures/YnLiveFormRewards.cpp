/*
 * Shows a row of four round buttons and opens a popup above the one the pointer enters or presses.
 * Popups are made on first need, kept in one member each and wired to their button once; the bar
 * deletes them in its destructor. The service's answers come in here and are passed to the popup
 * they belong to, while those for a reward must first match its current order. The owner is
 * expected to call the move methods when the window moves, as each shifts its popups by the
 * distance since its last call.
 */
#include "YnLiveFormRewards.h"

#include <YnLog.h>

#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

#include "YnBalloonTip.h"
#include "YnCurrentUser.h"
#include "YnHandles.h"
#include "YnLiveApiRecords.h"
#include "YnLiveEventType.h"
#include "YnLiveForm.h"
#include "YnLiveFormFirework.h"
#include "YnLiveFormReward.h"
#include "YnLiveFormUi.h"
#include "YnLiveRewardWeb.h"
#include "YnUiUtils.h"

namespace {
const char* const kLogFile = "ui\\livefeatures\\YnLiveFormRewards";
}

// The icon is a label inside the button, so that the style sheet can pick its picture by object
// name; addButton replaces the name set here.
QPushButtonCircle::QPushButtonCircle(QWidget* parent) : CYnPushButton(parent)
{
    auto* outer = new QVBoxLayoutE(this);
    auto* holder = new QWidget(this);
    outer->addWidget(holder);
    auto* row = new QHBoxLayoutE(holder);
    row->setContentsMargins(0, 0, 0, 0);
    m_icon = new QLabel(holder);
    m_icon->setObjectName(QStringLiteral("normalMemberName"));
    m_icon->setFixedSize(32, 32);
    row->addWidget(m_icon, 0, Qt::AlignCenter);
}

CYnLiveFormRewards::CYnLiveFormRewards(QWidget* parent, CYnLiveForm* liveForm)
    : QWidget(parent), m_liveForm(liveForm)
{
    setObjectName(QStringLiteral("CYnLiveFormRewards"));
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/live/formRewards.css")));
    auto* outer = new QVBoxLayoutE(this);
    auto* holder = new QWidget(this);
    outer->addWidget(holder);
    auto* box = new QHBoxLayoutE(holder);
    box->setContentsMargins(0, 0, 10, 0);
    box->setSpacing(14);
    m_buttonFlower = addButton(box, "buttonFlowerIcon");
    m_buttonGoldMic = addButton(box, "buttonGoldMicIcon");
    m_buttonFirework = addButton(box, "buttonFireworkIcon");
    m_buttonReward = addButton(box, "buttonRewardIcon");
    m_buttonFlower->setToolTip(tr("Flower"));
    m_buttonReward->setToolTip(tr("Reward"));
    m_buttonGoldMic->setToolTip(tr("金话筒"));

    // The reward form thanks the teacher the stage's card shows.
    QPointer<CYnLiveForm> form(liveForm);
    // Looks the card up at each call instead of keeping its pointer. The QPointer turns null when
    // the live window goes, and the names are then empty.
    const auto card = [form]() -> IYnLiveFormStageTeacher* {
        return form && form->ui() ? form->ui()->seams.teacher : nullptr;
    };
    m_teacherName = [card] { return card() ? card()->teacherName() : QString(); };
    m_teacherAvatar = [card] { return card() ? card()->avatarPath() : QString(); };
    // The starting points for follow, one for each move method, because each is called on its own
    // and measures from its own last position.
    m_rewardAt = m_goldMicAt = m_flowerFireworkAt = window()->pos();
}

// Deleting a form takes it off its parent's child list, so Qt does not delete it again; for one
// that was not made, the pointer is null and delete does nothing.
CYnLiveFormRewards::~CYnLiveFormRewards()
{
    // The forms are frameless windows whose helper restores their window
    // flags when they go; that must happen while the bar is still whole.
    delete m_flowerForm;
    delete m_goldMicForm;
    delete m_fireworkForm;
    delete m_rewardForm;
}

// Entering and pressing do the same, so a press brings the form back if it has hidden while the
// pointer stayed on the button.
QPushButtonCircle* CYnLiveFormRewards::addButton(QLayout* box, const char* iconName)
{
    auto* button = new QPushButtonCircle(box->parentWidget());
    button->setFixedSize(42, 42);
    button->setObjectName(QStringLiteral("buttonCircle"));
    button->setFocusPolicy(Qt::NoFocus);
    button->setContextMenuPolicy(Qt::NoContextMenu);
    button->setFlat(true);
    button->iconLabel()->setObjectName(QString::fromLatin1(iconName));
    box->addWidget(button);
    connect(button, &CYnPushButton::signalEnter, this, [this, button] { openGiftForm(button); });
    connect(button, &CYnPushButton::signalMousePress, this, [this, button] { openGiftForm(button); });
    return button;
}

// An empty function leaves the present source in place, so one of the two can be replaced alone.
void CYnLiveFormRewards::setTeacherSource(std::function<QString()> name, std::function<QString()> avatarPath)
{
    if (name) m_teacherName = std::move(name);
    if (avatarPath) m_teacherAvatar = std::move(avatarPath);
}

// The middle of the button's top edge in screen coordinates, the point above which the forms are
// centred.
QPoint CYnLiveFormRewards::buttonTop(QWidget* button) const
{
    return button->mapToGlobal(QPoint(button->width() / 2, 0));
}

// Returns the button's form, making it first if create is set; otherwise the result may be null.
CYnLiveRewardBase* CYnLiveFormRewards::formOf(QPushButtonCircle* button, bool create)
{
    CYnLiveRewardBase* form = nullptr;
    bool made = false;
    if (button == m_buttonFlower) {
        if (!m_flowerForm && create) m_flowerForm = new CYnLiveFormFlower(this), made = true;
        form = m_flowerForm;
    } else if (button == m_buttonGoldMic) {
        if (!m_goldMicForm && create) m_goldMicForm = new CYnLiveFormGoldMic(this), made = true;
        form = m_goldMicForm;
    } else if (button == m_buttonFirework) {
        if (!m_fireworkForm && create) m_fireworkForm = new CYnLiveFormFirework(this), made = true;
        form = m_fireworkForm;
    } else if (button == m_buttonReward) {
        if (!m_rewardForm && create) m_rewardForm = new CYnLiveFormReward(this), made = true;
        form = m_rewardForm;
    }
    // Only for a form just made: connecting on each call would run the handlers several times per
    // signal.
    if (made) connectForm(button, form);
    return form;
}

// The form asks through signalHide whether it may hide, and the answer is written through the bool
// pointer. That is why the connection is direct: the value must be set before the emit returns.
void CYnLiveFormRewards::connectForm(QPushButtonCircle* button, CYnLiveRewardBase* form)
{
    // Leaving the button only starts the check; the handler below can still refuse the hiding.
    // With the form as context, the connection ends with it.
    connect(button, &CYnPushButton::signalLeave, form, [form] { form->startHideCheck(); });
    // The form stays open while the pointer is on its button.
    connect(
        form, static_cast<void (CYnPopupBase::*)(bool*)>(&CYnPopupBase::signalHide), this,
        [button](bool* canHide) {
            if (canHide && button->rect().contains(button->mapFromGlobal(QCursor::pos()))) *canHide = false;
        },
        Qt::DirectConnection);
}

void CYnLiveFormRewards::openGiftForm(QPushButtonCircle* button)
{
    IYnLiveHandle* handle = CYnLiveRewardBase::liveHandle();
    if (!handle || !handle->getLiveMgrFlagSecond()) {
        // Takes the earlier tip away first, so that passing over several buttons does not pile
        // tips up.
        if (m_stageTip) m_stageTip->hide();
        m_stageTip =
            CYnBalloonTip::popupTip(button->mapToGlobal(QPoint(0, 0)), tr("now no man control up"), 2, 1);
        return;
    }
    // The reward form needs its names before it opens, so it has a path of its own.
    if (button == m_buttonReward) {
        showRewardForm();
        return;
    }
    CYnLiveRewardBase* form = formOf(button, true);
    if (!form) return;
    const QPoint p = buttonTop(button);
    // Centred over the button and ending at its top edge: with that point at (500, 700), the 334
    // by 277 firework form goes to (500 - 167, 700 - 277) = (333, 423).
    form->popupAt(QPoint(p.x() - form->width() / 2, p.y() - form->height()));
}

void CYnLiveFormRewards::showRewardForm()
{
    // Called for its effect: afterwards m_rewardForm is set, and the lines below use it unchecked.
    formOf(m_buttonReward, true);
    // The names are read afresh at each opening and set before popupAt; if the pages are still
    // loading, the form keeps them and passes them on later.
    m_rewardForm->setTeacherName(m_teacherName ? m_teacherName() : QString());
    m_rewardForm->setTeacherHead(m_teacherAvatar ? m_teacherAvatar() : QString());
    m_rewardForm->setStudentName(QString::fromStdWString(CYnCurrentUser::instance().getShowName(2)));
    const QPoint p = buttonTop(m_buttonReward);
    m_rewardForm->popupAt(QPoint(p.x() - m_rewardForm->width() / 2, p.y() - m_rewardForm->height()));
}

// For a change of room: the buttons come back on, and the forms made so far are dismissed.
void CYnLiveFormRewards::resetForms()
{
    setButtonsDisabled(false);
    // An order and its payment code belong to the room they were made in:
    // the next room starts on a fresh amount page.
    if (m_rewardForm) m_rewardForm->dismiss();
    if (m_goldMicForm) m_goldMicForm->dismiss();
    if (m_flowerForm) m_flowerForm->dismiss();
    if (m_fireworkForm) m_fireworkForm->dismiss();
}

void CYnLiveFormRewards::setButtonsDisabled(bool disabled)
{
    for (QPushButtonCircle* b : {m_buttonFlower, m_buttonGoldMic, m_buttonFirework, m_buttonReward})
        b->setEnabled(!disabled);
}

void CYnLiveFormRewards::setRewardVisible(bool visible)
{
    m_buttonReward->setVisible(visible);
}

void CYnLiveFormRewards::setGoldMicVisible(bool visible)
{
    m_buttonGoldMic->setVisible(visible);
}

void CYnLiveFormRewards::setFireworkVisible(bool small, bool big)
{
    m_buttonFirework->setVisible(small || big);
    // The form is made even when the button stays hidden, because it is where the allowances are
    // kept. With small true and big false the button shows, and the big firework stays disabled in
    // the panel.
    formOf(m_buttonFirework, true);
    m_fireworkForm->setFireworkAllowed(small, big);
}

void CYnLiveFormRewards::setFlowerVisible(bool visible)
{
    m_buttonFlower->setVisible(visible);
}

bool CYnLiveFormRewards::isRewardVisible()
{
    // Qt reports false here also when the bar or its window is hidden, not just after
    // setRewardVisible(false).
    return m_buttonReward->isVisible();
}

void CYnLiveFormRewards::onGiftSendResult(const SharedYnBasePtr& record)
{
    auto r = std::dynamic_pointer_cast<YnLiveChatGiftExchange>(record);
    // Records of another class or event type are ignored.
    if (!r || r->type != eLiveEventGiftResult) return;
    QPushButtonCircle* button = nullptr;
    CYnLiveRewardBase* form = nullptr;
    // The gift type names the button and the form: 1 is the gold microphone, 2 and 3 the small and
    // big firework, 4 the flower. Other types are ignored.
    switch (r->giftType) {
        case 1:
            button = m_buttonGoldMic, form = m_goldMicForm;
            break;
        case 2:
        case 3:
            button = m_buttonFirework, form = m_fireworkForm;
            break;
        case 4:
            button = m_buttonFlower, form = m_flowerForm;
            break;
        default:
            return;
    }
    // A refusal is shown over the button, which exists even if its form was not made; an open form
    // stays as it is.
    if (r->code != 0) {
        const QString text = QString::fromStdWString(r->text);
        m_resultTip = CYnBalloonTip::showTip(buttonTop(button), text, 2, 1);
        return;
    }
    // With no form for this gift nothing is updated, not even the other forms' scores.
    if (!form) return;
    // The score is the service's answer, never a sum kept here.
    updateAvailableScore(r->availableScore);
    form->dismiss();
}

// The score is passed on and not kept, so a form made later does not get it from here. The flower
// form has a fixed radix of 1.
void CYnLiveFormRewards::initScore(int score, int goldMicRadix)
{
    if (m_goldMicForm) m_goldMicForm->initScore(goldMicRadix, score);
    if (m_flowerForm) m_flowerForm->initScore(1, score);
    if (m_fireworkForm) m_fireworkForm->initScore(goldMicRadix, score);
}

void CYnLiveFormRewards::updateAvailableScore(int score)
{
    if (m_goldMicForm) m_goldMicForm->updateScore(score);
    if (m_fireworkForm) m_fireworkForm->updateScore(score);
    if (m_flowerForm) m_flowerForm->updateScore(score);
}

void CYnLiveFormRewards::hideFlowerForm()
{
    if (m_flowerForm) m_flowerForm->dismiss();
}

// The form hides whenever the pointer leaves it, while the student pays on
// her phone: the answers to her order still reach it, so that the next
// opening shows the thanks (or the code) and not a stale page.
bool CYnLiveFormRewards::rewardFormListens() const
{
    // True also means that m_rewardForm exists, which both callers rely on.
    return m_rewardForm && (m_rewardForm->isVisible() || m_rewardForm->isOrderPending());
}

void CYnLiveFormRewards::onRewardPaid(int courseId, double amount)
{
    // With the form hidden and no order waiting, the report is dropped without a log line.
    if (!rewardFormListens()) return;
    // A payment of an earlier order (of the last room, say) is not this
    // order's: the form goes on waiting for its own.
    if (!m_rewardForm->isPaymentOfOrder(courseId, amount)) {
        YNLOG_NOTICE(kLogFile) << "a payment of another order is dropped";
        return;
    }
    m_rewardForm->showFinishPage();
}

void CYnLiveFormRewards::setRewardQRCode(int kind, double, const QString& image, const QString& order)
{
    if (!rewardFormListens()) return;
    // The serial decides, not the amount, which is why that parameter has no name: two orders may
    // be for the same sum.
    if (!m_rewardForm->isAnswerOfOrder(order)) {
        YNLOG_NOTICE(kLogFile) << "a payment code of another order is dropped";
        return;
    }
    // Kind 0 carries a WeChat picture path and 1 an Alipay address; another kind changes nothing.
    if (kind == 0)
        m_rewardForm->setWebChatQRCode(image);
    else if (kind == 1)
        m_rewardForm->setAliPayQRCode(image);
}

void CYnLiveFormRewards::setRewardTeacherName(const QString& name)
{
    // A hidden form needs no update, since showRewardForm reads the name again at the next
    // opening.
    if (m_rewardForm && m_rewardForm->isVisible()) m_rewardForm->setTeacherName(name);
}

// Moves the visible forms by as much as the window moved since this point was last updated: from
// (100, 100) to (130, 90), a form at (333, 423) goes to (363, 413).
void CYnLiveFormRewards::follow(QPoint& last, std::initializer_list<QWidget*> forms)
{
    const QPoint now = window()->pos();
    const QPoint delta = now - last;
    // Updated even when no form shows, so that one opened later is not shifted by earlier moves.
    last = now;
    if (delta.isNull()) return;
    for (QWidget* form : forms)
        if (form && form->isVisible()) form->move(form->pos() + delta);
}

void CYnLiveFormRewards::moveRewardForm()
{
    follow(m_rewardAt, {m_rewardForm});
}

void CYnLiveFormRewards::moveGoldMicForm()
{
    follow(m_goldMicAt, {m_goldMicForm});
}

void CYnLiveFormRewards::moveFlowerAndFireworkForms()
{
    // Both forms share one point and must go in the same call; a second call would find no
    // movement left.
    follow(m_flowerFireworkAt, {m_flowerForm, m_fireworkForm});
}

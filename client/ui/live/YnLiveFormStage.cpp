/*
 * Passes room mode and live-state changes on to the three child widgets and handles both ends of a
 * lesson rating. Requests by user id or by user record meet in the record overload of openRating,
 * which filters the sender and keeps a single window. A result goes through showMarkResult, which
 * fills the card from what the teacher card displays at that moment. Both windows are held in
 * QPointers and read as null once destroyed, while the children are created in the constructor and
 * used without checks.
 */
#include "YnLiveFormStage.h"

#include <YnLog.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>

#include "IYnLiveFormRewards.h"
#include "YnCurrentUser.h"
#include "YnDbPeers.h"
#include "YnFormRegistry.h"
#include "YnHandles.h"
#include "YnLiveForm.h"
#include "YnLiveFormMark.h"
#include "YnLiveFormStageAvatarLabel.h"
#include "YnLiveFormStageControl.h"
#include "YnLiveFormStageDesktop.h"
#include "YnLiveFormStageTeacher.h"
#include "YnLiveFormUi.h"
#include "YnLiveUserName.h"
#include "YnUiUtils.h"

namespace {

const char* const kLogFile = "ui\\live\\YnLiveFormStage";

}  // namespace

CYnLiveFormStage::CYnLiveFormStage(QWidget* parent, CYnLiveForm* liveForm)
    : CYnLiveFormUiItem(liveForm, parent)
{
    setObjectName(QStringLiteral("CYnLiveFormStage"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/formliveforstage.css")));
    setFixedHeight(80);

    m_teacher = new CYnLiveFormStageTeacher(this);
    m_desktop = new CYnLiveFormStageDesktop(this);
    m_control = new CYnLiveFormStageControl(this);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(12);
    row->setContentsMargins(20, 0, 20, 0);
    row->addWidget(m_teacher);
    // Takes the spare width, so the buttons stay at the right edge even while the desk strip is
    // hidden.
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row->addWidget(m_desktop);
    row->addWidget(m_control);
    // Must come after the three children exist, because it dereferences them.
    initItem();
}

CYnLiveFormStage::~CYnLiveFormStage() = default;

CYnLiveFormMark* CYnLiveFormStage::ratingWindow() const
{
    return m_rating.data();
}

CYnLiveFormMarkResult* CYnLiveFormStage::resultCard() const
{
    return m_result.data();
}

IYnLiveHandle* CYnLiveFormStage::handle() const
{
    // Null when the live handle is absent or lacks this interface, so callers check the result.
    return dynamic_cast<IYnLiveHandle*>(CYnObjectUi::getHandle(eIdLive));
}

IYnLiveFormRewards* CYnLiveFormStage::rewards() const
{
    // A bar given to setRewards wins; otherwise the live window's is looked up on each call and
    // may be null.
    if (m_rewards) return m_rewards;
    CYnLiveForm* form = liveForm();
    return form && form->ui() ? form->ui()->seams.rewards : nullptr;
}

void CYnLiveFormStage::initItem()
{
    m_teacher->reset();
    m_control->reset();
    m_desktop->reset();
    m_desktop->hide();
}

void CYnLiveFormStage::setItemMode(int mode)
{
    m_desktop->deskView()->setHostMode(mode == 2);
    m_control->setItemMode(mode);
}

void CYnLiveFormStage::setLiveState(bool live, bool isSelf)
{
    m_desktop->setVisible(live);
    m_control->setLiveState(live, isSelf);
    if (live)
        m_teacher->avatar()->startAnimation();
    else
        m_teacher->avatar()->stopAnimation();
    if (live)
        m_teacher->showCeremony(true);
    else
        m_teacher->hideCeremony(true);
    // Someone else's live leaves the share area as it was, at its start and at its end.
    if (!isSelf) return;
    if (live)
        m_control->showShareArea();
    else
        m_control->hideShareArea();
}

bool CYnLiveFormStage::mayAskForRating(const _YnUserLive& user, int livingTeacherId)
{
    // The zero test matters because livingTeacherId is 0 when there is no live handle, which would
    // otherwise match a user without an id.
    if (user.id != 0 && user.id == livingTeacherId) return true;
    // Administrator 3, head teacher 4, teacher 8, assistant 15; the room
    // service's assistant mark is 512.
    for (int role : {user.roleId, user.liveRoleId})
        if (role == 3 || role == 4 || role == 8 || role == 15 || role == 512) return true;
    // A bit in either field is enough: roleFlags 0 with sortKey 0x200 gives 0x200 & 0x700 = 0x200
    // and passes, while 0x800 alone gives 0 and is refused.
    const std::uint32_t bits = user.roleFlags | static_cast<std::uint32_t>(user.sortKey);
    // Head teacher 0x100, teacher or assistant 0x200, administrator 0x400.
    return (bits & 0x700u) != 0;
}

void CYnLiveFormStage::openRating(int teacherUid)
{
    if (teacherUid == 0 || teacherUid == CYnCurrentUser::instance().userId()) return;
    IYnLiveHandle* h = handle();
    SharedYnUserLivePtr user = h ? h->findUser(teacherUid) : nullptr;
    if (!user) return;
    openRating(user, QString());
}

void CYnLiveFormStage::openRating(const SharedYnUserLivePtr& teacher, const QString& picture)
{
    // Repeated from the id overload because callers can also enter here directly with a record.
    if (!teacher || teacher->id == 0 || teacher->id == CYnCurrentUser::instance().userId()) return;
    IYnLiveHandle* h = handle();
    if (!mayAskForRating(*teacher, h ? h->getLivingTeacherId() : 0)) {
        YNLOG_WARN(kLogFile) << "refused a rating request from user " << teacher->id << ", who may not ask";
        return;
    }
    // One rating window at a time: a second request brings it forward.
    if (m_rating) {
        m_rating->raise();
        m_rating->activateWindow();
        return;
    }
    m_rating = new CYnLiveFormMark(teacher->id, this);
    // Only a picture of ours that is safe to decode goes to the page.
    QString head = teacher->avatar ? QString::fromStdWString(teacher->avatar->localPath) : QString();
    // The caller's picture only stands in for a missing local path; a path that fails the check
    // below leaves the head empty.
    if (head.isEmpty()) head = picture;
    if (!head.isEmpty() && !CYnLiveFormStageAvatarLabel::isLoadablePicture(head)) {
        YNLOG_WARN(kLogFile)
            << "the teacher's picture is not shown on the rating page: not a regular picture file";
        head.clear();
    }
    // The window shows itself once its page has loaded.
    m_rating->setNameHead(liveUserDisplayName(teacher), head);
}

void CYnLiveFormStage::showMarkResult(bool open, bool show)
{
    if (!open || !show) return;
    m_result = new CYnLiveFormMarkResult(liveForm() ? static_cast<QWidget*>(liveForm()) : window());
    // Stopping the avatar's animation keeps its picture, so the card can still show it after the
    // live has ended.
    m_result->setTeacher(m_teacher->labelTeacherName()->text(), m_teacher->avatar()->innerPixmap());
    m_result->setStudentName(QString::fromStdWString(CYnCurrentUser::instance().getShowName(2)));
    m_result->showWindow();
    if (IYnLiveFormRewards* gifts = rewards())
        gifts->showRewardForm();
    else
        YNLOG_WARN(kLogFile) << "no gift bar: the reward form was not opened";
}

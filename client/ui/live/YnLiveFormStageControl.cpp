/*
 * Turns clicks on the stage into requests to the live presenter and room events into the set of
 * buttons that is visible. The two directions are separate: a click handler changes no button, and
 * the state setters send no request. Visibility works on two levels, the host or student group and
 * the buttons within it, so a button is seen only when both are on. The presenter is looked up for
 * each request, while the window is remembered from construction and serves as parent of the
 * question box and as the source of the host mode.
 */
#include "YnLiveFormStageControl.h"

#include <YnLog.h>

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "YnAskBox.h"
#include "YnCurrentUser.h"
#include "YnFormRegistry.h"
#include "YnHandles.h"
#include "YnLiveForm.h"
#include "YnLiveFormUi.h"
#include "YnShareAreaHolder.h"

namespace {

const char* const kLogFile = "ui\\live\\YnLiveFormStageControl";

CYnLiveFormStageControl::AskRunner& askRunner()
{
    // Shared by all instances and empty until setAskRunner fills it; while it is empty,
    // askForRating runs the box itself.
    static CYnLiveFormStageControl::AskRunner runner;
    return runner;
}

QPushButton* stageButton(QWidget* parent, const char* name)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    // A click must not take the keyboard focus from the widget the user is typing in.
    b->setFocusPolicy(Qt::NoFocus);
    b->setContextMenuPolicy(Qt::NoContextMenu);
    b->setFlat(true);
    return b;
}

}  // namespace

CYnLiveFormStageControl::CYnLiveFormStageControl(QWidget* parent, std::function<IYnLiveHandle*()> handleOf)
    : QWidget(parent), m_handle(std::move(handleOf))
{
    setObjectName(QStringLiteral("CYnLiveFormStageControl"));
    // The function is stored, not its result, so a presenter registered after this block was built
    // is still found.
    if (!m_handle) m_handle = [] { return dynamic_cast<IYnLiveHandle*>(CYnObjectUi::getHandle(eIdLive)); };
    // Taken once: if the block is later moved to another window, m_window still names the first
    // one.
    m_window = parent ? parent->window() : this;

    auto* row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    m_hostGroup = new QWidget(this);
    m_hostGroup->setObjectName(QStringLiteral("widgetHostGroup"));
    m_studentGroup = new QWidget(this);
    m_studentGroup->setObjectName(QStringLiteral("widgetStudentGroup"));
    row->addWidget(m_hostGroup);
    row->addWidget(m_studentGroup);

    auto* host = new QVBoxLayout(m_hostGroup);
    host->setSpacing(0);
    host->setContentsMargins(0, 10, 0, 10);
    m_buttonMark = stageButton(m_hostGroup, "buttonMark");
    m_buttonControlUp = stageButton(m_hostGroup, "buttonControlUp");
    m_buttonControlDown = stageButton(m_hostGroup, "buttonControlDown");
    host->addWidget(m_buttonMark);
    host->addWidget(m_buttonControlUp);
    host->addWidget(m_buttonControlDown);

    auto* student = new QVBoxLayout(m_studentGroup);
    student->setSpacing(0);
    student->setContentsMargins(0, 0, 0, 0);
    m_buttonStudentHandup = stageButton(m_studentGroup, "buttonStudentHandup");
    m_buttonStudentCancelHandup = stageButton(m_studentGroup, "buttonStudentCancelHandup");
    m_buttonStudentCancelMic = stageButton(m_studentGroup, "buttonStudentCancelMic");
    student->addWidget(m_buttonStudentHandup, 0, Qt::AlignCenter);
    student->addWidget(m_buttonStudentCancelHandup, 0, Qt::AlignCenter);
    student->addWidget(m_buttonStudentCancelMic, 0, Qt::AlignCenter);

    m_buttonMark->setText(tr("ScoreInvite"));
    // Must come after the groups and all six buttons exist, because it uses each of them without a
    // check.
    reset();
    m_buttonControlUp->setText(tr("ControlUp"));
    m_buttonControlDown->setText(tr("ControlDown"));
    m_buttonStudentHandup->setToolTip(tr("hands up"));
    m_buttonStudentCancelHandup->setToolTip(tr("hands off"));
    m_buttonStudentCancelMic->setToolTip(tr("down micphone"));

    // Each button is one request; its effect comes back as an event.
    connect(m_buttonControlUp, &QPushButton::clicked, this, [this] {
        if (IYnLiveHandle* h = handle()) h->controlLive(true);
    });
    connect(m_buttonControlDown, &QPushButton::clicked, this, [this] {
        if (IYnLiveHandle* h = handle()) h->controlLive(false);
    });
    connect(m_buttonMark, &QPushButton::clicked, this, &CYnLiveFormStageControl::askForRating);
    connect(m_buttonStudentHandup, &QPushButton::clicked, this, [this] {
        if (IYnLiveHandle* h = handle()) h->handsUp(true);
    });
    connect(m_buttonStudentCancelHandup, &QPushButton::clicked, this, [this] {
        if (IYnLiveHandle* h = handle()) h->handsUp(false);
    });
    connect(m_buttonStudentCancelMic, &QPushButton::clicked, this, [this] {
        // Leaving the microphone is the speak permission withdrawn for the user's own id.
        if (IYnLiveHandle* h = handle()) h->allowSpeak(CYnCurrentUser::instance().userId(), false);
    });
}

CYnLiveFormStageControl::~CYnLiveFormStageControl() = default;

void CYnLiveFormStageControl::setAskRunner(const AskRunner& runner)
{
    askRunner() = runner;
}

IYnLiveHandle* CYnLiveFormStageControl::handle() const
{
    // Callers must test the result: on null the click ends here with a log line and nothing is
    // sent.
    IYnLiveHandle* h = m_handle ? m_handle() : nullptr;
    if (!h) YNLOG_WARN(kLogFile) << "no live handle: the stage request was not sent";
    return h;
}

void CYnLiveFormStageControl::askForRating()
{
    // The box is the window's child and lives for its question only.
    QPointer<CYnAskBox> box = new CYnAskBox(m_window.data());
    box->setButtonText(tr("agree"), tr("refuse"));
    const QString question = tr("invite students to score");
    const int answer = askRunner() ? askRunner()(box, question) : box->exec(question);
    // A window that went during the question took the box, and these
    // buttons, with it: nobody is left to ask the room.
    if (!box) return;
    delete box.data();
    // Only an answer of 1 goes on; refusing or any other result sends nothing.
    if (answer != 1) return;
    // The handle numbers the rating invitation 6.
    if (IYnLiveHandle* h = handle()) h->doAction(6);
}

void CYnLiveFormStageControl::reset()
{
    // With both groups hidden, the button states below are only a starting point for when a group
    // is shown: ControlUp for the host, raise hand for the student. m_mode is not touched, so the
    // last mode still holds.
    m_hostGroup->hide();
    m_studentGroup->hide();
    m_buttonMark->hide();
    m_buttonControlUp->show();
    m_buttonControlDown->hide();
    m_buttonStudentHandup->show();
    m_buttonStudentCancelHandup->hide();
    m_buttonStudentCancelMic->hide();
    hideShareArea();
}

void CYnLiveFormStageControl::setItemMode(int mode)
{
    m_mode = mode;
    // Mode 2 shows the host group and any other mode hides it. The student group stays hidden in
    // every mode until an event such as setStudentMode or setLiveState shows it.
    m_hostGroup->setVisible(mode == 2);
    m_studentGroup->hide();
}

bool CYnLiveFormStageControl::isHostMode() const
{
    // The live form's own answer comes first; m_mode counts only when the window is of another
    // type or already gone.
    if (auto* form = qobject_cast<CYnLiveForm*>(m_window.data())) return form->ui()->isHostMode();
    return m_mode == 2;
}

// For a host there are three cases. Not live: the group shows ControlUp alone. Live by himself:
// ScoreInvite and ControlDown. Live by somebody else: the whole group is hidden. A student's
// buttons go back to the lowered hand on each call, whatever the arguments.
void CYnLiveFormStageControl::setLiveState(bool live, bool isSelf)
{
    if (!isHostMode()) {
        setHandsUpState(false);
        // The live is over (ended, or its teacher left the room): there is
        // nobody to raise a hand to until somebody is live again.
        if (!live) {
            m_studentGroup->hide();
            return;
        }
        // Live again: a teacher who lost his connection withdrew nothing, so
        // the room may still take raised hands; the buttons follow the
        // room's hand raising, as they do when a ban is lifted.
        IYnLiveHandle* h = m_handle ? m_handle() : nullptr;
        // All three conditions must hold: third flag set, first flag and chat value clear.
        // Otherwise the student group keeps the visibility it had. m_handle is called directly
        // because handle() would log a missing presenter as an unsent request, and nothing is
        // being sent here.
        if (h && h->getLiveMgrFlagThird() && !h->getLiveMgrFlagFirst() && !h->getChatValue())
            setStudentMode(true);
        return;
    }
    m_hostGroup->setVisible(!live || isSelf);
    if (isSelf || !live) {
        m_buttonMark->setVisible(live);
        m_buttonControlUp->setVisible(!live);
        m_buttonControlDown->setVisible(live);
    } else {
        setHandsUpState(false);
    }
}

void CYnLiveFormStageControl::setStudentMode(bool show)
{
    // With true the group shows the raise button alone. With false the other two are switched on,
    // but their group is hidden, so none of the three is on screen.
    m_studentGroup->setVisible(show);
    m_buttonStudentHandup->setVisible(show);
    m_buttonStudentCancelHandup->setVisible(!show);
    m_buttonStudentCancelMic->setVisible(!show);
}

void CYnLiveFormStageControl::setHandsUpState(bool raised)
{
    // Changes the buttons only, never the group, so an event that arrives while the group is
    // hidden does not bring it up.
    m_buttonStudentHandup->setVisible(!raised);
    m_buttonStudentCancelHandup->setVisible(raised);
    m_buttonStudentCancelMic->hide();
}

void CYnLiveFormStageControl::setSpeakingState(bool speaking)
{
    m_buttonStudentHandup->setVisible(!speaking);
    m_buttonStudentCancelHandup->setVisible(!speaking);
    m_buttonStudentCancelMic->setVisible(speaking);
}

void CYnLiveFormStageControl::setForbidden(bool forbidden)
{
    // The order matters: setStudentMode(true) resets the buttons but also shows the group, so the
    // ban has to be applied after it. A lifted ban then starts with the raise button.
    setStudentMode(true);
    m_studentGroup->setVisible(!forbidden);
}

void CYnLiveFormStageControl::setShareAreaHolder(CYnShareAreaHolder* holder)
{
    m_shareHolder = holder;
}

CYnChoiceShareRect* CYnLiveFormStageControl::shareArea()
{
    // Null until a holder was set or showShareArea made one.
    return m_shareHolder ? m_shareHolder->shareArea() : nullptr;
}

void CYnLiveFormStageControl::showShareArea()
{
    // m_shareHolder is a QPointer, so a holder deleted elsewhere reads as null and a new one is
    // made here.
    if (!m_shareHolder) m_shareHolder = new CYnShareAreaHolder(m_window.data(), m_handle);
    m_shareHolder->showShareArea();
}

void CYnLiveFormStageControl::hideShareArea()
{
    // Creates nothing, so the constructor's reset() does not build a selector nobody asked for.
    if (m_shareHolder) m_shareHolder->hideShareArea();
}

/*
 * Runs the wizard on two nested page stacks: the outer one switches between wizard, success and
 * failure, the inner one between the three steps. The step buttons act as the state of the inner
 * stack, since checking one shows its page through its toggled signal. A run goes from
 * showCreateTroop and resetWizard through nextFromCourse and create to onCreateResult, which
 * stores the troop id and opens the member step, and then through finish to onAddMembersResult.
 * m_opened marks a run in progress, m_creating an unanswered create request, and m_groupId whether
 * a troop exists.
 */
#include "YnCreateTroop.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryFile>
#include <QTimer>

#include "YnDbPeers.h"
#include "YnFormRegistry.h"
#include "YnFriendsCommon.h"
#include "YnHandles.h"
#include "YnImRecords.h"
#include "YnTroopCourseList.h"
#include "YnTroopMemberBase.h"
#include "YnUiUtils.h"

namespace {

const QString kImages = QStringLiteral(":/resources/images/createtroop/");

QIcon stepIcon(const char* name)
{
    return QIcon(kImages + QString::fromLatin1(name));
}

}  // namespace

CYnCreateTroop::CYnCreateTroop() : CYNDragWidget(nullptr, true, false)
{
    m_ui.setupUi(this);
    // Registers the window under its form id, which is how showCreateTroop looks for it before
    // making another one.
    registerForm(eIdCreateTroop, this);
    setStyleSheet(buttonStyleFilled(QStringLiteral("pushButton_course_next")) +
                  buttonStyleFilled(QStringLiteral("pushButton1_info_next")) +
                  buttonStyleOutlined(QStringLiteral("pushButton0_info_pre")) +
                  buttonStyleFilled(QStringLiteral("ptn1_member_finish")) +
                  buttonStyleOutlined(QStringLiteral("ptn0_member_pre")) +
                  buttonStyleFilled(QStringLiteral("pushButton_seccess_finish")) +
                  buttonStyleFilled(QStringLiteral("pushButton_failed_finish")) + titleLabelStyle() +
                  readTextFile(QStringLiteral(":/resources/styles/createtroop.css")));
    setWindowTitle(QStringLiteral("创建群"));

    m_ui.btnStepCourse->setIcon(stepIcon("step_course_highlight.png"));
    m_ui.btnStepCourse->setChecked(true);
    m_ui.btnStepInfo->setIcon(stepIcon("step_info.png"));
    m_ui.btnStepMember->setIcon(stepIcon("step_member.png"));
    // The step buttons only indicate progress for the mouse: eventFilter swallows presses on them,
    // and the code moves between steps with setChecked.
    for (QPushButton* b : {m_ui.btnStepCourse, m_ui.btnStepInfo, m_ui.btnStepMember})
        b->installEventFilter(this);

    m_ui.label11_info_logo->setAlignment(Qt::AlignCenter);
    m_ui.label11_info_logo->setPixmap(QPixmap(kImages + QStringLiteral("select_image.png")));
    m_ui.label11_info_logo->installEventFilter(this);
    m_ui.label11_info_logo_bottom->installEventFilter(this);
    m_ui.label_failed_info->setWordWrap(true);
    m_ui.lineEdit01_info_name->setMaxLength(15);

    m_memberPicker = new CYnTroopMemberBase(this);
    m_memberPicker->setObjectName(QStringLiteral("widgetTroopMemberBase"));
    m_memberPicker->setFixedHeight(400);
    m_ui.horizontalLayout_member->addWidget(m_memberPicker);
    m_ui.ptn0_member_pre->hide();

    connect(m_ui.closeButton, &QPushButton::clicked, this, &QWidget::close);
    // toggled also fires with false when a button loses its check; that case changes only the icon
    // and leaves the page to the button being checked.
    connect(m_ui.btnStepCourse, &QPushButton::toggled, this, [this](bool on) {
        if (on) m_ui.v1_stackedWidget->setCurrentWidget(m_ui.page_course);
        m_ui.btnStepCourse->setIcon(stepIcon(on ? "step_course_highlight.png" : "step_course.png"));
    });
    connect(m_ui.btnStepInfo, &QPushButton::toggled, this, [this](bool on) {
        if (on) m_ui.v1_stackedWidget->setCurrentWidget(m_ui.page_info);
        m_ui.btnStepInfo->setIcon(stepIcon(on ? "step_info_highlight.png" : "step_info.png"));
    });
    connect(m_ui.btnStepMember, &QPushButton::toggled, this, [this](bool on) {
        if (on) {
            m_ui.v1_stackedWidget->setCurrentWidget(m_ui.page_member);
            // The picker is given the troop and the course at the moment the step opens, so
            // m_groupId has to be set before this button is checked.
            m_memberPicker->setCourse(m_groupId, selectedCourseId());
        }
        m_ui.btnStepMember->setIcon(stepIcon(on ? "step_member_highlight.png" : "step_member.png"));
    });
    connect(m_ui.pushButton_course_next, &QPushButton::clicked, this, [this] { nextFromCourse(); });
    connect(m_ui.pushButton0_info_pre, &QPushButton::clicked, this,
            [this] { m_ui.btnStepCourse->setChecked(true); });
    connect(m_ui.pushButton1_info_next, &QPushButton::clicked, this, [this] { create(); });
    connect(m_ui.ptn0_member_pre, &QPushButton::clicked, this,
            [this] { m_ui.btnStepInfo->setChecked(true); });
    connect(m_ui.ptn1_member_finish, &QPushButton::clicked, this, [this] { finish(); });
    connect(m_ui.pushButton_seccess_finish, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui.pushButton_failed_finish, &QPushButton::clicked, this, [this] {
        // An unset id means the creation itself failed, so the user returns to the first step with
        // name and logo still in place. Otherwise the troop exists and only adding members failed;
        // going back would create a second one, so the window closes.
        if (m_groupId == kTroopValueUnset) {
            m_ui.v1_stackedWidget_main->setCurrentWidget(m_ui.widget0_main);
            m_ui.btnStepCourse->setChecked(true);
        } else {
            close();
        }
    });
    setFocusPolicy(Qt::ClickFocus);
}

CYnCreateTroop::~CYnCreateTroop() = default;

// Reuses the registered window if there is one. Calling this during a run only brings the window
// forward, because resetWizard then returns at once.
void CYnCreateTroop::showCreateTroop()
{
    auto* window = dynamic_cast<CYnCreateTroop*>(getForm(eIdCreateTroop));
    if (!window) window = new CYnCreateTroop();
    window->resetWizard();
    window->showForm();
}

// Prepares a new run by clearing the logo, name and member choice and going back to the first
// page. It does nothing while m_opened is set, which protects what the user has entered so far.
void CYnCreateTroop::resetWizard()
{
    if (m_opened) return;
    m_opened = true;
    m_logoPath.clear();
    // Dropping the temporary file object also removes its file from disk, so the path is cleared
    // along with it.
    m_logoFile.reset();
    m_memberPicker->reset();
    if (IYnChatHandle* chat = ynChatHandle("getLiveCourse")) chat->getLiveCourse();
    m_ui.v1_stackedWidget_main->setCurrentWidget(m_ui.widget0_main);
    // Set directly as well, because checking a button that is already checked emits no toggled
    // signal and would leave the page as it was.
    m_ui.v1_stackedWidget->setCurrentWidget(m_ui.page_course);
    m_ui.listview_course->selectFirstCourse();
    m_ui.listview_course->reloadCourses();
    m_ui.btnStepCourse->setChecked(true);
    m_ui.lineEdit01_info_name->clear();
    m_ui.label11_info_logo->setPixmap(QPixmap(kImages + QStringLiteral("select_image.png")));
    m_ui.label_success_avatar->setPixmap(QPixmap());
    m_ui.label_success_avatar->clear();
    // Without a logo the large picture label itself opens the file dialog; the strip below it
    // takes over once a logo has been chosen.
    m_hasLogo = false;
    m_ui.label11_info_logo_bottom->hide();
}

int CYnCreateTroop::selectedCourseId() const
{
    return m_ui.listview_course->selectedCourseId();
}

// A course id of 0 means that nothing is selected. The step then stays where it is, shows a tip
// and requests the courses again, so that a later click can succeed.
void CYnCreateTroop::nextFromCourse()
{
    if (selectedCourseId() == 0) {
        QPushButton* b = m_ui.pushButton_course_next;
        ynShowPlainTip(b->mapToGlobal(b->rect().topRight()),
                       QStringLiteral("主播课程不能为空,请先添加主播课程"), 2, 1);
        if (IYnChatHandle* chat = ynChatHandle("getLiveCourse")) chat->getLiveCourse();
        return;
    }
    m_ui.btnStepInfo->setChecked(true);
}

void CYnCreateTroop::create()
{
    const QString name = m_ui.lineEdit01_info_name->text();
    if (name.trimmed().isEmpty()) {
        QLineEdit* e = m_ui.lineEdit01_info_name;
        ynShowPlainTip(e->mapToGlobal(e->rect().bottomLeft()), QStringLiteral("群名称不能为空"), 2, 0);
        return;
    }
    // One troop per click until the answer (or its time-out): a second click
    // meanwhile sends nothing.
    if (m_creating) return;
    IYnChatHandle* chat = ynChatHandle("createGroup");
    // Leaves before the button is disabled; otherwise a missing handle would block it until the
    // time-out.
    if (!chat) return;
    setCreating(true);
    // The serial ties each timer to its own click. If click 1 is answered after 5 seconds and
    // click 2 follows at 10, the first timer fires at 30, sees 1 against 2 and leaves the second
    // request's lock alone.
    const int serial = ++m_createSerial;
    QTimer::singleShot(kCreateTimeoutMs, this, [this, serial] {
        if (serial == m_createSerial && m_creating) setCreating(false);
    });
    // The troop is created with an empty member list; the chosen students are added later by
    // finish, once the troop has an id.
    chat->createGroup(name.toStdWString(), m_logoPath.toStdWString(), 0, selectedCourseId(),
                      std::make_shared<std::vector<int>>());
}

// Changes the flag and the button together, so the button is enabled exactly when create would
// accept a click.
void CYnCreateTroop::setCreating(bool creating)
{
    m_creating = creating;
    m_ui.pushButton1_info_next->setEnabled(!creating);
}

// Collects the ids of the chosen members, skipping null entries. With nobody chosen there is
// nothing to request and the success page comes up at once; otherwise the page waits for
// onAddMembersResult.
void CYnCreateTroop::finish()
{
    std::vector<SharedYnImLiveCourseMemberPtr> chosen;
    m_memberPicker->getSelectedMembers(chosen);
    auto ids = std::make_shared<std::vector<int>>();
    for (const auto& member : chosen)
        if (member) ids->push_back(member->userId);
    if (ids->empty()) {
        showSuccess(m_groupId);
        return;
    }
    IYnChatHandle* chat = ynChatHandle("addGroupMember");
    if (!chat) return;
    // Kept so that onAddMembersResult can tell the answer to this request from others.
    m_requestId = chat->addGroupMember(m_groupId, ids);
}

void CYnCreateTroop::showSuccess(int groupId)
{
    m_ui.v1_stackedWidget_main->setCurrentWidget(m_ui.widget1_main);
    m_ui.h1_label_success_name->setText(m_ui.lineEdit01_info_name->text());
    m_ui.h1_label_success_id->setText(QStringLiteral("%1").arg(groupId));
}

void CYnCreateTroop::showFailure(const QString& text)
{
    m_ui.v1_stackedWidget_main->setCurrentWidget(m_ui.widget2_main);
    m_ui.label_failed_info->setText(text);
}

void CYnCreateTroop::onCreateResult(int status, int groupId, const std::wstring& message)
{
    // Comes before the m_opened check so that an answer arriving after the window was closed still
    // releases the button for the next run.
    setCreating(false);
    if (!m_opened) return;
    if (status != 0) {
        // Tells the failure page's button that no troop exists, which makes it lead back to the
        // first step.
        m_groupId = kTroopValueUnset;
        showFailure(QString::fromStdWString(message));
        return;
    }
    // Must precede the line below: checking the button runs its toggled handler immediately, and
    // that handler passes m_groupId to the picker.
    m_groupId = groupId;
    m_ui.btnStepMember->setChecked(true);
}

void CYnCreateTroop::onCoursesLoaded()
{
    m_ui.listview_course->reloadCourses();
}

void CYnCreateTroop::setMemberPage(const SharedYnImLiveCourseMemberHeadPtr& page)
{
    m_memberPicker->setMemberPage(page);
}

void CYnCreateTroop::onAddMembersResult(const SharedIMIOTroopHandlePtr& result)
{
    // Ignores null results, answers to other requests and other operations, so unrelated troop
    // traffic cannot end the wizard.
    if (!result || result->requestId != m_requestId || result->operation != 3) return;
    if (result->status != 0) {
        // m_groupId keeps its value here, so the failure page's button closes the window instead
        // of restarting the wizard.
        showFailure(QStringLiteral("创建群成功，但添加群成员失败，状态码：%1，错误信息：%2")
                        .arg(result->status)
                        .arg(QString::fromStdWString(result->message)));
        return;
    }
    showSuccess(result->troopId);
}

void CYnCreateTroop::chooseLogo()
{
    const QString filter = QStringLiteral("%1 (*.jpg *.jpeg *.jpe *.png)").arg(QObject::tr("JPEG Files"));
    const QString path = ynFriendsOpenFile(QObject::tr("Select Picture"), ynPicturesFolder(), filter);
    if (path.isEmpty()) return;
    // takeLogo runs first in the condition, so a later choice replaces the logo too; only the
    // first success has to reveal the strip.
    if (takeLogo(path) && !m_hasLogo) {
        m_hasLogo = true;
        m_ui.label11_info_logo_bottom->show();
    }
}

// The picture must decode by its content; what goes on to the service is
// the decoded picture written again as PNG into a private temporary file,
// never the chosen file's own bytes.
bool CYnCreateTroop::takeLogo(const QString& path)
{
    // Shows the reason below the logo label and returns false. Nothing is stored until the new
    // file has been written, so a refusal leaves the previous logo in use.
    const auto refuse = [this](const QString& why) {
        QLabel* l = m_ui.label11_info_logo;
        ynShowPlainTip(l->mapToGlobal(l->rect().bottomLeft()), why, 2, 0);
        return false;
    };
    const QFileInfo info(path);
    // The limit is inclusive: 10485760 bytes pass and one more is refused, as is an empty file.
    if (!info.isFile() || info.size() <= 0 || info.size() > kMaxLogoBytes)
        return refuse(QStringLiteral("图片无效或超过10MB，请重新选择"));
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // Asks for the dimensions before decoding, so an oversized picture is refused without
    // allocating its pixels. Some formats report no size in advance, which is why the decoded
    // image is measured again below.
    const QSize size = reader.size();
    if (!reader.canRead() ||
        (size.isValid() && (size.width() > kMaxLogoSide || size.height() > kMaxLogoSide)))
        return refuse(QStringLiteral("不是有效的图片，请重新选择"));
    const QImage image = reader.read();
    if (image.isNull() || image.width() > kMaxLogoSide || image.height() > kMaxLogoSide)
        return refuse(QStringLiteral("不是有效的图片，请重新选择"));

    auto file =
        std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/liveclass-logo-XXXXXX.png"));
    if (!file->open()) return refuse(QStringLiteral("无法保存图片，请重新选择"));
    file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QImageWriter writer(file.get(), "png");
    if (!writer.write(image)) return refuse(QStringLiteral("无法保存图片，请重新选择"));
    file->flush();
    // Taking over the new file deletes the previous one. The object must live as long as
    // m_logoPath is in use, since its destructor removes the file.
    m_logoFile = std::move(file);
    m_logoPath = m_logoFile->fileName();
    // Both previews are forced into a square, so a picture of 400 by 200 appears squeezed to 96 by
    // 96; the file that is sent keeps its proportions.
    m_ui.label11_info_logo->setPixmap(
        QPixmap::fromImage(image.scaled(96, 96, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    m_ui.label_success_avatar->setPixmap(
        QPixmap::fromImage(image.scaled(100, 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    return true;
}

// Blocks mouse presses on the step buttons and turns a release on the logo labels into a click.
// The large label reacts only until a logo is set, the strip below it whenever it is shown.
bool CYnCreateTroop::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_ui.btnStepCourse || watched == m_ui.btnStepInfo || watched == m_ui.btnStepMember) {
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) return true;
    } else if (watched == m_ui.label11_info_logo) {
        if (type == QEvent::MouseButtonRelease && !m_hasLogo) chooseLogo();
    } else if (watched == m_ui.label11_info_logo_bottom) {
        if (type == QEvent::MouseButtonRelease) chooseLogo();
    }
    return QObject::eventFilter(watched, event);
}

void CYnCreateTroop::showForm()
{
    showWindow();
    activateWindow();
}

// Hiding sends no close event, so m_opened stays set and the run continues when the window is
// shown again.
void CYnCreateTroop::hideForm()
{
    hide();
}

void CYnCreateTroop::closeForm()
{
    close();
}

bool CYnCreateTroop::isFormVisible()
{
    return isVisible();
}

void CYnCreateTroop::closeEvent(QCloseEvent* event)
{
    // Ends the run: the next showCreateTroop starts afresh, and a create answer that arrives later
    // changes no page.
    m_opened = false;
    CYNDragWidget::closeEvent(event);
}

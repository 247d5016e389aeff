/*
 * Drives the profile windows: showDataForm picks or creates one, points it at a user and shows it,
 * and the data handle then answers with a contact or a login record. The card stores the shared
 * record in m_state but reads its fields through copies made by fieldsOf. viewMode tells which
 * record counts, 1 for login, 2 for contact and 0 for none, and saving, cancelling, befriending
 * and refreshing depend on it. Edits go out as a copy in pendingSave and enter the shown record
 * only on doAction(1). Remark and signature changes show at once and are put back if the service
 * reports a failure.
 */
#include "YnDataForm.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include "YnAvatarLabel.h"
#include "YnAvatarPaint.h"
#include "YnBalloonTip.h"
#include "YnControls.h"
#include "YnCurrentUser.h"
#include "YnDataFormWidgets.h"
#include "YnElide.h"
#include "YnFormRegistry.h"
#include "YnFriendTest.h"
#include "YnHandles.h"
#include "YnImgMgr.h"
#include "YnLiveMain.h"
#include "YnProfileOpeners.h"
#include "YnServices.h"
#include "YnTextLimit.h"
#include "YnUiUtils.h"
#include "YnUserRole.h"

namespace {

// A copy of a shared contact's fields, taken while the network thread cannot
// be merging a reply into them; the card reads only the copy.
std::shared_ptr<_YnUserContact> fieldsOf(const std::shared_ptr<_YnUserContact>& shared)
{
    std::shared_ptr<_YnUserContact> copy;
    if (!shared) return copy;
    ynIm()->withContactFields([&] {
        // The copy keeps the dynamic type of the source: a login record yields a login record. The
        // static casts in loginFields and setUserLogin rely on this.
        if (auto login = std::dynamic_pointer_cast<_YnUserLogin>(shared)) {
            auto record = std::make_shared<_YnUserLogin>();
            CYnCurrentUser::assignLogin(*record, *login);
            copy = record;
        } else {
            copy = std::make_shared<_YnUserContact>();
            copy->copyFrom(shared);
        }
        copy->liveRoleId = shared->liveRoleId;
        copy->stateFlags = shared->stateFlags;
        copy->confirmedFriend = shared->confirmedFriend;
        copy->isFriend = shared->isFriend;
        copy->groupIds = shared->groupIds;
        copy->refused = shared->refused;
        copy->liveRoom = shared->liveRoom;
    });
    return copy;
}

int myUserId()
{
    return CYnCurrentUser::instance().userId();
}

QString qs(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

// A missing record or avatar gives an empty path, the same value the clearing methods pass to
// setIdentAvatar.
QString avatarPathOf(const std::shared_ptr<_YnUserContact>& record)
{
    return record && record->avatar ? qs(record->avatar->localPath) : QString();
}

}  // namespace

// ---------------------------------------------------------------------------
// CYnDataForm

CYnDataForm::CYnDataForm(int formId, QWidget* parent) : CYNDragWidget(parent, true, false), m_formId(formId)
{
    // Registration makes the window findable by id, which is how showDataForm reuses it instead of
    // creating another.
    registerForm(formId, this);
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/formdata.css")));
    setFixedSize(416, 516);
}

CYnDataForm::~CYnDataForm()
{
    // The program keeps its profile windows until it ends; a window that
    // goes sooner (tests) leaves no dangling entry behind.
    if (::getForm(m_formId) == this) unregisterForm(m_formId);
}

// Modes 0 and 1 open the plain card, 2 and 3 the extended window, and the even ones are read-only.
// Mode 2, for example, takes the eIdDataExtend window without edit button and hides the
// eIdDataBase one. Other modes do nothing.
void CYnDataForm::showDataForm(int mode, int userId)
{
    if (mode < 0 || mode > 3) return;
    const int formId = mode <= 1 ? eIdDataBase : eIdDataExtend;
    const int otherId = mode <= 1 ? eIdDataExtend : eIdDataBase;
    auto* form = dynamic_cast<CYnDataForm*>(::getForm(formId));
    if (!form) form = ynMakeDataForm(formId);
    if (!form) return;
    const bool readOnly = mode == 0 || mode == 2;
    // The other window is only hidden, so it keeps its records; closing it would run the card's
    // closeEvent and clear them.
    if (auto* other = dynamic_cast<CYnWindowForm*>(::getForm(otherId))) other->hideForm();
    // The user is set before the window is shown, so a reused window does not appear with the
    // labels of the previous user.
    form->setUserData(readOnly, userId);
    form->showForm();
}

void CYnDataForm::showForm()
{
    showWindow();
    activateWindow();
}

void CYnDataForm::hideForm()
{
    hide();
}

void CYnDataForm::closeForm()
{
    close();
}

bool CYnDataForm::isFormVisible()
{
    return isVisible();
}

// ---------------------------------------------------------------------------
// CYnDataFormCard

CYnDataFormCard::CYnDataFormCard(int formId, QWidget* parent)
    : CYnDataForm(formId, parent), m_state(new CYnDataFormState)
{
}

CYnDataFormCard::~CYnDataFormCard() = default;

// Must be called by the derived constructor after its setupUi, since the widgets do not exist
// while the base constructor runs. The card keeps the pointer and does not delete it; the derived
// class does.
void CYnDataFormCard::initCard(YnDataFormWidgets* w)
{
    m_w = w;
    // The filter lets the card see Enter, Escape and the loss of focus in the remark field, which
    // end the edit.
    w->remarklineEdit->installEventFilter(this);
    setTextLimit(w->remarklineEdit, 15);
    w->writemyusername2->setMaxLength(15);
    w->readmyremark2->setContentsMargins(0, 0, 10, 0);
    w->signaturelabel->setMaxLength(50);
    w->editremarkButton->setFixedWidth(68);
    // This is a virtual call, and it reaches the derived override because the derived
    // constructor's body is already running.
    clearForm();
    w->namelabel->setEditable(false);
    w->namelabel->setElideMode(Qt::ElideRight);
    // A field longer than its row is cut with "…", whole in its tool-tip.
    for (QLabel* l : {w->readmyusername2, w->readmyremark2, w->readmyuid2, w->readmynick2, w->readmyname2,
                      w->readmysex2, w->readmyteacher2})
        ynElideToFit(l);

    connect(w->closeButton, &QPushButton::clicked, this, [this] { close(); });
    connect(w->editButton, &QPushButton::clicked, this, [this] { openEditPage(); });
    connect(w->cancelButton, &QPushButton::clicked, this, [this] {
        m_w->stackedWidget->setCurrentIndex(0);
        cancelEdit();
    });
    connect(w->saveButton, &QPushButton::clicked, this, [this] { saveEdit(); });
    connect(w->homeButton, &QPushButton::clicked, this, [this] {
        if (IYnDataHandle* h = dataHandle()) h->openUserPage();
    });
    connect(w->editremarkButton, &QPushButton::clicked, this, [this] { startRemarkEdit(); });
    connect(w->addfriendButton, &QPushButton::clicked, this, [this] { addFriend(); });
    connect(w->signaturelabel, &CYnControlLabelCropping::editFinished, this,
            [this](const QString& text) { onSignatureEdited(text); });
    // A click on an empty part of the card takes the focus from the remark field, and that focus
    // loss commits the remark.
    setFocusPolicy(Qt::ClickFocus);
}

// Null when there is no handle or it is of another type, so each use tests it first.
IYnDataHandle* CYnDataFormCard::dataHandle() const
{
    return dynamic_cast<IYnDataHandle*>(CYnObjectUi::getHandle());
}

IYnChatHandle* CYnDataFormCard::chatHandle()
{
    return dynamic_cast<IYnChatHandle*>(::getHandle(eIdChat));
}

bool CYnDataFormCard::isFriend(const _YnUserContact& record)
{
    return ynIsFriend(record);
}

bool CYnDataFormCard::showsSignedInUser() const
{
    // A user id of 0 stands for the signed-in user, as does that user's real id.
    return m_userId == 0 || m_userId == myUserId();
}

void CYnDataFormCard::setUserData(bool readOnly, int userId)
{
    // Two ids are kept. If the signed-in user is 7 and 0 is passed, m_shownUserId becomes 7, for
    // matching incoming records, while m_userId stays 0 and is what the handle gets.
    const int resolved = userId == 0 ? myUserId() : userId;
    // A window re-targeted at another user shows nothing of the previous one
    // while the new user's data is on its way.
    if (m_shownUserId != -1 && resolved != m_shownUserId) clearUserLabels();
    m_shownUserId = resolved;
    // Has to be set before showsSignedInUser() is asked below, since that reads it.
    m_userId = userId;
    m_w->stackedWidget->setCurrentIndex(0);
    m_state->readOnly = readOnly;
    m_w->editButton->setVisible(!readOnly);
    m_w->homeButton->setVisible(!readOnly);
    if (!showsSignedInUser()) {
        // The signature of another user is read-only, and the flat hover style takes away the hint
        // that it can be clicked. The add-friend button and the remark row wait for the record,
        // which tells whether the user is a friend.
        m_w->signaturelabel->setEditable(false);
        m_w->signaturelabel->setPlaceholderText(QString());
        m_w->signaturelabel->setStyleSheet(
            QStringLiteral("QLabel#signaturelabel:hover{color:white;background-color:transparent;}"));
    } else {
        m_w->addfriendButton->hide();
        m_w->signaturelabel->setEditable(true);
        setRemarkRowVisible(false);
        m_w->signaturelabel->setPlaceholderText(QObject::tr("edit your autograph"));
        m_w->signaturelabel->setStyleSheet(
            QStringLiteral("QLabel#signaturelabel:hover{color:white;background-color:#6db6fb;}"));
    }
    // The request goes last, so even an answer given during the call meets the new ids in isStale
    // and a card that is already prepared.
    if (IYnDataHandle* h = dataHandle()) h->showUser(userId);
}

// Empties only what is displayed. The records in m_state stay until a new one replaces them or
// clearForm drops them.
void CYnDataFormCard::clearUserLabels()
{
    m_w->namelabel->setText(QString());
    for (QLabel* l : {m_w->readmyusername2, m_w->readmyuid2, m_w->readmynick2, m_w->readmyname2,
                      m_w->readmysex2, m_w->readmyteacher2})
        l->clear();
    setRemarkText(QString());
    m_w->signaturelabel->setText(QString());
    m_w->medallabel->hide();
    setIdentAvatar(m_w->avatarlabel, QString(), 0, QSize(60, 60), 8);
}

void CYnDataFormCard::setTitleFor(const std::wstring& name)
{
    // For another user the name comes first: "Li" gives "Li的资料".
    setWindowTitle(showsSignedInUser() ? QStringLiteral("我的资料") : qs(name) + QStringLiteral("的资料"));
}

SharedYnUserLoginPtr CYnDataFormCard::loginFields(const SharedYnUserLoginPtr& shared)
{
    return std::static_pointer_cast<_YnUserLogin>(fieldsOf(shared));
}

bool CYnDataFormCard::isStale(const _YnUserContact& record) const
{
    // A late answer about the user shown before a re-targeting.
    return m_shownUserId > 0 && record.id != m_shownUserId;
}

void CYnDataFormCard::setUser(const SharedYnUserContactPtr& shared, bool setAvatar)
{
    const SharedYnUserContactPtr contact = fieldsOf(shared);
    if (!contact || isStale(*contact)) return;
    // In contact mode saveEdit and cancelEdit do nothing, because both work on a login record.
    m_state->viewMode = 2;
    // The shared record is stored rather than the copy, so refreshFriend can notice a friend flag
    // that changes later.
    m_state->contactRecord = shared;
    m_state->contactRecord2 = shared;
    setTitleFor(userDisplayName(contact.get()).toStdWString());
    const bool friendFlag = ynIsFriend(*contact);
    m_shownAsFriend = friendFlag;
    m_w->addfriendButton->setVisible(!friendFlag && !showsSignedInUser());
    m_w->editremarkButton->setVisible(friendFlag);
    setRemarkText(qs(contact->remark));
    setRemarkRowVisible(friendFlag);
    // The last argument is false because a plain contact has no extend part to show.
    commonFill(contact, setAvatar, false);
}

void CYnDataFormCard::setUserLogin(const SharedYnUserLoginPtr& shared, bool setAvatar)
{
    const SharedYnUserLoginPtr record = std::static_pointer_cast<_YnUserLogin>(fieldsOf(shared));
    if (!record || isStale(*record)) return;
    const bool friendFlag = ynIsFriend(*record);
    m_shownAsFriend = friendFlag;
    // Only the row is switched here. This path sets no remark text; that comes from setUser or
    // showFriendFlag.
    setRemarkRowVisible(friendFlag && !showsSignedInUser());
    m_w->editremarkButton->setVisible(friendFlag);
    // A user known to nobody but the service still gets the add-friend
    // button (the contact path sets it for contacts).
    if (!showsSignedInUser()) m_w->addfriendButton->setVisible(!friendFlag);
    m_state->viewMode = 1;
    m_state->loginRecord = shared;
    m_state->loginRecord2 = shared;
    setTitleFor(record->username);
    commonFill(record, setAvatar, true);
}

// Covers the fields a save can change, so doAction can refresh the read page without touching
// avatar, signature or medal.
void CYnDataFormCard::fillReadLabels(const std::shared_ptr<_YnUserContact>& r)
{
    m_w->namelabel->setText(qs(r->getShowName(1)));
    m_w->readmyusername2->setText(qs(r->username));
    m_w->readmynick2->setText(qs(r->nickname));
    m_w->readmyname2->setText(qs(r->name));
    m_w->readmysex2->setText(qs(getGenderName(r->gender)));
}

// Fills the read page and the edit page together, so the edit page starts from the shown values,
// and a record arriving during an edit overwrites what was typed.
void CYnDataFormCard::commonFill(const std::shared_ptr<_YnUserContact>& r, bool setAvatar, bool withExtend)
{
    if (setAvatar) setIdentAvatar(m_w->avatarlabel, avatarPathOf(r), r->roleId, QSize(60, 60), 8);
    fillReadLabels(r);
    m_w->readmyuid2->setText(QString::number(r->id));
    m_w->signaturelabel->setText(qs(r->signature));
    if (withExtend) {
        auto login = std::dynamic_pointer_cast<_YnUserLogin>(r);
        // The call is virtual, so the extended window fills its own tab as well. A null extend
        // part leaves the teacher shown before in place.
        setUserExtend(login ? login->extend : nullptr, true);
    }
    m_w->writemyusername2->setText(qs(r->username));
    m_w->writemynick2->setText(qs(r->nickname));
    m_w->writemyname2->setText(qs(r->name));
    (r->gender == 1 ? m_w->manradio : r->gender == 2 ? m_w->womanradio : m_w->secretradio)->setChecked(true);
    // Only the values 2 and 3 have a medal picture; for others the label is hidden, so no medal of
    // a former user stays.
    if (r->ident == 2 || r->ident == 3) {
        m_w->medallabel->setPixmap(QPixmap(r->ident == 2
                                               ? ":/resources/images/ident/excellent_student_ident.png"
                                               : ":/resources/images/ident/good_student_ident.png"));
        m_w->medallabel->show();
    } else {
        m_w->medallabel->hide();
    }
}

void CYnDataFormCard::setUserExtend(const std::shared_ptr<_YnUserExtend>& record, bool)
{
    if (!record) return;
    m_state->extendRecord = record;
    const QString teacher = qs(record->inviteUserName);
    m_w->readmyteacher2->setText(teacher);
    // A known teacher locks the field. An empty one leaves it open, and saveEdit then reads the
    // entry as a teacher's user id.
    m_w->writemyteacher2->setReadOnly(!teacher.isEmpty());
    m_w->writemyteacher2->setText(teacher);
}

void CYnDataFormCard::refreshFriend()
{
    // The signed-in user's own card has neither button nor remark row.
    if (showsSignedInUser()) return;
    SharedYnUserContactPtr shown;
    if (m_state->viewMode == 1)
        shown = m_state->loginRecord;
    else if (m_state->viewMode == 2)
        shown = m_state->contactRecord;
    if (!shown) return;
    const bool friendFlag = ynIsFriend(*shown);
    // m_shownAsFriend remembers what is on screen, so an unchanged flag causes no redraw and does
    // not reset an open remark edit.
    if (friendFlag != m_shownAsFriend) showFriendFlag(friendFlag);
}

void CYnDataFormCard::showFriendFlag(bool friendFlag)
{
    m_shownAsFriend = friendFlag;
    m_w->addfriendButton->setVisible(!friendFlag);
    m_w->editremarkButton->setVisible(friendFlag);
    if (friendFlag) {
        // The shown record may be the service's member view, which carries
        // no remark: the messaging service's contact does.
        const int userId = m_shownUserId;
        const SharedYnUserContactPtr held = ynIm()->lookupContact(userId);
        std::wstring remark;
        // The remark is read under the same guard as the other contact fields. A user without a
        // held contact gets an empty one.
        ynIm()->withContactFields([&] { remark = held ? held->remark : std::wstring(); });
        setRemarkText(qs(remark));
    }
    setRemarkRowVisible(friendFlag);
}

void CYnDataFormCard::setRemarkRowVisible(bool visible)
{
    // Going back to page 0 means a remark edit that is still open does not survive a change of
    // user or friend state.
    m_w->remarkstackedWidget->setCurrentIndex(0);
    m_w->readmyremark->setVisible(visible);
    m_w->widgetremark->setVisible(visible);
}

void CYnDataFormCard::setRemarkText(const QString& text)
{
    m_w->readmyremark2->setText(text);
    // An empty label is hidden altogether, so its margin and tool-tip do not remain in the row.
    m_w->readmyremark2->setVisible(!text.isEmpty());
}

void CYnDataFormCard::startRemarkEdit()
{
    if (m_w->remarkstackedWidget->currentIndex() == 1) return;  // keep what is being typed
    m_w->remarkstackedWidget->setCurrentIndex(1);
    m_w->remarklineEdit->setFocus();
    // The edit starts from the displayed remark, fully selected, so typing replaces it and leaving
    // at once changes nothing.
    m_w->remarklineEdit->setText(m_w->readmyremark2->text());
    m_w->remarklineEdit->selectAll();
}

void CYnDataFormCard::commitRemark()
{
    // Enter is followed by the focus loss that the page switch causes: one
    // commit per edit.
    if (m_committingRemark || m_w->remarkstackedWidget->currentIndex() != 1) return;
    m_committingRemark = true;
    m_w->remarkstackedWidget->setCurrentIndex(0);
    m_committingRemark = false;
    const QString newer = m_w->remarklineEdit->text().trimmed();
    const QString older = m_w->readmyremark2->text().trimmed();
    // Surrounding blanks do not count as a change, so "Li " against "Li" sends nothing. An emptied
    // field does count and is sent as an empty remark.
    if (newer == older) return;
    // The new remark is shown without waiting for the answer; if the change fails, setRemark
    // restores the old one.
    if (IYnChatHandle* chat = chatHandle()) chat->setFriendRemark(newer.toStdWString(), m_userId);
    setRemarkText(newer);
}

bool CYnDataFormCard::eventFilter(QObject* watched, QEvent* event)
{
    if (m_w && watched == m_w->remarklineEdit) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Escape commits just as both Enter keys do; it does not discard the text.
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) commitRemark();
        } else if (event->type() == QEvent::FocusOut) {
            commitRemark();
        }
    }
    // The event is passed on in every case, so the line edit still handles the key or focus change
    // itself.
    return CYnDataForm::eventFilter(watched, event);
}

void CYnDataFormCard::setRemark(int userId, const std::wstring& remark)
{
    if (userId != m_userId) return;
    // Must be read before the label is overwritten: it still holds the rejected remark, which the
    // warning quotes, as in "更改 [abc] 昵称出错!". The remark passed in is the one to show again.
    const QString attempted = m_w->readmyremark2->text();
    setRemarkText(qs(remark));
    showWarning(
        m_w->readmyremark2,
        QStringLiteral("%1 [%2] %3").arg(QStringLiteral("更改"), attempted, QStringLiteral("昵称出错!")));
}

void CYnDataFormCard::onSignatureEdited(const QString& text)
{
    const SharedYnUserContactPtr shown = fieldsOf(m_state->loginRecord);
    // An unchanged signature is not sent. Without a login record there is nothing to compare with,
    // so the text is sent as it is.
    if (shown && qs(shown->signature) == text) return;
    m_w->signaturelabel->setText(text);
    if (IYnChatHandle* chat = chatHandle()) chat->updateProfile(text.toStdWString());
}

void CYnDataFormCard::setSignature(int userId, const std::wstring& signature)
{
    // Signature answers apply only to the signed-in user, and only while the card shows that user;
    // otherwise they would overwrite someone else's text.
    if (userId != myUserId() || !showsSignedInUser()) return;
    m_w->signaturelabel->setText(qs(signature));
}

void CYnDataFormCard::onSignatureFailed(int userId, const std::wstring& signature)
{
    if (userId != myUserId() || !showsSignedInUser()) return;
    // The text passed in replaces the one onSignatureEdited had already displayed.
    m_w->signaturelabel->setText(qs(signature));
    showWarning(m_w->signaturelabel, QStringLiteral("更新个性签名失败!"));
}

void CYnDataFormCard::showWarning(QWidget* below, const QString& text)
{
    // The point is the widget's lower left corner in screen coordinates, so the tip appears
    // directly beneath it.
    CYnBalloonTip::showTip(below->mapToGlobal(QPoint(0, below->height())), text, 2, 0);
}

void CYnDataFormCard::openEditPage()
{
    m_w->stackedWidget->setCurrentIndex(1);
    // A filled teacher field is read-only and is drawn without frame, like a label. An empty one
    // gets the default look of an input field.
    m_w->writemyteacher2->setStyleSheet(m_w->writemyteacher2->text().isEmpty()
                                            ? QString()
                                            : QStringLiteral("QLineEdit{border:none;background:none;}"));
}

void CYnDataFormCard::saveEdit()
{
    if (m_state->viewMode != 1 || !m_state->loginRecord) return;
    // The edits travel in a copy: the shown record (shared with the rest of
    // the client) takes them only when the service accepts them.
    auto copy = std::make_shared<_YnUserLogin>();
    ynIm()->withContactFields([&] { copy->copyFrom(m_state->loginRecord); });
    // The inverse of the radio choice in commonFill: 1 for man, 2 for woman, and 0 when neither is
    // checked.
    copy->gender = m_w->manradio->isChecked() ? 1 : m_w->womanradio->isChecked() ? 2 : 0;
    copy->username = m_w->writemyusername2->text().toStdWString();
    copy->name = m_w->writemyname2->text().toStdWString();
    copy->nickname = m_w->writemynick2->text().toStdWString();
    // The teacher can be entered only while none is set. The field is parsed as a decimal id: "
    // 1024 " gives 1024, while "12a" or a blank gives 0, meaning none.
    if (copy->inviteUserId < 1) {
        bool ok = false;
        const int teacher = m_w->writemyteacher2->text().trimmed().toInt(&ok, 10);
        copy->inviteUserId = ok ? teacher : 0;
    }
    // The head teacher's name reached the card apart from the record (the
    // member view that fills the record carries none): the save must know
    // it, or it offers the service a head teacher it already has.
    const auto& extend = m_state->extendRecord;
    if (extend && !extend->inviteUserName.empty() && (!copy->extend || copy->extend->inviteUserName.empty()))
        copy->extend = std::make_shared<_YnUserExtend>(*extend);
    // Stored before the request is made, so an answer that arrives during saveProfile already
    // finds the pending copy.
    m_state->pendingSave = copy;
    if (IYnDataHandle* h = dataHandle()) h->saveProfile(copy);
}

// Refills the edit page from the shown record, undoing the typing without asking the service. The
// record is untouched, because edits never go into it before a save succeeds.
void CYnDataFormCard::cancelEdit()
{
    if (m_state->viewMode != 1 || !m_state->loginRecord2) return;
    const SharedYnUserContactPtr r = fieldsOf(m_state->loginRecord2);
    m_w->writemyusername2->setText(qs(r->username));
    m_w->writemynick2->setText(qs(r->nickname));
    m_w->writemyname2->setText(qs(r->name));
    (r->gender == 1 ? m_w->manradio : r->gender == 2 ? m_w->womanradio : m_w->secretradio)->setChecked(true);
    const auto& extend = m_state->extendRecord;
    m_w->writemyteacher2->setText(extend && !extend->inviteUserName.empty() ? qs(extend->inviteUserName)
                                                                            : QString());
    // The signature goes back to what the shown record holds.
    m_w->signaturelabel->setText(qs(r->signature));
    m_w->remarklineEdit->clear();
}

// Action 1 reports an accepted save; other actions are ignored. The pending values move into the
// shown record, the read labels are refreshed and the card returns to the read page.
void CYnDataFormCard::doAction(int action)
{
    if (action != 1) return;
    if (m_state->viewMode == 1 && m_state->loginRecord) {
        // The local pointer keeps the copy alive after the state lets go of it, and clearing the
        // state first means one save is applied once.
        if (const SharedYnUserLoginPtr saved = m_state->pendingSave) {
            m_state->pendingSave.reset();
            const SharedYnUserLoginPtr& shown = m_state->loginRecord;
            // The record is shared with the rest of the client, so the writes need the same guard
            // as the reads in fieldsOf.
            ynIm()->withContactFields([&] {
                shown->gender = saved->gender;
                shown->username = saved->username;
                shown->name = saved->name;
                shown->nickname = saved->nickname;
                shown->inviteUserId = saved->inviteUserId;
            });
        }
        fillReadLabels(fieldsOf(m_state->loginRecord));
    } else if (m_state->viewMode == 2 && m_state->contactRecord) {
        fillReadLabels(fieldsOf(m_state->contactRecord));
    }
    m_w->stackedWidget->setCurrentIndex(0);
}

// Key 0 carries the error text of a failed save. The pending copy is dropped so a later action 1
// cannot apply it, and the edit page stays open with the input for another try.
void CYnDataFormCard::setValue(int key, const CYnValue& value)
{
    if (key != 0) return;
    m_state->pendingSave.reset();
    showWarning(m_w->saveButton, qs(value.toWString()));
}

void CYnDataFormCard::addFriend()
{
    SharedYnUserContactPtr contact;
    if (m_state->viewMode == 1 && m_state->loginRecord)
        contact = CYnLiveMain::loginUserToContact(m_state->loginRecord);
    else if (m_state->viewMode == 2)
        contact = m_state->contactRecord;
    if (!contact) return;
    ynProfileShowInviteFriend(0, contact, QString());
}

void CYnDataFormCard::clearForm()
{
    setRemarkRowVisible(false);
    setIdentAvatar(m_w->avatarlabel, QString(), 0, QSize(60, 60), 8);
    m_w->signaturelabel->setText(QString());
    m_w->remarklineEdit->clear();
    m_w->medallabel->hide();
    // With viewMode 0 and the records released, refreshFriend, saveEdit, cancelEdit and addFriend
    // return early until a new record arrives.
    m_state->viewMode = 0;
    m_shownAsFriend = false;
    m_state->extendRecord.reset();
    m_state->loginRecord2.reset();
    m_state->loginRecord.reset();
    m_state->contactRecord2.reset();
    m_state->contactRecord.reset();
    m_state->pendingSave.reset();
}

void CYnDataFormCard::closeEvent(QCloseEvent* event)
{
    // The window may be kept and reused after closing, so the records and any pending save are
    // released here and not left to the destructor.
    clearForm();
    CYnDataForm::closeEvent(event);
}

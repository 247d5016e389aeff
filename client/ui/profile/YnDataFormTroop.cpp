/*
 * Shows a troop's card in one reused window and lets its name, logo and switches be edited on a
 * second page. showTroopData finds or makes the window, then runs setTroop, resetCard and
 * showForm; fillCard redraws the card from the shared troop record. Finishing an edit writes the
 * new values into that record at once and keeps the old ones, so that a refusal, matched by
 * request id in onTroopRequestResult, can put them back and reopen the editor. A picked logo
 * travels separately, as a temporary PNG held until setPendingRequestId reports on the upload.
 */
#include "YnDataFormTroop.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <algorithm>

#include "YnAvatarLabel.h"
#include "YnAvatarPaint.h"
#include "YnBalloonTip.h"
#include "YnDataFormTroopUi.h"
#include "YnFormRegistry.h"
#include "YnHandles.h"
#include "YnImRecords.h"
#include "YnImgMgr.h"
#include "YnProfileOpeners.h"
#include "YnServices.h"
#include "YnUiUtils.h"

namespace {

// The shared button and title templates ("%1" is a button's object name).
const QString buttonStyleFilled = QStringLiteral(
    "QPushButton#%1{  color: white;\t\t\t\t   border-radius:3px;\t\t\t   background-color:#009aff;\t }"
    "QPushButton#%1:hover{  color:white;\t\t\t\t       background-color:#31afff;\t }"
    "QPushButton#%1:pressed{           background-color:#007dcf;     }");
// arg() replaces every "%1" in the template, so one call binds the normal, hover and pressed rules
// to the same button.
const QString buttonStyleOutlined = QStringLiteral(
    "QPushButton#%1{  color:#009aff;\t\t\t\t   border-radius:3px;\t\t\t   border: 1px solid #009aff;\t   "
    "background-color:white;\t }QPushButton#%1:hover{  color:white;\t\t\t\t     background-color:#31afff;\t  "
    " }"
    "QPushButton#%1:pressed{  background-color:#007dcf;}");
const QString titleLabelStyle = QStringLiteral(
    "QLabel#label_title{color: #f2faff;font-size: 13px;font-weight: "
    "bold;padding-left:10px;padding-right:1px;}");

const char* const kTroopLogo = ":/resources/images/main/im/troop.png";
const char* const kEmptyAvatar = ":/resources/images/main/list_avatar_empty.png";

// A picked logo larger than this (bytes, or pixels a side) is no logo.
constexpr qint64 kMaxLogoBytes = 20 * 1024 * 1024;
// At four bytes a pixel, a picture of 8192 by 8192 already takes 256 MiB once decoded, however
// small its file is.
constexpr int kMaxLogoSide = 8192;

QString qs(const std::wstring& text)
{
    return QString::fromStdWString(text);
}

// An absent image gives an empty path, which callers take as the cue to use a built-in picture.
QString imagePath(const std::shared_ptr<_YnImg>& image)
{
    return image ? qs(image->localPath) : QString();
}

// Null when the registered handle does not offer the chat interface, so callers test the result
// before use.
IYnChatHandle* chatHandle()
{
    return dynamic_cast<IYnChatHandle*>(::getHandle(eIdChat));
}

// Tool-tips read markup: what users typed is escaped first.
QString plainTip(const QString& text)
{
    return text.isEmpty() ? QString() : text.toHtmlEscaped();
}

}  // namespace

CYnDataFormTroop::CYnDataFormTroop() : CYNDragWidget(nullptr, true, false), m_ui(new CYnDataFormTroopUi)
{
    m_ui->setupUi(this);
    // Registration is what lets showTroopData find this window again instead of making a second
    // one.
    registerForm(eIdDataTroop, this);
    setStyleSheet(buttonStyleFilled.arg(QStringLiteral("pushButton_edit")) +
                  buttonStyleFilled.arg(QStringLiteral("pushButton_finish")) +
                  buttonStyleOutlined.arg(QStringLiteral("pushButton_cancel")) + titleLabelStyle +
                  readTextFile(QStringLiteral(":/resources/styles/formdatatroop.css")));
    setWindowTitle(QStringLiteral("群资料卡"));
    m_ui->ButtonVIP->hide();
    m_ui->gridLayout->setColumnMinimumWidth(1, 466);
    buildAvatarStrip();
    connectButtons();
}

CYnDataFormTroop::~CYnDataFormTroop()
{
    // Only this window's own registration is removed; if another form holds the id by now, its
    // entry stays.
    if (::getForm(eIdDataTroop) == this) unregisterForm(eIdDataTroop);
    // The strip's widgets are children of the window; the spacer is not
    // owned by a layout while it is out of the strip.
    if (m_stripSpacer && m_ui->hlayout_manager->indexOf(m_stripSpacer) < 0) delete m_stripSpacer;
    // Deleted last, because the spacer check above still reads the strip layout through it.
    delete m_ui;
}

void CYnDataFormTroop::buildAvatarStrip()
{
    m_checkedIcon = QIcon(QStringLiteral(":/resources/images/login/checkbox_green_pressed.png"));
    m_uncheckedIcon = QIcon(QStringLiteral(":/resources/images/login/checkbox_green_normal.png"));
    setChecked(m_ui->pushButton_onlyManagerSpeaking, true);
    m_ui->label_logo_edit_bottom->installEventFilter(this);
    m_ui->label_logo_edit_bottom->setCursor(Qt::PointingHandCursor);

    // Six slots: index 0 is the owner's and 1 to 5 are for managers. fillCard and eventFilter both
    // rely on this numbering.
    for (int k = 0; k < 6; ++k) {
        auto* slot = new CYnControlLabelIdentAvatar(this);
        slot->setObjectName(QStringLiteral("lable_00"));
        slot->installEventFilter(this);
        slot->setFixedSize(50, 50);
        slot->hide();
        m_avatarLabels.push_back(slot);
    }
    m_lineLabel = new CYnControlLabelIdentAvatar(this);
    m_lineLabel->setObjectName(QStringLiteral("label_line"));
    m_lineLabel->setFixedSize(1, 20);
    m_lineLabel->hide();
    for (int k = 0; k < 2; ++k) {
        auto* gap = new CYnControlLabelIdentAvatar(this);
        gap->setFixedSize(5, 20);
        gap->hide();
        m_gapLabels.push_back(gap);
    }
    m_moreLabel = new CYnControlLabelIdentAvatar(this);
    m_moreLabel->setObjectName(QStringLiteral("label_more"));
    m_moreLabel->setFixedSize(50, 50);
    m_moreLabel->setPixmap(QPixmap(QStringLiteral(":/resources/images/card/label_more.png")));
    m_moreLabel->hide();
    // Made once and not yet placed in a layout; fillCard adds it to the strip on its first run.
    m_stripSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);

    setFocusPolicy(Qt::ClickFocus);
    m_ui->pushButton_onlyManagerSpeaking->hide();
    m_ui->pushButton_autoAdd->hide();
}

void CYnDataFormTroop::connectButtons()
{
    connect(m_ui->closeButton, &QPushButton::clicked, this, [this] { close(); });
    connect(m_ui->pushButton_edit, &QPushButton::clicked, this, [this] { fillEditPage(); });
    // The icon follows the toggled signal when the user clicks, while setChecked sets it directly
    // for changes made by code.
    for (QPushButton* b :
         {m_ui->pushButton_allowTempMeeting, m_ui->pushButton_autoAdd, m_ui->pushButton_onlyManagerSpeaking})
        connect(b, &QPushButton::toggled, this,
                [this, b](bool on) { b->setIcon(on ? m_checkedIcon : m_uncheckedIcon); });
    // Nothing typed has reached the troop record yet, so redrawing from it and resetting the
    // switches is enough to undo the edit. resetCard also drops a picked logo and turns back to
    // the card page.
    connect(m_ui->pushButton_cancel, &QPushButton::clicked, this, [this] {
        fillCard();
        resetCard();
    });
    connect(m_ui->pushButton_finish, &QPushButton::clicked, this, [this] { submitEdits(); });
}

// The icon is set here as well because toggled fires only when the state changes: a button that is
// already in the wanted state, or not yet connected, would otherwise keep its old icon.
void CYnDataFormTroop::setChecked(QWidget* button, bool on)
{
    auto* b = static_cast<QPushButton*>(button);
    b->setChecked(on);
    b->setIcon(on ? m_checkedIcon : m_uncheckedIcon);
}

// A null troop leaves the window as it is. resetCard runs after setTroop because it reads the
// switches from the new troop, and before showForm so the window never opens on a leftover edit
// page.
void CYnDataFormTroop::showTroopData(const SharedIMTroopPtr& troop)
{
    if (!troop) return;
    auto* card = dynamic_cast<CYnDataFormTroop*>(::getForm(eIdDataTroop));
    if (!card) card = new CYnDataFormTroop;
    card->setTroop(troop);
    card->resetCard();
    card->showForm();
}

// An id that finds no troop, or a missing messaging service, opens nothing; the result is 0 in
// either case.
int CYnDataFormTroop::showTroopDataById(int troopId)
{
    std::shared_ptr<IYnImService> im = ynIm();
    auto troop = im ? std::dynamic_pointer_cast<_IMTroop>(im->getDialog(true, troopId)) : nullptr;
    if (troop) showTroopData(troop);
    return 0;
}

void CYnDataFormTroop::setTroop(const SharedIMTroopPtr& troop)
{
    m_troop = troop;
    fillCard();
}

void CYnDataFormTroop::showForm()
{
    showWindow();
    activateWindow();
}

void CYnDataFormTroop::hideForm()
{
    hide();
}

void CYnDataFormTroop::closeForm()
{
    close();
}

bool CYnDataFormTroop::isFormVisible()
{
    return isVisible();
}

void CYnDataFormTroop::openTroop(int troopId)
{
    showTroopDataById(troopId);
}

void CYnDataFormTroop::refreshTroop()
{
    if (m_troop) fillCard();
}

void CYnDataFormTroop::onTroopsLoaded(const std::vector<SharedIMTroopPtr>& troops)
{
    // Troops are compared by pointer, not by id: the card is redrawn only if the very record it
    // holds is in the list.
    if (m_troop && std::find(troops.begin(), troops.end(), m_troop) != troops.end()) fillCard();
}

// Unlike refreshTroop, this also resets the card, so a change to the shown troop closes an open
// edit page and discards what was typed or picked there.
void CYnDataFormTroop::onTroopChanged(const SharedIMTroopPtr& troop)
{
    if (!m_troop || troop != m_troop) return;
    fillCard();
    resetCard();
}

void CYnDataFormTroop::fillSlot(CYnControlLabelIdentAvatar* slot, const SharedIMTroopMemberPtr& member)
{
    SharedYnUserContactPtr user = member ? member->getUser() : nullptr;
    if (!user) {
        // An owner or manager the client does not know: no picture or name
        // of whoever the slot showed before.
        setIdentAvatar(slot, QString(), -1, QSize(42, 42), 8);
        slot->setToolTip(QString());
        return;
    }
    // The member's contact is shared with the network thread, which merges
    // replies into it: its picture and name are read under the contact lock.
    decltype(user->avatar) avatar;
    std::wstring name;
    // Only the copies are made under the lock; loading and painting the picture happen after it is
    // released, so the network thread is not held up by drawing.
    ynIm()->withContactFields([&] {
        avatar = user->avatar;
        name = user->getShowName();
    });
    const QString path = imagePath(avatar);
    setIdentAvatar(slot, path.isEmpty() ? QString::fromLatin1(kEmptyAvatar) : path, -1, QSize(42, 42), 8);
    slot->setToolTip(plainTip(qs(name)));
}

// Can run at any time and any number of times: it rebuilds the card page and the strip from
// m_troop but leaves the current page, the switches and a picked logo alone, which is resetCard's
// part.
void CYnDataFormTroop::fillCard()
{
    if (!m_troop) return;
    _IMTroop& t = *m_troop;
    m_owner = t.getOwner();
    m_ui->pushButton_edit->setVisible(t.isOwnerOrManager(0));
    m_ui->ButtonVIP->setVisible(t.liveCourse && t.liveCourse->isVip());
    if (IYnChatHandle* chat = chatHandle()) chat->getLiveCourseInfo(m_troop);
    setCourseLabel();

    const QString logo = imagePath(t.logoImage);
    setIdentAvatar(m_ui->label_avatar, logo.isEmpty() ? QString::fromLatin1(kTroopLogo) : logo, -1,
                   m_ui->label_avatar->size(), 8);

    const QString name = qs(t.name);
    const QString elided =
        QFontMetrics(m_ui->label_nameRead->font())
            .elidedText(name, Qt::ElideRight, 300, Qt::TextSingleLine | Qt::TextShowMnemonic);
    // The full name is offered as a tool-tip only when it was cut. A name that fits into 300
    // pixels comes back from elidedText unchanged and gets none.
    m_ui->label_nameRead->setToolTip(elided != name ? plainTip(name) : QString());
    m_ui->label_nameRead->setText(elided);
    m_ui->label_nameRead->setContentsMargins(0, 0, 6, 0);
    m_ui->label_createtime->setText(
        QDateTime::fromSecsSinceEpoch(t.createTime).toString(QStringLiteral("yyyy-MM-dd hh:mm")));

    // The strip: the same widgets every time, taken out and put back.
    QHBoxLayout* strip = m_ui->hlayout_manager;
    std::vector<QWidget*> parts(m_avatarLabels.begin(), m_avatarLabels.end());
    parts.push_back(m_lineLabel);
    parts.insert(parts.end(), m_gapLabels.begin(), m_gapLabels.end());
    parts.push_back(m_moreLabel);
    // removeWidget only takes a widget out of the layout; it stays a child of the window and would
    // go on being painted at its old place, so it is hidden too.
    for (QWidget* w : parts) {
        strip->removeWidget(w);
        w->hide();
    }
    // removeItem does not delete the spacer, so the same one can be added again below.
    strip->removeItem(m_stripSpacer);

    if (m_owner) fillSlot(m_avatarLabels[0], m_owner);
    strip->addWidget(m_avatarLabels[0]);
    m_avatarLabels[0]->show();

    // Emptied first so that managers of the troop shown before cannot stay in the list, which
    // eventFilter also uses to tell who was clicked.
    m_managers.clear();
    t.getManagers(m_managers);
    if (!m_managers.empty()) {
        for (QWidget* w : {static_cast<QWidget*>(m_gapLabels[0]), static_cast<QWidget*>(m_lineLabel),
                           static_cast<QWidget*>(m_gapLabels[1])}) {
            strip->addWidget(w);
            w->show();
        }
    }
    // Manager k goes into slot k + 1. With seven managers, the first five fill slots 1 to 5 and
    // the "more" label follows with a tool-tip giving the total, 7; with exactly five there is no
    // such label.
    for (std::size_t k = 0; k < m_managers.size() && k < 5; ++k) {
        fillSlot(m_avatarLabels[k + 1], m_managers[k]);
        strip->addWidget(m_avatarLabels[k + 1]);
        m_avatarLabels[k + 1]->show();
    }
    if (m_managers.size() >= 6) {
        strip->addWidget(m_moreLabel);
        m_moreLabel->setToolTip(QStringLiteral("一共%1个管理员").arg(m_managers.size()));
        m_moreLabel->show();
    }
    // Added last, so the expanding spacer takes up the spare width behind the avatars.
    strip->addItem(m_stripSpacer);
}

// Checks the troop and sets the VIP button itself, so it gives a complete result even when run
// without fillCard.
void CYnDataFormTroop::setCourseLabel()
{
    if (!m_troop) return;
    const QString name = m_troop->liveCourse ? qs(m_troop->liveCourse->name) : QString();
    const QString elided =
        QFontMetrics(m_ui->label_course->font())
            .elidedText(name, Qt::ElideRight, 450, Qt::TextSingleLine | Qt::TextShowMnemonic);
    m_ui->label_course->setText(elided);
    m_ui->label_course->setToolTip(plainTip(name));
    m_ui->ButtonVIP->setVisible(m_troop->liveCourse && m_troop->liveCourse->isVip());
}

void CYnDataFormTroop::resetCard()
{
    m_newLogoPath.clear();
    // Dropping the temporary file object also deletes the file on disk. submitEdits has to move it
    // to m_uploadingFile before it gets here, or the upload would lose its picture.
    m_pickedFile.reset();
    m_ui->stackedwidget_main->setCurrentIndex(0);
    if (!m_troop) return;
    setChecked(m_ui->pushButton_autoAdd, m_troop->autoJoin == 1);
    // tempChat is reversed against its button: 0 means allowed and shows as checked. submitEdits
    // turns it back the same way.
    setChecked(m_ui->pushButton_allowTempMeeting, m_troop->tempChat == 0);
}

void CYnDataFormTroop::showLogoPreview(const QPixmap& picture)
{
    // The picture is stretched to the square rather than cropped, so one of 800 by 400 is shown as
    // 96 by 96 too.
    m_ui->label_logo_edit->setPixmap(picture.scaled(96, 96, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// Loads the name and the logo only. The switches keep the state they have, which is what resetCard
// set or what the user last chose.
void CYnDataFormTroop::fillEditPage()
{
    if (!m_troop) return;
    m_ui->lineEdit_name->setText(qs(m_troop->name));
    const QString logo = imagePath(m_troop->logoImage);
    QPixmap picture(logo.isEmpty() ? QString::fromLatin1(kTroopLogo) : logo);
    // Covers a logo path whose file is gone or cannot be loaded, as opposed to an empty path,
    // handled above.
    if (picture.isNull()) picture = QPixmap(QString::fromLatin1(kTroopLogo));
    showLogoPreview(picture);
    m_ui->stackedwidget_main->setCurrentIndex(1);
}

// On failure the function leaves an earlier pick and its preview in place and shows a tip below
// the logo; on success the new file replaces the old one, whose temporary file is deleted with it.
bool CYnDataFormTroop::pickLogo(const QString& path)
{
    // The picture is read by its content, whatever its name says, and sent
    // on re-encoded: only a picture that decodes leaves the machine.
    QImage picture;
    const QFileInfo info(path);
    if (info.isFile() && info.size() <= kMaxLogoBytes) {
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        const QSize size = reader.size();
        // The size comes from the picture's header, so an oversized one is turned down before
        // memory is spent on decoding. A picture whose size the reader cannot tell is refused as
        // well.
        if (size.isValid() && size.width() <= kMaxLogoSide && size.height() <= kMaxLogoSide)
            picture = reader.read();
    }
    auto file =
        std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/lc-troop-logo-XXXXXX.png"));
    // The tests run in order and stop at the first failure: without a decoded picture no file is
    // created. The flush makes sure the whole PNG is on disk before its path is handed on.
    if (picture.isNull() || !file->open() || !picture.save(file.get(), "PNG") || !file->flush()) {
        QWidget* at = m_ui->label_logo_edit_bottom;
        CYnBalloonTip::showTip(at->mapToGlobal(QPoint(0, at->height())),
                               QStringLiteral("无法识别该图片，请选择JPG或PNG图片"), 2, 0);
        return false;
    }
    file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_pickedFile = std::move(file);
    // The real name, with the X's replaced, is known only after open().
    m_newLogoPath = m_pickedFile->fileName();
    showLogoPreview(QPixmap::fromImage(picture));
    return true;
}

void CYnDataFormTroop::openMember(const SharedIMTroopMemberPtr& member)
{
    SharedYnUserContactPtr user = member ? member->getUser() : nullptr;
    if (!user) return;
    showDataCard(true, false, user->id, user->inviteUserId);
}

bool CYnDataFormTroop::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_ui->label_logo_edit_bottom) {
            QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
            if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
            const QString path = ynProfilePickPicture(
                QObject::tr("Select Picture"), folder,
                QStringLiteral("%1 (*.jpg *.jpeg *.jpe *.png)").arg(QObject::tr("JPEG Files")));
            if (!path.isEmpty()) pickLogo(path);
        } else if (!m_avatarLabels.empty() && watched == m_avatarLabels[0]) {
            openMember(m_owner);
        } else {
            // The slots are reused, so one may have no manager behind it: with two managers, slots
            // 1 and 2 open manager 0 and 1, and higher slots do nothing.
            for (std::size_t k = 1; k < m_avatarLabels.size(); ++k)
                if (watched == m_avatarLabels[k] && k - 1 < m_managers.size()) openMember(m_managers[k - 1]);
        }
    }
    // The event is passed on even after a click was handled, so the base window still sees it.
    return CYNDragWidget::eventFilter(watched, event);
}

// Applies the edits to the troop record before the service has answered, so the card shows them
// right away. Each old value is kept only where something changed; an empty m_oldName or
// kTroopValueUnchanged means there is nothing to put back. Without a chat handle or a troop, the
// edits are simply dropped and the card returns.
void CYnDataFormTroop::submitEdits()
{
    IYnChatHandle* chat = chatHandle();
    if (chat && m_troop) {
        const QString typed = m_ui->lineEdit_name->text().trimmed();
        // Checked before anything is sent or stored, so an empty or blank name leaves the editor
        // open with all other edits intact.
        if (typed.isEmpty()) {
            showBalloonAboveFinish(QStringLiteral("群名称不能为空"));
            return;
        }
        if (!m_newLogoPath.isEmpty()) {
            // Moved out of m_pickedFile so that resetCard, at the end of this method, does not
            // delete the file while the upload still needs it.
            m_uploadingFile = std::move(m_pickedFile);
            chat->uploadImage(m_troop, m_newLogoPath.toStdWString());
        }
        const std::wstring name = typed.toStdWString();
        m_sentName = name;
        if (name != m_troop->name) {
            m_oldName = m_troop->name;
            m_troop->name = name;
        } else {
            m_oldName.clear();
        }
        // For example, if the troop has tempChat 1 and the button is now checked, this gives 0:
        // m_oldTempChat becomes 1, the record takes 0, and 0 is sent.
        const int tempChat = m_ui->pushButton_allowTempMeeting->isChecked() ? 0 : 1;
        if (tempChat != m_troop->tempChat) {
            m_oldTempChat = m_troop->tempChat;
            m_troop->tempChat = tempChat;
        } else {
            m_oldTempChat = kTroopValueUnchanged;
        }
        const int autoJoin = m_ui->pushButton_autoAdd->isChecked() ? 1 : 0;
        if (autoJoin != m_troop->autoJoin) {
            m_oldAutoJoin = m_troop->autoJoin;
            m_troop->autoJoin = autoJoin;
        } else {
            m_oldAutoJoin = kTroopValueUnchanged;
        }
        // A new logo alone sends no group update. When one is sent, the name always goes along,
        // while a switch that was not changed is sent as kTroopValueUnchanged.
        if (!m_oldName.empty() || m_oldAutoJoin != kTroopValueUnchanged ||
            m_oldTempChat != kTroopValueUnchanged) {
            m_updateRequestId =
                chat->updateGroup(m_troop->id, name, std::wstring(),
                                  m_oldAutoJoin != kTroopValueUnchanged ? autoJoin : kTroopValueUnchanged,
                                  m_oldTempChat != kTroopValueUnchanged ? tempChat : kTroopValueUnchanged);
        }
    }
    fillCard();
    resetCard();
}

void CYnDataFormTroop::setPendingRequestId(int requestId)
{
    m_uploadRequestId = requestId;
    // The upload has read the picture by now.
    m_uploadingFile.reset();
    // An id of -1 means the upload did not start, so no reply is awaited and it is reported as
    // failed here.
    if (requestId == -1) onLogoFailed(-1);
}

// Replies for other troops or other requests are ignored. The tests against -1 keep a reply
// carrying that id from matching when nothing is pending, and clearing the id first means a
// repeated reply has no further effect.
void CYnDataFormTroop::onTroopRequestResult(const SharedIMIOTroopHandlePtr& ack)
{
    if (!ack || !m_troop || ack->troopId != m_troop->id) return;
    if (ack->requestId == m_updateRequestId && m_updateRequestId != -1) {
        m_updateRequestId = -1;
        if (ack->status == 0) {
            m_oldName.clear();
            // The service accepted the values already in the record, so only the means to undo
            // them are dropped.
            m_oldAutoJoin = m_oldTempChat = kTroopValueUnchanged;
        } else {
            onUpdateFailed(ack->status);
        }
    } else if (ack->requestId == m_uploadRequestId && m_uploadRequestId != -1) {
        m_uploadRequestId = -1;
        if (ack->status != 0) onLogoFailed(ack->status);
    }
}

// The editor is filled first and the record put back afterwards. The switches are not touched, so
// they and the name field still show what was refused, ready to be changed and sent again, while
// fillCard returns the card page to the old values.
void CYnDataFormTroop::onUpdateFailed(int status)
{
    fillEditPage();
    // The editor keeps the refused name, whatever the record holds by now.
    if (!m_sentName.empty()) m_ui->lineEdit_name->setText(QString::fromStdWString(m_sentName));
    if (!m_oldName.empty()) m_troop->name = m_oldName;
    if (m_oldAutoJoin != kTroopValueUnchanged) m_troop->autoJoin = m_oldAutoJoin;
    if (m_oldTempChat != kTroopValueUnchanged) m_troop->tempChat = m_oldTempChat;
    m_oldName.clear();
    m_oldAutoJoin = m_oldTempChat = kTroopValueUnchanged;
    fillCard();
    m_ui->stackedwidget_main->setCurrentIndex(1);
    showBalloonAboveFinish(status == -1 ? QStringLiteral("修改失败，错误原因：图像上传失败")
                                        : QStringLiteral("修改失败，错误码：%1").arg(status));
}

// Concerns the picture only: name and switches have their own request and are not put back here.
// The pick is cleared so that finishing again does not send it once more, and fillEditPage returns
// the preview to the troop's current logo.
void CYnDataFormTroop::onLogoFailed(int status)
{
    m_newLogoPath.clear();
    m_pickedFile.reset();
    fillEditPage();
    m_ui->stackedwidget_main->setCurrentIndex(1);
    showBalloonAboveFinish(QStringLiteral("更改头像失败，错误码：%1").arg(status));
}

void CYnDataFormTroop::showBalloonAboveFinish(const QString& text)
{
    QWidget* finish = m_ui->pushButton_finish;
    // The tip is anchored at the button's top right corner, converted to screen coordinates.
    CYnBalloonTip::showTip(finish->mapToGlobal(QPoint(finish->width(), 0)), text, 2, 1);
}

void CYnDataFormTroop::closeEvent(QCloseEvent* event)
{
    CYNDragWidget::closeEvent(event);
}

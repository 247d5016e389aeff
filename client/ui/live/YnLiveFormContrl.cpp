/*
 * Runs the control bar as a loop around the live handle: a click sends a request, the answering
 * record reaches onDeviceEvent, and setButtonState then sets the check mark, tooltip and volume
 * slider. Checked means off on the speaker and microphone buttons but on for the camera,
 * accompaniment and hand-up buttons, and the click, state and hover code all depend on that. Parts
 * taken from ynControlBarParts may be null, so their uses are guarded. Detection flags and the
 * mode must be stored before the list events that enable the camera and microphone. Pointer events
 * pass through eventFilter, which opens and hides the popups.
 */
#include "YnLiveFormContrl.h"

#include <YnLog.h>

#include <QAbstractButton>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>

#include "YnBase.h"
#include "YnControlBarParts.h"
#include "YnControls.h"
#include "YnCurrentUser.h"
#include "YnDbPeers.h"
#include "YnFormRegistry.h"
#include "YnHandles.h"
#include "YnHttpMgr.h"
#include "YnLiveEventType.h"
#include "YnLiveSdkRecords.h"
#include "YnUiUtils.h"

namespace {

const char* const kLogFile = "ui\\live\\YnLiveFormContrl";

// The handle's device numbers for the slider kinds (the button states).
int deviceOfKind(int kind)
{
    // Kind 4 is device 2 and kind 5 is device 3, so a kind must not be passed to the handle as it
    // is. The 0 for other kinds means no device, and refreshSlider stops on it.
    switch (kind) {
        case 1:
            return 1;
        case 4:
            return 2;
        case 5:
            return 3;
        default:
            return 0;
    }
}

// The parent owns the button. It is checkable because the check mark carries the device state, and
// it takes no focus, so a click leaves the keyboard focus where it was.
QPushButton* deviceButton(QWidget* parent, const char* name)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setFlat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setContextMenuPolicy(Qt::NoContextMenu);
    return b;
}

// Unlike a device button this one is not checkable: it starts an action and holds no state.
QPushButton* courseButton(QWidget* parent, const char* name)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setContextMenuPolicy(Qt::NoContextMenu);
    return b;
}

// A part another feature builds: made by its creator, or left out with one
// line in the log.
template <class Part, class Creator, class... Args>
Part* makePart(const Creator& creator, const char* name, Args... args)
{
    // An empty std::function tests as false, so an unregistered creator gives null here. The
    // members filled from this call therefore need a null test before use.
    if (!creator) {
        YNLOG_NOTICE(kLogFile) << name << " is not available: left out of the control bar";
        return nullptr;
    }
    return creator(args...);
}

}  // namespace

CYnLiveFormContrl::CYnLiveFormContrl(QWidget* parent, CYnLiveForm* liveForm,
                                     std::function<IYnLiveHandle*()> handle)
    : CYnLiveFormUiItem(liveForm, parent), m_handle(std::move(handle))
{
    // The default looks the handle up anew at each call instead of keeping a pointer, so the bar
    // may be built before the handle is registered. The cast gives null when the registered object
    // is not an IYnLiveHandle.
    if (!m_handle) m_handle = [] { return dynamic_cast<IYnLiveHandle*>(CYnObjectUi::getHandle(eIdLive)); };
    // A plain QWidget subclass paints its style sheet's background only with this.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(readTextFile(":/resources/styles/formliveforcontrol.css"));
    // setupUi comes first because initItem and connectButtons use the buttons without null tests.
    setupUi();
    initItem();
    // initItem does not touch the speaker's style, so it gets the one for level 1 here, until a
    // slider value or a refresh picks another through applyVolumeStyle.
    m_buttonPlayer->setStyleSheet(stateText(1));
    connectButtons();
    m_buttonVipcourse->setText(tr("Vip Course"));
    m_buttonJoin->setText(tr("Join Course"));
    m_buttonDownload->setText(tr("Download Course"));
}

CYnLiveFormContrl::~CYnLiveFormContrl() = default;

// Callers must test the result: null means the request is dropped, and the warning has already
// been written here.
IYnLiveHandle* CYnLiveFormContrl::handle() const
{
    IYnLiveHandle* h = m_handle ? m_handle() : nullptr;
    if (!h) YNLOG_WARN(kLogFile) << "no live handle: the control bar's request was dropped";
    return h;
}

void CYnLiveFormContrl::setupUi()
{
    const YnControlBarParts& parts = ynControlBarParts();
    setFixedHeight(58);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(15);
    layout->setContentsMargins(20, 0, 5, 0);

    // The vote button is a child of the bar but is not put in the layout. resizeEvent places it by
    // hand next to the ads label.
    m_voteButton = makePart<IYnVoteButton>(parts.voteButton, "the vote button", static_cast<QWidget*>(this));
    if (m_voteButton) {
        m_voteButton->button()->setObjectName("CYnVoteButton");
        m_voteButton->button()->setFocusPolicy(Qt::NoFocus);
        m_voteButton->button()->setContextMenuPolicy(Qt::NoContextMenu);
    }
    m_buttonPlayer = deviceButton(this, "buttonPlayer");
    m_buttonPlayer->setMinimumSize(20, 20);
    m_buttonPlayer->setMaximumSize(20, 20);
    m_buttonMicrophone = deviceButton(this, "buttonMicrophone");
    m_buttonHandup = deviceButton(this, "buttonHandup");
    m_buttonCamera = deviceButton(this, "buttonCamera");
    m_buttonAccompany = deviceButton(this, "buttonAccompany");
    for (QPushButton* b :
         {m_buttonPlayer, m_buttonMicrophone, m_buttonHandup, m_buttonCamera, m_buttonAccompany})
        layout->addWidget(b);
    // The stretch takes the spare width, which keeps the device buttons at the left and pushes the
    // course buttons and gift bar to the right.
    layout->addStretch();

    // The three course buttons share one container, so setItemRoomKind can hide them together
    // while each keeps its own shown or hidden state for when the container returns.
    m_courseButtons = new QWidget(this);
    auto* courseLayout = new QHBoxLayout(m_courseButtons);
    courseLayout->setSpacing(0);
    courseLayout->setContentsMargins(0, 0, 0, 0);
    m_buttonDownload = courseButton(m_courseButtons, "buttonDownload");
    m_buttonVipcourse = courseButton(m_courseButtons, "buttonVipcourse");
    m_buttonJoin = courseButton(m_courseButtons, "buttonJoin");
    courseLayout->addWidget(m_buttonDownload);
    courseLayout->addWidget(m_buttonVipcourse);
    courseLayout->addWidget(m_buttonJoin);
    layout->addWidget(m_courseButtons);

    m_giftBar =
        makePart<IYnLiveFormRewards>(parts.giftBar, "the gift bar", static_cast<QWidget*>(this), liveForm());
    if (m_giftBar) layout->addWidget(m_giftBar->widget());
    // The vote list and the ads label also stay out of the layout: showVoteList moves the first,
    // resizeEvent the second.
    m_voteListPopup =
        makePart<IYnVoteListForm>(parts.voteListPopup, "the vote list", static_cast<QWidget*>(this));
    m_adsLabel = makePart<IYnLiveFormAds>(parts.adsLabel, "the ads label", static_cast<QWidget*>(this));
}

// Passes `call` the state the click asked for, not the one the button shows afterwards. The lambda
// copies `call`, since the reference ends with this method.
void CYnLiveFormContrl::clickDevice(QPushButton* button,
                                    const std::function<void(IYnLiveHandle&, bool checked)>& call)
{
    connect(button, &QPushButton::clicked, this, [this, button, call] {
        // The click toggled the button; it goes back at once and only the
        // device event that answers the request may change it.
        const bool c = button->isChecked();
        // setChecked emits toggled but not clicked, so undoing the click does not run this lambda
        // again.
        button->setChecked(!c);
        if (IYnLiveHandle* h = handle()) call(*h, c);
    });
}

void CYnLiveFormContrl::connectButtons()
{
    // The speaker and microphone negate the flag because checked means off there. A click on an
    // unchecked speaker button gives c = true and so setDevice(1, false), a request to switch it
    // off; for the accompaniment c = true asks for on.
    clickDevice(m_buttonPlayer, [](IYnLiveHandle& h, bool c) { h.setDevice(1, !c); });
    clickDevice(m_buttonMicrophone, [](IYnLiveHandle& h, bool c) { h.setDevice(2, !c); });
    clickDevice(m_buttonAccompany, [](IYnLiveHandle& h, bool c) { h.setDevice(3, c); });
    clickDevice(m_buttonHandup, [](IYnLiveHandle& h, bool c) { h.controlHandsUp(c); });
    clickDevice(m_buttonCamera, [](IYnLiveHandle& h, bool c) { h.setCamera(c, true); });
    // The course's share link (the handle's action 5).
    for (QPushButton* b : {m_buttonJoin, m_buttonVipcourse})
        connect(b, &QPushButton::clicked, this, [this] {
            if (IYnLiveHandle* h = handle()) h->doAction(5);
        });
    // These buttons have something to open on hover. The hand-up and camera buttons have no popup,
    // so they need no filter.
    for (QPushButton* b : {m_buttonPlayer, m_buttonMicrophone, m_buttonAccompany, m_buttonDownload})
        b->installEventFilter(this);
    if (m_voteButton) {
        connect(m_voteButton->button(), &QAbstractButton::clicked, this, &CYnLiveFormContrl::showVoteList);
        m_voteButton->button()->installEventFilter(this);
    }
    if (m_voteListPopup) {
        // The list stays open while the pointer travels between it and the
        // button that opened it.
        m_voteListPopup->setKeepOpen([this] {
            // Tested at each call, with the pointer mapped into the button's own coordinates, so
            // the answer stays right after the window or the button has moved.
            if (!m_voteButton) return false;
            QAbstractButton* b = m_voteButton->button();
            return b->rect().contains(b->mapFromGlobal(QCursor::pos()));
        });
    }
}

// Runs from the constructor and again on a reset, so it must work both before and after the
// download popup exists. It sets the buttons directly instead of through setButtonState, which
// would also refresh sliders and send volumes or switch-off requests to the handle.
void CYnLiveFormContrl::initItem()
{
    m_mode = 1;
    m_courseButtons->show();
    m_buttonVipcourse->hide();
    m_buttonJoin->hide();
    m_buttonDownload->show();

    // With these two flags false, states 11 and 12 cannot enable the camera or microphone button
    // until state 6 or 8 has reported a device.
    m_cameraDetected = false;
    m_volumeDetected = true;
    m_microphoneDetected = false;

    m_buttonPlayer->setChecked(false);
    m_buttonPlayer->show();
    m_buttonMicrophone->setChecked(false);
    // Only state 12 enables this button again, and only after state 8 has set the microphone flag.
    m_buttonMicrophone->setEnabled(false);
    m_buttonMicrophone->show();
    m_buttonHandup->setChecked(false);
    m_buttonHandup->hide();
    m_buttonCamera->setChecked(false);
    m_buttonCamera->setEnabled(false);
    m_buttonCamera->hide();
    m_buttonAccompany->setChecked(false);
    m_buttonAccompany->hide();

    m_buttonPlayer->setToolTip(tr("Volume"));
    m_buttonMicrophone->setToolTip(tr("Microphone"));
    m_buttonHandup->setToolTip(tr("HandUp"));
    m_buttonCamera->setToolTip(tr("Camera"));
    m_buttonAccompany->setToolTip(tr("Accompaniment"));

    if (m_downloadPopup) m_downloadPopup->startHideCheck();
    if (m_giftBar) m_giftBar->resetForms();
    if (m_voteButton) {
        // The countdown is stopped before the button is hidden, so a vote from before the reset
        // does not go on counting.
        m_voteButton->stopCountdown(false);
        m_voteButton->button()->hide();
    }
    if (m_voteListPopup) {
        m_voteListPopup->widget()->hide();
        m_voteListPopup->clearList();
    }
    if (m_adsLabel) {
        m_adsLabel->widget()->hide();
        m_adsLabel->resetAds();
    }
}

void CYnLiveFormContrl::setItemMode(int mode)
{
    // The host mode decides whether the camera may be enabled (state 11);
    // the window's reset returns to the viewer mode through initItem.
    m_mode = mode;
    // Modes 1 and 3 leave the course buttons as they are. Any other mode, such as 2, swaps the
    // join button for the vip course button.
    if (mode != 1 && mode != 3) {
        m_buttonJoin->hide();
        m_buttonVipcourse->show();
    }
}

// Kind 0 shows the course buttons, kind 1 shows the ads label and vote button in their place. Any
// other kind changes nothing.
void CYnLiveFormContrl::setItemRoomKind(int kind)
{
    if (kind == 0) {
        if (m_voteButton) m_voteButton->button()->hide();
        m_courseButtons->show();
        if (m_adsLabel) m_adsLabel->widget()->hide();
    } else if (kind == 1) {
        m_courseButtons->hide();
        if (m_adsLabel) m_adsLabel->widget()->show();
        if (m_voteButton) m_voteButton->button()->show();
    }
}

// A vote record goes to both the button and the list, a vote list record to the list alone. The
// base class gets the record in each case, null included, so handling it here does not keep it
// from the base.
void CYnLiveFormContrl::onItemEvent(const std::shared_ptr<_YnBase>& record)
{
    if (record) {
        if (record->type == eLiveEventVote) {
            if (m_voteButton) m_voteButton->setVote(record);
            if (m_voteListPopup) m_voteListPopup->handleVoteEvent(record);
        } else if (record->type == eLiveEventVoteList) {
            if (m_voteListPopup) m_voteListPopup->handleVoteEvent(record);
        }
    }
    CYnLiveFormUiItem::onItemEvent(record);
}

// Translates a record into one setButtonState call. The records from eLiveEventAccompanyClosed to
// eLiveEventCameraListEmpty report an absence or a closing, so their value is inverted:
// eLiveEventNoMicDevice with value 0 gives setButtonState(8, true), microphone present, and value
// 1 gives false.
bool CYnLiveFormContrl::onDeviceEvent(const std::shared_ptr<_YnBase>& record)
{
    if (!record) return false;
    const int v = record->value;
    switch (record->type) {
        case eLiveEventMicOpened:
            setButtonState(4, v != 0);
            return true;
        case eLiveEventPlayerOpened:
            setButtonState(1, v != 0);
            return true;
        // This record may speak of another member's camera. ownCameraOf sorts that out, and false
        // tells the caller that the bar did not use the record.
        case eLiveEventCameraOpened: {
            bool on = false;
            if (!ownCameraOf(record, &on)) return false;
            setButtonState(2, on);
            return true;
        }
        case eLiveEventAccompanyClosed:
            setButtonState(5, v == 0);
            return true;
        case eLiveEventCameraClosed:
            setButtonState(2, v == 0);
            return true;
        case eLiveEventNoMicDevice:
            setButtonState(8, v == 0);
            return true;
        case eLiveEventNoPlayerDevice:
            setButtonState(7, v == 0);
            return true;
        case eLiveEventNoCameraDevice:
            setButtonState(6, v == 0);
            return true;
        case eLiveEventDeviceListEmpty12:
            setButtonState(12, v == 0);
            return true;
        case eLiveEventCameraListEmpty:
            setButtonState(11, v == 0);
            return true;
        default:
            break;
    }
    // Types outside the switch can still be stream states of the own camera. Whatever ownCameraOf
    // does not accept ends as false.
    bool on = false;
    if (!ownCameraOf(record, &on)) return false;
    setButtonState(2, on);
    return true;
}

// `on` is written only when the result is true, so callers must not read it after false. It must
// not be null.
bool CYnLiveFormContrl::ownCameraOf(const std::shared_ptr<_YnBase>& record, bool* on)
{
    if (!record) return false;
    // The range test relies on the five stream status values being consecutive. Of these only
    // status 4 counts as on; the earlier ones report off.
    if (record->type >= eLiveEventStreamStatus0 && record->type <= eLiveEventStreamStatus4) {
        if (record->value == eLiveEventMemberScreen || isMemberStream(record)) return false;
        *on = record->type == eLiveEventStreamStatus4;
        return true;
    }
    if (record->type != eLiveEventCameraOpened) return false;
    if (auto member = std::dynamic_pointer_cast<_YnLiveSdkOneControl>(record)) {
        const int own = CYnCurrentUser::instance().userId();
        // An id of 0 is taken as no signed-in user. Without that test a record whose memberId is 0
        // would match and change the local camera button.
        if (own == 0 || member->memberId != own) return false;
        *on = member->on;
        return true;
    }
    *on = record->value != 0;
    return true;
}

// States 1 to 5 set a button, 6 to 8 store whether a device was found, and 11 and 12 decide
// whether a button may be used. Other numbers are ignored. The order matters: 11 and 12 read the
// flags that 6 and 8 store, and are not worked out again when a flag changes later.
void CYnLiveFormContrl::setButtonState(int state, bool on)
{
    switch (state) {
        case 1:
            m_buttonPlayer->setChecked(on);
            m_buttonPlayer->setToolTip(on ? tr("Open Player Volume") : tr("Close Player Volume"));
            // Checked means the speaker is off, so its slider goes at once. With `on` false the
            // speaker is running, and refreshSlider brings the slider and the volume into line.
            if (on)
                hideSlider(1, true);
            else
                refreshSlider(1);
            break;
        case 2:
            m_buttonCamera->setChecked(on);
            m_buttonCamera->setToolTip(on ? tr("Close Camera") : tr("Open Camera"));
            break;
        case 3:
            m_buttonHandup->setChecked(on);
            m_buttonHandup->setToolTip(on ? tr("Close HandUp") : tr("Open HandUp"));
            break;
        case 4:
            m_buttonMicrophone->setChecked(on);
            m_buttonMicrophone->setToolTip(on ? tr("Open Micphone") : tr("Close Micphone"));
            // Same sense as the speaker: checked is off.
            if (on)
                hideSlider(4, true);
            else
                refreshSlider(4);
            break;
        case 5:
            m_buttonAccompany->setChecked(on);
            m_buttonAccompany->setToolTip(on ? tr("Close Accompany") : tr("Open Accompany"));
            // Opposite sense to states 1 and 4: here checked means the accompaniment is playing,
            // so that is when the slider is refreshed.
            if (on)
                refreshSlider(5);
            else
                hideSlider(5, true);
            break;
        case 6:
            // Stores the flag and tooltip without enabling the button; that waits for state 11.
            m_cameraDetected = on;
            m_buttonCamera->setToolTip(on ? tr("camera") : tr("no camera detected"));
            break;
        case 7:
            m_volumeDetected = on;
            m_buttonPlayer->setToolTip(on ? tr("volume") : tr("no volume detected"));
            break;
        case 8:
            m_microphoneDetected = on;
            m_buttonMicrophone->setToolTip(on ? tr("microphone") : tr("no microphone detected"));
            break;
        case 11:
            // All three conditions are needed: devices in the list, a camera detected and mode 2.
            // If one fails, the button is disabled and the handle is also told to switch the
            // camera off, so that it does not keep running behind a button the user cannot press.
            if (on && m_cameraDetected && m_mode == 2) {
                m_buttonCamera->setEnabled(true);
            } else {
                m_buttonCamera->setEnabled(false);
                if (IYnLiveHandle* h = handle()) h->setCamera(false, true);
            }
            break;
        case 12:
            // Works like state 11 but without the mode, so the microphone may be enabled in any
            // mode.
            if (on && m_microphoneDetected) {
                m_buttonMicrophone->setEnabled(true);
            } else {
                m_buttonMicrophone->setEnabled(false);
                if (IYnLiveHandle* h = handle()) h->setDevice(2, false);
            }
            break;
        default:
            break;
    }
}

// The tests go in order of rank: an open class hides both buttons even if the item is also vip. An
// item that matches no branch leaves the buttons as the last call set them.
void CYnLiveFormContrl::setRoomInfo(const std::shared_ptr<_YnLiveItem>& item)
{
    if (!item) return;
    if (item->isOpenClass()) {
        m_buttonJoin->hide();
        m_buttonVipcourse->hide();
    } else if (item->isVip()) {
        m_buttonJoin->show();
        m_buttonVipcourse->hide();
    } else if (item->courseType == 'Q' || item->isManaged()) {
        m_buttonJoin->hide();
        m_buttonVipcourse->show();
    }
}

// Both flags must be true to show the three buttons. The speaker and microphone buttons are not
// affected.
void CYnLiveFormContrl::setControlButtonsVisible(bool on, bool isSelf)
{
    const bool visible = isSelf && on;
    m_buttonAccompany->setVisible(visible);
    m_buttonHandup->setVisible(visible);
    m_buttonCamera->setVisible(visible);
}

int CYnLiveFormContrl::volumeLevel(int value)
{
    const int maximum = 100;
    // Integer division makes this 33, so 1 to 32 give level 1, 33 to 99 level 2, and 100 or more
    // level 3. Zero and negative values give 0.
    const int third = maximum / 3;
    if (value <= 0) return 0;
    if (value < third) return 1;
    if (value < maximum) return 2;
    return 3;
}

// Creates nothing, so hiding a slider that was never opened costs no widget.
CYnControlSlider* CYnLiveFormContrl::existingSlider(int kind) const
{
    switch (kind) {
        case 1:
            return m_playerSlider;
        case 4:
            return m_microphoneSlider;
        case 5:
            return m_accompanySlider;
        default:
            return nullptr;
    }
}

CYnControlSlider* CYnLiveFormContrl::volumeSlider(int kind)
{
    // Points at the member itself, so the slider created below is stored there and later calls
    // find it. The bar is the slider's parent and owns it.
    CYnControlSlider** slot = kind == 1   ? &m_playerSlider
                              : kind == 4 ? &m_microphoneSlider
                              : kind == 5 ? &m_accompanySlider
                                          : nullptr;
    if (!slot) return nullptr;
    if (!*slot) {
        *slot = new CYnControlSlider(this);
        (*slot)->slider()->setRange(0, 100);
        // Connected once, at creation, and after the range is set, so setup does not reach the
        // handle. The kind is captured because the three sliders share one handler.
        connect(*slot, &CYnControlSlider::signalValueChange, this,
                [this, kind](int value) { onSliderValue(kind, value); });
    }
    return *slot;
}

void CYnLiveFormContrl::onSliderValue(int kind, int value)
{
    const int device = deviceOfKind(kind);
    // The speaker's look follows the slider before the handle is looked up, so it changes even
    // when the request is dropped.
    if (kind == 1) applyVolumeStyle(1, value);
    IYnLiveHandle* h = handle();
    if (!h) return;
    // Zero switches the device off instead of setting a volume. For kind 4, a value of 40 calls
    // setDeviceVolume(2, 40), and 0 calls setDevice(2, false).
    if (value > 0)
        h->setDeviceVolume(device, value);
    else
        h->setDevice(device, false);
}

void CYnLiveFormContrl::popupSlider(int kind)
{
    QPushButton* button = kind == 1 ? m_buttonPlayer : kind == 4 ? m_buttonMicrophone : m_buttonAccompany;
    CYnControlSlider* slider = volumeSlider(kind);
    if (!slider) return;
    // Centres the slider over the button with its bottom edge on the button's top. With the
    // button's top centre at (410, 700) and a slider 30 wide and 120 high, it opens at (395, 580).
    QPoint p = button->mapToGlobal(QPoint(button->width() / 2, 0));
    p.rx() -= slider->width() / 2;
    p.ry() -= slider->height();
    slider->popupAt(p);
}

// `now` is for a device that was switched off. The timer is for the pointer leaving the button, so
// the slider does not vanish at that instant.
void CYnLiveFormContrl::hideSlider(int kind, bool now)
{
    CYnControlSlider* slider = existingSlider(kind);
    if (!slider) return;
    if (now)
        slider->hide();
    else
        slider->startHideTimer();
}

void CYnLiveFormContrl::refreshSlider(int kind)
{
    const int device = deviceOfKind(kind);
    if (!device) return;
    IYnLiveHandle* h = handle();
    // Without a handle the volume counts as 0, so the slider is still set to 50 but nothing is
    // sent.
    int v = h ? h->getDeviceVolume(device) : 0;
    // A device switched on comes back at a volume one can hear.
    if (v <= 50) {
        if (h) h->setDeviceVolume(device, 50);
        v = 50;
    }
    // Not null here: a nonzero device means kind 1, 4 or 5, and volumeSlider creates a slider for
    // each of these.
    CYnControlSlider* slider = volumeSlider(kind);
    {
        // Showing the value is not a user's change: it must not go back to
        // the handle.
        const QSignalBlocker block(slider);
        slider->setValue(v);
    }
    // The blocked signal would have led to this call through onSliderValue, so it is made by hand.
    applyVolumeStyle(kind, v);
}

void CYnLiveFormContrl::applyVolumeStyle(int kind, int value)
{
    // Only the speaker button changes its look with the volume. A value of 50 is level 2.
    if (kind == 1) m_buttonPlayer->setStyleSheet(stateText(static_cast<unsigned>(volumeLevel(value))));
}

void CYnLiveFormContrl::showVoteList()
{
    if (!m_voteListPopup || !m_voteButton) return;
    QAbstractButton* b = m_voteButton->button();
    const QPoint p = b->mapToGlobal(QPoint(b->width() / 2, 0));
    QWidget* popup = m_voteListPopup->widget();
    // The popup's bottom edge meets the button's top, and its left edge lies 200 pixels left of
    // the button's centre.
    popup->move(p.x() - 200, p.y() - popup->height());
    if (auto* h = dynamic_cast<IYnLiveHandle*>(CYnObjectUi::getHandle(eIdLive)))
        h->requestVoteList();
    else
        YNLOG_WARN(kLogFile) << "no live handle: the vote list was not requested";
    // The window opens whether or not the list could be requested.
    m_voteListPopup->showWindow();
    popup->activateWindow();
}

// Loads the page first and shows the popup later: the show handler runs when the popup reports its
// size, not from this call. The popup is created on first use, and a missing creator is tried
// again at the next hover.
void CYnLiveFormContrl::showDownloadPopup()
{
    if (!m_downloadPopup) {
        m_downloadPopup = makePart<IYnLiveFormContrlDownload>(
            ynControlBarParts().downloadPopup, "the download popup", static_cast<QWidget*>(this), liveForm());
        if (!m_downloadPopup) return;
        m_downloadPopup->setShowHandler([this](int width, int height) {
            const QPoint p = m_buttonDownload->mapToGlobal(QPoint(0, 0));
            QWidget* popup = m_downloadPopup->widget();
            // For a popup of 360 by 186 and a button corner at (900, 700), x is 900 - 180 - 70 =
            // 650 and y is 700 - 186 = 514.
            popup->move(p.x() - width / 2 - 70, p.y() - height);
            m_downloadPopup->showWindow();
            popup->setFocus(Qt::PopupFocusReason);
        });
    }
    // Entering the button again while the popup is open must not reload the page under the user.
    if (m_downloadPopup->widget()->isVisible()) return;
    IYnLiveHandle* h = handle();
    if (!h) return;
    m_downloadPopup->load(h->getCourseIdUrl(), CYnHttpMgr::instance().getToken());
}

// Watches Enter and Leave on the buttons registered in connectButtons. The events are not consumed
// here; they go on to the base class, whose answer is returned.
bool CYnLiveFormContrl::eventFilter(QObject* watched, QEvent* ev)
{
    const QEvent::Type type = ev->type();
    if (type == QEvent::Enter || type == QEvent::Leave) {
        const bool enter = type == QEvent::Enter;
        int kind = 0;
        bool deviceOn = false;
        if (watched == m_buttonPlayer) {
            kind = 1;
            // deviceOn hides the two senses of the check mark: unchecked is on for the speaker and
            // microphone, checked is on for the accompaniment.
            deviceOn = !m_buttonPlayer->isChecked();
        } else if (watched == m_buttonMicrophone) {
            kind = 4;
            deviceOn = !m_buttonMicrophone->isChecked();
        } else if (watched == m_buttonAccompany) {
            kind = 5;
            deviceOn = m_buttonAccompany->isChecked();
        }
        if (kind) {
            auto* button = static_cast<QPushButton*>(watched);
            // Opening needs an enabled button and a running device. Leaving starts the hide timer
            // without those tests, since the device may have been switched off while the slider
            // was open.
            if (enter && button->isEnabled() && deviceOn)
                popupSlider(kind);
            else if (!enter)
                hideSlider(kind, false);
        } else if (watched == m_buttonDownload) {
            if (enter)
                showDownloadPopup();
            else if (m_downloadPopup)
                m_downloadPopup->startHideCheck();
        } else if (m_voteButton && watched == m_voteButton->button()) {
            if (enter)
                showVoteList();
            else if (m_voteListPopup)
                m_voteListPopup->startHideCheck();
        }
    }
    return CYnLiveFormUiItem::eventFilter(watched, ev);
}

void CYnLiveFormContrl::resizeEvent(QResizeEvent* ev)
{
    CYnLiveFormUiItem::resizeEvent(ev);
    // Without an ads label the vote button is placed against the middle of the bar.
    int left = width() / 2;
    if (m_adsLabel) {
        QWidget* ads = m_adsLabel->widget();
        ads->move((width() - ads->width()) / 2, (height() - ads->height()) / 2);
        left = ads->x();
    }
    if (m_voteButton) {
        QAbstractButton* b = m_voteButton->button();
        // In a bar 800 wide, a label of 200 sits at x = 300, and a vote button of 60 goes to 300 -
        // 60 - 10 = 230. Without the label it would be at 330.
        b->move(left - b->width() - 10, (height() - b->height()) / 2);
    }
}

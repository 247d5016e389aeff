/*
 * Runs the settings window from first show to save. showSettingForm finds the window in the form
 * registry or makes it, and showForm loads the settings record from the presenter and copies it
 * into the controls. Closing goes the other way: closeEvent lets readControls write the controls
 * back into m_setting and passes that to saveSettings. Device lists can also arrive on their own
 * through setDeviceList, which ends in the same fillDevices.
 */
#include "YnSettingForm.h"

#include <mycpp/myGlobal.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QWheelEvent>

#include "YnCurrentUser.h"
#include "YnFormRegistry.h"
#include "YnNotify.h"
#include "YnSettingControlComboxDelegate.h"
#include "YnSettingFormUi.h"
#include "YnUiUtils.h"

CYnSettingForm::CYnSettingForm(QWidget* parent)
    : CYNDragWidget(parent, true, false), m_ui(new CYnSettingFormUi)
{
    // The notifier is ready before registerForm makes the window findable, because setDeviceList
    // needs it for calls from other threads.
    m_notify.reset(new CYnNotify);
    m_notify->create();
    m_notify->setEnabled(true);
    m_ui->setupUi(this);
    registerForm(eIdSetting, this);
    // Has to follow setupUi, whose retranslateUi blanks both the window title and labelTitle.
    setWindowTitle(QObject::tr("system setting"));
    setStyleSheet(readTextFile(QStringLiteral(":/resources/styles/formsetting.css")));
    m_ui->labelTitle->setText(windowTitle());
    initForm();
    initConnections();
    resize(632, 487);
}

CYnSettingForm::~CYnSettingForm()
{
    // The entry is removed only while it still points here, so another form registered under the
    // same id stays. m_notify goes before m_ui because its posted callbacks run fillDevices, which
    // reads m_ui.
    if (getForm(eIdSetting) == this) unregisterForm(eIdSetting);
    m_notify->setEnabled(false);
    m_notify.reset();
    delete m_ui;
}

void CYnSettingForm::showSettingForm()
{
    // The cast gives null both for a null entry and for an object of another type. A new window is
    // not lost: its constructor registers it.
    auto* form = dynamic_cast<CYnWindowForm*>(::getForm(eIdSetting));
    if (!form) form = new CYnSettingForm;
    form->showForm();
}

void CYnSettingForm::initForm()
{
    for (QComboBox* box : {m_ui->devicescomboBox, m_ui->playercomboBox, m_ui->cameracomboBox,
                           m_ui->frameratecomboBox, m_ui->claritycomboBox}) {
        box->installEventFilter(this);
        // setItemDelegate takes no ownership, so the window is the delegate's parent and frees it.
        box->setItemDelegate(new CYnSettingControlComboxDelegate(this));
    }
    // The controls hidden here are still filled and read back, so a save carries their loaded
    // values along.
    m_ui->noticecheckBox->hide();
    m_ui->claritylabel->hide();
    m_ui->claritycomboBox->hide();
    for (QLabel* line : {m_ui->generallinelabel, m_ui->playerlinelabel}) {
        line->setFixedHeight(2);
        line->setScaledContents(true);
        line->setPixmap(QPixmap(QStringLiteral(":/resources/images/setting/line.png")));
    }
    m_ui->scrollArea->setFrameShape(QFrame::NoFrame);
    m_ui->scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_ui->scrollArea->setFocusPolicy(Qt::NoFocus);
    m_ui->autoupdatetiplabel->setText(
        QObject::tr("AutoUpdate(Current Version:%1):")
            .arg(QString::fromStdWString(mycpp::myGlobal::getProductVersion())));
}

void CYnSettingForm::initConnections()
{
    QScrollBar* bar = m_ui->scrollArea->verticalScrollBar();
    connect(m_ui->generaltabButton, &QPushButton::clicked, this, [bar] { bar->setValue(0); });
    // setValue is limited to the bar's range. The contents are 844 high, so 400 is reached only
    // while the viewport is at most 444 high; if the bar stopped short of 400, the handler below
    // would check the general tab again.
    connect(m_ui->playertabButton, &QPushButton::clicked, this, [bar] { bar->setValue(kPlayerPageTop); });
    // Dragging or wheeling moves the checked tab too: 399 still checks the general tab, 400 the
    // player tab. setChecked does not emit clicked, so this cannot set the bar moving again.
    connect(bar, &QScrollBar::valueChanged, this, [this](int v) {
        if (v < kPlayerPageTop)
            m_ui->generaltabButton->setChecked(true);
        else
            m_ui->playertabButton->setChecked(true);
    });
    connect(m_ui->closeButton, &QPushButton::clicked, this, [this] { close(); });
}

IYnSettingHandle* CYnSettingForm::handle() const
{
    return dynamic_cast<IYnSettingHandle*>(CYnObjectUi::getHandle());
}

// --- form interface -----------------------------------------------------------------

void CYnSettingForm::showForm()
{
    showWindow();
    activateWindow();
    // The controls are filled once per signed-in account; later shows keep
    // what they showed at the last close.
    const int userId = CYnCurrentUser::instance().userId();
    if (m_filled && userId == m_filledUserId) return;
    IYnSettingHandle* h = handle();
    SharedYnSettingPtr setting = h ? h->loadSettings() : nullptr;
    // Without a presenter or a record nothing is marked as filled, so the next show tries again.
    if (!setting) return;
    m_setting = setting;
    m_filled = true;
    m_filledUserId = userId;
    fillControls();
}

void CYnSettingForm::hideForm()
{
    hide();
}

void CYnSettingForm::closeForm()
{
    close();
}

bool CYnSettingForm::isFormVisible()
{
    return isVisible();
}

void CYnSettingForm::setDeviceList(int kind, const std::vector<_YnSdkDevice>& devices,
                                   const _YnSdkDevice& current)
{
    if (QThread::currentThread() != thread()) {
        // Captured by value, since the caller's vector and device may be gone by the time the
        // callback runs.
        m_notify->postUiCallback([this, kind, devices, current] { fillDevices(kind, devices, current); }, 0);
        return;
    }
    fillDevices(kind, devices, current);
}

// --- record <-> controls --------------------------------------------------------------

void CYnSettingForm::fillControls()
{
    const _YnSetting& s = *m_setting;
    const std::shared_ptr<_YnUserConfig> user = s.userConfig;
    m_ui->autoruncheckBox->setChecked(s.isStartup);
    if (user) {
        m_ui->topmostcheckBox->setChecked(user->isTopmost != 0);
        m_ui->noticecheckBox->setChecked(user->isPrompt != 0);
        m_ui->plawWindowTopCheckBox->setChecked(user->isPlayWindowTopmost != 0);
        m_ui->autohidecheckBox->setChecked(user->isAutoHide != 0);
        (user->isHideTray ? m_ui->hidetotrayradioButton : m_ui->exitradioButton)->setChecked(true);
    }
    (s.isAutoUpdate ? m_ui->autodownloadradioButton : m_ui->remindonlyradioButton)->setChecked(true);

    const std::shared_ptr<_YnSdkConfig> sdk = s.sdkConfig;
    if (!sdk) return;
    fillDevices(0, sdk->micList, sdk->mic);
    fillDevices(1, sdk->playerList, sdk->player);
    fillDevices(2, sdk->cameraList, sdk->camera);

    m_ui->frameratecomboBox->clear();
    // The rate itself is the item data that readControls takes back. A screenFps of 12 selects
    // index 1; a value outside the list leaves the first item, 10, current.
    for (int v : {10, 12, 15}) {
        m_ui->frameratecomboBox->addItem(QString::asprintf("%d ", v) + QObject::tr("frame"), v);
        if (v == sdk->screenFps)
            m_ui->frameratecomboBox->setCurrentIndex(m_ui->frameratecomboBox->count() - 1);
    }
    m_ui->claritycomboBox->clear();
    m_ui->claritycomboBox->addItem(QObject::tr("high definition"), true);
    m_ui->claritycomboBox->addItem(QObject::tr("easy and smooth"), false);
    m_ui->claritycomboBox->setCurrentIndex(sdk->isScreenHd ? 0 : 1);
}

// Maps a device kind to its box: 0 microphone, 1 player, 2 camera. Another kind gives null.
QComboBox* CYnSettingForm::deviceBox(int kind) const
{
    switch (kind) {
        case 0:
            return m_ui->devicescomboBox;
        case 1:
            return m_ui->playercomboBox;
        case 2:
            return m_ui->cameracomboBox;
        default:
            return nullptr;
    }
}

void CYnSettingForm::fillDevices(int kind, const std::vector<_YnSdkDevice>& devices,
                                 const _YnSdkDevice& current)
{
    QComboBox* box = deviceBox(kind);
    // Past this test kind is 0, 1 or 2, so it is a valid index into kNone.
    if (!box) return;
    box->clear();
    if (devices.empty()) {
        static const char* const kNone[] = {"no mic devices", "no player devices", "no camera devices"};
        box->addItem(QObject::tr(kNone[kind]), QString());
        return;
    }
    for (const _YnSdkDevice& device : devices) {
        // Names are in the local 8-bit encoding and ids in UTF-8; readControls converts back the
        // same way.
        box->addItem(QString::fromLocal8Bit(device.name.c_str(), int(device.name.size())),
                     QString::fromUtf8(device.id.c_str(), int(device.id.size())));
        // Matched by id, so devices that share a name stay apart. Without a match the first item
        // stays current.
        if (device.id == current.id) box->setCurrentIndex(box->count() - 1);
    }
}

void CYnSettingForm::readControls()
{
    // Needs a loaded m_setting; closeEvent checks that. userConfig and sdkConfig are shared
    // pointers, so the writes land in the record's own objects.
    _YnSetting& s = *m_setting;
    s.isAutoUpdate = m_ui->autodownloadradioButton->isChecked();
    s.isStartup = m_ui->autoruncheckBox->isChecked();
    if (const std::shared_ptr<_YnUserConfig> user = s.userConfig) {
        user->isHideTray = m_ui->hidetotrayradioButton->isChecked() ? 1 : 0;
        user->isTopmost = m_ui->topmostcheckBox->isChecked() ? 1 : 0;
        user->isPlayWindowTopmost = m_ui->plawWindowTopCheckBox->isChecked() ? 1 : 0;
        user->isPrompt = m_ui->noticecheckBox->isChecked() ? 1 : 0;
        user->isAutoHide = m_ui->autohidecheckBox->isChecked() ? 1 : 0;
    }
    const std::shared_ptr<_YnSdkConfig> sdk = s.sdkConfig;
    if (!sdk) return;
    // Same order as the kinds in deviceBox.
    _YnSdkDevice* devices[] = {&sdk->mic, &sdk->player, &sdk->camera};
    for (int kind = 0; kind < 3; ++kind) {
        QComboBox* box = deviceBox(kind);
        const QString id = box->currentData().toString();
        if (id.isEmpty()) continue;  // the no-devices item leaves the choice alone
        devices[kind]->id = id.toUtf8().toStdString();
        devices[kind]->name = box->currentText().toLocal8Bit().toStdString();
    }
    // Index -1 means an unfilled box, whose empty data would turn into 0 here and false below.
    if (m_ui->frameratecomboBox->currentIndex() >= 0)
        sdk->screenFps = m_ui->frameratecomboBox->currentData().toInt();
    if (m_ui->claritycomboBox->currentIndex() >= 0)
        sdk->isScreenHd = m_ui->claritycomboBox->currentData().toBool();
}

// --- events ----------------------------------------------------------------------------

bool CYnSettingForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && qobject_cast<QComboBox*>(watched)) {
        // The wheel scrolls the page, never a selection.
        QCoreApplication::sendEvent(m_ui->scrollArea->verticalScrollBar(), event);
        return true;
    }
    return CYNDragWidget::eventFilter(watched, event);
}

void CYnSettingForm::closeEvent(QCloseEvent* event)
{
    // m_setting is null until a load has succeeded, so controls that were never filled are not
    // saved. closeForm and the close button both arrive here through close(); hideForm does not
    // and saves nothing.
    if (m_setting) {
        readControls();
        if (IYnSettingHandle* h = handle()) h->saveSettings(m_setting);
    }
    CYNDragWidget::closeEvent(event);
}

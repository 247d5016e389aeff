// The room's devices: microphone, speaker, camera and accompaniment, the
// sound switch, the switch to a device chosen in the settings, volumes and
// the device reports. Everything here runs on the UI thread except
// onDeviceOperation (the SDK's device reports).
#include <YnLog.h>
#include <mycpp/myString.h>

#include "YnLiveSdkImpl.h"
#include "YnSdkMgr.h"

namespace {

const char* const kLogFile = "live\\YnLiveSdkImpl";

// The values also index kChoose and kSwitch, so the rows of both tables must keep this order.
enum { eKindMic = 0, eKindPlayer = 1, eKindCamera = 2 };

// The log texts of each kind: the list could not be read, it is empty, the
// device did not open, it opened.
struct KindTexts
{
    const char* listError;
    const char* empty;
    const char* openError;
    const char* opened;
};

// For chooseDevice, when a device is about to open.
const KindTexts kChoose[] = {
    {"获取mic出错.", "没有mic.", "打开mic出错", "openMic 成功"},
    {"获取player出错.", "没有player.", "打开player出错", "openPlayer 成功"},
    {"获取camera出错.", "没有camera.", "打开camera出错", "openCamera 成功"},
};
// For openTestDevice, when the settings pick a device; only the camera's texts differ from the
// table above.
const KindTexts kSwitch[] = {
    {"获取mic出错.", "没有mic.", "打开mic出错", "openMic 成功"},
    {"获取player出错.", "没有player.", "打开player出错", "openPlayer 成功"},
    {"获取CameraList出错.", "没有Camera.", "打开Camera出错", "openCamera 成功"},
};

}  // namespace

// Reads the list of a kind. false when the list cannot be read at all (no
// device manager outside a room); an empty list is a list.
static bool readList(CYnSdkImpl& sdk, int kind, std::vector<_YnSdkDevice>* list)
{
    const bool audio = kind != eKindCamera;
    // Microphone and speaker share the audio device manager, the camera has the video one. On
    // false the caller's list is left as it was.
    if (audio ? !sdk.m_pAudioDeviceMgr.load() : !sdk.m_pVideoDeviceMgr.load()) return false;
    list->clear();
    if (kind == eKindMic)
        sdk.getMicList(*list);
    else if (kind == eKindPlayer)
        sdk.getPlayerList(*list);
    else
        sdk.getCameraList(*list);
    return true;
}

// Saves id and name as the configured device of its kind, which is where chooseDevice looks first.
static void storeChoice(CYnCfg& cfg, int kind, const _YnSdkDevice& device)
{
    if (kind == eKindMic)
        cfg.setMic(device.id, device.name);
    else if (kind == eKindPlayer)
        cfg.setPlayer(device.id, device.name);
    else
        cfg.setCamera(device.id, device.name);
}

// Finds the id to open. The saved device wins while the configuration still lists it; otherwise
// the first device of the SDK's list is taken and saved in its place. With B saved but only A and
// C present, the result is A, and A is the saved choice from then on. On false, id is not written.
bool CYnLiveSdkImpl::chooseDevice(int kind, std::string* id)
{
    const _YnSdkDevice chosen = kind == eKindMic      ? m_cfg.getMic()
                                : kind == eKindPlayer ? m_cfg.getPlayer()
                                                      : m_cfg.getCamera();
    if (!chosen.id.empty() && m_cfg.hasDevice(kind, chosen.id)) {
        *id = chosen.id;
        return true;
    }
    std::vector<_YnSdkDevice> list;
    if (!readList(av(), kind, &list)) {
        YNLOG_ERROR(kLogFile) << kChoose[kind].listError;
        return false;
    }
    if (list.empty()) {
        YNLOG_ERROR(kLogFile) << kChoose[kind].empty;
        return false;
    }
    storeChoice(m_cfg, kind, list.front());
    *id = list.front().id;
    return true;
}

// ---------------------------------------------------------------------------
// Microphone

bool CYnLiveSdkImpl::openMic()
{
    // With the sound switched off nothing opens: the wish is noted for setAudioEnabled(true), and
    // the returned true means accepted, not open. closeMic and the speaker's pair work the same
    // way.
    if (!m_devicesEnabled.load()) {
        m_micReopen.store(true);
        return true;
    }
    if (m_micOpen.load()) return true;
    std::string id;
    if (!chooseDevice(eKindMic, &id)) return false;
    if (m_onStage.load()) {
        if (!m_stageRightsHeld) {
            // The stage's rights are on their way (the live manager puts the
            // user on stage and opens the microphone at once): the SDK would
            // refuse the microphone until they have come.
            m_micAwaitsStage = true;
            // The id chosen now is the one openAwaitedMic will open. m_micOpen stays false until
            // then, although the call returns true.
            m_micAwaitsId = id;
            YNLOG_NOTICE(kLogFile) << "openMic: waiting for the stage's rights";
            return true;
        }
        if (!av().openMic(id)) {
            YNLOG_ERROR(kLogFile) << "打开mic出错";
            return false;
        }
        m_micOpen.store(true);
        YNLOG_NOTICE(kLogFile) << "openMic 成功";
        return true;
    }
    // Off stage the microphone needs the speaker's rights first.
    return requestAuthority(Authority{eAuthMic, id, m_micSerial});
}

// Second half of openMic off stage. The serial is compared with the current one to tell whether
// the request still stands: if openMic asked with serial 4 and closeMic has since raised it to 5,
// the answer to 4 must not open the microphone.
void CYnLiveSdkImpl::onMicRights(int result, const std::string& micId, uint64_t serial)
{
    if (result != 0) {
        YNLOG_ERROR(kLogFile) << "切换DC失败.";
        return;
    }
    // Set before the check for a late answer, because the rights are held even if the microphone
    // stays closed; openTestMic relies on this flag.
    m_rightsGranted.store(true);
    YNLOG_NOTICE(kLogFile) << "切换DC成功.";
    if (serial != m_micSerial || !m_devicesEnabled.load() || m_closing.load()) {
        // Closed while the rights were on their way: they go back.
        if (!m_onStage.load()) requestAuthority(Authority{eAuthMicDrop, std::string(), 0});
        return;
    }
    // The user may have gone on stage in the meantime, where openMic opens the device without this
    // request.
    if (m_micOpen.load()) return;
    if (av().openMic(micId)) {
        m_micOpen.store(true);
        YNLOG_NOTICE(kLogFile) << "openMic 成功";
    } else {
        YNLOG_ERROR(kLogFile) << "打开mic出错";
    }
}

// Completes an openMic that was waiting for the stage's rights; does nothing when none is waiting.
void CYnLiveSdkImpl::openAwaitedMic()
{
    if (!m_micAwaitsStage) return;
    // Cleared before the checks, so a wish is used up once, even when it can no longer be met. The
    // stage, the sound switch or the room may have changed during the wait, hence the fresh look
    // at each of them.
    m_micAwaitsStage = false;
    if (!m_onStage.load() || !m_devicesEnabled.load() || m_closing.load() || m_micOpen.load()) return;
    if (!av().openMic(m_micAwaitsId)) {
        YNLOG_ERROR(kLogFile) << "打开mic出错";
        return;
    }
    m_micOpen.store(true);
    YNLOG_NOTICE(kLogFile) << "openMic 成功";
}

void CYnLiveSdkImpl::closeMic()
{
    if (!m_devicesEnabled.load()) {
        m_micReopen.store(false);
        return;
    }
    ++m_micSerial;  // a microphone waiting for its rights stays closed
    m_micAwaitsStage = false;
    // No device is closed here, so the state is reported directly; 1 means not open, as in
    // onDeviceOperation.
    if (!m_micOpen.load()) {
        report(eLiveEventMicOpened, 1);
        return;
    }
    m_micOpen.store(false);
    av().closeMic();
    YNLOG_NOTICE(kLogFile) << "closeMic 成功";
    // Off stage the speaker's rights were taken for the microphone alone and go back with it. On
    // stage they belong to the stage and stay.
    if (!m_onStage.load()) requestAuthority(Authority{eAuthMicDrop, std::string(), 0});
}

void CYnLiveSdkImpl::onMicRightsDropped(int result)
{
    if (result == 0)
        YNLOG_NOTICE(kLogFile) << "切换OC成功.";
    else if (roomGone(result))
        YNLOG_NOTICE(kLogFile) << "切换OC失败. the room is already left (" << result << ")";
    else
        YNLOG_ERROR(kLogFile) << "切换OC失败. (" << result << ")";
    // Cleared whatever the result, so off stage openTestMic refuses until rights are granted
    // again.
    m_rightsGranted.store(false);
}

// ---------------------------------------------------------------------------
// Speaker, accompaniment, camera

bool CYnLiveSdkImpl::openPlayer()
{
    if (!m_devicesEnabled.load()) {
        m_playerReopen.store(true);
        return true;
    }
    if (m_playerOpen.load()) return true;
    std::string id;
    if (!chooseDevice(eKindPlayer, &id)) return false;
    if (!av().openPlayer(id)) {
        YNLOG_ERROR(kLogFile) << "打开player出错";
        return false;
    }
    m_playerOpen.store(true);
    YNLOG_NOTICE(kLogFile) << "openPlayer 成功";
    return true;
}

void CYnLiveSdkImpl::closePlayer()
{
    if (!m_devicesEnabled.load()) {
        m_playerReopen.store(false);
        return;
    }
    // Already closed: the state is reported here, as closeMic does.
    if (!m_playerOpen.load()) {
        report(eLiveEventPlayerOpened, 1);
        return;
    }
    m_playerOpen.store(false);
    av().closePlayer();
    YNLOG_NOTICE(kLogFile) << "closePlayer 成功";
}

// Converts both texts to UTF-8 for the overload below, which does the work.
bool CYnLiveSdkImpl::startAccompany(const std::wstring& a, const std::wstring& b)
{
    return startAccompany(mycpp::myString::WideToUTF8(a), mycpp::myString::WideToUTF8(b));
}

bool CYnLiveSdkImpl::startAccompany(const std::string& a, const std::string& b)
{
    // Accompaniment and camera depend on the stage but not on the sound switch: neither looks at
    // m_devicesEnabled, and setAudioEnabled leaves both alone.
    if (!m_onStage.load()) {
        YNLOG_ERROR(kLogFile) << "没有上台.";
        return false;
    }
    if (m_accompanyOn.load()) return true;
    if (!av().startAccompany(a, b)) {
        YNLOG_ERROR(kLogFile) << "打开Accompany出错";
        return false;
    }
    m_accompanyOn.store(true);
    YNLOG_NOTICE(kLogFile) << "startAccompany 成功";
    return true;
}

void CYnLiveSdkImpl::stopAccompany()
{
    if (!m_accompanyOn.load()) {
        report(eLiveEventAccompanyClosed, 1);
        return;
    }
    m_accompanyOn.store(false);
    av().stopAccompany();
    YNLOG_NOTICE(kLogFile) << "stopAccompany 成功";
}

bool CYnLiveSdkImpl::openCamera()
{
    // Tested before m_cameraOpen, so off stage the answer is false even while that flag is still
    // set.
    if (!m_onStage.load()) {
        YNLOG_ERROR(kLogFile) << "没有上台.";
        return false;
    }
    if (m_cameraOpen.load()) return true;
    std::string id;
    if (!chooseDevice(eKindCamera, &id)) return false;
    if (!av().openCamera(id)) {
        YNLOG_ERROR(kLogFile) << "打开camera出错";
        return false;
    }
    m_cameraOpen.store(true);
    YNLOG_NOTICE(kLogFile) << "openCamera 成功";
    return true;
}

void CYnLiveSdkImpl::closeCamera()
{
    if (!m_cameraOpen.load()) {
        report(eLiveEventCameraClosed, 1);
        return;
    }
    m_cameraOpen.store(false);
    av().closeCamera();
    YNLOG_NOTICE(kLogFile) << "closeCamera 成功";
}

// ---------------------------------------------------------------------------
// The sound switch and the settings' device switch

void CYnLiveSdkImpl::setAudioEnabled(bool on)
{
    if (on) {
        // Must come first: with the flag still off, openPlayer and openMic would only note the
        // wish again and open nothing.
        m_devicesEnabled.store(true);
        if (m_playerReopen.load()) openPlayer();
        if (m_micReopen.load()) openMic();
        return;
    }
    // Both states are taken before the closing calls, which reset the flags read here. A
    // microphone still waiting for the stage's rights counts as open, so it is not forgotten. With
    // the speaker open and the microphone closed, switching back on opens just the speaker.
    m_playerReopen.store(m_playerOpen.load());
    m_micReopen.store(m_micOpen.load() || m_micAwaitsStage);
    closePlayer();
    closeMic();
    // Must come last: with the flag off, closePlayer and closeMic would clear the notes just made
    // and leave the devices running.
    m_devicesEnabled.store(false);
}

// Saves the device chosen in the settings and, if one of that kind is open, moves over to it at
// once. The kind must be one of the three enum values, since it indexes the text table unchecked.
bool CYnLiveSdkImpl::openTestDevice(int kind, const std::string& id)
{
    const KindTexts& texts = kSwitch[kind];
    CYnSdkImpl& sdk = av();
    std::vector<_YnSdkDevice> list;
    if (!readList(sdk, kind, &list)) {
        YNLOG_ERROR(kLogFile) << texts.listError;
        return false;
    }
    if (list.empty()) {
        YNLOG_ERROR(kLogFile) << texts.empty;
        return false;
    }
    // The settings pass just an id; the list supplies the name that is saved with it.
    for (const auto& device : list) {
        if (device.id != id) continue;
        storeChoice(m_cfg, kind, device);
        break;
    }
    // A reference, so that a failed switch below clears the flag of the right kind.
    std::atomic<bool>& open = kind == eKindMic      ? m_micOpen
                              : kind == eKindPlayer ? m_playerOpen
                                                    : m_cameraOpen;
    // A closed device only keeps the choice: it opens on it next time.
    if (!open.load()) return true;
    const std::string current = kind == eKindMic      ? sdk.getMicId()
                                : kind == eKindPlayer ? sdk.getPlayerId()
                                                      : sdk.getCameraId();
    // Already running on the chosen device: closing and reopening it would only interrupt it.
    if (current == id) return true;
    // The open device gives way to the chosen one.
    bool opened;
    // Goes straight to the SDK instead of through closeMic and its siblings: those would clear the
    // open flag, and off stage closeMic would also give back the rights the new microphone needs.
    if (kind == eKindMic) {
        sdk.closeMic();
        opened = sdk.openMic(id);
    } else if (kind == eKindPlayer) {
        sdk.closePlayer();
        opened = sdk.openPlayer(id);
    } else {
        sdk.closeCamera();
        opened = sdk.openCamera(id);
    }
    if (!opened) {
        YNLOG_ERROR(kLogFile) << texts.openError;
        // The former device is already closed and is not reopened, so the flag has to say that
        // nothing is open.
        open.store(false);
        return false;
    }
    YNLOG_NOTICE(kLogFile) << texts.opened;
    return true;
}

bool CYnLiveSdkImpl::openTestMic(const std::string& id)
{
    // Either source of rights will do: the stage, or the grant requested by openMic off stage.
    // Without them the call ends before the choice is saved.
    if (!m_onStage.load() && !m_rightsGranted.load()) return false;
    return openTestDevice(eKindMic, id);
}

bool CYnLiveSdkImpl::openTestPlayer(const std::string& id)
{
    return openTestDevice(eKindPlayer, id);
}

bool CYnLiveSdkImpl::openTestCamera(const std::string& id)
{
    if (!m_onStage.load()) return false;
    return openTestDevice(eKindCamera, id);
}

// ---------------------------------------------------------------------------
// Volumes and device reports

int CYnLiveSdkImpl::getVolume(int code)
{
    CYnSdkImpl& sdk = av();
    // The event codes double as device selectors here and in setVolume. Accompaniment has no
    // device of its own to look up, so its volume comes from the SDK object.
    if (code == eLiveEventAccompanyClosed) return static_cast<int>(sdk.getAccompanyVolume());
    if (code != eLiveEventMicOpened && code != eLiveEventPlayerOpened) return 0;
    tencent::av::AVAudioDeviceMgr* devices = sdk.m_pAudioDeviceMgr.load();
    if (!devices) return 0;
    const std::string id = code == eLiveEventMicOpened ? sdk.getMicId() : sdk.getPlayerId();
    if (id.empty()) return 0;
    tencent::av::AVAudioDevice* device = devices->GetDevice(id);
    // 0 stands for silence as well as for a missing device, manager or id; callers cannot tell
    // them apart.
    return device ? static_cast<int>(device->GetVolume()) : 0;
}

void CYnLiveSdkImpl::setVolume(int volume, int code)
{
    // The volume is cast to unsigned below, where -1 would turn into 4294967295.
    if (volume < 0) return;
    CYnSdkImpl& sdk = av();
    if (code == eLiveEventAccompanyClosed) {
        sdk.setAccompanyVolume(static_cast<uint32_t>(volume));
        return;
    }
    if (code != eLiveEventMicOpened && code != eLiveEventPlayerOpened) return;
    tencent::av::AVAudioDeviceMgr* devices = sdk.m_pAudioDeviceMgr.load();
    if (!devices) return;
    const std::string id = code == eLiveEventMicOpened ? sdk.getMicId() : sdk.getPlayerId();
    if (id.empty()) return;
    if (tencent::av::AVAudioDevice* device = devices->GetDevice(id))
        device->SetVolume(static_cast<uint32_t>(volume));
}

void CYnLiveSdkImpl::detectDevices()
{
    CYnSdkImpl& sdk = av();
    // The configuration's lists are read again from the room; outside one
    // the SDK manager would enter a room of its own for them.
    if (sdk.hasRoom()) m_sdk.initDevice();
    std::vector<_YnSdkDevice> mics, players, cameras;
    sdk.getMicList(mics);
    sdk.getPlayerList(players);
    sdk.getCameraList(cameras);
    // In these reports 1 means that the kind is missing and 0 that at least one device is there.
    const int noMic = mics.empty() ? 1 : 0;
    const int noPlayer = players.empty() ? 1 : 0;
    const int noCamera = cameras.empty() ? 1 : 0;
    report(eLiveEventNoMicDevice, noMic);
    report(eLiveEventNoPlayerDevice, noPlayer);
    report(eLiveEventNoCameraDevice, noCamera);
    report(eLiveEventDeviceListEmpty12, noMic);
    // Microphone and camera are reported closed only when none exists, since a listed device need
    // not be open. With two microphones and no camera, eLiveEventMicOpened is not sent, while
    // eLiveEventCameraClosed goes out with 1.
    if (noMic) report(eLiveEventMicOpened, 1);
    report(eLiveEventPlayerOpened, noPlayer);
    report(eLiveEventCameraListEmpty, noCamera);
    if (noCamera) report(eLiveEventCameraClosed, 1);
}

// Translates the SDK's device report into the room's event codes. It may run off the UI thread and
// reads none of the device flags itself.
void CYnLiveSdkImpl::onDeviceOperation(int result, const _YnSdkDeviceOperation& operation)
{
    // A failed operation is only logged; no event goes out for it.
    if (result != 0) {
        YNLOG_ERROR(kLogFile) << "_notifyDevice Error";
        return;
    }
    int code;
    switch (operation.device) {
        case eSdkDeviceMic:
            code = eLiveEventMicOpened;
            break;
        case eSdkDevicePlayer:
            code = eLiveEventPlayerOpened;
            break;
        case eSdkDeviceAccompany:
            code = eLiveEventAccompanyClosed;
            break;
        case eSdkDeviceCamera:
            code = eLiveEventCameraClosed;
            break;
        case eSdkDeviceRemoteVideo:
            code = eLiveEventCameraState;
            break;
        case eSdkDeviceLocalScreen:
            code = eLiveEventScreenDevice;
            break;
        case eSdkDeviceRemoteScreen:
            code = eLiveEventScreenState;
            break;
        default:
            return;
    }
    // The value is inverted: operation 1 is reported as 0 and any other as 1. That holds for the
    // codes named after closing too, so eLiveEventCameraClosed with 0 means the camera is on.
    report(code, operation.operation == 1 ? 0 : 1);
}

void CYnLiveSdkImpl::onDeviceDetect(int kind, bool present, bool inUse)
{
    // detectDevices refreshes the configuration's lists first.
    detectDevices();
    auto record = std::make_shared<_YnLiveSdkDeviceDetect>();
    // The same type is used for arrival and removal; the record's present field tells which it
    // was.
    record->type = eLiveEventDeviceRemoved;
    // Any kind other than 0 and 1 is taken as a camera, and its code here is
    // eLiveEventCameraOpened, not the eLiveEventCameraClosed of the state reports.
    record->device = kind == 0   ? eLiveEventMicOpened
                     : kind == 1 ? eLiveEventPlayerOpened
                                 : eLiveEventCameraOpened;
    record->present = present ? 1 : 0;
    record->inUse = inUse;
    notify(record);
}

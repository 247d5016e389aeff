// The device side of the AV SDK wrapper: microphone, speaker, accompaniment,
// camera and screen capture, the device lists, and the SDK's device reports.
#include <YnLog.h>

#include "YnSdkImpl.h"

using namespace tencent::av;

namespace {

// The same tag as in YnSdkImpl.cpp, so both halves of the class log under one name.
const char* const kLogFile = "sdk\\YnSdkImpl";

// Maps the SDK's type string to the eSdkDevice value that listeners get; an unknown type gives -1
// and is still reported.
int audioKind(const std::string& type)
{
    if (type == DEVICE_TYPE_MIC) return eSdkDeviceMic;
    if (type == DEVICE_TYPE_PLAYER) return eSdkDevicePlayer;
    if (type == DEVICE_ACCOMPANY) return eSdkDeviceAccompany;
    return -1;
}

// The video counterpart of audioKind. Two SDK types, DEVICE_TYPE_VIDEO and DEVICE_TYPE_CAMERA,
// both count as the camera.
int videoKind(const std::string& type)
{
    if (type == DEVICE_LOCAL_SCREEN) return eSdkDeviceLocalScreen;
    if (type == DEVICE_REMOTE_SCREEN) return eSdkDeviceRemoteScreen;
    if (type == DEVICE_TYPE_VIDEO || type == DEVICE_TYPE_CAMERA) return eSdkDeviceCamera;
    if (type == DEVICE_REMOTE_VIDEO) return eSdkDeviceRemoteVideo;
    return -1;
}

// Operation codes other than open and close are passed on as they came.
int operationOf(int code)
{
    return code == DEVICE_OPERATION_OPEN ? 1 : code == DEVICE_OPERATION_CLOSE ? 2 : code;
}

}  // namespace

// Remembers the id before any check, so getMicId and closeMic work with the last id asked for even
// when opening failed. An empty id just clears the remembered one and returns false.
bool CYnSdkImpl::openMic(const std::string& id)
{
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        m_micId = id;
    }
    if (id.empty()) return false;
    // Loaded once into a local, because resetRoom may store null from another thread between the
    // check and the use. The manager is null until OnEnterRoomComplete has stored it, so opening a
    // device outside a room returns false.
    AVAudioDeviceMgr* mgr = m_pAudioDeviceMgr.load();
    if (!mgr) return false;
    const int result = mgr->EnableDevice(id, true);
    YN_AV_RESULT(result, "CYnSdkImpl::openMic");
    return result == AV_OK;
}

// Works as openMic does, with the speaker's id kept separately in m_playerId.
bool CYnSdkImpl::openPlayer(const std::string& id)
{
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        m_playerId = id;
    }
    if (id.empty()) return false;
    AVAudioDeviceMgr* mgr = m_pAudioDeviceMgr.load();
    if (!mgr) return false;
    const int result = mgr->EnableDevice(id, true);
    YN_AV_RESULT(result, "CYnSdkImpl::openPlayer");
    return result == AV_OK;
}

// Closes the device last passed to openMic. The id is kept afterwards; resetRoom is what clears it
// when the room goes.
void CYnSdkImpl::closeMic()
{
    // The getter returns a copy and releases m_stateLock, so the lock is not held during the SDK
    // call.
    const std::string id = getMicId();
    AVAudioDeviceMgr* mgr = m_pAudioDeviceMgr.load();
    if (id.empty() || !mgr) return;
    YN_AV_RESULT(mgr->EnableDevice(id, false), "CYnSdkImpl::closeMic");
}

void CYnSdkImpl::closePlayer()
{
    const std::string id = getPlayerId();
    AVAudioDeviceMgr* mgr = m_pAudioDeviceMgr.load();
    if (id.empty() || !mgr) return;
    YN_AV_RESULT(mgr->EnableDevice(id, false), "CYnSdkImpl::closePlayer");
}

// Appends to `out` without clearing it first, so a caller that reuses a vector must empty it.
// Returns false, with `out` untouched, when there is no manager or no device of the type.
bool CYnSdkImpl::listDevices(bool audio, const char* type, std::vector<_YnSdkDevice>& out)
{
    // The casts give both branches of the conditional the common base type it needs.
    AVDeviceMgr* mgr = audio ? static_cast<AVDeviceMgr*>(m_pAudioDeviceMgr.load())
                             : static_cast<AVDeviceMgr*>(m_pVideoDeviceMgr.load());
    if (!mgr) return false;
    AVDevice** devices = nullptr;
    const int count = mgr->GetDeviceByType(type, &devices);
    if (count <= 0 || !devices) {
        // The array is freed here too, since it may be allocated even when the count is 0;
        // delete[] on null does nothing.
        delete[] devices;
        return false;
    }
    for (int i = 0; i < count; ++i) {
        // Null entries are skipped, so a true result can come with fewer devices than the SDK
        // counted.
        if (!devices[i]) continue;
        out.push_back(_YnSdkDevice{devices[i]->GetId(), devices[i]->GetInfo().name});
    }
    // Frees just the array of pointers; the device objects are not deleted here.
    delete[] devices;
    return true;
}

bool CYnSdkImpl::getMicList(std::vector<_YnSdkDevice>& out)
{
    return listDevices(true, DEVICE_TYPE_MIC, out);
}

bool CYnSdkImpl::getPlayerList(std::vector<_YnSdkDevice>& out)
{
    return listDevices(true, DEVICE_TYPE_PLAYER, out);
}

bool CYnSdkImpl::getCameraList(std::vector<_YnSdkDevice>& out)
{
    return listDevices(false, DEVICE_TYPE_CAMERA, out);
}

// Gives the accompaniment device its source first and enables it afterwards, so that it does not
// start without one. False means no manager, no device or a refused enable.
bool CYnSdkImpl::startAccompany(const std::string& a, const std::string& b)
{
    AVAudioDeviceMgr* mgr = m_pAudioDeviceMgr.load();
    if (!mgr) return false;
    AVAudioDevice* device = mgr->GetDevice(DEVICE_ACCOMPANY);
    if (!device) return false;
    // The two strings go to SetSource in reverse order: b first, then a.
    device->SetSource(b, a, 1);
    const int result = mgr->EnableDevice(DEVICE_ACCOMPANY, true);
    YN_AV_RESULT(result, "CYnSdkImpl::startAccompany");
    return result == AV_OK;
}

void CYnSdkImpl::stopAccompany()
{
    AVAudioDeviceMgr* mgr = m_pAudioDeviceMgr.load();
    if (!mgr || !mgr->GetDevice(DEVICE_ACCOMPANY)) return;
    YN_AV_RESULT(mgr->EnableDevice(DEVICE_ACCOMPANY, false), "CYnSdkImpl::stopAccompany");
}

void CYnSdkImpl::setAccompanyVolume(uint32_t volume)
{
    AVAudioDeviceMgr* mgr = m_pAudioDeviceMgr.load();
    if (!mgr) return;
    if (AVAudioDevice* device = mgr->GetDevice(DEVICE_ACCOMPANY)) device->SetVolume(volume);
}

// Returns 0 also when there is no manager or device, so 0 alone does not prove that the volume is
// turned down.
uint32_t CYnSdkImpl::getAccompanyVolume()
{
    AVAudioDeviceMgr* mgr = m_pAudioDeviceMgr.load();
    if (!mgr) return 0;
    AVAudioDevice* device = mgr->GetDevice(DEVICE_ACCOMPANY);
    return device ? device->GetVolume() : 0;
}

// Remembers the id, then sets the preview up before enabling the device, so the first frame
// already has its format and its receiver. Unlike openMic it has no check for an empty id; the
// device lookup decides.
bool CYnSdkImpl::openCamera(const std::string& id)
{
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        m_cameraId = id;
    }
    AVVideoDeviceMgr* mgr = m_pVideoDeviceMgr.load();
    if (!mgr) return false;
    AVVideoDevice* device = mgr->GetDevice(id);
    if (!device) {
        YNLOG_ERROR(kLogFile) << "不存在此Camera:" << id;
        return false;
    }
    device->SetPreviewParam(m_localCameraParam.text, m_localCameraParam.width, m_localCameraParam.height,
                            m_localCameraParam.colorFormat);
    // Passes this object as the callback's data; onLocalFrame casts it back and relays the frame
    // to the receiver set by setLocalVideoCallback. The screen capture uses the same callback, so
    // both sources reach one receiver.
    device->SetPreviewCallback(&CYnSdkImpl::onLocalFrame, this);
    const int result = mgr->EnableDevice(id, true);
    YN_AV_RESULT(result, "CYnSdkImpl::openCamera");
    // A camera that is already running counts as opened, whereas openMic and openPlayer accept
    // AV_OK alone.
    return result == AV_OK || result == AV_ERR_ALREADY_IN_STATE;
}

void CYnSdkImpl::closeCamera()
{
    const std::string id = getCameraId();
    AVVideoDeviceMgr* mgr = m_pVideoDeviceMgr.load();
    if (id.empty() || !mgr) return;
    YN_AV_RESULT(mgr->EnableDevice(id, false), "CYnSdkImpl::closeCamera");
}

// Follows the steps of openCamera, but for the fixed local screen device, so there is no id to
// remember.
bool CYnSdkImpl::openScreenShareSend(int left, int top, int right, int bottom, int fps)
{
    AVVideoDeviceMgr* mgr = m_pVideoDeviceMgr.load();
    if (!mgr) return false;
    AVVideoDevice* device = mgr->GetDevice(DEVICE_LOCAL_SCREEN);
    if (!device) return false;
    device->SetPreviewParam(m_localScreenParam.text, m_localScreenParam.width, m_localScreenParam.height,
                            m_localScreenParam.colorFormat);
    device->SetPreviewCallback(&CYnSdkImpl::onLocalFrame, this);
    // The region and frame rate are set before the device is enabled, so capture starts with them.
    device->SetScreenCapture(left, top, right, bottom, fps);
    const int result = mgr->EnableDevice(DEVICE_LOCAL_SCREEN, true);
    YN_AV_RESULT(result, "CYnSdkImpl::openScreenShareSend");
    return result == AV_OK || result == AV_ERR_ALREADY_IN_STATE;
}

// Leaves the arguments as they are when there is no manager or device, so the caller must
// initialise them.
void CYnSdkImpl::getScreenShareSize(int& left, int& top, int& right, int& bottom, int& fps)
{
    AVVideoDeviceMgr* mgr = m_pVideoDeviceMgr.load();
    if (!mgr) return;
    if (AVVideoDevice* device = mgr->GetDevice(DEVICE_LOCAL_SCREEN))
        device->GetScreenCapture(left, top, right, bottom, fps);
}

// Changes just the region, on the existing device and without enabling it again; the frame rate
// from openScreenShareSend is not passed.
bool CYnSdkImpl::changeScreenShareSize(int left, int top, int right, int bottom)
{
    AVVideoDeviceMgr* mgr = m_pVideoDeviceMgr.load();
    if (!mgr) return false;
    AVVideoDevice* device = mgr->GetDevice(DEVICE_LOCAL_SCREEN);
    if (!device) return false;
    // The device adjusts the copies; the caller's values stay as given.
    return device->ChangeScreenCapture(left, top, right, bottom);
}

void CYnSdkImpl::closeScreenShareSend()
{
    AVVideoDeviceMgr* mgr = m_pVideoDeviceMgr.load();
    if (!mgr) return;
    YN_AV_RESULT(mgr->EnableDevice(DEVICE_LOCAL_SCREEN, false), "CYnSdkImpl::closeScreenShareSend");
}

// Returns a copy made under the lock, because resetRoom may clear the member on another thread.
std::string CYnSdkImpl::getMicId() const
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_micId;
}

std::string CYnSdkImpl::getPlayerId() const
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_playerId;
}

std::string CYnSdkImpl::getCameraId() const
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_cameraId;
}

// Static because the SDK takes a plain function; `data` is the object registered in
// OnEnterRoomComplete. The result is handed to YN_AV_RESULT before the checks, so it is recorded
// even when no listener is set.
void CYnSdkImpl::OnAudioDeviceOperationCallback(AVDeviceMgr*, int operation, const std::string& id,
                                                int result, void* data)
{
    YN_AV_RESULT(result, "CYnSdkImpl::OnAudioDeviceOperationCallback");
    auto* self = static_cast<CYnSdkImpl*>(data);
    if (!self || !self->m_audioDeviceListener.isSet()) return;
    AVAudioDeviceMgr* mgr = self->m_pAudioDeviceMgr.load();
    if (!mgr) return;
    // The report carries just an id, so the device is looked up for its type; if it is not found,
    // the listener is not told.
    AVAudioDevice* device = mgr->GetDevice(id);
    if (!device) return;
    // A microphone being opened, for example, becomes {eSdkDeviceMic, 1, ""}. The result travels
    // beside the record, so failed operations reach the listener too.
    const _YnSdkDeviceOperation record{audioKind(device->GetType()), operationOf(operation), std::string()};
    self->m_audioDeviceListener.call(result, record);
}

// Takes the same path as the audio report, with the video manager, videoKind and the video
// listener.
void CYnSdkImpl::OnVideoDeviceOperationCallback(AVDeviceMgr*, int operation, const std::string& id,
                                                int result, void* data)
{
    YN_AV_RESULT(result, "CYnSdkImpl::OnVideoDeviceOperationCallback");
    auto* self = static_cast<CYnSdkImpl*>(data);
    if (!self || !self->m_videoDeviceListener.isSet()) return;
    AVVideoDeviceMgr* mgr = self->m_pVideoDeviceMgr.load();
    if (!mgr) return;
    AVVideoDevice* device = mgr->GetDevice(id);
    if (!device) return;
    const _YnSdkDeviceOperation record{videoKind(device->GetType()), operationOf(operation), std::string()};
    self->m_videoDeviceListener.call(result, record);
}

// Passes a device change on to the detect listener. Without a listener `answer` keeps the value
// the SDK put there.
void CYnSdkImpl::OnAudioDeviceDetectNotify(AVDeviceMgr*, const DeviceInfo& info, bool* answer, void* data)
{
    YNLOG_NOTICE(kLogFile) << "OnAudioDeviceDetectNotify.";
    auto* self = static_cast<CYnSdkImpl*>(data);
    if (!self || !self->m_detectListener.isSet()) return;
    // The answer is fixed before the listener runs, and the listener has no say in it.
    if (answer) *answer = false;
    // The flow is turned round for the listener: 0 becomes 1, and any other value becomes 0.
    self->m_detectListener.call(info.flow == 0 ? 1 : 0, info.present, info.inUse);
}

#include "YnSdkService.h"

#include <mycpp/myString.h>
#include <qavsdk/av_sdk.h>

#include "YnSdkMgr.h"

void CYnSdkService::login(const std::wstring& identifier, const std::wstring& userSig)
{
    m_mgr.login(identifier, userSig);
}

void CYnSdkService::logout(bool force)
{
    m_mgr.logout(force);
}

bool CYnSdkService::isLoggedIn()
{
    return m_mgr.isLoggedIn();
}

bool CYnSdkService::hasRoom()
{
    return m_mgr.m_sdkImpl.hasRoom();
}

void CYnSdkService::stopRetryTimer()
{
    m_mgr.m_loginRetryTimer.stop();
}

std::wstring CYnSdkService::loginUser()
{
    return mycpp::myString::UTF8ToWide(imcore::TIMManager::get().GetLoginUser());
}

void CYnSdkService::sdkLogout(const std::function<void()>& done)
{
    m_mgr.logout(true);
    if (done) done();
}

void CYnSdkService::initDevice()
{
    m_mgr.initDevice();
}

void CYnSdkService::setDeviceVolume(const std::wstring& deviceId, int volume)
{
    CYnSdkImpl& av = m_mgr.m_sdkImpl;
    tencent::av::AVAudioDeviceMgr* devices = av.m_pAudioDeviceMgr.load();
    if (!devices || volume < 0) return;
    std::string id;
    if (deviceId == L"\\audio\\player")
        id = av.getPlayerId();
    else if (deviceId == L"\\audio\\mic")
        id = av.getMicId();
    if (id.empty()) return;
    if (tencent::av::AVAudioDevice* device = devices->GetDevice(id))
        device->SetVolume(static_cast<uint32_t>(volume));
}

void CYnSdkService::setAccompanyVolume(int volume)
{
    if (volume >= 0) m_mgr.m_sdkImpl.setAccompanyVolume(static_cast<uint32_t>(volume));
}

bool CYnSdkService::changeScreenShareSize(const YnRect& rect)
{
    return m_mgr.m_sdkImpl.changeScreenShareSize(rect.left, rect.top, rect.right, rect.bottom);
}

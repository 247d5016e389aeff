#pragma once
// The SDK manager as the core and the handles reach it (IYnSdkService): the
// sign-in's SDK login with the user's signature, the sign-out and shutdown
// steps, and the few device calls the handles make directly.
#include "YnServices.h"

class CYnSdkMgr;

class CYnSdkService : public IYnSdkService
{
public:
    explicit CYnSdkService(CYnSdkMgr& mgr) : m_mgr(mgr) {}

    // UI thread.
    void login(const std::wstring& identifier, const std::wstring& userSig) override;
    void logout(bool force) override;
    // Any thread.
    bool isLoggedIn() override;
    bool hasRoom() override;
    // UI thread.
    void stopRetryTimer() override;
    // Any thread.
    std::wstring loginUser() override;
    // Leaves a held room, stops the AV context and logs out of the IM SDK;
    // `done` is called once the logout is on its way (loginUser() turns
    // empty when it has finished).
    void sdkLogout(const std::function<void()>& done) override;
    void initDevice() override;
    void setDeviceVolume(const std::wstring& deviceId, int volume) override;
    void setAccompanyVolume(int volume) override;
    bool changeScreenShareSize(const YnRect& rect) override;

private:
    CYnSdkMgr& m_mgr;
};

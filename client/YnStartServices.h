#pragma once
// The services the program installs until their own subsystems arrive:
//  - messaging: the sign-in over the messaging channel and the sign-in state
//    it reports afterwards (no contacts, troops or messages yet);
//  - audio/video SDK: the login answered at once, no room, no devices.
// The live-course manager and the global message channel keep their
// logging stand-ins (no room, empty lists).
#include <memory>
#include <mutex>
#include <string>

#include "YnServices.h"

class CYnImIoImpl;
class CYnNotify;

class CYnImSignInService : public IYnImService
{
public:
    CYnImSignInService();
    ~CYnImSignInService() override;

    bool hasChannel() override;
    void setChannel(const std::shared_ptr<CYnImIoImpl>& channel) override;
    void setConnection(const std::wstring& serverUrl, const std::wstring& baseUrl,
                       const std::wstring& userAgent) override;
    void login(const std::wstring& account, const std::wstring& password,
               const LoginCallback& callback) override;
    void initUser(int userId) override;
    void logout() override;
    void clear() override;
    void close() override;
    void setForce(bool force) override;
    void connect() override;
    void disconnect(bool notify) override;
    void showContacts() override;
    void clearTroopTable() override;
    void clearTroopMemberTable() override;

    std::shared_ptr<CYnImIoImpl> channel() const;
    int userId() const;

private:
    void onChannelRecord(const SharedYnBasePtr& record);

    // The manager's lock: held while the channel's callback is replaced.
    mutable std::recursive_mutex m_lock;
    std::shared_ptr<CYnImIoImpl> m_io;
    std::wstring m_serverUrl;
    std::wstring m_baseUrl;
    std::wstring m_userAgent;
    int m_userId = 0;
    std::unique_ptr<CYnNotify> m_relay;  // carries the sign-in state to the UI thread
};

class CYnSdkInstantService : public IYnSdkService
{
public:
    void login(const std::wstring& identifier, const std::wstring& userSig) override;
    void logout(bool force) override;
    bool isLoggedIn() override;
    bool hasRoom() override;
    void stopRetryTimer() override;
    std::wstring loginUser() override;
    void sdkLogout(const std::function<void()>& done) override;

private:
    std::mutex m_lock;
    std::wstring m_user;
};

// Installs the two above.
void ynInstallStartServices();

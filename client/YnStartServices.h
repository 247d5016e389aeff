#pragma once
// The services the program installs: the audio/video SDK manager, the
// live-course manager (CYnLiveMgr, with the room's media controller), and
// until their own subsystems arrive:
//  - messaging: the sign-in over the messaging channel and the sign-in state
//    it reports afterwards (no contacts, troops or messages yet).
// The global message channel keeps its logging stand-in; the live manager
// reaches the room's chat and the fan-medal service once they exist.
#include <memory>
#include <mutex>
#include <string>

#include "YnLiveRoomObjects.h"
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

// The live manager's neighbours in the program: the media controller and the
// SDK states, the share link opened through the session-carrying page, and
// the message to the user.
YnLiveNeighbours ynStartLiveNeighbours();

// Installs the sign-in service above, the SDK manager (CYnSdkMgr through
// CYnSdkService) and the live manager (made here, on the UI thread).
void ynInstallStartServices();
// Uninstalls them and tears the live manager down; main calls it while the
// application object still exists.
void ynUninstallStartServices();

#include "YnStartServices.h"

#include <YnLog.h>

#include "YnDbTroop.h"
#include "YnFormRegistry.h"
#include "YnImIoImpl.h"
#include "YnLoginHandle.h"
#include "YnNotify.h"

namespace {

const char* const kLogFile = "im\\YnImMgr";

}  // namespace

CYnImSignInService::CYnImSignInService() : m_relay(std::make_unique<CYnNotify>()) {}

CYnImSignInService::~CYnImSignInService()
{
    std::shared_ptr<CYnImIoImpl> io = channel();
    if (io) {
        io->setCallback(nullptr);
        io->disconnect(false);
    }
}

std::shared_ptr<CYnImIoImpl> CYnImSignInService::channel() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_io;
}

int CYnImSignInService::userId() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_userId;
}

bool CYnImSignInService::hasChannel()
{
    return channel() != nullptr;
}

void CYnImSignInService::setChannel(const std::shared_ptr<CYnImIoImpl>& io)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_io = io;
}

void CYnImSignInService::setConnection(const std::wstring& serverUrl, const std::wstring& baseUrl,
                                       const std::wstring& userAgent)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_serverUrl = serverUrl;
    m_baseUrl = baseUrl;
    m_userAgent = userAgent;
}

void CYnImSignInService::login(const std::wstring& account, const std::wstring& password,
                               const LoginCallback& callback)
{
    std::shared_ptr<CYnImIoImpl> io;
    std::wstring url, userAgent;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        io = m_io;
        url = m_serverUrl;
        userAgent = m_userAgent;
    }
    if (!io) {
        // Every sign-in hears an answer: without a channel it fails at once.
        YNLOG_ERROR(kLogFile) << "no messaging channel: the sign-in cannot start";
        if (callback)
            callback(std::make_shared<_YnBase>(CYnImIoImpl::eImLoginState, CYnImIoImpl::eLoginLost));
        return;
    }
    io->resetClient(url);
    io->setCallback(callback);
    io->setConnection(url, userAgent);
    io->setCredentials(account, password);
    io->closeClient();
    io->setForce(true);
    io->connect();
}

void CYnImSignInService::initUser(int userId)
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_io || userId == m_userId || !m_io->isSignedIn()) return;
    clear();
    m_userId = userId;
    // From now on the channel's reports go to the messaging side.
    m_io->setCallback([this](const SharedYnBasePtr& record) { onChannelRecord(record); });
}

void CYnImSignInService::onChannelRecord(const SharedYnBasePtr& record)
{
    if (!record || record->type != CYnImIoImpl::eImLoginState) return;
    const int state = record->value == 0 ? 1 : 0;
    m_relay->postUiCallback(
        [state] {
            if (auto* login = dynamic_cast<CYnLoginHandle*>(getHandle(eIdLogin))) login->setLoginState(state);
        },
        0);
}

void CYnImSignInService::clear()
{
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_userId = 0;
}

void CYnImSignInService::logout()
{
    clear();
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!m_io) return;
    m_io->setCallback(nullptr);
    m_io->disconnect(true);
}

void CYnImSignInService::close()
{
    logout();
    std::shared_ptr<CYnImIoImpl> io = channel();
    if (!io) return;
    io->disconnect(false);
    io->syncCloseClient();
}

void CYnImSignInService::setForce(bool force)
{
    if (auto io = channel()) io->setForce(force);
}

void CYnImSignInService::connect()
{
    if (auto io = channel()) io->connect();
}

void CYnImSignInService::disconnect(bool notify)
{
    if (auto io = channel()) io->disconnect(notify);
}

void CYnImSignInService::showContacts()
{
    // Contacts, troops and sessions arrive with the messaging manager.
}

void CYnImSignInService::clearTroopTable()
{
    CYnDbTroop::instance().clear();
}

void CYnImSignInService::clearTroopMemberTable()
{
    CYnDbTroopMember::instance().clear();
}

// ---------------------------------------------------------------------------

void CYnSdkInstantService::login(const std::wstring& identifier, const std::wstring&)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_user = identifier;
}

void CYnSdkInstantService::logout(bool)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_user.clear();
}

bool CYnSdkInstantService::isLoggedIn()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return !m_user.empty();
}

bool CYnSdkInstantService::hasRoom()
{
    return false;
}

void CYnSdkInstantService::stopRetryTimer() {}

std::wstring CYnSdkInstantService::loginUser()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_user;
}

void CYnSdkInstantService::sdkLogout(const std::function<void()>& done)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_user.clear();
    }
    if (done) done();
}

void ynInstallStartServices()
{
    ynInstallImService(std::make_shared<CYnImSignInService>());
    ynInstallSdkService(std::make_shared<CYnSdkInstantService>());
}

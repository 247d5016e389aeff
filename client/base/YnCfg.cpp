/*
 * Resolves the data folders and serves the client's settings. The constructor fixes the system
 * path first, since the other paths are built from it, then points m_file at config.ini and loads
 * the device choices. Those choices live in m_sdk and its flags under m_lock and go back to the
 * file in save(), which the destructor calls. The remaining keys bypass that memory: their getters
 * and setters go to m_file on each call. The reported device lists stay in memory, and replacing
 * them runs the hook.
 */
#include "YnCfg.h"

#include <YnLog.h>
#include <mycpp/myFile.h>
#include <mycpp/myStartup.h>
#include <mycpp/myString.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>

namespace {

// The user's Documents folder, created when missing; empty on failure.
std::wstring documentsFolder(int* error)
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty()) {
        *error = ENOENT;
        return std::wstring();
    }
    // mkpath also succeeds when the folder already exists. A documentsError() of 0 means the
    // folder was had, so a failure that left errno at 0 is reported as EACCES.
    if (!QDir().mkpath(docs)) {
        *error = errno ? errno : EACCES;
        return std::wstring();
    }
    // cleanPath drops a trailing '/', which getDataRoot() relies on when it appends its own:
    // "/home/u/Documents/" becomes "/home/u/Documents".
    return QDir::cleanPath(docs).toStdWString();
}

}  // namespace

CYnCfg& CYnCfg::instance()
{
    static CYnCfg cfg;
    return cfg;
}

CYnCfg::CYnCfg() : m_sdk(std::make_shared<_YnSdkConfig>())
{
    int error = 0;
    m_systemPath = documentsFolder(&error);
    if (m_systemPath.empty()) {
        // No Documents folder: fall back to the root of the user's own disk
        // space, the home folder. Not logged here: the log is configured on
        // this object, and a line before that would open the log beside the
        // program.
        m_documentsError = error ? error : EACCES;
        m_systemPath = QDir::homePath().toStdWString();
    }
    // Needs m_systemPath, and comes before any write to config.ini, which lies in this folder.
    mycpp::myFile::createDirectories(getAllUsersFolder());
    m_file.setFile(getConfigFile().c_str());

    // Only the flag and the id of each device are kept in the file. The display name stays empty
    // after a start until the matching setter supplies it.
    m_micChosen = m_file.read(kSection, L"is_select_mic", false);
    m_sdk->mic.id = m_file.read(kSection, L"mic", std::string());
    m_playerChosen = m_file.read(kSection, L"is_select_player", false);
    m_sdk->player.id = m_file.read(kSection, L"player", std::string());
    m_cameraChosen = m_file.read(kSection, L"is_select_camera", false);
    m_sdk->camera.id = m_file.read(kSection, L"camera", std::string());
}

CYnCfg::~CYnCfg()
{
    save();
}

void CYnCfg::save()
{
    // Held over all six writes, so that a setter on another thread cannot slip a new id in beside
    // an old flag.
    mycpp::myAutoLock guard(m_lock);
    m_file.write(kSection, L"is_select_mic", m_micChosen);
    m_file.write(kSection, L"mic", m_sdk->mic.id);
    m_file.write(kSection, L"is_select_player", m_playerChosen);
    m_file.write(kSection, L"player", m_sdk->player.id);
    m_file.write(kSection, L"is_select_camera", m_cameraChosen);
    m_file.write(kSection, L"camera", m_sdk->camera.id);
}

std::wstring CYnCfg::getSystemPath() const
{
    mycpp::myAutoLock guard(m_lock);
    return m_systemPath;
}

std::wstring CYnCfg::getDataRoot() const
{
    return getSystemPath() + L"/LiveClass File/";
}
std::wstring CYnCfg::getAllUsersFolder() const
{
    return getDataRoot() + L"All Users/";
}
std::wstring CYnCfg::getConfigFile() const
{
    return getAllUsersFolder() + L"config.ini";
}

std::wstring CYnCfg::getUserFolder() const
{
    mycpp::myAutoLock guard(m_lock);
    return m_userFolder;
}

std::wstring CYnCfg::getUserDbFolder() const
{
    mycpp::myAutoLock guard(m_lock);
    return m_userDbFolder;
}

std::wstring CYnCfg::getUserImageFolder() const
{
    mycpp::myAutoLock guard(m_lock);
    return m_userImageFolder;
}

void CYnCfg::setUserFolders(int userId)
{
    // For user 42 and the system path "/home/u/Documents" this gives "/home/u/Documents/LiveClass
    // File/42/". Built before the lock below is taken, because getDataRoot() reaches
    // getSystemPath(), which takes m_lock itself.
    const std::wstring folder = getDataRoot() + std::to_wstring(userId) + L"/";
    const std::wstring db = folder + L"db/";
    const std::wstring image = folder + L"image/";
    // The account's own folders are the user's alone (folders made by an
    // older version are closed too).
    for (const std::wstring& path : {folder, db, image}) {
        mycpp::myFile::createDirectories(path);
        ::chmod(mycpp::myString::WideToUTF8(path).c_str(), 0700);
    }
    // The members change together and only after the folders were created, so a getter does not
    // hand out a new path before that step.
    mycpp::myAutoLock guard(m_lock);
    m_userFolder = folder;
    m_userDbFolder = db;
    m_userImageFolder = image;
}

bool CYnCfg::canWriteIn(const std::wstring& folder)
{
    // An empty name would leave the probe without a last character to look at, and would otherwise
    // turn into a path at the root.
    if (folder.empty()) return false;
    mycpp::myFile::createDirectories(folder);
    std::string probe = mycpp::myString::WideToUTF8(folder);
    if (probe.back() != '/') probe += '/';
    probe += ".write-probe-XXXXXX";
    // mkstemp replaces the six X in place, so probe then holds the real name that unlink needs. It
    // creates a file that did not exist before, so an existing file is not touched and two probes
    // at once do not collide.
    const int fd = ::mkstemp(&probe[0]);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

_YnSdkDevice CYnCfg::getMic() const
{
    mycpp::myAutoLock guard(m_lock);
    return m_sdk->mic;
}

_YnSdkDevice CYnCfg::getPlayer() const
{
    mycpp::myAutoLock guard(m_lock);
    return m_sdk->player;
}

_YnSdkDevice CYnCfg::getCamera() const
{
    mycpp::myAutoLock guard(m_lock);
    return m_sdk->camera;
}

// Changes memory only; the choice reaches config.ini with the next save(). The flag is set
// whatever the id is, an empty one included.
void CYnCfg::setMic(const std::string& id, const std::string& name)
{
    mycpp::myAutoLock guard(m_lock);
    m_sdk->mic = {id, name};
    m_micChosen = true;
}

void CYnCfg::setPlayer(const std::string& id, const std::string& name)
{
    mycpp::myAutoLock guard(m_lock);
    m_sdk->player = {id, name};
    m_playerChosen = true;
}

void CYnCfg::setCamera(const std::string& id, const std::string& name)
{
    mycpp::myAutoLock guard(m_lock);
    m_sdk->camera = {id, name};
    m_cameraChosen = true;
}

bool CYnCfg::isMicChosen() const
{
    mycpp::myAutoLock guard(m_lock);
    return m_micChosen;
}

bool CYnCfg::isPlayerChosen() const
{
    mycpp::myAutoLock guard(m_lock);
    return m_playerChosen;
}

bool CYnCfg::isCameraChosen() const
{
    mycpp::myAutoLock guard(m_lock);
    return m_cameraChosen;
}

// Compares ids only, not names. Until setDeviceLists has run the lists are empty, so the answer is
// false for every id, as it is for an unknown kind.
bool CYnCfg::hasDevice(int kind, const std::string& id) const
{
    mycpp::myAutoLock guard(m_lock);
    const std::vector<_YnSdkDevice>* list = nullptr;
    switch (kind) {
        case 0:
            list = &m_sdk->micList;
            break;
        case 1:
            list = &m_sdk->playerList;
            break;
        case 2:
            list = &m_sdk->cameraList;
            break;
        default:
            return false;
    }
    for (const auto& d : *list) {
        if (d.id == id) return true;
    }
    return false;
}

void CYnCfg::setDeviceLists(const std::vector<_YnSdkDevice>& mics, const std::vector<_YnSdkDevice>& speakers,
                            const std::vector<_YnSdkDevice>& cameras)
{
    // The hook is copied under the lock but called after its release, so it may use the getters
    // here, which take m_lock, and a slow hook does not hold up other threads.
    std::function<void()> hook;
    {
        mycpp::myAutoLock guard(m_lock);
        m_sdk->micList = mics;
        m_sdk->playerList = speakers;
        m_sdk->cameraList = cameras;
        hook = m_devicesChanged;
    }
    if (hook) hook();
}

// An empty function removes the hook. This does not wait for a call under way, since
// setDeviceLists runs its own copy: what the old hook reaches must outlive such a call.
void CYnCfg::setDeviceListsChanged(const std::function<void()>& hook)
{
    mycpp::myAutoLock guard(m_lock);
    m_devicesChanged = hook;
}

bool CYnCfg::isUpdateOff()
{
    // Only the value 1 switches updates off; a missing key or another number leaves them on.
    return m_file.read(kSection, L"update_type", 0) == 1;
}
void CYnCfg::setUpdateOff(bool off)
{
    m_file.write(kSection, L"update_type", off ? 1 : 0);
}

bool CYnCfg::isStartup()
{
    // The file decides and the system entry follows it: with the key missing, on is false and
    // autostart is set to off.
    const bool on = m_file.read(kSection, L"is_startup", false);
    mycpp::myStartup::setAutoStartup(mycpp::myFile::getAbsFileName().c_str(), on);
    return on;
}

void CYnCfg::setStartup(bool on)
{
    // Both places must change together. If only the system entry did, the next isStartup() would
    // set it back to the old key.
    mycpp::myStartup::setAutoStartup(mycpp::myFile::getAbsFileName().c_str(), on);
    m_file.write(kSection, L"is_startup", on);
}

bool CYnCfg::isDebug()
{
    return m_file.read(kSection, L"is_debug", false);
}
bool CYnCfg::isDebugFile()
{
    return m_file.read(kSection, L"is_debug_file", false);
}
bool CYnCfg::isLogTest()
{
    return m_file.read(kSection, L"is_log_test", false);
}
int CYnCfg::getLogCount()
{
    return m_file.read(kSection, L"log_count", 5);
}
bool CYnCfg::isSdkTest()
{
    return m_file.read(kSection, L"is_sdk_test", false);
}

// The match is exact: "Dev" gives 0, just as a missing key does.
int CYnCfg::getRoomIdOffset()
{
    const std::string id = m_file.read(kSection, L"sdk_id", std::string());
    if (id == "dev") return 2000000;
    if (id == "test") return 1000000;
    return 0;
}

bool CYnCfg::isTest()
{
    return m_file.read(kSection, L"is_test", false);
}
int CYnCfg::getTeacherId()
{
    return m_file.read(kSection, L"teacherId", 0);
}
int CYnCfg::getMyRoomId()
{
    return m_file.read(kSection, L"myRoomId", 0);
}
bool CYnCfg::isLoginSdk()
{
    return m_file.read(kSection, L"isLoginSDK", false);
}
// Reads the file, not the screenFps field of the shared record, and does not limit the range.
// setScreenFps likewise leaves that field as it is.
int CYnCfg::getScreenFps()
{
    return m_file.read(kSection, L"screen_fps", 10);
}
void CYnCfg::setScreenFps(int fps)
{
    m_file.write(kSection, L"screen_fps", fps);
}
bool CYnCfg::isScreenHd()
{
    return m_file.read(kSection, L"is_screen_hd", true);
}
void CYnCfg::setScreenHd(bool hd)
{
    m_file.write(kSection, L"is_screen_hd", hd);
}

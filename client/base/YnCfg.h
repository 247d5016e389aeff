#pragma once
// The process-wide configuration: the data folders under the user's Documents
// folder, config.ini (section "liveclass") and the device choices of the
// audio/video bridge. Every key other than the device choices is read from
// the file on each request, so an edit of config.ini takes effect at once.
#include <mycpp/myConfig.h>
#include <mycpp/myLock.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One audio or video device.
struct _YnSdkDevice
{
    std::string id;    // the AV SDK's device id (UTF-8); the value kept in config.ini
    std::string name;  // display name
};

// The chosen and the reported devices, and the screen-share settings.
struct _YnSdkConfig
{
    int screenFps = 10;
    bool isScreenHd = true;
    _YnSdkDevice mic;
    _YnSdkDevice player;
    _YnSdkDevice camera;
    std::vector<_YnSdkDevice> micList;
    std::vector<_YnSdkDevice> playerList;
    std::vector<_YnSdkDevice> cameraList;
};

class CYnCfg
{
public:
    static constexpr const wchar_t* kSection = L"liveclass";

    // The process's configuration, built on first use (the start-up builds it
    // before main) and saved when it is destroyed after main.
    static CYnCfg& instance();

    // A separate configuration on the current user's Documents folder (the
    // process uses instance(); tests build their own under a temporary HOME).
    CYnCfg();
    ~CYnCfg();
    CYnCfg(const CYnCfg&) = delete;
    CYnCfg& operator=(const CYnCfg&) = delete;

    // Starting or quitting: the managers leave the main window alone.
    bool isBusy() const { return m_busy.load(); }
    void setBusy(bool busy) { m_busy.store(busy); }

    // The user's Documents folder (no trailing '/').
    std::wstring getSystemPath() const;
    // Why the Documents folder could not be had (an errno value; 0 when it
    // was): the system path is then the home folder. The log set-up reports
    // it once the log has its folder.
    int documentsError() const { return m_documentsError; }
    // "<system>/LiveClass File/" and "<system>/LiveClass File/All Users/".
    std::wstring getDataRoot() const;
    std::wstring getAllUsersFolder() const;
    std::wstring getConfigFile() const;
    // Per-user folders (end with '/'); empty before a sign-in.
    std::wstring getUserFolder() const;
    std::wstring getUserDbFolder() const;
    std::wstring getUserImageFolder() const;
    // "<system>/LiveClass File/<id>/" with db/ and image/ below it, created.
    void setUserFolders(int userId);
    // Whether a file can be made in the folder (created when missing): a
    // probe file is made and removed. False on a read-only file system or
    // without the right, whatever the folder's mode bits promise.
    static bool canWriteIn(const std::wstring& folder);

    // Device choices (kept in memory, written back by save()).
    _YnSdkDevice getMic() const;
    _YnSdkDevice getPlayer() const;
    _YnSdkDevice getCamera() const;
    void setMic(const std::string& id, const std::string& name);
    void setPlayer(const std::string& id, const std::string& name);
    void setCamera(const std::string& id, const std::string& name);
    bool isMicChosen() const;
    bool isPlayerChosen() const;
    bool isCameraChosen() const;
    // kind 0 microphone, 1 speaker, 2 camera: the id is in the reported list.
    bool hasDevice(int kind, const std::string& id) const;
    void setDeviceLists(const std::vector<_YnSdkDevice>& mics, const std::vector<_YnSdkDevice>& speakers,
                        const std::vector<_YnSdkDevice>& cameras);
    // Told after setDeviceLists; the settings presenter hooks its device
    // list refresh in here.
    void setDeviceListsChanged(const std::function<void()>& hook);
    // The shared record itself (the SDK manager and the settings presenter
    // work on it in place, on the UI thread).
    std::shared_ptr<_YnSdkConfig> getSdkConfig() const { return m_sdk; }

    // Keys read or written on every call.
    bool isUpdateOff();
    void setUpdateOff(bool off);
    bool isStartup();  // also re-applies the autostart entry
    void setStartup(bool on);
    bool isDebug();
    bool isDebugFile();
    bool isLogTest();
    int getLogCount();
    bool isSdkTest();
    int getRoomIdOffset();
    bool isTest();
    int getTeacherId();
    int getMyRoomId();
    bool isLoginSdk();
    int getScreenFps();
    void setScreenFps(int fps);
    bool isScreenHd();
    void setScreenHd(bool hd);

    // Direct access for readers of other keys of the same section.
    mycpp::myConfig& file() { return m_file; }

    // Writes the device choices back (teardown).
    void save();

private:
    mutable mycpp::myLock m_lock;  // guards the strings, device entries and flags
    std::atomic<bool> m_busy{false};
    mycpp::myConfig m_file;
    std::wstring m_systemPath;
    int m_documentsError = 0;
    std::wstring m_userFolder;
    std::wstring m_userDbFolder;
    std::wstring m_userImageFolder;
    bool m_micChosen = false;
    bool m_playerChosen = false;
    bool m_cameraChosen = false;
    std::shared_ptr<_YnSdkConfig> m_sdk;
    std::function<void()> m_devicesChanged;
};

/*
 * Gathers the settings into one shared record when it is built, and spreads an edited record over
 * the places that use it. saveSettings goes in order through the user's database row, the
 * configuration, the open room's devices and the open windows. In between, the configuration calls
 * back into updateDevices when its device lists change.
 */
#include "YnSettingHandle.h"

#include "YnCfg.h"
#include "YnCurrentUser.h"
#include "YnDbMgr.h"
#include "YnFormRegistry.h"
#include "YnForms.h"
#include "YnServices.h"

CYnSettingHandle::CYnSettingHandle() : m_setting(std::make_shared<_YnSetting>())
{
    CYnCfg& cfg = CYnCfg::instance();
    m_setting->userConfig = CYnCurrentUser::instance().config();
    m_setting->isStartup = cfg.isStartup();
    // isAutoUpdate carries the "update off" switch, so true means updates are off; saveSettings
    // writes it back in the same sense. Turning one side round means turning the other too.
    m_setting->isAutoUpdate = cfg.isUpdateOff();
    m_setting->sdkConfig = cfg.getSdkConfig();
    m_setting->sdkConfig->screenFps = cfg.getScreenFps();
    m_setting->sdkConfig->isScreenHd = cfg.isScreenHd();
    // The callback holds a bare this, so the destructor has to take it out again; otherwise a
    // later change of the lists would call into a destroyed object.
    cfg.setDeviceListsChanged([this] { updateDevices(); });
}

CYnSettingHandle::~CYnSettingHandle()
{
    CYnCfg::instance().setDeviceListsChanged(nullptr);
}

SharedYnSettingPtr CYnSettingHandle::loadSettings()
{
    // Hands out the record itself, not a copy: what the caller edits is what updateDevices reads.
    return m_setting;
}

void CYnSettingHandle::saveSettings(const SharedYnSettingPtr& setting)
{
    if (!setting) return;
    CYnCfg& cfg = CYnCfg::instance();
    // Without a userConfig the default switches are used, both for the row and for the two windows
    // at the end.
    const _YnUserConfig switches = setting->userConfig ? *setting->userConfig : _YnUserConfig();
    // The values are bound in the order of the question marks, with the user id last for the
    // WHERE; a new column must be added at the same place in both lists.
    CYnDbMgr::instance().execute(
        L"UPDATE ynUser SET [isTopmost]=?,[isPlayWindowTopmost]=?,[isPrompt]=?,[isHideTray]=?,[isAutoHide]=? "
        L"WHERE [userId]=?",
        int(switches.isTopmost), int(switches.isPlayWindowTopmost), int(switches.isPrompt),
        int(switches.isHideTray), int(switches.isAutoHide), CYnCurrentUser::instance().userId());
    cfg.setStartup(setting->isStartup);
    cfg.setUpdateOff(setting->isAutoUpdate);
    if (setting->sdkConfig) {
        cfg.setScreenFps(setting->sdkConfig->screenFps);
        cfg.setScreenHd(setting->sdkConfig->isScreenHd);

        // A chosen device is switched to in the open room first, then kept
        // as the configuration's choice.
        const _YnSdkDevice mic = setting->sdkConfig->mic;
        const _YnSdkDevice player = setting->sdkConfig->player;
        const _YnSdkDevice camera = setting->sdkConfig->camera;
        auto live = ynLive();
        // The media object is fetched and used under the live service's lock, which is released on
        // return. With no media the switch is skipped, but the choice is still stored below.
        const auto openInRoom = [&live](bool (IYnLiveMedia::*open)(const std::string&),
                                        const std::string& id) {
            mycpp::myAutoLock guard(live->lock());
            if (IYnLiveMedia* media = live->media()) (media->*open)(id);
        };
        // An empty id means no choice was made, so the stored device stays as it is. The same
        // holds for the player and the camera.
        if (!mic.id.empty()) {
            openInRoom(&IYnLiveMedia::openTestMic, mic.id);
            cfg.setMic(mic.id, mic.name);
        }
        if (!player.id.empty()) {
            openInRoom(&IYnLiveMedia::openTestPlayer, player.id);
            cfg.setPlayer(player.id, player.name);
        }
        if (!camera.id.empty()) {
            openInRoom(&IYnLiveMedia::openTestCamera, camera.id);
            cfg.setCamera(camera.id, camera.name);
        }
    }
    // A window that is not open, or is of another type, is skipped.
    if (auto* main = dynamic_cast<IYnMainForm*>(getForm(eIdMain))) main->setByteValue(0, switches.isTopmost);
    if (auto* live = dynamic_cast<IYnLiveForm*>(getForm(eIdLive)))
        live->setByteValue(3, switches.isPlayWindowTopmost);
}

void CYnSettingHandle::updateDevices()
{
    auto* form = dynamic_cast<IYnSettingForm*>(getForm());
    if (!form) return;
    // sdkConfig must not be null here: it is dereferenced without a test. List numbers 0, 1 and 2
    // stand for microphone, player and camera.
    const _YnSdkConfig sdk = *m_setting->sdkConfig;
    form->setDeviceList(0, sdk.micList, sdk.mic);
    form->setDeviceList(1, sdk.playerList, sdk.player);
    form->setDeviceList(2, sdk.cameraList, sdk.camera);
}

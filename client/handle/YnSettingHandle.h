#pragma once
// The settings window's presenter (id 8): one record of everything the window
// edits, written back to the account's ynUser row, config.ini, the device
// choices and the open room; and the device lists pushed into the window
// whenever the audio/video bridge has enumerated them.
#include "YnHandles.h"

class CYnSettingHandle : public IYnSettingHandle
{
public:
    CYnSettingHandle();
    ~CYnSettingHandle() override;

    SharedYnSettingPtr loadSettings() override;
    void saveSettings(const SharedYnSettingPtr& setting) override;

    // Fills the bound settings window's three device lists.
    void updateDevices();

private:
    SharedYnSettingPtr m_setting;
};

#pragma once
// The tray's presenter (id 1): going on- and offline, quitting, and bringing
// up the right window.
#include "YnHandles.h"

class CYnSystemTrayHandle : public IYnSystemTrayHandle
{
public:
    void doAction(int action) override;
    void quit() override;
    void showMainOrLogin() override;
};

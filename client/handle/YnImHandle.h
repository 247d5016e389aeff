#pragma once
// The messaging presenter (id 16, no form): the chat input's maintenance
// commands reach the troop cache through it.
#include "YnHandles.h"

class CYnImHandle : public IYnImHandle
{
public:
    void refreshTroops() override;
    void refreshTroopMembers(int troopId) override;
    void clearTroops() override;
    void clearTroopMembers() override;
};

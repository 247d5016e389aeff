/*
 * Relays four troop cache commands, two refreshing and two clearing, to the messaging service
 * without keeping state.
 */
#include "YnImHandle.h"

#include "YnServices.h"

void CYnImHandle::refreshTroops()
{
    ynIm()->refreshTroops();
}

void CYnImHandle::refreshTroopMembers(int troopId)
{
    ynIm()->refreshTroopMembers(troopId);
}

void CYnImHandle::clearTroops()
{
    ynIm()->clearTroopTable();
}

void CYnImHandle::clearTroopMembers()
{
    ynIm()->clearTroopMemberTable();
}

#pragma once
// The name a room user is shown by everywhere in the live window (desks,
// member rows, rating windows): the name, or the nick name when the service
// sent no name. Shown as plain text by whoever displays it.
#include <QString>

#include "YnPeerRecords.h"
#include "YnUser.h"

inline QString liveUserDisplayName(const SharedYnUserLivePtr& user)
{
    if (!user) return QString();
    return QString::fromStdWString(user->name.empty() ? user->nickname : user->name);
}

/*
 * Keeps one process-wide pointer to the players' host, null until one is set and never deleted
 * here, and logs each missing piece once.
 */
#include "IYnLivePlayerHost.h"

#include <QSet>

#include "YnLog.h"

namespace {
IYnLivePlayerHost* g_host = nullptr;  // UI thread only
}

IYnLivePlayerHost* IYnLivePlayerHost::current()
{
    return g_host;
}

void IYnLivePlayerHost::setCurrent(IYnLivePlayerHost* host)
{
    g_host = host;
}

void IYnLivePlayerHost::logMissing(const QString& what)
{
    static QSet<QString> told;
    if (told.contains(what)) return;
    told.insert(what);
    YNLOG_WARN("ui\\live\\YnLivePlayer") << "no " << what.toStdString() << " for the players";
}

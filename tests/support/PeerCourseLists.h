#pragma once
// live_peer prints "ready" once it is signed in, and only then asks for its
// four course lists. A number it enters before a list holds it is opened as
// an unknown course, without the kind, name and rights its list gives (a
// channel's room is no channel's then, a managed course no managed one), so
// a driver enters a course only once the peer's lists hold it. The peer's
// "course <id>" command tells which list holds an id (0 while none does).
//
// Header only; needs Qt Core and a QCoreApplication.
#include <QElapsedTimer>
#include <QString>
#include <functional>

#include "SanitizerSlowdown.h"
#include "TestEnv.h"

namespace lctest {

// Asks the peer until one of its lists holds `liveId`; false when none did
// within `ms` (scaled). `ask` sends a command to the peer and returns its
// answer: the first line from then on that starts with the prefix it is
// given (empty, or another line, when none came).
inline bool waitPeerListsCourse(int liveId, const std::function<QString(const QString&, const QString&)>& ask,
                                int ms = 60000)
{
    const QString command = QStringLiteral("course %1").arg(liveId);
    const QString prefix = command + ' ';
    QElapsedTimer t;
    t.start();
    for (;;) {
        const QString line = ask(command, prefix);
        if (line.startsWith(prefix) && line != prefix + "0") return true;
        if (t.elapsed() > scaledMs(ms)) return false;
        // The lists come with the answers of the service's list rows: ask
        // again a little later rather than flood the peer.
        pumpFor(100);
    }
}

}  // namespace lctest

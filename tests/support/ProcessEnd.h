#pragma once
// Whether a process has ended, also one that is no child of ours (a
// detached copy a program started, adopted by another process).
#include <QString>
#include <cerrno>
#include <csignal>

#include "TestEnv.h"

namespace lctest {

// Gone, or only waiting to be reaped by whoever has it.
inline bool processHasEnded(qint64 pid)
{
    if (::kill(static_cast<pid_t>(pid), 0) != 0) return errno == ESRCH;
    // "pid (name) S ...": the state follows the name's closing bracket.
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const int close = stat.lastIndexOf(')');
    return close > 0 && stat.mid(close + 2, 1) == "Z";
}

}  // namespace lctest

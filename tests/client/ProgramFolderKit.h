#pragma once
// The client program started for real by a test: a program folder of the
// test's own, and what the program left in a folder (its logs).
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>

#include "PeerProgram.h"
#include "TestEnv.h"

namespace programtest {

// A program folder holding the client and the libraries beside it, and the
// programs of `more` (hard links where the file system allows them): the
// client takes the folder of its own file for the program folder.
inline bool layProgramFolder(const QString& folder, const QStringList& more = {})
{
    const QDir bin(lctest::binDir());
    QStringList files = bin.entryList({"lib*.so*"}, QDir::Files);
    files << "liveclass" << more;
    for (const QString& name : files) {
        const QString from = bin.filePath(name);
        const QString to = folder + "/" + name;
        if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0 &&
            !QFile::copy(from, to))
            return false;
    }
    return QFile::setPermissions(folder + "/liveclass",
                                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Every file under the folder, one after another.
inline QString allText(const QString& folder)
{
    QString text;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) text += QString::fromUtf8(lctest::readFile(it.next()));
    return text;
}

// Turns the event loop, reading the program's output (a pipe nobody reads
// would stop it when full; its standard output is added to `output` when
// given), until done() holds; false when it did not within `ms` or the
// program ended first.
inline bool waitWhileRunning(lctest::PeerProgram& program, const std::function<bool()>& done, int ms,
                             QByteArray* output = nullptr)
{
    lctest::pumpUntil(
        [&] {
            const QByteArray more = program.process().readAllStandardOutput();
            if (output) *output += more;
            program.standardError();
            return done() || !program.isRunning();
        },
        ms);
    return done() && program.isRunning();
}

}  // namespace programtest

#pragma once
// A temporary program layout for the tests of program starts:
// <root>/launcher and <root>/3.2.0/liveclass, both copies of the recording
// stub, with the program folder pointed at <root>/3.2.0.
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "TestEnv.h"
#include "YnProgramStart.h"

namespace traytest {

class ProgramLayout
{
public:
    // `folderName` may hold spaces and quotes: the start takes no shell.
    explicit ProgramLayout(const QString& folderName = QStringLiteral("3.2.0 'v\"x"))
    {
        m_folder = m_root.path() + "/" + folderName;
        QDir().mkpath(m_folder);
        const QString folder = m_folder;
        ynSetProgramFolderFunction([folder] { return folder; });
    }
    ~ProgramLayout() { ynSetProgramFolderFunction(YnProgramFolderFunction()); }

    QString folder() const { return m_folder; }
    QString launcher() const { return m_root.path() + "/launcher"; }
    QString client() const { return m_folder + "/liveclass"; }

    bool install(const QString& path) const
    {
        const QString stub = lctest::binDir() + "/tray_stub_program";
        QFile::remove(path);
        return QFile::copy(stub, path) &&
               QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The stub's record of one start: the arguments, then "fds:<list>".
    static QStringList record(const QString& program, int boundMs = 5000)
    {
        const QString file = program + ".record";
        lctest::pumpUntil([&] { return QFile::exists(file); }, boundMs);
        return QString::fromUtf8(lctest::readFile(file)).split('\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_root;
    QString m_folder;
};

}  // namespace traytest

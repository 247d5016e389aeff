#pragma once
// Shared pieces of the live main object's tests: the log lines the program
// writes, a folder holding a stub of the updater, and the live main object
// with fake windows and recording services.
#include <YnLog.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "TestEnv.h"
#include "YnFakeServices.h"
#include "YnLiveMain.h"
#include "YnLogCfg.h"

namespace apptest {

// A HOME of the process's own for the live main object's binaries (each
// registers it once): two runs at once (the suite and a repeated run beside
// it) would otherwise share the account files, and one's signed-in alice
// would refuse the other's as "already signed in".
class OwnHome : public ::testing::Environment
{
public:
    void SetUp() override { m_home = std::make_unique<lctest::TempHome>(); }
    void TearDown() override { m_home.reset(); }

private:
    std::unique_ptr<lctest::TempHome> m_home;
};

// The log files of this binary, in a folder of their own.
class LogFolder
{
public:
    static LogFolder& get()
    {
        static LogFolder f;
        return f;
    }
    QString path() const { return m_dir.path(); }

private:
    LogFolder()
    {
        CYnLogCfg::instance();  // its construction points the log elsewhere: first
        GetLogLibrary()->setPath(m_dir.path().toStdWString().c_str(), L"apptest", nullptr);
    }
    QTemporaryDir m_dir;
};

// What the log received since the object was made.
class LogTail
{
public:
    LogTail()
    {
        for (const QFileInfo& f : files()) m_offsets[f.filePath()] = f.size();
    }
    QString text() const
    {
        QString all;
        for (const QFileInfo& f : files()) {
            QFile file(f.filePath());
            if (!file.open(QIODevice::ReadOnly)) continue;
            auto it = m_offsets.find(f.filePath());
            file.seek(it == m_offsets.end() ? 0 : it->second);
            all += QString::fromUtf8(file.readAll());
        }
        return all;
    }
    int count(const QString& needle) const { return text().count(needle); }
    bool waitFor(const QString& needle, int times = 1, int ms = 10000) const
    {
        return lctest::pumpUntil([&] { return count(needle) >= times; }, ms);
    }

private:
    static QFileInfoList files()
    {
        return QDir(LogFolder::get().path())
            .entryInfoList({QStringLiteral("apptest*.log")}, QDir::Files, QDir::Name);
    }
    std::map<QString, qint64> m_offsets;
};

// A program folder whose updater is a small script with a chosen exit code
// (or no updater at all); the script writes its arguments to "args" whole
// (written aside, then renamed: the test may look the moment it exists).
class ProgramFolder
{
public:
    enum Updater { eMissing, eNotExecutable, eExits };

    explicit ProgramFolder(Updater kind, int exitCode = 0)
    {
        if (kind == eMissing) return;
        const QString script =
            QStringLiteral(
                "#!/bin/sh\nd=\"$(dirname \"$0\")\"\necho \"$@\" > \"$d/args.part\" && mv \"$d/args.part\" "
                "\"$d/args\"\nexit %1\n")
                .arg(exitCode);
        lctest::writeFile(updater(), script.toUtf8());
        QFile::setPermissions(updater(), kind == eExits
                                             ? QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner
                                             : QFile::ReadOwner | QFile::WriteOwner);
    }
    std::wstring path() const { return m_dir.path().toStdWString(); }
    QString updater() const { return m_dir.path() + QStringLiteral("/ynupdate"); }
    bool updaterRan() const { return QFile::exists(m_dir.path() + QStringLiteral("/args")); }
    QByteArray updaterArgs() const
    {
        return lctest::readFile(m_dir.path() + QStringLiteral("/args")).trimmed();
    }

private:
    QTemporaryDir m_dir;
};

}  // namespace apptest

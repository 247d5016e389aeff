// The capture program is run for real: stand-in scripts that exit 0, exit 1,
// hang, or do not exist.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <csignal>

#include "TestEnv.h"
#include "YnScreenshotThread.h"

namespace {

// Drives the capture thread with small shell scripts and judges it by its success signals and the
// time it takes. script() writes an executable file, and runCapture() sets its path through a
// static provider, runs one thread to its end and clears the provider again. Because that provider
// is shared by the whole class, two runs must not overlap.
QString script(const QTemporaryDir& dir, const QString& name, const QByteArray& body)
{
    const QString path = dir.filePath(name);
    lctest::writeFile(path, "#!/bin/sh\n" + body + "\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::WriteOwner);
    return path;
}

int runCapture(const QString& program, int timeoutMs, qint64* elapsed = nullptr)
{
    CYnScreenshotThread::setProgramPathProvider([program] { return program; });
    CYnScreenshotThread thread;
    thread.setTimeoutMs(timeoutMs);
    QSignalSpy success(&thread, &CYnScreenshotThread::signalScreenShotSuccess);
    QElapsedTimer timer;
    timer.start();
    thread.start();
    EXPECT_TRUE(thread.wait(30000));
    if (elapsed)
        *elapsed = timer.elapsed();
    // Anything the thread queued for this thread is delivered only here, so the count is read
    // afterwards.
    QCoreApplication::processEvents();
    CYnScreenshotThread::setProgramPathProvider(nullptr);
    return success.count();
}

}  // namespace

TEST(ScreenshotThread, SignalsOnlyATakenCapture)
{
    QTemporaryDir dir;
    EXPECT_EQ(runCapture(script(dir, "ok", "sleep 0.2; exit 0"), 5000), 1);
    EXPECT_EQ(runCapture(script(dir, "cancel", "exit 1"), 5000), 0);
    qint64 ms = 0;
    EXPECT_EQ(runCapture(dir.filePath("missing"), 5000, &ms), 0);
    // Well under the 5000 ms timeout, so a program that cannot start must fail at once.
    EXPECT_LT(ms, 2000);
}

TEST(ScreenshotThread, GivesUpOnAHangingProgramAndLeavesItRunning)
{
    QTemporaryDir dir;
    const QString pidFile = dir.filePath("pid");
    qint64 ms = 0;
    // exec keeps the shell's process id, so the id written to the file is that of the sleep.
    EXPECT_EQ(runCapture(script(dir, "hang", "echo $$ > '" + pidFile.toUtf8() + "'; exec sleep 30"), 300, &ms), 0);
    EXPECT_LT(ms, 5000);
    const int pid = lctest::readFile(pidFile).trimmed().toInt();
    ASSERT_GT(pid, 0);
    // Signal 0 delivers nothing and only tests that the process exists.
    EXPECT_EQ(::kill(pid, 0), 0) << "the capture program was ended";
    ::kill(pid, SIGTERM);
}

TEST(ScreenshotThread, DefaultProgramLiesBesideTheClient)
{
    EXPECT_TRUE(CYnScreenshotThread::programPath().endsWith("/screenshot"));
}

// The client program started for real from a program folder of its own: its
// log lies in the shared data folder from the first line on, whatever logs
// before the log set-up would otherwise have run (the loopback port of the
// test column, a bad value in service.ini), and nothing is written into the
// program's folder, which every user shares and the next update replaces.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "ProgramFolderKit.h"
#include "TestEnv.h"

using programtest::allText;
using programtest::layProgramFolder;

TEST(ProgramStart, TheLogIsInTheDataFolderFromTheFirstLine)
{
    struct Case
    {
        const char* name;
        QByteArray serviceIni;  // beside the program; none when empty
        QString port;           // LC_SERVICE_PORT; unset when empty
        QString earlyLine;      // logged before the log set-up would have run
    } cases[] = {
        {"the test column on a loopback port",
         {},
         "45678",
         "test column on the loopback service, port 45678"},
        {"a bad value in service.ini",
         "[test]\napi=ftp://nowhere.example\n",
         {},
         "ignored, not an http address: test/api=ftp://nowhere.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lctest::TempHome home;
        // Beside the build's programs: the same file system, for hard links.
        QTemporaryDir program(lctest::binaryDir() + "/program-start-XXXXXX");
        ASSERT_TRUE(program.isValid());
        ASSERT_TRUE(layProgramFolder(program.path()));
        if (!c.serviceIni.isEmpty())
            ASSERT_TRUE(lctest::writeFile(program.path() + "/service.ini", c.serviceIni));

        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("LC_SERVICE_PORT");
        if (!c.port.isEmpty()) env.insert("LC_SERVICE_PORT", c.port);
        client.setProcessEnvironment(env);
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.start(program.path() + "/liveclass", {"slient"});
        ASSERT_TRUE(client.waitForStarted(10000));
        const QString logFolder = home.documents() + "/LiveClass File/All Users/log";
        // Started: the last line of the start-up is in the data folder's log.
        const bool started = lctest::pumpUntil(
            [&] {
                client.waitForReadyRead(0);
                return allText(logFolder).contains(QStringLiteral("启动程序版本号:")) ||
                       client.state() == QProcess::NotRunning;
            },
            60000);
        client.kill();
        client.waitForFinished(10000);
        const QString output = QString::fromUtf8(client.readAll());
        ASSERT_TRUE(started) << output.toStdString();
        const QString log = allText(logFolder);
        EXPECT_TRUE(log.contains(QStringLiteral("启动程序版本号:"))) << output.toStdString();
        EXPECT_TRUE(log.contains(c.earlyLine)) << log.toStdString();
        EXPECT_FALSE(QFileInfo::exists(program.path() + "/log"))
            << allText(program.path() + "/log").toStdString();
    }
}

// The library as the client meets it: streams through GetLogLibrary, the on
// switch, and what happens to queued lines when the library stops or the
// process exits (run in child processes).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "LogTestUtil.h"
#include "YnLog.h"
#include "YnLogW.h"

namespace {

std::string allLogText(const QString& folder)
{
    std::string text;
    for (const QString& name : QDir(folder).entryList({"*.log"}, QDir::Files, QDir::Name))
        text += logtest::readAll((folder + "/" + name).toStdString());
    return text;
}

TEST(LogLibrary, OnSwitchGatesWriting)
{
    ILogLibrary* log = GetLogLibrary();
    const QString folder = QString::fromStdWString(log->getDir());
    ASSERT_FALSE(folder.isEmpty());
    const bool was = log->setOn(true);
    YNLOG_NOW(ILogLibrary::LEVEL_ERROR, "gate.cpp") << "written " << 1;
    log->setOn(false);
    YNLOG_NOW(ILogLibrary::LEVEL_ERROR, "gate.cpp") << "dropped " << 2;
    log->setOn(was);
    const std::string text = allLogText(folder);
    EXPECT_NE(text.find("[ERROR] : written 1\r\n"), std::string::npos);
    EXPECT_EQ(text.find("dropped"), std::string::npos);
}

// The folder a child process writes to: made afresh by the parent for every
// run (also under --gtest_repeat) and handed down through the environment to
// the re-executed child, which makes none of its own.
QString childFolder(std::unique_ptr<QTemporaryDir>& dir, const char* var)
{
    if (!GTEST_FLAG_GET(internal_run_death_test).empty()) {
        const char* given = std::getenv(var);
        return QString::fromLocal8Bit(given ? given : "");
    }
    dir = std::make_unique<QTemporaryDir>();
    ::setenv(var, dir->path().toLocal8Bit().constData(), 1);
    return dir->path();
}

void logLines(const QString& folder, const wchar_t* name, int n)
{
    ILogLibrary* log = GetLogLibrary();
    log->setOn(true);
    log->setConsoleOutput(false);
    log->setPath(folder.toStdWString().c_str(), name, nullptr);
    for (int i = 0; i < n; ++i) YNLOG_NOTICE("exit.cpp") << "line " << i;
}

TEST(LogLibraryDeathTest, LinesQueuedAtExitAreWritten)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::unique_ptr<QTemporaryDir> dir;
    const QString folder = childFolder(dir, "LOGTEST_EXIT_DIR");
    EXPECT_EXIT(
        {
            logLines(folder, L"atexit", 3000);
            std::exit(0);  // static teardown stops the writer
        },
        ::testing::ExitedWithCode(0), "");
    const std::string text = allLogText(folder);
    EXPECT_EQ(logtest::countLines(text), 3000);
    EXPECT_NE(text.find("[NOTICE] : line 2999\r\n"), std::string::npos);
}

TEST(LogLibraryDeathTest, DestroyWritesQueuedLinesThenDropsEverything)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::unique_ptr<QTemporaryDir> dir;
    const QString folder = childFolder(dir, "LOGTEST_DESTROY_DIR");
    EXPECT_EXIT(
        {
            logLines(folder, L"destroy", 2000);
            DestoryLogLibrary();
            YNLOG_NOTICE("exit.cpp") << "after destroy";
            YNLOG_NOW(ILogLibrary::LEVEL_FATAL, "exit.cpp") << "after destroy";
            DestoryLogLibrary();
            ::_exit(GetLogLibrary() != nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string text = allLogText(folder);
    EXPECT_EQ(logtest::countLines(text), 2000);
    EXPECT_EQ(text.find("after destroy"), std::string::npos);
}

}  // namespace

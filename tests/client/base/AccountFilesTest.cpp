// Signed-in account files with real processes: a running client keeps its
// file, a dead one's file is removed, another program's pid counts as stale.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <atomic>
#include <string>
#include <thread>

#include "TestEnv.h"
#include "YnAccountFiles.h"
#include "YnCfg.h"

extern char** environ;

namespace {

// A child running this very program (a "client"): fork without exec, so its
// /proc/<pid>/exe is ours. It only sleeps until killed.
pid_t startClientTwin()
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (;;) ::pause();
    }
    return pid;
}

pid_t startOtherProgram()
{
    pid_t pid = 0;
    char prog[] = "/bin/sleep";
    char arg[] = "30";
    char* argv[] = {prog, arg, nullptr};
    if (::posix_spawn(&pid, prog, nullptr, nullptr, argv, environ) != 0) return 0;
    return pid;
}

void reap(pid_t pid)
{
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Kills and reaps a child when the test ends, whatever it asserted.
struct Child
{
    explicit Child(pid_t p) : pid(p) {}
    ~Child() { stop(); }
    void stop()
    {
        if (pid > 0) reap(pid);
        pid = 0;
    }
    pid_t pid;
};

// A pid that ran and is gone.
pid_t deadPid()
{
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

class AccountFiles : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }
    QString folder() const { return home.documents() + "/LiveClass File/All Users/account/"; }
    QString fileOf(pid_t pid) const { return folder() + QString::number(pid) + ".txt"; }
    void writeAccount(pid_t pid, const QByteArray& lines)
    {
        ASSERT_TRUE(lctest::writeFile(fileOf(pid), lines));
    }

    lctest::TempHome home;
    CYnCfg cfg;
};

}  // namespace

TEST_F(AccountFiles, OwnFileHoldsTheLatestAccountAndGoesAtTheEnd)
{
    QString own;
    {
        CYnAccountFiles files(cfg);
        own = QString::fromStdWString(files.getOwnFile());
        EXPECT_EQ(own, fileOf(::getpid()));
        EXPECT_FALSE(QFile::exists(own));  // nothing written before a sign-in
        EXPECT_FALSE(files.isSignedIn(L"alice"));

        files.addAccount(L"alice");
        EXPECT_EQ(lctest::readFile(own), QByteArray("alice\n"));
        // Only other clients count: this one signs her in again after she
        // signed out of it.
        EXPECT_FALSE(files.isSignedIn(L"alice"));
        EXPECT_TRUE(QFile::exists(own));

        files.addAccount(L"王五");
        EXPECT_EQ(lctest::readFile(own), QByteArray("王五\n"));

        // The same lines in the file of another running client refuse her.
        Child twin(startClientTwin());
        ASSERT_GT(twin.pid, 0);
        writeAccount(twin.pid, "王五\n");
        EXPECT_TRUE(files.isSignedIn(L"王五"));
        EXPECT_FALSE(files.isSignedIn(L"alice"));
        EXPECT_FALSE(files.isSignedIn(L"王"));
        EXPECT_TRUE(QFile::exists(own));

        files.removeOwnFile();  // a sign-out
        EXPECT_FALSE(QFile::exists(own));
        files.addAccount(L"alice");
        EXPECT_TRUE(QFile::exists(own));
    }
    EXPECT_FALSE(QFile::exists(own));
}

TEST_F(AccountFiles, LiveClientsAreKeptAndStaleFilesRemoved)
{
    CYnAccountFiles files(cfg);
    Child twinChild(startClientTwin());
    Child otherChild(startOtherProgram());
    const pid_t twin = twinChild.pid;
    const pid_t other = otherChild.pid;
    ASSERT_GT(twin, 0);
    ASSERT_GT(other, 0);
    const pid_t dead = deadPid();

    EXPECT_TRUE(files.isClientProcess(twin));
    EXPECT_FALSE(files.isClientProcess(other));
    EXPECT_FALSE(files.isClientProcess(dead));
    EXPECT_FALSE(files.isClientProcess(0));

    writeAccount(twin, "first\nsecond\n");
    writeAccount(other, "bob\n");
    writeAccount(dead, "carol\n");
    lctest::writeFile(folder() + "notanumber.txt", "dave\n");
    lctest::writeFile(folder() + "12.log", "erin\n");  // not a .txt: ignored

    EXPECT_TRUE(files.isSignedIn(L"second"));  // every line counts
    EXPECT_FALSE(files.isSignedIn(L"bob"));    // another program: stale
    EXPECT_FALSE(files.isSignedIn(L"carol"));  // dead: stale
    EXPECT_FALSE(files.isSignedIn(L"dave"));
    EXPECT_TRUE(QFile::exists(fileOf(twin)));
    EXPECT_FALSE(QFile::exists(fileOf(other)));
    EXPECT_FALSE(QFile::exists(fileOf(dead)));
    EXPECT_FALSE(QFile::exists(folder() + "notanumber.txt"));
    EXPECT_TRUE(QFile::exists(folder() + "12.log"));

    twinChild.stop();
    otherChild.stop();
    EXPECT_FALSE(files.isSignedIn(L"first"));  // the twin has ended now
    EXPECT_FALSE(QFile::exists(fileOf(twin)));
}

TEST_F(AccountFiles, AThreadIdIsNoClient)
{
    // /proc/<tid> answers for a thread too, with its process's program: a
    // file a killed client left under what is now a thread id of a running
    // client (here this one's) is stale.
    CYnAccountFiles files(cfg);
    std::atomic<pid_t> tid{0};
    std::atomic<bool> done{false};
    std::thread thread([&] {
        tid.store(static_cast<pid_t>(::syscall(SYS_gettid)));
        while (!done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    while (tid.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_NE(tid.load(), ::getpid());
    EXPECT_EQ(files.processState(tid.load()), CYnAccountFiles::eProcessGone);
    EXPECT_FALSE(files.isClientProcess(tid.load()));
    writeAccount(tid.load(), "henry\n");
    EXPECT_FALSE(files.isSignedIn(L"henry"));
    EXPECT_FALSE(QFile::exists(fileOf(tid.load())));
    done.store(true);
    thread.join();

    // The process itself still counts.
    Child twin(startClientTwin());
    ASSERT_GT(twin.pid, 0);
    EXPECT_EQ(files.processState(twin.pid), CYnAccountFiles::eProcessClient);
}

TEST_F(AccountFiles, LongLinesHaveNoLimit)
{
    CYnAccountFiles files(cfg);
    Child twin(startClientTwin());
    ASSERT_GT(twin.pid, 0);
    const std::string longName(5000, 'x');
    writeAccount(twin.pid, QByteArray("short\n") + QByteArray::fromStdString(longName) + "\n");
    EXPECT_TRUE(files.isSignedIn(std::wstring(longName.begin(), longName.end())));
    EXPECT_FALSE(files.isSignedIn(std::wstring(99, L'x')));
}

TEST_F(AccountFiles, UnreadableProcessListDeletesNothing)
{
    CYnAccountFiles files(cfg);
    const pid_t dead = deadPid();
    writeAccount(dead, "frank\n");
    files.setProcRoot(home.path().toStdString() + "/no-proc");
    EXPECT_EQ(files.processState(dead), CYnAccountFiles::eProcessUnknown);
    // Nobody can tell whether that client runs: its file counts and stays.
    EXPECT_TRUE(files.isSignedIn(L"frank"));
    EXPECT_FALSE(files.isSignedIn(L"grace"));
    EXPECT_TRUE(QFile::exists(fileOf(dead)));

    files.setProcRoot("/proc");
    EXPECT_FALSE(files.isSignedIn(L"frank"));
    EXPECT_FALSE(QFile::exists(fileOf(dead)));
}

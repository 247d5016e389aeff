// A picture manager that goes while the table has yet to answer one of its
// lookups (at exit the database worker outlives it): the late answer is
// dropped and nothing reaches the gone manager. A program of its own: the
// manager made here takes the process's picture hooks with it. And a program
// that ends while the manager's worker is still decoding pictures.
#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "PeerProgram.h"
#include "TestEnv.h"
#include "YnCfg.h"
#include "YnDbImgImpl.h"
#include "YnDbMgr.h"
#include "YnImgMgr.h"

namespace {

const int kUserId = 4343;

// Holds the database worker in a lookup answer of its own until released.
class HeldWorker
{
public:
    HeldWorker()
    {
        CYnDbImgImpl(true).get(1, CYnImgMgr::eImgUser, [this](bool, const std::shared_ptr<_YnImg>&) {
            std::unique_lock<std::mutex> guard(m_lock);
            m_held = true;
            m_changed.notify_all();
            m_changed.wait(guard, [this] { return m_released; });
        });
    }
    bool waitHeld()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(10), [this] { return m_held; });
    }
    void release()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
};

}  // namespace

TEST(ImgMgrTeardown, ALookupAnsweredAfterTheManagerWentIsDropped)
{
    CYnCfg::instance().setUserFolders(kUserId);
    CYnDbMgr::instance().openUserDb(kUserId);
    HeldWorker worker;
    ASSERT_TRUE(worker.waitHeld());

    std::atomic<int> answers{0};
    {
        auto mgr = std::make_unique<CYnImgMgr>();
        mgr->getImage(L"http://127.0.0.1:9/img/avatar/77.png", 77, CYnImgMgr::eImgUser, L"",
                      [&](int, const std::shared_ptr<_YnImg>&) { ++answers; });
    }
    worker.release();

    // The worker has passed the manager's lookup once a later one is in.
    std::atomic<bool> passed{false};
    CYnDbImgImpl(true).get(2, CYnImgMgr::eImgUser,
                           [&](bool, const std::shared_ptr<_YnImg>&) { passed = true; });
    ASSERT_TRUE(lctest::pumpUntil([&] { return passed.load(); }, 10000));
    lctest::pumpFor(100);
    EXPECT_EQ(0, answers.load());
}

// The worker decodes with Qt's image plug-ins and reads tables of its own,
// which go with the program's static objects: a program that ends while
// pictures are still being decoded (here from main's return, with hundreds
// left) must end soundly, its worker stopped before any of them went.
TEST(ImgMgrTeardown, AProgramEndingWhilePicturesAreDecodedEndsSoundly)
{
    for (int run = 0; run < 3; ++run) {
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        lctest::PeerProgram program("exit_while_decoding");
        program.start(lctest::binDir() + "/exit_while_decoding", {"400"}, env);
        EXPECT_TRUE(program.finish(60000)) << "run " << run;
        EXPECT_EQ(program.process().exitCode(), 0) << "run " << run;
        // A worker that went on into the static objects' teardown met them
        // gone: its failures are reported on standard output.
        const QString out = QString::fromLocal8Bit(program.process().readAllStandardOutput());
        EXPECT_FALSE(out.contains("exception")) << "run " << run << ": " << out.toStdString();
    }
}

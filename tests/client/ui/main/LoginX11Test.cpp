// The login window of the program on a real X server (Xvfb with openbox,
// started by the binary itself): what the user does while the update check
// runs is handled once the handles exist, not dropped. Where the desktop
// cannot be started the tests say why and skip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ServiceProcess.h"
#include "SpawnedPrograms.h"
#include "TestEnv.h"
#include "X11Desktop.h"
#include "YnCfg.h"
#include "YnDbMgr.h"
#include "YnDbWriteBack.h"
#include "YnFakeForms.h"
#include "YnFakeServices.h"
#include "YnFormRegistry.h"
#include "YnLiveMain.h"
#include "YnLoginControls.h"
#include "YnLoginForm.h"
#include "YnLoginFormUi.h"
#include "YnMainOpeners.h"
#include "YnServices.h"
#include "YnSystemTray.h"

using namespace lctest;

namespace {

std::string g_skip;
lctest::SpawnedPrograms g_programs;

// A program folder whose updater clicks at a point of the screen, then waits
// (at most two seconds) for the click to have been handled before it ends
// with code 0: while it runs, the program waits for it.
class ClickingUpdater
{
public:
    ClickingUpdater(const QPoint& at)
    {
        const QString script = QStringLiteral(
                                   "#!/bin/sh\n"
                                   "xdotool mousemove %1 %2 click 1\n"
                                   "i=0\n"
                                   "while [ ! -e \"$(dirname \"$0\")/handled\" ] && [ $i -lt 20 ]; do\n"
                                   "  sleep 0.1; i=$((i+1))\n"
                                   "done\n"
                                   "exit 0\n")
                                   .arg(at.x())
                                   .arg(at.y());
        lctest::writeFile(path() + "/ynupdate", script.toUtf8());
        QFile::setPermissions(path() + "/ynupdate", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString path() const { return m_dir.path(); }
    void markHandled() { lctest::writeFile(path() + "/handled", "1"); }

private:
    QTemporaryDir m_dir;
};

class LoginX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!g_skip.empty()) GTEST_SKIP() << g_skip;
        im = std::make_shared<RecordingIm>(j);
        ynInstallImService(im);
        ynInstallLiveService(std::make_shared<FakeLive>(j));
        ynInstallSdkService(std::make_shared<RecordingSdk>(j));
        ynInstallAdsService(std::make_shared<RecordingAds>(j));
        YnLoginOpeners openers;
        // Every name is remembered with a password and without auto-login:
        // whichever account the start-up puts in the fields, 登录 signs in.
        openers.findUser = [](const std::wstring& name) {
            auto row = std::make_shared<_YnUserConfig>();
            row->username = name;
            row->password = L"pw";
            return row;
        };
        openers.loadImage = [](const std::wstring&) { return std::shared_ptr<_YnImg>(); };
        openers.createMainForm = [] {};
        ynSetLoginOpeners(openers);
    }
    void TearDown() override
    {
        if (!g_skip.empty()) return;
        ynInstallImService(nullptr);
        ynInstallLiveService(nullptr);
        ynInstallSdkService(nullptr);
        ynInstallAdsService(nullptr);
        ynClearLoginOpeners();
        CYnCfg::instance().setUpdateOff(false);
    }

    Journal j;
    std::shared_ptr<RecordingIm> im;
};

// A click on 登录 while the update check still runs: nothing of it happens
// during the wait (no handle exists yet); it is handled once, after the
// handles exist.
TEST_F(LoginX11Test, AClickDuringTheUpdateCheckIsHandledOnceTheHandlesExist)
{
    auto* form = new CYnLoginForm;
    CYnLoginFormUi* ui = form->ui();
    ui->comboboxName->setEditText(QStringLiteral("alice"));
    ui->editPass->setText(QStringLiteral("liveclass-demo"));
    ASSERT_TRUE(lctest::pumpUntil(
        [&] {
            return form->windowHandle() && form->windowHandle()->isExposed() && ui->buttonLogin->isVisible();
        },
        10000));
    const QPoint at = ui->buttonLogin->mapToGlobal(ui->buttonLogin->rect().center());

    ClickingUpdater updater(at);
    // The click is "handled" as soon as the login window reacts to it.
    bool clickedDuringWait = false;
    bool waiting = true;
    std::vector<bool> handleAtPress;
    QObject::connect(ui->buttonLogin, &QPushButton::pressed, form, [&] {
        if (waiting) clickedDuringWait = true;
        handleAtPress.push_back(getHandle(eIdLogin) != nullptr);
        updater.markHandled();
    });
    {
        CYnLiveMain main;
        main.setProgramFolder(updater.path().toStdWString());
        std::vector<std::string> args{"liveclass"};
        std::vector<char*> argv{&args[0][0], nullptr};
        ASSERT_TRUE(main.init(1, argv.data()));
        waiting = false;
        EXPECT_FALSE(clickedDuringWait) << "the click was taken before any handle existed";
        ASSERT_TRUE(lctest::pumpUntil([&] { return !handleAtPress.empty(); }, 10000)) << "the click was lost";
        EXPECT_EQ(handleAtPress, std::vector<bool>{true}) << "handled once, with the login handle there";
        main.logout(false);
    }
    delete dynamic_cast<CYnSystemTray*>(getForm(eIdTray));
    delete form;
}

// The visible windows of a process, as "<id> <width> <height>".
std::vector<std::array<long, 3>> visibleWindowsOf(qint64 pid)
{
    std::vector<std::array<long, 3>> out;
    QProcess search;
    search.start("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid), "--name", ""});
    if (!search.waitForFinished(5000)) return out;
    for (const QByteArray& line : search.readAllStandardOutput().split('\n')) {
        bool ok = false;
        const long id = line.trimmed().toLong(&ok);
        if (!ok) continue;
        QProcess geometry;
        geometry.start("xdotool", {"getwindowgeometry", "--shell", QString::number(id)});
        if (!geometry.waitForFinished(5000)) continue;
        long w = 0, h = 0;
        for (const QByteArray& g : geometry.readAllStandardOutput().split('\n')) {
            if (g.startsWith("WIDTH=")) w = g.mid(6).toLong();
            if (g.startsWith("HEIGHT=")) h = g.mid(7).toLong();
        }
        out.push_back({id, w, h});
    }
    return out;
}

// An unverified account signs in by itself (remembered with auto-login) in
// the program as it runs: the verification prompt is mapped, and within one
// second its pixels show it (the white panel and the blue button), however
// long the rest of the sign-in waits behind it.
TEST_F(LoginX11Test, TheVerificationPromptIsPaintedWithinASecond)
{
    lctest::ServiceProcess service;
    ASSERT_TRUE(service.isRunning()) << service.errorString().toStdString();
    CYnDbMgr::instance().initGlobalTables();
    auto row = std::make_shared<_YnUserConfig>();
    row->userId = 10004;
    row->username = L"dave";
    row->password = L"dave-unverified";
    row->isRemember = 1;
    row->isAutoLogin = 1;
    CYnDbMgr::instance().saveUser(row);
    CYnDbMgr::instance().saveUsername(L"dave");
    ASSERT_TRUE(CYnDbWriteBackMgr::instance().flush(std::chrono::seconds(20)));
    CYnCfg::instance().file().write(CYnCfg::kSection, L"is_test", true);

    // The program's output goes to a file: a pipe nobody reads could stop it.
    QTemporaryDir outDir;
    const QString outFile = outDir.path() + "/liveclass.out";
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_SERVICE_PORT", QString::number(service.port()));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setStandardOutputFile(outFile);
    program.start(lctest::binDir() + "/liveclass", {"slient"});
    ASSERT_TRUE(program.waitForStarted(10000));
    auto output = [&] { return lctest::readFile(outFile); };

    // The prompt is the program's window of 512 x 332.
    long prompt = 0;
    QElapsedTimer mapped;
    ASSERT_TRUE(lctest::pumpUntil(
        [&] {
            for (const auto& w : visibleWindowsOf(program.processId()))
                if (w[1] == 512 && w[2] == 332) prompt = w[0];
            return prompt != 0;
        },
        60000))
        << output().toStdString();
    mapped.start();
    auto painted = [&] {
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(WId(prompt)).toImage();
        if (shot.width() != 512 || shot.height() != 332) return false;
        // The white panel below the title bar and the blue "立即认证" button.
        const bool white =
            QColor(shot.pixel(40, 120)) == Qt::white && QColor(shot.pixel(488, 230)) == Qt::white;
        const QColor button(shot.pixel(256 + 72, 332 - 16 - 30 - 20));
        return white && button.blue() > 150 && button.red() < 150;
    };
    const bool inTime = lctest::pumpUntil(painted, 1000);
    const qint64 took = mapped.elapsed();
    EXPECT_TRUE(inTime) << "not painted within 1 s of being mapped (" << took << " ms)";
    if (!inTime) {
        EXPECT_TRUE(lctest::pumpUntil(painted, 20000)) << "never painted";
    }
    program.kill();
    program.waitForFinished(5000);
    if (HasFailure()) std::fprintf(stderr, "%s\n", output().constData());
}

}  // namespace

int main(int argc, char** argv)
{
    return lctest::runX11Tests(argc, argv, "login", g_programs, g_skip, {QSize(1280, 800), {"xdotool"}});
}

// The chat input's screenshot button with the real capture program on a
// real X server (Xvfb with openbox): the capture comes back through the
// clipboard as a picture message, saved as a private file in the picture
// folder; with the hiding switch on, the live window is out of the way
// while the screen is taken and back afterwards. The binary starts its own
// X server and window manager; where they cannot be started it says why and
// skips.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <cstdlib>

#include "LiveChatTestKit.h"
#include "TestEnv.h"
#include "X11Desktop.h"
#include "YnLiveFormInput.h"
#include "YnScreenshotThread.h"

using namespace livechattest;

namespace {

std::string g_skip;
lctest::SpawnedPrograms g_programs;

class InputX11 : public ::testing::Test
{
protected:
    Env env;
    QTemporaryDir dir;
    QWidget window;
    CYnLiveFormInput* input = nullptr;

    void SetUp() override
    {
        if (!g_skip.empty()) GTEST_SKIP() << g_skip;
        ASSERT_TRUE(QFileInfo(CYnScreenshotThread::programPath()).isExecutable())
            << CYnScreenshotThread::programPath().toStdString() << " was not built beside the test";
        env.pictures = dir.filePath(QStringLiteral("pictures"));
        window.resize(360, 140);
        input = new CYnLiveFormInput(&window, &window);
        input->setGeometry(0, 0, 360, 103);
        window.show();
        ASSERT_TRUE(lctest::pumpUntil([&] { return window.isVisible() && window.windowHandle(); }, 10000));
        // Placed by the window manager and painted: the screen shows the
        // window at its centre, not the bare screen.
        ASSERT_TRUE(lctest::pumpUntil(
            [&] {
                m_windowCentre = window.mapToGlobal(window.rect().center());
                return farApart(screenPixel(m_windowCentre), screenPixel(kBare));
            },
            10000))
            << "the window never showed on the screen";
    }
    static QColor screenPixel(const QPoint& at)
    {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, at.x(), at.y(), 1, 1)
            .toImage()
            .pixelColor(0, 0);
    }
    static int difference(const QColor& a, const QColor& b)
    {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    }
    static bool farApart(const QColor& a, const QColor& b) { return difference(a, b) > 60; }
    int sends() const { return env.live.count("send"); }

    // The sent picture: a private file in the picture folder, the size of
    // the screen; whether the live window is in it, read at the window's
    // centre against the bare screen around it.
    void expectScreenPicture(bool windowInPicture)
    {
        const auto* sent = env.live.last("send");
        ASSERT_NE(nullptr, sent);
        EXPECT_EQ(4, sent->a);
        const QFileInfo saved(QString::fromStdWString(sent->text));
        EXPECT_EQ(env.pictures, saved.absolutePath());
        EXPECT_TRUE(saved.fileName().endsWith(QStringLiteral(".jpg")));
        EXPECT_EQ(QFileDevice::ReadOwner | QFileDevice::WriteOwner,
                  saved.permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ReadGroup | QFileDevice::ReadOther));
        const QImage shot(saved.absoluteFilePath());
        ASSERT_EQ(QSize(1920, 1080), shot.size());
        const int diff = difference(shot.pixelColor(kBare), shot.pixelColor(m_windowCentre));
        if (windowInPicture)
            EXPECT_GT(diff, 60) << "the window is not in the picture";
        else
            EXPECT_LT(diff, 30) << "the window is in the picture";
    }
    // A point of the bare screen, away from every window.
    static constexpr QPoint kBare{1910, 1070};
    QPoint m_windowCentre;
};

}  // namespace

TEST_F(InputX11, TheCaptureIsSentAsAPicture)
{
    env.shotType = 0;
    input->screenshotButton()->click();
    ASSERT_TRUE(lctest::pumpUntil([&] { return sends() == 1; }, 30000)) << "no picture was sent";
    expectScreenPicture(true);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(InputX11, TheWindowStepsAsideWhileTheScreenIsTaken)
{
    env.shotType = 1;
    input->resetCoolDown();
    input->screenshotButton()->click();
    EXPECT_FALSE(window.isVisible()) << "the live window stayed in the picture";
    ASSERT_TRUE(lctest::pumpUntil([&] { return sends() == 1; }, 30000)) << "no picture was sent";
    expectScreenPicture(false);
    EXPECT_TRUE(lctest::pumpUntil([&] { return window.isVisible(); }, 10000))
        << "the window did not come back";
}

int main(int argc, char** argv)
{
    return lctest::runX11Tests(argc, argv, "input", g_programs, g_skip);
}

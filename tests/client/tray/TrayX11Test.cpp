// The tray icon on a real X server: Xvfb with the openbox window manager and
// trayer as the notification area (XEmbed; with no session bus Qt docks
// there). The icon docks, the pointer over it pops the new-message box on the
// screen and leaving the box hides it, one click on the icon while something
// waits opens it (again for the next), and a right click opens the HTML menu.
// The binary starts its own X server, window manager and tray host; where
// they cannot be started it says why and skips.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>
#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "SpawnedPrograms.h"
#include "TestEnv.h"
#include "TrayTestUtil.h"
#include "X11Desktop.h"
#include "YnFormRegistry.h"
#include "YnMsgBoxForm.h"
#include "YnSystemTray.h"
#include "YnSystemTrayMenu.h"
#include "YnTrayDesktop.h"
#include "YnTrayOpeners.h"
#include "YnWindowPlacement.h"

namespace {

std::string g_skip;  // why the X tests cannot run, empty when they can
lctest::SpawnedPrograms g_programs;

void xdotool(const QStringList& args)
{
    std::vector<std::string> argv{"xdotool"};
    for (const QString& a : args) argv.push_back(a.toStdString());
    g_programs.run(argv);
}

class TrayX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!g_skip.empty()) GTEST_SKIP() << g_skip;
        tray = new CYnSystemTray;
        // Docked: the tray host has placed the icon on its panel at the
        // bottom of the screen, and has done laying it out (it is put in
        // the panel at one size, then moved and sized to the panel's).
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const int bottomHalf = screen.height() / 2;
        QRect last;
        QElapsedTimer same;
        same.start();
        ASSERT_TRUE(lctest::pumpUntil(
            [&] {
                const QRect now = icon();
                if (now != last) {
                    last = now;
                    same.restart();
                }
                return now.isValid() && !now.isEmpty() && now.top() > bottomHalf && screen.contains(now) &&
                       same.elapsed() >= 300;
            },
            15000))
            << "the icon did not dock: " << icon().x() << "," << icon().y() << " " << icon().width() << "x"
            << icon().height();
    }
    void TearDown() override
    {
        delete tray;
        lctest::pumpFor(100);
    }
    // Where the tray reads its icon's place (the X server's answer).
    QRect icon() const { return ynTrayDesktop()->iconGeometry(tray->trayIcon()); }

    CYnSystemTray* tray = nullptr;
};

TEST_F(TrayX11Test, IconDocksInTheTrayHost)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(screen.contains(icon())) << icon().x() << "," << icon().y();
    EXPECT_GT(icon().center().y(), screen.height() - 40);  // on the bottom panel
    EXPECT_TRUE(tray->isFormVisible());
}

TEST_F(TrayX11Test, PointerOverTheIconPopsTheBoxAndLeavingItHidesIt)
{
    QCursor::setPos(QPoint(20, 20));
    tray->addMessage(0, traytest::chatItem(traytest::contact(5, L"ann", L"hello")));
    CYnMsgBoxForm* box = tray->msgBox();
    // The docked icon says when the pointer comes: after one look the
    // pointer is not polled.
    ASSERT_TRUE(lctest::pumpUntil([this] { return !tray->hoverTimer()->isActive(); }, 5000))
        << "the pointer is still polled";
    QCursor::setPos(icon().center());
    ASSERT_TRUE(lctest::pumpUntil([box] { return box->isVisible(); }, 5000)) << "no box over the icon";
    ASSERT_TRUE(lctest::settles(box)) << "the box never stayed in one place";
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect content = box->geometry().marginsRemoved(QMargins(16, 16, 16, 16));
    EXPECT_TRUE(available.contains(content));
    // Right above the icon, shadow and all: the margin must not cover it.
    EXPECT_EQ(box->geometry().bottom(), icon().top() - 1);
    EXPECT_FALSE(box->geometry().intersects(icon()));
    QDir().mkpath(lctest::binaryDir() + "/test-shots");
    QGuiApplication::primaryScreen()->grabWindow(0).save(lctest::binaryDir() + "/test-shots/tray-box.png");

    QCursor::setPos(content.center());  // into the box
    ASSERT_TRUE(lctest::pumpUntil([box] { return box->isHovered(); }, 5000));
    QCursor::setPos(QPoint(20, 20));  // and out again
    ASSERT_TRUE(lctest::pumpUntil([box] { return !box->isVisible(); }, 5000));
    EXPECT_TRUE(tray->isHoverWatched());
    // And the pointer coming back onto the icon brings it again.
    ASSERT_TRUE(lctest::pumpUntil([this] { return !tray->hoverTimer()->isActive(); }, 5000));
    QCursor::setPos(icon().center());
    EXPECT_TRUE(lctest::pumpUntil([box] { return box->isVisible(); }, 5000)) << "no box the second time";
}

TEST_F(TrayX11Test, RightClickOpensTheHtmlMenu)
{
    // This desktop has no compositor: the popup's translucent pixels round
    // the panel would show black, so its shape is the panel and the logo.
    ynSetCompositorOverride(0);
    tray->doAction(8);
    const QPoint at = icon().center();
    xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "3"});
    CYnSystemTrayMenu* menu = tray->trayIcon();
    ASSERT_TRUE(lctest::pumpUntil([menu] { return menu->trayMenu()->isVisible(); }, 5000)) << "no menu";
    EXPECT_TRUE(lctest::pumpUntil([menu] { return menu->isBridgeAttached(); }, 10000));
    ASSERT_TRUE(lctest::settles(menu->trayMenu())) << "the menu never stayed in one place";
    EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(menu->trayMenu()->geometry()));
    EXPECT_EQ(menu->menuWidget()->width(), 176);

    QWebFrame* frame = menu->webView()->page()->mainFrame();
    const auto inMenu = [menu](const QPoint& p) { return menu->webView()->mapTo(menu->trayMenu(), p); };
    const QRect panel = frame->findFirstElement("ul").geometry();
    const QRect logo = frame->findFirstElement("#li5 .icons").geometry();
    ASSERT_FALSE(panel.isEmpty());
    ASSERT_FALSE(logo.isEmpty()) << "signed in: the first row carries the logo";
    const QRegion shape = menu->trayMenu()->mask();
    EXPECT_TRUE(shape.contains(inMenu(panel.center())));
    EXPECT_TRUE(shape.contains(inMenu(panel.bottomRight())));
    EXPECT_TRUE(shape.contains(inMenu(logo.topLeft() + QPoint(24, 10)))) << "the logo's top";
    EXPECT_FALSE(shape.contains(inMenu(logo.topLeft()))) << "round the logo";
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(inMenu(QPoint(panel.right() - 2, logo.top() + 2)))) << "beside the logo";
    ynSetCompositorOverride(-1);
    QGuiApplication::primaryScreen()->grabWindow(0).save(lctest::binaryDir() + "/test-shots/tray-menu.png");
    menu->trayMenu()->hide();
}

// Something waits: the pointer rests on the icon, the box comes up beside
// it, and one click on the icon (its upper part, where the box's shadow would
// lie) opens what waits. The margin is kept as with a compositing window
// manager, where its transparent pixels still take the pointer. Then the next
// notice: the box comes up again on the pointer, and one click opens it.
TEST_F(TrayX11Test, OneClickOnTheIconOpensWhatWaitsWhileTheBoxIsUp)
{
    ynSetCompositorOverride(1);
    traytest::FakeTrayHandle handle;
    traytest::FakeChatHandle chat;
    registerHandle(eIdTray, &handle);
    registerHandle(eIdChat, &chat);
    std::vector<std::string> opened;
    YnTrayOpeners openers;
    openers.showChatForm = [&] { opened.push_back("chat"); };
    openers.showFriendBox = [&] { opened.push_back("friendbox"); };
    ynSetTrayOpeners(openers);
    CYnMsgBoxForm* box = tray->msgBox();

    const struct Round
    {
        SharedYnImUserMsgPtr item;
        int kind;
        const char* opens;
    } rounds[] = {
        {traytest::chatItem(traytest::contact(5, L"ann", L"hello")), 0, "chat"},
        {traytest::noticeItem(traytest::contact(6, L"ben"), 7), 2, "friendbox"},
        {traytest::chatItem(traytest::contact(7, L"cid", L"again")), 0, "chat"},
    };
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.opens);
        opened.clear();
        xdotool({"mousemove", "20", "20"});
        tray->addMessage(r.kind, r.item);
        ASSERT_TRUE(lctest::pumpUntil([this] { return tray->flashTimer()->isActive(); }, 3000));
        const QPoint at(icon().center().x(), icon().top() + 4);
        xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())});
        ASSERT_TRUE(lctest::pumpUntil([box] { return box->isVisible(); }, 5000)) << "no box over the icon";
        EXPECT_FALSE(box->geometry().intersects(icon()));
        xdotool({"click", "1"});
        EXPECT_TRUE(lctest::pumpUntil([&] { return !opened.empty(); }, 5000)) << "the click opened nothing";
        EXPECT_EQ(opened, std::vector<std::string>{r.opens});
        EXPECT_FALSE(tray->flashTimer()->isActive());
        EXPECT_TRUE(lctest::pumpUntil([box] { return !box->isVisible(); }, 3000));
        EXPECT_EQ(handle.shows, 0) << "what waited was opened, not the main window";
    }
    ynSetCompositorOverride(-1);
    unregisterHandle(eIdTray);
    unregisterHandle(eIdChat);
    ynClearTrayOpeners();
}

}  // namespace

int main(int argc, char** argv)
{
    return lctest::runX11Tests(argc, argv, "tray", g_programs, g_skip, {QSize(1280, 800), {"xdotool"}, true});
}

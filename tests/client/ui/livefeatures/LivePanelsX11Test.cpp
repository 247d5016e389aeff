// The live room's translucent windows on a real X server without a
// compositor (Xvfb with openbox): the gift panels (fireworks, flowers, gold
// microphone, cash reward), the treasure hint bubble and publish form, and
// the dimmed card that follows a rating. Without a compositor a pixel a
// window leaves transparent shows black, so each window either cuts such
// parts away (the light root window shows through) or paints them: a
// picture of the screen where the window lies has no black in its frame.
// The binary starts its own X server and window manager; where they cannot
// be started it says why and skips.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "GiftTestKit.h"
#include "TestEnv.h"
#include "X11Desktop.h"
#include "YnLiveFormFirework.h"
#include "YnLiveFormMark.h"
#include "YnLiveFormReward.h"
#include "YnLiveFormRewards.h"
#include "YnLiveRewardWeb.h"
#include "YnTreasureForm.h"
#include "YnTreasurePop.h"
#include "YnWindowPlacement.h"

namespace {

std::string g_skip;
lctest::SpawnedPrograms g_programs;

// The root window's colour: light, so that a black pixel is the window's.
constexpr quint32 kRoot = 0xdde3e8;

void paintRootWindow(quint32 rgb)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t pixel = rgb;  // a true-colour screen: the pixel is the colour
    xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXEL, &pixel);
    xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
    // A round trip: the server has done both when it answers.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

// What the screen shows there. The root window's picture keeps the alpha of
// a translucent window's pixels, which the screen does not show: dropped.
QImage screenAt(const QRect& r)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

bool black(const QColor& c)
{
    return c.red() < 12 && c.green() < 12 && c.blue() < 12;
}

// The black pixels of a picture outside `skip`.
int blackPixels(const QImage& shot, const QRect& skip, QPoint* first = nullptr)
{
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (!skip.contains(x, y) && black(shot.pixelColor(x, y))) {
                if (n++ == 0 && first) *first = QPoint(x, y);
            }
    return n;
}

// The inside of a window's body (its named widget), where the content may
// draw black (a spin box's arrows, a select's), less a ring along its edge
// and corners, which is checked.
QRect insideOf(QWidget* window, const char* body)
{
    auto* w = window->findChild<QWidget*>(QString::fromLatin1(body));
    if (!w) return QRect();
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size()).adjusted(8, 8, -8, -8);
}

void saveShot(const QImage& shot, const QString& name)
{
    const QString dir = lctest::binaryDir() + "/test-shots";
    QDir().mkpath(dir);
    shot.save(dir + "/" + name + ".png");
}

std::string text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// Waits until the window is mapped where it says it is and the screen there
// has held still (painted, and any page in it drawn), then returns the
// picture.
QImage settledShot(QWidget* w)
{
    lctest::pumpUntil([w] { return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); },
                      10000);
    QImage last;
    QImage shot;
    lctest::pumpUntil(
        [&] {
            lctest::pumpFor(150);
            shot = screenAt(w->geometry());
            const bool same = !last.isNull() && shot == last;
            last = shot;
            return same;
        },
        10000);
    return shot;
}

class LivePanelsX11 : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!g_skip.empty()) return;
        paintRootWindow(kRoot);
    }
    void SetUp() override
    {
        if (!g_skip.empty()) GTEST_SKIP() << g_skip;
        ASSERT_FALSE(ynCompositorRunning()) << "this test's display runs no compositor";
        // Stands in for the gift bar and the live window the windows belong
        // to, away from where they open.
        owner = std::make_unique<QWidget>();
        owner->setGeometry(900, 700, 200, 100);
    }
    void TearDown() override
    {
        for (const QPointer<QWidget>& w : opened) delete w.data();
        opened.clear();
        owner.reset();
        lctest::pumpFor(50);
    }

    // Shows a window (through `show`), waits until the screen shows it and
    // checks that no part of it is black but inside its body (named),
    // where its content is.
    void expectNoBlack(QWidget* w, const std::function<void()>& show, const char* what,
                       const char* body = nullptr)
    {
        opened.push_back(w);
        show();
        ASSERT_TRUE(lctest::pumpUntil([w] { return w->isVisible(); }, 20000)) << what << " did not come up";
        const QImage shot = settledShot(w);
        saveShot(shot, QString("panel_%1").arg(QString::fromUtf8(what).replace(' ', '_')));
        const QRect skip = body ? insideOf(w, body) : QRect();
        if (body) {
            EXPECT_FALSE(skip.isNull()) << what << " has no " << body;
        }
        QPoint at;
        const int n = blackPixels(shot, skip, &at);
        EXPECT_EQ(n, 0) << what << " at " << text(w->geometry()) << ": " << n << " black pixels outside "
                        << text(skip) << ", the first at " << at.x() << "," << at.y();
    }

    std::unique_ptr<QWidget> owner;
    std::vector<QPointer<QWidget>> opened;
};

}  // namespace

TEST_F(LivePanelsX11, TheGiftPanelsShowNoBlackFrame)
{
    struct Case
    {
        const char* what;
        std::function<CYnLiveRewardBase*(QWidget*)> make;
        const char* body;
    };
    const Case cases[] = {
        {"fireworks", [](QWidget* p) { return new CYnLiveFormFirework(p); }, "FireworkWidMain"},
        {"flowers", [](QWidget* p) { return new CYnLiveFormFlower(p); }, "reward_widgetMain"},
        {"gold microphone", [](QWidget* p) { return new CYnLiveFormGoldMic(p); }, "reward_widgetMain"},
        {"cash reward", [](QWidget* p) { return new CYnLiveFormReward(p); }, "reward_widgetMain"},
    };
    for (const Case& c : cases) {
        CYnLiveRewardBase* panel = c.make(owner.get());
        // As the gift bar opens them; the pages hold them back until loaded.
        panel->setHideOnLeave(false);
        panel->setHideOnDeactivate(false);
        expectNoBlack(
            panel, [panel] { panel->popupAt(QPoint(200, 150)); }, c.what, c.body);
        panel->hide();
    }
}

TEST_F(LivePanelsX11, TheTreasureHintAndPublishFormShowNoBlack)
{
    auto* toast = new CYnTreasureToast(owner.get());
    toast->setFixedSize(232, 100);
    // As the chest words it.
    toast->setText(
        QStringLiteral("<font color='#575e65'>发送 \"</font><font color='#cb32fd'>go</font>"
                       "<font color='#575e65'>\" 可增加中奖概率</font>"));
    toast->move(300, 200);
    expectNoBlack(
        toast, [toast] { toast->showWindow(); }, "treasure hint");
    toast->hide();

    auto* form = new CYnTreasureForm(nullptr);
    form->move(300, 200);
    // It shows itself once its page has loaded.
    expectNoBlack(
        form, [] {}, "treasure publish form", "global_widgetMain");

    // The page is transparent: the form's body shows through it down to its
    // very corners, which stay as white as the rest of it (no shadow lies
    // over them).
    auto* body = form->findChild<QWidget*>(QStringLiteral("global_widgetMain"));
    ASSERT_TRUE(body);
    const QImage shot = settledShot(form);
    const QRect inside = QRect(body->mapTo(form, QPoint(0, 0)), body->size()).adjusted(1, 1, -1, -1);
    const QSize corner(40, 40);
    const QRect corners[] = {
        QRect(inside.bottomLeft() - QPoint(0, corner.height() - 1), corner),
        QRect(inside.bottomRight() - QPoint(corner.width() - 1, corner.height() - 1), corner)};
    for (const QRect& r : corners) {
        QPoint at;
        int grey = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (shot.pixelColor(x, y).lightness() < 245 && grey++ == 0) at = QPoint(x, y);
        EXPECT_EQ(grey, 0) << "the body's corner " << text(r) << " has " << grey
                           << " shaded pixels, the first at " << at.x() << "," << at.y() << ": "
                           << shot.pixelColor(at).name().toStdString();
    }
}

// After a rating the card asking for a red packets rain dims the live
// window for a few seconds: the live window stays in sight under it.
TEST_F(LivePanelsX11, TheRatingCardDimsTheLiveWindowInsteadOfBlackingItOut)
{
    QWidget live;
    live.setWindowFlags(Qt::FramelessWindowHint);
    // White (a style sheet would reach the card, the window's child, too).
    QPalette white = live.palette();
    white.setColor(QPalette::Window, Qt::white);
    live.setPalette(white);
    live.setAutoFillBackground(true);
    live.setGeometry(100, 80, 900, 640);
    live.show();
    ASSERT_TRUE(
        lctest::pumpUntil([&] { return live.windowHandle() && live.windowHandle()->isExposed(); }, 10000));
    // The live window is on the screen, white, before the card dims it.
    ASSERT_TRUE(lctest::pumpUntil(
        [&] {
            const QImage under = screenAt(live.geometry());
            return !under.isNull() &&
                   under.pixelColor(under.width() / 2, under.height() / 2) == QColor(Qt::white);
        },
        10000));

    auto* card = new CYnLiveFormMarkResult(&live);
    card->setTeacher(QStringLiteral("小波"), QPixmap());
    card->setStudentName(QStringLiteral("小爱"));
    expectNoBlack(
        card, [card] { card->showWindow(); }, "rating card");
    // Dimmed: the white live window shows grey through the card.
    const QImage shot = screenAt(card->geometry());
    const QColor middle = shot.pixelColor(shot.width() / 2, shot.height() / 4);
    EXPECT_GT(middle.red(), 60) << middle.name().toStdString();
    EXPECT_LT(middle.red(), 230) << middle.name().toStdString();
    card->close();
}

// The rating's reward form is the gift bar's 打赏 form. However the student
// last closed that form on its pay page in this live (its close button
// clicked with the real pointer, Escape, the pointer leaving it), or never
// opened it, the form a rating opens comes up on its amounts while the
// pointer is elsewhere (at the rating window she has just used) and stays.
TEST_F(LivePanelsX11, TheRatingsRewardFormStaysHoweverTheLastOneWasClosed)
{
    gifttest::LiveHandleScope live;
    auto* bar = new CYnLiveFormRewards(owner.get(), nullptr);
    auto* row = new QHBoxLayout(owner.get());
    row->addWidget(bar, 0, Qt::AlignRight | Qt::AlignBottom);
    owner->setGeometry(700, 760, 400, 100);
    owner->show();
    ASSERT_TRUE(lctest::pumpUntil([&] { return owner->windowHandle() && owner->windowHandle()->isExposed(); },
                                  10000));

    const auto pointerAt = [](const QPoint& at) {
        g_programs.run({"xdotool", "mousemove", std::to_string(at.x()), std::to_string(at.y())});
        return lctest::pumpUntil([&] { return QCursor::pos() == at; }, 5000);
    };
    // On the screen (mapped and drawn), where a click or the pointer reaches
    // it, with its pages loaded.
    const auto onScreen = [](CYnLiveFormReward* r) {
        return r->isVisible() && r->isLoaded() && r->windowHandle() && r->windowHandle()->isExposed();
    };
    // Where the rating window was: away from the form and the gift bar.
    const QPoint elsewhere(120, 120);
    const struct
    {
        const char* name;
        // Closes the form shown on its pay page; empty: it was never opened.
        std::function<void(CYnLiveFormReward*)> close;
    } rows[] = {
        {"never opened", nullptr},
        {"closed with its close button",
         [&](CYnLiveFormReward* r) {
             const QPoint at = r->closeButton()->mapToGlobal(r->closeButton()->rect().center());
             ASSERT_TRUE(pointerAt(at));
             // The window system has put the pointer on the button.
             ASSERT_TRUE(lctest::pumpUntil([&] { return r->closeButton()->underMouse(); }, 10000));
             g_programs.run({"xdotool", "click", "1"});
         }},
        {"closed with Escape",
         [&](CYnLiveFormReward* r) {
             ASSERT_TRUE(pointerAt(r->geometry().center()));
             ASSERT_TRUE(lctest::pumpUntil([&] { return r->underMouse(); }, 10000));
             r->activateWindow();
             ASSERT_TRUE(lctest::pumpUntil([&] { return r->isActiveWindow(); }, 10000));
             g_programs.run({"xdotool", "key", "Escape"});
         }},
        {"hidden as the pointer left it",
         [&](CYnLiveFormReward* r) {
             ASSERT_TRUE(pointerAt(r->geometry().center()));
             ASSERT_TRUE(lctest::pumpUntil([&] { return r->underMouse(); }, 10000));
             ASSERT_TRUE(pointerAt(elsewhere));
         }},
    };
    CYnLiveFormReward* reward = nullptr;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.close) {
            // 打赏: the form over its button, an amount, its pay page.
            bar->showRewardForm();
            reward = bar->rewardForm();
            ASSERT_TRUE(lctest::pumpUntil([&] { return onScreen(reward); }, 20000));
            gifttest::js(reward->beginView(), "redPaper.amount = 5.2; $('#reward').click(); 0");
            ASSERT_EQ(reward->currentPage(), CYnLiveFormReward::PageCode);
            ASSERT_NO_FATAL_FAILURE(row.close(reward));
            ASSERT_TRUE(lctest::pumpUntil([&] { return !reward->isVisible(); }, 10000));
        }
        // She goes to the rating window and submits there; the pointer is
        // no longer over anything of the form's, and the window system has
        // told so.
        ASSERT_TRUE(pointerAt(elsewhere));
        if (reward) {
            ASSERT_TRUE(lctest::pumpUntil([&] { return !reward->underMouse(); }, 10000));
        }

        // The rating's hand-off.
        bar->showRewardForm();
        reward = bar->rewardForm();
        ASSERT_TRUE(lctest::pumpUntil([&] { return onScreen(reward); }, 20000));
        EXPECT_EQ(reward->currentPage(), CYnLiveFormReward::PageBegin);
        // Nothing is set to hide it until the pointer has been in it: it is
        // still there after three of the checks' half seconds.
        EXPECT_FALSE(reward->hideTimer()->isActive());
        lctest::pumpFor(1600);
        EXPECT_TRUE(reward->isVisible());
        reward->clickClose();
        ASSERT_TRUE(lctest::pumpUntil([&] { return reward->isLoaded(); }, 20000));
    }
}

int main(int argc, char** argv)
{
    return lctest::runX11Tests(argc, argv, "live panels", g_programs, g_skip,
                               {QSize(1280, 1024), {"xdotool"}});
}

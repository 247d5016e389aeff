// Where the program's windows come up on a real X server (Xvfb with openbox,
// no compositor), with the placement the application installs: a main
// window kept on top lies at each edge of the screen in turn (and once in
// the middle), and each window the program opens from it is checked: its
// visible part inside the screen's available area, a dialog centred on the
// main window (as near as the screen lets it), the windows above the kept
// main window and the active one; and, without a compositor, a shadowed
// window shows no black margin but a one-pixel edge. The binary starts its
// own X server and window manager; where they cannot be started it says why
// and skips.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SpawnedPrograms.h"
#include "TestEnv.h"
#include "X11Desktop.h"
#include "YnAskBox.h"
#include "YnDragWidget.h"
#include "YnEmotionForm.h"
#include "YnMessageBox.h"
#include "YnWindowPlacement.h"

namespace {

std::string g_skip;  // why the X tests cannot run, empty when they can
lctest::SpawnedPrograms g_programs;

constexpr int kShadow = 16;

// The windows of the display from bottom to top, as the window manager
// stacks them.
std::vector<xcb_window_t> stackingOrder()
{
    std::vector<xcb_window_t> out;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return out;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char* name = "_NET_CLIENT_LIST_STACKING";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(std::strlen(name)), name), nullptr);
    if (atom) {
        xcb_get_property_reply_t* list = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 4096), nullptr);
        if (list && list->format == 32) {
            const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
            out.assign(ids, ids + xcb_get_property_value_length(list) / 4);
        }
        std::free(list);
        std::free(atom);
    }
    xcb_disconnect(c);
    return out;
}

// Whether `upper` is stacked above `lower`. (The native window's own id: a
// window that changes layer before it is mapped gets a new one.)
bool stackedAbove(QWidget* upper, QWidget* lower)
{
    const std::vector<xcb_window_t> order = stackingOrder();
    const xcb_window_t u = xcb_window_t(upper->windowHandle()->winId());
    const xcb_window_t l = xcb_window_t(lower->windowHandle()->winId());
    int up = -1, low = -1;
    for (int i = 0; i < int(order.size()); ++i) {
        if (order[i] == u) up = i;
        if (order[i] == l) low = i;
    }
    return up >= 0 && low >= 0 && up > low;
}

QRect available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Where a window lies on the screen, its frame included. A frameless window
// has none: Qt's frame geometry of it is read from the window manager's
// frame window, and read while openbox still sets that frame up it says 1x1
// until the window next moves, though the window is mapped at its size.
QRect outerGeometry(QWidget* w)
{
    return (w->windowFlags() & Qt::FramelessWindowHint) ? w->geometry() : w->frameGeometry();
}

// The visible part of a window: without a compositor a shadowed one shows
// its body and a one-pixel edge.
QRect visiblePart(QWidget* w)
{
    const QMargins m = ynShadowMargins(w);
    const QMargins shown = m.isNull() ? m : m - QMargins(1, 1, 1, 1);
    return outerGeometry(w).marginsRemoved(shown);
}

std::string text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// Along each axis the window is centred on `centre`, or where the screen
// stops it, against the edge of the available area.
bool centredAsFarAsTheScreenLets(const QRect& shown, const QPoint& centre)
{
    const QRect area = available();
    const bool x = std::abs(shown.center().x() - centre.x()) <= 1 || shown.left() == area.left() ||
                   shown.right() == area.right();
    const bool y = std::abs(shown.center().y() - centre.y()) <= 1 || shown.top() == area.top() ||
                   shown.bottom() == area.bottom();
    return x && y;
}

// A plain white window under everything, so that what shows through a
// window's cut-away margin is known.
class Backdrop : public QWidget
{
public:
    Backdrop() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setStyleSheet("background: white;");
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
        setGeometry(QGuiApplication::primaryScreen()->geometry());
    }
};

struct Where
{
    const char* name;
    // The main window's visible body, flush with the edge named.
    std::function<QPoint(const QRect& area, const QSize& body)> topLeft;
};

const Where kWhere[] = {
    {"middle",
     [](const QRect& a, const QSize& b) { return a.center() - QPoint(b.width() / 2, b.height() / 2); }},
    {"left edge",
     [](const QRect& a, const QSize& b) { return QPoint(a.left(), a.center().y() - b.height() / 2); }},
    {"right edge",
     [](const QRect& a, const QSize& b) {
         return QPoint(a.right() + 1 - b.width(), a.center().y() - b.height() / 2);
     }},
    {"top edge",
     [](const QRect& a, const QSize& b) { return QPoint(a.center().x() - b.width() / 2, a.top()); }},
    {"bottom edge",
     [](const QRect& a, const QSize& b) {
         return QPoint(a.center().x() - b.width() / 2, a.bottom() + 1 - b.height());
     }},
    {"top left corner", [](const QRect& a, const QSize&) { return a.topLeft(); }},
    {"bottom right corner",
     [](const QRect& a, const QSize& b) {
         return a.bottomRight() + QPoint(1, 1) - QPoint(b.width(), b.height());
     }},
};

class PlacementX11 : public ::testing::TestWithParam<int>
{
protected:
    static void SetUpTestSuite()
    {
        if (!g_skip.empty()) return;
        ynInstallWindowPlacement();
        s_backdrop = new Backdrop;
        s_backdrop->show();
        lctest::pumpUntil([] { return s_backdrop->isVisible(); }, 5000);
    }
    static void TearDownTestSuite()
    {
        delete s_backdrop;
        s_backdrop = nullptr;
    }

    void SetUp() override
    {
        if (!g_skip.empty()) GTEST_SKIP() << g_skip;
        // The main window: shadowed, frameless, kept on top by the user.
        main = new CYNDragWidget;
        main->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        main->resize(312 + 2 * kShadow, 600 + 2 * kShadow);
        const Where& where = kWhere[GetParam()];
        // Its visible part (the body and the one-pixel edge) flush with the
        // edge named.
        const QSize shown = main->size() - QSize(2 * (kShadow - 1), 2 * (kShadow - 1));
        const QPoint visible = where.topLeft(available(), shown);
        main->move(visible - QPoint(kShadow - 1, kShadow - 1));
        main->show();
        main->activateWindow();
        ASSERT_TRUE(lctest::pumpUntil(
            [this] { return main->isVisible() && QApplication::activeWindow() == main.data(); }, 10000));
        ASSERT_TRUE(
            lctest::pumpUntil([this, visible] { return visiblePart(main).topLeft() == visible; }, 10000))
            << where.name << ": " << text(outerGeometry(main));
    }
    void TearDown() override
    {
        for (QWidget* w : opened)
            if (w) delete w;
        delete main;
        lctest::pumpFor(50);
    }

    // Shows w (through `show`), waits until it is mapped and placed, and
    // checks what every window must hold.
    void expectPlacedWell(QWidget* w, const std::function<void()>& show, const char* what, bool dialog,
                          bool activates)
    {
        opened.push_back(w);
        show();
        ASSERT_TRUE(lctest::pumpUntil(
            [w] { return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); }, 10000))
            << what;
        const char* where = kWhere[GetParam()].name;
        // openbox may still move what it maps: the place counts once it held,
        // with the window at its size (a busy machine may show it first at
        // none).
        QRect last;
        QElapsedTimer held;
        lctest::pumpUntil(
            [&] {
                const QRect now = outerGeometry(w);
                if (now != last || visiblePart(w).isEmpty()) {
                    last = now;
                    held.invalidate();
                    return false;
                }
                if (!held.isValid()) held.start();
                return held.elapsed() >= 150;
            },
            10000);
        const QRect shown = visiblePart(w);
        EXPECT_TRUE(available().contains(shown)) << what << " with the main window at the " << where << ": "
                                                 << text(shown) << " outside " << text(available());
        if (dialog)
            EXPECT_TRUE(centredAsFarAsTheScreenLets(shown, visiblePart(main).center()))
                << what << " with the main window at the " << where << ": " << text(shown)
                << " for the main window's " << text(visiblePart(main));
        EXPECT_TRUE(lctest::pumpUntil([&] { return stackedAbove(w, main); }, 5000))
            << what << " is not above the main window kept on top (" << where << ")";
        if (activates)
            EXPECT_TRUE(lctest::pumpUntil([w] { return QApplication::activeWindow() == w; }, 5000))
                << what << " is not the active window (" << where << ")";
    }

    static Backdrop* s_backdrop;
    QPointer<CYNDragWidget> main;
    std::vector<QPointer<QWidget>> opened;
};

Backdrop* PlacementX11::s_backdrop = nullptr;

TEST_P(PlacementX11, TheExitQuestionComesUpOnTheMainWindow)
{
    // As the tray asks it: a box without a parent.
    auto* box = new CYnAskBox;
    expectPlacedWell(
        box, [box] { box->showWindow(); }, "the exit question", true, false);
}

TEST_P(PlacementX11, AMessageBoxComesUpOnItsWindow)
{
    auto* box = new CYnMessageBox(main);
    box->setText("x");
    expectPlacedWell(
        box, [box] { box->showWindow(); }, "a message box", true, false);
}

TEST_P(PlacementX11, AWindowWithoutAPlaceComesUpOnTheMainWindowAboveItAndActive)
{
    // The profile and the friend box: shadowed windows of their own that
    // nobody places.
    auto* form = new CYNDragWidget;
    form->resize(520 + 2 * kShadow, 560 + 2 * kShadow);
    expectPlacedWell(
        form,
        [form] {
            form->showWindow();
            form->activateWindow();
        },
        "a window of its own", true, true);
}

TEST_P(PlacementX11, TheEmojiPickerStaysOnTheScreen)
{
    auto* picker = new CYnEmotionForm(nullptr);
    // Above the button at the main window's left end, as the chat window
    // opens it.
    const QPoint button = visiblePart(main).topLeft() + QPoint(20, 40);
    expectPlacedWell(
        picker,
        [picker, button] {
            picker->popupAt(QPoint(button.x() - picker->width() / 2, button.y() - picker->height()));
        },
        "the emoji picker", false, false);
}

TEST_P(PlacementX11, QtsFileDialogComesUpAboveTheMainWindow)
{
    auto* dialog = new QFileDialog(nullptr, "选择图片");
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    expectPlacedWell(
        dialog, [dialog] { dialog->show(); }, "the file dialog", false, true);
}

INSTANTIATE_TEST_SUITE_P(EachEdge, PlacementX11, ::testing::Range(0, int(sizeof(kWhere) / sizeof(kWhere[0]))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name = kWhere[info.param].name;
                             for (char& c : name)
                                 if (c == ' ') c = '_';
                             return name;
                         });

// Without a compositor a shadowed window is cut down to its body and a
// one-pixel edge: what lies under its margin shows through instead of
// black.
TEST(FramelessX11, WithoutACompositorTheShadowMarginIsCutAwayNotBlack)
{
    if (!g_skip.empty()) GTEST_SKIP() << g_skip;
    ASSERT_FALSE(ynCompositorRunning()) << "this test's display runs no compositor";
    Backdrop backdrop;
    backdrop.show();
    CYNDragWidget window;
    window.resize(300, 200);
    window.move(400, 300);
    window.show();
    ASSERT_TRUE(lctest::pumpUntil(
        [&] { return window.windowHandle() && window.windowHandle()->isExposed() && backdrop.isVisible(); },
        10000));
    window.raise();
    ASSERT_TRUE(lctest::pumpUntil([&] { return stackedAbove(&window, &backdrop); }, 5000));
    const QRect g = outerGeometry(&window);
    const auto grab = [&] {
        return QGuiApplication::primaryScreen()->grabWindow(0, g.x(), g.y(), g.width(), g.height()).toImage();
    };
    QImage shot = grab();
    ASSERT_EQ(shot.size(), g.size());
    struct Case
    {
        const char* what;
        QPoint at;
        std::function<bool(QColor)> holds;
    };
    const auto notBlack = [](QColor c) { return c.red() + c.green() + c.blue() > 3 * 100; };
    const Case cases[] = {
        {"the shadow's outer corner", QPoint(2, 2), [](QColor c) { return c == Qt::white; }},
        {"the middle of the left margin", QPoint(6, 100), [](QColor c) { return c == Qt::white; }},
        {"the middle of the bottom margin", QPoint(150, 195), [](QColor c) { return c == Qt::white; }},
        {"the one-pixel edge", QPoint(kShadow - 1, 100),
         [](QColor c) { return c != Qt::white && c.red() > 60; }},
        {"the body", QPoint(150, 100), notBlack},
    };
    // Once both are painted (the screen shows what they drew).
    lctest::pumpUntil(
        [&] {
            shot = grab();
            for (const Case& c : cases)
                if (!c.holds(shot.pixelColor(c.at))) return false;
            return true;
        },
        5000);
    for (const Case& c : cases) {
        const QColor colour = shot.pixelColor(c.at);
        EXPECT_TRUE(c.holds(colour)) << c.what << " at " << c.at.x() << "," << c.at.y() << " is "
                                     << colour.name().toStdString();
    }
    EXPECT_TRUE(window.isCutToBody());
}

}  // namespace

int main(int argc, char** argv)
{
    return lctest::runX11Tests(argc, argv, "placement", g_programs, g_skip, {QSize(1280, 900)});
}

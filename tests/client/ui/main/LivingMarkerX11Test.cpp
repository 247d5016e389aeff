// The course list's on-air marker on a real X server (Xvfb with the openbox
// window manager): it stands still while it cannot be seen (another window
// of the program wholly over its window or over the marker, its window
// minimised) and moves again as soon as it shows; a window covering other
// parts of the list leaves it moving. The binary starts its own X server and window manager; where
// they cannot be started it says why and skips.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMovie>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "MainWindowTestUtil.h"
#include "SpawnedPrograms.h"
#include "TestEnv.h"
#include "X11Desktop.h"
#include "YnAvatarPaint.h"
#include "YnFormRegistry.h"
#include "YnMainContactTreeView.h"
#include "YnWindowCover.h"

namespace {

std::string g_skip;  // why the X tests cannot run, empty when they can
lctest::SpawnedPrograms g_programs;

const QRect kListPlace(200, 150, 300, 400);

class LivingMarkerX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!g_skip.empty()) GTEST_SKIP() << g_skip;
        setClientOnlineProvider([] { return true; });
        view = std::make_unique<CYnMainCourseTreeView>();
        view->setGeometry(kListPlace);
        view->addGroup(mwtest::liveGroup(2, L"VIP"));
        auto live = mwtest::course(1, 2, L"Live course", 1, 1);
        live->livingStatus = 1;
        view->addCourse(2, live);
        view->show();
        // The row is painted once the window is mapped: its marker joins then.
        const QModelIndex row = view->proxy()->index(0, 0, view->proxy()->index(0, 0));
        ASSERT_TRUE(lctest::pumpUntil(
            [&] {
                marker = qobject_cast<QLabel*>(view->indexWidget(row));
                movie = marker ? marker->movie() : nullptr;
                return movie && movie->state() == QMovie::Running;
            },
            10000));
    }
    void TearDown() override
    {
        cover.reset();
        shadowed.reset();
        view.reset();
        setClientOnlineProvider(nullptr);
        lctest::pumpFor(100);
    }
    bool runs() const { return movie->state() == QMovie::Running; }
    // Until the marker moves or stands as asked and the window's watch, as
    // the server has the windows now, agrees: on the way, the window
    // manager may show a window at one place before it moves it to its
    // own, and each of those places is followed.
    bool becomes(bool running)
    {
        return lctest::pumpUntil(
            [&] { return runs() == running && CYnWindowCover::of(view.get())->hides(marker) == !running; },
            10000);
    }
    // A plain window of another program's kind, laid over the list at r
    // (its frame's outer rectangle as the window manager places it).
    void coverWith(const QRect& r)
    {
        if (!cover) {
            cover = std::make_unique<QWidget>();
            cover->setWindowTitle(QStringLiteral("cover"));
        }
        cover->setGeometry(r);
        cover->show();
        cover->raise();
        settleAt(cover.get(), r);
    }

    // A frameless translucent window painting an opaque body (as the live
    // room's window is): the server composites it into its frame itself and
    // does not count it as covering what lies under it.
    void shadowedOver(const QRect& r)
    {
        if (!shadowed) {
            shadowed = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
            shadowed->setAttribute(Qt::WA_TranslucentBackground);
            shadowed->setAutoFillBackground(false);
            shadowed->setStyleSheet(QStringLiteral("background: #2b3a4a;"));
        }
        shadowed->setGeometry(r);
        shadowed->show();
        shadowed->raise();
        settleAt(shadowed.get(), r);
    }
    // Until the server has w at r and Qt agrees. Qt drops a move to where it
    // believes the window already is, and the window manager's late answer
    // to an earlier move can make it believe so (the window then stays
    // where it was): such a move is asked again.
    void settleAt(QWidget* w, const QRect& r)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (lctest::settlesAt(w, r, 3000)) return;
            w->setGeometry(r.translated(0, 1));
            w->setGeometry(r);
        }
        ADD_FAILURE() << "the window manager did not put the window where it was asked";
    }

    std::unique_ptr<CYnMainCourseTreeView> view;
    std::unique_ptr<QWidget> cover;
    std::unique_ptr<QWidget> shadowed;
    QLabel* marker = nullptr;
    QMovie* movie = nullptr;
};

}  // namespace

// Each step changes what can be seen of the list's window; the marker moves
// exactly while it shows.
TEST_F(LivingMarkerX11, MovesExactlyWhileItShows)
{
    const QRect whole = kListPlace.adjusted(-100, -100, 100, 100);
    const QRect aside(900, 150, 300, 300);
    const QRect at(marker->mapToGlobal(QPoint(0, 0)), marker->size());
    // Over the marker's row only, and over the list's lower part only: the
    // list's window is partly covered either way.
    const QRect overMarker(kListPlace.left() - 20, at.top() - 20, kListPlace.width() + 40, 60);
    const QRect belowMarker(kListPlace.left() - 20, at.bottom() + 60, kListPlace.width() + 40, 120);
    struct Step
    {
        const char* what;
        std::function<void()> act;
        bool running;
    };
    const Step steps[] = {
        {"another window wholly over it", [&] { coverWith(whole); }, false},
        {"that window moved aside", [&] { coverWith(aside); }, true},
        {"over the marker's row", [&] { coverWith(overMarker); }, false},
        {"moved below the marker", [&] { coverWith(belowMarker); }, true},
        {"back over the marker", [&] { coverWith(overMarker); }, false},
        {"that window closed", [&] { cover->hide(); }, true},
        {"the list's window minimised", [&] { view->showMinimized(); }, false},
        {"the list's window restored", [&] { view->showNormal(); }, true},
        // As the main window hides at the top edge: a strip of it stays.
        {"the list's window slid up, its marker above the screen",
         [&] { view->move(kListPlace.left(), -(at.bottom() - view->y() + 20)); }, false},
        {"slid back down", [&] { view->move(kListPlace.topLeft()); }, true},
        {"a translucent window over it",
         [&] {
             cover->hide();
             shadowedOver(whole);
         },
         false},
        {"that one moved aside", [&] { shadowedOver(aside); }, true},
        {"over the marker's row", [&] { shadowedOver(overMarker); }, false},
        {"that one minimised", [&] { shadowed->showMinimized(); }, true},
        {"over the marker, then minimised",
         [&] {
             coverWith(overMarker);
             ASSERT_TRUE(becomes(false));
             cover->showMinimized();
         },
         true},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_TRUE(becomes(step.running))
            << step.what << ": the marker should " << (step.running ? "" : "not ") << "move";
        EXPECT_EQ(CYnWindowCover::of(view.get())->hides(marker), !step.running) << step.what;
    }
}

int main(int argc, char** argv)
{
    lctest::X11DesktopOptions options;
    options.screen = QSize(1280, 900);
    return lctest::runX11Tests(argc, argv, "on-air marker", g_programs, g_skip, options);
}

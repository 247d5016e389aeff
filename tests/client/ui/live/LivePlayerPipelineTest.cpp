// The frame pipeline on its own: geometry of the picture (rotation, the
// pillarbox canvas), the BMP the picture was specified as and the fast road
// that must give the same pixels, the fit into a player, unusable frames,
// and the manager's hand-over to player widgets across threads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <set>
#include <thread>

#include "LivePlayerFrames.h"
#include "TestEnv.h"
#include "YnPlayerFrame.h"
#include "YnPlayerManager.h"
#include "YnPlayerWidget.h"

// Counts allocations through operator new made by a thread that asked for it
// (an unusable frame must not make the pipeline allocate anything).
namespace {
thread_local bool t_counting = false;
thread_local long t_allocations = 0;
}  // namespace

void* operator new(std::size_t size)
{
    if (t_counting) ++t_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

using namespace ynplayer;
using playerkit::TestFrame;

namespace {

struct GeometryCase
{
    uint32_t w, h;
    int rotation;
    int width, height, canvasWidth, offset;
    bool canvas;
};

uint32_t pixel(const QImage& image, int x, int y)
{
    return image.pixel(x, y) | 0xFF000000u;
}

}  // namespace

TEST(LivePlayerPipeline, GeometryBmpAndFastRoadAgree)
{
    const GeometryCase cases[] = {
        {640, 480, 0, 640, 480, 640, 0, false},   // landscape, width a multiple of 4
        {480, 640, 0, 480, 640, 856, 188, true},  // portrait: 640*640/480 = 853 -> 856
        {640, 480, 1, 480, 640, 856, 188, true},  // turned a quarter clockwise
        {640, 480, 2, 640, 480, 640, 0, false},   // half turn: no canvas
        {640, 480, 3, 480, 640, 856, 188, true},  // a quarter counter-clockwise
        {642, 480, 0, 642, 480, 644, 1, true},    // width not a multiple of 4
        {18, 10, 1, 10, 18, 32, 11, true},        // small portrait: 18*18/10 = 32
        // thin and tall: at most four times the picture's pixels, not a 8192 x 8192 canvas
        {2, 8192, 0, 2, 8192, 8, 3, true},
        {8192, 2, 3, 2, 8192, 8, 3, true},
        // tall and wide: the canvas cap leaves the picture as it is
        {1080, 7680, 0, 1080, 7680, 1080, 0, false},
        {1081, 7680, 0, 1081, 7680, 1084, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " rotation " << c.rotation);
        TestFrame f(c.w, c.h, c.rotation);
        FrameGeometry g;
        ASSERT_TRUE(checkFrame(&f.frame, &g));
        EXPECT_EQ(c.width, g.width);
        EXPECT_EQ(c.height, g.height);
        EXPECT_EQ(c.canvasWidth, g.canvasWidth);
        EXPECT_EQ(c.offset, g.offset);
        EXPECT_EQ(c.canvas, g.canvas);

        // The BMP: header fields and a height Qt reads as top row first.
        const QByteArray bmp = buildBmp(f.frame);
        ASSERT_EQ(54 + c.canvasWidth * c.height * 3, bmp.size());
        const auto le32 = [&](int at) {
            uint32_t v = 0;
            std::memcpy(&v, bmp.constData() + at, 4);
            return v;
        };
        EXPECT_EQ('B', bmp[0]);
        EXPECT_EQ('M', bmp[1]);
        EXPECT_EQ(uint32_t(c.canvasWidth * c.height * 3 + 54), le32(2));
        EXPECT_EQ(54u, le32(10));
        EXPECT_EQ(uint32_t(c.canvasWidth), le32(18));
        EXPECT_EQ(-c.height, static_cast<int32_t>(le32(22)));
        const QImage decoded = QImage::fromData(bmp);
        ASSERT_FALSE(decoded.isNull());
        ASSERT_EQ(QSize(c.canvasWidth, c.height), decoded.size());

        // The picture at its place: rotation as the turn table says, black
        // columns around it.
        for (int r : {0, c.height / 2, c.height - 1})
            for (int col : {0, c.width / 3, c.width - 1}) {
                uint32_t sr = r, sc = col;
                if (c.rotation == 1) {
                    sr = c.h - 1 - col;
                    sc = r;
                }
                if (c.rotation == 2) {
                    sr = c.h - 1 - r;
                    sc = c.w - 1 - col;
                }
                if (c.rotation == 3) {
                    sr = col;
                    sc = c.w - 1 - r;
                }
                EXPECT_EQ(f.at(sr, sc), pixel(decoded, c.offset + col, r)) << r << "," << col;
            }
        if (c.offset > 0) {
            EXPECT_EQ(0xFF000000u, pixel(decoded, 0, 0));
            EXPECT_EQ(0xFF000000u, pixel(decoded, c.offset - 1, c.height - 1));
            EXPECT_EQ(0xFF000000u, pixel(decoded, c.canvasWidth - 1, c.height / 2));
        }

        // The fast road: the same pixels, every one of them.
        QImage fast;
        ASSERT_TRUE(buildCanvas(f.frame, g, fast));
        ASSERT_EQ(decoded.size(), fast.size());
        const QImage a = decoded.convertToFormat(QImage::Format_RGB32);
        long differing = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (pixel(a, x, y) != pixel(fast, x, y)) ++differing;
        EXPECT_EQ(0, differing);
    }
}

TEST(LivePlayerPipeline, FitSizesAndPaintOrigins)
{
    struct Case
    {
        QSize image, widget, fit;
        QPoint origin;
    } cases[] = {
        {{640, 480}, {300, 200}, {266, 200}, {17, 0}},   {{640, 480}, {1000, 600}, {800, 600}, {100, 0}},
        {{1920, 1080}, {920, 552}, {920, 517}, {0, 17}}, {{640, 360}, {300, 169}, {300, 168}, {0, 0}},
        {{100, 100}, {300, 200}, {200, 200}, {50, 0}},  // small pictures are enlarged
        {{856, 640}, {400, 600}, {400, 299}, {0, 150}},  {{640, 480}, {0, 200}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.image.width() << "x" << c.image.height() << " in "
                                        << c.widget.width() << "x" << c.widget.height());
        EXPECT_EQ(c.fit, fitSize(c.image, c.widget));
        if (c.fit.isValid()) {
            EXPECT_EQ(c.origin, paintOrigin(c.fit, c.widget));
        }
    }
}

TEST(LivePlayerPipeline, UnusableFramesAreDroppedBeforeAnythingIsCopied)
{
    QWidget window;
    window.resize(320, 240);
    auto* player = new CYnPlayerWidget(&window);
    player->resize(320, 240);
    player->setStreamId(7);
    window.show();
    CYnPlayerManager* manager = CYnPlayerManager::instance();

    uint8_t tiny[16] = {};
    struct Bad
    {
        const char* what;
        uint32_t w, h;
        int rotation;
        int64_t dataSize;  // -1: exactly w*h*3 - 1
    } cases[] = {
        {"zero width", 0, 480, 0, 16},
        {"zero height", 640, 0, 0, 16},
        {"rotation -1", 4, 1, -1, 16},
        {"rotation 4", 4, 1, 4, 16},
        {"short data", 640, 480, 0, -1},
        {"sides 65535", 65535, 65535, 0, 0xFFFFFFFF},
        {"side past the cap", 8193, 2, 0, 0xFFFFFFFF},
        {"size that wraps in 32 bits", 65535, 21846, 0, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tencent::av::VideoFrame f{};
        f.width = c.w;
        f.height = c.h;
        f.rotation = c.rotation;
        f.dataSize = c.dataSize < 0 ? static_cast<uint32_t>(uint64_t(c.w) * c.h * 3 - 1)
                                    : static_cast<uint32_t>(c.dataSize);
        f.data = tiny;
        EXPECT_FALSE(checkFrame(&f, nullptr));
        EXPECT_TRUE(buildBmp(f).isEmpty());
        const uint64_t dropped = manager->droppedFrames();
        t_allocations = 0;
        t_counting = true;
        manager->onFrame(7, &f);
        t_counting = false;
        EXPECT_EQ(0, t_allocations);
        EXPECT_EQ(dropped + 1, manager->droppedFrames());
    }
    manager->onFrame(7, nullptr);
    lctest::pumpFor(50);
    EXPECT_EQ(0u, player->picturesShown());
    EXPECT_TRUE(player->pixmap().isNull());

    // A usable frame for a stream nobody wants allocates nothing either.
    TestFrame ok(64, 48);
    t_allocations = 0;
    t_counting = true;
    manager->onFrame(99, &ok.frame);
    t_counting = false;
    EXPECT_EQ(0, t_allocations);
}

namespace {

class LivePlayerManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(900, 400);
        main = new CYnPlayerWidget(&window);
        main->setGeometry(0, 0, 300, 200);
        second = new CYnPlayerWidget(&window);
        second->setGeometry(300, 0, 600, 400);
        main->setStreamId(2);
        second->setStreamId(1);
        window.show();
    }
    // Frames from a thread of their own, as the AV SDK sends them.
    void send(int stream, TestFrame& f, uint64_t from, int n)
    {
        std::thread([&, stream, from, n] {
            for (int i = 0; i < n; ++i) {
                f.stamp(from + i);
                CYnPlayerManager::instance()->onFrame(stream, &f.frame);
            }
        }).join();
    }
    QWidget window;
    CYnPlayerWidget* main = nullptr;
    CYnPlayerWidget* second = nullptr;
};

}  // namespace

TEST_F(LivePlayerManager, TheNewestPictureReplacesOneNotYetDelivered)
{
    TestFrame f(640, 480);
    send(2, f, 1, 5);
    ASSERT_TRUE(lctest::pumpUntil([&] { return main->picturesShown() > 0; }));
    lctest::pumpFor(30);
    EXPECT_EQ(1u, main->picturesShown());
    EXPECT_EQ(5u, main->shownStamp().counter);
    EXPECT_EQ(QSize(266, 200), main->pixmap().size());
    EXPECT_EQ(0u, second->picturesShown());

    // Painted centred: black bars of the background left and right, the
    // picture's colours in the middle.
    window.setStyleSheet("background: rgb(10, 200, 30);");
    const QImage shot = main->grab().toImage();
    EXPECT_EQ(qRgb(10, 200, 30), shot.pixel(5, 100));
    EXPECT_EQ(qRgb(10, 200, 30), shot.pixel(295, 100));
    const QImage expected =
        scaleTo(QImage::fromData(buildBmp(f.frame)).convertToFormat(QImage::Format_RGB32), QSize(266, 200));
    EXPECT_EQ(expected.pixel(133, 150) & 0xFFFFFF, shot.pixel(17 + 133, 150) & 0xFFFFFF);

    // Frames one by one arrive in their order.
    for (uint64_t n = 6; n < 10; ++n) {
        send(2, f, n, 1);
        ASSERT_TRUE(lctest::pumpUntil([&] { return main->shownStamp().counter == n; })) << n;
    }
}

TEST_F(LivePlayerManager, TwoPlayersOfOneStreamGetTheSameFrameEachInItsSize)
{
    second->setStreamId(2);
    TestFrame f(480, 640);
    send(2, f, 42, 1);
    ASSERT_TRUE(lctest::pumpUntil([&] { return main->picturesShown() && second->picturesShown(); }));
    EXPECT_EQ(42u, main->shownStamp().counter);
    EXPECT_EQ(42u, second->shownStamp().counter);
    EXPECT_EQ(fitSize(QSize(856, 640), QSize(300, 200)), main->pixmap().size());
    EXPECT_EQ(fitSize(QSize(856, 640), QSize(600, 400)), second->pixmap().size());

    // A hidden player skips pictures and keeps its last one.
    second->hide();
    send(2, f, 43, 1);
    ASSERT_TRUE(lctest::pumpUntil([&] { return main->shownStamp().counter == 43; }));
    EXPECT_EQ(42u, second->shownStamp().counter);
    EXPECT_FALSE(second->pixmap().isNull());

    // A player resized after the picture was made scales it itself.
    second->show();
    send(2, f, 44, 1);
    main->resize(150, 100);
    ASSERT_TRUE(lctest::pumpUntil([&] { return main->shownStamp().counter == 44; }));
    EXPECT_EQ(fitSize(QSize(856, 640), QSize(150, 100)), main->pixmap().size());
}

// Players of one stream and one size show the one picture the manager made
// for that size, each painting it as it is: no player copies its pixels.
TEST_F(LivePlayerManager, PlayersOfOneSizeShowTheManagersPictureItself)
{
    auto* third = new CYnPlayerWidget(&window);
    third->setGeometry(0, 200, 300, 200);
    third->setStreamId(2);
    third->show();
    TestFrame f(640, 480);
    for (uint64_t n = 1; n <= 3; ++n) {
        send(2, f, n, 1);
        ASSERT_TRUE(lctest::pumpUntil([&] {
            return main->shownStamp().counter == n && third->shownStamp().counter == n;
        })) << n;
        ASSERT_FALSE(main->picture().isNull());
        EXPECT_EQ(main->picture().constBits(), third->picture().constBits()) << n;
        EXPECT_EQ(fitSize(QSize(640, 480), QSize(300, 200)), main->picture().size());
    }
    // What is painted is that picture.
    const QImage shot = third->grab().toImage();
    const QImage& shown = third->picture();
    const QPoint at = paintOrigin(shown.size(), third->size());
    EXPECT_EQ(shown.pixel(100, 100) & 0xFFFFFF, shot.pixel(at.x() + 100, at.y() + 100) & 0xFFFFFF);
    delete third;
}

TEST_F(LivePlayerManager, NothingConvertedBeforeARestreamOrAStopIsShownAfterIt)
{
    TestFrame f(640, 480);
    // Restreamed while a picture waits: the player stays blank.
    send(2, f, 1, 1);
    main->setStreamId(1);
    lctest::pumpFor(50);
    EXPECT_EQ(0u, main->picturesShown());
    EXPECT_TRUE(main->pixmap().isNull());

    // The device's state leaves live while a picture waits.
    send(1, f, 2, 1);
    CYnPlayerManager::instance()->setScreenStatus(3);
    lctest::pumpFor(50);
    EXPECT_EQ(0u, main->picturesShown());
    EXPECT_EQ(0u, second->picturesShown());

    // A player that goes while a picture waits is not called.
    send(1, f, 3, 1);
    delete main;
    main = nullptr;
    ASSERT_TRUE(lctest::pumpUntil([&] { return second->picturesShown() == 1; }));
    EXPECT_EQ(3u, second->shownStamp().counter);
}

namespace {

// A receiver as the player widget is one: it keeps the last picture (or
// every picture) it was given, and what the picture showed when it came.
class KeepingReceiver : public CYnPlayerNotify
{
public:
    explicit KeepingReceiver(bool keepAll) : m_keepAll(keepAll) {}
    QSize playerTargetSize() const override { return QSize(300, 200); }
    void onPlayerImage(const QImage& image) override
    {
        if (!m_keepAll) held.clear();
        held.push_back(image);
        seen.push_back(image.copy());
        buffers.insert(image.constBits());
    }
    std::vector<QImage> held;
    std::vector<QImage> seen;
    std::set<const uchar*> buffers;

private:
    bool m_keepAll;
};

}  // namespace

// The pictures' buffers go round instead of being made anew for every frame,
// and a picture a receiver still holds is never written into.
TEST(LivePlayerPicturePool, BuffersAreReusedOnlyOnceNobodyHoldsThem)
{
    CYnPlayerManager* manager = CYnPlayerManager::instance();
    for (bool keepAll : {true, false}) {
        SCOPED_TRACE(keepAll ? "keeps every picture" : "keeps the last picture");
        KeepingReceiver receiver(keepAll);
        const int stream = keepAll ? 7 : 8;  // each case starts without spares
        manager->addNotify(stream, &receiver);
        TestFrame f(640, 480);
        for (int i = 0; i < 24; ++i) {
            std::fill(f.pixels.begin(), f.pixels.end(), static_cast<uint8_t>(i * 37 + 5));
            f.stamp(i + 1);
            std::thread([&] { manager->onFrame(stream, &f.frame); }).join();
            ASSERT_TRUE(lctest::pumpUntil([&] { return receiver.seen.size() == size_t(i + 1); })) << i;
        }
        manager->removeNotify(stream, &receiver);
        if (keepAll) {
            for (size_t i = 0; i < receiver.held.size(); ++i)
                EXPECT_EQ(receiver.held[i], receiver.seen[i]) << "picture " << i << " was written over";
            EXPECT_EQ(24u, receiver.buffers.size());
        } else {
            EXPECT_EQ(receiver.held.back(), receiver.seen.back());
            EXPECT_LE(receiver.buffers.size(), 3u);
        }
    }
}

namespace {

// A receiver that keeps the last picture, notes what each showed, and while
// the n-th picture is handed to it (the UI thread in the middle of a
// delivery pass, the picture before still on screen) lets `during` run; it
// notes whether the picture on screen or the one being handed over was
// written into meanwhile.
class HandOverReceiver : public CYnPlayerNotify
{
public:
    QSize playerTargetSize() const override { return QSize(300, 200); }
    void onPlayerStamp(const FrameStamp& stamp) override { m_counter = stamp.counter; }
    void onPlayerImage(const QImage& image) override
    {
        if (++calls == duringCall && during) {
            const QImage coming = image.copy();
            const QImage shown = held.copy();
            during();
            writtenInto = image != coming || held != shown;
        }
        held = image;
        seen.push_back(image.copy());
        counters.push_back(m_counter);
        buffers.insert(image.constBits());
    }
    int calls = 0;
    int duringCall = 0;
    std::function<void()> during;
    bool writtenInto = false;
    QImage held;
    std::vector<QImage> seen;
    std::vector<uint64_t> counters;
    std::set<const uchar*> buffers;

private:
    uint64_t m_counter = 0;
};

}  // namespace

// Frames that come while a picture is being handed over write the picture
// waiting for delivery again instead of adding a buffer each; the newest of
// them is shown next, and the pictures on screen or being handed over are
// never written into.
TEST(LivePlayerPicturePool, FramesDuringAHandOverReuseTheWaitingPicture)
{
    CYnPlayerManager* manager = CYnPlayerManager::instance();
    HandOverReceiver receiver;
    const int stream = 9;
    manager->addNotify(stream, &receiver);
    TestFrame f(640, 480);
    auto grey = [](uint64_t n) { return static_cast<uint8_t>(n * 29 + 3); };
    auto sendFrame = [&](uint64_t n) {
        std::fill(f.pixels.begin(), f.pixels.end(), grey(n));
        f.stamp(n);
        std::thread([&] { manager->onFrame(stream, &f.frame); }).join();
    };
    const uint64_t made = manager->picturesMade();
    receiver.duringCall = 2;
    receiver.during = [&] {
        for (uint64_t n = 3; n <= 12; ++n) sendFrame(n);
    };
    sendFrame(1);
    ASSERT_TRUE(lctest::pumpUntil([&] { return receiver.calls == 1; }));
    sendFrame(2);
    ASSERT_TRUE(lctest::pumpUntil([&] { return receiver.calls == 3; }));
    lctest::pumpFor(30);
    manager->removeNotify(stream, &receiver);

    EXPECT_FALSE(receiver.writtenInto);
    ASSERT_EQ(3u, receiver.counters.size());
    const uint64_t shown[] = {1, 2, 12};  // the newest of those that came meanwhile last
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(shown[i], receiver.counters[i]) << i;
        const QRgb c = receiver.seen[i].pixel(150, 100);  // the filter may round a grey by one
        EXPECT_LE(std::abs(qGreen(c) - grey(shown[i])), 1) << i;
        EXPECT_TRUE(qRed(c) == qGreen(c) && qBlue(c) == qGreen(c)) << i;
    }
    // The one on screen, the one handed over and one for the ten frames
    // that came meanwhile.
    EXPECT_EQ(3u, receiver.buffers.size());
    EXPECT_EQ(3u, manager->picturesMade() - made);
}

// The pixmap cache and the picture labels.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include "KitTestUtil.h"
#include "YnHashImage.h"
#include "YnImageWidgets.h"

using namespace kittest;

namespace {

// Checks decoding, sharing, scaling, fading and frame playback using bundled resources, files
// written to a temporary folder and single-colour pixmaps, so that one sampled pixel or size tells
// which picture is showing. The cache tests work on one shared instance and so compare its size
// with an earlier reading. The fade and playback tests depend on running timers and therefore wait
// through the event loop.
QPixmap solid(const QSize& size, const QColor& colour)
{
    QPixmap pm(size);
    pm.fill(colour);
    return pm;
}

}  // namespace

TEST(HashImage, LoadsOnceAndSharesTheDecodedPicture)
{
    const QString path = ":/resources/images/shadow.png";
    const QPixmap a = CYnHashImage::pixmap(path);
    const QPixmap b = CYnHashImage::pixmap(path);
    ASSERT_FALSE(a.isNull());
    // Equal cache keys mean that both pixmaps share the same pixel data; a second decode of the
    // file would give a different key.
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    EXPECT_EQ(CYnHashImage::get(path), CYnHashImage::get(path));
    EXPECT_FALSE(CYnHashImage::icon(path).isNull());
}

TEST(HashImage, RetriesMissesUntilThePathLoads)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("later.png");
    // The instance may already hold pictures loaded by earlier tests, so later counts are relative
    // to this one.
    const int before = CYnHashImage::instance().size();
    EXPECT_TRUE(CYnHashImage::pixmap(path).isNull());
    EXPECT_TRUE(CYnHashImage::icon(path).isNull());
    EXPECT_EQ(CYnHashImage::get(path), nullptr);
    // Three failed lookups have left no entry behind; a remembered miss would keep the file saved
    // next from ever being loaded.
    EXPECT_EQ(CYnHashImage::instance().size(), before);

    ASSERT_TRUE(solid(QSize(4, 4), Qt::red).save(path, "PNG"));
    EXPECT_EQ(CYnHashImage::pixmap(path).size(), QSize(4, 4));
    EXPECT_TRUE(CYnHashImage::instance().contains(path));

    // Once stored, a changed file is not read again.
    ASSERT_TRUE(solid(QSize(8, 8), Qt::blue).save(path, "PNG"));
    EXPECT_EQ(CYnHashImage::pixmap(path).size(), QSize(4, 4));

    // Paths differing in case are two entries.
    const QString upper = dir.filePath("LATER.png");
    ASSERT_TRUE(solid(QSize(2, 2), Qt::green).save(upper, "PNG"));
    EXPECT_EQ(CYnHashImage::pixmap(upper).size(), QSize(2, 2));
    // One entry for each spelling of the name; neither the misses nor the overwritten file added
    // another.
    EXPECT_EQ(CYnHashImage::instance().size(), before + 2);
}

TEST(Image, ScalesIntoTheLabelOrShowsNothing)
{
    CYnImage image;
    image.resize(40, 20);
    image.setImage(":/resources/images/winlogo.png");
    // The label is 40 wide but 20 high, so the height sets the limit and the picture is not
    // stretched across the width.
    EXPECT_EQ(image.pixmap(Qt::ReturnByValue).size(), QSize(20, 20));
    image.setImage(":/resources/images/none.png");
    EXPECT_TRUE(image.pixmap(Qt::ReturnByValue).isNull());
}

TEST(FadeImage, StepFollowsTheDuration)
{
    struct Case
    {
        int duration, step;
    };
    // The steps agree with 255 * 50 / duration, cut to an integer: 12750 / 1000 gives 12 and 12750
    // / 300 gives 42. Zero and negative durations count as 1, and 20000, which would give 0 and
    // never finish, is raised to 1.
    const Case cases[] = {{1000, 12}, {300, 42}, {0, 12750}, {-5, 12750}, {20000, 1}};
    for (const Case& c : cases) {
        CYnFadeImage fade;
        fade.fadeTo(c.duration, QPixmap());
        EXPECT_EQ(fade.step(), c.step) << c.duration;
        EXPECT_EQ(fade.currentAlpha(), 0);
        EXPECT_EQ(fade.previousAlpha(), 255);
        EXPECT_TRUE(fade.fadeInTimer()->isActive());
        EXPECT_EQ(fade.fadeInTimer()->interval(), 50);
    }
}

TEST(FadeImage, CrossFadesToTheNewPictureAndRests)
{
    CYnFadeImage fade;
    fade.resize(10, 10);
    // Duration 0 gives a step far above 255, so a single tick completes the fade and the alphas
    // must stop at 255 and 0.
    fade.fadeTo(0, solid(QSize(10, 10), Qt::red));
    ASSERT_TRUE(waitFor([&] { return !fade.isFading(); }, 1000));
    EXPECT_EQ(fade.currentAlpha(), 255);
    EXPECT_EQ(fade.previousAlpha(), 0);
    EXPECT_EQ(fade.grab().toImage().pixelColor(5, 5), QColor(Qt::red));

    fade.fadeTo(200, solid(QSize(10, 10), Qt::blue));  // step 63: four ticks
    ASSERT_TRUE(waitFor([&] { return fade.currentAlpha() > 0; }, 1000));
    EXPECT_TRUE(fade.isFading());
    EXPECT_LT(fade.currentAlpha(), 255);
    EXPECT_GT(fade.previousAlpha(), 0);
    ASSERT_TRUE(waitFor([&] { return !fade.isFading(); }, 1000));
    EXPECT_EQ(fade.grab().toImage().pixelColor(5, 5), QColor(Qt::blue));
}

TEST(PolymorphicImage, CutsAStripIntoFrames)
{
    // 100 / 3 gives frames 33 wide: columns 0-32, 33-65 and 66-98. Column 99 is left over and
    // belongs to no frame.
    QPixmap strip(100, 10);
    strip.fill(Qt::white);
    {
        // The inner scope ends the painter before the strip is read.
        QPainter p(&strip);
        p.fillRect(33, 0, 33, 10, Qt::red);
        p.fillRect(66, 0, 33, 10, Qt::blue);
    }
    CYnPolymorphicImage anim;
    EXPECT_FALSE(anim.setFrames(QPixmap(), 3));
    EXPECT_FALSE(anim.setFrames(strip, 0));
    ASSERT_TRUE(anim.setFrames(strip, 3));
    ASSERT_EQ(anim.frameCount(), 3);
    EXPECT_EQ(anim.frames()[0].size(), QSize(33, 10));
    EXPECT_EQ(anim.frames()[1].toImage().pixelColor(0, 0), QColor(Qt::red));
    // The last corner of frame 2 is column 98 of the strip, so blue here shows that the white
    // leftover column was not taken in.
    EXPECT_EQ(anim.frames()[2].toImage().pixelColor(32, 9), QColor(Qt::blue));

    EXPECT_FALSE(anim.setFrame(3));
    EXPECT_FALSE(anim.setFrame(-1));
    EXPECT_TRUE(anim.setFrame(2));
    anim.showLastFrame();
    EXPECT_EQ(anim.currentIndex(), 2);
    anim.clearFrames();
    EXPECT_FALSE(anim.hasFrames());
    EXPECT_EQ(anim.currentIndex(), 0);
}

TEST(PolymorphicImage, PlaysOnlyBetweenStartAndStop)
{
    CYnPolymorphicImage anim;
    anim.resize(10, 10);
    for (const QColor& c : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)})
        anim.addFrame(solid(QSize(10, 10), c));
    anim.setInterval(10);
    anim.show();
    // Five intervals pass without start(), so a timer begun by setInterval() or show() would have
    // moved the index.
    QTest::qWait(50);
    EXPECT_EQ(anim.currentIndex(), 0);
    anim.start();
    EXPECT_TRUE(waitFor([&] { return anim.currentIndex() == 2; }, 1000));
    EXPECT_TRUE(waitFor([&] { return anim.currentIndex() == 0; }, 1000));  // wraps
    anim.stop();
    // The frame reached at stop() depends on timing, so the test only asks that it stays put.
    const int at = anim.currentIndex();
    QTest::qWait(50);
    EXPECT_EQ(anim.currentIndex(), at);
    anim.setFrame(1);
    EXPECT_EQ(anim.grab().toImage().pixelColor(5, 5), QColor(Qt::green));

    // Without frames the ticks only count back to 0.
    CYnPolymorphicImage empty;
    empty.setInterval(10);
    empty.start();
    QTest::qWait(50);
    EXPECT_EQ(empty.currentIndex(), 0);
}

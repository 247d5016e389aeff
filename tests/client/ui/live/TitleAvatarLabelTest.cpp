// The avatar label: the frame cycle after a start (2 ... last, then 1), stops
// that are safe to repeat, the avatar picture, its URL, and the pictures the
// label refuses to decode.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include "YnHashImage.h"
#include "YnLiveFormStageAvatarLabel.h"

namespace {

// The outer label carries the talk frames and an inner label carries the round avatar, and the
// tests read the two separately. Frames come from numbered resource files and are advanced by hand
// through step(), except where the timer itself is tested. Avatars are small pictures written to a
// temporary folder, and avatarPath() tells whether one was taken or the empty avatar stands in.
const QString kTalk = QStringLiteral(":/resources/images/live/talk");
const QString kEmptyUrl = QStringLiteral("qrc:/resources/images/main/list_avatar_empty.png");

// Loads the expected frame by its number, counted from 1: i = 3 gives "talk/3.png" under the
// resource folder.
QImage frameImage(const QString& dir, int i)
{
    return CYnHashImage::pixmap(QStringLiteral("%1/%2.png").arg(dir).arg(i)).toImage();
}

// Calls the frame step by name through the meta-object, so no timer has to fire. The name is
// looked up at run time: renaming the method still compiles, and fails here. A failed assertion
// leaves this helper, not the calling test.
void step(CYnLiveFormStageAvatarLabel& label)
{
    ASSERT_TRUE(QMetaObject::invokeMethod(&label, "stepFrame"));
}

// Takes a copy of the label's pixmap. A label without a picture gives a null image, which the
// tests use to see that a frame was cleared.
QImage shown(const QLabel& label)
{
    return label.pixmap(Qt::ReturnByValue).toImage();
}

QString writePicture(const QTemporaryDir& dir, const QString& name, const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, "PNG"));
    return path;
}

}  // namespace

TEST(LiveAvatarLabel, TheFramesCycleFromTwoThroughTheLastBackToOne)
{
    for (const QString& dir : {kTalk, QStringLiteral(":/resources/images/live/avatarstudenttalk")}) {
        SCOPED_TRACE(dir.toStdString());
        CYnLiveFormStageAvatarLabel label;
        label.loadAnimationFrames(dir, 11);
        ASSERT_EQ(11, label.frameCount());
        // Two null images compare equal, so missing resources would let the frame comparisons
        // below pass. The next check makes sure that neighbouring frames can be told apart.
        for (int i = 1; i <= 11; ++i) ASSERT_FALSE(frameImage(dir, i).isNull()) << "frame " << i;
        EXPECT_NE(frameImage(dir, 1), frameImage(dir, 2));

        EXPECT_FALSE(label.isAnimating());
        label.startAnimation();
        EXPECT_TRUE(label.isAnimating());
        EXPECT_EQ(100, label.frameTimer()->interval());
        std::vector<int> seen;
        // No events are processed in this loop, so the running timer cannot add steps of its own.
        // The start leaves the index at 1: the first step gives 2, the tenth 11, the eleventh
        // wraps to 1 and the twelfth gives 2.
        for (int k = 0; k < 12; ++k) {
            step(label);
            seen.push_back(label.frameIndex());
            EXPECT_EQ(frameImage(dir, label.frameIndex()), shown(label)) << "step " << k + 1;
        }
        EXPECT_EQ((std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 2}), seen);

        // A second start does not restart the cycle.
        label.startAnimation();
        EXPECT_EQ(2, label.frameIndex());
    }
}

TEST(LiveAvatarLabel, TheTimerDrivesTheFramesAtTheChosenInterval)
{
    CYnLiveFormStageAvatarLabel label;
    label.loadAnimationFrames(kTalk, 11);
    label.setFrameInterval(5);
    EXPECT_EQ(5, label.frameTimer()->interval());
    label.startAnimation();
    QElapsedTimer t;
    t.start();
    // The time limit ends the loop if the timer does not run. One pass may handle several ticks,
    // so the index can already be past 4 when it is checked.
    while (label.frameIndex() < 4 && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_GE(label.frameIndex(), 4);
}

TEST(LiveAvatarLabel, WithoutFramesAStepShowsNothing)
{
    CYnLiveFormStageAvatarLabel label;
    label.startAnimation();
    // With no frames there is nothing to move to, so the index stays at 1. In the second half
    // three null frames still count as frames, and the step moves on to 2.
    step(label);
    EXPECT_EQ(1, label.frameIndex());
    EXPECT_TRUE(shown(label).isNull());

    // Missing files give null frames in their places, and the count stands.
    CYnLiveFormStageAvatarLabel missing;
    missing.loadAnimationFrames(QStringLiteral(":/resources/images/live/no-such-frames"), 3);
    EXPECT_EQ(3, missing.frameCount());
    missing.startAnimation();
    step(missing);
    EXPECT_EQ(2, missing.frameIndex());
    EXPECT_TRUE(shown(missing).isNull());
}

TEST(LiveAvatarLabel, StopIsSafeTwiceAndKeepsTheAvatar)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString red = writePicture(dir, "red.png", QSize(80, 80), Qt::red);

    CYnLiveFormStageAvatarLabel label;
    label.setAvatarSize(56);
    label.loadAnimationFrames(kTalk, 11);
    label.setAvatar(red);
    const QString redUrl = label.avatarPath();
    EXPECT_EQ(QUrl::fromLocalFile(red).toString(), redUrl);
    const QImage redShown = shown(*label.innerLabel());
    // A null image here would make the later comparisons with redShown hold without any picture.
    ASSERT_FALSE(redShown.isNull());

    // Stopped: a stop leaves everything as it was.
    label.stopAnimation();
    label.stopAnimation();
    EXPECT_EQ(redUrl, label.avatarPath());
    EXPECT_EQ(redShown, shown(*label.innerLabel()));

    // Running: the first stop clears the frame and keeps the picture (the
    // end of a live leaves the teacher's picture in place); the second
    // touches nothing.
    label.startAnimation();
    // Two steps move the index away from 1, so finding it at 1 after the stop shows that it was
    // reset.
    step(label);
    step(label);
    EXPECT_FALSE(shown(label).isNull());
    label.stopAnimation();
    EXPECT_FALSE(label.isAnimating());
    EXPECT_EQ(1, label.frameIndex());
    EXPECT_EQ(redUrl, label.avatarPath());
    EXPECT_EQ(redShown, shown(*label.innerLabel()));
    EXPECT_TRUE(shown(label).isNull());
    label.stopAnimation();
    EXPECT_EQ(redUrl, label.avatarPath());

    // Loading frames while running stops first, the picture kept too.
    label.startAnimation();
    step(label);
    label.loadAnimationFrames(kTalk, 11);
    EXPECT_FALSE(label.isAnimating());
    EXPECT_EQ(redUrl, label.avatarPath());
    EXPECT_EQ(redShown, shown(*label.innerLabel()));
    EXPECT_TRUE(shown(label).isNull());

    // The empty avatar comes only when asked for.
    label.setAvatar(QString());
    EXPECT_EQ(kEmptyUrl, label.avatarPath());
}

TEST(LiveAvatarLabel, TheAvatarIsMaskedRoundAndItsUrlFollowsThePicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The picture is not square and its name has a space. The first checks the scaling to a 56 by
    // 56 avatar, the second that the URL keeps the space as it is and not as %20.
    const QString blue = writePicture(dir, "blue avatar.png", QSize(120, 90), QColor(0, 0, 255));
    // One pixel over the accepted width, while the next picture is exactly at the limit of 4096.
    const QString huge = writePicture(dir, "huge.png", QSize(4097, 2), Qt::green);
    const QString edge = writePicture(dir, "edge.png", QSize(4096, 1), Qt::green);
    QFile text(dir.filePath("not-a-picture.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // The name ends in .png but the content is plain text, so the suffix alone must not be enough.
    text.write("this is not a picture");
    text.close();
    const QString fifo = dir.filePath("fifo.png");
    // Opening a fifo for reading blocks until a writer comes, and none does here. The label has to
    // refuse it by its file type before opening it, or the test would hang.
    ASSERT_EQ(0, ::mkfifo(fifo.toLocal8Bit().constData(), 0600));

    CYnLiveFormStageAvatarLabel label;
    label.setFixedSize(64, 64);
    label.setAvatarSize(56);
    EXPECT_EQ(QSize(56, 56), label.innerLabel()->size());
    EXPECT_EQ(QStringLiteral("labelAvatar"), label.innerLabel()->objectName());

    label.setAvatar(blue);
    EXPECT_EQ(QStringLiteral("file://") + blue, label.avatarPath());
    const QImage masked = label.innerPixmap().toImage();
    ASSERT_EQ(QSize(56, 56), masked.size());
    EXPECT_EQ(QColor(0, 0, 255), masked.pixelColor(28, 28));
    // The circle has a radius of 28 around (28, 28). The pixel (1, 1) is about 38 away from that
    // centre, so it lies outside and must be transparent.
    EXPECT_EQ(0, masked.pixelColor(1, 1).alpha()) << "the corner is masked away";

    // The inner label sits in the middle of the outer one.
    label.show();
    QCoreApplication::processEvents();
    // The inner label is centred by (64 - 56) / 2 = 4 on each side. The avatar's middle is
    // therefore at 4 + 28 = 32 in the grab below.
    EXPECT_EQ(QRect(4, 4, 56, 56), label.innerLabel()->geometry());
    const QImage shot = label.grab().toImage();
    EXPECT_EQ(QColor(0, 0, 255), shot.pixelColor(32, 32));

    struct Case
    {
        const char* name;
        QString path;
        QString url;
    };
    const std::vector<Case> cases = {
        {"empty", QString(), kEmptyUrl},
        {"missing", dir.filePath("gone.png"), kEmptyUrl},
        {"too wide", huge, kEmptyUrl},
        {"not a picture", text.fileName(), kEmptyUrl},
        {"a fifo", fifo, kEmptyUrl},
        {"a folder", dir.path(), kEmptyUrl},
        {"4096 wide", edge, QUrl::fromLocalFile(edge).toString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Blue is set again before each case, so a refused path that left the old picture in place
        // would show up as blue.
        label.setAvatar(blue);
        label.setAvatar(c.path);
        EXPECT_EQ(c.url, label.avatarPath());
        const QImage now = label.innerPixmap().toImage();
        EXPECT_NE(QColor(0, 0, 255), now.pixelColor(28, 28)) << "the previous picture was replaced";
    }
    // The static check is asked directly as well, without a label, and has to agree with what
    // setAvatar() did above.
    EXPECT_FALSE(CYnLiveFormStageAvatarLabel::isLoadablePicture(fifo));
    EXPECT_FALSE(CYnLiveFormStageAvatarLabel::isLoadablePicture(huge));
    EXPECT_TRUE(CYnLiveFormStageAvatarLabel::isLoadablePicture(edge));
}

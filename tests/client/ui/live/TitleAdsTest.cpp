// The ads label: rotation order across ads events and resets, the cross-fade
// (a mix mid-way, the new picture after a second), the pictures it refuses to
// decode, and what a click opens (through the main presenter and the
// program's opener: http(s) only, without the session).
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "TitleTestKit.h"
#include "YnFormRegistry.h"
#include "YnImageWidgets.h"
#include "YnLiveApiRecords.h"
#include "YnLiveFormAds.h"
#include "YnMainHandle.h"
#include "YnOpener.h"

using namespace titlekit;

namespace {

// Ads go from a list of these pairs through ads() into setAds(), which shows a picture at once and
// starts the rotate timer. The tests move on with showNextAd() instead of waiting for that timer,
// read the picture back from a grab of the label, and read click targets from the list that the
// fixture's opener fills.
struct Ad
{
    QString file;
    QString url;
};

std::shared_ptr<YnLiveAdsDataWrap> ads(const std::vector<Ad>& list)
{
    auto wrap = std::make_shared<YnLiveAdsDataWrap>();
    for (const Ad& a : list) {
        auto item = std::make_shared<YnLiveAdsData>();
        // The picture's path travels in the text field and the click target in imageUrl. Swapping
        // the two would make the label load the target as a file.
        item->text = a.file.toStdWString();
        item->imageUrl = a.url.toStdWString();
        wrap->items.push_back(item);
    }
    return wrap;
}

// Writes a one-colour PNG and returns its path. The default size equals the label's own 374 by 42,
// so the colour covers the centre pixel that centre() samples.
QString picture(const QTemporaryDir& dir, const QString& name, const QColor& colour,
                QSize size = QSize(374, 42))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    image.save(path, "PNG");
    return path;
}

// Renders the widget to an image and samples the middle pixel, so the fade and its current alpha
// are part of the result.
QColor centre(CYnLiveFormAds& label)
{
    const QImage shot = label.grab().toImage();
    return shot.pixelColor(shot.width() / 2, shot.height() / 2);
}

class LiveAds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        red = picture(dir, "red.png", QColor(255, 0, 0));
        green = picture(dir, "green.png", QColor(0, 255, 0));
        blue = picture(dir, "blue.png", QColor(0, 0, 255));
        // A click reaches the opener through the main presenter, so it has to be registered before
        // a test clicks. TearDown() unregisters it while the member still exists.
        registerHandle(3, &mainHandle);
        // Records the target instead of launching a browser. The lambda holds this fixture's
        // address, so TearDown() has to clear it before the fixture goes away.
        ynSetUrlOpener([this](const QUrl& url) {
            opened.push_back(url.toString().toStdString());
            return true;
        });
    }
    void TearDown() override
    {
        ynSetUrlOpener(nullptr);
        unregisterHandle(3);
    }
    void click(CYnLiveFormAds& label, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(&label, button, Qt::NoModifier, QPoint(20, 20));
    }
    // Turns the running count into a list position for n ads. The first showing makes the count 1,
    // hence the minus one: a count of 4 with three ads gives 3 mod 3, the first again. At least
    // one ad must have been shown.
    int shownIndex(CYnLiveFormAds& label, int n) { return static_cast<int>((label.shownCount() - 1) % n); }

    QTemporaryDir dir;
    QString red, green, blue;
    CYnMainHandle mainHandle;
    std::vector<std::string> opened;
};

}  // namespace

TEST_F(LiveAds, RotatesInOrderAcrossEventsAndResets)
{
    CYnLiveFormAds label;
    EXPECT_EQ(QSize(374, 42), label.size());
    EXPECT_EQ(10000, label.rotateTimer()->interval());
    EXPECT_FALSE(label.rotateTimer()->isActive());

    label.setAds(ads({{red, "http://a/1"}, {green, "http://a/2"}, {blue, "http://a/3"}}));
    EXPECT_TRUE(label.rotateTimer()->isActive());
    // setAds() has already shown the first ad here, so the count is 1 and the position 0. The four
    // calls below raise it to 5, giving positions 1, 2, 0, 1.
    std::vector<int> seen{shownIndex(label, 3)};
    for (int i = 0; i < 4; ++i) {
        label.showNextAd();
        seen.push_back(shownIndex(label, 3));
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2, 0, 1}), seen);

    // Four shown before a list of two: the count goes on, 4 mod 2 is its first.
    CYnLiveFormAds second;
    second.setAds(ads({{red, "http://b/1"}, {green, "http://b/2"}, {blue, "http://b/3"}}));
    for (int i = 0; i < 3; ++i) second.showNextAd();
    ASSERT_EQ(4u, second.shownCount());
    second.setAds(ads({{red, "http://c/1"}, {green, "http://c/2"}}));
    // A new list shows its first pick at once, which adds one to the count. The pick uses the
    // count before that addition.
    EXPECT_EQ(5u, second.shownCount());
    click(second);
    EXPECT_EQ((std::vector<std::string>{"http://c/1"}), opened);

    // Another record type changes nothing; a reset starts at the first again.
    second.setAds(std::make_shared<_YnBase>());
    second.setAds(nullptr);
    EXPECT_EQ(5u, second.shownCount());
    second.clearAds();
    EXPECT_EQ(0u, second.shownCount());
    EXPECT_FALSE(second.rotateTimer()->isActive());
    opened.clear();
    click(second);
    EXPECT_TRUE(opened.empty());
    // After the reset the count starts from 0, and 0 mod 2 picks the first entry. Without the
    // reset, 5 mod 2 would pick the second.
    second.setAds(ads({{blue, "https://d/1"}, {red, "https://d/2"}}));
    click(second);
    EXPECT_EQ((std::vector<std::string>{"https://d/1"}), opened);

    // An empty list: nothing shown, the timer runs without effect, clicks do nothing.
    CYnLiveFormAds empty;
    empty.setAds(ads({}));
    EXPECT_TRUE(empty.rotateTimer()->isActive());
    EXPECT_EQ(0u, empty.shownCount());
    opened.clear();
    click(empty);
    EXPECT_TRUE(opened.empty());
}

TEST_F(LiveAds, CrossFadesToTheNextPicture)
{
    CYnLiveFormAds label;
    label.show();
    label.setAds(ads({{red, "http://a/1"}, {green, "http://a/2"}}));
    // The first picture fades in too, so the colour is settled only after that fade ends.
    ASSERT_TRUE(pumpUntil([&] { return !label.fadeImage()->isFading(); }, 5000));
    EXPECT_EQ(QColor(255, 0, 0), centre(label));

    label.showNextAd();
    // Mid-fade: neither the old picture nor the new one alone.
    ASSERT_TRUE(pumpUntil(
        [&] {
            // The window stays clear of both ends of the 0 to 255 range, so each picture has a
            // visible share. At an alpha of 100, a linear mix of green over red has a green value
            // near 100, well above the 20 asked for below.
            const int a = label.fadeImage()->currentAlpha();
            return a > 60 && a < 200;
        },
        5000));
    const QColor mix = centre(label);
    EXPECT_GT(mix.green(), 20) << mix.name().toStdString();
    EXPECT_NE(QColor(0, 255, 0), mix);
    EXPECT_TRUE(pumpUntil([&] { return !label.fadeImage()->isFading(); }, 5000));
    EXPECT_EQ(QColor(0, 255, 0), centre(label));
    label.grab().save(QStringLiteral("title_ads.png"));
}

TEST_F(LiveAds, RefusesOversizedAndNonFilePicturesAndNonWebTargets)
{
    // The picture is a readable PNG in a colour of its own. If the label decoded it despite its
    // width, the centre would turn blue.
    const QString wide = picture(dir, "wide.png", QColor(0, 0, 255), QSize(4097, 4));
    CYnLiveFormAds label;
    label.show();
    // Red is settled first, so a refused picture has something to replace. The checks below then
    // tell a kept old picture from an empty one.
    label.setAds(ads({{red, "http://a/1"}}));
    ASSERT_TRUE(pumpUntil([&] { return !label.fadeImage()->isFading(); }, 5000));
    for (const QString& file : {wide, dir.path(), dir.filePath("gone.png")}) {
        SCOPED_TRACE(file.toStdString());
        label.setAds(ads({{file, "http://a/1"}}));
        ASSERT_TRUE(pumpUntil([&] { return !label.fadeImage()->isFading(); }, 5000));
        EXPECT_NE(QColor(0, 0, 255), centre(label));
        EXPECT_NE(QColor(255, 0, 0), centre(label)) << "an empty picture faded in";
    }

    struct Case
    {
        const char* target;
        const char* opened;
    };
    // An empty second value means that nothing may open. The upper-case scheme comes back in lower
    // case because QUrl normalises it, and the address with three slashes has no host.
    for (const Case& c :
         {Case{"http://ads.example.com/p?x=1", "http://ads.example.com/p?x=1"},
          Case{"https://ads.example.com/", "https://ads.example.com/"},
          Case{"HTTPS://ads.example.com/a", "https://ads.example.com/a"}, Case{"file:///etc/passwd", ""},
          Case{"/etc/passwd", ""}, Case{"ads/page.html", ""}, Case{"javascript:alert(1)", ""},
          Case{"ftp://ads.example.com/x", ""}, Case{"http:///nohost", ""}, Case{"", ""}}) {
        SCOPED_TRACE(c.target);
        opened.clear();
        // With a single ad, the count mod 1 is 0 whatever was shown before, so the click concerns
        // this target.
        label.setAds(ads({{red, QString::fromLatin1(c.target)}}));
        click(label, Qt::RightButton);  // any button's release counts
        EXPECT_EQ(std::string(c.opened), opened.empty() ? std::string() : opened.front());
    }
}

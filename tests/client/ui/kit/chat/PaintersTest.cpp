// Pixel checks of the avatar primitives and painters on small images.
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTextBlock>
#include <QTextEdit>

#include "TestEnv.h"
#include "YnAvatarPaint.h"

namespace {

// A new QPixmap of a given size has undefined content, so it must be filled before use.
QPixmap solid(const QSize& size, const QColor& color)
{
    QPixmap p(size);
    p.fill(color);
    return p;
}

// A mask: opaque outside a centred disc, transparent inside.
QPixmap discMask(int side)
{
    // The format needs an alpha channel, because the mask says everything through transparency.
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    QPainter p(&img);
    // Clear mode sets the covered pixels to fully transparent whatever the brush colour is; the
    // brush is needed only so that the ellipse is filled.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRect(0, 0, side, side));
    // The painter must let go of the image before it is converted.
    p.end();
    return QPixmap::fromImage(img);
}

// Runs a paint function on an image that starts fully transparent, so a pixel with alpha above 0
// proves that the function painted there.
QImage paintInto(const QSize& size, const std::function<void(QPainter&)>& body)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    body(p);
    p.end();
    return img;
}

// Counts nearly opaque pixels close to a colour. Each channel must differ by less than the
// tolerance: for pure red and 40, a red value of 216 counts and 215 does not. This leaves out most
// blended edges of smooth drawing.
int countColour(const QImage& img, QRgb rgb, int tolerance = 40)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.alpha() > 200 && qAbs(c.red() - qRed(rgb)) < tolerance &&
                qAbs(c.green() - qGreen(rgb)) < tolerance && qAbs(c.blue() - qBlue(rgb)) < tolerance)
                ++n;
        }
    return n;
}

}  // namespace

TEST(AvatarPixmaps, MaskKeepsTheInsideOnly)
{
    // Picture and mask are 32 pixels wide but the result is 16, so scaling is tested together with
    // masking. The opaque part of the mask is what gets removed.
    const QImage out = maskPixmap(solid({32, 32}, Qt::red), discMask(32), {16, 16}).toImage();
    ASSERT_EQ(out.size(), QSize(16, 16));
    EXPECT_EQ(QColor(out.pixel(8, 8)).red(), 255);
    EXPECT_EQ(qAlpha(out.pixel(8, 8)), 255);
    EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0) << "corner outside the disc stays transparent";

    // A null picture or mask gives a null result, so callers can test for it instead of drawing
    // something half finished.
    EXPECT_TRUE(maskPixmap(solid({8, 8}, Qt::red), QPixmap(), {8, 8}).isNull());
    EXPECT_TRUE(maskPixmap(QPixmap(), discMask(8), {8, 8}).isNull());
    EXPECT_TRUE(compositeAvatar(solid({8, 8}, Qt::red), QPixmap(), discMask(8), {8, 8}).isNull());
    // The border adds to the requested size as a total and not per side: 60 + 4 = 64.
    EXPECT_EQ(compositeAvatarBordered(solid({8, 8}, Qt::red), discMask(8), discMask(8), {60, 60}, 4).size(),
              QSize(64, 64));
}

TEST(AvatarPixmaps, NinePatchOfItsOwnSizeIsUnchanged)
{
    // Red follows x and green follows y, so each of the 256 pixels has its own colour and a shift
    // by one pixel would show.
    QImage src(16, 16, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            src.setPixel(x, y, qRgba(x * 16, y * 16, 128, 255));
    // Margins of 8 + 8 use up all 16 pixels and leave a centre of zero width, which must not
    // disturb the corners.
    const QImage out = ninePatchScaled(QPixmap::fromImage(src), QMargins(8, 8, 8, 8), {16, 16}).toImage();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(out.pixel(x, y), src.pixel(x, y)) << x << "," << y;

    // Stretched: corners stay, the centre fills.
    const QImage big = ninePatchScaled(QPixmap::fromImage(src), QMargins(4, 4, 4, 4), {40, 30}).toImage();
    EXPECT_EQ(big.pixel(0, 0), src.pixel(0, 0));
    // The bottom right corner of the stretched 40 by 30 picture, (39, 29), must be the source's
    // own corner (15, 15).
    EXPECT_EQ(big.pixel(39, 29), src.pixel(15, 15));
}

TEST(AvatarPixmaps, GreyUsesTheWeightedPalette)
{
    QImage src(2, 1, QImage::Format_RGB32);
    src.setPixel(0, 0, qRgb(255, 0, 0));
    src.setPixel(1, 0, qRgb(10, 200, 30));
    const QImage out = grayPixmap(QPixmap::fromImage(src)).toImage();
    // qGray weighs the channels as (11r + 16g + 5b) / 32. Pure red gives 2805 / 32 = 87, and (10,
    // 200, 30) gives 3460 / 32 = 108. A plain average would give 85 and 80.
    EXPECT_EQ(qRed(out.pixel(0, 0)), qGray(qRgb(255, 0, 0)));
    EXPECT_EQ(qGreen(out.pixel(1, 0)), qGray(qRgb(10, 200, 30)));
}

TEST(Painters, UnreadBadge)
{
    struct {
        int count;
        int expectWidth;  // of the painted area, 0 = nothing painted
    } rows[] = {{0, 0}, {-3, 0}, {9, 16}, {10, 24}, {100, 24}};
    // One digit stays inside the 16 pixel square. From 10 on the badge may widen by the extra 8
    // passed below, to 24, and 100 gets no more than that. Zero and negative counts paint nothing.
    for (const auto& r : rows) {
        const QImage img = paintInto({40, 16}, [&](QPainter& p) { paintUnreadBadge(&p, QRect(0, 0, 16, 16), r.count, 8); });
        // Finds the rightmost painted column. -1 means an untouched image, and the canvas is 40
        // pixels wide so that a badge running too far would be noticed.
        int right = -1;
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y)
                if (qAlpha(img.pixel(x, y)) > 0)
                    right = x;
        if (r.expectWidth == 0)
            EXPECT_EQ(right, -1) << r.count;
        else {
            EXPECT_GE(right, 0) << r.count;
            EXPECT_LT(right, r.expectWidth) << r.count;
        }
    }
}

TEST(Painters, HighlightedText)
{
    QFont font;
    font.setPixelSize(20);
    // Draws the text in black and the matches in red, so the number of red pixels measures how
    // much was highlighted.
    auto draw = [&](const QString& text, const QString& key) {
        return paintInto({200, 30}, [&](QPainter& p) {
            p.setFont(font);
            paintHighlightedText(&p, QRect(0, 0, 200, 30), text, key, Qt::black, Qt::red);
        });
    };
    // "he" must match the "He" of "Hello", so the search ignores case.
    EXPECT_GT(countColour(draw("Hello", "he"), qRgb(255, 0, 0)), 10);
    EXPECT_EQ(countColour(draw("Hello", "xy"), qRgb(255, 0, 0)), 0);
    const int once = countColour(draw("he", "he"), qRgb(255, 0, 0));
    const int twice = countColour(draw("hehe", "he"), qRgb(255, 0, 0));
    // Both occurrences must be marked, not just the first. The margin allows for smoothing at the
    // edges: with 40 red pixels for one match, 80 plus or minus 12 is accepted.
    EXPECT_NEAR(twice, 2 * once, once / 4 + 2);
}

// Colour needs two things at once: the contact is online and the client itself is signed in.
TEST(Painters, ContactAvatarFollowsOnlineState)
{
    const QPixmap red = solid({48, 48}, Qt::red);
    YnDialogView user;
    user.user = true;
    // Grey versions of pure red have a red value far below 216, so they count as zero here.
    auto redPixels = [&](const YnDialogView& v) {
        return countColour(paintInto({48, 48}, [&](QPainter& p) { paintContactAvatar(&p, QRect(0, 0, 48, 48), v, &red); }),
                           qRgb(255, 0, 0));
    };
    setClientOnlineProvider([] { return true; });
    user.online = true;
    EXPECT_GT(redPixels(user), 100) << "online contact in colour";
    user.online = false;
    EXPECT_EQ(redPixels(user), 0) << "offline contact in grey";
    setClientOnlineProvider([] { return false; });
    user.online = true;
    EXPECT_EQ(redPixels(user), 0) << "signed out: everything grey";
    // A view left at its defaults, without the user flag, paints nothing, so even the centre pixel
    // stays transparent.
    YnDialogView none;
    EXPECT_EQ(paintInto({48, 48}, [&](QPainter& p) { paintContactAvatar(&p, QRect(0, 0, 48, 48), none, &red); })
                  .pixel(24, 24),
              0u);
    // The provider is global and has to be taken back for the tests that follow.
    setClientOnlineProvider(nullptr);
}

TEST(Painters, RingArcIsARing)
{
    const QImage img = paintInto({40, 40}, [](QPainter& p) {
        // A sweep of 360 degrees closes the ring, and the width of 2 keeps it near the border.
        paintRingArc(&p, QRect(0, 0, 40, 40), 0, 360, 2, QColor(0xff, 0xd8, 0x00));
    });
    EXPECT_EQ(qAlpha(img.pixel(20, 20)), 0) << "the middle stays empty";
    EXPECT_GT(qAlpha(img.pixel(20, 1)), 0) << "the ring at twelve o'clock";
}

TEST(ConversationRows, PreviewAndTime)
{
    // Type 1 shows its text, 5 and 6 share the image label, and 7 has a translated label. Type 2
    // gives an empty preview although text was passed.
    EXPECT_EQ(lastMessagePreview(1, "hi"), "hi");
    EXPECT_EQ(lastMessagePreview(5, "x"), "[Image]");
    EXPECT_EQ(lastMessagePreview(6, "x"), "[Image]");
    EXPECT_EQ(lastMessagePreview(7, "x"), QObject::tr("[AppendFriend]"));
    EXPECT_EQ(lastMessagePreview(2, "x"), "");

    const QDate today = QDate::currentDate();
    const qint64 nineOhFive = QDateTime(today, QTime(9, 5)).toSecsSinceEpoch();
    EXPECT_EQ(lastMessageTime(nineOhFive, false), "09:05");
    // A date in the previous year can never be today, so the result does not depend on when the
    // test runs. The flags then choose between month and day, the full date, or nothing.
    const qint64 march3 = QDateTime(QDate(today.year() - 1, 3, 3), QTime(12, 0)).toSecsSinceEpoch();
    EXPECT_EQ(lastMessageTime(march3, true), "3-3");
    EXPECT_EQ(lastMessageTime(march3, false), QString("%1-3-3").arg(today.year() - 1));
    EXPECT_EQ(lastMessageTime(march3, false, false), "");
}

TEST(ConversationRows, LimitTextLength)
{
    QTextEdit edit;
    QLabel counter;
    edit.setPlainText("abcdefgh");
    QTextCursor c = edit.textCursor();
    // The cursor stands behind the last character, so the three surplus ones, "fgh", are taken
    // from the end.
    c.setPosition(8);
    edit.setTextCursor(c);
    EXPECT_EQ(limitTextLength(&edit, 5, &counter), 5);
    EXPECT_EQ(edit.toPlainText(), "abcde");
    EXPECT_EQ(counter.text(), "5/5");
    edit.setPlainText("ab");
    EXPECT_EQ(limitTextLength(&edit, 5, &counter), 2);
    EXPECT_EQ(counter.text(), "2/5");
    // The counter label is optional; the length is limited and returned without it.
    EXPECT_EQ(limitTextLength(&edit, 5, nullptr), 2);
}

// What goes over is cut out of the document where it went in: a picture in
// it stays a picture (one character), and no character is cut in half.
TEST(ConversationRows, LimitTextLengthCutsWhatWentOver)
{
    QImage dot(4, 4, QImage::Format_RGB32);
    dot.fill(Qt::red);
    // One character outside the basic plane. It takes two UTF-16 units, and lengths and cursor
    // positions count such units.
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The surplus is taken from just before the cursor. In "0123456789" with limit 7 and cursor 6,
    // three are too many, so 3, 4 and 5 go and the cursor moves to 3. With cursor 1 and three too
    // many in "abcdefgh", only "a" lies before it, so "gh" goes from the end. In the last row one
    // unit is too many, but the whole pair goes, which leaves 4 instead of 5.
    const struct
    {
        const char* name;
        QString before, after;  // the text around a picture ("" and "": none)
        bool picture;
        int cursor, limit;
        QString kept;  // the plain text left, the picture as U+FFFC
        int cursorAfter;
    } rows[] = {
        {"a picture before the cut stays", "ab", "cdef", true, 7, 5,
         "ab\xEF\xBF\xBC"
         "cd",
         5},
        {"a picture after the cursor stays", "ab", "cd", true, 2, 3,
         "\xEF\xBF\xBC"
         "cd",
         0},
        {"the cut is just before the cursor", "0123456789", "", false, 6, 7, "0126789", 3},
        {"the end goes when the cursor is too near the start", "abcdefgh", "", false, 1, 5, "bcdef", 0},
        {"no half of a surrogate pair", "abcd" + pair, "", false, 6, 5, "abcd", 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTextEdit edit;
        QLabel counter;
        // Registers the image under the name that insertImage uses below, so the document can
        // resolve it.
        edit.document()->addResource(QTextDocument::ImageResource, QUrl("dot"), dot);
        QTextCursor c(edit.document());
        c.insertText(row.before);
        if (row.picture) c.insertImage(QStringLiteral("dot"));
        c.insertText(row.after);
        c.setPosition(row.cursor);
        // The edit has its own cursor, and setting it is what tells limitTextLength where the
        // surplus went in.
        edit.setTextCursor(c);
        const int length = limitTextLength(&edit, row.limit, &counter);
        EXPECT_EQ(edit.toPlainText(), row.kept);
        EXPECT_EQ(length, edit.toPlainText().size());
        EXPECT_EQ(counter.text(), QString("%1/%2").arg(length).arg(row.limit));
        EXPECT_EQ(edit.textCursor().position(), row.cursorAfter);
        int pictures = 0;
        // Plain text alone cannot prove that the picture survived, so the fragments are walked and
        // those with an image format are counted.
        for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                pictures += it.fragment().charFormat().isImageFormat();
        EXPECT_EQ(pictures, row.picture ? 1 : 0);
    }
}

TEST(Cards, ModesOfTheUserCard)
{
    // Records each call as mode and user id, in order.
    std::vector<std::pair<int, int>> opened;
    YnCardOpeners o;
    o.user = [&](int mode, int id) { opened.emplace_back(mode, id); };
    // Returns its argument, so a call that reaches it can be recognised by the result.
    o.troop = [](int id) { return id; };
    o.myUserId = [] { return 7; };
    setCardOpeners(o);
    // The user's own id, 7, gives mode 1. For other ids the second argument decides: 7 gives mode
    // 2 and 3 gives mode 0.
    showUserCard(7, 0);
    showUserCard(8, 7);
    showUserCard(9, 3);
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], std::make_pair(1, 7));
    EXPECT_EQ(opened[1], std::make_pair(2, 8));
    EXPECT_EQ(opened[2], std::make_pair(0, 9));
    // With both flags false no card is opened and the result is -1.
    EXPECT_EQ(showDataCard(false, false, 1, 0), -1);
    EXPECT_EQ(showDataCard(true, true, 42, 0), 42);
    // The openers hold a reference to the local vector, so they must be removed before it goes out
    // of scope.
    setCardOpeners({});
}

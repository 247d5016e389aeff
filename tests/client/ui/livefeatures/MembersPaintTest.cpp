// The member and search rows drawn into pictures through the views' own
// delegates, probed where the rows put their parts: role icon at x 16..33,
// name from x 42 to 60 pixels before the right edge, status icon 28 (or,
// beside a badge, 52) pixels from the right, badge label at right - 28, the
// header rule at the row's middle. Hostile names are shown as typed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QStandardItemModel>

#include "LiveFeaturesTestUtil.h"
#include "YnAvatarPaint.h"
#include "YnLiveMemberItem.h"
#include "YnLiveMemberView.h"
#include "YnLiveSearchView.h"

using namespace lftest;

namespace {

// The pictures are 330 pixels wide, so the last column is 329, as QRect::right() counts it. The
// places below are measured from there: right - 28 is x 301, right - 52 is x 277.
constexpr int kW = 330;
constexpr int kRight = kW - 1;

// True at the first pixel whose red leads green and blue by more than 90. Half-blended glyph edges
// still count: pure red over white gives (255, 128, 128), a lead of 127. The live icon's orange
// would pass too, so the probes keep to the name's area.
bool reddish(const QImage& img, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() - c.green() > 90 && c.red() - c.blue() > 90) return true;
        }
    return false;
}

// Wants a dark neutral pixel: red under 160 and the other two channels within 30 of it. White
// fails the first condition, so an empty area gives false.
bool greyish(const QImage& img, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() < 160 && std::abs(c.red() - c.blue()) < 30 && std::abs(c.red() - c.green()) < 30)
                return true;
        }
    return false;
}

// Each test gets an empty tree of its own, signed in as 500 in role mode 0. Users go in first,
// then rowOf finds a row to be painted alone, so the probed coordinates start at 0 whatever the
// row's place in the tree.
class MemberPaint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        signIn(500);
        view.resize(kW, 400);
        view.setRoleMode(0);
    }
    // The items live in a source model while the tree shows a proxy over it, so the index is
    // mapped before the delegate or indexWidget gets it. The id must have been added before: the
    // item is used without a check.
    QModelIndex rowOf(int id)
    {
        QStandardItem* item = view.userItem(id);
        auto* proxy = static_cast<QSortFilterProxyModel*>(view.model());
        return proxy->mapFromSource(item->index());
    }
    CYnLiveMemberView view;
};

}  // namespace

TEST_F(MemberPaint, IconNameColourStatusAndBadgePlaces)
{
    auto vip = user(1, L"WWWWWWWW", 4, 7);
    vip->liveRoleId = 7;
    auto admin = user(2, L"WWWWWWWW", 1024, 3);
    admin->userControl->speaking = 1;
    auto plain = user(3, L"WWWWWWWW", 2, 0);
    plain->userControl->speaking = 1;
    // Speaking and live at once: both states want the same icon place.
    auto both = user(4, L"x", 2, 0);
    both->userControl->speaking = 1;
    both->userControl->liveControl = 1;
    auto bare = user(5, L"x");
    // A row can lack the control record altogether; painting it has to cope with the null pointer.
    bare->userControl.reset();
    view.addUsers({vip, admin, plain, both, bare});

    const QImage vipRow = paintRow(&view, rowOf(1), 30, kW);
    // x 16..33 and y 6..23: an 18 pixel icon centred in a 30 pixel row leaves 6 above and below.
    EXPECT_TRUE(painted(vipRow, QRect(16, 6, 18, 18))) << "role icon";
    EXPECT_FALSE(painted(vipRow, QRect(0, 0, 15, 30)));
    EXPECT_TRUE(reddish(vipRow, QRect(42, 0, 120, 30))) << "VIP name in red";
    // Covers x 270..328. The name may reach x 269, which is 60 before the right edge.
    EXPECT_FALSE(painted(vipRow, QRect(kRight - 59, 0, 59, 30))) << "nothing right of the name band";

    const QImage plainRow = paintRow(&view, rowOf(3), 30, kW);
    EXPECT_TRUE(greyish(plainRow, QRect(42, 0, 120, 30)));
    EXPECT_FALSE(reddish(plainRow, QRect(42, 0, 120, 30)));
    const QColor green("#22bf1f");
    EXPECT_TRUE(hasColour(plainRow, QRect(kRight - 28, 0, 16, 30), green)) << "microphone at right - 28";

    const QImage adminRow = paintRow(&view, rowOf(2), 30, kW);
    // The badge takes the place from x 301 on, so the microphone moves 24 pixels left, to
    // 277..292. The check after this one rules out a second microphone at the usual place.
    EXPECT_TRUE(hasColour(adminRow, QRect(kRight - 52, 0, 16, 30), green))
        << "beside the badge at right - 52";
    EXPECT_FALSE(hasColour(adminRow, QRect(kRight - 28, 0, 16, 30), green));
    // The badge is a label set on the row as its index widget, not part of the picture, so it is
    // looked up in the view after the row was painted.
    auto* badge = qobject_cast<QLabel*>(view.indexWidget(rowOf(2)));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->pos(), QPoint(kRight - 28, 0));
    EXPECT_EQ(badge->toolTip(), QString::fromWCharArray(L"管理员"));
    EXPECT_FALSE(badge->pixmap()->isNull());

    const QImage bothRow = paintRow(&view, rowOf(4), 30, kW);
    EXPECT_TRUE(hasColour(bothRow, QRect(kRight - 28, 0, 16, 30), QColor("#ec6941"))) << "live wins";
    EXPECT_FALSE(hasColour(bothRow, QRect(kRight - 28, 0, 16, 30), green));
    const QImage bareRow = paintRow(&view, rowOf(5), 30, kW);
    EXPECT_FALSE(painted(bareRow, QRect(kRight - 59, 0, 59, 30))) << "no control record, no status";

    // Hover fills the row; painting is off while a batch runs.
    const QImage hovered = paintRow(&view, rowOf(5), 30, kW, QStyle::State_MouseOver);
    // Probed at (327, 2), outside the name band and on the row without a status icon, so the pixel
    // shows the fill itself.
    EXPECT_EQ(hovered.pixelColor(kRight - 2, 2), QColor(227, 238, 245));
    view.setPaintEnabled(false);
    // The same row gave an icon and a red name above, so an empty picture here can only come from
    // the switch.
    EXPECT_FALSE(painted(paintRow(&view, rowOf(1), 30, kW), QRect(0, 0, kW, 30)));
    view.setPaintEnabled(true);
}

// Pins a difference between the two views when a user's role changes: the tree's label keeps its
// first role, the search view's label shows the new one.
TEST_F(MemberPaint, TreeBadgeKeepsItsPictureSearchFollows)
{
    auto u = user(1, L"x", 512, 15);
    view.addUsers({u});
    paintRow(&view, rowOf(1), 30, kW);
    auto* badge = qobject_cast<QLabel*>(view.indexWidget(rowOf(1)));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->toolTip(), QString::fromWCharArray(L"助教"));
    // A new record for the same id: the badge goes from assistant (助教) to administrator (管理员)
    // where it is refreshed.
    auto promoted = user(1, L"x", 1024, 3);
    view.updateUsers({promoted});
    paintRow(&view, rowOf(1), 30, kW);
    EXPECT_EQ(badge->toolTip(), QString::fromWCharArray(L"助教")) << "the tree sets its badge once";

    // Declared before the search view that holds its address, so it is destroyed after it.
    QLabel none;
    CYnLiveSearchView search(&none);
    search.resize(kW, 300);
    search.addUsers({u});
    search.setSearchText("x");
    paintRow(&search, search.model()->index(0, 0), 30, kW);
    auto* label = qobject_cast<QLabel*>(search.indexWidget(search.model()->index(0, 0)));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->toolTip(), QString::fromWCharArray(L"助教"));
    // The record is replaced by removing and adding, and the search is run again to bring the row
    // back. The label is then looked up anew, as the old pointer belonged to the removed row.
    search.removeUsers({1});
    search.addUsers({promoted});
    search.setSearchText("x");
    paintRow(&search, search.model()->index(0, 0), 30, kW);
    label = qobject_cast<QLabel*>(search.indexWidget(search.model()->index(0, 0)));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->toolTip(), QString::fromWCharArray(L"管理员"));
}

// Group 2 is a bare rule 10 pixels high, group 5 a title followed by a rule. The second user falls
// under "My Students" because his iid is the signed-in 500.
TEST_F(MemberPaint, HeaderRules)
{
    auto leng = user(1, L"leng", 0);
    leng->leng = 1;
    auto mine = user(2, L"mine");
    mine->iid = 500;
    // Replaces the mode of SetUp before the users are added, so they are grouped under it.
    view.setRoleMode(0x400 | 0x100);
    view.addUsers({leng, mine});
    auto* proxy = static_cast<QSortFilterProxyModel*>(view.model());
    const QColor rule("#d5dde5");

    // In a height of 10 the middle is y 5. The rule is probed at both ends, x 10 and x 318, and
    // the margins outside them must stay blank.
    const QImage thin = paintRow(&view, proxy->mapFromSource(view.groupHeader(2)->index()), 10, kW);
    EXPECT_TRUE(hasColour(thin, QRect(10, 5, 1, 1), rule, 10));
    EXPECT_TRUE(hasColour(thin, QRect(kRight - 11, 5, 1, 1), rule, 10));
    EXPECT_FALSE(painted(thin, QRect(0, 5, 9, 1)));
    EXPECT_FALSE(painted(thin, QRect(kRight - 9, 0, 9, 10)));
    EXPECT_FALSE(painted(thin, QRect(0, 0, kW, 5)));

    // Painted by hand so that the painter has the view's font, the one the title is measured with
    // below. The inner block ends the painter before the picture is read.
    QImage titled(kW, 30, QImage::Format_ARGB32);
    titled.fill(Qt::white);
    {
        QPainter p(&titled);
        p.setFont(view.font());
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, kW, 30);
        view.itemDelegate()->paint(&p, option, proxy->mapFromSource(view.groupHeader(5)->index()));
    }
    // Left margin, title width and 10 more. With a title 70 wide this is 90: no rule at 90..96,
    // the rule present at 98, and 97 left open.
    const int textEnd = 10 + QFontMetrics(view.font()).horizontalAdvance("My Students") + 10;
    EXPECT_TRUE(painted(titled, QRect(10, 0, textEnd - 10, 30))) << "title";
    EXPECT_FALSE(hasColour(titled, QRect(textEnd, 15, 7, 1), rule, 10));
    EXPECT_TRUE(hasColour(titled, QRect(textEnd + 8, 15, 1, 1), rule, 10)) << "rule 8 px after the title";
    EXPECT_FALSE(painted(titled, QRect(kRight - 9, 0, 9, 30)));

    // Heights: users 30, the rule 10, an invisible all-users header 0.
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, kW, 30);
    EXPECT_EQ(
        view.itemDelegate()->sizeHint(option, proxy->mapFromSource(view.groupHeader(2)->index())).height(),
        10);
    EXPECT_EQ(
        view.itemDelegate()->sizeHint(option, proxy->mapFromSource(view.groupHeader(5)->index())).height(),
        30);
    view.removeUsers({2});
    // A fresh view in its default mode has a header as its first row; a height of 0 hides it while
    // the users stay below it.
    CYnLiveMemberView all;
    all.addUsers({user(3, L"x")});
    EXPECT_EQ(all.itemDelegate()->sizeHint(option, all.model()->index(0, 0)).height(), 0);
}

TEST_F(MemberPaint, SearchHighlightsTheTypedText)
{
    QLabel none;
    CYnLiveSearchView search(&none);
    search.resize(kW, 300);
    search.addUsers({user(1, L"zzMMMMzz")});
    // Typed in lower case against capitals: the match ignores case.
    search.setSearchText("mmmm");
    const QImage img = paintRow(&search, search.model()->index(0, 0), 30, kW);
    // The wide tolerance of 60 allows for glyph edges blended with the background.
    EXPECT_TRUE(hasColour(img, QRect(42, 0, 200, 30), QColor(236, 105, 65), 60)) << "matched part";
    EXPECT_TRUE(painted(img, QRect(16, 6, 18, 18))) << "avatar";
    // This text stands at both ends of the name; one highlighted place is enough to pass.
    search.setSearchText("zz");
    const QImage other = paintRow(&search, search.model()->index(0, 0), 30, kW);
    EXPECT_TRUE(hasColour(other, QRect(42, 0, 200, 30), QColor(236, 105, 65), 60));
}

// Names that look like markup, entities, direction overrides, a huge name
// and an empty one with a nick: every list shows them as typed, and the
// picture a markup name points at is never read.
TEST_F(MemberPaint, HostileNamesStayText)
{
    // The path leads into the source tree, so the tag names a picture that rich text could load.
    const QString picture =
        QString::fromUtf8(qgetenv("LC_SOURCE_DIR")) + "/client/resources/art/svg/lf_line.svg";
    const std::wstring names[] = {
        L"<b>x</b>",
        (L"<img src=\"" + picture.toStdWString() + L"\">"),
        L"&amp;",
        L"\u202Eevil",
        std::wstring(2000, L'W'),
    };
    QLabel none;
    CYnLiveSearchView search(&none);
    search.resize(kW, 300);
    int id = 1;
    for (const auto& n : names) {
        auto u = user(id, n, 1024, 3);
        view.addUsers({u});
        search.addUsers({u});
        EXPECT_EQ(view.userItem(id)->text(), QString::fromStdWString(n));
        const QImage row = paintRow(&view, rowOf(id), 30, kW);
        // Only x 270..299 is probed, since these users have a badge from x 301 on. Nobody speaks,
        // so the microphone's place at 277..292 must be blank too.
        EXPECT_FALSE(painted(row, QRect(kRight - 59, 0, 30, 30))) << "a long name stays in its band";
        ++id;
    }
    auto empty = user(id, L"");
    empty->nickname = L"<i>nick</i>";
    search.addUsers({empty});
    // The result is the number of matches. "<img" lacks the closing bracket and "<b>" the letter,
    // so only the nick name is found, and it stands in for the empty name.
    EXPECT_EQ(search.setSearchText("<i>"), 1);
    EXPECT_EQ(search.model()->index(0, 0).data().toString(), "<i>nick</i>");
    // Found only if the entity was kept as typed; decoded it would be a bare "&".
    EXPECT_EQ(search.setSearchText("&amp;"), 1);
    EXPECT_EQ(search.setSearchText("<img"), 1);
    // Takes the image tag through the search view's delegate as well.
    paintRow(&search, search.model()->index(0, 0), 30, kW);
}

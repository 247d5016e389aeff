// The fan medals: level bands, wing width by the name's width, the input
// bar's button, the popup's list (order, the same list twice, presses,
// hover frames) and hostile medal names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include "LiveFeaturesTestUtil.h"
#include "YnFansMedalSelectForm.h"
#include "YnFansMedalWing.h"
#include "YnLiveApiRecords.h"

using namespace lftest;

namespace {

// The tests use id 0 for the entry that means wearing no medal. The teacher name defaults to "T",
// so a test that looks at the badge alone can leave it out.
std::shared_ptr<YnFansMedalData> medal(int id, int level, const std::wstring& name, bool selected = false,
                                       const std::wstring& teacher = L"T")
{
    auto m = std::make_shared<YnFansMedalData>();
    m->medalId = id;
    m->level = level;
    m->medalName = name;
    m->selected = selected ? 1 : 0;
    m->teacherName = teacher;
    return m;
}

// Makes a new list object on every call, even for the same medals. The list test depends on this,
// because the view tells a repeated object from a new one.
std::shared_ptr<YnFansMedalDataArray> list(std::initializer_list<std::shared_ptr<YnFansMedalData>> medals)
{
    auto l = std::make_shared<YnFansMedalDataArray>();
    l->type = 60;
    for (const auto& m : medals) l->items.push_back(m);
    return l;
}

// A short name (at most 30 px at 12 px) and a long one, measured with the
// same rule the badge uses.
QString shortName()
{
    return "ab";
}
QString longName()
{
    return "abcdefghijklmnop";
}

class Medals : public ::testing::Test
{
protected:
    // Text width depends on the font, so the font is set before the two names are measured. A
    // failed ASSERT here keeps the test body from running, so the size checks never run with names
    // on the wrong side of the limit.
    void SetUp() override
    {
        QFont f("DejaVu Sans");
        QApplication::setFont(f);
        ASSERT_FALSE(isLongMedalName(shortName(), 12));
        ASSERT_TRUE(isLongMedalName(longName(), 12));
    }
};

}  // namespace

TEST_F(Medals, LevelBands)
{
    const struct
    {
        int level;
        const char* colour;
        // Band -1 marks a level without a wing picture. The rows take both ends of the bands: 1
        // and 3, 4 and 6, 7 and 9. Level 11 lies past the last level with a dot but keeps the
        // colour and wing of band 4, while -1 has the colour of level 0 and no wing.
        int band;
    } table[] = {{-1, "#afbdcc", -1}, {0, "#afbdcc", 0}, {1, "#22bf1f", 1}, {3, "#22bf1f", 1},
                 {4, "#31afff", 2},   {6, "#31afff", 2}, {7, "#ff9600", 3}, {9, "#ff9600", 3},
                 {10, "#c600ff", 4},  {11, "#c600ff", 4}};
    for (const auto& row : table) {
        EXPECT_EQ(fansMedalLevelColor(row.level), QColor(row.colour)) << row.level;
        if (row.band < 0) {
            EXPECT_EQ(fansMedalWingPath(row.level, true), "");
            EXPECT_TRUE(fansMedalWingPixmap(row.level, true).isNull());
            continue;
        }
        EXPECT_EQ(fansMedalWingPath(row.level, true),
                  QString(":/resources/images/live/fansMedal/wing_%1.png").arg(row.band));
        EXPECT_FALSE(fansMedalWingPixmap(row.level, true).isNull()) << row.level;
        // Band 0 is left out of the size check for the short wing.
        if (row.band > 0) {
            EXPECT_EQ(fansMedalWingPixmap(row.level, false).size(), QSize(50, 20));
        }
    }
    // The level dots stop at 10 although the wings do not: level 11 has a wing but a null dot.
    for (int level = 0; level <= 10; ++level) EXPECT_EQ(fansMedalLevelPixmap(level).size(), QSize(5, 5));
    EXPECT_TRUE(fansMedalLevelPixmap(11).isNull());
    EXPECT_TRUE(fansMedalLevelPixmap(-1).isNull());
}

TEST_F(Medals, WingWidthFollowsTheNameWidth)
{
    CYnFansMedalWing wing;
    wing.show();
    // Before it gets a medal the badge already shows the long wing of level 0.
    EXPECT_EQ(wing.wingPath(), fansMedalWingPath(0, true));
    // Level 5 lies in the band from 4 to 6, hence picture 2 and the blue colour. The short name
    // selects the wingSmall picture and the width of 50.
    wing.setMedal(medal(1, 5, shortName().toStdWString()));
    EXPECT_EQ(wing.size(), QSize(50, 20));
    EXPECT_EQ(wing.wingPath(), ":/resources/images/live/fansMedal/wingSmall_2.png");
    EXPECT_TRUE(wing.nameLabel()->styleSheet().contains("color: #31afff;"));
    EXPECT_TRUE(wing.nameLabel()->styleSheet().startsWith("border: none;\tbackground-color"));
    EXPECT_EQ(wing.nameLabel()->text(), shortName());
    // The 5 by 5 level mark keeps 3 px to the right and bottom edges: 50 - 5 - 3 = 42 and 20 - 5 -
    // 3 = 12. On the wide wing below it has to move to 54, with 12 unchanged.
    EXPECT_EQ(wing.levelLabel()->pos(), QPoint(50 - 5 - 3, 20 - 5 - 3));

    wing.setMedal(medal(1, 5, longName().toStdWString()));
    EXPECT_EQ(wing.size(), QSize(62, 20));
    EXPECT_EQ(wing.wingPath(), ":/resources/images/live/fansMedal/wing_2.png");
    EXPECT_EQ(wing.levelLabel()->pos(), QPoint(62 - 8, 20 - 8));

    // With id 0 the record's own name is not shown; a fixed text takes its place, on the wide
    // wing.
    wing.setMedal(medal(0, 0, L"ignored"));
    EXPECT_EQ(wing.size(), QSize(62, 20));
    EXPECT_EQ(wing.nameLabel()->text(), QString::fromWCharArray(L"不佩戴"));
    wing.setMedal(medal(3, 11, L"x"));
    EXPECT_TRUE(wing.nameLabel()->styleSheet().contains("#c600ff"));
    // Level 11 has no dot. QLabel may report that as a null pointer or as a null pixmap, so either
    // passes.
    EXPECT_TRUE(wing.levelLabel()->pixmap() == nullptr || wing.levelLabel()->pixmap()->isNull());
    QSignalSpy clicks(&wing, &CYnFansMedalWing::signalClick);
    QTest::mouseClick(&wing, Qt::LeftButton);
    EXPECT_EQ(clicks.size(), 1);
}

TEST_F(Medals, ButtonShowsTheWornMedalAndPlacesThePopup)
{
    QWidget host;
    host.setGeometry(300, 500, 400, 100);
    CYnFansMedalSelectForm popup(&host);
    CYnFansMedalButton button(&host, &popup);
    button.move(40, 50);
    host.show();
    QWidget* attached = nullptr;
    // The callback stands in for the live window and only records which widget it was handed.
    button.setAttachToLiveWindow([&](QWidget* w) { attached = w; });

    // The worn medal is second in the list, so the badge must go by the selected flag and not by
    // position.
    button.setMedals(list({medal(0, 0, L"", false, L"不佩戴勋章"), medal(11, 3, L"ab", true)}));
    EXPECT_EQ(button.nameLabel()->text(), "ab");
    button.setMedals(list({}));
    EXPECT_EQ(button.nameLabel()->text(), "ab") << "an empty list changes nothing";
    // A record that is not a medal list must leave the badge as it was.
    button.setMedals(std::make_shared<_YnBase>(60, 0));
    EXPECT_EQ(button.nameLabel()->text(), "ab");
    button.setMedals(list({medal(0, 0, L"", true, L"不佩戴勋章"), medal(11, 3, L"ab")}));
    EXPECT_EQ(button.nameLabel()->text(), QString::fromWCharArray(L"不佩戴"));
    EXPECT_EQ(button.size(), QSize(62, 20));

    popup.emitShow();
    // The window system may put the host elsewhere than asked, so the expected place is worked out
    // from the button's real position. With the button at (340, 550) and 62 wide, the popup of
    // height 300 belongs at x = 340 + 31 - 25 = 346 and y = 550 - 300 - 5 = 245.
    const QPoint origin = button.mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(popup.pos(), QPoint(origin.x() + button.width() / 2 - 25, origin.y() - popup.height() - 5));
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(attached, &popup);
    EXPECT_EQ(popup.size(), QSize(234, 300));
}

TEST_F(Medals, ListOrderSameListTwiceAndPresses)
{
    CYnFansMedalSelectForm popup;
    CYnFansMedalListView* view = popup.listView();
    std::vector<int> asked;
    view->setSelectMedal([&](int id) { asked.push_back(id); });
    // The medals come in neither level order nor with the worn one first, so the expected order
    // cannot arise by chance.
    auto medals =
        list({medal(7, 7, L"seven"), medal(2, 2, L"two", true), medal(0, 0, L"", false, L"不佩戴勋章")});
    view->setMedals(medals);
    auto order = [&] {
        std::vector<int> ids;
        for (int r = 0; r < view->model()->rowCount(); ++r)
            ids.push_back(view->model()->index(r, 0).data(FansMedalIdRole).toInt());
        return ids;
    };
    EXPECT_EQ(order(), (std::vector<int>{0, 2, 7}));
    view->setMedals(medals);
    EXPECT_EQ(order(), (std::vector<int>{0, 2, 7})) << "the same list object adds no rows";
    // Id 9 has level 1 and lands between levels 0 and 2, which shows that rows are ordered by
    // level and not by id, arrival or the worn flag.
    view->setMedals(list({medal(9, 1, L"one")}));
    EXPECT_EQ(order(), (std::vector<int>{0, 9, 2, 7})) << "a new list object appends";
    // After a clear the view must accept the list object it has already seen.
    view->clearMedals();
    view->setMedals(medals);
    EXPECT_EQ(order(), (std::vector<int>{0, 2, 7}));

    popup.show();
    // Lets the shown popup finish its layout before row rectangles are read.
    QApplication::processEvents();
    QStyleOptionViewItem option;
    EXPECT_EQ(view->itemDelegate()->sizeHint(option, view->model()->index(0, 0)).height(), 38);
    const QRect second = view->visualRect(view->model()->index(1, 0));
    EXPECT_EQ(second.height(), 38);
    QSignalSpy pressed(view, &CYnFansMedalListView::signalMousePressed);
    // Item views take mouse events on their viewport, and visualRect gives viewport coordinates,
    // so the two fit together.
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    EXPECT_EQ(asked, (std::vector<int>{2})) << "the worn medal is asked again all the same";
    EXPECT_EQ(pressed.size(), 1);
    EXPECT_FALSE(popup.isVisible()) << "a press hides the popup";

    popup.show();
    QApplication::processEvents();
    // Three rows of 38 px end at 114, so a point 2 px above the viewport's bottom edge hits no
    // row.
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(10, view->viewport()->height() - 2));
    EXPECT_EQ(asked.size(), 1u) << "below the last row nothing is asked";
    EXPECT_TRUE(popup.isVisible());
    const QRect first = view->visualRect(view->model()->index(0, 0));
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    EXPECT_EQ(asked, (std::vector<int>{2, 0})) << "the pseudo medal takes the medal off";
}

TEST_F(Medals, HoverFrames)
{
    CYnFansMedalListItem worn;
    worn.setMedal(medal(2, 2, L"two", true));
    EXPECT_EQ(worn.teacherLabel()->styleSheet(), "color: #31afff");
    EXPECT_TRUE(worn.framePath().endsWith("FansMedalSelectRect.png"));
    // Enter and leave are sent by hand, so the result does not depend on where the real pointer
    // is.
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QApplication::sendEvent(worn.selectionBox(), &enter);
    EXPECT_TRUE(worn.selectionBox()->isHovered());
    EXPECT_EQ(worn.teacherLabel()->styleSheet(), "color: #afbdcc;");
    // The worn medal keeps its own frame under the pointer; only the teacher's colour changes.
    EXPECT_TRUE(worn.framePath().endsWith("FansMedalSelectRect.png"));
    QApplication::sendEvent(worn.selectionBox(), &leave);
    EXPECT_EQ(worn.teacherLabel()->styleSheet(), "color: #31afff");

    CYnFansMedalListItem other;
    other.setMedal(medal(7, 7, L"seven"));
    // A medal that is not worn has no frame until it is hovered, and loses it again on leave.
    EXPECT_EQ(other.framePath(), "");
    QApplication::sendEvent(other.selectionBox(), &enter);
    EXPECT_TRUE(other.framePath().endsWith("FansMedalSelectRectHover.png"));
    EXPECT_EQ(other.teacherLabel()->styleSheet(), "color: #afbdcc;");
    QApplication::sendEvent(other.selectionBox(), &leave);
    EXPECT_EQ(other.framePath(), "");
    EXPECT_EQ(other.teacherLabel()->styleSheet(), "color: #575e65;");
    EXPECT_FALSE(other.selectionBox()->isHovered());

    // The same record again changes nothing.
    auto m = medal(8, 1, L"x", true);
    other.setMedal(m);
    // The marker style would be overwritten if the second call styled the row again.
    other.teacherLabel()->setStyleSheet("kept");
    other.setMedal(m);
    EXPECT_EQ(other.teacherLabel()->styleSheet(), "kept");
}

TEST_F(Medals, HostileNamesStayText)
{
    // Points into the source tree through LC_SOURCE_DIR, so that a label reading the name as rich
    // text would have a picture to load.
    const QString picture =
        QString::fromUtf8(qgetenv("LC_SOURCE_DIR")) + "/client/resources/art/svg/lf_line.svg";
    // Covers tags, an image, an entity, a right-to-left override character and a very long name.
    const std::wstring names[] = {L"<b>x</b>", L"<img src=\"" + picture.toStdWString() + L"\">", L"&amp;",
                                  L"\u202Eevil", std::wstring(2000, L'W')};
    for (const auto& n : names) {
        CYnFansMedalListItem row;
        row.setMedal(medal(1, 4, n, false, n));
        // QLabel's default format guesses whether a text is rich, so plain text has to be set
        // explicitly.
        EXPECT_EQ(row.teacherLabel()->textFormat(), Qt::PlainText);
        EXPECT_EQ(row.teacherLabel()->text(), QString::fromStdWString(n));
        CYnFansMedalWing* badge = row.selectionBox()->badge();
        EXPECT_EQ(badge->nameLabel()->textFormat(), Qt::PlainText);
        EXPECT_EQ(badge->nameLabel()->text(), QString::fromStdWString(n));
        // Painting into an image runs the drawing code without a visible window. The pixels are
        // not compared; the row only has to get through it, even with 2000 characters.
        row.resize(220, 38);
        QImage img(row.size(), QImage::Format_ARGB32);
        row.render(&img);
    }
}

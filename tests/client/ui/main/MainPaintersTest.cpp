// The row painters, drawn into pictures through the views' own delegates and
// probed at the places the rows put their parts (name band from x = 73 and
// y = 11, second line from y = 39, time at the right of the top line, badge
// 34 pixels from the right edge).
#include <gtest/gtest.h>

#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QTest>

#include "MainWindowTestUtil.h"
#include "TestEnv.h"
#include "YnAvatarPaint.h"
#include "YnFormRegistry.h"
#include "YnMainContactTreeView.h"
#include "YnMainPainters.h"
#include "YnMainSearchTreeView.h"
#include "YnMainSessionListView.h"
#include "YnMainTroopTreeView.h"

using namespace mwtest;

namespace {

// Probes count pixels near these colours. Where a call passes a last number, such as 12 or 60, it
// sets how far a pixel may differ, which leaves room for smoothed text edges and scaled pictures.
const QColor kName(87, 94, 101);
const QColor kSecond(132, 142, 153);
const QColor kLiving(0, 154, 255);
const QColor kKeyword(236, 105, 65);
const QColor kRefused(34, 241, 14);
const QColor kBadge(0xf2, 0x5f, 0x5c);
const QColor kMedalGold(0xf0, 0xb4, 0x29);
const QColor kVipGold(0xf5, 0xa6, 0x23);

// Paints one row through the view's own delegate onto white, with the row's corner at (0, 0), so
// probe coordinates are relative to the row and not to the view's scroll position. The state is
// only enabled, so no selection or hover colours mix in. Painting also has side effects: the
// course rows bring their index widgets up to date in it, which is why some callers drop the
// returned image.
QImage paintRow(QAbstractItemView* view, const QModelIndex& index, int height, int width = 300)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, height);
    option.font = view->font();
    option.state = QStyle::State_Enabled;
    painter.setFont(view->font());
    view->itemDelegate()->paint(&painter, option, index);
    return image;
}

class MainPainters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda captures the fixture, so it must be withdrawn in TearDown before the fixture
        // is destroyed. Delegates ask for the sign-in state when they paint, so a test flips the
        // member and paints again to see the other look.
        setClientOnlineProvider([this] { return online; });
    }
    void TearDown() override { setClientOnlineProvider(nullptr); }
    // Each test gets a new fixture and therefore starts signed in.
    bool online = true;
};

// Covers x from 73 to the right edge and y from 11 to 34. It takes in pictures drawn right of the
// name, such as the VIP one, but ends above the badge, which starts at y = 38 in a 70-pixel row.
QRect nameBand(int width = 300)
{
    return QRect(73, 11, width - 73, 24);
}

}  // namespace

TEST_F(MainPainters, ContactRowsRefusedNameGradeVipAndBadge)
{
    CYnMainContactTreeView view;
    view.addGroup(group(1, L"G"));
    auto plain = contact(1, L"plain");
    auto refused = contact(2, L"refused");
    refused->refused = 1;
    auto excellent = contact(3, L"excellent");
    excellent->ident = 2;
    auto vip = contact(4, L"vip", true, true);
    auto busy = contact(5, L"busy");
    // Anything above 99 is drawn as "99+", so 120 gives the wide badge and the 5 below the narrow
    // one.
    busy->unreadCount = 120;
    auto few = contact(6, L"few");
    few->unreadCount = 5;
    for (const auto& c : {plain, refused, excellent, vip, busy, few}) view.addContact(1, c);
    // Finds the row by its record, not by position, because the proxy may order contacts
    // differently from the order they were added in. The bound of 6 matches the contacts added
    // above. Every call paints afresh, so the same contact can be compared before and after a
    // change of state.
    auto rowOf = [&](const SharedYnUserContactPtr& c) {
        for (int r = 0; r < 6; ++r) {
            const QModelIndex index = view.proxy()->index(r, 0, view.proxy()->index(0, 0));
            if (mainRecord<SharedIYnDialogPtr>(index) == SharedIYnDialogPtr(c))
                return paintRow(&view, index, 70);
        }
        return QImage();
    };
    const QImage plainRow = rowOf(plain);
    EXPECT_GT(countColour(plainRow, nameBand(), kName), 20);
    EXPECT_EQ(countColour(plainRow, nameBand(), kRefused, 60), 0);
    EXPECT_GT(countColour(rowOf(refused), nameBand(), kRefused, 60), 20)
        << "a refused contact's name is green";

    // The grade picture sits right of the name; grade 1 draws none.
    EXPECT_GT(countColour(rowOf(excellent), QRect(73, 11, 227, 30), kMedalGold, 12), 10);
    // The full row height is searched here, so a medal drawn anywhere right of the picture would
    // be noticed.
    EXPECT_EQ(countColour(plainRow, QRect(73, 0, 227, 70), kMedalGold, 12), 0);
    EXPECT_GT(countColour(rowOf(vip), nameBand(), kVipGold, 12), 10);
    online = false;
    EXPECT_EQ(countColour(rowOf(vip), nameBand(), kVipGold, 12), 0) << "signed out: the VIP picture is grey";
    online = true;

    // 99+ widens the badge by 8 pixels; a small count keeps it 16 wide.
    const QRect beyond(300 - 34 + 17, 38, 6, 16);
    // The badge starts at x = 266. At 16 pixels wide it ends at 281, at 24 it ends at 289, so the
    // strip from 283 to 288 is filled only by the wide form.
    EXPECT_GT(countColour(rowOf(busy), beyond, kBadge, 40), 10);
    EXPECT_EQ(countColour(rowOf(few), beyond, kBadge, 40), 0);
    EXPECT_GT(countColour(rowOf(few), QRect(300 - 34, 38, 16, 16), kBadge, 40), 10);
}

TEST_F(MainPainters, SessionFormShowsTheTimeAndTheLastMessage)
{
    auto ann = contact(1, L"ann");
    // Signature and last message are told apart by ink: the signature is long and wide, the
    // message text is empty but carries a current time. Any ink on the session's second line would
    // therefore have to come from the signature.
    ann->signature = L"SIGNATURE-WWWWWWWWWW";
    ann->lastMessage = text(L"", static_cast<int>(QDateTime::currentSecsSinceEpoch()));
    CYnMainSessionListView sessions;
    sessions.addSession(ann);
    CYnMainContactTreeView contacts;
    contacts.addGroup(group(1, L"G"));
    contacts.addContact(1, ann);
    const QImage session = paintRow(&sessions, sessions.proxy()->index(0, 0), 70);
    const QImage contactRow =
        paintRow(&contacts, contacts.proxy()->index(0, 0, contacts.proxy()->index(0, 0)), 70);
    const QRect time(300 - 58, 18, 40, 16);
    // The time uses the same colour as this line, so the two probes must not overlap: the time
    // ends at y = 33 and this one starts at y = 39.
    const QRect secondLine(73, 39, 180, 24);
    EXPECT_GT(countColour(session, time, kSecond), 5) << "the time of the last message";
    EXPECT_EQ(countColour(contactRow, time, kSecond), 0);
    EXPECT_GT(countColour(contactRow, secondLine, kSecond), 20) << "the signature";
    EXPECT_EQ(countColour(session, secondLine, kSecond), 0) << "the (empty) last message, not the signature";

    // The verification row: its picture greyed when signed out, the badge.
    sessions.addCheckMessage(checkMessage(100, 120, contact(9, L"dave")));
    const QModelIndex check = sessions.proxy()->index(1, 0);
    // Makes sure row 1 really is the verification row, since a badge found on another row would
    // prove nothing.
    ASSERT_EQ(check.data(eMainRoleKind).toInt(), int(eMainKindCheck));
    EXPECT_GT(countColour(paintRow(&sessions, check, 70), QRect(300 - 34 + 17, 38, 6, 16), kBadge, 40), 10);
}

TEST_F(MainPainters, CourseStatusLinesFollowTheSignInAndTheMarkerFollowsTheStatus)
{
    CYnMainCourseTreeView view;
    view.resize(300, 400);
    view.addGroup(liveGroup(2, L"VIP"));
    auto live = course(1, 2, L"Live course", 1, 0);
    live->startTime = QDateTime(QDate::currentDate(), QTime(19, 30)).toSecsSinceEpoch();
    live->endTime = QDateTime(QDate::currentDate(), QTime(21, 0)).toSecsSinceEpoch();
    view.addCourse(2, live);
    const QModelIndex group = view.proxy()->index(0, 0);
    // The index is fetched anew for each use, because an update of the course may invalidate one
    // that was kept.
    auto row = [&] { return view.proxy()->index(0, 0, group); };
    const QRect statusLine(74, 40, 200, 30);

    // Not streaming: the times, blue while signed in, grey when not.
    EXPECT_GT(countColour(paintRow(&view, row(), 70), statusLine, kLiving, 12), 10);
    auto* marker = qobject_cast<QLabel*>(view.indexWidget(row()));
    ASSERT_TRUE(marker) << "a status-1 course gets its marker";
    // isHidden() is used because the view is never shown in this test: isVisible() would be false
    // for every marker, whatever the delegate decided.
    EXPECT_TRUE(marker->isHidden());
    online = false;
    const QImage out = paintRow(&view, row(), 70);
    EXPECT_EQ(countColour(out, statusLine, kLiving, 12), 0);
    EXPECT_GT(countColour(out, statusLine, kSecond, 12), 10);
    // Changes the record the view already shares, without updateCourse(), so the next paint alone
    // has to pick it up.
    live->livingStatus = 1;
    paintRow(&view, row(), 70);
    EXPECT_TRUE(marker->isHidden()) << "streaming shows as on air only while signed in";
    online = true;
    paintRow(&view, row(), 70);
    EXPECT_FALSE(marker->isHidden());
    EXPECT_EQ(marker->pos(), QPoint(74, 39)) << "on the status line, before its text";
    EXPECT_EQ(marker->objectName(), ynmainpaint::kLivingMarkerName);

    // 1 -> 2 removes the marker, 2 -> 1 makes a new one.
    QPointer<QLabel> first = marker;
    // A copy is changed, so the record the view holds still has status 1 when the update arrives.
    auto next = std::make_shared<_YnLiveItem>(*live);
    next->status = 2;
    view.updateCourse(2, next);
    paintRow(&view, row(), 70);
    EXPECT_FALSE(view.indexWidget(row()));
    // The view lets go of the label at once, but the label itself is destroyed only when the event
    // loop runs; the QPointer turns null then.
    QTest::qWait(10);  // deleteLater
    EXPECT_TRUE(first.isNull());
    auto again = std::make_shared<_YnLiveItem>(*next);
    again->status = 1;
    view.updateCourse(2, again);
    paintRow(&view, row(), 70);
    EXPECT_TRUE(qobject_cast<QLabel*>(view.indexWidget(row())));

    // A finished open class has an empty second line; another course does not.
    auto over = std::make_shared<_YnLiveItem>(*again);
    over->status = 3;
    view.updateCourse(2, over);
    // The client is signed in again here, so this grey comes from the finished status and not from
    // being signed out.
    EXPECT_GT(countColour(paintRow(&view, row(), 70), statusLine, kSecond, 12), 10);
    over = std::make_shared<_YnLiveItem>(*over);
    // Only the type differs from the record before, so the empty line can be put down to it alone.
    over->type = 4;
    view.updateCourse(2, over);
    EXPECT_EQ(countColour(paintRow(&view, row(), 70), statusLine, kSecond, 12), 0);
}

// The on-air markers of a course list play one movie together (one repaint
// a frame, however many courses are on air), and it stands still while no
// marker shows: no course streaming, or the list hidden.
TEST_F(MainPainters, OnAirMarkersShareOneMovieThatStopsWhileNoneShows)
{
    CYnMainCourseTreeView view;
    view.resize(300, 400);
    view.addGroup(liveGroup(2, L"VIP"));
    std::vector<SharedYnLiveItemPtr> courses;
    for (int id = 1; id <= 3; ++id) {
        auto c = course(id, 2, L"Live course " + std::to_wstring(id), 1, id);
        c->livingStatus = 1;
        courses.push_back(c);
        view.addCourse(2, c);
    }
    // The list has to be shown, since the movie stands still in a hidden one.
    view.show();
    const QModelIndex group = view.proxy()->index(0, 0);
    // Paints each row before asking for its widget, so the markers reflect the latest records. An
    // entry is null if the row has no label.
    auto markers = [&] {
        std::vector<QLabel*> out;
        for (int r = 0; r < 3; ++r) {
            const QModelIndex row = view.proxy()->index(r, 0, group);
            paintRow(&view, row, 70);
            out.push_back(qobject_cast<QLabel*>(view.indexWidget(row)));
        }
        return out;
    };
    const std::vector<QLabel*> shown = markers();
    for (QLabel* m : shown) ASSERT_TRUE(m && !m->isHidden());
    QMovie* movie = shown[0]->movie();
    ASSERT_TRUE(movie);
    EXPECT_EQ(shown[1]->movie(), movie);
    EXPECT_EQ(shown[2]->movie(), movie);
    EXPECT_EQ(movie->cacheMode(), QMovie::CacheAll) << "its frames are decoded once";
    // The movie's state may follow only after events are handled, so it is waited for rather than
    // read once.
    ASSERT_TRUE(lctest::pumpUntil([&] { return movie->state() == QMovie::Running; }, 5000));

    // Nobody streams: the markers hide and the movie stands still.
    for (auto& c : courses) {
        auto quiet = std::make_shared<_YnLiveItem>(*c);
        quiet->livingStatus = 0;
        view.updateCourse(2, quiet);
        // Keeps the vector in step with the view, so the copy of courses[1] made further down
        // starts from the quiet record.
        c = quiet;
    }
    for (QLabel* m : markers()) ASSERT_TRUE(m && m->isHidden());
    EXPECT_TRUE(lctest::pumpUntil([&] { return movie->state() != QMovie::Running; }, 5000))
        << "the movie runs with every marker hidden";

    // One streams again: it goes on; the list hidden: it stands still.
    auto again = std::make_shared<_YnLiveItem>(*courses[1]);
    again->livingStatus = 1;
    view.updateCourse(2, again);
    // Called only for its painting, which makes the marker of the streaming course show again.
    markers();
    EXPECT_TRUE(lctest::pumpUntil([&] { return movie->state() == QMovie::Running; }, 5000));
    view.hide();
    EXPECT_TRUE(lctest::pumpUntil([&] { return movie->state() != QMovie::Running; }, 5000))
        << "the movie runs in a hidden list";
    view.show();
    EXPECT_TRUE(lctest::pumpUntil([&] { return movie->state() == QMovie::Running; }, 5000));
}

TEST_F(MainPainters, PlaceholderButtonSitsAfterItsTextAndOpensTheCoursePage)
{
    RecordingMainHandle handle;
    registerHandle(eIdMain, &handle);
    CYnMainCourseTreeView view;
    view.resize(300, 200);
    view.addGroup(liveGroup(2, L"VIP"));
    view.addCourse(2, placeholder(2));
    const QModelIndex row = view.proxy()->index(0, 0, view.proxy()->index(0, 0));
    paintRow(&view, row, 32);
    auto* button = qobject_cast<QPushButton*>(view.indexWidget(row));
    ASSERT_TRUE(button);
    // The position depends on the width of the text in the view's font, so it is computed and not
    // written as a number. The check against x = 40 below does not rely on that function.
    const QPoint expected =
        ynmainpaint::placeholderButtonPos(QRect(0, 0, 300, 32), "No VIP class", view.font());
    EXPECT_EQ(button->pos(), expected);
    EXPECT_GT(button->x(), 20 + 20);
    button->click();
    // Compares the whole list, so one click must lead to exactly one action.
    EXPECT_EQ(handle.actions, std::vector<int>{0});
    unregisterHandle(eIdMain);
}

TEST_F(MainPainters, SearchRowsHighlightEveryOccurrence)
{
    QLabel label;
    CYnMainSearchTreeView view(&label);
    view.addContact(1, contact(1, L"AnXan"));
    view.addContact(1, contact(2, L"AnX"));
    // The pattern is lower case while the names hold both "An" and "an", so a case-sensitive
    // highlighter would miss some of them.
    view.proxy()->setFilterRegExp(QRegExp("an", Qt::CaseInsensitive, QRegExp::FixedString));
    const QModelIndex header = view.proxy()->index(0, 0);
    ASSERT_EQ(view.proxy()->rowCount(header), 2);
    auto highlighted = [&](int r) {
        return countColour(paintRow(&view, view.proxy()->index(r, 0, header), 36), QRect(49, 0, 251, 36),
                           kKeyword, 30);
    };
    // "AnX" is row 0 although it was added second: rows follow the proxy's order.
    const int once = highlighted(0);   // "AnX"
    const int twice = highlighted(1);  // "AnXan"
    EXPECT_GT(once, 5);
    // The two spellings differ in ink, so the double is only approximate. With once = 60 the
    // margin is 23, so twice may be 97 to 143; a single highlighted occurrence, about 60, fails.
    EXPECT_NEAR(twice, 2 * once, once / 3 + 3) << "both occurrences, whatever their case";
}

TEST_F(MainPainters, TroopRowsAndTheCreateButton)
{
    RecordingMainHandle handle;
    // The registry is given the address of a local object, so the handle is unregistered at the
    // end of the test, before it goes out of scope.
    registerHandle(eIdMain, &handle);
    CYnMainTroopTreeView view;
    auto t = troop(1, L"Troop");
    t->unreadCount = 3;
    view.updateTroop(t);
    const QModelIndex header = view.proxy()->index(0, 0);
    const QImage troopRow = paintRow(&view, view.proxy()->index(0, 0, header), 54);
    EXPECT_GT(countColour(troopRow, QRect(58, 18, 100, 18), kName), 10);
    // The badge is centred in the lower row: (54 - 16) / 2 = 19.
    EXPECT_GT(countColour(troopRow, QRect(300 - 34, 19, 16, 16), kBadge, 40), 10);

    const QRect button(300 - 62, 32 / 2 - 8, 46, 16);
    const QColor blue(0x31, 0xaf, 0xff);
    EXPECT_EQ(countColour(paintRow(&view, header, 32), button, blue, 20), 0) << "students see no button";
    // The role is read at paint time, so painting the same header again is enough to bring up the
    // button.
    handle.teacher = true;
    EXPECT_GT(countColour(paintRow(&view, header, 32), button, blue, 20), 10);
    // The rectangle is that of the painted header, 300 wide and 32 high: it starts at x = 222 and
    // takes the full height, more than the blue area probed above.
    EXPECT_EQ(view.troopDelegate()->buttonRect(), QRect(300 - 78, 0, 56, 32));
    unregisterHandle(eIdMain);
}

// The new-message box: its rows and what it reports after each change, its
// height, and the painting of a hovered row.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>

#include "TrayTestUtil.h"
#include "YnMsgBoxForm.h"

using namespace traytest;

namespace {

// Drives the message box through its view and checks the row count, sizes, signals and painted
// pixels that result. Each test gets a new form, with a spy attached before any item is added, so
// the spy holds every signalItemCount report the test causes. Items go in through addMessage with
// a kind: conversations under 0, answers under 1, requests under 2. The later tests add their own
// spies for opening, ignoring and leaving, and send events or call the delegate directly instead
// of relying on a real pointer.
class MsgBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form = new CYnMsgBoxForm;
        spy = new QSignalSpy(form, &CYnMsgBoxForm::signalItemCount);
    }
    void TearDown() override
    {
        delete spy;
        delete form;
    }
    CYnMsgBoxView* view() const { return form->view(); }
    int lastCount() const { return spy->last().at(0).toInt(); }
    QString lastImage() const { return spy->last().at(1).toString(); }

    CYnMsgBoxForm* form = nullptr;
    QSignalSpy* spy = nullptr;
};

TEST_F(MsgBoxTest, RowsAndReports)
{
    auto ann = contact(1, L"ann", L"one", L"/tmp/ann.png");
    auto bob = contact(2, L"bob", L"two");
    // Steps build on each other: each runs on the rows its predecessors left, so moving one
    // changes the expectations after it.
    struct Step
    {
        const char* what;
        std::function<void()> run;
        int rows;
        QString image;
    };
    // Still has a contact but no latest message, which must not produce a row.
    auto noMessage = contact(3, L"cid");
    noMessage->lastMessage.reset();
    // The expected image is that of the most recently added row still present. Removing ann
    // therefore leaves the request's image, and removing the request falls back to the answer's
    // image.
    const Step steps[] = {
        {"first conversation", [&] { view()->addMessage(0, chatItem(ann)); }, 1, "/tmp/ann.png"},
        {"same conversation again", [&] { view()->addMessage(0, chatItem(ann)); }, 1, "/tmp/ann.png"},
        {"second conversation, no avatar", [&] { view()->addMessage(0, chatItem(bob)); }, 2, ""},
        {"no latest message: no row", [&] { view()->addMessage(0, chatItem(noMessage)); }, 2, ""},
        {"null item: no row", [&] { view()->addMessage(0, nullptr); }, 2, ""},
        {"unknown kind: no row", [&] { view()->addMessage(5, noticeItem(contact(9, L"x"), 7)); }, 2, ""},
        {"answer row", [&] { view()->addMessage(1, noticeItem(contact(4, L"dan"), 8, 4)); }, 3,
         ":/resources/images/msgbox/notice.png"},
        {"request row", [&] { view()->addMessage(2, noticeItem(contact(5, L"eve"), 7)); }, 4,
         ":/resources/images/friendbox/msg.png"},
        {"remove a conversation", [&] { view()->removeDialog(ann); }, 3,
         ":/resources/images/friendbox/msg.png"},
        {"remove kind 0 does nothing, reports nothing", [&] { view()->removeKind(0, 0); }, 3, ""},
        {"remove the request row", [&] { view()->removeKind(2, 77); }, 2,
         ":/resources/images/msgbox/notice.png"},
        {"clear", [&] { view()->clearAll(); }, 0, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const int before = spy->count();
        s.run();
        EXPECT_EQ(view()->rowCount(), s.rows);
        // An empty image alone doesn't mean silence: bob's row and the refused items have one too
        // and must still report. The label's wording picks out the silent step, so rewording it
        // changes what is checked.
        if (s.image.isEmpty() && s.rows > 0 && QString(s.what).contains("reports nothing")) {
            EXPECT_EQ(spy->count(), before);
            continue;
        }
        // Stops here if nothing was reported, since the helpers below read the last report and
        // would otherwise see an old one or an empty list.
        ASSERT_GT(spy->count(), before);
        EXPECT_EQ(lastCount(), s.rows);
        EXPECT_EQ(lastImage(), s.image);
    }
}

// Requests share one row that counts distinct contacts: ids 5, 5, 3, 8 give a count of 1 after the
// second add and 3 after the fourth.
TEST_F(MsgBoxTest, GroupRowsCountPartners)
{
    view()->addMessage(2, noticeItem(contact(5, L"eve"), 7));
    view()->addMessage(2, noticeItem(contact(5, L"eve"), 7));
    // Fetched once and read again after later adds, so the group's row item has to be updated in
    // place, not replaced.
    QStandardItem* row = view()->itemModel()->item(0);
    EXPECT_EQ(row->data(eMsgBoxRoleCount).toInt(), 1);
    EXPECT_EQ(row->data(eMsgBoxRoleKind).toInt(), 2);
    EXPECT_EQ(row->text(), QString("[AppendFriend]"));  // no translator loaded here
    view()->addMessage(2, noticeItem(contact(3, L"fay"), 7));
    view()->addMessage(2, noticeItem(contact(8, L"gus"), 7));
    EXPECT_EQ(view()->rowCount(), 1);
    EXPECT_EQ(row->data(eMsgBoxRoleCount).toInt(), 3);
    std::vector<SharedYnImUserMsgPtr> items;
    view()->collectItems(2, items);
    ASSERT_EQ(items.size(), 3u);
    // Collected in ascending id order, not in the order added.
    EXPECT_EQ(items[0]->dialog->getId(), 3);
    EXPECT_EQ(items[1]->dialog->getId(), 5);
    EXPECT_EQ(items[2]->dialog->getId(), 8);
    // Emptied first, so that anything found afterwards came from kinds 0 and 1.
    items.clear();
    view()->collectItems(0, items);
    view()->collectItems(1, items);
    EXPECT_TRUE(items.empty());
}

TEST_F(MsgBoxTest, HeightFollowsTheRows)
{
    EXPECT_EQ(form->size(), QSize(280, 105));
    // Rows are 42 high and the view stops growing at six: 6 * 42 = 252, and a seventh row leaves
    // it there. The form adds 105, giving 357 at most.
    const int expected[][2] = {{1, 42}, {2, 84}, {6, 252}, {7, 252}};
    int added = 0;
    for (const auto& e : expected) {
        while (added < e[0]) {
            ++added;
            // A new id each time, because a repeated conversation would reuse its row.
            view()->addMessage(0, chatItem(contact(100 + added, L"p")));
        }
        EXPECT_EQ(view()->height(), e[1]) << e[0];
        EXPECT_EQ(form->size(), QSize(280, e[1] + 105)) << e[0];
    }
    EXPECT_EQ(form->size(), QSize(280, 357));
    EXPECT_EQ(view()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    view()->clearAll();
    EXPECT_EQ(form->size(), QSize(280, 105));
}

TEST_F(MsgBoxTest, PressOpensARowAndHoverShowsItsIgnoreButton)
{
    auto ann = contact(1, L"ann", L"<b>one</b>");
    view()->addMessage(0, chatItem(ann));
    view()->addMessage(2, noticeItem(contact(5, L"eve"), 7));
    form->show();
    QSignalSpy opened(form, &CYnMsgBoxForm::signalItemOpen);
    QSignalSpy ignored(form, &CYnMsgBoxForm::signalItemIgnor);
    const QModelIndex first = view()->model()->index(0, 0);
    const QModelIndex second = view()->model()->index(1, 0);
    // Item views take mouse input on their viewport, and visualRect is in viewport coordinates, so
    // the event goes there.
    QMouseEvent press(QEvent::MouseButtonPress, view()->visualRect(second).center(), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view()->viewport(), &press);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened[0][0].toInt(), 2);

    // Painting a hovered row makes its ignore button; a plain row hides it.
    QStyleOptionViewItem option;
    option.rect = view()->visualRect(first);
    option.state = QStyle::State_MouseOver | QStyle::State_Enabled;
    QImage canvas(view()->viewport()->size(), QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    {
        // The block ends the painter before the canvas is read and before a second painter opens
        // on it.
        QPainter p(&canvas);
        view()->itemDelegate()->paint(&p, option, first);
    }
    auto* button = qobject_cast<QPushButton*>(view()->indexWidget(first));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->objectName(), QString("buttonIgnor"));
    EXPECT_FALSE(button->isHidden());
    // QRect::right() is left + width - 1, hence the + 1. In a row 280 wide starting at 0, the
    // button begins at 279 + 1 - 34 = 246.
    EXPECT_EQ(button->geometry().topLeft(), QPoint(option.rect.right() + 1 - 34, option.rect.top() + 9));
    EXPECT_EQ(QColor(canvas.pixel(option.rect.left() + 2, option.rect.top() + 2)), QColor(0xe1, 0xed, 0xf5));
    button->click();
    ASSERT_EQ(ignored.count(), 1);
    EXPECT_EQ(ignored[0][0].toInt(), 0);
    EXPECT_EQ(ignored[0][1].value<SharedIYnDialogPtr>(), SharedIYnDialogPtr(ann));

    // The same row without the hover state: the button is hidden but must still exist, as the
    // pointer is used again.
    option.state = QStyle::State_Enabled;
    {
        QPainter p(&canvas);
        view()->itemDelegate()->paint(&p, option, first);
    }
    EXPECT_TRUE(button->isHidden());
    EXPECT_EQ(view()->itemDelegate()->sizeHint(option, first).height(), 42);
}

TEST_F(MsgBoxTest, LeavingHidesTheBox)
{
    QSignalSpy left(form, &CYnMsgBoxForm::signalLeave);
    form->show();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(form, &enter);
    EXPECT_TRUE(form->isHovered());
    EXPECT_TRUE(form->leaveTimer()->isActive());
    // Called directly, so the test doesn't wait for the timer.
    form->leaveBox();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->isHovered());
    EXPECT_FALSE(form->leaveTimer()->isActive());
    EXPECT_EQ(left.count(), 1);
}

}  // namespace

// The chat form and its body: pages per conversation, the list and the
// window's width, closing, maximising; the list rows, the title bar and
// the right panel.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStandardItemModel>

#include "ChatTestUtil.h"
#include "YnChatForm.h"
#include "YnChatWindowLeftWidget.h"
#include "YnChatWindowMergeWidget.h"
#include "YnChatWindowPrivate.h"
#include "YnChatWindowRightWidget.h"
#include "YnChatWindowTopWidget.h"

using namespace chattest;

namespace {

// Builds the record that openDialog takes. The message list is taken by value and moved in, so a
// caller can pass a braced list or leave it out to open a conversation without messages.
SharedYnImUserMsgPtr update(const SharedIYnDialogPtr& dialog, bool activate,
                            std::vector<SharedYnImIoMessageItemPtr> messages = {})
{
    auto u = std::make_shared<_YnImUserMsg>();
    u->dialog = dialog;
    u->activate = activate;
    u->messages = std::move(messages);
    return u;
}

// A new form is built for each test, so pages, sizes and the recorded calls in env and handles
// start afresh. The tests drive the form or its body and then read the widgets and those records.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form = new CYnChatForm(nullptr);
        body = form->body();
        // The tests express expected widths as sums of these starting sizes rather than as fixed
        // pixel counts, so they are read before a test resizes the form.
        w0 = body->initialWindowRect().width();
        h0 = body->initialWindowRect().height();
        l0 = body->initialLeftBarRect().width();
    }
    void TearDown() override
    {
        // The form goes first, while env and handles still exist. The short pump then lets events
        // left over from its deletion run before the next test starts.
        delete form;
        lctest::pumpFor(10);
    }

    // Members outlive TearDown, so the form can still reach env and handles while it is being
    // deleted. Moving the deletion into a member declared before them would reverse that order.
    Env env;
    Handles handles;
    CYnChatForm* form = nullptr;
    CYNChatWindowPrivate* body = nullptr;
    int w0 = 0, h0 = 0, l0 = 0;
};

TEST_F(WindowTest, FormIsRegisteredOnceAndForwards)
{
    EXPECT_EQ(l0, 60);
    // Both sides are compared as the same interface pointer, because a base class may sit at
    // another address inside the object. A null or foreign registry entry casts to null and fails
    // the check.
    EXPECT_EQ(dynamic_cast<IYnChatForm*>(getForm(eIdChat)), static_cast<IYnChatForm*>(form));
    CYnChatForm::showChatForm();
    CYnChatForm::showChatForm();
    EXPECT_EQ(dynamic_cast<IYnChatForm*>(getForm(eIdChat)), static_cast<IYnChatForm*>(form));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->minimumSize(), QSize(722, 532));
    // A conversation that is not open: nothing happens.
    form->setMessageState(true, contact(99, L"x"), env.contacts[kMe], 1);
    form->removeTroopMember(1, 2);
    form->closeTroopDialog(1);
    EXPECT_EQ(body->pageCount(), 0);
}

TEST_F(WindowTest, ListAppearsWithTheSecondConversationAndWidensTheWindow)
{
    auto a = contact(7, L"a"), b = contact(8, L"b");
    env.contacts[7] = a;
    env.contacts[8] = b;
    form->setGeometry(300, 200, w0 + 2 * l0, 600);
    form->show();
    form->openDialog(update(a, true, {text(7, kMe, L"hi", 1700000000)}));
    EXPECT_EQ(body->pageCount(), 1);
    EXPECT_TRUE(body->leftBar()->isHidden());
    // isVisibleTo asks whether the avatar would show if the page did. It is needed for the later
    // check on this page, which is then behind b's page, where isVisible would be false whatever
    // the avatar's own state.
    EXPECT_TRUE(body->findPage(a)->titleBar()->avatarBox()->isVisibleTo(body->findPage(a)));
    ASSERT_EQ(handles.chat.opened.size(), 1u);
    // Taken before the second conversation opens, because the expected position below is worked
    // out from the old left edge.
    const QRect before = form->geometry();
    form->openDialog(update(b, true));
    EXPECT_FALSE(body->leftBar()->isHidden());
    EXPECT_EQ(form->width(), w0 + 3 * l0);
    // Widened to the left, as far as the screen lets its body go (the
    // offscreen screen is 800 wide: the right edge stops it).
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::right() is left + width - 1, hence the + 1. On a screen 800 wide starting at 0 the
    // limit is 816 - width: with the width at least 722, that is 94 or less, so it wins over 300 -
    // 60 = 240.
    EXPECT_EQ(form->x(), std::min(before.x() - l0, area.right() + 1 + 16 - form->width()));
    EXPECT_FALSE(body->findPage(a)->titleBar()->avatarBox()->isVisibleTo(body->findPage(a)));
    EXPECT_EQ(body->stack()->currentWidget(), body->findPage(b));
    EXPECT_EQ(form->windowTitle(), "b");
    // Opening the same conversation again keeps one page.
    form->openDialog(update(b, false));
    EXPECT_EQ(body->pageCount(), 2);
    // Closing down to one hides the list and narrows the window.
    body->leftBar()->closeDialog(b);
    EXPECT_TRUE(body->leftBar()->isHidden());
    EXPECT_EQ(form->width(), w0 + 2 * l0);
    // Closing b through the list must also reach the chat handle, once.
    EXPECT_EQ(handles.chat.closed.size(), 1u);
    // The last one hides the window.
    body->leftBar()->closeDialog(a);
    EXPECT_FALSE(form->isVisible());
}

// A contact and a troop with the same id are two conversations: making one
// current after the other tells the registry each time; the same one again
// does not.
TEST_F(WindowTest, ActiveConversationIsKindAndId)
{
    auto person = contact(7, L"seven");
    auto group = troop(7, L"troop seven");
    env.contacts[7] = person;
    form->show();
    struct Step
    {
        SharedIYnDialogPtr dialog;
        bool tellsRegistry;
    } steps[] = {
        {person, true}, {group, true}, {person, true}, {person, false}, {group, true}, {group, false},
    };
    std::size_t told = 0;
    int n = 0;
    for (const Step& s : steps) {
        form->openDialog(update(s.dialog, true));
        if (s.tellsRegistry) ++told;
        // This one stops the test on a mismatch, so that back() below is not called on an empty
        // list.
        ASSERT_EQ(handles.chat.opened.size(), told) << "step " << n;
        if (s.tellsRegistry) EXPECT_EQ(handles.chat.opened.back(), s.dialog) << "step " << n;
        EXPECT_EQ(body->stack()->currentWidget(), body->findPage(s.dialog)) << "step " << n;
        ++n;
    }
    // Six openings leave two pages, so switching back to a conversation reuses its page.
    EXPECT_EQ(body->pageCount(), 2);
}

// Widened to the left at the screen's left edge, the window stays on its
// screen (its shadow margin may pass the edge, its body may not).
TEST_F(WindowTest, WideningAtTheScreensLeftEdgeKeepsTheWindowOnItsScreen)
{
    auto a = contact(7, L"a"), b = contact(8, L"b");
    env.contacts[7] = a;
    env.contacts[8] = b;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // With the screen's left edge at 0 the form starts at x = -16, its body flush with the edge.
    // Growing 60 to the left without a limit would give x = -76 and put 60 pixels of the body off
    // the screen.
    form->setGeometry(area.left() - 16, area.top() + 20, w0 + 2 * l0, 500);
    form->show();
    form->openDialog(update(a, true, {text(7, kMe, L"hi", 1700000000)}));
    form->openDialog(update(b, true));
    ASSERT_FALSE(body->leftBar()->isHidden());
    EXPECT_EQ(form->width(), w0 + 3 * l0);
    // Its body (inside the 16-pixel shadow margin) on the screen.
    EXPECT_GE(form->x() + 16, area.left()) << form->x();
}

TEST_F(WindowTest, CloseAllAsksWithTwoConversations)
{
    auto a = contact(7, L"a"), b = contact(8, L"b");
    form->show();
    form->openDialog(update(a, true));
    form->openDialog(update(b, true));
    // env.answer is the reply the close question gets. A refusal must leave both pages in place,
    // and the question is still recorded.
    env.answer = false;
    body->onCloseClicked();
    EXPECT_EQ(body->pageCount(), 2);
    EXPECT_EQ(env.questions.size(), 1u);
    env.answer = true;
    body->onCloseClicked();
    EXPECT_EQ(body->pageCount(), 0);
    // The count is 1 after two clicks, so the refused close did not reach the handle.
    EXPECT_EQ(handles.chat.closedAll, 1);
    EXPECT_FALSE(form->isVisible());
    // expandedTo takes the larger value for width and height separately, so a starting size below
    // the form's minimum of 722 by 532 is raised to it.
    EXPECT_EQ(form->size(), QSize(w0 + 2 * l0, h0).expandedTo(form->minimumSize()));
    // One conversation closes without a question.
    form->openDialog(update(a, true));
    body->onCloseClicked();
    // Still the two questions from the earlier clicks: this third close added none.
    EXPECT_EQ(env.questions.size(), 2u);
    EXPECT_EQ(body->pageCount(), 0);
}

TEST_F(WindowTest, MaximiseCoversTheScreenAndRestoreReturns)
{
    auto a = contact(7, L"a");
    form->setGeometry(100, 100, 800, 600);
    form->show();
    form->openDialog(update(a, true));
    // Read after the conversation opens, so that any change of size made by opening is part of
    // what restoring must bring back.
    const QRect normal = form->geometry();
    body->maximizeWindow();
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    // The window is larger than the screen by its 16-pixel shadow margin on each side, so the body
    // fills the screen exactly. An 800-wide area gives a window 832 wide.
    EXPECT_EQ(form->geometry(), area.adjusted(-16, -16, 16, 16));
    EXPECT_FALSE(body->findPage(a)->titleBar()->restoreButton()->isHidden());
    // A page made while maximised shows the restore button.
    auto b = contact(8, L"b");
    form->openDialog(update(b, false));
    // isHidden reads the button's own flag, so the check holds even though b was opened without
    // being made current.
    EXPECT_FALSE(body->findPage(b)->titleBar()->restoreButton()->isHidden());
    body->restoreWindow();
    EXPECT_EQ(form->geometry(), normal);
    EXPECT_TRUE(body->findPage(a)->titleBar()->restoreButton()->isHidden());
}

TEST_F(WindowTest, TroopMembersReachOnlyTheirTroopsPages)
{
    auto t1 = troop(55, L"one"), t2 = troop(56, L"two");
    auto friendPage = contact(7, L"a");
    form->openDialog(update(t1, true));
    form->openDialog(update(t2, false));
    form->openDialog(update(friendPage, false));
    // One list mixes members of two troops: two entries carry 55 and one carries 56. Each page has
    // to pick out its own, and the person's page must stay at zero.
    auto members = std::make_shared<std::vector<SharedIMTroopMemberPtr>>();
    members->push_back(member(55, 1, contact(11, L"x"), 0));
    members->push_back(member(56, 2, contact(12, L"y"), 0));
    members->push_back(member(55, 3, contact(13, L"z"), 0));
    form->updateTroopMembersAlt(members);
    EXPECT_EQ(body->findPage(t1)->rightPanel()->liveView()->memberCount(), 2);
    EXPECT_EQ(body->findPage(t2)->rightPanel()->liveView()->memberCount(), 1);
    EXPECT_EQ(body->findPage(friendPage)->rightPanel()->liveView()->memberCount(), 0);
    // The second argument is the user's id, 13, not the 3 that the member record was made with.
    form->removeTroopMember(55, 13);
    EXPECT_EQ(body->findPage(t1)->rightPanel()->liveView()->memberCount(), 1);
    form->closeTroopDialog(56);
    EXPECT_EQ(body->findPage(t2), nullptr);
}

TEST_F(WindowTest, TitleMarkupEscapesTheName)
{
    auto user = contact(7, L"<b>bold</b>");
    user->refused = 1;
    CYNChatWindowTopWidget bar(user);
    // The title is rich text, so the angle brackets of a name must arrive as entities or they
    // would be read as tags. The last argument also decides the medal: 2 shows it and 4 hides it.
    bar.setTitle(QString::fromStdWString(user->username), 7, 2);
    EXPECT_EQ(bar.titleText(),
              "<a style=\"color:#22f10e;\"><label style=\"font-size:16px;\">&lt;b&gt;bold&lt;/b&gt;</label>"
              "<label style=\"font-size:12px;\"> (7)</label></a>");
    EXPECT_FALSE(bar.medalLabel()->isHidden());
    bar.setTitle("x", 7, 4);
    EXPECT_TRUE(bar.medalLabel()->isHidden());
    auto t = troop(55, L"t");
    CYNChatWindowTopWidget troopBar(t);
    troopBar.setTitle("t", 55, 0);
    // A troop's title leaves out the number in brackets, and with 0 as the last argument the style
    // is empty, which leaves the blank inside the opening tag.
    EXPECT_EQ(troopBar.titleText(), "<a ><label style=\"font-size:16px;\">t</label></a>");
    troopBar.setFriend(false);
    // The same call gives opposite results by kind: a troop's bar keeps the add button hidden, a
    // person's bar shows it.
    EXPECT_TRUE(troopBar.addFriendButton()->isHidden());
    bar.setFriend(false);
    EXPECT_FALSE(bar.addFriendButton()->isHidden());
    bar.onWindowStateChanged(3);
    EXPECT_TRUE(bar.restoreButton()->isHidden());
    EXPECT_FALSE(bar.maximizeButton()->isHidden());
}

TEST_F(WindowTest, ListRowsPaintNamesOnlyWhenWideEnough)
{
    CYnChatWindowLeftUserView view;
    view.addDialog(contact(7, L"WWWWWWWW"), true);
    // Calls the delegate directly on a black image, so no window has to be shown. The view and the
    // option get the same width, so the result does not depend on which of them the delegate
    // reads.
    auto rowImage = [&view](int width) {
        view.resize(width, 60);
        QImage image(width, 48, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, width, 48);
        view.itemDelegate()->paint(&painter, option, view.model()->index(0, 0));
        return image;
    };
    // Looks for a fully white pixel from column fromX on. Blended edges of letters do not count,
    // which is why the name is made of wide letters.
    auto whiteIn = [](const QImage& image, int fromX) {
        for (int x = fromX; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixelColor(x, y) == Qt::white) return true;
        return false;
    };
    // At width 60 the columns 54 to 59 must hold no white. At width 200 the name has to show
    // somewhere in 54 to 199.
    EXPECT_FALSE(whiteIn(rowImage(60), 54));
    EXPECT_TRUE(whiteIn(rowImage(200), 54));
    // A conversation of the same kind and id is one row, a troop of that id another.
    view.addDialog(contact(7, L"again"), false);
    view.addDialog(troop(7, L"troop"), false);
    EXPECT_EQ(view.count(), 2);
}

TEST_F(WindowTest, RightPanelCountsAndSortsMembers)
{
    CYnChatWindowRightLiveView view;
    auto owner = member(55, 1, contact(21, L"owner", 0), 2);
    auto manager = member(55, 2, contact(22, L"manager", 1), 1);
    auto offline = member(55, 3, contact(23, L"offline", 0), 0);
    auto online = member(55, 4, contact(24, L"online", 1), 0);
    auto me = member(55, 5, env.contacts[kMe], 0);
    // With this user offline, a place ahead of the online member in the order below cannot come
    // from being online.
    env.contacts[kMe]->online = 0;
    // The members are passed out of order so that the sorting shows. Two of the five, manager and
    // online, are online, which gives the 2/5.
    view.setMembers({offline, online, owner, me, manager});
    EXPECT_EQ(view.membersGroup()->text(), "群成员(2/5)");
    QStringList order;
    const QModelIndex group = view.model()->index(0, 0);
    for (int r = 0; r < view.model()->rowCount(group); ++r)
        order << QString::number(ynChatMemberOf(view.model()->index(r, 0, group))->userId);
    // The owner comes first, then the manager, then the current user, then the online member, and
    // the offline one last. The owner is offline here, so rank outweighs being online.
    EXPECT_EQ(order, QStringList({"21", "22", QString::number(kMe), "24", "23"}));
    // Removing an offline member lowers the total and leaves the online count at 2.
    view.removeMember(23);
    EXPECT_EQ(view.membersGroup()->text(), "群成员(2/4)");
    view.removeMember(999);
    EXPECT_EQ(view.memberCount(), 4);
    auto left = member(55, 4, contact(24, L"online", 1), 0);
    // A member record with status 1 takes that user's row out, 4 to 3. The other rows stay
    // although the new list does not name them, so setMembers merges into what is there.
    left->status = 1;
    view.setMembers({left});
    EXPECT_EQ(view.memberCount(), 3);
}

TEST_F(WindowTest, Screenshot)
{
    auto t = troop(55, L"Study group");
    auto friendly = contact(7, L"<i>Ann</i>");
    env.contacts[7] = friendly;
    form->resize(900, 620);
    form->show();
    form->openDialog(update(t, true));
    CYNChatWindowMergeWidget* page = body->findPage(t);
    // The page loads through the event loop, and the scripts evaluated further down need its
    // document, so the test stops here if loading fails.
    ASSERT_TRUE(waitLoaded(page->history()));
    auto members = std::make_shared<std::vector<SharedIMTroopMemberPtr>>();
    members->push_back(member(55, 1, env.contacts[kMe], 2));
    members->push_back(member(55, 2, friendly, 0, -1));
    form->setTroopMemberList(t, members);
    page->history()->appendTextMessage(friendly, "Hello [微笑] see http://example.com", 1700000000);
    auto sent = text(kMe, 55, L"My answer", 1700000010);
    // The message is stored under the same time that the page entry and the state change use:
    // 1700000010 is what ties the three together.
    t->getMessages()->insert(1700000010, sent);
    page->history()->appendTextMessage(env.contacts[kMe], "My answer", 1700000010);
    form->setMessageState(true, t, env.contacts[kMe], 1700000010);
    lctest::pumpFor(300);
    // Exactly one error mark: the message whose state was set gets it, and the friend's message
    // does not.
    EXPECT_EQ(eval(page->history(), "document.querySelectorAll('.chatError').length").toInt(), 1);
    // textContent drops tags, so a name inserted as markup would read back as plain Ann. Getting
    // the tags back proves that they were escaped.
    EXPECT_EQ(eval(page->history(), "document.querySelector('.userName').textContent").toString(),
              "<i>Ann</i>");
    // No expectation compares the picture; the file is there to be looked at, and a later run
    // writes to the same name.
    const QString out = QString::fromLatin1(LC_BINARY_DIR) + "/chat_window.png";
    form->grab().save(out);
}

}  // namespace

// The find-friend, friend-request, notice and remove-friend windows with a
// recording chat handle.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

#include "FriendsTestUtil.h"
#include "YnFindFriendForm.h"
#include "YnFriendOpeners.h"
#include "YnInviteFriendForm.h"
#include "YnInviteFriendNotices.h"
#include "YnMainFormOpeners.h"
#include "YnRemoveFriendForm.h"
#include "YnTrayOpeners.h"

using namespace friendstest;

namespace {

// Opens the find, invite, notice and remove windows through their show functions, types and clicks
// as a user would, and compares the labels and the calls recorded by the chat handle. A search
// runs from the input to findUser, and its answer picks the page of the stacked widget; adding the
// found user leads on to the invite window. Answers that are not given at once wait in the handle
// as callbacks, which the tests run by hand to choose their order and result. Each test makes its
// Handles before it opens a window and closes the windows while they still exist.
CYnFindFriendForm* findWindow()
{
    CYnFindFriendForm::showFindFriend();
    return dynamic_cast<CYnFindFriendForm*>(getForm(eIdFindFriend));
}

// Works on the list of top-level widgets returned by value, so closing a window does not disturb
// the loop. The events this queues are run before the caller's Handles go away.
void closeAll()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->close();
    QCoreApplication::processEvents();
}

TEST(FindFriend, InputsAndAnswers)
{
    Handles h;
    setMyUserId(10001);
    // A user returned here answers the search at once. Null leaves it waiting, which is why 777
    // stays on page 1.
    h.chat.heldUser = [](int id) -> SharedYnUserContactPtr {
        if (id == 123) return user(123, L"known");
        if (id == 55) {
            auto u = user(55, L"friend<b>");
            // This mark is what sends 55 to the message page instead of the card with the add
            // button.
            u->confirmedFriend = 1;
            return u;
        }
        if (id == 10001) return user(10001, L"me");
        return nullptr;
    };
    CYnFindFriendForm* w = findWindow();
    ASSERT_NE(w, nullptr);
    auto* ui = w->ui();
    // Page 0 is the input, 1 the wait, 2 the user's card and 3 the message. Blanks around a number
    // are accepted, while empty text, letters, zero, negatives and 9999999999, which is above the
    // int limit of 2147483647, start no search. One's own id is found but cannot be added.
    struct Case
    {
        QString input;
        int searched;  // 0: no search
        int page;
        // Compared only on page 2; elsewhere the value has no effect.
        bool addVisible;
    } cases[] = {
        {" 123 ", 123, 2, true}, {"10001", 10001, 2, false}, {"55", 55, 3, true},
        {"", 0, 0, true},        {"abc", 0, 0, true},        {"9999999999", 0, 0, true},
        {"0", 0, 0, true},       {"-5", 0, 0, true},         {"777", 777, 1, true},
    };
    for (const Case& c : cases) {
        // The case before may have left a card, a message or a waiting search, so each one starts
        // again from the input page.
        w->reset(true);
        h.chat.calls.clear();
        ui->editInput->setText(c.input);
        QTest::keyClick(ui->editInput, Qt::Key_Return);
        EXPECT_EQ(h.chat.count("findUser"), c.searched ? 1 : 0) << c.input.toStdString();
        if (c.searched) {
            EXPECT_EQ(h.chat.last("findUser")->ints[0], c.searched);
        }
        EXPECT_EQ(ui->stackedWidget->currentIndex(), c.page) << c.input.toStdString();
        if (c.page == 2) {
            EXPECT_EQ(!ui->buttonAddfriend->isHidden(), c.addVisible) << c.input.toStdString();
        }
    }
    // The friend's name in the rich message is escaped.
    w->reset(true);
    ui->editInput->setText("55");
    QTest::mouseClick(ui->buttonFind, Qt::LeftButton);
    EXPECT_TRUE(shownText(ui->labelErrorMsg).contains(QStringLiteral("friend<b>")));
    // One button serves both to find and to go back, and its object name tells which role it has
    // now.
    EXPECT_EQ(ui->buttonFind->objectName(), QStringLiteral("buttonBack"));
    QTest::mouseClick(ui->buttonFind, Qt::LeftButton);
    EXPECT_EQ(ui->stackedWidget->currentIndex(), 0);
    EXPECT_EQ(ui->editInput->text(), QStringLiteral("55"));  // back keeps the input
    QTest::mouseClick(ui->buttonClose, Qt::LeftButton);
    // Closing drops the input, whereas going back kept it.
    EXPECT_TRUE(ui->editInput->text().isEmpty());
    closeAll();
}

TEST(FindFriend, OnlyTheCurrentSearchesAnswerShows)
{
    Handles h;
    setMyUserId(10001);
    CYnFindFriendForm* w = findWindow();
    auto* ui = w->ui();
    w->reset(true);
    ui->editInput->setText("777");
    QTest::keyClick(ui->editInput, Qt::Key_Return);
    ui->editInput->setText("778");
    // Returns to the input while 777 is unanswered. Its callback stays in pendingFinds, so two are
    // waiting after the next search.
    w->reset(false);
    ui->editInput->setText("778");
    QTest::keyClick(ui->editInput, Qt::Key_Return);
    ASSERT_EQ(h.chat.pendingFinds.size(), 2u);
    // The first (slow) answer arrives after the second search started.
    h.chat.pendingFinds[0].second(user(777, L"old"));
    // Page 1 now belongs to the search for 778, so the late answer for 777 must neither change the
    // page nor be kept as the found user. Otherwise the add button would act on the wrong person.
    EXPECT_EQ(ui->stackedWidget->currentIndex(), 1);
    EXPECT_FALSE(w->foundUser());
    h.chat.pendingFinds[1].second(user(778, L"new"));
    EXPECT_EQ(ui->stackedWidget->currentIndex(), 2);
    ASSERT_TRUE(w->foundUser());
    EXPECT_EQ(w->foundUser()->id, 778);
    shoot(w, "find_friend_result");
    // An unknown user: the error page.
    w->reset(true);
    ui->editInput->setText("779");
    QTest::keyClick(ui->editInput, Qt::Key_Return);
    // A null user is how the handle says that nobody was found.
    h.chat.pendingFinds.back().second(nullptr);
    EXPECT_EQ(ui->stackedWidget->currentIndex(), 3);
    // Add friend opens the request window for the found user.
    w->reset(true);
    ui->editInput->setText("780");
    QTest::keyClick(ui->editInput, Qt::Key_Return);
    h.chat.pendingFinds.back().second(user(780, L"x"));
    QTest::mouseClick(ui->buttonAddfriend, Qt::LeftButton);
    auto* invite = dynamic_cast<CYnInviteFriendForm*>(getForm(eIdInviteFriend));
    ASSERT_NE(invite, nullptr);
    // Mode 0 asks somebody to be a friend; mode 1, tested further down, answers a request.
    EXPECT_EQ(invite->mode(), 0);
    EXPECT_EQ(ui->stackedWidget->currentIndex(), 0);
    closeAll();
}

TEST(InviteFriend, MessageLimit)
{
    Handles h;
    auto* w = CYnInviteFriendForm::showInviteFriend(0, user(5, L"u"), QString());
    QTextEdit* edit = w->ui()->editText;
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");  // one emoji, two UTF-16 units
    // The limit is 40 UTF-16 units, and what does not fit is cut from the typed text, not from the
    // text behind the cursor. With 35 units and the cursor at 20 there is room for five, so 01234
    // stays and the cursor ends at 25. The emoji needs two units: at 39 it is dropped whole, at 38
    // it fits exactly.
    struct Case
    {
        QString start;
        int at;
        QString typed;
        QString expected;
        int cursor;
    } cases[] = {
        {QString(40, 'a'), 40, "b", QString(40, 'a'), 40},
        {QString(35, 'a'), 20, "0123456789", QString(20, 'a') + "01234" + QString(15, 'a'), 25},
        {QString(39, 'a'), 39, pair, QString(39, 'a'), 39},  // a half pair never stays
        {QString(38, 'a'), 38, pair, QString(38, 'a') + pair, 40},
        {QString(), 0, QString(50, 'z'), QString(40, 'z'), 40},
    };
    for (const Case& c : cases) {
        edit->setPlainText(c.start);
        QTextCursor cur = edit->textCursor();
        cur.setPosition(c.at);
        // textCursor returns a copy, so the moved cursor has to be set back before the text goes
        // in at that place.
        edit->setTextCursor(cur);
        // Inserts the whole text in one edit, as a paste does, so the limit has to cope with many
        // characters at once.
        edit->insertPlainText(c.typed);
        EXPECT_EQ(edit->toPlainText(), c.expected) << c.start.size() << "+" << c.typed.size();
        EXPECT_EQ(edit->textCursor().position(), c.cursor);
    }
    w->close();

    // An opener text longer than 40 keeps its first 40.
    auto* opened = CYnInviteFriendForm::showInviteFriend(1, user(5, L"u"), QString(50, 'q'));
    EXPECT_EQ(opened->ui()->editText->toPlainText(), QString(40, 'q'));
    // In mode 1 the message can be read but not edited.
    EXPECT_FALSE(opened->ui()->editText->isEnabled());
    opened->close();
    closeAll();
}

TEST(InviteFriend, ButtonsByMode)
{
    Handles h;
    // Mode 0: sure sends the request; cancel and close send nothing.
    auto* w = CYnInviteFriendForm::showInviteFriend(0, user(5, L"u"), QString());
    shoot(w, "invite_friend");
    w->ui()->editText->setPlainText("hello");
    QTest::mouseClick(w->ui()->buttonAccept, Qt::LeftButton);
    ASSERT_EQ(h.chat.count("applyAddFriend"), 1);
    EXPECT_EQ(h.chat.last("applyAddFriend")->text, L"hello");
    // Objects given to deleteLater are deleted only when their event is delivered, so it is sent
    // by hand here; without it the lookup below could still find the closed form.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(getForm(eIdInviteFriend), nullptr);  // closed and deleted
    w = CYnInviteFriendForm::showInviteFriend(0, user(5, L"u"), QString());
    QTest::mouseClick(w->ui()->buttonReject, Qt::LeftButton);
    w = CYnInviteFriendForm::showInviteFriend(0, user(5, L"u"), QString());
    QTest::mouseClick(w->ui()->buttonClose, Qt::LeftButton);
    // The one call is the request sent above, so neither cancel nor close added another.
    EXPECT_EQ(h.chat.calls.size(), 1u);

    // Mode 1: reject denies with the message; accept agrees and, once the
    // service takes it, opens the friend-added notice.
    w = CYnInviteFriendForm::showInviteFriend(1, user(6, L"six"), "msg");
    QTest::mouseClick(w->ui()->buttonReject, Qt::LeftButton);
    EXPECT_EQ(h.chat.last("deny")->text, L"msg");
    w = CYnInviteFriendForm::showInviteFriend(1, user(6, L"six"), "msg");
    QTest::mouseClick(w->ui()->buttonAccept, Qt::LeftButton);
    // Only the accept left a callback waiting; the reject before it left none.
    ASSERT_EQ(h.chat.answers.size(), 1u);
    h.chat.answers[0](0, L"");
    bool notice = false;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* s = dynamic_cast<CYnInviteFriendSuccessForm*>(t)) notice |= s->isVisible();
    EXPECT_TRUE(notice);
    closeAll();
}

TEST(Notices, RemarkIsKeptAndGroupsListed)
{
    Handles h;
    auto g1 = std::make_shared<_YnImGroup>();
    g1->id = -1;
    g1->name = L"我的好友";
    auto g2 = std::make_shared<_YnImGroup>();
    g2->id = 3;
    g2->name = L"同学";
    // The notice lists the groups the handle holds, so these two give the two entries counted
    // below.
    h.chat.groups = {g1, g2};
    auto* s = CYnInviteFriendSuccessForm::showInviteFriendSuccess(8, -1, "<b>x</b>");
    shoot(s, "friend_added");
    // The name must appear once with its tags as plain characters; rendered as markup, the tags
    // would vanish from the shown text.
    EXPECT_EQ(shownText(s->ui()->labelMsgTip).count(QStringLiteral("<b>x</b>")), 1);
    EXPECT_EQ(s->ui()->comboBoxGroup->count(), 2);
    // The groups are listed, but the choice is fixed to the one given to the opener, which is the
    // -1 sent below.
    EXPECT_FALSE(s->ui()->comboBoxGroup->isEnabled());
    // The limit is said before anything is typed.
    EXPECT_TRUE(s->ui()->editRemark->placeholderText().contains("15"));
    EXPECT_TRUE(s->ui()->editRemark->toolTip().contains("15"));
    // Real key events are used so that the field's own limit applies: of 20 characters the last
    // five are refused.
    QTest::keyClicks(s->ui()->editRemark, QString(20, 'r'));
    EXPECT_EQ(s->ui()->editRemark->text().size(), 15);
    QTest::mouseClick(s->ui()->buttonOk, Qt::LeftButton);
    // One call carries the friend, the group and the remark.
    EXPECT_EQ(h.chat.last("updateFriend")->ints, (std::vector<int>{8, -1}));
    EXPECT_EQ(h.chat.last("updateFriend")->text, std::wstring(15, L'r'));
    EXPECT_EQ(h.chat.count("updateFriend"), 1);
    EXPECT_EQ(h.chat.count("setFriendRemark"), 0);

    // An empty remark: no remark request; close sends nothing.
    h.chat.calls.clear();
    s = CYnInviteFriendSuccessForm::showInviteFriendSuccess(8, -1, "n");
    QTest::mouseClick(s->ui()->buttonOk, Qt::LeftButton);
    // The friend and the group are still sent when the remark is empty.
    EXPECT_EQ(h.chat.count("updateFriend"), 1);
    EXPECT_EQ(h.chat.count("setFriendRemark"), 0);
    s = CYnInviteFriendSuccessForm::showInviteFriendSuccess(8, -1, "n");
    QTest::mouseClick(s->ui()->buttonClose, Qt::LeftButton);
    // The count is still the one from the OK click, so closing added nothing.
    EXPECT_EQ(h.chat.calls.size(), 1u);

    auto* f = CYnInviteFriendFailForm::showInviteFriendFail("<img src=\"file:a.png\">");
    shoot(f, "request_denied");
    EXPECT_TRUE(shownText(f->ui()->labelTip).startsWith(QStringLiteral("<img src=\"file:a.png\">")));
    closeAll();
}

TEST(RemoveFriend, SureRemovesBothSidesOthersSendNothing)
{
    Handles h;
    auto* w = CYnRemoveFriendForm::showRemoveFriend(user(9, L"nine"), 4);
    shoot(w, "remove_friend");
    QTest::mouseClick(w->ui()->buttonCancel, Qt::LeftButton);
    w = CYnRemoveFriendForm::showRemoveFriend(user(9, L"nine"), 4);
    QTest::mouseClick(w->ui()->buttonClose, Qt::LeftButton);
    // Cancel and close are tried before OK, so an empty record proves that neither of them sends
    // anything.
    EXPECT_TRUE(h.chat.calls.empty());
    w = CYnRemoveFriendForm::showRemoveFriend(user(9, L"nine"), 4);
    QTest::mouseClick(w->ui()->buttonOk, Qt::LeftButton);
    ASSERT_EQ(h.chat.count("removeFriend"), 1);
    // The number given to the opener comes before the user id here, while updateFriend above takes
    // the user first.
    EXPECT_EQ(h.chat.last("removeFriend")->ints, (std::vector<int>{4, 9, 1}));
    closeAll();
}

TEST(FriendWindows, PeerTextsShowAsTyped)
{
    Handles h;
    for (const QString& text : hostileTexts()) {
        auto u = user(11, text.toStdWString(), L"");
        u->signature = text.toStdWString();
        auto* invite = CYnInviteFriendForm::showInviteFriend(0, u, QString());
        EXPECT_EQ(shownText(invite->ui()->labelSignature), text);
        // In the invite and remove windows the tool-tip carries the id after the name; on the find
        // card, checked at the end, it is the name alone.
        EXPECT_EQ(shownToolTip(invite->ui()->labelName), text + " (11)");
        invite->close();
        auto* remove = CYnRemoveFriendForm::showRemoveFriend(u, 0);
        EXPECT_EQ(shownText(remove->ui()->labelSignature), text);
        EXPECT_EQ(shownToolTip(remove->ui()->labelName), text + " (11)");
        remove->close();
        auto* fail = CYnInviteFriendFailForm::showInviteFriendFail(text);
        EXPECT_TRUE(shownText(fail->ui()->labelTip).startsWith(text));
        fail->close();
    }
    // From here every search is answered at once with a user whose name and signature both look
    // like markup.
    h.chat.heldUser = [](int id) {
        auto u = user(id, L"<b>x</b>");
        u->signature = L"<img src=\"file:a.png\">";
        return u;
    };
    CYnFindFriendForm* w = findWindow();
    w->reset(true);
    w->ui()->editInput->setText("12");
    QTest::keyClick(w->ui()->editInput, Qt::Key_Return);
    EXPECT_EQ(shownText(w->ui()->labelName), QStringLiteral("<b>x</b>"));
    EXPECT_EQ(shownText(w->ui()->labelSignature), QStringLiteral("<img src=\"file:a.png\">"));
    EXPECT_EQ(shownToolTip(w->ui()->labelName), QStringLiteral("<b>x</b>"));
    closeAll();
}

TEST(FriendOpeners, InstalledIntoTheMainWindowsAndTheTraysTables)
{
    Handles h;
    // Fills the tables through which the main window and the tray open these windows; the three
    // calls below reach them only that way.
    ynInstallFriendOpeners();
    ynMainShowFindFriend();
    auto* find = dynamic_cast<CYnFindFriendForm*>(getForm(eIdFindFriend));
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->isVisible());
    ynMainShowRemoveFriend(user(3, L"three"), 2);
    ynOpenInviteFriendFail("x");
    // Exactly one visible window of each kind is expected, so a window left open by an earlier
    // test would break the counts.
    int removes = 0, fails = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        removes += dynamic_cast<CYnRemoveFriendForm*>(w) != nullptr && w->isVisible();
        fails += dynamic_cast<CYnInviteFriendFailForm*>(w) != nullptr && w->isVisible();
    }
    EXPECT_EQ(removes, 1);
    EXPECT_EQ(fails, 1);
    // The tables outlive this test, so they are emptied to keep later tests from opening real
    // windows through them.
    ynClearMainFormOpeners();
    ynClearTrayOpeners();
    closeAll();
}

}  // namespace

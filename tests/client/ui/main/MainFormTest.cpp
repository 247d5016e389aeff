// The main window with recording handles, a fake tray and live window, and
// openers that write into a journal: its keys, actions and slots, the
// search mode, the signature edit, the buttons, its look, and the commands
// of its rows (entering a course, the three context menus).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QWindow>

#include "MainTestUtil.h"
#include "MainWindowTestUtil.h"
#include "TestEnv.h"
#include "YnAskBox.h"
#include "YnAutoHide.h"
#include "YnAvatarLabel.h"
#include "YnAvatarPaint.h"
#include "YnControls.h"
#include "YnCurrentUser.h"
#include "YnFormRegistry.h"
#include "YnInputHelperBox.h"
#include "YnMainContactTreeView.h"
#include "YnMainForm.h"
#include "YnMainFormUi.h"
#include "YnMainSearchTreeView.h"
#include "YnMainSessionListView.h"
#include "YnMainTroopTreeView.h"
#include "YnMessageBox.h"
#include "YnOfflineForm.h"
#include "YnTrayOpeners.h"
#include "YnUiUtils.h"

using namespace mwtest;

namespace {

// SetUp signs this id in and also gives it to CYnDbPeers. The contact menu table spells it out
// once as "dataForm(0,10001)", so a change here has to be made there too.
constexpr int kMe = 10001;

class MainForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The signature "old words" is what the signature test starts from: typing the same words
        // again must send nothing.
        auto me = std::make_shared<_YnUserLogin>();
        me->id = kMe;
        me->username = L"alice";
        me->signature = L"old words";
        CYnCurrentUser::instance().setLogin(me, true);
        // A troop answers who owns it for the messaging service's signed-in user.
        CYnDbPeers::instance().signedInUserId = [] { return kMe; };
        // The lambda reads the flag at the time of the call, so a test can switch online between
        // two menus. It holds the fixture's address, which is why TearDown takes the provider away
        // again.
        setClientOnlineProvider([this] { return online; });
        installJournalOpeners(journal);
        YnTrayOpeners trayOpeners;
        trayOpeners.showFriendBox = [this] { journal.add("friendBox"); };
        ynSetTrayOpeners(trayOpeners);
        // The registry gets the addresses of fixture members, so both must be unregistered before
        // the fixture dies. The window's getHandle() is expected to return this very object.
        registerHandle(eIdMain, &handle);
        registerHandle(eIdChat, &chat);
        tray = std::make_unique<lctest::FakeTray>(journal);
        // The window comes last, when the login, the openers, the handles and the tray it may turn
        // to are all in place.
        form = new CYnMainForm;
        ui = form->ui();
        // Several tests compare the whole journal with an exact list, so lines written during the
        // set-up must not remain in it.
        journal.clear();
    }
    void TearDown() override
    {
        // The runner is static and may hold references to locals of the finished test, as in the
        // row signal test. It goes first, before anything else is torn down.
        CYnMainForm::setMenuRunner(nullptr);
        // The window is deleted while its handles, openers and tray still exist. A test that has
        // deleted it already leaves nullptr here, which delete accepts.
        delete form;
        tray.reset();
        unregisterHandle(eIdMain);
        unregisterHandle(eIdChat);
        ynClearMainFormOpeners();
        ynClearTrayOpeners();
        setClientOnlineProvider(nullptr);
        CYnDbPeers::instance().signedInUserId = nullptr;
        // Balloons left open would be found by lastBalloonText() in the next test.
        maintest::closeBalloons();
    }

    // A null menu gives an empty list, so a menu that was not built shows up as a failed
    // comparison and not as a crash.
    QStringList menuTexts(const std::unique_ptr<CYnCustomMenu>& menu)
    {
        QStringList texts;
        if (menu)
            for (QAction* a : menu->actions()) texts << a->text();
        return texts;
    }
    // The menu must not be null. A temporary menu may be passed, because it lives until the whole
    // call has ended, including a question that the entry asks.
    void trigger(const std::unique_ptr<CYnCustomMenu>& menu, const QString& text)
    {
        for (QAction* a : menu->actions())
            if (a->text() == text) {
                // Returning at once means that the menu's action list is not walked any further
                // after the entry's handler has run.
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no entry " << text.toStdString();
    }

    // Whether the client counts as signed in; read by the provider set in SetUp.
    bool online = true;
    // Declared before the tray, which writes into it: members are destroyed in reverse order, so
    // the journal outlives the tray.
    lctest::Journal journal;
    RecordingMainHandle handle;
    RecordingChatHandle chat;
    std::unique_ptr<lctest::FakeTray> tray;
    // Owned by the fixture. A test that deletes the window itself must set this to nullptr or to a
    // replacement, since TearDown deletes whatever it points to.
    CYnMainForm* form = nullptr;
    CYnMainFormUi* ui = nullptr;
};

}  // namespace

// ---------------------------------------------------------------- window

TEST_F(MainForm, BuildsRegisteredVisibleAndWithinItsSizeLimits)
{
    EXPECT_EQ(getForm(eIdMain), static_cast<CYnObjectUi*>(form));
    EXPECT_EQ(form->getHandle(), &handle);
    EXPECT_TRUE(form->isVisible());
    // The mask keeps other window flags out of the comparison, while both of these must be there
    // in full.
    EXPECT_EQ(form->windowFlags() & (Qt::SubWindow | Qt::FramelessWindowHint),
              Qt::SubWindow | Qt::FramelessWindowHint);
    EXPECT_FALSE(form->styleSheet().isEmpty());
    EXPECT_EQ(form->size(), QSize(312, 756));
    // A resize below the minimum is clamped in both directions, back to 312 x 756. The next one is
    // clamped only in width, from 2000 to 632, and keeps its height of 900.
    form->resize(100, 100);
    EXPECT_EQ(form->size(), QSize(312, 756));
    form->resize(2000, 900);
    EXPECT_EQ(form->size(), QSize(632, 900));
    // The layout follows the resize through the event loop, so the heights are read only after it
    // has run for a moment.
    lctest::pumpFor(20);
    EXPECT_EQ(ui->widgetHeader->height(), 162) << "whatever the window's height";
    EXPECT_EQ(ui->widgetTab->height(), 36);
    EXPECT_EQ(ui->widgetBottom->height(), 48);
    EXPECT_TRUE(ui->buttonCourse->isChecked());
    EXPECT_EQ(ui->stackedList->currentIndex(), int(CYnMainFormUi::ePageCourse));
    EXPECT_TRUE(ui->labelMedal->isHidden());
    EXPECT_EQ(ui->labelName->textFormat(), Qt::PlainText);

    // The tabs choose the list page.
    const std::pair<QPushButton*, int> tabs[] = {
        {ui->buttonSession, 0}, {ui->buttonContact, 1}, {ui->buttonTroop, 3}, {ui->buttonCourse, 2}};
    // The course page is already shown at the start. Its button therefore comes last, where the
    // click really has to change the page, from 3 back to 2.
    for (const auto& tab : tabs) {
        tab.first->click();
        EXPECT_EQ(ui->stackedList->currentIndex(), tab.second);
    }
}

// The numbers are the keys by which values reach the window: 3 is the id, 4 the name, 5 the
// identity badge, 6 the medal, 7 goes on to the tray, 9 and 11 set the signature, and 10 and 11
// report a failure in a balloon.
TEST_F(MainForm, KeysFillTheHeader)
{
    form->setIntValue(3, 4242);
    EXPECT_EQ(ui->labelId->text(), "UID: 4242");

    // Eighty wide letters cannot fit, so the name must end in an ellipsis and take at most half of
    // the window's width, 156 pixels at the starting width of 312.
    const std::wstring longName(80, L'W');
    form->setStringValue(4, longName);
    EXPECT_TRUE(ui->labelName->text().endsWith(QChar(0x2026)));
    EXPECT_LE(ui->labelName->fontMetrics().horizontalAdvance(ui->labelName->text()), form->width() / 2);
    form->setStringValue(4, L"<b>ann</b>");
    EXPECT_EQ(ui->labelName->text(), "<b>ann</b>") << "shown as plain text";

    form->setIntValue(5, 5);
    EXPECT_EQ(ui->labelAvatar->badge()->toolTip(), identityName(5));

    struct Medal
    {
        int value;
        bool shown;
        const char* tip;
    };
    // Values without a medal stand between those with one, so the label has to hide again after 2
    // and after 3, not merely stay hidden from the beginning.
    for (const Medal& m : {Medal{1, false, ""}, Medal{2, true, "卓越学员勋章"}, Medal{0, false, ""},
                           Medal{3, true, "优秀学员勋章"}, Medal{7, false, ""}}) {
        form->setIntValue(6, m.value);
        EXPECT_EQ(!ui->labelMedal->isHidden(), m.shown) << m.value;
        if (m.shown) {
            EXPECT_EQ(ui->labelMedal->toolTip(), QString::fromUtf8(m.tip));
            EXPECT_FALSE(ui->labelMedal->pixmap(Qt::ReturnByValue).isNull());
        }
    }

    // Key 7 is passed on to the tray as its value 4. Both numbers must arrive, in order, so
    // switching back to 0 is forwarded just like switching to 1.
    form->setIntValue(7, 0);
    form->setIntValue(7, 1);
    EXPECT_EQ(journal.starting("tray.setValue(4"),
              (std::vector<std::string>{"tray.setValue(4,0)", "tray.setValue(4,1)"}));

    form->setStringValue(9, L"my words");
    EXPECT_EQ(ui->labelSignature->text(), "my words");
    // The number given with key 10 is the id that the message names: 7 appears between the
    // brackets.
    form->setIntValue(10, 7);
    EXPECT_EQ(maintest::lastBalloonText(), "更改 [7] 的昵称出错!");
    // With the first balloon gone, the text read next can only come from key 11.
    maintest::closeBalloons();
    // Key 11 does two things: the signature it carries goes back into the label, and a balloon
    // tells that the update failed.
    form->setStringValue(11, L"still in force");
    EXPECT_EQ(ui->labelSignature->text(), "still in force");
    EXPECT_EQ(maintest::lastBalloonText(), "更新个性签名失败!");

    // Keys the window does not know change nothing.
    for (int key : {1, 2, 12, 99}) form->setIntValue(key, 1);
    EXPECT_EQ(ui->labelId->text(), "UID: 4242");
}

// In Qt, setWindowFlags() hides a widget, which the user would see as a flicker. The flag has to
// change on the window handle while the window stays visible and keeps its place.
TEST_F(MainForm, KeepOnTopChangesTheWindowInPlace)
{
    // 320 x 760 lies within the size limits, so clamping cannot alter the geometry that is
    // compared later.
    form->setFormGeometry(40, 50, 320, 760);
    const QRect before = form->geometry();
    form->setByteValue(0, 1);
    // windowHandle() is null until the native window exists, and the next lines dereference it.
    ASSERT_TRUE(form->windowHandle());
    EXPECT_TRUE(form->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->geometry(), before);
    // Key 0 is set as a byte above and as an int here; both setters must reach the same switch.
    form->setIntValue(0, 0);
    EXPECT_FALSE(form->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form->geometry(), before);
}

TEST_F(MainForm, SlotsFeedTheListsAndTheSearch)
{
    // Calls go through the interface. The search shows a course or contact in one row, however
    // many groups list it, and counts those groups in eMainRoleCount; the row goes when the last
    // of them does.
    IYnMainForm* f = form;
    f->addLiveGroups({liveGroup(2, L"VIP"), liveGroup(3, L"Open")});
    f->addLiveItems(2, {course(1, 2, L"Algebra"), course(2, 2, L"Biology")});
    f->addLiveItem(3, course(1, 3, L"Algebra"));
    // Group 9 was never added, so this course is dropped and must not turn up in the search
    // either.
    f->addLiveItem(9, course(5, 9, L"In no list"));
    EXPECT_EQ(ui->treeviewSearch->findCourse(1)->data(eMainRoleCount).toInt(), 2);
    EXPECT_FALSE(ui->treeviewSearch->findCourse(5));
    // Course 1 was in groups 2 and 3. Taking it from 2 lowers the count from 2 to 1, and clearing
    // group 3 removes the search row, though the emptied group stays in the course list.
    f->removeLiveItemOf(2, course(1, 2, L"Algebra"));
    EXPECT_EQ(ui->treeviewSearch->findCourse(1)->data(eMainRoleCount).toInt(), 1);
    f->clearLiveGroup(3);
    EXPECT_FALSE(ui->treeviewSearch->findCourse(1));
    EXPECT_TRUE(ui->treeviewCourse->findGroupItem(3));
    // Groups are removed by id, so the empty name does not matter. Biology, the last course, goes
    // with group 2, and the search then loses its course heading as well.
    f->removeLiveGroups({liveGroup(2, L"")});
    EXPECT_FALSE(ui->treeviewCourse->findGroupItem(2));
    EXPECT_FALSE(ui->treeviewSearch->courseHeader());

    auto ann = contact(1, L"ann");
    f->addContactGroups({group(-1, L"Mine"), group(5, L"Class")});
    // An update for a group that is not listed yet adds it.
    f->updateContactGroups({group(6, L"New")});
    EXPECT_TRUE(ui->treeviewContact->findGroupItem(6));
    f->addContacts(5, {ann, contact(2, L"bob")});
    f->addContact(6, ann);
    // Updating a contact that the group already holds must not count it again: ann stays at 2, for
    // groups 5 and 6.
    f->updateContacts(5, {ann});
    EXPECT_EQ(ui->treeviewSearch->findDialog(ann)->data(eMainRoleCount).toInt(), 2);
    f->removeContactOf(5, ann);
    EXPECT_TRUE(ui->treeviewSearch->findDialog(ann)) << "removeContactOf does nothing";
    f->removeContacts(5, {ann});
    EXPECT_EQ(ui->treeviewSearch->findDialog(ann)->data(eMainRoleCount).toInt(), 1);
    // After the removal from group 5 only group 6 still held ann, so removing that group takes her
    // out of the search.
    f->removeContactGroups({group(6, L"")});
    EXPECT_FALSE(ui->treeviewSearch->findDialog(ann));
    // Clearing empties the group but keeps its row, so groups -1 and 5 remain as the two top rows.
    f->clearContactGroup(5);
    EXPECT_EQ(ui->treeviewContact->sourceModel()->rowCount(), 2);

    auto t = troop(30, L"troop");
    f->updateTroops({t});
    EXPECT_TRUE(ui->treeviewTroop->findTroop(30));
    EXPECT_TRUE(ui->treeviewSearch->findDialog(t));
    f->clearContactList();
    EXPECT_TRUE(ui->treeviewSearch->findDialog(t)) << "clearing the contacts keeps the troops";
    f->repaintList();

    auto older = contact(7, L"older");
    older->lastMessage = text(L"x", 10);
    auto newer = contact(8, L"newer");
    newer->lastMessage = text(L"y", 20);
    // The dialog at the end of the list is the one whose message carries 10, not 20, and the check
    // messages that follow do not take its place. Removing it brings up the other, and an empty
    // list gives null.
    f->addSessions({newer, older});
    f->addCheckMessage(checkMessage(15, 1));
    f->updateCheckMessage(checkMessage(16, 2));
    EXPECT_EQ(f->lastSessionDialog(), SharedIYnDialogPtr(older));
    f->removeSessions({older});
    EXPECT_EQ(f->lastSessionDialog(), SharedIYnDialogPtr(newer));
    f->clearSessionList();
    EXPECT_FALSE(f->lastSessionDialog());

    f->showPopupLive(nullptr);
    f->closePopupLive(nullptr);
    // The exact list shows two things: the live form is opened before the popup is shown, and none
    // of the list slots above wrote to the journal.
    EXPECT_EQ(journal.lines(), (std::vector<std::string>{"openLiveForm", "showPopupLive", "closePopupLive"}));
}

// A slot that takes a vector must call the virtual slot for a single item once per element, so
// that an override of the single one sees them all.
TEST_F(MainForm, VectorSlotsGoThroughTheSingleOperation)
{
    struct Counting : public CYnMainForm
    {
        void addLiveItem(int groupId, const SharedYnLiveItemPtr& item) override
        {
            ++items;
            CYnMainForm::addLiveItem(groupId, item);
        }
        void updateTroop(const SharedIMTroopPtr& troop) override
        {
            ++troops;
            CYnMainForm::updateTroop(troop);
        }
        int items = 0;
        int troops = 0;
    };
    // The first window is deleted before the second is built, so that two windows never share the
    // registration under eIdMain. The new one goes into form, so TearDown deletes it. The pointer
    // ui is not renewed, and the test reads only the counters.
    delete form;
    auto* counting = new Counting;
    form = counting;
    counting->addLiveItems(2, {course(1, 2, L"a"), course(2, 2, L"b")});
    counting->updateTroops({troop(1, L"a"), troop(2, L"b"), troop(3, L"c")});
    // The override counts before it calls the base, so the two courses count although group 2 was
    // never added to this window.
    EXPECT_EQ(counting->items, 2);
    EXPECT_EQ(counting->troops, 3);
}

TEST_F(MainForm, SignedInElsewhereHidesEverythingAndOpensTheNotice)
{
    // The fake live window must exist before action 15, which is expected to close it.
    lctest::FakeLiveForm live(journal);
    // Actions 13, 14 and 99 run first without checks of their own; what is checked below is the
    // state after 15.
    form->doAction(13);
    form->doAction(14);
    form->doAction(99);
    form->doAction(15);
    EXPECT_TRUE(journal.contains("live.closeForm()"));
    EXPECT_TRUE(journal.contains("tray.hideForm()"));
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->isEnabled());
    // The notice is a window of its own that the main window does not hand out, so it is looked up
    // among the top-level widgets, and the test has to delete it.
    auto* notice = maintest::findTopLevel<CYnOfflineForm>();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    delete notice;  // closing it would start the client again
}

TEST_F(MainForm, ButtonsAndWindowOperations)
{
    ui->buttonJoinsubject->click();
    EXPECT_EQ(handle.actions, std::vector<int>{0});
    ui->buttonAddfriend->click();
    emit ui->labelAvatar->clicked();
    EXPECT_EQ(journal.lines(), (std::vector<std::string>{"findFriend", "dataForm(1,0)"}));

    ui->buttonMin->click();
    EXPECT_FALSE(form->isVisible());
    form->showForm();
    EXPECT_TRUE(form->isVisible());
    ui->buttonClose->click();
    EXPECT_FALSE(form->isVisible()) << "hidden to the tray";
    form->showForm();
    // The handle decides what the close button does. With hideTray off the window stays visible
    // and only asks the tray to quit.
    handle.hideTray = false;
    ui->buttonClose->click();
    EXPECT_TRUE(journal.contains("tray.doAction(2)")) << "quits through the tray";
    EXPECT_TRUE(form->isVisible());

    form->setFormGeometry(30, 40, 400, 800);
    EXPECT_EQ(form->geometry(), QRect(30, 40, 400, 800));
    // Closing hands the position and size to the handle once, as x, y, width, height, and hides
    // the window.
    form->closeForm();
    ASSERT_EQ(handle.reservedCalls.size(), 1u);
    EXPECT_EQ(handle.reservedCalls[0], (std::vector<int>{30, 40, 400, 800}));
    EXPECT_FALSE(form->isFormVisible());
}

TEST_F(MainForm, SearchModeEntersFiltersAndLeaves)
{
    // The three names are chosen for the filter "a": Algebra, Dan and Band troop all contain it,
    // so the result has one hit under each of the three headings.
    form->addLiveGroup(liveGroup(2, L"VIP"));
    form->addLiveItem(2, course(1, 2, L"Algebra"));
    form->addContactGroup(group(1, L"G"));
    form->addContact(1, contact(1, L"Dan"));
    form->updateTroop(troop(1, L"Band troop"));
    // The contact page is chosen so that leaving the search can be seen to return to the earlier
    // page, not just to the course page shown at the start.
    ui->buttonContact->click();
    // Qt gives the keyboard focus only within the active window, and the search depends on focus
    // changes.
    QApplication::setActiveWindow(form);

    // A key typed while the search button has the focus opens the search
    // and goes nowhere itself.
    ui->buttonSearch->setFocus();
    QTest::keyClick(ui->buttonSearch, Qt::Key_A);
    EXPECT_TRUE(form->isSearching());
    EXPECT_EQ(ui->stackedList->currentIndex(), int(CYnMainFormUi::ePageSearch));
    EXPECT_TRUE(ui->widgetTab->isHidden());
    EXPECT_EQ(ui->editSearch->text(), "");

    QTest::keyClicks(ui->editSearch, "a");
    QSortFilterProxyModel* proxy = ui->treeviewSearch->proxy();
    EXPECT_EQ(shownRows(proxy),
              QStringList({CYnMainSearchTreeView::courseHeaderText(), "  Algebra",
                           CYnMainSearchTreeView::contactHeaderText(), "  Dan", "群", "  Band troop"}));
    EXPECT_TRUE(ui->labelNoResult->isHidden());
    // The edit now holds "aqq", which matches nothing. The headings must vanish with their rows,
    // or the count would not be 0 and the notice would stay hidden.
    QTest::keyClicks(ui->editSearch, "qq");
    EXPECT_EQ(proxy->rowCount(), 0);
    EXPECT_FALSE(ui->labelNoResult->isHidden()) << "No search results";

    // Losing the focus with text keeps the search.
    ui->buttonSearch->setFocus();
    ui->treeviewSearch->setFocus();
    EXPECT_TRUE(form->isSearching());

    // Clearing the text leaves it and returns to the page shown before.
    ui->editSearch->clear();
    EXPECT_FALSE(form->isSearching());
    EXPECT_EQ(ui->stackedList->currentIndex(), int(CYnMainFormUi::ePageContact));
    EXPECT_FALSE(ui->widgetTab->isHidden());
    EXPECT_EQ(ui->stackedSearch->currentIndex(), 0);

    // Escape on an empty edit leaves as well.
    ui->buttonSearch->click();
    EXPECT_TRUE(form->isSearching());
    QTest::keyClick(ui->editSearch, Qt::Key_Escape);
    EXPECT_FALSE(form->isSearching());
}

TEST_F(MainForm, GoesAwayWhileSearching)
{
    QApplication::setActiveWindow(form);
    ui->buttonSearch->click();
    // The edit must have the focus when the window is deleted, so that its loss of focus is
    // handled during the destruction. The test passes if nothing crashes.
    ui->editSearch->setFocus();
    EXPECT_TRUE(form->isSearching());
    delete form;  // the edit loses the focus as the window goes
    // Keeps TearDown from deleting the window a second time.
    form = nullptr;
}

// What is typed is compared, without the blanks around it, with the signature in force. "  old
// words " therefore sends nothing, while "new words" is sent once and shown without waiting for an
// answer.
TEST_F(MainForm, SignatureIsSentOnceOrNever)
{
    struct Case
    {
        const char* typed;
        std::vector<std::wstring> sent;
    };
    // The order matters: the changed text comes last, because it replaces the signature that the
    // first two cases compare with.
    for (const Case& c :
         {Case{"old words", {}}, Case{"  old words ", {}}, Case{"new words", {L"new words"}}}) {
        chat.signatures.clear();
        form->onSignatureEdited(QString::fromUtf8(c.typed));
        EXPECT_EQ(chat.signatures, c.sent) << c.typed;
    }
    EXPECT_EQ(ui->labelSignature->text(), "new words") << "shown at once";

    // Through the in-place editor: Enter and the focus loss finish one edit.
    chat.signatures.clear();
    ui->labelSignature->setText("old words");
    ui->labelSignature->startEdit();
    ui->labelSignature->editor()->setText("typed here");
    QTest::keyClick(ui->labelSignature->editor(), Qt::Key_Return);
    ui->buttonSearch->setFocus();
    // Enter ends the edit, and moving the focus afterwards must not end it again: a second finish
    // would add a second entry here.
    EXPECT_EQ(chat.signatures, std::vector<std::wstring>{L"typed here"});
}

TEST_F(MainForm, GrabShowsHeaderCheckedTabListAndBottomBar)
{
    form->addLiveGroup(liveGroup(2, L"VIP"));
    form->addLiveItem(2, course(1, 2, L"Algebra", 1));
    form->setStringValue(4, L"alice");
    form->setIntValue(3, kMe);
    lctest::pumpFor(50);
    const QImage shot = form->grab().toImage();
    // The folder may not exist yet, and save() does not create it. The picture is for looking at;
    // the checks below read the image in memory.
    QDir().mkpath(lctest::binaryDir() + "/test-shots");
    shot.save(lctest::binaryDir() + "/test-shots/main-window.png");

    // Compares red, green and blue one by one and ignores alpha. A difference equal to the
    // tolerance still passes.
    auto near = [](const QColor& a, const QColor& b, int tolerance) {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
               std::abs(a.blue() - b.blue()) <= tolerance;
    };
    // Header: the blue band behind the user.
    const QColor header = shot.pixelColor(16 + 240, 16 + 100);
    // The point is 240, 100 within the content plus a margin of 16 pixels, hence 256, 116, well
    // inside the header's height of 162. The limits are loose so that the exact shade may vary.
    EXPECT_GT(header.blue(), 200);
    EXPECT_LT(header.red(), 120);
    // The checked tab's 2-pixel line.
    const QRect tab = ui->buttonCourse->geometry().translated(ui->widgetTab->mapTo(form, QPoint(0, 0)));
    // QRect::bottom() is the last row inside the rectangle, so the sample falls on the 2-pixel
    // line and not on the list beneath it.
    EXPECT_TRUE(near(shot.pixelColor(tab.center().x(), tab.bottom()), QColor("#009aff"), 30))
        << shot.pixelColor(tab.center().x(), tab.bottom()).name().toStdString();
    // The course list's background below the rows, and the white bottom bar.
    const QPoint list = ui->treeviewCourse->mapTo(form, QPoint(150, ui->treeviewCourse->height() - 10));
    // Ten pixels above the lower edge of the list, one group with one course does not reach, so
    // the background shows.
    EXPECT_TRUE(near(shot.pixelColor(list), QColor("#f1f9ff"), 4))
        << shot.pixelColor(list).name().toStdString();
    const QPoint bottom = ui->widgetBottom->mapTo(form, QPoint(ui->widgetBottom->width() - 90, 40));
    EXPECT_TRUE(near(shot.pixelColor(bottom), Qt::white, 4));
    // The shadow band stays outside the content.
    EXPECT_LT(shot.pixelColor(2, 300).alpha(), 100);
}

// ---------------------------------------------------------------- commands

TEST_F(MainForm, EnterCourseAsksAnOpenClassForItsPasswordOnce)
{
    // What the tester does in the password prompt; eNone stands for the cases in which no prompt
    // may appear.
    enum Answer { eNone, eCancel, eWrong, eRight };
    struct Case
    {
        const char* name;
        int type;
        int passStatus;
        const wchar_t* livePass;
        const wchar_t* entered;
        Answer answer;
        int result;
        bool asked;
    };
    // The prompt comes only when four things meet: type 4, passStatus 0, a course password that is
    // not empty, and an entered password that differs from it. Each of the first five rows breaks
    // one of them and enters unasked; the last three meet them all.
    const Case cases[] = {
        {"vip course", 3, 0, L"pw", L"", eNone, 1, false},
        {"managed course", 2, 0, L"pw", L"", eNone, 1, false},
        {"open class unlocked by the service", 4, 1, L"pw", L"", eNone, 1, false},
        {"open class without a password", 4, 0, L"", L"", eNone, 1, false},
        {"open class entered before", 4, 0, L"pw", L"pw", eNone, 1, false},
        {"cancelled", 4, 0, L"pw", L"", eCancel, 0, true},
        {"wrong password", 4, 0, L"pw", L"", eWrong, 0, true},
        {"right password", 4, 0, L"pw", L"", eRight, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handle.opened.clear();
        journal.clear();
        auto item = course(77, 4, L"Channel", 1, 0, c.type);
        item->passStatus = c.passStatus;
        item->livePass = c.livePass;
        item->enteredPass = c.entered;
        int asked = 0;
        bool hidden = false;
        // enterCourse() does not return while the prompt is open, so the answerer has to be in
        // place before the call. The echo mode is noted here because the box is gone afterwards.
        traytest::ModalAnswerer<CYnInputHelperBox> prompt([&](CYnInputHelperBox* box) {
            ++asked;
            hidden = box->ui()->editText->echoMode() == QLineEdit::Password;
            if (c.answer == eCancel) {
                box->ui()->buttonCancel->click();
                return;
            }
            box->ui()->editText->setText(c.answer == eRight ? "pw" : "nope");
            box->ui()->buttonOk->click();
        });
        int told = 0;
        // Answers the message that follows a wrong password; cancelling must not bring one up.
        traytest::ModalAnswerer<CYnMessageBox> message([&](CYnMessageBox* box) {
            ++told;
            box->close();
        });
        // 1 means entered, 0 means that the prompt was cancelled or answered wrongly, and -1,
        // checked at the end, means that there was no course to enter.
        EXPECT_EQ(form->enterCourse(item), c.result);
        EXPECT_EQ(asked, c.asked ? 1 : 0);
        if (c.asked) EXPECT_TRUE(hidden) << "the prompt hides what is typed";
        EXPECT_EQ(told, c.answer == eWrong ? 1 : 0);
        if (c.result == 1) {
            // The handle receives the group first and the course second, here 4 and 77.
            EXPECT_EQ(handle.opened, (std::vector<std::pair<int, int>>{{4, 77}}));
            EXPECT_TRUE(journal.contains("openLiveForm"));
        } else {
            EXPECT_TRUE(handle.opened.empty());
            EXPECT_FALSE(journal.contains("openLiveForm"));
        }
        // The right password is kept in the item in two ways, as enteredPass and as passStatus 1.
        // The table shows that either one alone lets the user in without a question.
        if (c.answer == eRight) {
            EXPECT_EQ(item->enteredPass, L"pw");
            EXPECT_EQ(item->passStatus, 1);
            EXPECT_EQ(form->enterCourse(item), 1) << "no second question";
        } else if (c.asked) {
            // A cancelled or wrong answer leaves the item as it was, so the password is still
            // required the next time.
            EXPECT_EQ(item->enteredPass, L"");
            EXPECT_EQ(item->passStatus, 0);
        }
    }
    EXPECT_EQ(form->enterCourse(nullptr), -1);
    EXPECT_EQ(form->enterCourse(placeholder(2)), -1) << "an empty list's placeholder is no course";
}

// Being signed out removes sending, adding and removing, but leaves the refusal and the card. The
// user's own entry has no refusal, and a contact invited by the user opens the card with 2 instead
// of 0 as its first number.
TEST_F(MainForm, ContactMenuFollowsSignInFriendshipRefusalAndInviter)
{
    struct Case
    {
        const char* name;
        bool signedIn;
        bool isFriend;
        bool refused;
        int id;
        int inviter;
        QStringList entries;
        const char* card;
    };
    const QString refuse = "拒绝接收私聊消息";
    const QString unrefuse = "解除拒绝私聊消息";
    const Case cases[] = {
        {"friend",
         true,
         true,
         false,
         5,
         0,
         {"send message", refuse, "ViewCardInfo", "remove friend"},
         "dataForm(0,5)"},
        {"stranger",
         true,
         false,
         false,
         6,
         0,
         {"add friend", "send message", refuse, "ViewCardInfo"},
         "dataForm(0,6)"},
        {"refused, signed out", false, true, true, 7, 0, {unrefuse, "ViewCardInfo"}, "dataForm(0,7)"},
        {"teacher, no friend",
         true,
         false,
         false,
         9,
         0,
         {"add friend", "send message", refuse, "ViewCardInfo"},
         "dataForm(0,9)"},
        {"invited by me",
         true,
         true,
         false,
         8,
         kMe,
         {"send message", refuse, "ViewCardInfo", "remove friend"},
         "dataForm(2,8)"},
        {"myself",
         true,
         true,
         false,
         kMe,
         0,
         {"send message", "ViewCardInfo", "remove friend"},
         "dataForm(0,10001)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        online = c.signedIn;
        journal.clear();
        auto who = contact(c.id, L"who");
        // A friend is in the friend list; the others are listed elsewhere
        // (the teacher among the teachers, -2), which makes no friend.
        who->groupIds = c.isFriend ? std::set<int>{-1} : std::set<int>{-2};
        who->refused = c.refused;
        who->inviteUserId = c.inviter;
        // The 3 is the group in which the row was clicked; it comes back below as the second
        // number of removeFriend.
        auto menu = form->buildContactMenu(3, who);
        ASSERT_TRUE(menu);
        EXPECT_EQ(menuTexts(menu), c.entries);
        trigger(menu, "ViewCardInfo");
        EXPECT_TRUE(journal.contains(c.card)) << journal.text();
        // The command sends the opposite of the present state, 1 to refuse and 0 to allow again,
        // and the contact itself changes at once.
        if (c.entries.contains(refuse) || c.entries.contains(unrefuse)) {
            chat.refusals.clear();
            trigger(menu, c.refused ? unrefuse : refuse);
            EXPECT_EQ(chat.refusals, (std::vector<std::pair<int, int>>{{c.id, c.refused ? 0 : 1}}));
            EXPECT_EQ(who->isRefuse(), !c.refused);
        }
        if (c.entries.contains("remove friend")) {
            trigger(menu, "remove friend");
            EXPECT_TRUE(journal.contains("removeFriend(" + std::to_string(c.id) + ",3)"));
        }
        if (c.entries.contains("add friend")) {
            trigger(menu, "add friend");
            EXPECT_TRUE(journal.contains("inviteFriend(0," + std::to_string(c.id) + ")"));
        }
    }
    EXPECT_FALSE(form->buildContactMenu(3, nullptr));
}

// The role decides the entries: 2 may dissolve the troop, 1 and 0 may leave it, and 2 and 1 may
// add members. Signed out, even the owner keeps only the troop's data.
TEST_F(MainForm, TroopMenuFollowsTheRoleAndACancelledQuestionSendsNothing)
{
    struct Case
    {
        const char* name;
        bool signedIn;
        int myRole;  // -1 not a member
        QStringList entries;
    };
    const Case cases[] = {
        {"owner", true, 2, {"打开群", "查看群资料", "添加学员", "解散群"}},
        {"manager", true, 1, {"打开群", "查看群资料", "添加学员", "退出群"}},
        {"member", true, 0, {"打开群", "查看群资料", "退出群"}},
        {"signed out owner", false, 2, {"查看群资料"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        online = c.signedIn;
        auto t = troop(40, L"troop");
        // The other member is the owner unless the user is, so the troop has exactly one owner in
        // every case.
        member(t, 900, 555, c.myRole == 2 ? 1 : 2);  // somebody else
        if (c.myRole >= 0) member(t, 901, kMe, c.myRole);
        EXPECT_EQ(menuTexts(form->buildTroopMenu(t)), c.entries);
        // Through the contact menu a troop gets the troop menu.
        EXPECT_EQ(menuTexts(form->buildContactMenu(-6, t)), c.entries);
    }
    online = true;

    auto owned = troop(41, L"mine");
    member(owned, 910, kMe, 2);
    auto joined = troop(42, L"theirs");
    member(joined, 920, 555, 2);
    member(joined, 921, kMe, 0);
    // Both answers run through the same two commands. The question has to appear each time, and
    // only the confirmed round may reach the chat handle.
    for (bool confirm : {false, true}) {
        chat.removedGroups.clear();
        chat.removedMembers.clear();
        int asked = 0;
        traytest::ModalAnswerer<CYnAskBox> answer([&](CYnAskBox* box) {
            ++asked;
            (confirm ? box->ui()->buttonOk : box->ui()->buttonCancel)->click();
        });
        trigger(form->buildTroopMenu(owned), "解散群");
        trigger(form->buildTroopMenu(joined), "退出群");
        EXPECT_EQ(asked, 2);
        // Dissolving sends the troop's id alone, whereas leaving sends the troop together with the
        // member record.
        EXPECT_EQ(chat.removedGroups, confirm ? std::vector<int>{41} : std::vector<int>{});
        const std::vector<std::pair<int, int>> members =
            confirm ? std::vector<std::pair<int, int>>{{42, 921}} : std::vector<std::pair<int, int>>{};
        EXPECT_EQ(chat.removedMembers, members) << "the member record's id, not the user id";
    }
    journal.clear();
    auto menu = form->buildTroopMenu(joined);
    trigger(menu, "打开群");
    trigger(menu, "查看群资料");
    // Opening the conversation goes through the tray, while the troop's data has an opener of its
    // own.
    EXPECT_EQ(journal.lines(), (std::vector<std::string>{"tray.openMessage()", "troopData(42)"}));
    EXPECT_FALSE(form->buildTroopMenu(nullptr));
}

TEST_F(MainForm, RowSignalsOpenAndMenuAsEachListSays)
{
    QStringList shown;
    // Replaces the display of the menu, which would wait for the user, by noting its entries
    // joined with "|". One string per menu makes a missing or extra menu visible in the list.
    CYnMainForm::setMenuRunner([&shown](QMenu* menu, const QPoint&) {
        QStringList texts;
        for (QAction* a : menu->actions()) texts << a->text();
        shown << texts.join("|");
    });
    form->addLiveGroup(liveGroup(2, L"VIP"));
    form->addLiveItem(2, course(1, 2, L"Algebra"));
    form->addContactGroup(group(1, L"G"));
    auto ann = contact(5, L"ann");
    ann->groupIds = {1};  // a friend in the user's own group 1
    form->addContact(1, ann);
    form->addCheckMessage(checkMessage(10, 1));
    form->updateTroop(troop(9, L"troop"));
    form->addSession(troop(8, L"session troop"));

    // Gives the first row under the first top row, or the top row itself where it has no children,
    // so that one helper serves all the views here.
    auto first = [](QAbstractItemView* view) {
        const QModelIndex top = view->model()->index(0, 0);
        return view->model()->rowCount(top) ? view->model()->index(0, 0, top) : top;
    };
    journal.clear();
    // The signals are emitted directly, so what is tested is the window's reaction to a row and
    // not how the view recognises a click.
    emit ui->treeviewCourse->signalOpen(first(ui->treeviewCourse));
    EXPECT_EQ(handle.opened, (std::vector<std::pair<int, int>>{{2, 1}}));
    emit ui->treeviewCourse->signalMenu(first(ui->treeviewCourse));
    emit ui->treeviewContact->signalOpen(first(ui->treeviewContact));
    emit ui->treeviewContact->signalMenu(first(ui->treeviewContact));
    emit ui->treeviewTroop->signalOpen(first(ui->treeviewTroop));
    emit ui->treeviewTroop->signalMenu(first(ui->treeviewTroop));

    // The session list: a troop's conversation, then the verification row.
    QSortFilterProxyModel* sessions = ui->listviewSession->proxy();
    for (int r = 0; r < sessions->rowCount(); ++r) {
        emit ui->listviewSession->signalOpen(sessions->index(r, 0));
        emit ui->listviewSession->signalMenu(sessions->index(r, 0));
    }
    // Four menus for five rows: the course, the contact, the troop and the troop's conversation.
    EXPECT_EQ(shown, QStringList({"Live Update", "send message|拒绝接收私聊消息|ViewCardInfo|remove friend",
                                  "打开群|查看群资料|退出群", "打开群|查看群资料|退出群"}))
        << "no menu on the verification row";
    // The contact, the troop and the troop's conversation open a message window; the verification
    // row opens the friend box instead.
    EXPECT_EQ(journal.count("tray.openMessage()"), 3);
    EXPECT_TRUE(journal.contains("friendBox"));

    // The same course menu from the search.
    shown.clear();
    // The filter leaves Algebra as the first row under the first heading, which is the row that
    // first() picks.
    ui->treeviewSearch->proxy()->setFilterRegExp(QRegExp("alg", Qt::CaseInsensitive, QRegExp::FixedString));
    emit ui->treeviewSearch->signalMenu(first(ui->treeviewSearch));
    EXPECT_EQ(shown, QStringList({"Live Update"}));
}

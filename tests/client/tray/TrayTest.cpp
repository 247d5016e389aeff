// The tray's logic on the offscreen platform: its form interface, flashing,
// clicks, the exit and switch-account actions, opening what waits in the box,
// and where the box goes beside the icon.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "ProgramLayout.h"
#include "TestEnv.h"
#include "TrayTestUtil.h"
#include "YnAskBox.h"
#include "YnAvatarPaint.h"
#include "YnFormRegistry.h"
#include "YnMessageBox.h"
#include "YnMsgBoxForm.h"
#include "YnSystemTray.h"
#include "YnSystemTrayMenu.h"
#include "YnTrayOpeners.h"

using namespace traytest;

namespace {

// What an icon shows, as one comparable value (a pixel near its left edge,
// where the background of the state shows, at 32 x 32).
QRgb centre(const QIcon& icon)
{
    return icon.isNull() ? 0 : icon.pixmap(32, 32).toImage().pixel(4, 16);
}

class TrayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        desktop = std::make_shared<FakeDesktop>();
        ynSetTrayDesktop(desktop);
        registerHandle(eIdTray, &trayHandle);
        registerHandle(eIdChat, &chatHandle);
        YnTrayOpeners openers;
        openers.showSettingForm = [this] { opened.push_back("setting"); };
        openers.showVerifyForm = [this] { opened.push_back("verify"); };
        openers.closeVerifyForm = [this] { opened.push_back("verify closed"); };
        openers.showChatForm = [this] { opened.push_back("chat"); };
        openers.showFriendBox = [this] { opened.push_back("friendbox"); };
        openers.showInviteFriendFail = [this](const QString& name) {
            opened.push_back("fail:" + name.toStdString());
        };
        openers.showInviteFriendSuccess = [this](int id, int second, const QString& name) {
            opened.push_back("success:" + std::to_string(id) + ":" + std::to_string(second) + ":" +
                             name.toStdString());
        };
        ynSetTrayOpeners(openers);
        setClientOnlineProvider([this] { return online; });
        tray = new CYnSystemTray;
    }

    void TearDown() override
    {
        delete tray;
        for (int id : {int(eIdMain), int(eIdLive), int(eIdChat)}) unregisterForm(id);
        unregisterHandle(eIdTray);
        unregisterHandle(eIdChat);
        ynClearTrayOpeners();
        setClientOnlineProvider(nullptr);
        ynSetTrayDesktop(nullptr);
    }

    CYnMsgBoxView* view() const { return tray->msgBox()->view(); }

    std::shared_ptr<FakeDesktop> desktop;
    FakeTrayHandle trayHandle;
    FakeChatHandle chatHandle;
    std::vector<std::string> opened;
    bool online = true;
    CYnSystemTray* tray = nullptr;
};

TEST_F(TrayTest, RegistersItselfAndStartsSignedOut)
{
    EXPECT_EQ(getForm(eIdTray), static_cast<CYnObjectUi*>(tray));
    EXPECT_TRUE(tray->isFormVisible());
    EXPECT_EQ(centre(tray->trayIcon()->icon()), centre(tray->offlineIcon()));
    EXPECT_NE(centre(tray->onlineIcon()), centre(tray->offlineIcon()));
    EXPECT_TRUE(tray->isHoverWatched());
    EXPECT_FALSE(tray->hoverTimer()->isActive()) << "nothing waits: nothing to look for";
    EXPECT_FALSE(tray->flashTimer()->isActive());
    tray->hideForm();
    EXPECT_FALSE(tray->isFormVisible());
    tray->showForm();
    EXPECT_TRUE(tray->isFormVisible());
}

TEST_F(TrayTest, SetValueTable)
{
    struct Case
    {
        int key;
        int value;
        const char* balloon;  // expected last balloon after the call ("" none)
        int icon;             // -1 unchanged, 0 offline, 1 online
    };
    const Case cases[] = {
        {4, 1, "", -1},
        {4, 0, "网络状态|连接失败!", -1},
        {4, 3, "网络状态|连接失败!", -1},
        {6, 4, "", 1},
        {6, 0, "", 0},
        {6, 1, "", 1},
        {6, 3, "", 1},
        {9, 0, "", -1},
    };
    for (const Case& c : cases) {
        CYnSystemTray fresh;  // a balloon is remembered; start clean each time
        const QRgb before = centre(fresh.trayIcon()->icon());
        fresh.setIntValue(c.key, c.value);
        EXPECT_EQ(fresh.trayIcon()->lastBalloon().toStdString(), c.balloon) << c.key << "=" << c.value;
        const QRgb now = centre(fresh.trayIcon()->icon());
        const QRgb expected = c.icon < 0    ? before
                              : c.icon == 0 ? centre(fresh.offlineIcon())
                                            : centre(fresh.onlineIcon());
        EXPECT_EQ(now, expected) << c.key << "=" << c.value;
    }
    registerForm(eIdTray, tray);
}

TEST_F(TrayTest, ToolTipIsShownAsPlainText)
{
    tray->setStringValue(5, L"Ann(12)");
    EXPECT_EQ(tray->trayIcon()->toolTip(), QString("Ann(12)"));
    tray->setStringValue(5, L"<b>x</b> & y");
    EXPECT_EQ(tray->trayIcon()->toolTip(), QString("<qt>&lt;b&gt;x&lt;/b&gt; &amp; y</qt>"));
    tray->setIntValue(5, 7);  // not a text: empty
    EXPECT_TRUE(tray->trayIcon()->toolTip().isEmpty());
}

TEST_F(TrayTest, FlashesWithTheNewestPictureAndStopsWhenEmpty)
{
    QTemporaryDir dir;
    const QString avatar = dir.path() + "/a.png";
    QImage red(40, 40, QImage::Format_ARGB32);
    red.fill(QColor(220, 20, 20));
    ASSERT_TRUE(red.save(avatar));

    auto ann = contact(5, L"ann", L"hello", avatar.toStdWString());
    tray->addMessage(0, chatItem(ann));
    ASSERT_TRUE(tray->flashTimer()->isActive());
    EXPECT_EQ(tray->flashTimer()->interval(), 300);
    EXPECT_TRUE(tray->isFlashOn());
    EXPECT_EQ(QColor(centre(tray->noticeIcon())), QColor(220, 20, 20));

    // A tick blanks the icon, the next shows the picture again.
    QMetaObject::invokeMethod(tray->flashTimer(), "timeout", Qt::DirectConnection);
    EXPECT_FALSE(tray->isFlashOn());
    EXPECT_TRUE(tray->trayIcon()->icon().isNull());
    // The sign-in state changes nothing visible while flashing.
    tray->setIntValue(6, 1);
    EXPECT_TRUE(tray->trayIcon()->icon().isNull());
    EXPECT_EQ(tray->state(), 1);
    QMetaObject::invokeMethod(tray->flashTimer(), "timeout", Qt::DirectConnection);
    EXPECT_EQ(QColor(centre(tray->trayIcon()->icon())), QColor(220, 20, 20));

    // A friend request appended last makes the tray flash with its icon.
    tray->addMessage(2, noticeItem(contact(6, L"bob"), 7));
    EXPECT_EQ(centre(tray->noticeIcon()), centre(QIcon(ynMsgBoxKindIcon(2))));

    view()->clearAll();
    EXPECT_FALSE(tray->flashTimer()->isActive());
    EXPECT_EQ(centre(tray->trayIcon()->icon()), centre(tray->onlineIcon()));
}

TEST_F(TrayTest, SignedOutFlashesGreyAndEndsOffline)
{
    online = false;
    QTemporaryDir dir;
    const QString avatar = dir.path() + "/a.png";
    QImage red(40, 40, QImage::Format_ARGB32);
    red.fill(QColor(220, 20, 20));
    ASSERT_TRUE(red.save(avatar));
    tray->addMessage(0, chatItem(contact(5, L"ann", L"hi", avatar.toStdWString())));
    const QColor c(centre(tray->noticeIcon()));
    EXPECT_EQ(c.red(), c.green());
    EXPECT_EQ(c.green(), c.blue());
    view()->clearAll();
    EXPECT_EQ(centre(tray->trayIcon()->icon()), centre(tray->offlineIcon()));
}

// The box stands on the screen while the user goes 离线 and then 我在线上
// (the sign-in state reaches the tray as key 6): what it shows of a troop's
// and a friend's avatar turns grey and comes back in colour, and so does the
// picture the tray flashes with. Read from the box's pixels as they are on
// the screen, not from a fresh rendering.
TEST_F(TrayTest, TheBoxsAvatarsFollowTheSignInState)
{
    QTemporaryDir dir;
    const QString picture = dir.path() + "/red.png";
    QImage red(40, 40, QImage::Format_ARGB32);
    red.fill(QColor(220, 20, 20));
    ASSERT_TRUE(red.save(picture));
    auto troop = std::make_shared<_IMTroop>();
    troop->id = 301;
    troop->name = L"学习小组";
    troop->logoImage = std::make_shared<_YnImg>();
    troop->logoImage->localPath = picture.toStdWString();
    auto text = std::make_shared<_YnImIoMessageText>();
    text->contentType = 1;
    text->text = L"明天见";
    troop->lastMessage = text;
    auto troopItem = std::make_shared<_YnImUserMsg>();
    troopItem->dialog = troop;
    tray->addMessage(0, chatItem(contact(5, L"ann", L"hi", picture.toStdWString())));
    tray->addMessage(0, troopItem);  // the newest: the tray flashes with it

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    desktop->available = screen.adjusted(0, 0, 0, -40);
    desktop->icon = QRect(screen.right() - 60, screen.bottom() - 30, 24, 24);
    desktop->cursor = desktop->icon.center();
    tray->hoverCheck();
    CYnMsgBoxForm* box = tray->msgBox();
    ASSERT_TRUE(box->isVisible());

    // The middle of each row's avatar as the screen shows it.
    const auto shown = [&](int row) {
        const QRect r = view()->visualRect(view()->model()->index(row, 0));
        const QPoint at = view()->viewport()->mapTo(box, QPoint(25, r.top() + 21));
        return QColor(QGuiApplication::primaryScreen()->grabWindow(box->winId()).toImage().pixel(at));
    };
    // The disabled look is grey toned by the palette's window colour.
    const auto grey = [](const QColor& c) {
        return qMax(c.red(), qMax(c.green(), c.blue())) - qMin(c.red(), qMin(c.green(), c.blue())) <= 12;
    };
    const auto coloured = [](const QColor& c) { return c.red() > c.green() + 100; };
    const auto rowsAre = [&](const std::function<bool(const QColor&)>& look) {
        return lctest::pumpUntil([&] { return look(shown(0)) && look(shown(1)); }, 5000);
    };
    ASSERT_TRUE(rowsAre(coloured)) << "signed in, before anything";

    const struct Step
    {
        const char* what;
        bool online;
    } steps[] = {{"离线", false}, {"我在线上", true}, {"离线 again", false}, {"我在线上 again", true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        online = step.online;
        tray->setIntValue(6, step.online ? 1 : 0);
        EXPECT_TRUE(rowsAre(step.online ? coloured : grey))
            << QColor(shown(0)).name().toStdString() << " " << QColor(shown(1)).name().toStdString();
        const QColor flashed(centre(tray->noticeIcon()));
        EXPECT_TRUE(step.online ? coloured(flashed) : grey(flashed)) << flashed.name().toStdString();
        EXPECT_TRUE(box->isVisible());
    }
    box->leaveBox();
}

TEST_F(TrayTest, ClickOpensWhatWaitsOrShowsAWindow)
{
    emit tray->trayIcon()->activated(QSystemTrayIcon::Context);
    emit tray->trayIcon()->activated(QSystemTrayIcon::MiddleClick);
    EXPECT_EQ(trayHandle.shows, 0);
    emit tray->trayIcon()->activated(QSystemTrayIcon::Trigger);
    emit tray->trayIcon()->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(trayHandle.shows, 2);

    tray->addMessage(0, chatItem(contact(5, L"ann")));
    tray->addMessage(1, noticeItem(contact(7, L"cid"), 8, 4));
    emit tray->trayIcon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(trayHandle.shows, 2);
    EXPECT_EQ(opened, (std::vector<std::string>{"chat", "success:7:-1:cid"}));
    EXPECT_EQ(view()->rowCount(), 0);
    EXPECT_EQ(chatHandle.reopened, 1);
    EXPECT_FALSE(tray->flashTimer()->isActive());
}

TEST_F(TrayTest, MenuItemsReachTheirActions)
{
    CYnSystemTrayMenu* menu = tray->trayIcon();
    emit menu->signalItemShow();
    emit menu->signalItemConnect();
    emit menu->signalItemDisconnect();
    emit menu->signalItemSetting();
    EXPECT_EQ(trayHandle.shows, 1);
    EXPECT_EQ(trayHandle.actions, (std::vector<int>{0, 1}));
    EXPECT_EQ(opened, (std::vector<std::string>{"setting"}));
    emit menu->signalItemExit();  // no main window: quits without a question
    EXPECT_EQ(trayHandle.quits, 1);
    tray->doAction(3);
    EXPECT_EQ(opened.back(), "verify");
    tray->doAction(10);  // its sign-in ended
    EXPECT_EQ(opened.back(), "verify closed");
}

// Exit: one question for whatever of the live and chat windows is shown or
// minimised; confirming closes those and quits.
TEST_F(TrayTest, ExitTable)
{
    enum State { None, Hidden, Shown, Minimised };
    struct Case
    {
        bool main;
        State live;
        State chat;
        int answer;  // 1 confirm, 0 cancel
        int asked;
        int liveClosed;
        int chatClosed;
        int quits;
    };
    const Case cases[] = {
        {false, Shown, Shown, 1, 0, 0, 0, 1},  // login page: no question
        {true, None, None, 1, 0, 0, 0, 1},
        {true, Hidden, None, 1, 0, 0, 0, 1},   // hidden live window: nothing asked
        {true, Hidden, Shown, 0, 1, 0, 0, 0},  // ...but a visible chat window is
        {true, Hidden, Shown, 1, 1, 0, 1, 1},
        {true, Shown, None, 0, 1, 0, 0, 0},  // cancel keeps everything
        {true, Shown, None, 1, 1, 1, 0, 1},
        {true, Minimised, None, 1, 1, 1, 0, 1},
        {true, Shown, Shown, 1, 1, 1, 1, 1},  // one question for both
        {true, None, Minimised, 1, 1, 0, 1, 1},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row++);
        trayHandle.quits = 0;
        FakeWindow mainWindow, live, chat;
        if (c.main) registerForm(eIdMain, &mainWindow);
        auto place = [](FakeWindow& w, State s, int id) {
            if (s == None) return;
            registerForm(id, &w);
            if (s == Shown) w.show();
            if (s == Minimised) w.showMinimized();
        };
        place(live, c.live, eIdLive);
        place(chat, c.chat, eIdChat);
        ModalAnswerer<CYnAskBox> answer(
            [&c](CYnAskBox* box) { (c.answer ? box->ui()->buttonOk : box->ui()->buttonCancel)->click(); });
        tray->doAction(2);
        EXPECT_EQ(answer.count(), c.asked);
        EXPECT_EQ(live.closes, c.liveClosed);
        EXPECT_EQ(chat.closes, c.chatClosed);
        EXPECT_EQ(trayHandle.quits, c.quits);
        for (int id : {int(eIdMain), int(eIdLive), int(eIdChat)}) unregisterForm(id);
    }
}

TEST_F(TrayTest, SwitchAccountStartsTheLauncherOneFolderUpThenQuits)
{
    ProgramLayout layout;
    ASSERT_TRUE(layout.install(layout.launcher()));
    tray->doAction(7);
    const QStringList record = ProgramLayout::record(layout.launcher());
    ASSERT_FALSE(record.isEmpty());
    EXPECT_EQ(record.value(0), "0");  // no arguments
    EXPECT_EQ(record.value(1), "fds:0,1,2");
    EXPECT_EQ(trayHandle.quits, 1);
}

TEST_F(TrayTest, SwitchAccountWithoutLauncherTellsAndStays)
{
    struct Case
    {
        const char* what;
        bool install;
        bool executable;
    };
    for (const Case c : {Case{"missing", false, false}, Case{"not executable", true, false}}) {
        SCOPED_TRACE(c.what);
        ProgramLayout layout;
        if (c.install) {
            ASSERT_TRUE(layout.install(layout.launcher()));
            QFile::setPermissions(layout.launcher(), QFile::ReadOwner | QFile::WriteOwner);
        }
        QString told;
        ModalAnswerer<CYnMessageBox> answer([&told](CYnMessageBox* box) {
            told = box->ui()->labelText->text();
            box->close();
        });
        tray->doAction(7);
        EXPECT_EQ(answer.count(), 1);
        EXPECT_TRUE(told.contains(layout.launcher())) << told.toStdString();
        EXPECT_EQ(trayHandle.quits, 0);
    }
}

TEST_F(TrayTest, OpenNoticesInPartnerOrder)
{
    // Two requests to the user from different partners: the friend box once
    // for each, and the row goes.
    tray->addMessage(2, noticeItem(contact(9, L"zed"), 7));
    tray->addMessage(2, noticeItem(contact(4, L"amy"), 7));
    tray->addMessage(2, noticeItem(contact(9, L"zed"), 7));  // same partner: replaces
    ASSERT_EQ(view()->rowCount(), 1);
    tray->setMessageState(2, 0);
    EXPECT_EQ(opened, (std::vector<std::string>{"friendbox", "friendbox"}));
    EXPECT_TRUE(view()->isKindEmpty(2));

    // Answers: refused opens the refusal with the name, accepted the added
    // window with the id and -1, anything else nothing; by partner id.
    opened.clear();
    auto ann = contact(30, L"ann");
    ann->remark = L"Annie";
    tray->addMessage(1, noticeItem(ann, 8, 4));
    tray->addMessage(1, noticeItem(contact(20, L"bob"), 8, 2));
    tray->addMessage(1, noticeItem(contact(25, L"cat"), 8, 3));
    tray->setMessageBoxState(0, 0);  // kind 0: nothing
    EXPECT_EQ(view()->rowCount(), 1);
    tray->setMessageState(1, 0);
    EXPECT_EQ(opened, (std::vector<std::string>{"fail:bob", "success:30:-1:Annie"}));
    EXPECT_EQ(view()->rowCount(), 0);
}

TEST_F(TrayTest, OpenMessageAndBoxRows)
{
    auto ann = contact(5, L"ann");
    auto bob = contact(6, L"bob");
    tray->addMessage(0, chatItem(ann));
    tray->addMessage(0, chatItem(bob));
    emit tray->msgBox()->signalItemOpen(0, ann);
    EXPECT_EQ(opened, (std::vector<std::string>{"chat"}));
    ASSERT_EQ(chatHandle.opened.size(), 1u);
    EXPECT_EQ(chatHandle.opened[0], SharedIYnDialogPtr(ann));
    EXPECT_EQ(view()->rowCount(), 1);
    emit tray->msgBox()->signalItemIgnor(0, bob);
    EXPECT_EQ(view()->rowCount(), 0);
    EXPECT_EQ(chatHandle.opened.size(), 1u);

    tray->addMessage(2, noticeItem(contact(7, L"cid"), 7));
    tray->setMessageBoxState(2, 0);  // the friend box was opened elsewhere
    EXPECT_EQ(view()->rowCount(), 0);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(TrayTest, HoverPopsTheBoxBesideTheIcon)
{
    // The panel at the bottom of the (offscreen) screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    desktop->available = screen.adjusted(0, 0, 0, -40);
    desktop->icon = QRect(screen.right() - 60, screen.bottom() - 30, 24, 24);
    tray->hoverCheck();  // pointer elsewhere, nothing waits
    EXPECT_FALSE(tray->msgBox()->isVisible());
    desktop->cursor = desktop->icon.center();
    tray->hoverCheck();  // over the icon but the box is empty
    EXPECT_FALSE(tray->msgBox()->isVisible());
    EXPECT_TRUE(tray->isHoverWatched());
    // With nothing to show the display is not asked (each question is a
    // round trip to it), nor is the timer running to ask it.
    EXPECT_EQ(desktop->asks, 0);
    EXPECT_FALSE(tray->hoverTimer()->isActive());

    tray->addMessage(0, chatItem(contact(5, L"ann")));
    EXPECT_TRUE(tray->hoverTimer()->isActive()) << "something waits: the pointer is looked for";
    tray->hoverCheck();
    EXPECT_GT(desktop->asks, 0);
    ASSERT_TRUE(tray->msgBox()->isVisible());
    EXPECT_FALSE(tray->isHoverWatched());
    EXPECT_FALSE(tray->hoverTimer()->isActive());
    const QRect content = tray->msgBox()->geometry().marginsRemoved(QMargins(16, 16, 16, 16));
    EXPECT_TRUE(desktop->available.contains(content));
    // Right above the icon, its shadow margin included: the margin takes the
    // pointer too, and must not lie over the icon.
    EXPECT_EQ(tray->msgBox()->geometry().bottom(), desktop->icon.top() - 1);

    // Leaving the box hides it and the polling starts again.
    tray->msgBox()->leaveBox();
    EXPECT_FALSE(tray->msgBox()->isVisible());
    EXPECT_TRUE(tray->isHoverWatched());
    EXPECT_TRUE(tray->hoverTimer()->isActive());
    // Nothing waits any more: the polling stops until something does.
    view()->clearAll();
    EXPECT_FALSE(tray->hoverTimer()->isActive());
    EXPECT_TRUE(tray->isHoverWatched());
}

// However the box was hidden, the pointer over the icon brings it up again
// for what arrives next; twice, since the second round must work as well.
TEST_F(TrayTest, HoverPopsTheBoxAgainHoweverItWasHidden)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    desktop->available = screen.adjusted(0, 0, 0, -40);
    desktop->icon = QRect(screen.right() - 60, screen.bottom() - 30, 24, 24);
    desktop->cursor = desktop->icon.center();
    using Hide = std::function<void(CYnSystemTray&, const SharedIYnDialogPtr&)>;
    const struct Case
    {
        const char* how;
        Hide hide;
    } cases[] = {
        {"left", [](CYnSystemTray& t, const SharedIYnDialogPtr&) { t.msgBox()->leaveBox(); }},
        {"close button",
         [](CYnSystemTray& t, const SharedIYnDialogPtr&) { t.msgBox()->ui()->buttonClose->click(); }},
        {"click on the icon",
         [](CYnSystemTray& t, const SharedIYnDialogPtr&) {
             emit t.trayIcon()->activated(QSystemTrayIcon::Trigger);
         }},
        {"open all",
         [](CYnSystemTray& t, const SharedIYnDialogPtr&) { t.msgBox()->ui()->buttonOpenAll->click(); }},
        {"ignore all",
         [](CYnSystemTray& t, const SharedIYnDialogPtr&) { t.msgBox()->ui()->buttonIgnorAll->click(); }},
        {"a row ignored",
         [](CYnSystemTray& t, const SharedIYnDialogPtr& d) { emit t.msgBox()->signalItemIgnor(0, d); }},
    };
    int id = 5;
    for (const Case& c : cases) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(std::string(c.how) + " round " + std::to_string(round));
            const auto partner = contact(++id, L"ann");
            tray->addMessage(0, chatItem(partner));
            tray->hoverCheck();
            ASSERT_TRUE(tray->msgBox()->isVisible());
            EXPECT_FALSE(tray->isHoverWatched());
            EXPECT_FALSE(tray->hoverTimer()->isActive());
            c.hide(*tray, partner);
            EXPECT_FALSE(tray->msgBox()->isVisible());
            EXPECT_FALSE(tray->msgBox()->isHovered());
            EXPECT_TRUE(tray->isHoverWatched());
            view()->clearAll();
        }
    }
}

// Where the docked icon tells when the pointer comes onto it, the pointer is
// not polled: it is looked for 300 ms after the watch starts or something new
// waits (it may already rest on the icon), and then only when it enters the
// icon. An icon docked anew (its tray host restarted) is followed too.
TEST_F(TrayTest, ADockedIconIsFollowedByItsEnterEventsInsteadOfPolling)
{
    auto docked = std::make_unique<QWidget>();
    desktop->docked = docked.get();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    desktop->available = screen.adjusted(0, 0, 0, -40);
    desktop->icon = QRect(screen.right() - 60, screen.bottom() - 30, 24, 24);
    const auto enter = [&] {
        QEvent event(QEvent::Enter);
        QCoreApplication::sendEvent(desktop->docked, &event);
    };
    const auto stillAfterOneLook = [&] {
        return lctest::pumpUntil([&] { return !tray->hoverTimer()->isActive(); }, 5000);
    };

    tray->addMessage(0, chatItem(contact(5, L"ann")));
    EXPECT_TRUE(tray->hoverTimer()->isActive()) << "a look soon";
    ASSERT_TRUE(stillAfterOneLook()) << "the pointer is still polled";
    EXPECT_FALSE(tray->msgBox()->isVisible());
    const int asks = desktop->asks;
    lctest::pumpFor(700);
    EXPECT_EQ(asks, desktop->asks) << "the display was asked while the pointer stayed away";

    desktop->cursor = desktop->icon.center();
    enter();
    ASSERT_TRUE(tray->msgBox()->isVisible()) << "the pointer came onto the icon";
    EXPECT_FALSE(tray->isHoverWatched());

    // Left: the look 300 ms later finds the pointer gone, then only events.
    desktop->cursor = QPoint(-1000, -1000);
    tray->msgBox()->leaveBox();
    EXPECT_TRUE(tray->isHoverWatched());
    ASSERT_TRUE(stillAfterOneLook());
    EXPECT_FALSE(tray->msgBox()->isVisible());
    enter();  // an enter the pointer has already left again: nothing
    EXPECT_FALSE(tray->msgBox()->isVisible());

    // The pointer already rests on the icon when the next message comes.
    tray->msgBox()->hide();
    desktop->cursor = desktop->icon.center();
    tray->addMessage(0, chatItem(contact(6, L"ben")));
    EXPECT_TRUE(lctest::pumpUntil([&] { return tray->msgBox()->isVisible(); }, 5000));
    desktop->cursor = QPoint(-1000, -1000);
    tray->msgBox()->leaveBox();
    ASSERT_TRUE(stillAfterOneLook());

    // Docked anew: the old window goes; the timer looks until the new one
    // is there, whose enter brings the box.
    desktop->docked = nullptr;
    docked.reset();
    EXPECT_TRUE(lctest::pumpUntil([&] { return tray->hoverTimer()->isActive(); }, 5000))
        << "no docked icon: polled";
    auto again = std::make_unique<QWidget>();
    desktop->docked = again.get();
    ASSERT_TRUE(stillAfterOneLook());
    desktop->cursor = desktop->icon.center();
    enter();
    EXPECT_TRUE(tray->msgBox()->isVisible());
    tray->msgBox()->hide();
    view()->clearAll();
}

TEST(MsgBoxPlacement, SitsBesideTheIconInsideTheFreeArea)
{
    const QSize outer(280, 147);  // content 248 x 115
    const QRect area(0, 0, 1280, 760);
    struct Case
    {
        const char* edge;
        QRect icon;
        QRect available;
    };
    const Case cases[] = {
        {"bottom", QRect(1200, 770, 24, 24), area},
        {"bottom-left corner", QRect(2, 770, 24, 24), area},
        {"top", QRect(640, 4, 24, 24), QRect(0, 32, 1280, 768)},
        {"left", QRect(4, 300, 24, 24), QRect(32, 0, 1248, 800)},
        {"right", QRect(1252, 500, 24, 24), QRect(0, 0, 1248, 800)},
        {"floating inside", QRect(600, 400, 24, 24), area},
        {"floating at the top", QRect(600, 10, 24, 24), area},
        {"unknown icon", QRect(), area},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        const QRect box = ynMsgBoxPlacement(c.icon, c.available, outer, 16);
        EXPECT_EQ(box.size(), outer);
        const QRect content = box.marginsRemoved(QMargins(16, 16, 16, 16));
        EXPECT_TRUE(c.available.contains(content));
        if (c.icon.isValid()) {
            EXPECT_FALSE(content.intersects(c.icon));
            // Nor its shadow: the margin takes the pointer as well.
            EXPECT_FALSE(box.intersects(c.icon));
            // Beside the icon: touching its rectangle's extent on one axis.
            const bool alignedX = content.left() <= c.icon.right() && content.right() >= c.icon.left();
            const bool alignedY = content.top() <= c.icon.bottom() && content.bottom() >= c.icon.top();
            EXPECT_TRUE(alignedX || alignedY);
        }
    }
}

}  // namespace

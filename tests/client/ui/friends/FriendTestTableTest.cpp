// One friend test in every window: alice signs in for real against the
// stand-in, and for each person she meets (a friend in her friend list, one
// in a friend group of her own, a teacher she is not friends with, a troop
// member, a stranger of the open live room) the find window, the troop
// member menu and double-click (with and without the troop's tempChat rule)
// and the chat window's add-friend button all agree on whether he is her
// friend.
#include <QAction>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryFile>
#include <QTest>

#include "AppTestKit.h"
#include "FriendsTestUtil.h"
#include "ServiceProcess.h"
#include "TestEnv.h"
#include "YnAccountFiles.h"
#include "YnChatEnv.h"
#include "YnChatForm.h"
#include "YnChatOpeners.h"
#include "YnChatWindowMergeWidget.h"
#include "YnChatWindowPrivate.h"
#include "YnChatWindowTopWidget.h"
#include "YnControls.h"
#include "YnFindFriendForm.h"
#include "YnHttpMgr.h"
#include "YnLoginHandle.h"
#include "YnServices.h"
#include "YnStartServices.h"

using namespace lctest;

namespace {

constexpr int kAlice = 10001;
constexpr int kBob = 10002;       // in her friend list (-1), and her teacher
constexpr int kCarol = 10003;     // in her own friend group 201
constexpr int kDave = 10004;      // a member of her troops 301 and 302
constexpr int kStranger = 10005;  // in the open live room only
constexpr int kTina = 10020;      // her teacher (-2), no friend
constexpr int kTempChat = 301;    // members chat privately with friends only
constexpr int kOpenChat = 302;    // every member may chat privately

// The demo world with tina as one more teacher of alice, dave in both of
// alice's troops and no friend requests (an accepted one would make dave a
// friend of this session).
QByteArray seedJson()
{
    const QJsonObject demo =
        QJsonDocument::fromJson(readFile(sourceDir() + "/service/data/demo.json")).object();
    QJsonObject im = demo["im"].toObject();
    QJsonArray teachers = im["teachers"].toArray();
    teachers.append(QJsonObject{{"user", kAlice}, {"teacher", kTina}});
    im["teachers"] = teachers;
    im["requests"] = QJsonArray();
    QJsonArray troops = im["troops"].toArray();
    for (int i = 0; i < troops.size(); ++i) {
        QJsonObject t = troops[i].toObject();
        if (t["id"].toInt() == kOpenChat) {
            QJsonArray members = t["members"].toArray();
            members.append(QJsonObject{{"userId", kDave}, {"grole", 0}});
            t["members"] = members;
            troops[i] = t;
        }
    }
    im["troops"] = troops;
    return QJsonDocument(QJsonObject{{"im", im}}).toJson();
}

class FriendTestTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each run starts from what the service holds.
        QDir(QDir::homePath() + QStringLiteral("/Documents/LiveClass File/10001")).removeRecursively();
        ASSERT_TRUE(m_seed.open());
        m_seed.write(seedJson());
        m_seed.flush();
        service = std::make_unique<ServiceProcess>(QMap<QString, QString>{}, 20000,
                                                   QStringList{"--seed", m_seed.fileName()});
        ASSERT_TRUE(service->isRunning()) << service->errorString().toStdString();
        apptest::LogFolder::get();
        CYnHttpMgr& http = CYnHttpMgr::instance();
        http.urls().setLoopbackPort(service->port());
        http.setTest(true);
        CYnAccountFiles::instance().removeOwnFile();
        ynInstallImService(ynMakeImService());
        live = std::make_shared<FakeLive>(j);
        ynInstallLiveService(live);
        ynInstallSdkService(std::make_shared<RecordingSdk>(j));
        ynInstallAdsService(std::make_shared<RecordingAds>(j));
        main = std::make_unique<CYnLiveMain>();
        main->createHandles();
        ASSERT_TRUE(main->initServices());
        ynInstallChatOpeners();
        chatForm = new CYnChatForm(nullptr);
    }
    void TearDown() override
    {
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets()) windows << w;
        for (const QPointer<QWidget>& w : windows)
            if (w && w->isVisible()) w->close();
        if (main) main->logout(false);
        pumpFor(100);
        delete chatForm;
        ynClearChatEnv();
        main.reset();
        ynInstallImService(nullptr);
        ynInstallLiveService(nullptr);
        ynInstallSdkService(nullptr);
        ynInstallAdsService(nullptr);
        service.reset();
    }

    static bool inGroup(int userId, int groupId)
    {
        SharedYnUserContactPtr c = ynIm()->lookupContact(userId);
        bool in = false;
        if (c) ynIm()->withContactFields([&] { in = c->groupIds.count(groupId) != 0; });
        return in;
    }
    static SharedIMTroopPtr troop(int id)
    {
        return std::dynamic_pointer_cast<_IMTroop>(ynIm()->getDialog(true, id));
    }
    static SharedIMTroopMemberPtr memberOf(int troopId, int userId)
    {
        SharedIMTroopPtr t = troop(troopId);
        if (!t || !t->getMemberHead()) return nullptr;
        for (const SharedIMTroopMemberPtr& m : *t->getMemberHead()->members)
            if (m && m->userId == userId) return m;
        return nullptr;
    }

    // The page of a conversation opened as the program opens one.
    CYNChatWindowMergeWidget* openPage(const SharedIYnDialogPtr& dialog)
    {
        auto* chat = dynamic_cast<IYnChatHandle*>(getHandle(eIdChat));
        if (!chat || !dialog) return nullptr;
        chat->openDialog(dialog);
        CYNChatWindowMergeWidget* page = nullptr;
        pumpUntil([&] { return (page = chatForm->body()->findPage(dialog)) != nullptr; }, 10000);
        return page;
    }

    std::unique_ptr<ServiceProcess> service;
    Journal j;
    FakeTray tray{j};
    FakeLoginForm loginForm{j};
    FakeMainForm mainForm{j};
    std::shared_ptr<FakeLive> live;
    std::unique_ptr<CYnLiveMain> main;
    CYnChatForm* chatForm = nullptr;

private:
    QTemporaryFile m_seed;
};

TEST_F(FriendTestTable, EveryWindowAgreesWhoIsAFriend)
{
    // A user of the open live room whom the messaging service does not know.
    auto roomUser = std::make_shared<_YnUserLive>();
    roomUser->id = kStranger;
    roomUser->username = L"eve";
    roomUser->name = L"Eve";
    live->roomUsers[kStranger] = roomUser;

    auto* login = dynamic_cast<CYnLoginHandle*>(getHandle(eIdLogin));
    ASSERT_NE(login, nullptr);
    login->login(L"alice", L"liveclass-demo", false, false);
    // Signed in, with the friend lists, the teachers and both troops' members
    // read.
    ASSERT_TRUE(pumpUntil(
        [&] {
            return main->isLogin() && inGroup(kBob, -1) && inGroup(kCarol, 201) && inGroup(kTina, -2) &&
                   memberOf(kTempChat, kDave) && memberOf(kOpenChat, kDave) && memberOf(kTempChat, kAlice) &&
                   memberOf(kOpenChat, kAlice);
        },
        30000));

    struct Row
    {
        const char* who;
        int userId;
        bool isFriend;
        bool troopMember;
    } rows[] = {
        {"bob, friend list", kBob, true, true},
        {"carol, own friend group", kCarol, true, true},
        {"tina, teacher only", kTina, false, false},
        {"dave, troop member", kDave, false, true},
        {"eve, live-room stranger", kStranger, false, false},
    };

    // The find window: a friend is named on the error page, anybody else
    // gets the card with "add friend". The stranger is looked up before
    // anything else has made a contact of her.
    CYnFindFriendForm::showFindFriend();
    auto* find = dynamic_cast<CYnFindFriendForm*>(getForm(eIdFindFriend));
    ASSERT_NE(find, nullptr);
    for (const Row& r : rows) {
        find->ui()->editInput->setText(QString::number(r.userId));
        QTest::keyClick(find->ui()->editInput, Qt::Key_Return);
        const int expected = r.isFriend ? 3 : 2;
        EXPECT_TRUE(pumpUntil([&] { return find->ui()->stackedWidget->currentIndex() == expected; }, 10000))
            << r.who << ": page " << find->ui()->stackedWidget->currentIndex();
        if (r.isFriend)
            EXPECT_TRUE(find->ui()->labelErrorMsg->text().contains(QObject::tr(" already is good friend!")))
                << r.who;
        else
            EXPECT_FALSE(find->ui()->buttonAddfriend->isHidden()) << r.who;
        QTest::mouseClick(find->ui()->buttonFind, Qt::LeftButton);  // back
        ASSERT_TRUE(pumpUntil([&] { return find->ui()->stackedWidget->currentIndex() == 0; }, 5000)) << r.who;
    }
    find->close();

    // The member menu and the double-click of both troops: "发送消息" with
    // tempChat 0 for everybody, with tempChat 1 for friends only.
    for (int troopId : {kOpenChat, kTempChat}) {
        SharedIMTroopPtr t = troop(troopId);
        ASSERT_TRUE(t);
        ASSERT_EQ(t->tempChat, troopId == kTempChat ? 1 : 0);
        CYNChatWindowMergeWidget* page = openPage(t);
        ASSERT_NE(page, nullptr) << troopId;
        for (const Row& r : rows) {
            if (!r.troopMember) continue;
            SharedIMTroopMemberPtr m = memberOf(troopId, r.userId);
            ASSERT_TRUE(m) << r.who << " in " << troopId;
            const bool offered = t->tempChat == 0 || r.isFriend;
            std::unique_ptr<CYnCustomMenu> menu(page->buildMemberMenu(m));
            ASSERT_TRUE(menu);
            QStringList labels;
            for (QAction* a : menu->actions()) labels << a->text();
            EXPECT_EQ(labels.contains(QStringLiteral("发送消息")), offered)
                << r.who << " in " << troopId << ": " << labels.join(',').toStdString();
            const int opened = j.count("tray.openMessage()");
            page->openMemberChat(m);
            EXPECT_EQ(j.count("tray.openMessage()"), opened + (offered ? 1 : 0))
                << r.who << " in " << troopId;
        }
    }

    // The title of each one's conversation offers "add friend" to
    // non-friends only.
    auto* chat = dynamic_cast<IYnChatHandle*>(getHandle(eIdChat));
    ASSERT_NE(chat, nullptr);
    for (const Row& r : rows) {
        chat->openUserDialog(r.userId);
        CYNChatWindowMergeWidget* page = nullptr;
        ASSERT_TRUE(pumpUntil(
            [&] {
                page = chatForm->body()->findPage(ynIm()->getDialog(false, r.userId));
                return page != nullptr;
            },
            10000))
            << r.who;
        EXPECT_EQ(page->titleBar()->addFriendButton()->isHidden(), r.isFriend) << r.who;
    }
}

}  // namespace

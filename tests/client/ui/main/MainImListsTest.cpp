// The main window's contacts and troops fed by the real messaging manager
// and channel from the stand-in service, when a list does not come: the
// friend groups, a friend list or the troop list refused, answered with
// something that is no list, or not answered in time. The window never shows
// the look of an empty list meanwhile (a header "… 0/0" or "群（0）" and no
// notice), says the list could not be loaded, keeps what it showed, and
// shows the list once the service answers (asked again on a timer, or at
// once with the notice's link).
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>

#include "MainWindowTestUtil.h"
#include "RawHttp.h"
#include "RecordInbox.h"
#include "ServiceProcess.h"
#include "TestEnv.h"
#include "YnCurrentUser.h"
#include "YnDbContactImpl.h"
#include "YnDbMgr.h"
#include "YnDbTroop.h"
#include "YnDbWriteBack.h"
#include "YnFormRegistry.h"
#include "YnImIoRequests.h"
#include "YnImMgr.h"
#include "YnMainContactTreeView.h"
#include "YnMainForm.h"
#include "YnMainFormUi.h"
#include "YnMainHandle.h"
#include "YnMainPainters.h"
#include "YnMainTroopTreeView.h"
#include "YnServices.h"

using namespace mwtest;

namespace {

constexpr int kAlice = 10001;
constexpr int kBob = 10002;  // alice's friend in her default group
// Answered alice's friend request with "Agree" (the service hands the answer
// on at every sign-in), which makes him her friend in the default group
// until the service's own friend list says otherwise.
constexpr int kDave = 10004;

lctest::ServiceProcess& service()
{
    static lctest::ServiceProcess s;
    return s;
}

void post(const QByteArray& path, const QJsonObject& body)
{
    lctest::rawRequest(service().port(), "POST", QString::fromUtf8(path), QJsonDocument(body).toJson());
}

// One way a list can fail at the service, armed for the next `times` times
// alice sends the event.
enum Fault { eRefused, eMalformed, eNoAnswer };

// `match`: only the event with that payload (a friend group's list) fails.
void arm(const char* event, Fault fault, int times, const QJsonObject& match = QJsonObject())
{
    QJsonObject body{{"event", event}, {"user", kAlice}, {"times", times}};
    if (!match.isEmpty()) body["match"] = match;
    switch (fault) {
        case eRefused:
            body["args"] =
                QJsonArray{QJsonObject{{"status", 1}, {"messages", "服务繁忙"}, {"data", QJsonObject()}}};
            break;
        case eMalformed:
            body["args"] = QJsonArray{QJsonValue("not a list")};
            break;
        case eNoAnswer:
            body["silent"] = true;
            break;
    }
    post("/_test/im/ack", body);
}

class MainImLists : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service().isRunning()) << service().errorString().toStdString();
        CYnDbMgr::instance().openShared(home.path().toStdWString() + L"/All Users/db/");
        CYnDbMgr::instance().initGlobalTables();
        CYnImIoRequests::setListTimeoutMs(1500);
        registerHandle(eIdMain, &handle);
        ynInstallImService(std::shared_ptr<IYnImService>(&mgr, [](IYnImService*) {}));
        io = std::make_shared<CYnImIoImpl>();
        mgr.setChannel(io);
        mgr.setMainFormWait(0);
        mgr.setListRetryMs(300);
        mgr.setConnection(L"http://127.0.0.1:" + std::to_wstring(service().port()), L"", L"ua");
    }
    void TearDown() override
    {
        delete form;
        mgr.logout();
        lctest::pumpFor(20);
        ynInstallImService(nullptr);
        unregisterHandle(eIdMain);
        post("/_test/im/ack/clear", QJsonObject());
        CYnImIoRequests::setListTimeoutMs(CYnImIoRequests::kListTimeoutMs);
        CYnDbWriteBackMgr::instance().flush(std::chrono::seconds(20));
        CYnDbMgr::instance().openUserDbAt(0, L"");
    }

    // Alice signs in; her database opens (with `cache` written to it first),
    // the main window comes, and the lists are asked for as a sign-in does.
    void signIn(const std::function<void()>& cache = nullptr)
    {
        lctest::RecordInbox states;
        mgr.login(L"alice", L"liveclass-demo", states.receiver());
        ASSERT_TRUE(states.waitFor(eImLoginState, 1));
        auto login = std::dynamic_pointer_cast<_YnUserLogin>(states.records().front());
        ASSERT_TRUE(login);
        CYnCurrentUser::instance().setLogin(login, true);
        CYnDbMgr::instance().openUserDbAt(kAlice, home.path().toStdWString() + L"/10001/db/");
        if (cache) {
            cache();
            ASSERT_TRUE(CYnDbWriteBackMgr::instance().flush(std::chrono::seconds(20)));
        }
        form = new CYnMainForm;
        form->resize(312, 760);
        ui = form->ui();
        mgr.initUser(kAlice);
        mgr.showContacts();
    }

    QModelIndex groupIndex(int groupId)
    {
        QStandardItem* row = ui->treeviewContact->findGroupItem(groupId);
        return row ? row->index() : QModelIndex();
    }
    bool hasContact(int groupId, int userId)
    {
        QStandardItem* group = ui->treeviewContact->findGroupItem(groupId);
        for (int r = 0; group && r < group->rowCount(); ++r)
            if (mainRecord<SharedIYnDialogPtr>(group->child(r)) &&
                group->child(r)->data(eMainRoleId).toInt() == userId)
                return true;
        return false;
    }
    // How many rows of the group show that user.
    int contactRows(int groupId, int userId)
    {
        QStandardItem* group = ui->treeviewContact->findGroupItem(groupId);
        int n = 0;
        for (int r = 0; group && r < group->rowCount(); ++r)
            n += mainRecord<SharedIYnDialogPtr>(group->child(r)) &&
                 group->child(r)->data(eMainRoleId).toInt() == userId;
        return n;
    }
    bool contactNotice() { return ui->treeviewContact->findFailedRow(-1) != nullptr; }
    // The default group's header counting no contact, with no notice: the
    // look of an empty list.
    bool contactsLookEmpty()
    {
        QStandardItem* group = ui->treeviewContact->findGroupItem(-1);
        return group && contactGroupHeaderText(group->index()).endsWith(QStringLiteral(" 0/0"));
    }
    bool contactsCame() { return hasContact(-1, kBob) && !contactNotice(); }
    QString troopHeader() { return troopGroupHeaderText(ui->treeviewTroop->troopGroupRow()->index()); }
    bool troopsLookEmpty() { return troopHeader() == QStringLiteral("群（0）"); }
    bool troopsCame()
    {
        return ui->treeviewTroop->findTroop(301) && ui->treeviewTroop->findTroop(302) &&
               !ui->treeviewTroop->failedRow();
    }
    QString shown()
    {
        return (shownRows(ui->treeviewContact->proxy()) + shownRows(ui->treeviewTroop->proxy())).join("\n");
    }

    // Pumps until `came`, failing the test whenever `empty` holds on the way.
    void expectWithoutTheEmptyLook(const std::function<bool()>& came, const std::function<bool()>& empty,
                                   int boundMs)
    {
        bool lookedEmpty = false;
        const bool done = lctest::pumpUntil(
            [&] {
                if (empty()) lookedEmpty = true;
                return came();
            },
            boundMs);
        EXPECT_TRUE(done) << shown().toStdString();
        EXPECT_FALSE(lookedEmpty) << "a list that did not come read as an empty one";
    }

    // How often alice has sent `event` (with that payload) so far.
    static int asked(const char* event, const QJsonObject& match = QJsonObject())
    {
        const QByteArray body =
            lctest::rawRequest(service().port(), "GET", QStringLiteral("/_test/im/events?user=10001")).body;
        int n = 0;
        for (const auto& e : QJsonDocument::fromJson(body).array()) {
            const QJsonObject sent = e.toObject();
            if (sent["event"].toString() != QLatin1String(event)) continue;
            bool same = true;
            for (auto it = match.begin(); it != match.end(); ++it)
                same = same && sent["args"].toObject().value(it.key()) == it.value();
            n += same;
        }
        return n;
    }
    static int groupListsAsked() { return asked("getFriendGroups"); }

    QPushButton* link(CYnControlTreeView* tree, QSortFilterProxyModel* proxy, QStandardItem* row)
    {
        if (!row) return nullptr;
        tree->viewport()->repaint();
        return qobject_cast<QPushButton*>(tree->indexWidget(proxy->mapFromSource(row->index())));
    }

    lctest::TempHome home;
    CYnMainHandle handle;
    CYnImMgr mgr;
    std::shared_ptr<CYnImIoImpl> io;
    CYnMainForm* form = nullptr;
    CYnMainFormUi* ui = nullptr;
};

struct Case
{
    const char* name;
    const char* event;
    Fault fault;
    int failures;  // the tries that fail before the service answers
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class MainImListFaults : public MainImLists, public ::testing::WithParamInterface<Case>
{
};

}  // namespace

// Nothing cached: the list that fails says so where its group would read
// empty, keeps saying so while the tries on the timer fail, and shows once
// the service answers.
TEST_P(MainImListFaults, NeverTheEmptyLookAndTheListOnceItComes)
{
    const Case& c = GetParam();
    const bool troops = std::string(c.event) == "getGroup";
    // The friend list of the default group (sent as group 0) is the one that
    // fails; the troop list asked at a sign-in is asked once more at once.
    const QJsonObject match =
        std::string(c.event) == "getFriends" ? QJsonObject{{"groupId", 0}} : QJsonObject();
    const int failingRequests = troops ? c.failures + 1 : c.failures;
    const int askedBefore = asked(c.event, match);
    arm(c.event, c.fault, failingRequests, match);
    signIn();
    if (HasFatalFailure()) return;

    const auto notice = [&] { return troops ? ui->treeviewTroop->failedRow() != nullptr : contactNotice(); };
    const auto came = [&] { return troops ? troopsCame() : contactsCame(); };
    const auto looksEmpty = [&] { return troops ? troopsLookEmpty() : contactsLookEmpty(); };
    ASSERT_TRUE(lctest::pumpUntil(notice, 20000)) << shown().toStdString();
    if (troops) {
        EXPECT_EQ(ui->treeviewTroop->failedRow()->text(), QStringLiteral("列表加载失败"));
        EXPECT_EQ(troopHeader(), QStringLiteral("群")) << "no count while none is known";
        EXPECT_TRUE(mgr.isListFailed(CYnImMgr::kTroopListKey));
    }
    EXPECT_FALSE(looksEmpty()) << shown().toStdString();

    // Until the list comes the notice stays (a failed try never clears it)
    // and nothing reads as an empty list.
    bool lookedEmpty = false, noticeWent = false;
    const bool done = lctest::pumpUntil(
        [&] {
            lookedEmpty = lookedEmpty || looksEmpty();
            if (came()) return true;
            // The friend groups' notice goes with their list; the default
            // group's own list comes after it.
            if (std::string(c.event) != "getFriendGroups") noticeWent = noticeWent || !notice();
            return false;
        },
        30000);
    EXPECT_TRUE(done) << shown().toStdString();
    EXPECT_FALSE(lookedEmpty) << "a list that did not come read as an empty one";
    EXPECT_FALSE(noticeWent) << "the notice went before the list came";
    EXPECT_EQ(asked(c.event, match) - askedBefore, failingRequests + 1)
        << "asked again until it came, then no more";

    if (troops) {
        EXPECT_EQ(troopHeader(), QStringLiteral("群（2）"));
        // The friend lists came as ever.
        EXPECT_TRUE(lctest::pumpUntil([this] { return contactsCame(); }, 10000)) << shown().toStdString();
    } else {
        EXPECT_EQ(contactGroupHeaderText(groupIndex(-1)).section(' ', 1), QStringLiteral("0/1"));
        EXPECT_TRUE(lctest::pumpUntil([this] { return troopsCame(); }, 10000)) << shown().toStdString();
    }
    EXPECT_FALSE(shown().contains(QStringLiteral("列表加载失败"))) << shown().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Faults, MainImListFaults,
                         ::testing::Values(Case{"groupsRefused", "getFriendGroups", eRefused, 1},
                                           Case{"groupsMalformed", "getFriendGroups", eMalformed, 1},
                                           Case{"groupsNoAnswer", "getFriendGroups", eNoAnswer, 1},
                                           Case{"groupsRefusedTwice", "getFriendGroups", eRefused, 2},
                                           Case{"friendsRefused", "getFriends", eRefused, 1},
                                           Case{"friendsMalformed", "getFriends", eMalformed, 1},
                                           Case{"friendsNoAnswer", "getFriends", eNoAnswer, 1},
                                           Case{"friendsRefusedTwice", "getFriends", eRefused, 2},
                                           Case{"friendsNoAnswerTwice", "getFriends", eNoAnswer, 2},
                                           Case{"troopsRefused", "getGroup", eRefused, 1},
                                           Case{"troopsMalformed", "getGroup", eMalformed, 1},
                                           Case{"troopsNoAnswer", "getGroup", eNoAnswer, 1},
                                           Case{"troopsRefusedTwice", "getGroup", eRefused, 2},
                                           Case{"troopsNoAnswerTwice", "getGroup", eNoAnswer, 2}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// What this computer knew stays shown with the notice; the notice's link
// asks at once (used, it waits for the answer; a second failure lets it ask
// again), and the answer replaces the notice.
TEST_F(MainImLists, TheCachedListsStayAndTheLinkAsksAgain)
{
    mgr.setListRetryMs(600000);  // only the link asks
    arm("getFriendGroups", eRefused, 2);
    // The sign-in's troop list request and its one retry go unanswered; the
    // link's request is answered.
    arm("getGroup", eNoAnswer, 2);
    signIn([] {
        // Last run's lists: bob in the default group, one troop.
        CYnDbContactImpl().setItems(-1, {contact(kBob, L"bob")});
        auto head = std::make_shared<_IMTroopHead>();
        head->version = L"1";
        auto troop = std::make_shared<_IMTroop>();
        troop->id = 301;
        troop->name = L"周末英语班";
        troop->createTime = 1;
        head->troops.push_back(troop);
        CYnDbTroop::instance().setTroops(head);
    });
    if (HasFatalFailure()) return;
    ASSERT_TRUE(lctest::pumpUntil(
        [this] { return ui->treeviewContact->findFailedRow(-1) && ui->treeviewTroop->failedRow(); }, 20000))
        << shown().toStdString();
    EXPECT_TRUE(hasContact(-1, kBob)) << "the cached friend stays";
    // Dave's answer to alice's request comes on its own; the header then
    // counts the two friends shown, each once, and never the notice.
    ASSERT_TRUE(lctest::pumpUntil([this] { return hasContact(-1, kDave); }, 20000)) << shown().toStdString();
    EXPECT_EQ(contactRows(-1, kBob), 1) << shown().toStdString();
    EXPECT_EQ(contactRows(-1, kDave), 1) << shown().toStdString();
    EXPECT_EQ(contactGroupHeaderText(groupIndex(-1)).section(' ', 1), QStringLiteral("0/2"))
        << "counted without the notice";
    EXPECT_TRUE(ui->treeviewTroop->findTroop(301)) << "the cached troop stays";
    EXPECT_EQ(troopHeader(), QStringLiteral("群（1）"));

    // The window with both notices, for a look.
    form->show();
    const QString shots = QString::fromLocal8Bit(qgetenv("LC_BINARY_DIR")) + "/test-artifacts";
    QDir().mkpath(shots);
    ui->stackedList->setCurrentIndex(1);
    lctest::pumpFor(100);
    form->grab().save(shots + "/main-contacts-failed.png");
    ui->stackedList->setCurrentIndex(3);
    lctest::pumpFor(100);
    form->grab().save(shots + "/main-troops-failed.png");
    ui->stackedList->setCurrentIndex(1);

    // The contacts' link: it fails once more, then the list comes.
    QPushButton* contacts = nullptr;
    ASSERT_TRUE(lctest::pumpUntil(
        [&] {
            contacts = link(ui->treeviewContact, ui->treeviewContact->proxy(),
                            ui->treeviewContact->findFailedRow(-1));
            return contacts != nullptr;
        },
        5000));
    EXPECT_EQ(contacts->text(), QStringLiteral("重新加载"));
    QPointer<QPushButton> first = contacts;
    const int asked = groupListsAsked();
    contacts->click();
    EXPECT_FALSE(contacts->isEnabled()) << "one request at a time";
    ASSERT_TRUE(lctest::pumpUntil([&] { return first && first->isEnabled(); }, 15000));
    EXPECT_EQ(groupListsAsked(), asked + 1);
    EXPECT_TRUE(hasContact(-1, kBob));
    first->click();
    expectWithoutTheEmptyLook([this] { return contactsCame(); }, [this] { return contactsLookEmpty(); },
                              15000);
    EXPECT_FALSE(first) << "the notice went with its link";

    // The troops' link.
    ui->stackedList->setCurrentIndex(3);
    QPushButton* troops = nullptr;
    ASSERT_TRUE(lctest::pumpUntil(
        [&] {
            troops = link(ui->treeviewTroop, ui->treeviewTroop->proxy(), ui->treeviewTroop->failedRow());
            return troops != nullptr;
        },
        5000));
    troops->click();
    EXPECT_FALSE(troops->isEnabled());
    expectWithoutTheEmptyLook([this] { return troopsCame(); }, [this] { return troopsLookEmpty(); }, 15000);
}

// The tries end with the user: after a sign-out nothing is asked again.
TEST_F(MainImLists, ASignOutEndsTheTries)
{
    arm("getFriendGroups", eRefused, 100);
    const int before = groupListsAsked();
    signIn();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(lctest::pumpUntil([&] { return groupListsAsked() >= before + 3; }, 20000))
        << "asked again on the timer";
    mgr.logout();
    lctest::pumpFor(300);
    const int asked = groupListsAsked();
    lctest::pumpFor(3000);
    EXPECT_EQ(groupListsAsked(), asked);
}

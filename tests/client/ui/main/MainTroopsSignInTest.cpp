// The main window's troop tab after a sign-in through the login window, with
// the live main object, the messaging manager and channel against the
// stand-in service: the tab lists the account's troops whether the troop
// list and its members came before the main window was made or after it, for
// a verified account and for an unverified one (whose verification prompt
// holds the main window back until 以后再说), and still lists them after the
// tray's 离线 and 我在线上.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QScreen>
#include <QWindow>
#include <set>

#include "MainTestUtil.h"
#include "RawHttp.h"
#include "ServiceProcess.h"
#include "YnAvatarPaint.h"
#include "YnCfg.h"
#include "YnDbMgr.h"
#include "YnDbWriteBack.h"
#include "YnFormRegistry.h"
#include "YnHttpMgr.h"
#include "YnImMgr.h"
#include "YnLiveMain.h"
#include "YnLoginControls.h"
#include "YnLoginForm.h"
#include "YnLoginFormUi.h"
#include "YnMainForm.h"
#include "YnMainFormUi.h"
#include "YnMainOpeners.h"
#include "YnMainPainters.h"
#include "YnMainTroopTreeView.h"
#include "YnServices.h"
#include "YnStartServices.h"
#include "YnSystemTray.h"
#include "YnSystemTrayHandle.h"
#include "YnTrayOpeners.h"
#include "YnVerifyForm.h"

using namespace maintest;

namespace {

struct Row
{
    const char* name;
    const char* account;
    const char* password;
    int userId;
    bool verified;
    bool answersFirst;  // the troop list and its members come before the main window
    std::set<int> troops;
};

void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}

// The verification prompt on the screen (closed ones may not have gone yet).
CYnVerifyForm* shownPrompt()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* prompt = qobject_cast<CYnVerifyForm*>(w))
            if (prompt->isVisible()) return prompt;
    return nullptr;
}

CYnMainForm* mainWindow()
{
    return dynamic_cast<CYnMainForm*>(getForm(eIdMain));
}

// The troop ids the tab lists, and its header.
std::set<int> listedTroops(CYnMainForm* main)
{
    std::set<int> ids;
    QStandardItem* group = main->ui()->treeviewTroop->troopGroupRow();
    for (int r = 0; r < group->rowCount(); ++r)
        if (mainRecord<SharedIMTroopPtr>(group->child(r)))
            ids.insert(group->child(r)->data(eMainRoleId).toInt());
    return ids;
}
QString troopHeader(CYnMainForm* main)
{
    return troopGroupHeaderText(main->ui()->treeviewTroop->troopGroupRow()->index());
}

// How many pixels of the first troop row's picture show colour on the
// screen: read from what the window last painted (its backing store, not a
// fresh paint), as a user sees it while the pointer stays away. -1 while
// there is no such row.
int colouredTroopPixels(CYnMainForm* main)
{
    CYnMainTroopTreeView* view = main->ui()->treeviewTroop;
    QStandardItem* group = view->troopGroupRow();
    if (!group || group->rowCount() == 0 || !main->windowHandle()) return -1;
    const QRect row = view->visualRect(view->proxy()->mapFromSource(group->child(0)->index()));
    if (!row.isValid()) return -1;
    const QPoint at = view->viewport()->mapTo(main, QPoint(16, row.top() + (row.height() - 32) / 2));
    const QImage shown =
        main->windowHandle()->screen()->grabWindow(main->winId(), at.x(), at.y(), 32, 32).toImage();
    int coloured = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            if (c.hsvSaturation() > 80 && c.value() > 60) ++coloured;
        }
    return coloured;
}

std::string describe(CYnMainForm* main)
{
    if (!main) return "no main window";
    std::string out = troopHeader(main).toStdString() + ":";
    for (int id : listedTroops(main)) out += " " + std::to_string(id);
    if (main->ui()->treeviewTroop->failedRow()) out += " (failed row)";
    return out;
}

class MainTroopsSignIn : public ::testing::TestWithParam<Row>
{
protected:
    static void SetUpTestSuite()
    {
        s_service = new lctest::ServiceProcess;
        if (!s_service->isRunning()) return;
        CYnHttpMgr::instance().urls().setLoopbackPort(s_service->port());
        CYnHttpMgr::instance().setTest(true);
        ynInstallStartServices();
        s_liveMain = new CYnLiveMain;
        s_liveMain->setExitPollMs(20);
        // As the program does: the lists grey their pictures while signed out.
        setClientOnlineProvider([] { return s_liveMain && s_liveMain->isLogin(); });
        YnLoginOpeners openers;
        openers.findUser = [](const std::wstring&) { return std::shared_ptr<_YnUserConfig>(); };
        openers.loadImage = [](const std::wstring&) { return std::shared_ptr<_YnImg>(); };
        // The main window is made as the program makes it; a row may first
        // let the answers in, as a busy machine does.
        openers.createMainForm = [] {
            if (s_beforeMainWindow) s_beforeMainWindow();
            CYnMainForm::createMainForm();
        };
        ynSetLoginOpeners(openers);
        YnTrayOpeners tray;
        tray.showVerifyForm = [] { CYnVerifyForm::showVerifyForm(); };
        tray.closeVerifyForm = [] { CYnVerifyForm::closeOpenForms(); };
        ynSetTrayOpeners(tray);
        CYnDbMgr::instance().initGlobalTables();
        s_loginForm = new CYnLoginForm;
        s_handles = s_liveMain->createHandles() && s_liveMain->initServices();
    }
    static void TearDownTestSuite()
    {
        if (s_liveMain) {
            s_liveMain->logout(false);
            // The messaging manager lives as long as the process; its
            // socket.io client goes while the event loop still runs.
            ynIm()->close();
            lctest::pumpFor(300);
        }
        ynUninstallStartServices();
        setClientOnlineProvider(nullptr);
        delete mainWindow();
        delete s_loginForm;
        delete dynamic_cast<CYnSystemTray*>(getForm(eIdTray));
        delete s_liveMain;
        ynClearLoginOpeners();
        ynClearTrayOpeners();
        Accounts::flush();
        delete s_service;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_service->isRunning()) << s_service->errorString().toStdString();
        ASSERT_TRUE(s_handles);
        im = std::dynamic_pointer_cast<CYnImMgr>(ynIm());
        ASSERT_TRUE(im);
        // What the account's earlier rows stored: each row starts from the
        // service alone.
        const Row& row = GetParam();
        Accounts::flush();
        CYnDbMgr::instance().openUserDbAt(0, L"");
        QDir(QString::fromStdWString(CYnCfg::instance().getDataRoot()) + QString::number(row.userId))
            .removeRecursively();
        im->setObserver([this](const SharedYnBasePtr& record) { observe(record); });
    }
    void TearDown() override
    {
        s_beforeMainWindow = nullptr;
        if (im) im->setObserver(nullptr);
        hook("/_test/im/ack/clear", QJsonObject());
        s_liveMain->logout(false);
        // The next row makes its own main window.
        delete mainWindow();
        lctest::pumpFor(50);
    }

    static void hook(const char* path, const QJsonObject& body)
    {
        lctest::rawRequest(s_service->port(), "POST", QString::fromUtf8(path), QJsonDocument(body).toJson());
    }

    // Troop answers the manager has been handed (on the UI thread, just
    // before it handles them).
    void observe(const SharedYnBasePtr& record)
    {
        if (auto list = std::dynamic_pointer_cast<_IMIOTroop>(record)) {
            if (list->value == 0 && list->head)
                for (const SharedIMTroopPtr& t : list->head->troops) listed.insert(t->id);
        } else if (auto members = std::dynamic_pointer_cast<_IMIOTroopMember>(record)) {
            if (members->head && members->head->members && !members->head->members->empty())
                withMembers.insert(members->troopId);
        }
    }
    bool answersIn(const Row& row) const
    {
        for (int id : row.troops)
            if (!listed.count(id) || !withMembers.count(id)) return false;
        return true;
    }
    bool tabShows(const Row& row) const
    {
        CYnMainForm* main = mainWindow();
        return main && listedTroops(main) == row.troops && !main->ui()->treeviewTroop->failedRow() &&
               troopHeader(main) == QStringLiteral("群（%1）").arg(row.troops.size());
    }

    static lctest::ServiceProcess* s_service;
    static CYnLiveMain* s_liveMain;
    static CYnLoginForm* s_loginForm;
    static bool s_handles;
    static std::function<void()> s_beforeMainWindow;

    std::shared_ptr<CYnImMgr> im;
    std::set<int> listed;
    std::set<int> withMembers;
};

lctest::ServiceProcess* MainTroopsSignIn::s_service = nullptr;
CYnLiveMain* MainTroopsSignIn::s_liveMain = nullptr;
CYnLoginForm* MainTroopsSignIn::s_loginForm = nullptr;
bool MainTroopsSignIn::s_handles = false;
std::function<void()> MainTroopsSignIn::s_beforeMainWindow;

}  // namespace

TEST_P(MainTroopsSignIn, TheTroopTabListsTheAccountsTroopsWhateverCameFirst)
{
    const Row& row = GetParam();
    if (row.answersFirst) {
        s_beforeMainWindow = [this, &row] {
            EXPECT_TRUE(lctest::pumpUntil([&] { return answersIn(row); }, 30000))
                << "the troop answers never came";
        };
    } else {
        // The troop list waits at the service until the main window is there
        // (its members are asked for once it has come).
        hook("/_test/im/ack", QJsonObject{{"event", "getGroup"}, {"user", row.userId}, {"held", true}});
    }

    CYnLoginFormUi* ui = s_loginForm->ui();
    s_loginForm->doAction(0);
    s_loginForm->showForm();
    ui->comboboxName->setEditText(row.account);
    ui->editPass->setText(row.password);
    ui->buttonLogin->click();

    if (!row.verified) {
        CYnVerifyForm* prompt = nullptr;
        ASSERT_TRUE(lctest::pumpUntil([&] { return (prompt = shownPrompt()) != nullptr; }, 30000))
            << lastBalloonText().toStdString();
        EXPECT_FALSE(mainWindow()) << "the prompt comes first";
        if (row.answersFirst) {
            ASSERT_TRUE(lctest::pumpUntil([&] { return answersIn(row); }, 30000)) << "no troop answers";
        }
        prompt->laterButton()->click();
    }
    ASSERT_TRUE(lctest::pumpUntil([&] { return mainWindow() && s_liveMain->isLogin(); }, 30000))
        << lastBalloonText().toStdString();
    if (row.answersFirst) {
        EXPECT_TRUE(answersIn(row)) << "the answers came before the main window";
    } else {
        EXPECT_TRUE(listed.empty()) << "the troop list came before the main window";
        hook("/_test/im/ack/release", QJsonObject{{"event", "getGroup"}, {"user", row.userId}});
    }
    EXPECT_TRUE(lctest::pumpUntil([&] { return tabShows(row); }, 15000)) << describe(mainWindow());
    EXPECT_TRUE(lctest::pumpUntil([&] { return answersIn(row); }, 15000));

    // The tab on the screen: its rows in colour while signed in.
    CYnMainForm* main = mainWindow();
    main->showForm();
    main->ui()->buttonTroop->click();
    EXPECT_TRUE(lctest::pumpUntil([&] { return colouredTroopPixels(main) > 20; }, 15000))
        << "coloured pixels: " << colouredTroopPixels(main);

    // 离线, then 我在线上: the tab keeps listing them, each once, greyed while
    // offline and in colour again once signed in, with no pointer passing
    // over them.
    auto* tray = dynamic_cast<CYnSystemTrayHandle*>(getHandle(eIdTray));
    ASSERT_TRUE(tray);
    tray->doAction(1);
    EXPECT_FALSE(s_liveMain->isLogin());
    EXPECT_TRUE(tabShows(row)) << describe(mainWindow());
    EXPECT_TRUE(lctest::pumpUntil([&] { return colouredTroopPixels(main) == 0; }, 15000))
        << "offline, coloured pixels: " << colouredTroopPixels(main);
    tray->doAction(0);
    ASSERT_TRUE(lctest::pumpUntil([&] { return s_liveMain->isLogin(); }, 30000));
    EXPECT_TRUE(tabShows(row)) << describe(mainWindow());
    EXPECT_TRUE(lctest::pumpUntil([&] { return colouredTroopPixels(main) > 20; }, 15000))
        << "signed in again, coloured pixels: " << colouredTroopPixels(main);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, MainTroopsSignIn,
    ::testing::Values(
        Row{"verifiedAnswersFirst", "carol", "carol-student", 10003, true, true, {301, 302}},
        Row{"verifiedMainWindowFirst", "carol", "carol-student", 10003, true, false, {301, 302}},
        Row{"unverifiedAnswersFirst", "dave", "dave-unverified", 10004, false, true, {301}},
        Row{"unverifiedMainWindowFirst", "dave", "dave-unverified", 10004, false, false, {301}}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

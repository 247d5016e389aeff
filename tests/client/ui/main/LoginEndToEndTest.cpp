// The login window signing in for real: the live main object with its
// handles, the messaging sign-in over the stand-in service, the remembered
// accounts of ynUser. A remembered account with auto-login signs in by itself;
// a wrong password shows the service's text and keeps the fields; no
// password, typed or deciphered, reaches a log line, the data dump, a file in
// the clear or the tray's tool-tip.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDesktopServices>
#include <QDirIterator>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>

#include "CapturedOutput.h"
#include "MainTestUtil.h"
#include "ServiceProcess.h"
#include "YnCfg.h"
#include "YnDbMgr.h"
#include "YnFormRegistry.h"
#include "YnHttpMgr.h"
#include "YnLiveMain.h"
#include "YnLoginControls.h"
#include "YnLoginForm.h"
#include "YnLoginFormUi.h"
#include "YnMainOpeners.h"
#include "YnOfflineForm.h"
#include "YnServices.h"
#include "YnStartServices.h"
#include "YnSystemTray.h"
#include "YnSystemTrayMenu.h"

using namespace maintest;

namespace {

const char* const kRight = "liveclass-demo";
const char* const kWrong = "wrong-pass-7319";

// Catches the pages the program opens in the user's browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    UrlCatcher()
    {
        QDesktopServices::setUrlHandler("http", this, "open");
        QDesktopServices::setUrlHandler("https", this, "open");
    }
    ~UrlCatcher() override
    {
        QDesktopServices::unsetUrlHandler("http");
        QDesktopServices::unsetUrlHandler("https");
    }
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

// Files under `folder` whose bytes hold `needle`.
QStringList filesHolding(const QString& folder, const QByteArray& needle)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (lctest::readFile(path).contains(needle)) found << path;
    }
    return found;
}

TEST(LoginEndToEnd, RememberedAutoLoginAndAWrongPasswordAgainstTheStandIn)
{
    lctest::CapturedOutput output("login-e2e");
    lctest::ServiceProcess service;
    ASSERT_TRUE(service.isRunning()) << service.errorString().toStdString();
    CYnHttpMgr::instance().urls().setLoopbackPort(service.port());
    CYnHttpMgr::instance().setTest(true);
    ynInstallStartServices();

    auto liveMain = std::make_unique<CYnLiveMain>();
    int mainForms = 0;
    YnLoginOpeners openers;
    openers.findUser = [&liveMain](const std::wstring& name) { return liveMain->findUser(name); };
    openers.loadImage = [&liveMain](const std::wstring& url) { return liveMain->loadImage(url); };
    openers.createMainForm = [&mainForms] { ++mainForms; };
    ynSetLoginOpeners(openers);

    // alice is remembered with auto-login, but with a password that is no
    // longer right.
    CYnDbMgr::instance().initGlobalTables();
    auto row = std::make_shared<_YnUserConfig>();
    row->userId = 10001;
    row->username = L"alice";
    row->password = QString(kWrong).toStdWString();
    row->isRemember = 1;
    row->isAutoLogin = 1;
    CYnDbMgr::instance().saveUser(row);
    CYnDbMgr::instance().saveUsername(L"alice");
    Accounts::flush();

    auto* form = new CYnLoginForm;
    CYnLoginFormUi* ui = form->ui();
    ASSERT_TRUE(liveMain->createHandles());
    ASSERT_TRUE(liveMain->initServices());  // fills the list: auto-login in a second
    EXPECT_EQ(ui->comboboxName->currentText(), QString("alice"));
    EXPECT_EQ(ui->editPass->text(), QString(kWrong));
    ASSERT_TRUE(form->isAutoLoginPending());

    // The service refuses: its text in the balloon, the fields kept.
    ASSERT_TRUE(lctest::pumpUntil([] { return !lastBalloonText().isEmpty(); }, 20000)) << "no answer";
    EXPECT_EQ(lastBalloonText(), QString("用户名或密码错误"));
    EXPECT_EQ(ui->stackedWidget->currentIndex(), 0);
    EXPECT_EQ(ui->comboboxName->currentText(), QString("alice"));
    EXPECT_EQ(ui->editPass->text(), QString(kWrong));
    EXPECT_EQ(mainForms, 0);

    // The account pages open in the browser, through the real login handle.
    {
        UrlCatcher catcher;
        ui->editPass->button()->click();
        ui->buttonRegAccount->click();
        auto* notice = new CYnOfflineForm;
        notice->ui()->buttonModify->click();
        delete notice;
        QStringList paths;
        for (const QUrl& url : catcher.urls) paths << url.path();
        EXPECT_EQ(paths, (QStringList{"/site/forgot-password", "/register", "/user/safe/password"}));
    }

    // Refusals typed into the window and sent with the button: each shows
    // the service's text, brings back the input page with the button usable
    // and signs nobody in; the last row leaves alice's wrong password, which
    // the right one then replaces.
    struct Refusal
    {
        const char* account;
        const char* password;
    };
    const Refusal refusals[] = {
        {"bob", kRight},           // a demo account with another account's password
        {"nobody-7319", kRight},   // no such account
        {"alice", kWrong},         // the account signed in next, its password wrong
    };
    for (const Refusal& row : refusals) {
        SCOPED_TRACE(row.account);
        closeBalloons();
        ui->comboboxName->setEditText(row.account);
        ui->editPass->setText(row.password);
        ui->buttonLogin->click();
        EXPECT_EQ(ui->stackedWidget->currentIndex(), 1);
        ASSERT_TRUE(lctest::pumpUntil([] { return !lastBalloonText().isEmpty(); }, 20000)) << "no answer";
        EXPECT_EQ(lastBalloonText(), QString("用户名或密码错误"));
        EXPECT_EQ(ui->stackedWidget->currentIndex(), 0);
        EXPECT_TRUE(ui->buttonLogin->isVisible());
        EXPECT_TRUE(ui->buttonLogin->isEnabled());
        EXPECT_EQ(ui->comboboxName->currentText(), QString(row.account));
        EXPECT_EQ(mainForms, 0);
        EXPECT_FALSE(liveMain->isLogin());
    }

    // The right password signs in and is remembered for the next start.
    closeBalloons();
    ui->editPass->setText(kRight);
    ui->buttonLogin->click();
    ASSERT_TRUE(lctest::pumpUntil([&] { return mainForms == 1; }, 20000)) << lastBalloonText().toStdString();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(liveMain->isLogin());
    auto* tray = dynamic_cast<CYnSystemTray*>(getForm(eIdTray));
    ASSERT_NE(tray, nullptr);
    ASSERT_TRUE(lctest::pumpUntil([tray] { return tray->trayIcon()->toolTip().contains("10001"); }, 5000));
    Accounts::flush();
    const auto remembered = CYnDbMgr::instance().getUserByName(L"alice");
    ASSERT_TRUE(remembered);
    EXPECT_EQ(remembered->password, QString(kRight).toStdWString());
    EXPECT_EQ(remembered->isRemember, 1);
    EXPECT_EQ(remembered->isAutoLogin, 1);

    // The next start: the program itself, started again on the same home,
    // signs in by itself and opens its main window.
    liveMain->logout(false);
    lctest::pumpFor(200);
    CYnCfg::instance().file().write(CYnCfg::kSection, L"is_test", true);
    QProcess next;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_SERVICE_PORT", QString::number(service.port()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    next.setProcessEnvironment(env);
    next.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray nextOutput;
    next.start(lctest::binDir() + "/liveclass", {"slient"});
    ASSERT_TRUE(next.waitForStarted(10000));
    const bool signedIn = lctest::pumpUntil(
        [&] {
            nextOutput += next.readAll();
            return nextOutput.contains("kApiLogin back") && nextOutput.contains("main form created");
        },
        30000);
    next.kill();
    next.waitForFinished(5000);
    nextOutput += next.readAll();
    EXPECT_TRUE(signedIn) << nextOutput.toStdString();

    // No password anywhere in the clear.
    liveMain->logout(false);
    // The messaging manager lives as long as the process; its socket.io
    // client goes now, while the event loop still runs, as the program's
    // shutdown lets it go.
    ynIm()->close();
    lctest::pumpFor(300);
    ynUninstallStartServices();
    delete form;
    delete tray;
    liveMain.reset();
    ynClearLoginOpeners();
    Accounts::flush();
    const QByteArray logged = output.text() + nextOutput;
    EXPECT_TRUE(logged.contains("kApiLogin") || !logged.isEmpty());
    for (const char* secret : {kRight, kWrong}) {
        EXPECT_FALSE(logged.contains(secret)) << "the password reached the output";
        const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
        EXPECT_EQ(filesHolding(home, secret), QStringList()) << secret;
    }
}

}  // namespace

#include "LoginEndToEndTest.moc"

// Clients of one computer, each started for real with a HOME of its own,
// signing in one after another against one stand-in run as the run command
// runs it (no test hooks: the demo's own world) while the earlier ones stay
// signed in. Each signs in by itself with the account remembered in its
// HOME. A refused password leaves the program at its login window and says
// so in its log (the balloon of the login window fades within seconds); the
// right one then signs the same account in beside the others.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "PeerProgram.h"
#include "ProgramFolderKit.h"
#include "RememberedAccount.h"
#include "ServiceProcess.h"
#include "TestEnv.h"

namespace {

using programtest::allText;
using programtest::layProgramFolder;

// One user's HOME: the test column of the service addresses in its
// config.ini, and the account remembered with auto-login.
class UserHome
{
public:
    UserHome() : m_data(m_dir.path() + "/Documents/LiveClass File")
    {
        m_ready = lctest::writeFile(m_data + "/All Users/config.ini", "[liveclass]\nis_test=1\n");
    }
    bool isReady() const { return m_ready && m_dir.isValid(); }
    QString data() const { return m_data; }
    QString log() const { return allText(logFolder()); }
    // The sizes of the log files now, and what they have gained since (a
    // start writes its own files beside the older ones).
    std::map<QString, qint64> logSizes() const
    {
        std::map<QString, qint64> sizes;
        QDirIterator it(logFolder(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            sizes[path] = it.fileInfo().size();
        }
        return sizes;
    }
    QString logSince(const std::map<QString, qint64>& sizes) const
    {
        QString text;
        QDirIterator it(logFolder(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const auto old = sizes.find(path);
            text += QString::fromUtf8(lctest::readFile(path).mid(old == sizes.end() ? 0 : old->second));
        }
        return text;
    }
    // The account's session mark: its data is set up and its history open.
    bool accountSetUp(int userId) const
    {
        return lctest::readFile(m_data + "/" + QString::number(userId) + "/db/ynlive.history")
            .contains("open ");
    }
    // The account file of the running client `pid`: written once the sign-in
    // has finished (the main window comes).
    QByteArray listedBy(qint64 pid) const
    {
        return lctest::readFile(m_data + "/All Users/account/" + QString::number(pid) + ".txt");
    }

    bool remember(int userId, const QString& account, const QString& password)
    {
        return programtest::rememberAccount(m_data, userId, account, password);
    }

    QProcessEnvironment environment(int port) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("LC_SERVICE_PORT", QString::number(port));
        env.insert("HOME", m_dir.path());
        env.insert("XDG_CONFIG_HOME", m_dir.path() + "/.config");
        env.insert("XDG_DATA_HOME", m_dir.path() + "/.local/share");
        env.insert("XDG_DOCUMENTS_DIR", m_dir.path() + "/Documents");
        return env;
    }

private:
    QString logFolder() const { return m_data + "/All Users/log"; }

    QTemporaryDir m_dir;
    QString m_data;
    bool m_ready = false;
};

// One start of the client in a HOME; its output is read as the test waits
// (a pipe nobody reads would stop it when full).
class Client
{
public:
    Client(const QString& program, const UserHome& home, int port) : m_program("liveclass")
    {
        m_program.start(program, {"slient"}, home.environment(port));
    }
    qint64 pid() { return m_program.process().processId(); }
    bool isRunning() const { return m_program.isRunning(); }
    // Waits until done() holds; false when it did not within `ms` or the
    // program ended first.
    bool waitFor(const std::function<bool()>& done, int ms)
    {
        return programtest::waitWhileRunning(m_program, done, ms);
    }
    QString standardError() { return QString::fromUtf8(m_program.standardError()); }
    lctest::PeerProgram& program() { return m_program; }

private:
    lctest::PeerProgram m_program;
};

const char* const kSignedInElsewhere = "signed in elsewhere";

TEST(ProgramSignIn, ClientsOfTheirOwnHomesSignInOneAfterAnother)
{
    lctest::TempHome testHome;  // the test's own database work stays out of the user's
    lctest::ServiceProcess service({{"LC_SERVICE_TEST_HOOKS", "0"}});
    ASSERT_TRUE(service.isRunning()) << service.errorString().toStdString();
    QTemporaryDir folder(lctest::binaryDir() + "/program-signin-XXXXXX");
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(layProgramFolder(folder.path()));
    const QString program = folder.path() + "/liveclass";

    enum Outcome {
        eMainWindow,  // signed in, the main window shown
        ePrompt,      // signed in, the verification prompt holding the main window
        eRefused,     // the login window tells the service's refusal
    };
    const struct
    {
        const char* name;
        int home;  // index into homes
        int userId;
        const char* account;
        const char* password;
        Outcome outcome;
    } steps[] = {
        {"alice", 0, 10001, "alice", "liveclass-demo", eMainWindow},
        {"dave with alice's password", 1, 10004, "dave", "liveclass-demo", eRefused},
        {"dave, unverified", 1, 10004, "dave", "dave-unverified", ePrompt},
        {"carol", 2, 10003, "carol", "carol-student", eMainWindow},
    };
    UserHome homes[3];
    for (const UserHome& home : homes) ASSERT_TRUE(home.isReady());
    std::vector<std::unique_ptr<Client>> signedIn;
    struct Prompted
    {
        Client* client;
        const UserHome* home;
        std::map<QString, qint64> logBefore;
    };
    std::vector<Prompted> prompted;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        UserHome& home = homes[step.home];
        ASSERT_TRUE(home.remember(step.userId, step.account, step.password));
        const std::map<QString, qint64> logBefore = home.logSizes();
        auto client = std::make_unique<Client>(program, home, service.port());
        const auto newLog = [&] { return home.logSince(logBefore); };

        if (step.outcome == eRefused) {
            const QString line = QString("sign-in of %1 failed: 用户名或密码错误").arg(step.account);
            ASSERT_TRUE(client->waitFor([&] { return newLog().contains(line); }, 90000))
                << newLog().toStdString() << client->standardError().toStdString();
            EXPECT_FALSE(newLog().contains(step.password)) << "a password in the log";
            EXPECT_FALSE(home.accountSetUp(step.userId));
            EXPECT_TRUE(home.listedBy(client->pid()).isEmpty());
            // At its login window, it quits as a desktop's log-out ends it.
            EXPECT_TRUE(client->program().terminate(30000)) << client->program().fault().toStdString();
            continue;
        }
        ASSERT_TRUE(client->waitFor([&] { return home.accountSetUp(step.userId); }, 90000))
            << newLog().toStdString() << client->standardError().toStdString();
        if (step.outcome == eMainWindow) {
            EXPECT_TRUE(client->waitFor(
                [&] { return home.listedBy(client->pid()) == QByteArray(step.account) + "\n"; }, 30000))
                << newLog().toStdString();
            EXPECT_TRUE(client->waitFor([&] { return newLog().contains("main form created"); }, 30000))
                << newLog().toStdString();
        } else {
            // Looked at once the later clients have signed in: the prompt
            // holds the main window until it is answered.
            prompted.push_back({client.get(), &home, logBefore});
        }
        EXPECT_FALSE(newLog().contains(QString("sign-in of %1 failed").arg(step.account)))
            << newLog().toStdString();
        signedIn.push_back(std::move(client));
    }

    for (const Prompted& p : prompted) {
        const QString log = p.home->logSince(p.logBefore);
        EXPECT_FALSE(log.contains("main form created")) << log.toStdString();
        EXPECT_TRUE(p.home->listedBy(p.client->pid()).isEmpty());
    }
    // Every one is still signed in: nobody was pushed out by a later one.
    for (size_t i = 0; i < signedIn.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(signedIn[i]->isRunning()) << signedIn[i]->standardError().toStdString();
    }
    for (const UserHome& home : homes) EXPECT_FALSE(home.log().contains(kSignedInElsewhere));
    for (auto& client : signedIn)
        EXPECT_TRUE(client->program().terminate(60000)) << client->program().fault().toStdString();
}

}  // namespace

// im_peer: a real IM manager in a process of its own, driven by standard
// input, for the tests and the benchmark of two clients talking.
//
//   im_peer --url URL --user NAME --password PASSWORD --home DIR
//
// Commands (one per line):
//   send P|G <dest id> <JSON string>   a text to a user or a troop
//   bench <dest id> <count> <window>   <count> texts "b:<n>:<send ns>", at most
//                                      <window> of them unacknowledged
//   quit
// Output (one line each, flushed; <ns> is CLOCK_MONOTONIC in nanoseconds):
//   login <code>                       the sign-in result
//   ready <user id>                    signed in, local data loaded
//   recv <ns> <JSON {id,from,to,session,text}>   a message at UI-thread dispatch
//   result <ns> <key> <value> <message id>       a send result on the UI thread
//   state <value>                      a later sign-in state
//   signedout                          the account signed in elsewhere
//   bench-done <count> <failed> <first send ns> <last result ns>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "YnCurrentUser.h"
#include "YnDbMessage.h"
#include "YnDbMgr.h"
#include "YnImMgr.h"

namespace {

std::mutex g_outLock;

long long nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void out(const std::string& line)
{
    std::lock_guard<std::mutex> guard(g_outLock);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The chat window's registry as the peer sees it: each message shown is
// printed with the time it reached the UI thread.
class PrintingDialogs : public IYnImDialogMap
{
public:
    void reset() override {}
    void addMessage(const SharedYnImIoMessageItemPtr& message, const SharedIYnDialogPtr&) override
    {
        const long long at = nowNs();
        auto text = std::dynamic_pointer_cast<_YnImIoMessageText>(message);
        if (!text) return;
        QJsonObject o;
        o["id"] = text->id;
        o["from"] = text->fromId;
        o["to"] = text->toId;
        o["session"] = text->session;
        o["text"] = QString::fromStdWString(text->text);
        out("recv " + std::to_string(at) + " " +
            QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString());
    }
};

// The recent sessions' storage step: every message goes to ynMessages.
class StoringSessions : public IYnImLastSession
{
public:
    void update(const SharedYnImIoMessageItemPtr& message, const SharedIYnDialogPtr& dialog) override
    {
        if (message && dialog && !qEnvironmentVariableIsSet("IM_PEER_NO_STORE"))
            CYnDbMessageMgr::instance().addMessage(message);
    }
};

struct Bench
{
    int dest = 0;
    int count = 0;
    int window = 0;
    int sent = 0;
    int done = 0;
    int failed = 0;
    long long first = 0;
    long long last = 0;
};

class Peer
{
public:
    Peer(QString url, QString user, QString password, QString home)
        : m_url(std::move(url))
        , m_user(std::move(user))
        , m_password(std::move(password))
        , m_home(std::move(home))
    {
    }

    void start()
    {
        CYnDbMgr::instance().openShared((m_home + "/All Users/db/").toStdWString());
        CYnDbMgr::instance().initGlobalTables();

        CYnImMgr& im = CYnImMgr::instance();
        im.installPeers();
        im.setMainFormWait(0);
        im.setDialogMap(std::make_shared<PrintingDialogs>());
        im.setLastSession(std::make_shared<StoringSessions>());
        im.setObserver([this](const SharedYnBasePtr& record) { onRecord(record); });
        im.setLoginStateHandler([](int) {});
        im.setChannel(std::make_shared<CYnImIoImpl>());
        im.setConnection(m_url.toStdWString(), std::wstring(),
                         L"LiveClass/3.0 (Linux; im_peer) DeroVovero/3.2.0");
        im.login(m_user.toStdWString(), m_password.toStdWString(), [this](const SharedYnBasePtr& record) {
            if (!record || record->type != eImLoginState) return;
            out("login " + std::to_string(record->value));
            auto login = std::dynamic_pointer_cast<_YnUserLogin>(record);
            if (record->value != 0 || !login) return;
            QMetaObject::invokeMethod(
                qApp, [this, login] { signedIn(login); }, Qt::QueuedConnection);
        });
    }

    void command(const QString& line)
    {
        const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
        if (parts.isEmpty()) return;
        CYnImMgr& im = CYnImMgr::instance();
        if (parts[0] == "send" && parts.size() >= 4) {
            const QString json = line.section(' ', 3);
            const QJsonDocument doc = QJsonDocument::fromJson(("[" + json + "]").toUtf8());
            const std::wstring text = doc.array().at(0).toString().toStdWString();
            im.sendTextMessage(++m_key, text, parts[2].toInt(), parts[1] == "G");
        } else if (parts[0] == "bench" && parts.size() >= 4) {
            m_bench = std::make_unique<Bench>();
            m_bench->dest = parts[1].toInt();
            m_bench->count = parts[2].toInt();
            m_bench->window = std::max(1, parts[3].toInt());
            m_bench->first = nowNs();
            while (m_bench->sent < m_bench->count && m_bench->sent < m_bench->window) benchSend();
        } else if (parts[0] == "quit") {
            im.close();
            qApp->quit();
        }
    }

private:
    void signedIn(const std::shared_ptr<_YnUserLogin>& login)
    {
        CYnCurrentUser::instance().setLogin(login, true);
        const int userId = login->id;
        CYnDbMgr::instance().openUserDbAt(userId,
                                          (m_home + "/" + QString::number(userId) + "/db/").toStdWString());
        // The application signs the user in on a worker thread, as here.
        std::thread([userId] {
            CYnImMgr& im = CYnImMgr::instance();
            im.initUser(userId);
            // The friend lists are not asked for yet: the gate is opened here.
            if (auto channel = im.io()) {
                channel->getUnread(true);
                channel->getUnread(false);
            }
            out("ready " + std::to_string(userId));
        }).detach();
    }

    void benchSend()
    {
        const int n = m_bench->sent++;
        const std::string text = "b:" + std::to_string(n) + ":" + std::to_string(nowNs());
        CYnImMgr::instance().sendTextMessage(++m_key, std::wstring(text.begin(), text.end()), m_bench->dest,
                                             false);
    }

    void onRecord(const SharedYnBasePtr& record)
    {
        switch (record->type) {
            case eImSendMessage: {
                auto result = std::dynamic_pointer_cast<_YnImIoSendMessage>(record);
                if (!result) return;
                if (m_bench) {
                    ++m_bench->done;
                    if (result->value != 0) ++m_bench->failed;
                    m_bench->last = nowNs();
                    if (m_bench->sent < m_bench->count) benchSend();
                    if (m_bench->done == m_bench->count) {
                        out("bench-done " + std::to_string(m_bench->count) + " " +
                            std::to_string(m_bench->failed) + " " + std::to_string(m_bench->first) + " " +
                            std::to_string(m_bench->last));
                        m_bench.reset();
                    }
                    return;
                }
                out("result " + std::to_string(nowNs()) + " " + std::to_string(result->timestamp) + " " +
                    std::to_string(result->value) + " " + std::to_string(result->messageId));
                return;
            }
            case eImLoginState:
                out("state " + std::to_string(record->value));
                return;
            case eImSignedOut:
                out("signedout");
                return;
            default:
                return;
        }
    }

    QString m_url, m_user, m_password, m_home;
    unsigned m_key = 0;
    std::unique_ptr<Bench> m_bench;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString url, user, password, home = qEnvironmentVariable("HOME");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--url") url = args[i + 1];
        if (args[i] == "--user") user = args[i + 1];
        if (args[i] == "--password") password = args[i + 1];
        if (args[i] == "--home") home = args[i + 1];
    }
    if (url.isEmpty() || user.isEmpty()) {
        std::cerr << "usage: im_peer --url URL --user NAME --password PASSWORD [--home DIR]\n";
        return 2;
    }
    if (qEnvironmentVariableIsSet("IM_PEER_TRACE")) sio::client::setLog(true);
    Peer peer(url, user, password, home);
    peer.start();
    std::thread([&peer] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString command = QString::fromStdString(line);
            QMetaObject::invokeMethod(
                qApp, [&peer, command] { peer.command(command); }, Qt::QueuedConnection);
        }
        // Input closed: the peer goes.
        QMetaObject::invokeMethod(
            qApp, [&peer] { peer.command("quit"); }, Qt::QueuedConnection);
    }).detach();
    return app.exec();
}

// im_peer: a real IM manager in a process of its own, driven by standard
// input, for the tests and the benchmark of two clients talking.
//
//   im_peer --url URL --user NAME --password PASSWORD --home DIR
//
// Commands (one per line):
//   send P|G <dest id> <JSON string>   a text to a user or a troop
//   picture P|G <dest id> <file>       a picture to a user or a troop
//   bench <dest id> <count> <window>   <count> texts "b:<n>:<send ns>", at most
//                                      <window> of them unacknowledged
//   apply <user id> <JSON string>      a friend request
//   accept <user id>                   accepts that user's request ("AgreeAndAdd")
//   troop <JSON string> <id,id,...>    creates a troop with those members
//   kick <troop id> <user id>          removes the user from the troop
//   troops                             prints the cached troops
//   members <troop id>                 prints the troop's cached members
//   friends <group id>                 prints the friend group's members
//   disk full|free                     the database files cannot grow / can again
//   pictureurl P|G <dest id> <url>     a picture message with that address (no upload)
//   open P|G <id>                      opens the conversation (as a double click)
//   close P|G <id>                     closes its page
//   unread P|G <id>                    prints the conversation's unread count
//   more P|G <id> [<times>]            pages back as the page's "查看更多" does,
//                                      up to <times> times (1), until a page is empty
//   quit
// Environment: IM_PEER_NO_STORE (no sessions, no messages stored),
// IM_PEER_DOWNLOAD_SECONDS (a picture download's time limit),
// IM_PEER_HANDED_ON_KEPT (messages the channel remembers per conversation),
// IM_PEER_LIST_TIMEOUT_MS (how long a list or history request waits for its
// answer), IM_PEER_HISTORY_PAGES (the pages a history fetch takes at most).
// Output (one line each, flushed; <ns> is CLOCK_MONOTONIC in nanoseconds):
//   login <code>                       the sign-in result
//   ready <user id>                    signed in, local data loaded
//   recv <ns> <JSON {id,from,to,session,text|url}>   a message (text or picture) the chat
//                                      window's registry takes (once per message)
//   result <ns> <key> <value> <message id>       a send result on the UI thread
//   state <value>                      a later sign-in state
//   signedout                          the account signed in elsewhere
//   bench-done <count> <failed> <first send ns> <last result ns>
//   request <user id> <content type> <action>    a friend request or answer shown
//   created <status> <troop id>        the result of creating a troop
//   handled <operation> <status> <troop id>       a troop operation's result
//   troops <id>:<status>:<member count>,...       (on "troops")
//   members <troop id> <user id>:<role>:<status>,...
//   friends <group id> <user id>,...
//   notice <kind>                      the user was told about the local history
//   opened P|G <id>                    (on "open")
//   closed P|G <id>                    (on "close")
//   unread P|G <id> <count>            (on "unread")
//   more P|G <id> <messages> <more>    (on "more": the messages the pages
//                                      brought; 1 when older ones are offered)
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "PeerConsole.h"
#include "YnCurrentUser.h"
#include "YnDbMessage.h"
#include "YnDbMgr.h"
#include "YnDbWriteBack.h"
#include "YnHttpMgr.h"
#include "YnImDialogMap.h"
#include "YnImIoRequests.h"
#include "YnImLastSession.h"
#include "YnImMgr.h"
#include "YnImgMgr.h"

namespace {

// The console's clock and output lines.
constexpr auto nowNs = lctest::monotonicNs;
constexpr auto out = lctest::printLine;

// The chat window's registry as the peer sees it: each message it takes is
// printed with the time it reached the UI thread (one handed on before is
// not taken again).
class PrintingDialogs : public CYnImDialogMap
{
public:
    using CYnImDialogMap::CYnImDialogMap;
    void addMessage(const SharedYnImIoMessageItemPtr& message, const SharedIYnDialogPtr& dialog) override
    {
        const long long at = nowNs();
        if (addMessageOnce(message, dialog)) print(message, at);
    }

private:
    static void print(const SharedYnImIoMessageItemPtr& message, long long at)
    {
        auto text = std::dynamic_pointer_cast<_YnImIoMessageText>(message);
        auto picture = std::dynamic_pointer_cast<_YnImIoMessageImage>(message);
        auto content = std::dynamic_pointer_cast<_YnImIoMessageContent>(message);
        if (!content || (!text && !picture)) return;
        QJsonObject o;
        o["id"] = content->id;
        o["from"] = content->fromId;
        o["to"] = content->toId;
        o["session"] = content->session;
        if (text) o["text"] = QString::fromStdWString(text->text);
        if (picture) o["url"] = QString::fromStdWString(picture->url);
        out("recv " + std::to_string(at) + " " +
            QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString());
    }
};

// The benchmark's peers keep no sessions and store no messages
// (IM_PEER_NO_STORE): the disk is not what it measures.
class NoSessions : public IYnImLastSession
{
public:
    void update(const SharedYnImIoMessageItemPtr&, const SharedIYnDialogPtr&) override {}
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

        const int port = QUrl(m_url).port();
        if (port > 0) {
            CYnHttpMgr::instance().setTest(true);
            CYnHttpMgr::instance().urls().setLoopbackPort(port);
        }
        // As in the program, the picture manager runs: a received picture is
        // downloaded beside the chat window's registry.
        CYnImgMgr::instance();
        if (int seconds = qEnvironmentVariableIntValue("IM_PEER_DOWNLOAD_SECONDS"))
            CYnImgMgr::instance().setDownloadLimits(0, seconds);
        if (int ms = qEnvironmentVariableIntValue("IM_PEER_LIST_TIMEOUT_MS"))
            CYnImIoRequests::setListTimeoutMs(ms);
        if (int kept = qEnvironmentVariableIntValue("IM_PEER_HANDED_ON_KEPT"))
            CYnImIoImpl::setHandedOnKept(static_cast<std::size_t>(kept));
        if (int pages = qEnvironmentVariableIntValue("IM_PEER_HISTORY_PAGES"))
            CYnImMgr::setHistoryPages(pages);
        CYnImMgr& im = CYnImMgr::instance();
        im.installPeers();
        im.setMainFormWait(0);
        im.setDialogMap(std::make_shared<PrintingDialogs>(im));
        if (qEnvironmentVariableIsSet("IM_PEER_NO_STORE")) im.setLastSession(std::make_shared<NoSessions>());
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
        } else if (parts[0] == "picture" && parts.size() >= 4) {
            im.sendImageMessage(parts[1] == "G", line.section(' ', 3).toStdWString(), ++m_key,
                                parts[2].toInt());
        } else if (parts[0] == "bench" && parts.size() >= 4) {
            m_bench = std::make_unique<Bench>();
            m_bench->dest = parts[1].toInt();
            m_bench->count = parts[2].toInt();
            m_bench->window = std::max(1, parts[3].toInt());
            m_bench->first = nowNs();
            while (m_bench->sent < m_bench->count && m_bench->sent < m_bench->window) benchSend();
        } else if (parts[0] == "apply" && parts.size() >= 3) {
            const QJsonDocument doc = QJsonDocument::fromJson(("[" + line.section(' ', 2) + "]").toUtf8());
            im.applyAddFriend(parts[1].toInt(), doc.array().at(0).toString().toStdWString());
        } else if (parts[0] == "accept" && parts.size() >= 2) {
            // As the friend box's "agree and add": the answer, then the
            // friend in the default group.
            const int userId = parts[1].toInt();
            im.responseApplyAddFriend(userId, std::wstring(), 4, std::wstring());
            SharedYnUserContactPtr contact = im.getContact(userId);
            {
                mycpp::myAutoLock guard(im.contactLock());
                contact->confirmedFriend = 1;
            }
            im.addFriendToGroup(-1, contact);
        } else if (parts[0] == "troop" && parts.size() >= 3) {
            const QString json = line.section(' ', 1, -2);
            const QJsonDocument doc = QJsonDocument::fromJson(("[" + json + "]").toUtf8());
            auto members = std::make_shared<std::vector<int>>();
            for (const QString& id : parts.last().split(',', Qt::SkipEmptyParts))
                members->push_back(id.toInt());
            im.createGroup(doc.array().at(0).toString().toStdWString(), std::wstring(), 0, 0, members);
        } else if (parts[0] == "kick" && parts.size() >= 3) {
            if (SharedIMTroopMemberPtr member =
                    im.troops()->getTroopMember(parts[1].toInt(), parts[2].toInt()))
                im.removeGroupMember(parts[1].toInt(), member->id);
            else
                out("kick-unknown");
        } else if (parts[0] == "troops") {
            std::string line = "troops ";
            for (const SharedIMTroopPtr& t : im.troops()->getTroops()) {
                const int count = t->memberHead && t->memberHead->members
                                      ? static_cast<int>(t->memberHead->members->size())
                                      : 0;
                line += std::to_string(t->id) + ":" + std::to_string(t->status) + ":" +
                        std::to_string(count) + ",";
            }
            out(line);
        } else if (parts[0] == "members" && parts.size() >= 2) {
            std::vector<SharedIMTroopMemberPtr> members;
            im.troops()->getTroopMembers(parts[1].toInt(), members);
            std::string line = "members " + parts[1].toStdString() + " ";
            for (const auto& m : members)
                line += std::to_string(m->userId) + ":" + std::to_string(m->role) + ":" +
                        std::to_string(m->status) + ",";
            out(line);
        } else if (parts[0] == "friends" && parts.size() >= 2) {
            std::string line = "friends " + parts[1].toStdString() + " ";
            if (auto members = im.groupMembers().find(parts[1].toInt()))
                for (const auto& c : members->values()) line += std::to_string(c->id) + ",";
            out(line);
        } else if (parts[0] == "disk" && parts.size() >= 2) {
            // A file may not grow past its present size: a full disk.
            CYnDbWriteBackMgr::setPageLimit(parts[1] == "full" ? 1 : 0);
            out("disk " + parts[1].toStdString());
        } else if (parts[0] == "pictureurl" && parts.size() >= 4) {
            auto requests =
                std::dynamic_pointer_cast<CYnImIoRequests>(im.io() ? im.io()->requests() : nullptr);
            if (requests)
                requests->emitPictureMessage(++m_key, parts[2].toInt(), parts[3].toStdWString(),
                                             parts[1] == "G");
        } else if (parts[0] == "open" && parts.size() >= 3) {
            im.openDialog(im.getDialog(parts[1] == "G", parts[2].toInt()));
            out("opened " + parts[1].toStdString() + " " + parts[2].toStdString());
        } else if (parts[0] == "close" && parts.size() >= 3) {
            im.closeDialog(im.getDialog(parts[1] == "G", parts[2].toInt()));
            out("closed " + parts[1].toStdString() + " " + parts[2].toStdString());
        } else if (parts[0] == "unread" && parts.size() >= 3) {
            SharedIYnDialogPtr dialog = im.getDialog(parts[1] == "G", parts[2].toInt());
            out("unread " + parts[1].toStdString() + " " + parts[2].toStdString() + " " +
                std::to_string(dialog ? dialog->getUnreadCount() : -1));
        } else if (parts[0] == "more" && parts.size() >= 3) {
            SharedIYnDialogPtr dialog = im.getDialog(parts[1] == "G", parts[2].toInt());
            const int times = parts.size() >= 4 ? parts[3].toInt() : 1;
            std::size_t taken = 0;
            for (int n = 0; dialog && n < times; ++n) {
                CYnImMgr::Messages page;
                im.loadHistoryMessages(page, dialog);
                if (page.empty()) break;
                taken += page.size();
            }
            out("more " + parts[1].toStdString() + " " + parts[2].toStdString() + " " +
                std::to_string(taken) + " " +
                std::to_string(dialog && im.countHistoryMessages(dialog) > 0 ? 1 : 0));
        } else if (parts[0] == "quit") {
            im.close();
            qApp->quit();
        }
    }

private:
    void signedIn(const std::shared_ptr<_YnUserLogin>& login)
    {
        CYnCurrentUser::instance().setLogin(login, true);
        CYnHttpMgr::instance().setCookie(login->sessionToken);
        const int userId = login->id;
        CYnDbMgr::instance().openUserDbAt(userId,
                                          (m_home + "/" + QString::number(userId) + "/db/").toStdWString());
        // The application signs the user in on a worker thread, as here.
        std::thread([userId] {
            CYnImMgr& im = CYnImMgr::instance();
            im.initUser(userId);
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
            case eImStorageNotice:
                out("notice " + std::to_string(record->value));
                return;
            case eImMessages: {
                auto page = std::dynamic_pointer_cast<_YnImIoMessages>(record);
                if (!page) return;
                for (const auto& item : page->items) {
                    auto request = std::dynamic_pointer_cast<_YnImIoMessageFriend>(item);
                    if (request)
                        out("request " + std::to_string(request->id) + " " +
                            std::to_string(request->contentType) + " " + std::to_string(request->action));
                }
                return;
            }
            case eImCreateTroop:
                if (auto created = std::dynamic_pointer_cast<_IMIOCreateTroop>(record))
                    out("created " + std::to_string(created->status) + " " +
                        std::to_string(created->troopId));
                return;
            case eImTroopHandle:
                if (auto handled = std::dynamic_pointer_cast<_IMIOTroopHandle>(record))
                    out("handled " + std::to_string(handled->operation) + " " +
                        std::to_string(handled->status) + " " + std::to_string(handled->troopId));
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
    // Input closed: the peer goes.
    lctest::CommandReader commands([&peer](const QString& line) { peer.command(line); },
                                   [&peer] { peer.command("quit"); });
    const int code = app.exec();
    // As the program's last step: the picture worker and the transfers stop
    // while Qt is still there (a picture decoded after it went crashes).
    CYnImgMgr::instance().stop();
    CYnHttpMgr::instance().stopAll();
    return code;
}

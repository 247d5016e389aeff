// chat_peer: a signed-in client with its real chat window (offscreen) in a
// process of its own, driven by standard input, for the tests that look at
// what a conversation page shows across a restart of the client.
//
//   chat_peer --url URL --user NAME --password PASSWORD --home DIR
//
// Commands (one per line; P a user, G a troop):
//   send P|G <id> <JSON string>   a text, as typed into the page
//   open P|G <id>                 opens the conversation (a double click)
//   reopen                        the tray's "show the new messages"
//   select P|G <id>               picks the conversation in the window's list
//   page P|G <id>                 prints what its page shows
//   more P|G <id>                 clicks "查看更多" once (answered once the page it
//                                 asked for is in)
//   dump P|G <id>                 prints the page's markup (failure messages)
//   reload P|G <id>               clicks the first "重新加载" of the page
//   unread P|G <id>               prints the conversation's unread count
//   closeall                      the window's close button
//   ping                          answered by the UI thread (how soon tells
//                                 whether the window answers)
//   shown P|G <id>                prints how many messages its page shows
//   probe start|stop              times the UI thread's answers from within
//                                 (see StallProbe), for the benchmarks
//   disk full|free                the database files cannot grow / can again
//   quit
// Output (one line each, flushed):
//   login <code>, ready <user id>, state <value>, notice <kind>
//   result <key> <value>          a send result
//   page P|G <id> <JSON>          {"loaded", "link", "entries": ["T:<text>",
//                                 "P:loaded|loading|failed", "H:<line>", ...]},
//                                 top to bottom, "behind" (entries still to go
//                                 in); "none" when the conversation has no page
//   more P|G <id> <entries>, reloaded P|G <id> <found>, unread P|G <id> <count>
//   shown P|G <id> <messages> <behind>  (behind 1: entries still to go in)
//   probe <pings> <longest ms> <p99 ms> <median ms> <longest cpu ms> <p99 cpu ms>
//                                 (on "probe stop"; see StallProbe)
//   opened P|G <id>, reopened, selected P|G <id>, closed, pong
//   (a conversation the client does not know yet: "<answer> P|G <id> -1")
// A SIGTERM quits as "quit" does, through the event loop, as the program's
// own SIGTERM does ("sigterm" is printed first).
// Environment: IM_PEER_DOWNLOAD_SECONDS, IM_PEER_HANDED_ON_KEPT,
// IM_PEER_HISTORY_PAGES (as im_peer).
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PeerConsole.h"
#include "TestEnv.h"
#include "TsanWindowOptions.h"
#include "YnCfg.h"
#include "YnChatEnv.h"
#include "YnChatForm.h"
#include "YnChatHandle.h"
#include "YnChatWindowCenterWidget.h"
#include "YnChatWindowLeftWidget.h"
#include "YnChatWindowMergeWidget.h"
#include "YnChatWindowPrivate.h"
#include "YnCurrentUser.h"
#include "YnDbMgr.h"
#include "YnDbWriteBack.h"
#include "YnFormRegistry.h"
#include "YnHttpMgr.h"
#include "YnImMgr.h"
#include "YnImgMgr.h"
#include "YnServices.h"

namespace {

constexpr auto out = lctest::printLine;

// What the page shows, top to bottom.
const char* const kPageScript = R"(
(function () {
  var out = [];
  var box = document.getElementById('chatBox');
  for (var i = 0; i < box.children.length; ++i) {
    var e = box.children[i];
    if (e.className !== 'Message') continue;
    if (e.querySelector('.chatPictureFailed')) { out.push('P:failed'); continue; }
    var img = e.querySelector('img.emotion[builtin="0"]');
    if (img) {
      var src = img.getAttribute('src') || '';
      out.push(src.indexOf('loading.gif') >= 0 ? 'P:loading' : (src.indexOf('file:') === 0 ? 'P:loaded' : 'P:other'));
      continue;
    }
    var text = e.querySelector('.chatText, .chatText-group');
    if (text) { out.push('T:' + text.textContent.replace(/\u00a0/g, ' ')); continue; }
    out.push('H:' + e.textContent);
  }
  var link = document.querySelector('.chatCheck');
  var shown = !!link && window.getComputedStyle(link).display !== 'none';
  return JSON.stringify({ entries: out, link: shown });
})()
)";

// How long the UI thread keeps a ping waiting, as a window manager's ping
// waits for the window's answer: a thread of its own writes into a socket
// every 2 ms, and the event loop reads each ping when it next turns. A
// ping's wait is the time from its writing to its reading, by the clock
// and by the UI thread's CPU clock: the work the UI thread did before it
// answered, which on a busy machine is less than the wait by the clock (the
// thread also waits for a CPU).
class StallProbe
{
public:
    struct Wait
    {
        double ms = 0, cpuMs = 0;
    };
    ~StallProbe() { stop(); }
    // On the UI thread.
    void start()
    {
        stop();
        m_waits.clear();
        if (::pthread_getcpuclockid(::pthread_self(), &m_uiClock) != 0) return;
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_fds) != 0) return;
        m_notifier = new QSocketNotifier(m_fds[1], QSocketNotifier::Read);
        QObject::connect(m_notifier, &QSocketNotifier::activated, [this] { read(); });
        m_run = true;
        const int fd = m_fds[0];
        m_thread = std::thread([this, fd] {
            while (m_run) {
                const Ping ping{nowNs(CLOCK_MONOTONIC), nowNs(m_uiClock)};
                ssize_t ignored = ::write(fd, &ping, sizeof ping);  // full: that ping is dropped
                (void)ignored;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    // The pings' waits so far (ends the probe).
    std::vector<Wait> stop()
    {
        if (m_thread.joinable()) {
            m_run = false;
            m_thread.join();
        }
        if (m_notifier) {
            read();
            delete m_notifier;
            m_notifier = nullptr;
            ::close(m_fds[0]);
            ::close(m_fds[1]);
        }
        return m_waits;
    }

private:
    struct Ping
    {
        std::int64_t sentNs, uiCpuNs;
    };
    static std::int64_t nowNs(clockid_t clock)
    {
        timespec ts{};
        ::clock_gettime(clock, &ts);
        return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
    void read()
    {
        Ping ping{};
        while (::read(m_fds[1], &ping, sizeof ping) == ssize_t(sizeof ping))
            m_waits.push_back({double(nowNs(CLOCK_MONOTONIC) - ping.sentNs) / 1e6,
                               double(nowNs(m_uiClock) - ping.uiCpuNs) / 1e6});
    }

    int m_fds[2] = {-1, -1};
    clockid_t m_uiClock{};
    QSocketNotifier* m_notifier = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_run{false};
    std::vector<Wait> m_waits;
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

    ~Peer()
    {
        delete m_form;
        unregisterHandle(eIdChat);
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
        CYnImgMgr::instance();
        if (int seconds = qEnvironmentVariableIntValue("IM_PEER_DOWNLOAD_SECONDS"))
            CYnImgMgr::instance().setDownloadLimits(0, seconds);
        if (int kept = qEnvironmentVariableIntValue("IM_PEER_HANDED_ON_KEPT"))
            CYnImIoImpl::setHandedOnKept(static_cast<std::size_t>(kept));
        if (int pages = qEnvironmentVariableIntValue("IM_PEER_HISTORY_PAGES"))
            CYnImMgr::setHistoryPages(pages);
        CYnImMgr& im = CYnImMgr::instance();
        im.installPeers();
        im.setMainFormWait(0);
        im.setObserver([](const SharedYnBasePtr& record) { onRecord(record); });
        im.setLoginStateHandler([](int) {});
        im.setChannel(std::make_shared<CYnImIoImpl>());
        im.setConnection(m_url.toStdWString(), std::wstring(),
                         L"LiveClass/3.0 (Linux; chat_peer) DeroVovero/3.2.0");
        ynInstallImService(std::shared_ptr<IYnImService>(&im, [](IYnImService*) {}));
        registerHandle(eIdChat, &m_handle);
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
        const std::string kind = parts.size() >= 3 ? parts[1].toStdString() : std::string();
        const std::string id = parts.size() >= 3 ? parts[2].toStdString() : std::string();
        SharedIYnDialogPtr dialog =
            parts.size() >= 3 ? im.getDialog(parts[1] == "G", parts[2].toInt()) : nullptr;
        if (parts.size() >= 3 && !dialog) {
            // Not known (yet): every command that names a conversation still
            // gets its answer.
            const QString word = parts[0] == "open"     ? QStringLiteral("opened")
                                 : parts[0] == "select" ? QStringLiteral("selected")
                                 : parts[0] == "reload" ? QStringLiteral("reloaded")
                                                        : parts[0];
            out(word.toStdString() + " " + kind + " " + id + " -1");
            return;
        }
        if (parts[0] == "send" && parts.size() >= 4 && dialog) {
            const QJsonDocument doc = QJsonDocument::fromJson(("[" + line.section(' ', 3) + "]").toUtf8());
            if (CYNChatWindowMergeWidget* page = pageOf(dialog)) page->sendText(doc.array().at(0).toString());
        } else if (parts[0] == "open" && dialog) {
            form();
            m_handle.openDialog(dialog);
            out("opened " + kind + " " + id);
        } else if (parts[0] == "reopen") {
            form();
            CYnChatForm::showChatForm();
            m_handle.reopenDialogs();
            out("reopened");
        } else if (parts[0] == "select" && dialog) {
            if (m_form) Q_EMIT m_form->body()->leftBar()->listView()->signalActiveUserChat(dialog);
            out("selected " + kind + " " + id);
        } else if (parts[0] == "page" && dialog) {
            CYNChatWindowMergeWidget* page = pageOf(dialog);
            if (!page || !page->history()->isLoaded()) {
                out("page " + kind + " " + id + " none");
                return;
            }
            QJsonObject o = QJsonDocument::fromJson(eval(page, kPageScript).toString().toUtf8()).object();
            o["loaded"] = true;
            o["current"] = m_form->body()->stack()->currentWidget() == page;
            o["behind"] = page->history()->isBehind();
            out("page " + kind + " " + id + " " +
                QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString());
        } else if (parts[0] == "dump" && dialog) {
            CYNChatWindowMergeWidget* page = pageOf(dialog);
            const QString html =
                page ? eval(page, "document.getElementById('chatBox').innerHTML").toString() : QString();
            out("dump " + kind + " " + id + " " + html.simplified().toStdString());
        } else if (parts[0] == "more" && dialog) {
            CYNChatWindowMergeWidget* page = pageOf(dialog);
            if (page) eval(page, "document.getElementById('chatMore').click()");
            answerMore(page, "more " + kind + " " + id + " ");
        } else if (parts[0] == "ping") {
            out("pong");
        } else if (parts[0] == "shown" && dialog) {
            CYNChatWindowMergeWidget* page = pageOf(dialog);
            const int shown =
                page && page->history()->isLoaded()
                    ? eval(page, "document.querySelectorAll('#chatBox .chatInfo').length").toInt()
                    : -1;
            out("shown " + kind + " " + id + " " + std::to_string(shown) + " " +
                (page && page->history()->isBehind() ? "1" : "0"));
        } else if (parts[0] == "probe" && parts.size() >= 2) {
            if (parts[1] == "start") {
                m_probe.start();
                return;
            }
            const std::vector<StallProbe::Wait> waits = m_probe.stop();
            std::vector<double> ms, cpuMs;
            for (const auto& w : waits) {
                ms.push_back(w.ms);
                cpuMs.push_back(w.cpuMs);
            }
            std::sort(ms.begin(), ms.end());
            std::sort(cpuMs.begin(), cpuMs.end());
            auto at = [](const std::vector<double>& v, double q) {
                return v.empty() ? 0.0 : v[std::min(v.size() - 1, std::size_t(double(v.size()) * q))];
            };
            char line[200];
            std::snprintf(line, sizeof line, "probe %zu %.1f %.1f %.2f %.1f %.1f", waits.size(), at(ms, 1),
                          at(ms, 0.99), at(ms, 0.5), at(cpuMs, 1), at(cpuMs, 0.99));
            out(line);
        } else if (parts[0] == "reload" && dialog) {
            CYNChatWindowMergeWidget* page = pageOf(dialog);
            const bool found =
                page && eval(page,
                             "(function(){var a=document.querySelector('#chatBox .chatReload');"
                             "if(!a)return false;a.click();return true;})()")
                            .toBool();
            out("reloaded " + kind + " " + id + " " + (found ? "1" : "0"));
        } else if (parts[0] == "closeall") {
            // The window's close button: every conversation closes.
            if (m_form) m_form->body()->onCloseClicked();
            out("closed");
        } else if (parts[0] == "unread" && dialog) {
            out("unread " + kind + " " + id + " " + std::to_string(dialog->getUnreadCount()));
        } else if (parts[0] == "disk" && parts.size() >= 2) {
            CYnDbWriteBackMgr::setPageLimit(parts[1] == "full" ? 1 : 0);
            out("disk " + parts[1].toStdString());
        } else if (parts[0] == "quit") {
            delete m_form;
            m_form = nullptr;
            im.closeAllDialogs();
            im.close();
            qApp->quit();
        }
    }

private:
    // Once the page asked for is in (or at once without a page).
    void answerMore(CYNChatWindowMergeWidget* page, const std::string& start)
    {
        QPointer<CYNChatWindowMergeWidget> alive(page);
        auto* timer = new QTimer(qApp);
        auto waited = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, [alive, start, timer, waited] {
            const bool busy = alive && (alive->history()->isReadingHistory() || alive->history()->isBehind());
            if (busy && (*waited += timer->interval()) < 120000) return;
            out(start + std::to_string(alive ? eval(alive, "$('#chatBox .Message').length").toInt() : -1));
            timer->deleteLater();
            timer->stop();
        });
        timer->start(10);
    }

    static QVariant eval(CYNChatWindowMergeWidget* page, const QString& script)
    {
        return page->history()->webView()->page()->mainFrame()->evaluateJavaScript(script);
    }

    CYnChatForm* form()
    {
        if (!m_form) m_form = new CYnChatForm(nullptr);
        return m_form;
    }

    CYNChatWindowMergeWidget* pageOf(const SharedIYnDialogPtr& dialog)
    {
        return m_form && dialog ? m_form->body()->findPage(dialog) : nullptr;
    }

    void signedIn(const std::shared_ptr<_YnUserLogin>& login)
    {
        m_me = login;
        CYnCurrentUser::instance().setLogin(login, true);
        CYnHttpMgr::instance().setCookie(login->sessionToken);
        const int userId = login->id;
        CYnDbMgr::instance().openUserDbAt(userId,
                                          (m_home + "/" + QString::number(userId) + "/db/").toStdWString());
        CYnCfg::instance().setUserFolders(userId);
        YnChatEnv env;
        env.myUserId = [userId] { return userId; };
        env.myUser = [this]() -> SharedYnUserContactPtr { return m_me; };
        env.isLogin = [] { return true; };
        env.contact = [](int id) { return CYnImMgr::instance().lookupContact(id); };
        env.pictureFolder = [] { return QString::fromStdWString(CYnCfg::instance().getUserImageFolder()); };
        env.loadPicture = [](const std::shared_ptr<_YnImIoMessageImage>& picture,
                             const SharedIYnDialogPtr& dialog, bool byUser) {
            return CYnImMgr::instance().loadPicture(picture, dialog, byUser);
        };
        env.ask = [](QWidget*, const QString&) { return true; };
        ynSetChatEnv(env);
        std::thread([userId] {
            CYnImMgr::instance().initUser(userId);
            out("ready " + std::to_string(userId));
        }).detach();
    }

    static void onRecord(const SharedYnBasePtr& record)
    {
        switch (record->type) {
            case eImSendMessage:
                if (auto result = std::dynamic_pointer_cast<_YnImIoSendMessage>(record))
                    out("result " + std::to_string(result->timestamp) + " " + std::to_string(result->value));
                return;
            case eImLoginState:
                out("state " + std::to_string(record->value));
                return;
            case eImStorageNotice:
                out("notice " + std::to_string(record->value));
                return;
            default:
                return;
        }
    }

    QString m_url, m_user, m_password, m_home;
    CYnChatHandle m_handle;
    CYnChatForm* m_form = nullptr;
    std::shared_ptr<_YnUserLogin> m_me;
    StallProbe m_probe;
};

}  // namespace

namespace {

// The signal handler's end of the pair that wakes the event loop.
int g_terminateWrite = -1;

void onTerminate(int)
{
    const int saved = errno;
    const char byte = 1;
    ssize_t ignored = ::write(g_terminateWrite, &byte, 1);
    (void)ignored;
    errno = saved;
}

// A SIGTERM runs `quit` on the UI thread, once: only an event loop that
// turns answers it.
void quitOnTerminate(const std::function<void()>& quit)
{
    int pair[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0) return;
    g_terminateWrite = pair[0];
    auto* notifier = new QSocketNotifier(pair[1], QSocketNotifier::Read, qApp);
    const int readEnd = pair[1];
    auto asked = std::make_shared<bool>(false);
    QObject::connect(notifier, &QSocketNotifier::activated, [readEnd, quit, asked] {
        char bytes[64];
        while (::read(readEnd, bytes, sizeof bytes) > 0) {
        }
        if (*asked) return;
        *asked = true;
        out("sigterm");
        quit();
    });
    struct sigaction action
    {
    };
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    lctest::prepareQtThreads();
    QApplication app(argc, argv);
    QString url, user, password, home = qEnvironmentVariable("HOME");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--url") url = args[i + 1];
        if (args[i] == "--user") user = args[i + 1];
        if (args[i] == "--password") password = args[i + 1];
        if (args[i] == "--home") home = args[i + 1];
    }
    if (url.isEmpty() || user.isEmpty()) {
        std::fprintf(stderr, "usage: chat_peer --url URL --user NAME --password PASSWORD [--home DIR]\n");
        return 2;
    }
    Peer peer(url, user, password, home);
    quitOnTerminate([&peer] { peer.command("quit"); });
    peer.start();
    lctest::CommandReader commands([&peer](const QString& line) { peer.command(line); },
                                   [&peer] { peer.command("quit"); });
    const int code = app.exec();
    ynClearChatEnv();
    return code;
}

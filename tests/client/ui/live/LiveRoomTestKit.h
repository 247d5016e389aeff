#pragma once
// The room tests' kit: the live window of this process in a course of the
// stand-in (a manager on the real chat client, quiet media, a ready SDK),
// and another person of the room as a live_peer process with its own HOME.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QWebFrame>
#include <QWebPage>

#include "../../live/LiveMgrTestKit.h"
#include "LiveRoomStandIns.h"
#include "PeerCourseLists.h"
#include "PeerProgram.h"
#include "SanitizerSlowdown.h"
#include "YnFormRegistry.h"
#include "YnImApiReply.h"
#include "YnLiveChatImpl.h"
#include "YnLiveForm.h"
#include "YnLiveFormChat.h"
#include "YnLiveHandle.h"

namespace liveroom {

// Another person of the room in a process of its own: what it prints is
// read while this process's events are pumped.
class LivePeer
{
public:
    // `options`: more of live_peer's options; with "--window" the peer
    // shows the program's real live window, offscreen, or with `onDesktop`
    // on the display this process runs on (a test's X server).
    explicit LivePeer(int uid, const QStringList& options = {}, bool onDesktop = false)
        : m_window(options.contains("--window"))
        , m_peer(QStringLiteral("live_peer %1").arg(uid))
        , m_process(m_peer.process())
    {
        // A HOME of its own for the peer only: this process keeps its HOME,
        // from which its own folders were settled at start.
        const QString home = m_home.path();
        for (const char* sub : {"Documents", ".config", ".local/share"}) QDir(home).mkpath(sub);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("XDG_DATA_HOME", home + "/.local/share");
        env.insert("XDG_DOCUMENTS_DIR", home + "/Documents");
        if (m_window && !onDesktop) env.insert("QT_QPA_PLATFORM", "offscreen");
        m_peer.start(
            lctest::binDir() + "/live_peer",
            QStringList{"--port", QString::number(livemgr::service().port()), "--uid", QString::number(uid)} +
                options,
            env);
    }
    ~LivePeer()
    {
        if (m_peer.isRunning()) send("quit");
        // A whole window to tear down: give it longer than a plain peer.
        m_peer.finish(m_window ? 20000 : 10000);
    }
    LivePeer(const LivePeer&) = delete;
    LivePeer& operator=(const LivePeer&) = delete;

    void send(const QString& line)
    {
        m_process.write((line + "\n").toUtf8());
        m_process.waitForBytesWritten(1000);
    }
    bool waitFor(const std::function<bool()>& done, int ms = 30000)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > lctest::scaledMs(ms) || m_process.state() == QProcess::NotRunning)
                return done();
            m_process.waitForReadyRead(20);
            read();
            lctest::pumpFor(10);
        }
        return true;
    }
    bool hasLine(const QString& prefix) const
    {
        for (const QString& l : m_lines)
            if (l.startsWith(prefix)) return true;
        return false;
    }
    // Waits for "ready", then opens the course's room once the peer's course
    // lists hold it, as a user finds it (PeerCourseLists.h), and waits until
    // the peer says the room is open.
    bool enter(int courseId, int ms = 60000)
    {
        if (!waitFor([this] { return hasLine("ready"); }, ms)) return false;
        if (!listed(courseId, ms)) return false;
        const QString entered = "entered " + QString::number(courseId);
        return ask("enter " + QString::number(courseId), entered, ms) == entered;
    }
    // The peer's course lists hold the live id.
    bool listed(int liveId, int ms = 60000)
    {
        return lctest::waitPeerListsCourse(
            liveId, [this](const QString& command, const QString& prefix) { return ask(command, prefix); },
            ms);
    }
    // Sends `command` and returns the first line from then on that starts
    // with `prefix`, or an error line; empty when neither came in time.
    QString ask(const QString& command, const QString& prefix, int ms = 15000)
    {
        const int from = lines().size();
        send(command);
        QString found;
        waitFor(
            [&] {
                for (int i = from; i < lines().size(); ++i)
                    if (lines()[i].startsWith(prefix) || lines()[i].startsWith("error")) {
                        found = lines()[i];
                        return true;
                    }
                return false;
            },
            ms);
        return found;
    }
    std::vector<QJsonObject> events(int type) const
    {
        std::vector<QJsonObject> out;
        for (const QJsonObject& e : m_events)
            if (e.value("type").toInt() == type) out.push_back(e);
        return out;
    }
    std::vector<QJsonObject> chatLines(const QString& text) const
    {
        std::vector<QJsonObject> out;
        for (const QJsonObject& e : events(eLiveEventChatMessage))
            if (e.value("message").toString() == text) out.push_back(e);
        return out;
    }
    QStringList lastLines(int n = 12) const { return m_lines.mid(qMax(0, m_lines.size() - n)); }
    // Every line the peer printed so far.
    const QStringList& lines() const { return m_lines; }
    void read()
    {
        m_buffer += m_process.readAllStandardOutput();
        int nl;
        while ((nl = m_buffer.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_buffer.left(nl));
            m_buffer.remove(0, nl + 1);
            m_lines.append(line);
            if (line.startsWith("event "))
                m_events.push_back(QJsonDocument::fromJson(line.section(' ', 2).toUtf8()).object());
        }
    }

private:
    bool m_window;
    QTemporaryDir m_home;
    lctest::PeerProgram m_peer;
    QProcess& m_process;
    QByteArray m_buffer;
    QStringList m_lines;
    std::vector<QJsonObject> m_events;
};

inline QString quoted(const QString& text)
{
    const QByteArray a = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}

inline QString chatText(CYnLiveFormChat* chat)
{
    // The page keeps typed spaces as no-break spaces.
    QString body = chat->page()->mainFrame()->evaluateJavaScript("document.body.innerText").toString();
    body.replace(QChar(0x00A0), QLatin1Char(' '));
    return body;
}

inline int occurrences(CYnLiveFormChat* chat, const QString& text)
{
    return chatText(chat).count(text);
}

// Lists `userId`'s live courses at `mgr` until `courseId` is among them
// (15 s at most), then opens the live window: the window, or null when the
// course did not come or the window did not open.
inline CYnLiveForm* openWindowFor(CYnLiveMgr& mgr, int userId, int courseId)
{
    mgr.setLoginUser(userId);
    mgr.startLiveList();
    if (!lctest::pumpUntil(
            [&] {
                auto items = mgr.groupItems(2);
                return items && items->find(courseId);
            },
            15000))
        return nullptr;
    CYnLiveForm::open();
    return dynamic_cast<CYnLiveForm*>(getForm(eIdLive));
}

// The window of this process, signed in as `uid` (known to the room as
// `name`), in course `courseId`.
class Room
{
public:
    Room(int uid, const std::wstring& name) : m_uid(uid), m_name(name) {}
    ~Room() { close(); }

    // Signs in, builds the manager and opens the window (not yet the room).
    bool prepare()
    {
        if (!livemgr::service().isRunning() || !livemgr::signIn(m_uid, m_home.path())) return false;
        // The program reads the picture upload's reply with the chat's readers.
        ynInstallImApiReplyReaders();
        auto login = std::make_shared<_YnUserLogin>();
        login->id = m_uid;
        login->name = m_name;
        login->nickname = m_name;
        CYnCurrentUser::instance().setLogin(login, true);
        mgr = std::make_shared<CYnLiveMgr>();
        mgr->setNeighbours(lctest::quietRoomNeighbours(mgr, chatOptions));
        ynInstallLiveService(mgr);
        registerHandle(eIdLive, &handle);
        m_installed = true;
        mgr->setLoginUser(m_uid);
        mgr->startLiveList();
        CYnLiveForm::open();
        form = dynamic_cast<CYnLiveForm*>(getForm(eIdLive));
        if (!form) return false;
        ui = form->ui();
        return true;
    }

    // Enters the course once the lists know it; true when the chat page is
    // loaded and `peer` (unless 0) is among the room's users.
    bool enter(int courseId, int peer)
    {
        if (!lctest::pumpUntil(
                [&] {
                    for (int g = 0; g <= 8; ++g) {
                        auto items = mgr->groupItems(g);
                        if (items && items->find(courseId)) return true;
                    }
                    return false;
                },
                20000))
            return false;
        mgr->enterLiveCourse(courseId);
        return form->isVisible() &&
               lctest::pumpUntil(
                   [&] { return ui->chatView->isLoaded() && (peer == 0 || mgr->findUser(peer) != nullptr); },
                   30000);
    }

    void close()
    {
        if (!m_installed) return;
        m_installed = false;
        if (form) {
            form->closeForm();
            lctest::pumpUntil([&] { return mgr->liveChat() == nullptr; }, 10000);
        }
        mgr->setLoginUser(0);
        CYnLiveChatImpl::releasePending();
        ynInstallLiveService(nullptr);
        delete form;
        form = nullptr;
        unregisterHandle(eIdLive);
    }

    // The options of the room's chat client, read by prepare().
    CYnLiveChatImpl::Options chatOptions;
    std::shared_ptr<CYnLiveMgr> mgr;
    CYnLiveHandle handle;
    CYnLiveForm* form = nullptr;
    CYnLiveFormUi* ui = nullptr;

private:
    // Only the databases go here: HOME stays the process's, as the program's
    // folders (pictures among them) were settled from it at start.
    QTemporaryDir m_home;
    int m_uid;
    std::wstring m_name;
    bool m_installed = false;
};

}  // namespace liveroom

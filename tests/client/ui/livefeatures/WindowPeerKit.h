#pragma once
// Another person of the room with the program's real live window: a
// live_peer --window process (offscreen) with its own HOME. Its lines are
// read while this process's events are pumped, and its window answers
// live_peer's window commands (a selector is an object name, "name@K",
// "outer/inner" or "url:<part of a web view's address>").
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "../live/LiveRoomTestKit.h"

namespace liveroom {

class WindowPeer
{
public:
    // `options`: more of live_peer's options, after --window.
    explicit WindowPeer(int uid, const QStringList& options = {})
    {
        const QString home = m_home.path();
        for (const char* sub : {"Documents", ".config", ".local/share"}) QDir(home).mkpath(sub);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("XDG_DATA_HOME", home + "/.local/share");
        env.insert("XDG_DOCUMENTS_DIR", home + "/Documents");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        m_process.setProcessEnvironment(env);
        m_process.start(lctest::binDir() + "/live_peer",
                        QStringList{"--port", QString::number(livemgr::service().port()), "--uid",
                                    QString::number(uid), "--window"} +
                            options);
    }
    ~WindowPeer()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        send("quit");
        // A whole window to tear down: give it longer than a plain peer.
        if (!m_process.waitForFinished(8000)) m_process.kill();
        m_process.waitForFinished(2000);
    }
    WindowPeer(const WindowPeer&) = delete;
    WindowPeer& operator=(const WindowPeer&) = delete;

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
            if (t.elapsed() > ms || m_process.state() == QProcess::NotRunning) return done();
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
    QStringList lastLines(int n = 12) const { return m_lines.mid(qMax(0, m_lines.size() - n)); }
    std::vector<QJsonObject> events(int type) const
    {
        std::vector<QJsonObject> out;
        for (const QJsonObject& e : m_events)
            if (e.value("type").toInt() == type) out.push_back(e);
        return out;
    }

    // Signs in and opens the course's room in the window.
    bool enter(int courseId, int ms = 60000)
    {
        if (!waitFor([this] { return hasLine("ready"); }, ms)) return false;
        send("enter " + QString::number(courseId));
        return waitFor([this] { return hasLine("entered"); }, ms);
    }

    // Sends `command` and returns the first line from then on that starts
    // with `prefix`, or an error line; empty when neither came in time.
    QString ask(const QString& command, const QString& prefix, int ms = 15000)
    {
        const int from = m_lines.size();
        send(command);
        QString found;
        waitFor(
            [&] {
                for (int i = from; i < m_lines.size(); ++i)
                    if (m_lines[i].startsWith(prefix) || m_lines[i].startsWith("error")) {
                        found = m_lines[i];
                        return true;
                    }
                return false;
            },
            ms);
        return found;
    }
    // The JSON value a "verb sel ..." reply carries after "verb sel ".
    QJsonValue value(const QString& verb, const QString& sel, const QString& rest = QString(), int ms = 15000)
    {
        const QString prefix = verb + " " + sel + " ";
        const QString line = ask(rest.isEmpty() ? verb + " " + sel : prefix + rest, prefix, ms);
        if (!line.startsWith(prefix)) return QJsonValue();
        return QJsonDocument::fromJson(("[" + line.mid(prefix.size()) + "]").toUtf8()).array().at(0);
    }

    QString text(const QString& sel) { return value("text", sel).toString(); }
    bool visible(const QString& sel)
    {
        return ask("visible " + sel, "visible " + sel + " ") == "visible " + sel + " 1";
    }
    bool click(const QString& sel) { return ask("click " + sel, "clicked " + sel) == "clicked " + sel; }
    bool invoke(const QString& sel, const QString& slot)
    {
        const QString done = "invoked " + sel + " " + slot;
        return ask("invoke " + sel + " " + slot, done) == done;
    }
    // A script's result in the web view of `sel`.
    QJsonValue js(const QString& sel, const QString& script, int ms = 8000)
    {
        return value("js", sel, quoted(script), ms);
    }
    bool jsUntil(const QString& sel, const QString& script, int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (js(sel, script).toBool()) return true;
            lctest::pumpFor(100);
        }
        return false;
    }

private:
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

    QTemporaryDir m_home;
    QProcess m_process;
    QByteArray m_buffer;
    QStringList m_lines;
    std::vector<QJsonObject> m_events;
};

}  // namespace liveroom

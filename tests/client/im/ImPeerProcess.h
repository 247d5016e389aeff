#pragma once
// One im_peer process (a real IM manager in a HOME of its own, driven by
// standard input) as the tests see it: lines in, lines out.
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <vector>

#include "ImTestKit.h"
#include "PeerProgram.h"

namespace imtest {

struct Received
{
    int id = 0;
    int from = 0;
    QString text;
    QString url;  // a picture's address
};

class PeerProcess
{
public:
    // home: a folder of the test's to start again in (default: one of its own);
    // program: the peer program (im_peer, or chat_peer with its chat window);
    // settings: its environment's additions, "NAME=value" each.
    PeerProcess(int port, const QString& user, const QString& password, const QString& home = QString(),
                const QString& program = QStringLiteral("im_peer"), const QStringList& settings = {})
        : m_path(home.isEmpty() ? m_home.path() : home)
        , m_peer(program + " " + user)
        , m_process(m_peer.process())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_path);
        for (const QString& s : settings) env.insert(s.section('=', 0, 0), s.section('=', 1));
        m_peer.start(lctest::binDir() + "/" + program,
                     {"--url", QString("http://127.0.0.1:%1").arg(port), "--user", user, "--password",
                      password, "--home", m_path},
                     env);
    }
    QString home() const { return m_path; }
    // Ends it as kill -9 would, at once.
    void kill() { m_peer.kill(); }
    // Ends it with SIGTERM, as a session's end or a shutdown does.
    void terminate() { terminate(10000); }
    // The same, waiting at most `ms` (more in a sanitizer build) for its end:
    // true when it ended soundly in time; fault() tells what went wrong.
    bool terminate(int ms)
    {
        const bool sound = m_peer.terminate(ms);
        read();  // what it printed on its way out
        return sound;
    }
    QString fault() { return m_peer.fault(); }
    bool isRunning() const { return m_peer.isRunning(); }
    ~PeerProcess()
    {
        // The end of its input: it signs out and goes.
        if (m_peer.isRunning()) m_process.closeWriteChannel();
        m_peer.finish(10000);
    }

    void send(const QByteArray& line)
    {
        m_process.write(line + "\n");
        m_process.waitForBytesWritten(2000);
    }
    void sendText(bool troop, int dest, const QString& text)
    {
        const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        send(QByteArray(troop ? "send G " : "send P ") + QByteArray::number(dest) + " " +
             json.mid(1, json.size() - 2));
    }

    // Reads output until `done` holds or the bound passes.
    bool waitFor(const std::function<bool()>& done, int ms = 20000)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms || m_process.state() == QProcess::NotRunning) return done();
            m_process.waitForReadyRead(100);
            read();
        }
        return true;
    }
    // The last line starting with `start` (empty when none).
    QByteArray lastLine(const QByteArray& start)
    {
        for (auto it = m_lines.rbegin(); it != m_lines.rend(); ++it)
            if (it->startsWith(start)) return *it;
        return {};
    }
    // Sends a query command and waits for its answer line.
    QByteArray query(const QByteArray& command, const QByteArray& answer, int ms = 10000)
    {
        const int before = count(answer);
        send(command);
        waitFor([&] { return count(answer) > before; }, ms);
        return lastLine(answer);
    }
    bool hasLine(const QByteArray& start)
    {
        for (const auto& l : m_lines)
            if (l.startsWith(start)) return true;
        return false;
    }
    int count(const QByteArray& start)
    {
        int n = 0;
        for (const auto& l : m_lines) n += l.startsWith(start);
        return n;
    }
    // Everything the peer printed (for failure messages).
    std::string transcript() const
    {
        std::string out;
        for (const auto& l : m_lines) out += l.toStdString() + "\n";
        return out;
    }
    std::vector<Received> received()
    {
        std::vector<Received> out;
        for (const auto& l : m_lines) {
            if (!l.startsWith("recv ")) continue;
            const QJsonObject o = QJsonDocument::fromJson(l.mid(l.indexOf('{'))).object();
            out.push_back({o["id"].toInt(), o["from"].toInt(), o["text"].toString(), o["url"].toString()});
        }
        return out;
    }
    std::map<int, int> results()  // key -> value
    {
        std::map<int, int> out;
        for (const auto& l : m_lines) {
            const QList<QByteArray> p = l.split(' ');
            if (p.size() >= 4 && p[0] == "result") out[p[2].toInt()] = p[3].toInt();
        }
        return out;
    }

private:
    void read()
    {
        m_buffer += m_process.readAllStandardOutput();
        int nl;
        while ((nl = m_buffer.indexOf('\n')) >= 0) {
            m_lines.push_back(m_buffer.left(nl));
            m_buffer.remove(0, nl + 1);
        }
    }

    QTemporaryDir m_home;
    QString m_path;
    lctest::PeerProgram m_peer;
    QProcess& m_process;
    QByteArray m_buffer;
    std::vector<QByteArray> m_lines;
};

}  // namespace imtest

#pragma once
// A helper program a benchmark starts and speaks to by lines: lines to its
// standard input, its standard output read as lines (read it while it runs:
// a program whose output is not read stalls on a full pipe). It gets the
// end of its input when the object goes, and is killed when it does not end
// within 10 s of that.
#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <vector>

namespace lcbench {

class LineProcess
{
public:
    // home: its HOME (empty: this one's); settings: additions to its
    // environment, "NAME=value" each.
    LineProcess(const QString& program, const QStringList& args, const QString& home = QString(),
                const QStringList& settings = {})
    {
        if (!home.isEmpty() || !settings.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            if (!home.isEmpty()) env.insert("HOME", home);
            for (const QString& s : settings) env.insert(s.section('=', 0, 0), s.section('=', 1));
            m_p.setProcessEnvironment(env);
        }
        m_p.start(program, args);
        m_p.waitForStarted(10000);
    }
    ~LineProcess()
    {
        m_p.closeWriteChannel();
        if (!m_p.waitForFinished(10000)) m_p.kill();
        m_p.waitForFinished(2000);
    }
    void write(const QByteArray& line)
    {
        m_p.write(line + "\n");
        m_p.waitForBytesWritten(2000);
    }
    // Reads lines until one starts with `start` (true) or the bound passes.
    bool waitLine(const QByteArray& start, int ms, QByteArray* found = nullptr)
    {
        QElapsedTimer t;
        t.start();
        for (;;) {
            for (; m_seen < m_lines.size(); ++m_seen) {
                if (m_lines[m_seen].startsWith(start)) {
                    if (found) *found = m_lines[m_seen];
                    ++m_seen;
                    return true;
                }
            }
            if (t.elapsed() > ms || m_p.state() == QProcess::NotRunning) return false;
            m_p.waitForReadyRead(50);
            read();
        }
    }
    const std::vector<QByteArray>& lines() const { return m_lines; }
    bool running() const { return m_p.state() == QProcess::Running; }
    void poll()
    {
        m_p.waitForReadyRead(1);
        read();
    }
    bool has(const QByteArray& start, QByteArray* found = nullptr) const
    {
        for (const auto& l : m_lines)
            if (l.startsWith(start)) {
                if (found) *found = l;
                return true;
            }
        return false;
    }
    int count(const QByteArray& start) const
    {
        int n = 0;
        for (const auto& l : m_lines) n += l.startsWith(start);
        return n;
    }

private:
    void read()
    {
        m_buffer += m_p.readAllStandardOutput();
        int nl;
        while ((nl = m_buffer.indexOf('\n')) >= 0) {
            m_lines.push_back(m_buffer.left(nl));
            m_buffer.remove(0, nl + 1);
        }
    }
    QProcess m_p;
    QByteArray m_buffer;
    std::vector<QByteArray> m_lines;
    std::size_t m_seen = 0;
};

}  // namespace lcbench

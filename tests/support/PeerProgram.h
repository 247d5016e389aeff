#pragma once
// A program a test starts as a peer (im_peer, live_peer), read and reaped.
// What it writes on standard error is kept as it comes. The test fails when
// the peer ends by a signal the test did not send, with a sanitizer's exit
// code, leaves a sanitizer's report file, or does not end when it is told
// to; the failure shows the peer's standard error (and the report file when
// the sanitizer writes its reports to files, log_path). When the test failed
// for any other reason, the peer's standard error is printed at its end too.
//
// The driver of a peer speaks to it through process() and tells it to go in
// its own way (a "quit" line, the end of its input), then calls finish().
//
// Header only; needs Qt Core and GoogleTest.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <csignal>
#include <cstring>
#include <iostream>
#include <string>

#include "SanitizerSlowdown.h"

namespace lctest {

// The exit code a sanitizer ends a peer with after a report. It is set in
// the peer's environment, so that no exit of the peer's own (1 when it could
// not sign in, 2 for bad arguments) is taken for a sanitizer's.
constexpr int kPeerSanitizerExitCode = 86;

class PeerProgram
{
public:
    // `name`: how failure messages call it.
    explicit PeerProgram(QString name) : m_name(std::move(name)) {}
    ~PeerProgram()
    {
        // A driver that did not finish it: it goes as the test ends, which
        // is no fault of the peer's.
        if (m_process.state() != QProcess::NotRunning) kill();
        check();
    }
    PeerProgram(const PeerProgram&) = delete;
    PeerProgram& operator=(const PeerProgram&) = delete;

    void start(const QString& program, const QStringList& args,
               QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
    {
#if defined(__SANITIZE_ADDRESS__)
        addOption(env, "ASAN_OPTIONS", QStringLiteral("exitcode=%1").arg(kPeerSanitizerExitCode));
        // With GCC, UndefinedBehaviorSanitizer is a runtime of its own that
        // reads only its own options: left to itself it prints a finding and
        // goes on, or, told to halt, ends the peer with 1, which is an exit
        // of the peer's own. A finding ends the peer with the code above.
        addOption(env, "UBSAN_OPTIONS",
                  QStringLiteral("halt_on_error=1:exitcode=%1").arg(kPeerSanitizerExitCode));
        // (No list of the suppressions used: with log_path it would leave a
        // report file of a clean peer.)
        addOption(env, "LSAN_OPTIONS",
                  QStringLiteral("exitcode=%1:print_suppressions=0").arg(kPeerSanitizerExitCode));
#elif defined(__SANITIZE_THREAD__)
        addOption(env, "TSAN_OPTIONS", QStringLiteral("exitcode=%1").arg(kPeerSanitizerExitCode));
#endif
        m_env = env;
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(program, args);
        m_process.waitForStarted(scaledMs(10000));
        m_pid = m_process.processId();
    }

    QProcess& process()
    {
        return m_process;
    }
    bool isRunning() const
    {
        return m_process.state() != QProcess::NotRunning;
    }

    // Everything it wrote on standard error so far.
    const QByteArray& standardError()
    {
        m_stderr += m_process.readAllStandardError();
        return m_stderr;
    }

    // Ends it at once, as kill -9 would; that end is the test's own.
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        m_killed = true;
        m_process.kill();
        m_process.waitForFinished(scaledMs(10000));
    }

    // Ends it with SIGTERM, as a session's end or a shutdown does, and waits
    // for its end as finish() does; that signal is the test's own too.
    bool terminate(int ms)
    {
        sendTerminate();
        return finish(ms);
    }

    // Sends SIGTERM without waiting (a test that sends it more than once);
    // an end by that signal is the test's own.
    void sendTerminate()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        m_terminated = true;
        m_process.terminate();
    }

    // After the driver told it to go: waits for its end (at most `ms`, more
    // in a sanitizer build), kills it when it does not come, and checks how
    // it ended. True when it ended soundly.
    bool finish(int ms)
    {
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(scaledMs(ms))) {
            m_hungMs = scaledMs(ms);
            m_process.kill();
            m_process.waitForFinished(scaledMs(10000));
        }
        return check();
    }

    // What went wrong with its end; empty when nothing did (or it runs).
    QString fault()
    {
        if (m_process.state() != QProcess::NotRunning) return QString();
        if (m_pid == 0) return QStringLiteral("could not be started: ") + m_process.errorString();
        if (m_hungMs)
            return QStringLiteral("did not end within %1 ms of being told to, and was killed").arg(m_hungMs);
        // On a crash QProcess gives the signal's number as the code.
        const int signal = m_process.exitCode();
        if (m_process.exitStatus() == QProcess::CrashExit && !m_killed &&
            !(m_terminated && signal == SIGTERM)) {
            return QStringLiteral("ended by signal %1 (%2)")
                .arg(signal)
                .arg(QString::fromLocal8Bit(strsignal(signal)));
        }
        if (m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == kPeerSanitizerExitCode)
            return QStringLiteral("ended with the sanitizer's exit code %1").arg(kPeerSanitizerExitCode);
        if (!reportFiles().isEmpty()) return QStringLiteral("left a sanitizer's report");
        return QString();
    }

    // Where the sanitizer reading the options `name` of `env` writes its
    // reports (the log_path named last, also in a file the options include);
    // empty when none is named.
    static QString logPath(const QProcessEnvironment& env, const char* name)
    {
        QString path;
        readLogPath(env.value(QString::fromLatin1(name)), path, 0);
        return path;
    }

    // Whether a sanitizer's report path names files (not empty, "stderr"
    // or "stdout").
    static bool namesReportFile(const QString& path)
    {
        return !path.isEmpty() && path != QLatin1String("stderr") && path != QLatin1String("stdout");
    }
    // The files a sanitizer with the report path `path` wrote for process
    // `pid`: with log_path=P they are P.<pid>, or P.<program>.<pid> with
    // log_exe_name.
    static QStringList reportFilesOf(const QString& path, qint64 pid)
    {
        QStringList out;
        if (pid == 0 || !namesReportFile(path)) return out;
        const QFileInfo base(path);
        const QString suffix = '.' + QString::number(pid);
        for (const QFileInfo& f : QDir(base.absolutePath()).entryInfoList({base.fileName() + ".*"}, QDir::Files))
            if (f.fileName().endsWith(suffix)) out.append(f.absoluteFilePath());
        return out;
    }

private:
    static void readLogPath(const QString& options, QString& path, int depth)
    {
        static const QRegularExpression separators(QStringLiteral("[:\\s,]+"));
        for (const QString& option : options.split(separators, Qt::SkipEmptyParts)) {
            if (option.startsWith(QLatin1String("log_path="))) path = option.mid(9);
            const int equals = option.indexOf('=');
            const QString key = option.left(equals);
            if (equals < 0 || depth > 4 ||
                (key != QLatin1String("include") && key != QLatin1String("include_if_exists")))
                continue;
            QFile file(option.mid(equals + 1));
            if (file.open(QIODevice::ReadOnly))
                readLogPath(QString::fromLocal8Bit(file.read(64 * 1024)), path, depth + 1);
        }
    }

    static void addOption(QProcessEnvironment& env, const char* name, const QString& option)
    {
        const QString old = env.value(QString::fromLatin1(name));
        env.insert(QString::fromLatin1(name), old.isEmpty() ? option : old + ':' + option);
    }

    // The files a sanitizer wrote its reports of this process to.
    QStringList reportFiles() const
    {
        QStringList out;
        for (const char* name : {"ASAN_OPTIONS", "TSAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            for (const QString& file : reportFilesOf(logPath(m_env, name), m_pid))
                if (!out.contains(file)) out.append(file);
        return out;
    }

    static QByteArray tail(const QByteArray& text, int bytes)
    {
        return text.size() <= bytes ? text : "[...]\n" + text.right(bytes);
    }

    bool check()
    {
        if (m_checked || m_process.state() != QProcess::NotRunning) return true;
        m_checked = true;
        standardError();
        const QString what = fault();
        std::string shown;
        if (!m_stderr.isEmpty())
            shown += "--- its standard error ---\n" + tail(m_stderr, 64 * 1024).toStdString() + "\n";
        for (const QString& file : reportFiles()) {
            QFile f(file);
            if (f.open(QIODevice::ReadOnly))
                shown += "--- " + file.toStdString() + " ---\n" + tail(f.readAll(), 64 * 1024).toStdString() +
                         "\n";
        }
        if (!what.isEmpty()) {
            ADD_FAILURE() << m_name.toStdString() << " (pid " << m_pid << ") " << what.toStdString() << "\n"
                          << shown;
            return false;
        }
        if (::testing::Test::HasFailure() && !shown.empty())
            std::cerr << m_name.toStdString() << " (pid " << m_pid << "):\n" << shown << std::flush;
        return true;
    }

    QString m_name;
    QProcess m_process;
    QProcessEnvironment m_env;
    qint64 m_pid = 0;
    QByteArray m_stderr;
    bool m_killed = false;
    bool m_terminated = false;
    bool m_checked = false;
    int m_hungMs = 0;
};

}  // namespace lctest

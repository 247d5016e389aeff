// The helper programs the client starts beside itself, run for real.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>

#include "ProcessEnd.h"
#include "TestEnv.h"
#include "XServer.h"

namespace {

int runTool(const QString& name, const QStringList& args, const QProcessEnvironment& env = {},
            QByteArray* out = nullptr)
{
    QProcess p;
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(lctest::binDir() + "/" + name, args);
    if (!p.waitForFinished(30000)) {
        p.kill();
        return -100;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -200;
}

// A private X server for the clipboard checks; skipped where Xvfb is absent.
class Xvfb
{
public:
    Xvfb() { m_why = lctest::startXServer(m_programs, QSize(640, 480), &m_display); }
    bool ok() const { return m_why.empty(); }
    const std::string& why() const { return m_why; }
    QProcessEnvironment env() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("DISPLAY", display());
        e.insert("QT_QPA_PLATFORM", "xcb");
        return e;
    }
    QString display() const { return QString::fromStdString(m_display); }

private:
    lctest::SpawnedPrograms m_programs;
    std::string m_display;
    std::string m_why;
};

// The serving copies of the screenshot tool on `display`. The capture
// starts its copy detached, so it is no child of ours: its program, its
// first argument and its display tell it apart.
QList<qint64> servingCopies(const QString& display)
{
    QList<qint64> out;
    const QString program = QFileInfo(lctest::binDir() + "/screenshot").canonicalFilePath();
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || QFileInfo("/proc/" + entry + "/exe").canonicalFilePath() != program) continue;
        const QList<QByteArray> args = lctest::readFile("/proc/" + entry + "/cmdline").split('\0');
        const QList<QByteArray> env = lctest::readFile("/proc/" + entry + "/environ").split('\0');
        if (args.size() > 1 && args.at(1) == "--serve" && env.contains("DISPLAY=" + display.toUtf8()))
            out << pid;
    }
    return out;
}

}  // namespace

TEST(Ynupdate, AnswersNoUpdate)
{
    EXPECT_EQ(runTool("ynupdate", {"-version", "3.2.0"}), 0);
    EXPECT_EQ(runTool("ynupdate", {"-version", "3.2.0", "-slient", "true"}), 0);
}

TEST(Screenshot, LeavesThePictureOnTheClipboardAfterExit)
{
    Xvfb x;
    if (!x.ok()) GTEST_SKIP() << x.why();
    ASSERT_EQ(runTool("screenshot", {}, x.env()), 0);
    const QList<qint64> serving = servingCopies(x.display());
    ASSERT_EQ(serving.size(), 1);

    // The capturing process has ended; the picture must still be there.
    QProcess xclip;
    xclip.setProcessEnvironment(x.env());
    xclip.start("xclip", {"-o", "-selection", "clipboard", "-t", "image/png"});
    ASSERT_TRUE(xclip.waitForFinished(10000));
    const QByteArray png = xclip.readAllStandardOutput();
    ASSERT_GT(png.size(), 8);
    EXPECT_EQ(png.left(4), QByteArray("\x89PNG"));

    // Taking the clipboard over ends the serving copy. Its end is awaited
    // before the X server goes: a server gone while it still quits breaks
    // its connection, and a broken display is never closed (LeakSanitizer
    // then reports libX11's blocks).
    QProcess own;
    own.setProcessEnvironment(x.env());
    own.start("sh", {"-c", "echo taken | xclip -selection clipboard"});
    ASSERT_TRUE(own.waitForFinished(10000));
    if (!lctest::pumpUntil([&] { return lctest::processHasEnded(serving.first()); }, 10000)) {
        ADD_FAILURE() << "the serving copy still runs after another program took the clipboard";
        ::kill(static_cast<pid_t>(serving.first()), SIGKILL);
    }
}

TEST(Screenshot, FailsWithoutAScreen)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "minimal");
    EXPECT_NE(runTool("screenshot", {}, env), 0);
}

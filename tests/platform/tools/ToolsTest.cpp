// The helper programs the client starts beside itself, run for real.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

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
        e.insert("DISPLAY", QString::fromStdString(m_display));
        e.insert("QT_QPA_PLATFORM", "xcb");
        return e;
    }

private:
    lctest::SpawnedPrograms m_programs;
    std::string m_display;
    std::string m_why;
};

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

    // The capturing process has ended; the picture must still be there.
    QProcess xclip;
    xclip.setProcessEnvironment(x.env());
    xclip.start("xclip", {"-o", "-selection", "clipboard", "-t", "image/png"});
    ASSERT_TRUE(xclip.waitForFinished(10000));
    const QByteArray png = xclip.readAllStandardOutput();
    ASSERT_GT(png.size(), 8);
    EXPECT_EQ(png.left(4), QByteArray("\x89PNG"));

    // Taking the clipboard over ends the serving copy.
    QProcess own;
    own.setProcessEnvironment(x.env());
    own.start("sh", {"-c", "echo taken | xclip -selection clipboard"});
    own.waitForFinished(10000);
}

TEST(Screenshot, FailsWithoutAScreen)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "minimal");
    EXPECT_NE(runTool("screenshot", {}, env), 0);
}

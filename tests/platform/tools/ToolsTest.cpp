// The helper programs the client starts beside itself, run for real.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "TestEnv.h"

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
    Xvfb()
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            return;
        for (int n = 140; n < 160 && !m_ok; ++n) {
            // A number another server holds is skipped; the server is ready
            // once its socket is there (a busy machine may take seconds).
            const QString socket = QString("/tmp/.X11-unix/X%1").arg(n);
            if (QFile::exists(socket) || QFile::exists(QString("/tmp/.X%1-lock").arg(n)))
                continue;
            m_display = QString(":%1").arg(n);
            m_proc.start("Xvfb", {m_display, "-screen", "0", "640x480x24", "-nolisten", "tcp"});
            m_proc.waitForStarted(5000);
            for (int waited = 0; waited < 10000 && m_proc.state() == QProcess::Running && !QFile::exists(socket);
                 waited += 20)
                m_proc.waitForFinished(20);
            m_ok = m_proc.state() == QProcess::Running && QFile::exists(socket);
        }
    }
    ~Xvfb()
    {
        m_proc.terminate();
        m_proc.waitForFinished(3000);
    }
    bool ok() const { return m_ok; }
    QProcessEnvironment env() const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("DISPLAY", m_display);
        e.insert("QT_QPA_PLATFORM", "xcb");
        return e;
    }

private:
    QProcess m_proc;
    QString m_display;
    bool m_ok = false;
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
    if (!x.ok())
        GTEST_SKIP() << "no Xvfb";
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

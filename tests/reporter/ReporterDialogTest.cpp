// The report dialog on the offscreen platform: its texts, its choices, and
// what OK does with them (upload and restart replaced by recorders).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "CreporterDlg.h"
#include "ReporterApp.h"
#include "TestEnv.h"

namespace {

// Each test gets a fresh temporary folder holding a dump file, and a CreporterApp set up from a
// command line that names that dump. The tests build a CreporterDlg on this app, drive its widgets
// directly without running an event loop of their own, and then look at two traces: the .txt files
// in the log folder and the program paths gathered in started. SetUp has to succeed first, since a
// failed ASSERT there keeps the test body from running.
class Dialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        dump = dir.path() + "/dumps/6f1c-77aa_3.2.0.dmp";
        ASSERT_TRUE(lctest::writeFile(dump, "dump"));
        app.setReportFolder((dir.path() + "/log").toStdWString());
        // Returning true reports a successful start, so the path is recorded while no process is
        // launched.
        app.setStartProgram([this](const std::wstring& p) {
            started.push_back(p);
            return true;
        });
        // Mode http accepts any server and sends nothing: the dialog alone
        // is under test here.
        ASSERT_TRUE(app.parseCommandLine({L"reporter", L"-mode", L"http", L"-project", L"/opt/app/liveclass",
                                          L"-version", L"3.2.0", L"-dump", dump.toStdWString()}));
    }
    // A log folder that was never created also gives an empty list, so isEmpty() holds whether or
    // not the folder exists.
    QStringList reports() const { return QDir(dir.path() + "/log").entryList({"*.txt"}, QDir::Files); }

    QTemporaryDir dir;
    QString dump;
    CreporterApp app;
    std::vector<std::wstring> started;
};

TEST_F(Dialog, showsTheApologyTheChoicesAndTheErrorNumber)
{
    CreporterDlg dialog(app);
    dialog.show();
    EXPECT_EQ("Reporter", dialog.windowTitle());
    EXPECT_EQ(QString::fromWCharArray(L"liveclass遇到错误退出，给您带来不便，我们深表歉意！"),
              dialog.messageLabel()->text());
    EXPECT_EQ(QString::fromWCharArray(L"发送错误报告"), dialog.sendCheck()->text());
    EXPECT_EQ(QString::fromWCharArray(L"重启程序"), dialog.restartCheck()->text());
    EXPECT_TRUE(dialog.sendCheck()->isChecked());
    EXPECT_TRUE(dialog.restartCheck()->isChecked());
    // The dump's path without its folder and its last suffix: 6f1c-77aa_3.2.0.dmp gives
    // 6f1c-77aa_3.2.0, the dots of the version staying.
    EXPECT_EQ("6f1c-77aa_3.2.0", dialog.errorIdLabel()->text());
    EXPECT_EQ(QString::fromWCharArray(L"确定"), dialog.okButton()->text());

    // The prompt is grey and goes away while the box has the focus.
    CBugEdit* edit = dialog.reasonEdit();
    EXPECT_EQ(QString::fromWCharArray(L"这个问题是如何出现的?"), edit->toPlainText());
    EXPECT_EQ(QColor(0x80, 0x80, 0x80), edit->palette().color(QPalette::Text));
    dialog.activateWindow();
    edit->setFocus();
    QApplication::processEvents();
    // Focus depends on the platform activating the window; where it does not, the prompt's hiding
    // and return go unchecked.
    if (edit->hasFocus()) {
        EXPECT_TRUE(edit->toPlainText().isEmpty());
        dialog.sendCheck()->setFocus();
        QApplication::processEvents();
        EXPECT_TRUE(edit->showsPrompt());
    }
    edit->setPlainText("typed");
    EXPECT_EQ(QColor(Qt::black), edit->palette().color(QPalette::Text));

    const QByteArray shot = qgetenv("LC_REPORTER_SCREENSHOT");
    if (!shot.isEmpty()) dialog.grab().save(QString::fromLocal8Bit(shot));
}

TEST_F(Dialog, okWritesTheReportAndRestartsAsChecked)
{
    CreporterDlg dialog(app);
    dialog.show();
    dialog.reasonEdit()->setPlainText("line one\nline two");
    dialog.okButton()->click();
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(1, reports().size());
    // Fatal on purpose: with an empty list, started[0] below would read out of bounds.
    ASSERT_EQ(1u, started.size());
    EXPECT_EQ(L"/opt/app/liveclass", started[0]);
}

TEST_F(Dialog, clearedChoicesWriteNothingAndRestartNothing)
{
    CreporterDlg dialog(app);
    dialog.show();
    // Both boxes start checked, so each has to be cleared before OK.
    dialog.sendCheck()->setChecked(false);
    dialog.restartCheck()->setChecked(false);
    dialog.okButton()->click();
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_TRUE(started.empty());
}

TEST_F(Dialog, closingTheDialogDoesNothing)
{
    CreporterDlg dialog(app);
    dialog.show();
    // Both boxes are still checked here, which shows that the choices take effect through OK and
    // not through closing.
    dialog.reject();
    EXPECT_EQ(QDialog::Rejected, dialog.result());
    EXPECT_TRUE(reports().isEmpty());
    EXPECT_TRUE(started.empty());
}

}  // namespace

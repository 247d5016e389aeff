#pragma once
// The report dialog: the apology, the two choices (send the report, restart
// the program), a box for what happened and the error number (the dump's
// name). OK hands the choices to CreporterApp::finish; closing it any other
// way does nothing.
#include <QDialog>
#include <QPlainTextEdit>

class CreporterApp;
class QCheckBox;
class QLabel;
class QPushButton;

// A multi-line edit that shows a grey prompt while it is empty.
class CBugEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    CBugEdit(const QString& prompt, QWidget* parent = nullptr);
    bool showsPrompt() const { return toPlainText() == m_prompt; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void updateColor();
    QString m_prompt;
};

class CreporterDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CreporterDlg(CreporterApp& app, QWidget* parent = nullptr);

    QLabel* messageLabel() const { return m_message; }
    QLabel* errorIdLabel() const { return m_errorId; }
    QCheckBox* sendCheck() const { return m_send; }
    QCheckBox* restartCheck() const { return m_restart; }
    CBugEdit* reasonEdit() const { return m_reason; }
    QPushButton* okButton() const { return m_ok; }

private:
    void onBnClickedOk();

    CreporterApp& m_app;
    QLabel* m_message = nullptr;
    QLabel* m_errorId = nullptr;
    QCheckBox* m_send = nullptr;
    QCheckBox* m_restart = nullptr;
    CBugEdit* m_reason = nullptr;
    QPushButton* m_ok = nullptr;
};

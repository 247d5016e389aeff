/*
 * Shows the apology and the user's choices, and passes them to the application object when OK is
 * clicked. The constructor takes the project and dump names from the sender, so the command line
 * has to be parsed first for them to appear. The edit box holds its prompt as real text, swapped
 * in and out as the focus changes, and one comparison with that prompt decides both the text
 * colour and whether a reason was given.
 */
#include "CreporterDlg.h"

#include <mycpp/myFile.h>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "ReporterApp.h"

using mycpp::myFile;

namespace {

// The dialog's layout is given in dialog units of a 9-point dialog font.
QRect dlu(int x, int y, int w, int h)
{
    // Pixels per dialog unit, across and down. Position and size are rounded separately: dlu(168,
    // 160, 50, 14) gives 294, 300, 87.5 and 26.25, so a rectangle at 294, 300 of 88 by 26.
    const double fx = 1.75, fy = 1.875;
    return QRect(qRound(x * fx), qRound(y * fy), qRound(w * fx), qRound(h * fy));
}

}  // namespace

CBugEdit::CBugEdit(const QString& prompt, QWidget* parent) : QPlainTextEdit(parent), m_prompt(prompt)
{
    setPlainText(prompt);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Connected after the prompt is set, so the first colouring needs the direct call below; later
    // changes, typed or made by code, arrive through the signal.
    connect(this, &QPlainTextEdit::textChanged, this, &CBugEdit::updateColor);
    updateColor();
}

void CBugEdit::focusInEvent(QFocusEvent* event)
{
    // Removed before the user can type into it. A text equal to the prompt counts as the prompt,
    // even when the user typed it.
    if (showsPrompt()) clear();
    QPlainTextEdit::focusInEvent(event);
}

void CBugEdit::focusOutEvent(QFocusEvent* event)
{
    // Blanks or line ends alone are not empty and stay as the reason.
    if (toPlainText().isEmpty()) setPlainText(m_prompt);
    QPlainTextEdit::focusOutEvent(event);
}

void CBugEdit::updateColor()
{
    QPalette p = palette();
    p.setColor(QPalette::Text, showsPrompt() ? QColor(0x80, 0x80, 0x80) : QColor(Qt::black));
    p.setColor(QPalette::Base, QApplication::palette().color(QPalette::Base));
    setPalette(p);
}

CreporterDlg::CreporterDlg(CreporterApp& app, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_app(app)
{
    setWindowTitle("Reporter");
    setObjectName("CreporterDlg");
    QFont font("MS Shell Dlg");
    font.setPointSize(9);
    setFont(font);
    resize(dlu(0, 0, 225, 181).size());
    const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxCritical);
    setWindowIcon(icon);

    CrashSenderRemote* sender = app.sender();
    const std::wstring project = sender ? sender->project : std::wstring();
    const std::wstring dump = sender ? sender->dumpFile : std::wstring();

    QLabel* iconLabel = new QLabel(this);
    iconLabel->setGeometry(dlu(10, 9, 20, 20));
    iconLabel->setPixmap(icon.pixmap(iconLabel->size()));

    m_message = new QLabel(this);
    m_message->setObjectName("labelMessage");
    m_message->setGeometry(dlu(34, 12, 184, 21));
    m_message->setWordWrap(true);
    m_message->setText(QString::fromWCharArray(L"%1遇到错误退出，给您带来不便，我们深表歉意！")
                           .arg(QString::fromStdWString(myFile::getFileName(project))));

    m_send = new QCheckBox(QString::fromWCharArray(L"发送错误报告"), this);
    m_send->setObjectName("checkSend");
    m_send->setGeometry(dlu(7, 36, 80, 10));
    m_send->setChecked(true);

    m_restart = new QCheckBox(QString::fromWCharArray(L"重启程序"), this);
    m_restart->setObjectName("checkRestart");
    m_restart->setGeometry(dlu(7, 51, 80, 10));
    m_restart->setChecked(true);

    m_reason = new CBugEdit(QString::fromWCharArray(CreporterApp::prompt()), this);
    m_reason->setObjectName("editReason");
    m_reason->setGeometry(dlu(7, 66, 211, 67));

    QLabel* errorCaption = new QLabel(QString::fromWCharArray(L"错误号："), this);
    errorCaption->setGeometry(dlu(7, 137, 33, 10));
    m_errorId = new QLabel(QString::fromStdWString(myFile::getBaseName(dump)), this);
    m_errorId->setObjectName("labelErrorId");
    m_errorId->setGeometry(dlu(40, 137, 178, 10));
    m_errorId->setTextInteractionFlags(Qt::TextSelectableByMouse);

    QFrame* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(dlu(7, 155, 211, 1));

    m_ok = new QPushButton(QString::fromWCharArray(L"确定"), this);
    m_ok->setObjectName("buttonOk");
    m_ok->setGeometry(dlu(168, 160, 50, 14));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &CreporterDlg::onBnClickedOk);
}

void CreporterDlg::onBnClickedOk()
{
    // Hidden first because `finish` writes, uploads and restarts before it returns, and the window
    // could not respond meanwhile. The hidden widgets keep their state and can still be read.
    hide();
    const QString reason = m_reason->showsPrompt() ? QString() : m_reason->toPlainText();
    m_app.finish(m_send->isChecked(), m_restart->isChecked(), reason.toStdWString());
    accept();
}

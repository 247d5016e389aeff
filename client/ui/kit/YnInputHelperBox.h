/*
 * Declares the input box and the separate object that holds its widget pointers.
 */
#pragma once
// Asks for one line of text in a modal window; exec returns 1 when the user
// confirmed a non-empty text, 0 otherwise.
#include <QObject>

#include "YnModalBox.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QValidator;

class CYnInputHelperBoxUi : public QObject
{
    Q_OBJECT
public:
    explicit CYnInputHelperBoxUi(QObject* parent) : QObject(parent) {}
    void setupUi(QWidget* box);
    void retranslateUi();

    // These stay null until setupUi has run; retranslateUi uses the three buttons, so it must not
    // be called earlier.
    QWidget* widgetMain = nullptr;
    QLabel* labelTitle = nullptr;
    QPushButton* buttonClose = nullptr;
    QLineEdit* editText = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonCancel = nullptr;
};

class CYnInputHelperBox : public CYnModalBox
{
    Q_OBJECT
public:
    explicit CYnInputHelperBox(QWidget* parent = nullptr);
    ~CYnInputHelperBox() override;

    void setTitle(const QString& title);
    void setPlaceholderText(const QString& text);
    void setValidator(QValidator* validator);
    QString text() const;
    // Blocks in a local event loop. It empties the field on entry, so text put there beforehand
    // through ui() is lost.
    int exec();

    CYnInputHelperBoxUi* ui() const { return m_ui; }

protected:
    void keyPressEvent(QKeyEvent* ev) override;

private:
    CYnInputHelperBoxUi* m_ui;
};

#pragma once
// The modal yes/no question: returns 1 for confirm and 0 for cancel (also
// for Escape and for a close by any other means) from one call, running a
// local event loop meanwhile.
#include <QObject>

#include "YnModalBox.h"

class QLabel;
class QPushButton;

class CYnAskBoxUi : public QObject
{
    Q_OBJECT
public:
    void setupUi(QWidget* box);
    void retranslateUi();

    QWidget* widgetMain = nullptr;
    QLabel* labelText = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonCancel = nullptr;
};

class CYnAskBox : public CYnModalBox
{
    Q_OBJECT
public:
    explicit CYnAskBox(QWidget* parent = nullptr);
    ~CYnAskBox() override;

    void setButtonText(const QString& confirmText, const QString& cancelText);
    int exec(const QString& question = QString());
    // One question in a box of its own, destroyed once answered.
    static int ask(QWidget* parent, const QString& question);

    CYnAskBoxUi* ui() const { return m_ui; }

protected:
    void keyPressEvent(QKeyEvent* ev) override;

private:
    void fitQuestion();

    CYnAskBoxUi* m_ui;
};

#pragma once
// The widget tree of the login window: title bar, avatar band, and a stacked
// input page and logging-in page, all over the logging-in animation panel.
// Texts translate in the context "QObject".
#include <QObject>

class CYNWidget;
class CYnLoginControlLoging;
class CYnLoginControlPassowrdEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

class CYnLoginFormUi : public QObject
{
public:
    explicit CYnLoginFormUi(QWidget* window);

    void setupUi(QWidget* window);
    void retranslateUi(QWidget* window);

    CYNWidget* widgetMain = nullptr;
    CYnLoginControlLoging* widgetLogining = nullptr;
    int autoLoginTimer = 0;  // id of the running auto-login timer, 0 for none
    QLabel* labelTitle = nullptr;
    QLabel* labelAvatar = nullptr;
    QLabel* labelName = nullptr;
    QLabel* labelPass = nullptr;
    QLabel* labelNoAccount = nullptr;
    QLabel* labelLogingText = nullptr;
    QLabel* labelLogingImage = nullptr;
    QComboBox* comboboxName = nullptr;
    CYnLoginControlPassowrdEdit* editPass = nullptr;
    QCheckBox* checkboxRemmber = nullptr;
    QCheckBox* checkboxAutoLogin = nullptr;
    QPushButton* buttonMin = nullptr;
    QPushButton* buttonClose = nullptr;
    QPushButton* buttonLogin = nullptr;
    QPushButton* buttonRegAccount = nullptr;
    QPushButton* buttonCancel = nullptr;
    QStackedWidget* stackedWidget = nullptr;
};

#pragma once
// The designer part of the extended profile window: the card's tree with a
// tab strip at the foot of the header and the extend page (inviter, QQ,
// phone, e-mail, registration date).
#include <QCoreApplication>

#include "YnDataFormWidgets.h"

class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

class CYnDataExtendFormUi : public YnDataFormWidgets
{
    Q_DECLARE_TR_FUNCTIONS(CYnDataExtendForm)

public:
    QWidget* widgettop = nullptr;
    QHBoxLayout* horizontalLayout_71 = nullptr;
    QHBoxLayout* horizontalLayout_6 = nullptr;
    QCheckBox* dataButton = nullptr;
    QCheckBox* extendButton = nullptr;
    QStackedWidget* tabstackedWidget = nullptr;
    QWidget* pageedit = nullptr;
    QVBoxLayout* verticalLayout_11 = nullptr;
    QVBoxLayout* verticalLayout_8 = nullptr;
    QWidget* pageother = nullptr;
    QGridLayout* gridLayout_5 = nullptr;
    QGridLayout* gridLayout_3 = nullptr;
    QLabel* label_InviteNameLeft = nullptr;
    QLabel* label_InviteNameRight = nullptr;
    QLabel* qq = nullptr;
    QLabel* qq2 = nullptr;
    QLabel* phone = nullptr;
    QLabel* phone2 = nullptr;
    QLabel* email = nullptr;
    QLabel* email2 = nullptr;
    QLabel* regtime = nullptr;
    QLabel* regtime2 = nullptr;

    void setupUi(QWidget* window);
    void retranslateUi(QWidget* window);
};

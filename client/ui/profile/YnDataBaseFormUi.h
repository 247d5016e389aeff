#pragma once
// The designer part of the user profile card: its widget tree with the
// object names its style sheet (formdata.css) selects on.
#include "YnDataFormWidgets.h"

class QVBoxLayout;
class QHBoxLayout;
class QLabel;
class QWidget;

class CYnDataBaseFormUi : public YnDataFormWidgets
{
public:
    QHBoxLayout* horizontalLayout_6 = nullptr;  // home and add-friend row
    QHBoxLayout* horizontalLayout_8 = nullptr;  // remark label row
    QWidget* readPage = nullptr;
    QVBoxLayout* verticalLayout_12 = nullptr;
    QWidget* writePage = nullptr;
    QVBoxLayout* verticalLayout_11 = nullptr;
    QLabel* writemyusernametip = nullptr;

    void setupUi(QWidget* window);
    void retranslateUi(QWidget* window);
};

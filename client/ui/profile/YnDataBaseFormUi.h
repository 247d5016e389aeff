#pragma once
// The designer part of the user profile card: its widget tree with the
// object names its style sheet (formdata.css) selects on.
#include "YnDataFormWidgets.h"

class QWidget;

class CYnDataBaseFormUi : public YnDataFormWidgets
{
public:
    void setupUi(QWidget* window);
    void retranslateUi(QWidget* window);
};

/*
 * Assembles the card from the shared ynprofileui builders: frame, header, bottom stack, pages,
 * then the closing step. The order matters, since the header goes into widgetmain and
 * verticalLayout_2, which must exist by then.
 */
#include "YnDataBaseFormUi.h"

#include <QMetaObject>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "YnDataFormUiParts.h"

void CYnDataBaseFormUi::setupUi(QWidget* window)
{
    ynprofileui::buildFrame(*this, window, "CYnDataBaseForm", QSize(495, 580));
    ynprofileui::buildHeader(*this, widgetmain, "horizontalLayout_6", true, true);
    verticalLayout_2->addWidget(widgetheader);
    stackedWidget = ynprofileui::buildBottom(*this, "stackedWidget", false);
    ynprofileui::buildPages(*this,
                            {"readPage", "verticalLayout_12", "horizontalLayout_8", "writePage",
                             "verticalLayout_11", "writemyusernametip"},
                            false);
    ynprofileui::closeFrame(*this);

    retranslateUi(window);
    // Page 0 is also where setUserData returns the card for each new user.
    stackedWidget->setCurrentIndex(0);
    remarkstackedWidget->setCurrentIndex(0);
    QMetaObject::connectSlotsByName(window);
}

void CYnDataBaseFormUi::retranslateUi(QWidget* window)
{
    window->setWindowTitle(QString());
    ynprofileui::retranslateShared(*this);
}

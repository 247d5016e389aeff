#include "YnDataBaseFormUi.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "YnDataFormUiParts.h"

void CYnDataBaseFormUi::setupUi(QWidget* window)
{
    ynprofileui::buildFrame(*this, window, "CYnDataBaseForm", QSize(495, 580));

    horizontalLayout_6 = ynprofileui::buildHeader(*this, widgetmain, true, true);
    horizontalLayout_6->setObjectName("horizontalLayout_6");
    verticalLayout_2->addWidget(widgetheader);

    widgetbottom = new QWidget(widgetmain);
    widgetbottom->setObjectName("widgetbottom");
    verticalLayout_10 = new QVBoxLayout(widgetbottom);
    verticalLayout_10->setObjectName("verticalLayout_10");
    verticalLayout_10->setSpacing(0);
    verticalLayout_10->setContentsMargins(0, 0, 0, 20);
    verticalLayout_9 = new QVBoxLayout();
    verticalLayout_9->setObjectName("verticalLayout_9");
    stackedWidget = new QStackedWidget(widgetbottom);
    stackedWidget->setObjectName("stackedWidget");

    readPage = new QWidget();
    readPage->setObjectName("readPage");
    verticalLayout_12 = new QVBoxLayout(readPage);
    verticalLayout_12->setObjectName("verticalLayout_12");
    horizontalLayout_8 = ynprofileui::buildReadGrid(*this, readPage, 0);
    horizontalLayout_8->setObjectName("horizontalLayout_8");
    verticalLayout_12->addLayout(gridLayout);
    verticalLayout_12->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    editButton = new QPushButton(readPage);
    editButton->setObjectName("editButton");
    editButton->setFixedSize(160, 36);
    editButton->setFocusPolicy(Qt::NoFocus);
    editButton->setContextMenuPolicy(Qt::NoContextMenu);
    editButton->setFlat(true);
    verticalLayout_12->addWidget(editButton, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    stackedWidget->addWidget(readPage);

    writePage = new QWidget();
    writePage->setObjectName("writePage");
    verticalLayout_11 = new QVBoxLayout(writePage);
    verticalLayout_11->setObjectName("verticalLayout_11");
    writemyusernametip = new QLabel(writePage);
    writemyusernametip->setObjectName("writemyusernametip");
    ynprofileui::buildWriteGrid(*this, writePage, writemyusernametip);
    verticalLayout_11->addLayout(gridLayout_2);
    verticalLayout_11->addLayout(horizontalLayout_5);
    stackedWidget->addWidget(writePage);

    verticalLayout_9->addWidget(stackedWidget);
    verticalLayout_10->addLayout(verticalLayout_9);
    verticalLayout_2->addWidget(widgetbottom);
    ynprofileui::closeFrame(*this);

    retranslateUi(window);
    stackedWidget->setCurrentIndex(0);
    remarkstackedWidget->setCurrentIndex(0);
    QMetaObject::connectSlotsByName(window);
}

void CYnDataBaseFormUi::retranslateUi(QWidget* window)
{
    window->setWindowTitle(QString());
    ynprofileui::retranslateShared(*this, writemyusernametip);
}

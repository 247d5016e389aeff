/*
 * Holds pointers to the layouts and widgets of the settings window, with the two methods that work
 * on them. setupUi creates the objects and stores them in the members, which are null until then;
 * retranslateUi sets their texts and needs setupUi to have run. The objects belong to their Qt
 * parents, so deleting this holder frees none of them.
 */
#pragma once
// The widget tree of the settings window: title strip, a 110-pixel tab column
// and the two settings pages one above the other in a scroll area, so that the
// tabs only scroll the page. Texts translate in the context CYnSettingForm.
#include <QCoreApplication>

// Declared only, so a file that uses a member's methods has to include that Qt header itself.
class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

class CYnSettingFormUi
{
    // Gives the class a static tr without making it a QObject. The macro ends in a private
    // section, so the public below it is needed.
    Q_DECLARE_TR_FUNCTIONS(CYnSettingForm)
public:
    void setupUi(QWidget* window);
    void retranslateUi(QWidget* window);

    // setupUi gives each object the name of its member, so a renamed member needs its string there
    // changed too.
    QHBoxLayout* horizontalLayout = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QWidget* widgetMain = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    QLabel* labelTitle = nullptr;
    QPushButton* closeButton = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QWidget* widgetleft = nullptr;
    QVBoxLayout* verticalLayout_11 = nullptr;
    QVBoxLayout* verticalLayout_10 = nullptr;
    QPushButton* generaltabButton = nullptr;
    QPushButton* playertabButton = nullptr;
    QScrollArea* scrollArea = nullptr;
    QWidget* scrollAreaContents = nullptr;
    QVBoxLayout* verticalLayout_4 = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    // The first page's container; widget_2 is the second's.
    QWidget* widget = nullptr;
    QVBoxLayout* verticalLayout_12 = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QLabel* generallabel = nullptr;
    QLabel* generallinelabel = nullptr;
    QVBoxLayout* verticalLayout_6 = nullptr;
    QCheckBox* autoruncheckBox = nullptr;
    QCheckBox* topmostcheckBox = nullptr;
    // Hidden by CYnSettingForm, as are claritylabel and claritycomboBox.
    QCheckBox* noticecheckBox = nullptr;
    QCheckBox* plawWindowTopCheckBox = nullptr;
    QCheckBox* autohidecheckBox = nullptr;
    QLabel* closemaintiplabel = nullptr;
    QWidget* widget_4 = nullptr;
    QVBoxLayout* verticalLayout_8 = nullptr;
    QRadioButton* hidetotrayradioButton = nullptr;
    QRadioButton* exitradioButton = nullptr;
    QLabel* autoupdatetiplabel = nullptr;
    QWidget* widget_3 = nullptr;
    QVBoxLayout* verticalLayout_14 = nullptr;
    QRadioButton* autodownloadradioButton = nullptr;
    QRadioButton* remindonlyradioButton = nullptr;
    QWidget* widget_2 = nullptr;
    QVBoxLayout* verticalLayout_13 = nullptr;
    QVBoxLayout* verticalLayout_7 = nullptr;
    QHBoxLayout* horizontalLayout_6 = nullptr;
    QLabel* playerlabel = nullptr;
    QLabel* playerlinelabel = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* micdeviceslabel = nullptr;
    // The microphone box, device kind 0 in CYnSettingForm.
    QComboBox* devicescomboBox = nullptr;
    QLabel* playerdevicelabel = nullptr;
    QComboBox* playercomboBox = nullptr;
    QLabel* cameradevicelabel = nullptr;
    QComboBox* cameracomboBox = nullptr;
    QLabel* frameratelabel = nullptr;
    QComboBox* frameratecomboBox = nullptr;
    QLabel* frameratetiplabel = nullptr;
    QLabel* claritylabel = nullptr;
    QComboBox* claritycomboBox = nullptr;
    QVBoxLayout* verticalLayout_9 = nullptr;
};

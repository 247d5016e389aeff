/*
 * Gives the form direct access to the named widgets and layouts of the troop card. The pointers
 * are null until setupUi() has run and do not own what they point to: the Qt parents delete the
 * widgets, so no member may be used once the window is gone.
 */
#pragma once
// The designer part of the troop card: a 30-pixel title bar over a read page
// (logo, name with the VIP mark, creation time, course, owner and managers)
// and an edit page (name, logo, settings). Object names are the hooks of
// formdatatroop.css.
#include <QCoreApplication>

// Forward declarations are enough for pointers. A source file that calls into a widget has to
// include its header itself.
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;
class CYnControlLabelIdentAvatar;

class CYnDataFormTroopUi
{
    // Supplies tr() to a class that is no QObject. The texts are looked up under the context
    // CYnDataFormTroop, not under this class's own name, so translation entries must use that
    // context.
    Q_DECLARE_TR_FUNCTIONS(CYnDataFormTroop)

public:
    QVBoxLayout* verticalLayout_4 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QWidget* widgetmain = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QWidget* widgetheader1 = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QLabel* label_title = nullptr;
    QPushButton* closeButton = nullptr;
    QStackedWidget* stackedwidget_main = nullptr;
    QWidget* page1_normal = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    CYnControlLabelIdentAvatar* label_avatar = nullptr;
    QWidget* widgetbottom = nullptr;
    QVBoxLayout* verticalLayout_10 = nullptr;
    QVBoxLayout* verticalLayout_9 = nullptr;
    QVBoxLayout* verticalLayout_12 = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* label_left_troopname = nullptr;
    QWidget* widgetremark = nullptr;
    QVBoxLayout* verticalLayout_7 = nullptr;
    QHBoxLayout* horizontalLayout_8 = nullptr;
    QLabel* label_nameRead = nullptr;
    QPushButton* ButtonVIP = nullptr;
    QLabel* label_left_createtime = nullptr;
    QLabel* label_createtime = nullptr;
    QLabel* label_left_course = nullptr;
    QLabel* label_course = nullptr;
    QLabel* label_left_manager = nullptr;
    QHBoxLayout* hlayout_manager = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QPushButton* pushButton_edit = nullptr;
    QWidget* page2_edit = nullptr;
    QVBoxLayout* verticalLayout_6 = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QLabel* label_name_left = nullptr;
    QLineEdit* lineEdit_name = nullptr;
    QLabel* label_logo_left = nullptr;
    QVBoxLayout* verticalLayout_11 = nullptr;
    // Holder of the logo preview and the strip across its lower edge.
    QWidget* widget = nullptr;
    QLabel* label_logo_edit = nullptr;
    QLabel* label_logo_edit_bottom = nullptr;
    QLabel* label_logo_size_hint = nullptr;
    QLabel* label_option_left = nullptr;
    QVBoxLayout* verticalLayout_8 = nullptr;
    QHBoxLayout* horizontalLayout_10 = nullptr;
    QPushButton* pushButton_allowTempMeeting = nullptr;
    QHBoxLayout* horizontalLayout_9 = nullptr;
    QPushButton* pushButton_autoAdd = nullptr;
    QHBoxLayout* horizontalLayout_6 = nullptr;
    QPushButton* pushButton_onlyManagerSpeaking = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QPushButton* pushButton_cancel = nullptr;
    QPushButton* pushButton_finish = nullptr;

    // Call first and once; it ends by calling retranslateUi().
    void setupUi(QWidget* window);
    // Valid only after setupUi(). Also empties the value labels.
    void retranslateUi(QWidget* window);
};

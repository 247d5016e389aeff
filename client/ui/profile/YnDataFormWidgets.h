#pragma once
// The widgets both profile windows have: the header, the read and edit pages
// and the remark editor, mostly under the same object names (the pages,
// their columns and the rows named by role here are named by each window).
// The two designer parts derive from this, so the behaviour they share works
// on either.
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpacerItem;
class QStackedWidget;
class QVBoxLayout;
class QWidget;
class CYnControlLabelCropping;
class CYnControlLabelIdentAvatar;

struct YnDataFormWidgets
{
    QVBoxLayout* verticalLayout_4 = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QWidget* widgetmain = nullptr;
    QVBoxLayout* verticalLayout_3 = nullptr;
    QVBoxLayout* verticalLayout_2 = nullptr;
    QWidget* widgetheader = nullptr;
    QHBoxLayout* horizontalLayout_3 = nullptr;
    QVBoxLayout* verticalLayout_5 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* closeButton = nullptr;
    QHBoxLayout* horizontalLayout_2 = nullptr;
    CYnControlLabelIdentAvatar* avatarlabel = nullptr;
    QVBoxLayout* verticalLayout_6 = nullptr;
    QHBoxLayout* horizontalLayout_9 = nullptr;
    CYnControlLabelCropping* namelabel = nullptr;
    QLabel* medallabel = nullptr;
    QPushButton* homeButton = nullptr;
    QPushButton* addfriendButton = nullptr;
    QHBoxLayout* homeRow = nullptr;  // home and add-friend row
    CYnControlLabelCropping* signaturelabel = nullptr;
    QWidget* widgetbottom = nullptr;
    QVBoxLayout* verticalLayout_10 = nullptr;
    QVBoxLayout* verticalLayout_9 = nullptr;
    QStackedWidget* stackedWidget = nullptr;  // the read and edit pages
    QWidget* readPage = nullptr;
    QVBoxLayout* readColumn = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* readmyusername = nullptr;
    QLabel* readmyusername2 = nullptr;
    QLabel* readmyremark = nullptr;
    QWidget* widgetremark = nullptr;
    QVBoxLayout* verticalLayout_7 = nullptr;
    QHBoxLayout* remarkRow = nullptr;  // remark label row
    QStackedWidget* remarkstackedWidget = nullptr;
    QWidget* page = nullptr;
    QLabel* readmyremark2 = nullptr;
    QPushButton* editremarkButton = nullptr;
    QWidget* inputremarkpage = nullptr;
    QHBoxLayout* horizontalLayout_7 = nullptr;
    QLineEdit* remarklineEdit = nullptr;
    QLabel* readmyuid = nullptr;
    QLabel* readmyuid2 = nullptr;
    QLabel* readmynick = nullptr;
    QLabel* readmynick2 = nullptr;
    QLabel* readmyname = nullptr;
    QLabel* readmyname2 = nullptr;
    QLabel* readmysex = nullptr;
    QLabel* readmysex2 = nullptr;
    QLabel* readmyteacher = nullptr;
    QLabel* readmyteacher2 = nullptr;
    QPushButton* editButton = nullptr;
    QWidget* writePage = nullptr;
    QVBoxLayout* writeColumn = nullptr;
    QLabel* writemyusernametip = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QLabel* writemyusername = nullptr;
    QLineEdit* writemyusername2 = nullptr;
    QLabel* writemynick = nullptr;
    QLineEdit* writemynick2 = nullptr;
    QLabel* writemyname = nullptr;
    QLineEdit* writemyname2 = nullptr;
    QLabel* writemysex = nullptr;
    QHBoxLayout* horizontalLayout_4 = nullptr;
    QRadioButton* manradio = nullptr;
    QRadioButton* womanradio = nullptr;
    QRadioButton* secretradio = nullptr;
    QLabel* writemyteacher = nullptr;
    QLineEdit* writemyteacher2 = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

#pragma once
// The widget tree of the main window: the header (title bar, the signed-in
// user's avatar, name, medal, id and signature, and the search button that
// turns into the search edit), the row of four tabs, the stack of five lists
// and the bottom bar. formmain.css styles it by the object names set here.
#include <QObject>

class CYnAutoHide;
class CYnControlEditSearch;
class CYnControlLabelCropping;
class CYnControlLabelIdentAvatar;
class CYnMainContactTreeView;
class CYnMainCourseTreeView;
class CYnMainSearchTreeView;
class CYnMainSessionListView;
class CYnMainTroopTreeView;
class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

class CYnMainFormUi : public QObject
{
public:
    // List pages of stackedList, and search pages of stackedSearch.
    enum { ePageSession = 0, ePageContact = 1, ePageCourse = 2, ePageTroop = 3, ePageSearch = 4 };

    explicit CYnMainFormUi(QWidget* window);
    ~CYnMainFormUi() override;

    void setupUi(QWidget* window);
    void retranslateUi(QWidget* window);

    CYnAutoHide* autoHide = nullptr;
    int lastListPage = ePageCourse;
    QLabel* labelId = nullptr;
    QLabel* labelTitle = nullptr;
    QLabel* labelMedal = nullptr;
    CYnControlEditSearch* editSearch = nullptr;
    QLabel* labelName = nullptr;
    CYnControlLabelCropping* labelSignature = nullptr;
    CYnControlLabelIdentAvatar* labelAvatar = nullptr;
    QPushButton* buttonMin = nullptr;
    QPushButton* buttonClose = nullptr;
    QPushButton* buttonSearch = nullptr;
    QPushButton* buttonSession = nullptr;
    QPushButton* buttonCourse = nullptr;
    QPushButton* buttonContact = nullptr;
    QPushButton* buttonTroop = nullptr;
    QPushButton* buttonJoinsubject = nullptr;
    QPushButton* buttonAddfriend = nullptr;
    QPushButton* buttonSetting = nullptr;
    QWidget* widgetTab = nullptr;
    QStackedWidget* stackedSearch = nullptr;
    QStackedWidget* stackedList = nullptr;
    CYnMainSessionListView* listviewSession = nullptr;
    CYnMainCourseTreeView* treeviewCourse = nullptr;
    CYnMainContactTreeView* treeviewContact = nullptr;
    CYnMainSearchTreeView* treeviewSearch = nullptr;
    CYnMainTroopTreeView* treeviewTroop = nullptr;

    // Widgets without a member in the layout's description, kept for the
    // window and its tests.
    QWidget* widgetMain = nullptr;
    QWidget* widgetHeader = nullptr;
    QWidget* widgetBottom = nullptr;
    QLabel* labelNoResult = nullptr;
};

#pragma once
// The student filter popup of the student picker: enrol date range,
// head-teacher UID, student UID and the order. It reads and writes a query
// only when the picker asks, and reports "确定" (0) or "取消" (1) through its
// callback.
#include <QIcon>
#include <QObject>
#include <functional>
#include <memory>

#include "YnDragWidget.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
struct _YnImLiveCourseMemberHead;

class CYNCTroopMemberFilterUi
{
public:
    void setupUi(QWidget* popup);
    void retranslateUi(QWidget* popup);

    QWidget* widgetmain = nullptr;
    QLabel* label_time = nullptr;
    QDateEdit* dateEdit_start = nullptr;
    QLabel* label_line = nullptr;
    QDateEdit* dateEdit_end = nullptr;
    QLabel* label_UID_class = nullptr;
    QLineEdit* lineEdit_UID_class = nullptr;
    QLabel* label_UID = nullptr;
    QLineEdit* lineEdit_UID = nullptr;
    QLabel* label_sort = nullptr;
    QPushButton* pushButton_early = nullptr;
    QPushButton* pushButton_late = nullptr;
    QPushButton* pushButton_cancel = nullptr;
    QPushButton* pushButton_ok = nullptr;
};

class CYNCTroopMemberFilter : public CYNWidget
{
    Q_OBJECT
public:
    typedef std::function<void(int result)> ClosedCallback;

    explicit CYNCTroopMemberFilter(QWidget* parent);
    ~CYNCTroopMemberFilter() override;

    static CYNCTroopMemberFilter* create(QWidget* parent, QPoint pos, const ClosedCallback& callback);

    void loadFrom(const std::shared_ptr<_YnImLiveCourseMemberHead>& head);
    // False (and a balloon at the field) when a UID field holds something
    // other than 1 to 2^31-1; nothing is written then.
    bool storeTo(const std::shared_ptr<_YnImLiveCourseMemberHead>& head);

    CYNCTroopMemberFilterUi* ui() { return &m_ui; }
    // Swallows the popup's own window deactivation.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QIcon m_checkedIcon;
    QIcon m_uncheckedIcon;
    ClosedCallback m_closedCallback;
    CYNCTroopMemberFilterUi m_ui;
};

#pragma once
// The create-troop wizard (form id 13): choose one of the teacher's live
// courses, name the troop and choose a logo, create it, then pick students
// of the course; a success or a failure page ends the run.
#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <memory>

#include "YnDragWidget.h"
#include "YnForms.h"
#include "YnTroopParts.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QHBoxLayout;
class QTemporaryFile;
class CYnCTroopCourseListView;
class CYnTroopMemberBase;

constexpr int kTroopValueUnset = -9999;

class CYnCreateTroopUi : public YnTroopFrame
{
    Q_DECLARE_TR_FUNCTIONS(CYnCreateTroop)

public:
    void setupUi(QWidget* window);
    void retranslateUi(QWidget* window);

    QStackedWidget* v1_stackedWidget_main = nullptr;
    QWidget* widget0_main = nullptr;
    QWidget* widget1_main = nullptr;
    QWidget* widget2_main = nullptr;
    QWidget* v0_widget_bottom_top = nullptr;
    QPushButton* btnStepCourse = nullptr;
    QLabel* label_arrow1 = nullptr;
    QPushButton* btnStepInfo = nullptr;
    QLabel* label_arrow2 = nullptr;
    QPushButton* btnStepMember = nullptr;
    QStackedWidget* v1_stackedWidget = nullptr;
    QWidget* page_course = nullptr;
    QWidget* page_info = nullptr;
    QWidget* page_member = nullptr;
    QLabel* label0_course_line_left = nullptr;
    QLabel* label0_course_prompt = nullptr;
    QLabel* label1_course = nullptr;
    QLabel* label1_course_line_right = nullptr;
    CYnCTroopCourseListView* listview_course = nullptr;
    QPushButton* pushButton_course_next = nullptr;
    QLabel* label00_info_name_left = nullptr;
    QLineEdit* lineEdit01_info_name = nullptr;
    QLabel* label10_info_logo_left = nullptr;
    QWidget* widget = nullptr;
    QLabel* label11_info_logo = nullptr;
    QLabel* label11_info_logo_bottom = nullptr;
    QLabel* label21_info = nullptr;
    QPushButton* pushButton0_info_pre = nullptr;
    QPushButton* pushButton1_info_next = nullptr;
    QHBoxLayout* horizontalLayout_member = nullptr;
    QPushButton* ptn0_member_pre = nullptr;
    QPushButton* ptn1_member_finish = nullptr;
    QLabel* h0_label_success_image = nullptr;
    QLabel* h1_label_success_prompt = nullptr;
    QLabel* label_success_head = nullptr;
    QWidget* widget_seccess_ = nullptr;
    QLabel* label_success_avatar = nullptr;
    QLabel* h0_label_success_name_left = nullptr;
    QLabel* h1_label_success_name = nullptr;
    QLabel* h0_label_success_id_left = nullptr;
    QLabel* h1_label_success_id = nullptr;
    QPushButton* pushButton_seccess_finish = nullptr;
    QLabel* h0_label_failed_image = nullptr;
    QLabel* h1_label_failed_prompt = nullptr;
    QLabel* label_failed_head = nullptr;
    QWidget* widget_failed_ = nullptr;
    QLabel* label_failed_top = nullptr;
    QLabel* label_failed_info = nullptr;
    QLabel* label_failed_bottom = nullptr;
    QPushButton* pushButton_failed_finish = nullptr;
};

class CYnCreateTroop : public CYNDragWidget, public IYnCreateTroop
{
    Q_OBJECT
public:
    // Bounds of a logo picture: its file and its pixels.
    static constexpr qint64 kMaxLogoBytes = 10 * 1024 * 1024;
    static constexpr int kMaxLogoSide = 4096;

    CYnCreateTroop();
    ~CYnCreateTroop() override;

    static void showCreateTroop();

    void showForm() override;
    void hideForm() override;
    void closeForm() override;
    bool isFormVisible() override;
    void onCreateResult(int status, int groupId, const std::wstring& message) override;
    void onCoursesLoaded() override;
    void setMemberPage(const SharedYnImLiveCourseMemberHeadPtr& page) override;
    void onAddMembersResult(const SharedIMIOTroopHandlePtr& result) override;

    void resetWizard();
    int selectedCourseId() const;
    void nextFromCourse();
    void create();
    void finish();
    void chooseLogo();
    // Takes the picture at `path` as the logo when it decodes as one (by its
    // content, within the bounds); false and a balloon otherwise.
    bool takeLogo(const QString& path);

    CYnCreateTroopUi* ui() { return &m_ui; }
    CYnTroopMemberBase* memberPicker() const { return m_memberPicker; }
    QString logoPath() const { return m_logoPath; }
    int groupId() const { return m_groupId; }
    int requestId() const { return m_requestId; }
    bool isOpened() const { return m_opened; }
    bool isCreating() const { return m_creating; }
    // How long "创建" waits for its answer before it may be clicked again.
    static constexpr int kCreateTimeoutMs = 30000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showSuccess(int groupId);
    void showFailure(const QString& text);

    CYnCreateTroopUi m_ui;
    QString m_logoPath;
    std::unique_ptr<QTemporaryFile> m_logoFile;
    bool m_opened = false;
    bool m_hasLogo = false;
    CYnTroopMemberBase* m_memberPicker = nullptr;
    int m_requestId = kTroopValueUnset;
    int m_groupId = kTroopValueUnset;
    // "创建" was clicked and its answer has not come.
    bool m_creating = false;
    int m_createSerial = 0;
    void setCreating(bool creating);
};

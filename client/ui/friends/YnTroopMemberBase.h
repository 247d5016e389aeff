#pragma once
// The student picker embedded in the add-members dialog and the member step
// of the create-troop wizard: the students of one live course loaded page by
// page on the left, the chosen ones on the right, moved by buttons, double
// clicks and multi-selection; "筛选" opens the filter popup, "排序" reverses
// the chosen list.
#include <QObject>
#include <QSortFilterProxyModel>
#include <memory>
#include <unordered_map>
#include <vector>

#include "YnControls.h"
#include "YnForms.h"

class QLabel;
class QPushButton;
class CYNCTroopMemberFilter;
class CYnTroopMemberRows;
class CYnRowDelegate;
struct _YnImLiveCourseMember;
struct _YnImLiveCourseMemberHead;
struct _IMTroopMember;

typedef std::shared_ptr<_YnImLiveCourseMember> SharedYnImLiveCourseMemberPtr;
Q_DECLARE_METATYPE(SharedYnImLiveCourseMemberPtr)

constexpr int kMemberQueryUnset = -9999;
constexpr int kDoubleClickMs = 300;
// A page request without its page is given up after this long.
constexpr int kPageRequestTimeoutMs = 15000;
constexpr int kMemberPageSize = 200;

class CYnCTroopMemberModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit CYnCTroopMemberModel(QObject* parent);
    void setSourceModel(QAbstractItemModel* model) override;
    bool descending = false;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    CYnTroopMemberRows* m_rows = nullptr;  // the source, when it is a picker's list
};

class CYnCTroopMemberListView : public CYnControlListView
{
    Q_OBJECT
public:
    static constexpr int kRoleMember = Qt::UserRole + 6;
    static constexpr int kRoleSide = Qt::UserRole + 3;
    static constexpr int kRoleNoToolTip = Qt::UserRole + 1;
    // The enrol time of the row's record, kept beside it: the sort compares
    // plain integers.
    static constexpr int kRoleTime = Qt::UserRole + 10;

    explicit CYnCTroopMemberListView(QWidget* parent);

    int addMember(const SharedYnImLiveCourseMemberPtr& member);
    void appendMembers(const std::vector<SharedYnImLiveCourseMemberPtr>& members);
    int removeMember(const SharedYnImLiveCourseMemberPtr& member);
    bool getMembers(std::vector<SharedYnImLiveCourseMemberPtr>& out) const;
    void clearMembers();
    bool contains(const SharedYnImLiveCourseMemberPtr& member) const;
    // The first listed record of that user, empty when none.
    SharedYnImLiveCourseMemberPtr findUser(int userId) const;
    int count() const;
    void setSide(int side);
    void setSortAscending();
    void setSortDescending();
    bool isDescending() const { return m_proxy->descending; }
    // The records in the order shown, top first.
    std::vector<SharedYnImLiveCourseMemberPtr> shownMembers() const;
    // The records of the selected rows, in the order of the selection's
    // ranges and rows.
    std::vector<SharedYnImLiveCourseMemberPtr> selectedMembers() const;
    static SharedYnImLiveCourseMemberPtr memberOf(const QModelIndex& index);

protected:
    void showItemToolTip(QPoint globalPos, QModelIndex index) override;

private:
    CYnTroopMemberRows* m_model;
    CYnCTroopMemberModel* m_proxy;
    CYnRowDelegate* m_delegate;
    // The listed records by user id (one entry per row), so a page is
    // matched against the lists without walking them.
    std::unordered_multimap<int, SharedYnImLiveCourseMemberPtr> m_byUser;
};

class CYnTroopMemberBaseUi
{
public:
    void setupUi(QWidget* picker);
    void retranslateUi(QWidget* picker);

    QWidget* widget_main = nullptr;
    QLabel* label0_member0_title_left = nullptr;
    QLabel* label1_member0_filter = nullptr;
    QLabel* label3_member0_filter_arrowead = nullptr;
    QLabel* label0_member1_title_right = nullptr;
    QLabel* label1_member1_sort = nullptr;
    QLabel* label2_member1_sort_arrowhead = nullptr;
    CYnCTroopMemberListView* listView0_member_left = nullptr;
    QPushButton* label_member_to_right = nullptr;
    QPushButton* label_member_to_left = nullptr;
    CYnCTroopMemberListView* listView1_member_right = nullptr;
    QLabel* label_view_prompt = nullptr;
    QWidget* widget_filter = nullptr;
};

class CYnTroopMemberBase : public QWidget, public IYnTroopMemberBase
{
public:
    explicit CYnTroopMemberBase(QWidget* parent);
    ~CYnTroopMemberBase() override;

    void reset();
    void setCourse(int groupId, int liveCourseId);
    void setTroopMembers(const std::shared_ptr<std::vector<std::shared_ptr<_IMTroopMember>>>& members);
    void setMemberPage(const std::shared_ptr<_YnImLiveCourseMemberHead>& page);
    bool getSelectedMembers(std::vector<SharedYnImLiveCourseMemberPtr>& out) const;
    bool isFilterClosed() const;
    void showEmptySelectionTip();

    // For the windows and tests.
    CYnTroopMemberBaseUi* ui() { return &m_ui; }
    std::shared_ptr<_YnImLiveCourseMemberHead> queryHead() const { return m_queryHead; }
    bool allLoaded() const { return m_allLoaded; }
    int loadedCount() const { return m_loadedCount; }
    CYNCTroopMemberFilter* filterPopup() const { return m_filterPopup; }
    bool isRequestPending() const;
    void moveSelectedToRight();
    void moveSelectedToLeft();
    void onListClicked(CYnCTroopMemberListView* list, const QModelIndex& index);
    void openFilter();
    void onFilterClosed(int result);
    void toggleSelectedSort();
    void requestPage();
    static bool selectedSortFlag();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restartQuery();
    void updateCount();
    void setLoadedTitle();
    void showMenu(CYnCTroopMemberListView* list, const QModelIndex& index);
    void applyLoadedOrder();

    CYnTroopMemberBaseUi m_ui;
    std::shared_ptr<_YnImLiveCourseMemberHead> m_queryHead;
    bool m_allLoaded = false;
    int m_loadedCount = 0;
    std::shared_ptr<std::vector<std::shared_ptr<_IMTroopMember>>> m_troopMembers;
    CYNCTroopMemberFilter* m_filterPopup = nullptr;
    bool m_requestPending = false;
    quint64 m_requestSince = 0;
};

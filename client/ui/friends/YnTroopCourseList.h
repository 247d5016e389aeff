#pragma once
// The course list of the create-troop wizard's first step: the signed-in
// teacher's live courses, highest course id first, with a selection mark.
#include <memory>

#include "YnControls.h"
#include "YnRowView.h"

struct _IYnDialog;
struct _YnImLiveCourse;

typedef std::shared_ptr<_YnImLiveCourse> SharedYnImLiveCoursePtr;
Q_DECLARE_METATYPE(SharedYnImLiveCoursePtr)

class CYnCTroopCourseListView : public CYnRowView<CYnControlListView>
{
    Q_OBJECT
public:
    static constexpr int kRoleCourse = Qt::UserRole + 6;

    explicit CYnCTroopCourseListView(QWidget* parent);
    ~CYnCTroopCourseListView() override;

    void reloadCourses();
    void selectFirstCourse();
    // The live-course id of the selected course, 0 when none.
    int selectedCourseId() const;
    static SharedYnImLiveCoursePtr courseOf(const QModelIndex& index);

protected:
    void showItemToolTip(QPoint globalPos, QModelIndex index) override;

private:
    void makeCurrent(int sourceRow);

    std::shared_ptr<_IYnDialog> m_selfDialog;
};

#pragma once
// The course list of the create-troop wizard's first step: the signed-in
// teacher's live courses, highest course id first, with a selection mark.
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <memory>

#include "YnControls.h"

class QStandardItemModel;
struct _IYnDialog;
struct _YnImLiveCourse;

typedef std::shared_ptr<_YnImLiveCourse> SharedYnImLiveCoursePtr;
Q_DECLARE_METATYPE(SharedYnImLiveCoursePtr)

class CYnCTroopCourseModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

class CYnCTroopCourseDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

class CYnCTroopCourseListView : public CYnControlListView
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
    QStandardItemModel* sourceModel() const { return m_sourceModel; }

protected:
    void showItemToolTip(QPoint globalPos, QModelIndex index) override;

private:
    void makeCurrent(int sourceRow);

    QStandardItemModel* m_sourceModel;
    std::shared_ptr<_IYnDialog> m_selfDialog;
    CYnCTroopCourseModel* m_proxy;
};

/*
 * Lists the signed-in user's live courses and keeps one of them selected across reloads.
 * reloadCourses fetches the user's own contact, puts each course as a shared pointer under
 * kRoleCourse on an item of the source model, and picks the row to select. A sort proxy built on
 * courseBefore sets the shown order and paintCourse draws each row; both read the record back
 * through courseOf. Source rows and shown rows can therefore differ, and makeCurrent translates
 * between them.
 */
#include "YnTroopCourseList.h"

#include <QItemSelectionModel>
#include <QPainter>
#include <QPixmap>
#include <QStandardItemModel>
#include <QToolTip>

#include "YnAvatarPaint.h"
#include "YnFriendsCommon.h"
#include "YnHandles.h"
#include "YnImRecords.h"
#include "YnTroopParts.h"
#include "YnUser.h"

namespace {

// Highest course id first; a row without a course (none is listed) keeps
// its place.
bool courseBefore(const QModelIndex& left, const QModelIndex& right)
{
    const SharedYnImLiveCoursePtr l = CYnCTroopCourseListView::courseOf(left);
    const SharedYnImLiveCoursePtr r = CYnCTroopCourseListView::courseOf(right);
    return l && r && l->courseId > r->courseId;
}

void paintCourse(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QRect r = option.rect;
    const bool hover = option.state & QStyle::State_MouseOver;
    if (hover) painter->fillRect(r, QColor(225, 237, 245, 255));
    const SharedYnImLiveCoursePtr course = CYnCTroopCourseListView::courseOf(index);
    if (!course) return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The mark covers x 30 to 45 and the text begins 12 further on, at 57; a row 300 wide leaves
    // it 300 - 58 = 242.
    const QRect mark(30, r.top() + r.height() / 2 - 8, 16, 16);
    const QRect text(mark.right() + 12, r.top() + r.height() / 2 - 10,
                     r.width() - (mark.left() + mark.width() + 12), 20);
    QString image = QStringLiteral(":/resources/images/createtroop/list_unselected.png");
    if (option.state & QStyle::State_Selected)
        image = QStringLiteral(":/resources/images/createtroop/list_selected.png");
    else if (hover)
        image = QStringLiteral(":/resources/images/createtroop/list_hover.png");
    const QPixmap pixmap(image);
    if (!pixmap.isNull()) {
        const QSize size = pixmap.size().scaled(mark.size(), Qt::KeepAspectRatio);
        painter->drawPixmap(QRect(mark.center() - QPoint(size.width() / 2, size.height() / 2), size), pixmap);
    }
    drawElidedTextMiddle(painter, text, painter->fontMetrics(), QString::fromStdWString(course->name),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine);
}

}  // namespace

CYnCTroopCourseListView::CYnCTroopCourseListView(QWidget* parent) : CYnRowView(parent)
{
    static const int id = qRegisterMetaType<SharedYnImLiveCoursePtr>("SharedYnImLiveCoursePtr");
    (void)id;
    setRows(ynTroopRowDelegate(paintCourse, this), new CYnRowSortProxy(courseBefore, this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
}

CYnCTroopCourseListView::~CYnCTroopCourseListView()
{
    m_selfDialog.reset();
}

SharedYnImLiveCoursePtr CYnCTroopCourseListView::courseOf(const QModelIndex& index)
{
    // An invalid index or an item without a course gives a null pointer, which callers test.
    return index.data(kRoleCourse).value<SharedYnImLiveCoursePtr>();
}

void CYnCTroopCourseListView::makeCurrent(int sourceRow)
{
    // The caller counts in source rows, the view in sorted ones: with course ids 5 and 9 added in
    // that order, source row 0 is shown second.
    const QModelIndex index = m_proxy->mapFromSource(m_model->index(sourceRow, 0));
    if (!index.isValid()) return;
    setCurrentIndex(index);
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
}

void CYnCTroopCourseListView::selectFirstCourse()
{
    if (m_model->rowCount() > 0) makeCurrent(0);
}

void CYnCTroopCourseListView::reloadCourses()
{
    // Kept once found; while it is still null, a later reload asks again.
    if (!m_selfDialog)
        if (IYnChatHandle* chat = ynChatHandle("getSelfDialog")) m_selfDialog = chat->getSelfDialog();
    auto self = std::dynamic_pointer_cast<_YnUserContact>(m_selfDialog);
    // Without the contact or its course list the present rows stay as they are.
    if (!self || !self->liveCourses) return;
    // Remembered by id, before clear() drops the items and with them the selection; -1 stands for
    // no selected course.
    int remembered = -1;
    const QModelIndexList selected =
        selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (!selected.isEmpty())
        if (SharedYnImLiveCoursePtr course = courseOf(selected.first())) remembered = course->id;
    m_model->clear();
    int rememberedRow = -1;
    const auto& courses = self->liveCourses->courses;
    for (const auto& course : courses) {
        if (!course) continue;
        auto* item = new QStandardItem();
        item->setEditable(false);
        item->setData(QVariant::fromValue(course), kRoleCourse);
        m_model->appendRow(item);
        if (course->id == remembered) rememberedRow = item->row();
    }
    if (m_model->rowCount() == 0) return;
    // With nothing selected before, source row 0 is taken. A remembered course is selected again,
    // and if it has gone the list stays without a selection, so selectedCourseId gives 0.
    if (remembered == -1)
        makeCurrent(0);
    else if (rememberedRow >= 0)
        makeCurrent(rememberedRow);
}

int CYnCTroopCourseListView::selectedCourseId() const
{
    if (!selectionModel()) return 0;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty()) return 0;
    const SharedYnImLiveCoursePtr course = courseOf(selected.first());
    // This is the record's id, not the courseId that the sort compares.
    return course ? course->id : 0;
}

void CYnCTroopCourseListView::showItemToolTip(QPoint globalPos, QModelIndex index)
{
    const SharedYnImLiveCoursePtr course = courseOf(index);
    if (course) QToolTip::showText(globalPos, ynPlainToolTip(QString::fromStdWString(course->name)), this);
}

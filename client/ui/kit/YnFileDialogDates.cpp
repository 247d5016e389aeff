#include "YnFileDialogDates.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPointer>
#include <QStyle>
#include <QTreeView>

namespace {

// The file dialog's model as it is, but for the text of the date column.
class CYnFileDateProxy : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == kDateColumn)
            if (auto* files = qobject_cast<QFileSystemModel*>(sourceModel()))
                return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }

    // QFileSystemModel's columns: name, size, type, date modified.
    static constexpr int kDateColumn = 3;
};

// The width the date column needs for the widest date it may show: Qt's
// dialog sizes it for "10/29/81 02:02PM", narrower than the program's
// dates ("2026/12/28 下午12:59"), which it then cuts in the middle.
int dateColumnWidth(const QTreeView* view)
{
    const QFontMetrics fm = view->fontMetrics();
    const QLocale locale;
    int widest = 0;
    for (int year : {QDate::currentDate().year(), 2000})
        for (const QDate& day : {QDate(year, 12, 28), QDate(year, 10, 10)})
            for (int hour : {0, 9, 10, 11, 12, 21, 22, 23})
                widest = qMax(widest, fm.horizontalAdvance(locale.toString(QDateTime(day, QTime(hour, 58)),
                                                                           QLocale::ShortFormat)));
    // The item's text margins, as the style lays out a cell, and a pixel of
    // room on each side.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return widest + 2 * margin + 2;
}

void widenDateColumn(QFileDialog* dialog)
{
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view || !view->header() || view->header()->count() <= CYnFileDateProxy::kDateColumn) return;
    view->ensurePolished();
    QHeaderView* header = view->header();
    const int need = dateColumnWidth(view);
    if (header->sectionSize(CYnFileDateProxy::kDateColumn) < need)
        header->resizeSection(CYnFileDateProxy::kDateColumn, need);
}

class CYnFileDialogDates : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Before the dialog is first shown: its views come up with the
        // program's dates.
        if (event->type() == QEvent::Polish)
            if (auto* dialog = qobject_cast<QFileDialog*>(watched)) ynUseProgramDates(dialog);
        // The dialog lays out its columns again on the way to the screen:
        // the date column is widened once it shows.
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QFileDialog*>(watched)) widenDateColumn(dialog);
        return false;
    }
};

}  // namespace

void ynUseProgramDates(QFileDialog* dialog)
{
    if (!dialog || dynamic_cast<CYnFileDateProxy*>(dialog->proxyModel())) return;
    // A dialog that has a proxy of its own keeps it; one without Qt's
    // widgets (the desktop's dialog) has no file model and speaks the
    // desktop's language anyway.
    auto* files = dialog->findChild<QFileSystemModel*>();
    if (!files || dialog->proxyModel()) return;
    auto* proxy = new CYnFileDateProxy(dialog);
    dialog->setProxyModel(proxy);
    widenDateColumn(dialog);
}

void ynInstallFileDialogDates()
{
    static QPointer<QObject> installed;
    if (installed || !qApp) return;
    auto* rule = new CYnFileDialogDates(qApp);
    qApp->installEventFilter(rule);
    installed = rule;
}

#include "YnFileDialogDates.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QWindow>

namespace {

// QFileSystemModel's columns: name, size, type, date modified.
constexpr int kNameColumn = 0;
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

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
};

int widest(const QFontMetrics& fm, const QStringList& texts)
{
    int w = 0;
    for (const QString& t : texts) w = qMax(w, fm.horizontalAdvance(t));
    return w;
}

// The room a cell takes beside its text: the item's text margins, as the
// style lays out a cell, and a pixel of room on each side.
int cellMargins(const QTreeView* view)
{
    return 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 2;
}

// The widths the texts a column may show need before the folder is read, so
// that the dialog opens as wide as it stays: the program's dates
// ("2026/12/28 下午12:59", where Qt's dialog sizes the column for
// "10/29/81 02:02PM"), the sizes the file model writes at their widest in
// each unit ("1023.99 KiB", where Qt takes "128.88 GB"), and the types of a
// folder and of a file with a four-letter suffix.
int sampleWidth(const QTreeView* view, const QFileIconProvider* icons, int column)
{
    const QFontMetrics fm = view->fontMetrics();
    QStringList texts;
    if (column == kDateColumn) {
        const QLocale locale;
        for (int year : {QDate::currentDate().year(), 2000})
            for (const QDate& day : {QDate(year, 12, 28), QDate(year, 10, 10)})
                for (int hour : {0, 9, 10, 11, 12, 21, 22, 23})
                    texts << locale.toString(QDateTime(day, QTime(hour, 58)), QLocale::ShortFormat);
    } else if (column == kSizeColumn) {
        qint64 unit = 1;
        for (int power = 0; power <= 5; ++power, unit *= 1024) {
            const qint64 bytes = power == 0 ? 1023 : unit * 1023 + unit / 100 * 99;
            texts << QLocale::system().formattedDataSize(bytes) << QLocale().formattedDataSize(bytes);
        }
    } else if (column == kTypeColumn && icons) {
        // As the file model asks its icon provider.
        texts << icons->type(QFileInfo(QDir::rootPath())) << icons->type(QFileInfo(QStringLiteral("a.jpeg")));
    }
    return texts.isEmpty() ? 0 : widest(fm, texts) + cellMargins(view);
}

// The width a column's title needs, with the sort mark it shows when the
// files are sorted by it.
int titleWidth(const QHeaderView* header, int column)
{
    const QString title =
        header->model() ? header->model()->headerData(column, Qt::Horizontal).toString() : QString();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int mark = header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
    return QFontMetrics(header->font()).horizontalAdvance(title) + 4 * margin + mark + 2;
}

// Keeps the detail view's columns as wide as their texts and the dialog wide
// enough to show them side by side: Qt's dialog sized them for its own
// samples in its own font and opened narrower than their sum, so that sizes
// read "10…iB" and the dates were cut at the view's edge.
class CYnFileDialogColumns : public QObject
{
public:
    CYnFileDialogColumns(QFileDialog* dialog, QTreeView* view)
        : QObject(dialog), m_dialog(dialog), m_view(view)
    {
        // Rows come from the file model's thread after the dialog shows, and
        // their sizes and types after the rows: each batch is fitted once
        // the events of the moment are served.
        auto later = [this] { fitLater(); };
        connect(view->model(), &QAbstractItemModel::rowsInserted, this, later);
        connect(view->model(), &QAbstractItemModel::dataChanged, this, later);
        connect(view->model(), &QAbstractItemModel::layoutChanged, this, later);
    }

    // With the texts the columns may show, before the first row has come;
    // the dialog itself only once it shows (laid out, on its screen).
    void fitBeforeShowing() { fit(true); }

private:
    void fitLater()
    {
        if (m_pending) return;
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            fit(false);
        });
    }

    void fit(bool samples)
    {
        QTreeView* view = m_view;
        if (!view || !view->model() || view->header()->count() <= kDateColumn) return;
        view->ensurePolished();
        QHeaderView* header = view->header();
        for (int column : {kSizeColumn, kTypeColumn, kDateColumn}) {
            if (header->isSectionHidden(column)) continue;
            int need = qMax(titleWidth(header, column),
                            static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(column));
            if (samples) need = qMax(need, sampleWidth(view, m_dialog->iconProvider(), column));
            if (header->sectionSize(column) < need) header->resizeSection(column, need);
        }
        if (m_dialog->isVisible()) showEveryColumn();
    }

    // Widens the dialog until the view shows the sum of its columns, with
    // room kept for a vertical scroll bar that a longer folder brings; as
    // far as the screen allows, the name column giving up the rest. It grows
    // on both sides, as centred as it was, and stays on its screen.
    void showEveryColumn()
    {
        QTreeView* view = m_view;
        QHeaderView* header = view->header();
        const int bar = view->verticalScrollBar()->isVisible()
                            ? 0
                            : view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
        const int missing = header->length() - (view->viewport()->width() - bar);
        if (missing <= 0) return;
        const QWindow* window = m_dialog->windowHandle();
        const QScreen* screen =
            window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        const int frame = m_dialog->frameGeometry().width() - m_dialog->width();
        const int room =
            screen ? qMax(0, screen->availableGeometry().width() - frame - m_dialog->width()) : missing;
        const int grow = qMin(missing, room);
        if (grow < missing) {
            const int floor = qMax(header->minimumSectionSize(),
                                   view->fontMetrics().horizontalAdvance(QString(12, QLatin1Char('w'))));
            header->resizeSection(kNameColumn,
                                  qMax(floor, header->sectionSize(kNameColumn) - (missing - grow)));
        }
        if (grow <= 0) return;
        QRect g = m_dialog->geometry();
        g.setWidth(g.width() + grow);
        g.moveLeft(g.left() - grow / 2);
        if (screen) {
            const QRect free = screen->availableGeometry();
            const int left = g.left() - m_dialog->frameGeometry().left();
            const int right = frame - left;
            if (g.right() + right > free.right()) g.moveRight(free.right() - right);
            if (g.left() - left < free.left()) g.moveLeft(free.left() + left);
        }
        m_dialog->setGeometry(g);
    }

    QFileDialog* m_dialog;
    QPointer<QTreeView> m_view;
    bool m_pending = false;
};

CYnFileDialogColumns* columnsOf(QFileDialog* dialog)
{
    for (QObject* child : dialog->children())
        if (auto* columns = dynamic_cast<CYnFileDialogColumns*>(child)) return columns;
    return nullptr;
}

// The dialog's own detail view and its columns' keeper (made once).
CYnFileDialogColumns* keepColumns(QFileDialog* dialog)
{
    if (CYnFileDialogColumns* columns = columnsOf(dialog)) return columns;
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view || !view->model() || !view->header()) return nullptr;
    return new CYnFileDialogColumns(dialog, view);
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
        // they are widened, and the dialog with them, once it shows.
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QFileDialog*>(watched))
                if (CYnFileDialogColumns* columns = keepColumns(dialog)) columns->fitBeforeShowing();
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
    if (CYnFileDialogColumns* columns = keepColumns(dialog)) columns->fitBeforeShowing();
}

void ynInstallFileDialogDates()
{
    static QPointer<QObject> installed;
    if (installed || !qApp) return;
    auto* rule = new CYnFileDialogDates(qApp);
    qApp->installEventFilter(rule);
    installed = rule;
}

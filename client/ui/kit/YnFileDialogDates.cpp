#include "YnFileDialogDates.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPointer>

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

private:
    // QFileSystemModel's columns: name, size, type, date modified.
    static constexpr int kDateColumn = 3;
};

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
}

void ynInstallFileDialogDates()
{
    static QPointer<QObject> installed;
    if (installed || !qApp) return;
    auto* rule = new CYnFileDialogDates(qApp);
    qApp->installEventFilter(rule);
    installed = rule;
}

#include "VeltruneSetup/panels/FolderPicker.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QListView>
#include <QTreeView>

namespace veltrune {

namespace {

FolderPicker* installedPicker = nullptr;

} // namespace

FolderPicker& FolderPicker::current() {
    static DialogFolderPicker dialog;
    return installedPicker ? *installedPicker : dialog;
}

void FolderPicker::install(FolderPicker* picker) {
    installedPicker = picker;
}

QStringList FolderPicker::absoluteOnly(const QStringList& paths) {
    QStringList kept;
    for (const QString& path : paths) {
        if (!path.isEmpty() && QDir::isAbsolutePath(path) && !kept.contains(path)) {
            kept.append(path);
        }
    }
    return kept;
}

void DialogFolderPicker::choose(QWidget* parent, Chosen chosen) {
    auto* dialog = new QFileDialog(parent ? parent->window() : nullptr, QStringLiteral("Choose Folders"), QDir::homePath());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setOption(QFileDialog::ReadOnly, true);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Choose"));
    // Qt's dialog selects one folder in directory mode; its lists take several.
    for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>()) {
        if (qobject_cast<QListView*>(view) || qobject_cast<QTreeView*>(view)) {
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        }
    }
    QObject::connect(dialog, &QFileDialog::accepted, dialog, [dialog, chosen] {
        const QStringList paths = FolderPicker::absoluteOnly(dialog->selectedFiles());
        if (!paths.isEmpty() && chosen) {
            chosen(paths);
        }
    });
    dialog->open();
}

} // namespace veltrune

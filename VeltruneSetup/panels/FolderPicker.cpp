#include "VeltruneSetup/panels/FolderPicker.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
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

const QString DialogFolderPicker::message =
    QStringLiteral("Choose folders your phone may open. Veltrune only shows these folders and what's inside them.");

namespace {

// Puts `widget` on a row of its own above everything the dialog's grid holds.
void addAboveGrid(QFileDialog* dialog, QWidget* widget) {
    auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
    if (!grid) {
        if (dialog->layout()) {
            dialog->layout()->addWidget(widget);
        }
        return;
    }
    struct Placed {
        QLayoutItem* item;
        int row, column, rowSpan, columnSpan;
    };
    QList<Placed> placed;
    for (int index = grid->count() - 1; index >= 0; --index) {
        Placed entry{nullptr, 0, 0, 0, 0};
        grid->getItemPosition(index, &entry.row, &entry.column, &entry.rowSpan, &entry.columnSpan);
        entry.item = grid->takeAt(index);
        placed.prepend(entry);
    }
    grid->addWidget(widget, 0, 0, 1, qMax(1, grid->columnCount()));
    for (const Placed& entry : placed) {
        grid->addItem(entry.item, entry.row + 1, entry.column, entry.rowSpan, entry.columnSpan);
    }
}

// The text Qt's dialog writes into its "Directory:" field for the rows selected in its lists.
QString selectionText(const QModelIndexList& rows) {
    QStringList names;
    for (const QModelIndex& row : rows) {
        names.append(row.data().toString());
    }
    if (names.size() > 1) {
        for (QString& name : names) {
            name = QLatin1Char('"') + name + QLatin1Char('"');
        }
    }
    return names.join(QLatin1Char(' '));
}

// Qt's dialog, confirmed with exactly the folders the person named. With rows selected, Qt hands
// back the rows, not the text of the "Directory:" field. So on "Add": when the field holds text
// other than what the selected rows put there, the selection is dropped and the typed folders
// count; otherwise the selected rows do.
class FolderChooserDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* list = findChild<QListView*>(QStringLiteral("listView"));
        QItemSelectionModel* selection = list ? list->selectionModel() : nullptr;
        if (field && selection && !field->text().isEmpty() &&
            field->text() != selectionText(selection->selectedRows())) {
            selection->clearSelection();
        }
        QFileDialog::accept();
    }
};

} // namespace

QFileDialog* DialogFolderPicker::makeDialog(QWidget* parent, Chosen chosen) {
    auto* dialog =
        new FolderChooserDialog(parent ? parent->window() : nullptr, QStringLiteral("Choose Folders"), QDir::homePath());
    dialog->setObjectName(QStringLiteral("folderPickerDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Beside the window, not over it: the app stays usable while the chooser is open.
    dialog->setWindowModality(Qt::NonModal);
    dialog->setModal(false);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setOption(QFileDialog::ReadOnly, true);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Add"));
    // While a path is typed into the "Directory:" field, Qt selects in its lists each existing
    // folder the text names on the way (the parents of the one typed); without the keyboard focus
    // in the field it keeps them selected and writes their names back over the text. The field
    // selects nothing here: what is typed stays as typed.
    if (auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        QObject::disconnect(field, SIGNAL(textChanged(QString)), dialog, SLOT(_q_autoCompleteFileName(QString)));
    }
    // Qt's dialog selects one folder in directory mode; its lists take several.
    for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>()) {
        if (qobject_cast<QListView*>(view) || qobject_cast<QTreeView*>(view)) {
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        }
    }
    auto* note = new QLabel(message, dialog);
    note->setObjectName(QStringLiteral("folderPickerMessage"));
    note->setWordWrap(true);
    addAboveGrid(dialog, note);
    QObject::connect(dialog, &QFileDialog::accepted, dialog, [dialog, chosen] {
        const QStringList paths = FolderPicker::absoluteOnly(dialog->selectedFiles());
        if (!paths.isEmpty() && chosen) {
            chosen(paths);
        }
    });
    return dialog;
}

void DialogFolderPicker::choose(QWidget* parent, Chosen chosen) {
    QFileDialog* dialog = makeDialog(parent, std::move(chosen));
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace veltrune

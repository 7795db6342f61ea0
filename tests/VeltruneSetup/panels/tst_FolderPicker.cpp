// The folder chooser the app opens: beside the window rather than over it, confirmed with "Add",
// saying what the folders are for, handing back the chosen folders and nothing on cancel.
#include "tests/support/screens/ScreenHarness.h"

#include "VeltruneSetup/panels/FolderPicker.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Finds the chooser by scanning every top-level widget for a visible QFileDialog, because choose()
// does not hand the dialog back. It returns the first match, or null when none is open; the tests
// read null as the chooser never having opened.
QFileDialog* openChooser() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(window); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

} // namespace

class FolderPickerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test. A modeless chooser left open would be found by openChooser in the next
    // test, so each visible one is closed. Events are then processed so it stops counting as
    // visible before the loop looks again. The loop ends once none is visible.
    void cleanup() {
        while (QFileDialog* dialog = openChooser()) {
            dialog->close();
            QApplication::processEvents();
        }
    }

    // Shown beside the main window, which stays usable; the call returns with the chooser open.
    void opensModelessAndReturnsAtOnce() {
        ScreenHarness h;
        auto* screen = new QWidget;
        h.show(screen, QSize(640, 480));
        bool called = false;
        // The callback only records that it ran. Since the chooser is shown without blocking,
        // choose returns before any folder can be handed back, so called must still be false.
        DialogFolderPicker().choose(screen, [&called](const QStringList&) { called = true; });
        QFileDialog* dialog = openChooser();
        QVERIFY(dialog);
        QVERIFY(!called);
        // Modality is checked three ways: the dialog's own flag, its window modality, and that Qt
        // reports no active modal widget anywhere.
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->windowModality(), Qt::NonModal);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        // The harness window staying enabled is what lets the main window be used while the
        // chooser is open.
        QVERIFY(h.window()->isEnabled());
    }

    void addButtonAndMessage() {
        ScreenHarness h;
        auto* screen = new QWidget;
        h.show(screen, QSize(640, 480));
        // An empty callback is enough here, since only the dialog's wording and layout are
        // checked.
        DialogFolderPicker().choose(screen, {});
        QFileDialog* dialog = openChooser();
        QVERIFY(dialog);
        // Both the Accept label and the button box's Open button are checked, because the button's
        // own text is what the user reads.
        QCOMPARE(dialog->labelText(QFileDialog::Accept), QStringLiteral("Add"));
        auto* box = dialog->findChild<QDialogButtonBox*>();
        QVERIFY(box);
        QCOMPARE(box->button(QDialogButtonBox::Open)->text(), QStringLiteral("Add"));

        const QString message = QStringLiteral(
            "Choose folders your phone may open. Veltrune only shows these folders and what's inside them.");
        QLabel* shown = nullptr;
        // Only a label that matches the message and is visible counts; hidden labels with the same
        // text are skipped.
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->text() == message && label->isVisible()) {
                shown = label;
            }
        }
        QVERIFY(shown);
        // Above the folders, whole.
        QListView* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        QVERIFY(list);
        // Both top edges are mapped into the dialog's coordinates. This way the label and the
        // list, which may sit under different parents, are measured from the same origin.
        QVERIFY(shown->mapTo(dialog, QPoint(0, 0)).y() < list->mapTo(dialog, QPoint(0, 0)).y());
        // The label must be at least as tall as heightForWidth asks for at its current width, so
        // wrapped text is not cut off.
        QVERIFY(shown->height() >= shown->heightForWidth(shown->width()));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Choose Folders"));

        // A non-empty result from snapshot means the picture was taken.
        QVERIFY(!h.snapshot(dialog, QStringLiteral("folder-picker")).isEmpty());
    }

    void confirmingHandsBackTheFolders() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QStringList got;
        int calls = 0;
        // makeDialog returns the dialog unshown, so the test can set its directory and selection
        // before showing it.
        QFileDialog* dialog = DialogFolderPicker::makeDialog(nullptr, [&](const QStringList& paths) {
            got = paths;
            ++calls;
        });
        dialog->setDirectory(home.path());
        // Selecting the folder itself fills the field and enables Add. The expected result is
        // exactly one entry, the absolute form of that path, delivered in a single call.
        dialog->selectFile(home.path());
        dialog->show();
        QApplication::processEvents();
        QPushButton* add = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
        QVERIFY(add->isEnabled());
        add->click();
        QCOMPARE(calls, 1);
        QCOMPARE(got, QStringList{QDir(home.path()).absolutePath()});
    }

    // A path typed into the "Directory:" field one character at a time while the field does not
    // have the keyboard focus (as typing through the accessibility bus does): "Add" hands back
    // that one folder, never a folder the path passes through on the way.
    void addingATypedPathHandsBackThatFolder_data() {
        // Two rows: keyClick sends each character as key events, while insert puts it straight
        // into the field's text without any key events.
        QTest::addColumn<bool>("asKeys");
        QTest::addRow("keys") << true;
        QTest::addRow("inserted text") << false;
    }
    void addingATypedPathHandsBackThatFolder() {
        QFETCH(bool, asKeys);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // Two folders sit under projects, so the typed text passes through an existing folder,
        // projects, before it reaches walk-folder.
        const QString wanted = QDir(home.path()).filePath(QStringLiteral("projects/walk-folder"));
        QVERIFY(QDir().mkpath(wanted));
        QVERIFY(QDir().mkpath(QDir(home.path()).filePath(QStringLiteral("projects/other"))));
        QStringList got;
        int calls = 0;
        QFileDialog* dialog = DialogFolderPicker::makeDialog(nullptr, [&](const QStringList& paths) {
            got = paths;
            ++calls;
        });
        dialog->setDirectory(home.path());
        dialog->show();
        QApplication::processEvents();
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(field);
        // The keyboard focus elsewhere in the dialog.
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->setFocus();
        QApplication::processEvents();
        QVERIFY(!field->hasFocus());
        // Events are processed after every character, so the dialog reacts to each partial path,
        // such as one ending at projects, just as it would to live typing.
        for (const QChar c : wanted) {
            if (asKeys) {
                QTest::keyClick(field, c.toLatin1());
            } else {
                field->insert(QString(c));
            }
            QApplication::processEvents();
        }
        // Focus is checked again after typing, and the field must hold the whole path before Add
        // is pressed.
        QVERIFY(!field->hasFocus());
        QCOMPARE(field->text(), wanted);
        QPushButton* add = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
        QVERIFY(add->isEnabled());
        add->click();
        QCOMPARE(calls, 1);
        // Exactly the typed folder comes back, from one call, and not projects or any other folder
        // passed on the way.
        QCOMPARE(got, QStringList{wanted});
    }

    // Folders picked in the list, with the field left as the list fills it: those folders.
    void addingSelectedRowsHandsBackThoseFolders() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QDir root(home.path());
        QVERIFY(root.mkpath(QStringLiteral("alpha")));
        QVERIFY(root.mkpath(QStringLiteral("beta")));
        QVERIFY(root.mkpath(QStringLiteral("gamma")));
        QStringList got;
        QFileDialog* dialog = DialogFolderPicker::makeDialog(nullptr, [&](const QStringList& paths) { got = paths; });
        dialog->setDirectory(home.path());
        dialog->show();
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        QVERIFY(list);
        list->setFocus();
        // The directory list fills in the background, so QTRY_COMPARE waits until all three
        // folders appear under the root index before rows are read.
        QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), 3);
        QItemSelectionModel* selection = list->selectionModel();
        for (int row = 0; row < 3; ++row) {
            const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
            // Rows are matched by name, not position, so the model's sort order does not matter.
            // Leaving beta out means the result must be exactly alpha and gamma.
            if (index.data().toString() != QLatin1String("beta")) {
                selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        }
        QApplication::processEvents();
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
        QStringList expected{root.filePath(QStringLiteral("alpha")), root.filePath(QStringLiteral("gamma"))};
        // got is sorted because the order of selected folders is not fixed; expected is already in
        // alphabetical order.
        got.sort();
        QCOMPARE(got, expected);
    }

    // A row picked, then another folder's path typed over the field's text: the typed folder.
    void typingOverASelectionHandsBackTheTypedFolder() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QDir root(home.path());
        QVERIFY(root.mkpath(QStringLiteral("alpha")));
        QVERIFY(root.mkpath(QStringLiteral("beta")));
        QStringList got;
        QFileDialog* dialog = DialogFolderPicker::makeDialog(nullptr, [&](const QStringList& paths) { got = paths; });
        dialog->setDirectory(home.path());
        dialog->show();
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(list && field);
        list->setFocus();
        QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), 2);
        for (int row = 0; row < 2; ++row) {
            const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
            if (index.data().toString() == QLatin1String("alpha")) {
                list->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        }
        QApplication::processEvents();
        field->setText(root.filePath(QStringLiteral("beta")));
        QApplication::processEvents();
        dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
        // Only beta comes back; the earlier row selection must not be added to it.
        QCOMPARE(got, QStringList{root.filePath(QStringLiteral("beta"))});
    }

    void cancellingCallsNothing() {
        int calls = 0;
        // QPointer is cleared if the dialog is deleted after reject, so the pointer never dangles.
        QPointer<QFileDialog> dialog = DialogFolderPicker::makeDialog(nullptr, [&](const QStringList&) { ++calls; });
        dialog->show();
        // reject takes the Cancel path. Events are processed so that any queued callback would
        // have run before calls is checked.
        dialog->reject();
        QApplication::processEvents();
        QCOMPARE(calls, 0);
    }
};

QTEST_MAIN(FolderPickerTest)
#include "tst_FolderPicker.moc"

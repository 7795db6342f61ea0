// The folder chooser the app opens: beside the window rather than over it, confirmed with "Add",
// saying what the folders are for, handing back the chosen folders and nothing on cancel.
#include "tests/support/screens/ScreenHarness.h"

#include "VeltruneSetup/panels/FolderPicker.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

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
        DialogFolderPicker().choose(screen, [&called](const QStringList&) { called = true; });
        QFileDialog* dialog = openChooser();
        QVERIFY(dialog);
        QVERIFY(!called);
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->windowModality(), Qt::NonModal);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(h.window()->isEnabled());
    }

    void addButtonAndMessage() {
        ScreenHarness h;
        auto* screen = new QWidget;
        h.show(screen, QSize(640, 480));
        DialogFolderPicker().choose(screen, {});
        QFileDialog* dialog = openChooser();
        QVERIFY(dialog);
        QCOMPARE(dialog->labelText(QFileDialog::Accept), QStringLiteral("Add"));
        auto* box = dialog->findChild<QDialogButtonBox*>();
        QVERIFY(box);
        QCOMPARE(box->button(QDialogButtonBox::Open)->text(), QStringLiteral("Add"));

        const QString message = QStringLiteral(
            "Choose folders your phone may open. Veltrune only shows these folders and what's inside them.");
        QLabel* shown = nullptr;
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->text() == message && label->isVisible()) {
                shown = label;
            }
        }
        QVERIFY(shown);
        // Above the folders, whole.
        QListView* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        QVERIFY(list);
        QVERIFY(shown->mapTo(dialog, QPoint(0, 0)).y() < list->mapTo(dialog, QPoint(0, 0)).y());
        QVERIFY(shown->height() >= shown->heightForWidth(shown->width()));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Choose Folders"));

        QVERIFY(!h.snapshot(dialog, QStringLiteral("folder-picker")).isEmpty());
    }

    void confirmingHandsBackTheFolders() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QStringList got;
        int calls = 0;
        QFileDialog* dialog = DialogFolderPicker::makeDialog(nullptr, [&](const QStringList& paths) {
            got = paths;
            ++calls;
        });
        dialog->setDirectory(home.path());
        dialog->selectFile(home.path());
        dialog->show();
        QApplication::processEvents();
        QPushButton* add = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
        QVERIFY(add->isEnabled());
        add->click();
        QCOMPARE(calls, 1);
        QCOMPARE(got, QStringList{QDir(home.path()).absolutePath()});
    }

    void cancellingCallsNothing() {
        int calls = 0;
        QPointer<QFileDialog> dialog = DialogFolderPicker::makeDialog(nullptr, [&](const QStringList&) { ++calls; });
        dialog->show();
        dialog->reject();
        QApplication::processEvents();
        QCOMPARE(calls, 0);
    }
};

QTEST_MAIN(FolderPickerTest)
#include "tst_FolderPicker.moc"

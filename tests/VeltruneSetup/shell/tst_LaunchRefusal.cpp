// A launch that cannot tell whether the app already runs says why and what to do, naming the
// private folder, and ends with status 1 once its alert is closed.
#include "tests/support/screens/ScreenHarness.h"

#include "VeltruneSetup/shell/LaunchRefusal.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace veltrune;
using namespace veltrune::test;

namespace {

const QString folder = QStringLiteral("/run/user/1000/veltrune");
const QString problem = QStringLiteral("The private folder is open to other users");

} // namespace

class LaunchRefusalTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theAlertSaysWhyAndWhatToDo_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("named");
        QTest::addRow("known folder") << folder << folder;
        QTest::addRow("unknown folder") << QString() << QStringLiteral("$XDG_RUNTIME_DIR/veltrune");
    }
    void theAlertSaysWhyAndWhatToDo() {
        QFETCH(QString, given);
        QFETCH(QString, named);
        const Alert alert = LaunchRefusal::alert(given, problem);
        QCOMPARE(alert.message, QStringLiteral("Veltrune can't start"));
        QCOMPARE(alert.style, Alert::Style::warning);
        QVERIFY(alert.informativeText.contains(named));
        QVERIFY(alert.informativeText.contains(problem + QLatin1Char('.')));
        QVERIFY(alert.informativeText.contains(QLatin1String("chmod 700")));
        QVERIFY(alert.buttons.isEmpty());
        const QString line = LaunchRefusal::line(given, problem);
        QVERIFY(line.contains(named));
        QVERIFY(line.contains(problem));
        QVERIFY(!line.contains(QLatin1Char('\n')));
    }

    // Shown until closed, then the launch's status: 1.
    void refusingWaitsForTheAlert() {
        ScreenHarness h;
        bool answered = false;
        QTimer::singleShot(0, this, [&h, &answered] {
            QCOMPARE(h.alerts().open().size(), 1);
            QCOMPARE(h.alerts().last(), LaunchRefusal::alert(folder, problem));
            answered = h.alerts().dismiss();
        });
        QCOMPARE(LaunchRefusal::refuse(folder, problem), 1);
        QVERIFY(answered);
    }

    // The message box the app shows, pictured in light and dark.
    void snapshot() {
        ScreenHarness h;
        MessageBoxAlertPresenter boxes;
        boxes.present(nullptr, LaunchRefusal::alert(folder, problem), {});
        QMessageBox* box = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<QMessageBox*>(window); found && found->isVisible()) {
                box = found;
            }
        }
        QVERIFY(box);
        QVERIFY(box->informativeText().contains(folder));
        QCOMPARE(h.snapshot(box, QStringLiteral("launch-refusal")).size(), 2);
        box->close();
    }
};

QTEST_MAIN(LaunchRefusalTest)
#include "tst_LaunchRefusal.moc"

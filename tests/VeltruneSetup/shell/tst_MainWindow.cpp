// The app's window takes the keyboard when the app has launched and again whenever a sheet or an
// alert over it closes, even when another window had it meanwhile.
#include "tests/support/screens/ScreenHarness.h"

#include "VeltruneSetup/dashboard/AppRouter.h"
#include "VeltruneSetup/shell/MainWindow.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Records every window that shows while it lives.
class WindowsShown : public QObject {
public:
    WindowsShown() { qApp->installEventFilter(this); }
    ~WindowsShown() override { qApp->removeEventFilter(this); }
    QStringList names;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (auto* widget = qobject_cast<QWidget*>(watched);
            widget && widget->isWindow() && event->type() == QEvent::Show) {
            names << widget->objectName();
        }
        return false;
    }
};

// Lets the window system's activations and the queued work run.
void settleWindows(ScreenHarness& h) {
    for (int i = 0; i < 4; ++i) {
        h.settle();
    }
}

// Another window (another app's, as far as the test is concerned) takes the keyboard.
void otherTakesFocus(ScreenHarness& h, QWidget& other) {
    other.activateWindow();
    settleWindows(h);
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void activatedWhenLaunched() {
        ScreenHarness h;
        AppRouter router;
        QWidget other;
        other.resize(200, 120);
        other.show();
        otherTakesFocus(h, other);
        QCOMPARE(QApplication::activeWindow(), &other);

        WindowsShown shown;
        MainWindow window(h.store(), router);
        window.show();
        // Something else grabs the keyboard while the launch settles.
        other.activateWindow();
        settleWindows(h);
        // Nothing but the window itself opened on the way (a stray window takes the keyboard away).
        QCOMPARE(shown.names, QStringList{QStringLiteral("mainWindow")});
        QCOMPARE(QApplication::activeWindow(), &window);
    }

    void activatedAgainWhenASheetOrAlertCloses_data() {
        QTest::addColumn<bool>("alert");
        QTest::addRow("sheet") << false;
        QTest::addRow("alert") << true;
    }
    void activatedAgainWhenASheetOrAlertCloses() {
        QFETCH(bool, alert);
        ScreenHarness h;
        AppRouter router;
        MainWindow window(h.store(), router);
        window.show();
        settleWindows(h);
        QCOMPARE(QApplication::activeWindow(), &window);

        QDialog* over = alert ? new QMessageBox(QMessageBox::Warning, QStringLiteral("Veltrune"),
                                                QStringLiteral("Stop sharing this Mac?"), QMessageBox::Cancel, &window)
                              : new QDialog(&window);
        over->setWindowModality(Qt::WindowModal);
        over->open();
        settleWindows(h);

        QWidget other;
        other.resize(200, 120);
        other.show();
        otherTakesFocus(h, other);
        QCOMPARE(QApplication::activeWindow(), &other);

        over->close();
        settleWindows(h);
        QCOMPARE(QApplication::activeWindow(), &window);
        delete over;
    }

    // While something still stands over the window, it is that which keeps the keyboard.
    void notWhileAnotherSheetStays() {
        ScreenHarness h;
        AppRouter router;
        MainWindow window(h.store(), router);
        window.show();
        settleWindows(h);
        auto* sheet = new QDialog(&window);
        sheet->setWindowModality(Qt::WindowModal);
        sheet->open();
        auto* inner = new QDialog(sheet);
        inner->setWindowModality(Qt::WindowModal);
        inner->open();
        settleWindows(h);
        inner->close();
        settleWindows(h);
        QVERIFY(QApplication::activeWindow() != &window);
        sheet->close();
        settleWindows(h);
        QCOMPARE(QApplication::activeWindow(), &window);
        delete sheet;
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_MainWindow.moc"

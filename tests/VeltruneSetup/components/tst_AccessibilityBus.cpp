// What a screen reader gets from the components over AT-SPI: the test shows them in a real
// window on a virtual display and reads the accessibility bus from a separate process (an AT-SPI
// client must not share the event loop of the app it reads).
#include "VeltruneSetup/components/BrandMark.h"
#include "VeltruneSetup/components/GateBox.h"
#include "VeltruneSetup/components/ProviderLogoView.h"
#include "VeltruneSetup/components/SystemUiServices.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTCodeField.h"
#include "VeltruneSetup/components/VTConnectionBanner.h"
#include "VeltruneSetup/components/VTIconTile.h"
#include "VeltruneSetup/components/VTPulseDot.h"
#include "VeltruneSetup/components/VTRoleColors.h"
#include "VeltruneSetup/components/VTRow.h"
#include "VeltruneSetup/components/VTSkeleton.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTSymbolView.h"

#include "tests/VeltruneSetup/components/support/AtspiTree.h"
#include "tests/VeltruneSetup/components/support/TestUiEnv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace veltrune;
using namespace veltrune::test;

namespace {

using Element = AtspiElement;

} // namespace

// Each test builds a titled window of components under a fresh TestUiEnv, shows it and reads its
// elements from the bus through the watcher process, finding the window's subtree by its title.
// Failed assertions print the whole subtree.
class AccessibilityBusTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Skips every test, not just one, when the bus cannot be read: the platform is not xcb, no
    // watcher was given, or the watcher reports no bus.
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            QSKIP("needs the xcb platform on a display with the accessibility bus (run through with-accessible-desktop)");
        }
        if (atspiWatchProgram().isEmpty()) {
            QSKIP("VELTRUNE_ATSPI_WATCH does not name the AT-SPI watcher");
        }
        // Asking for the tree of process 0 only probes the bus. Exit status 1 means there is no
        // bus; any other status, including 2 for no such application, lets the tests run.
        int exitCode = 0;
        runAtspiWatch({QStringLiteral("tree"), QStringLiteral("0")}, &exitCode);
        if (exitCode == 1) {
            QSKIP("no accessibility bus");
        }
    }

    // Components that only decorate or show progress must add no element of their own, while the
    // labels and buttons beside them still appear.
    void decorationIsOutOfTheTree() {
        TestUiEnv env;
        QWidget window;
        window.setWindowTitle(QStringLiteral("Decoration"));
        auto* column = new QVBoxLayout(&window);
        column->addWidget(new BrandMark);
        column->addWidget(new VTRow(QStringLiteral("Projects"), QStringLiteral("~/Projects"), std::nullopt, true,
                                    new VTIconTile(QStringLiteral("folder"), VTRole::neutral), new VTButton(QStringLiteral("Remove"))));
        column->addWidget(new VTSymbolView(QStringLiteral("checkmark"), 16, AppTheme::statusSuccess()));
        column->addWidget(new VTPulseDot(AppTheme::statusSuccess()));
        column->addWidget(new VTSpinner(VTSpinner::Size::small));
        column->addWidget(new ProviderLogoView(ProviderID::codex, 32));
        auto* busy = new VTButton(QStringLiteral("Share this Mac again"), VTButton::Style::borderedProminent);
        busy->setBusy(true);
        column->addWidget(busy);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<Element> elements = atspiBelow(atspiTree(), QStringLiteral("Decoration"));
        QVERIFY2(!elements.isEmpty(), "the window is not on the bus");
        // What carries meaning is there...
        QVERIFY2(atspiFind(elements, QStringLiteral("label"), QStringLiteral("Projects")), qPrintable(atspiDump(elements)));
        QVERIFY2(atspiFind(elements, QStringLiteral("push button"), QStringLiteral("Remove")), qPrintable(atspiDump(elements)));
        const Element* shareAgain = atspiFind(elements, QStringLiteral("push button"), QStringLiteral("Share this Mac again"));
        QVERIFY2(shareAgain, qPrintable(atspiDump(elements)));
        // ...and no nameless, invisible element is left: every element is shown and either speaks
        // or holds something that does.
        for (int i = 0; i < elements.size(); ++i) {
            const Element& e = elements[i];
            // Elements come in depth-first order, so an element has children exactly when the next
            // element is deeper.
            const bool hasChildren = i + 1 < elements.size() && elements[i + 1].depth > e.depth;
            QVERIFY2(e.states.contains(QStringLiteral("visible")), qPrintable(atspiDump(elements)));
            // A nameless element passes only when it has children; a nameless leaf fails.
            QVERIFY2(!e.name.isEmpty() || hasChildren, qPrintable(atspiDump(elements)));
        }
        // The busy button's spinner is not a child of the button.
        const int at = int(shareAgain - elements.constData());
        QVERIFY2(at + 1 >= elements.size() || elements[at + 1].depth <= shareAgain->depth, qPrintable(atspiDump(elements)));
    }

    // A skeleton first reads as loading. After ten seconds on the manual clock (0.3 plus 9.7), it
    // reads as still loading, offers a retry button, and the first label is gone.
    void slowSkeletonOffersTryAgain() {
        TestUiEnv env;
        QWidget window;
        window.setWindowTitle(QStringLiteral("Skeleton"));
        auto* column = new QVBoxLayout(&window);
        int retries = 0;
        column->addWidget(new VTSkeleton(3, [&] { ++retries; }));
        window.resize(500, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The manual clock moves only through advance, so waiting for the window to be exposed
        // does not move the skeleton along.
        env.advance(0.3);
        QList<Element> elements = atspiBelow(atspiTree(), QStringLiteral("Skeleton"));
        QVERIFY2(atspiFind(elements, QStringLiteral("label"), QStringLiteral("Loading")), qPrintable(atspiDump(elements)));
        env.advance(9.7);
        elements = atspiBelow(atspiTree(), QStringLiteral("Skeleton"));
        QVERIFY2(atspiFind(elements, QStringLiteral("label"), QStringLiteral("Still loading\u2026")), qPrintable(atspiDump(elements)));
        QVERIFY2(atspiFind(elements, QStringLiteral("push button"), QStringLiteral("Try again")), qPrintable(atspiDump(elements)));
        QVERIFY2(!atspiFind(elements, QStringLiteral("label"), QStringLiteral("Loading")), qPrintable(atspiDump(elements)));
    }

    void codeFieldSpeaksItsDigits() {
        TestUiEnv env;
        QWidget window;
        window.setWindowTitle(QStringLiteral("Code"));
        auto* column = new QVBoxLayout(&window);
        // The field is looked up as one text element named by its label.
        auto* field = new VTCodeField(6, QStringLiteral("Authenticator code"), [](const QString&) {});
        column->addWidget(field);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QList<Element> elements = atspiBelow(atspiTree(), QStringLiteral("Code"));
        const Element* entry = atspiFind(elements, QStringLiteral("text"), QStringLiteral("Authenticator code"));
        QVERIFY2(entry, qPrintable(atspiDump(elements)));
        // The Text interface reports the word Empty when there are no digits, and the digits
        // separated by spaces once there are some.
        QCOMPARE(entry->text, QStringLiteral("Empty"));
        QVERIFY2(entry->states.contains(QStringLiteral("editable")), qPrintable(atspiDump(elements)));
        // The tree is read again after setCode because the elements are values copied from what
        // the bus reported at that moment.
        field->setCode(QStringLiteral("123"));
        elements = atspiBelow(atspiTree(), QStringLiteral("Code"));
        entry = atspiFind(elements, QStringLiteral("text"), QStringLiteral("Authenticator code"));
        QVERIFY2(entry, qPrintable(atspiDump(elements)));
        QCOMPARE(entry->text, QStringLiteral("1 2 3"));
    }

    // A blocked gate must read as unavailable and give the reason in its name, for the component's
    // button and a plain QPushButton alike. An open gate leaves its control's name and enabled
    // state alone.
    void blockedGateIsUnavailableAndNamesItsControl() {
        TestUiEnv env;
        QWidget window;
        window.setWindowTitle(QStringLiteral("Gates"));
        auto* column = new QVBoxLayout(&window);
        const QString reason = QStringLiteral("Available when this Mac is online.");
        column->addWidget(vtGate(new VTButton(QStringLiteral("Add folder")), VTGate::blocked(reason)));
        column->addWidget(vtGate(new QPushButton(QStringLiteral("Sign in")), VTGate::blocked(reason)));
        auto* open = new VTButton(QStringLiteral("Refresh"));
        column->addWidget(vtGate(open, VTGate::open()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<Element> elements = atspiBelow(atspiTree(), QStringLiteral("Gates"));
        for (const QString& control : {QStringLiteral("Add folder"), QStringLiteral("Sign in")}) {
            // The expected name is the control's label, then a comma and a space, then the reason.
            const Element* gate = atspiFind(elements, QStringLiteral("push button"), control + QStringLiteral(", ") + reason);
            QVERIFY2(gate, qPrintable(atspiDump(elements)));
            // Both the enabled and the sensitive state must be missing; the watcher prints states
            // by their AT-SPI nicknames.
            QVERIFY2(!gate->states.contains(QStringLiteral("enabled")), qPrintable(atspiDump(elements)));
            QVERIFY2(!gate->states.contains(QStringLiteral("sensitive")), qPrintable(atspiDump(elements)));
        }
        const Element* refresh = atspiFind(elements, QStringLiteral("push button"), QStringLiteral("Refresh"));
        QVERIFY2(refresh && refresh->states.contains(QStringLiteral("enabled")), qPrintable(atspiDump(elements)));
    }

    // The online and unknown states must leave no status bar element at all, while offline adds
    // one carrying the offline message. Going back to unknown must remove it again.
    void bannerShowingNothingIsNotInTheTree() {
        TestUiEnv env;
        QWidget window;
        window.setWindowTitle(QStringLiteral("Banner"));
        auto* column = new QVBoxLayout(&window);
        auto* banner = new VTConnectionBanner(ConnectionState::online);
        column->addWidget(banner);
        column->addWidget(new VTButton(QStringLiteral("Refresh")));
        window.resize(500, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QList<Element> elements = atspiBelow(atspiTree(), QStringLiteral("Banner"));
        // Checked by role rather than by name, so a status bar with any text fails the test.
        for (const Element& e : elements) QVERIFY2(e.role != QLatin1String("status bar"), qPrintable(atspiDump(elements)));
        banner->setState(ConnectionState::offline);
        elements = atspiBelow(atspiTree(), QStringLiteral("Banner"));
        QVERIFY2(atspiFind(elements, QStringLiteral("status bar"), QStringLiteral("You're offline \u2014 Veltrune keeps running on this Mac")),
                 qPrintable(atspiDump(elements)));
        banner->setState(ConnectionState::unknown);
        elements = atspiBelow(atspiTree(), QStringLiteral("Banner"));
        for (const Element& e : elements) QVERIFY2(e.role != QLatin1String("status bar"), qPrintable(atspiDump(elements)));
    }

    // Announcements must reach a listening screen reader as a showing state change of an alert
    // named by the sentence. After the manual clock moves five seconds, no trace of them may
    // remain in the tree.
    void announcementsReachTheScreenReader() {
        TestUiEnv env;
        QWidget window;
        window.setWindowTitle(QStringLiteral("Announcements"));
        auto* column = new QVBoxLayout(&window);
        column->addWidget(new VTButton(QStringLiteral("Copy link")));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        // Waits until the window is on the bus before a listener starts.
        QVERIFY(!atspiBelow(atspiTree(), QStringLiteral("Announcements")).isEmpty());
        // A screen reader listens; the app posts while it does.
        QProcess watch;
        // Given no event types, the watcher listens for its default set, which includes
        // object:state-changed:showing. Its standard input is never closed, so it quits by itself
        // after 6 seconds.
        watch.start(atspiWatchProgram(), {QStringLiteral("listen"), QStringLiteral("6")});
        QVERIFY(watch.waitForStarted());
        QElapsedTimer timer;
        timer.start();
        // The app keeps processing events while it waits, because the watcher's calls to it need
        // answers. The listening line is read and dropped here, so the later read holds only
        // events. After 10 seconds the test goes on without that line.
        while (!watch.readAllStandardOutput().contains("listening") && timer.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            watch.waitForReadyRead(10);
        }
        // The app learns that someone listens for these events over the bus.
        atspiSpin(1500);
        postAnnouncement(QStringLiteral("Folder added"), 50);
        atspiSpin(1500);
        postAnnouncement(QStringLiteral("Copied"), 50);
        // The timer was not restarted, so the watcher has until 30 seconds after it started to
        // exit.
        while (watch.state() != QProcess::NotRunning && timer.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            watch.waitForFinished(10);
        }
        const QString events = QString::fromUtf8(watch.readAllStandardOutput());
        for (const QString& sentence : {QStringLiteral("Folder added"), QStringLiteral("Copied")}) {
            // Each line holds the event type, detail1, source role, source name and states. A
            // detail1 of 1 means the alert became shown, and the tab after the sentence makes the
            // name match exactly.
            QVERIFY2(events.contains(QStringLiteral("object:state-changed:showing\t1\talert\t") + sentence + QLatin1Char('\t')),
                     qPrintable(events));
        }
        // Once read, nothing of it stays in the tree.
        QVERIFY(atspiFind(atspiBelow(atspiTree(), QStringLiteral("Announcements")), QStringLiteral("alert"), QStringLiteral("Copied")));
        // The last alert is still in the tree before the clock moves. After five seconds on the
        // manual clock, the tree is read again and no alert or sentence may be left.
        env.advance(5.0);
        QApplication::processEvents();
        // Delivers pending deferred deletions now, so widgets queued for deletion are off the bus
        // when the tree is read.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<Element> after = atspiBelow(atspiTree(), QStringLiteral("Announcements"));
        for (const Element& e : after) {
            // Names are checked too, so an announcement left under any role fails the test.
            QVERIFY2(e.role != QLatin1String("alert") && e.name != QLatin1String("Copied") && e.name != QLatin1String("Folder added"),
                     qPrintable(atspiDump(after)));
        }
    }
};

// Creates the application object, then runs initTestCase followed by each test slot in turn.
QTEST_MAIN(AccessibilityBusTest)
#include "tst_AccessibilityBus.moc"

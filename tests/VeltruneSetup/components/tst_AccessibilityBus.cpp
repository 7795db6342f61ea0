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

struct Element {
    int depth = 0;
    QString role;
    QString name;
    QStringList states;
    QString text; // "-" without a text interface
};

// Keeps the app's event loop turning for `ms` milliseconds, so that it answers the bus.
void spin(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qSleep(5);
    }
}

QString watchProgram() {
    return qEnvironmentVariable("VELTRUNE_ATSPI_WATCH");
}

// Runs the watcher while the app keeps answering the bus; its standard output.
QString runWatch(const QStringList& arguments, int* exitCode = nullptr) {
    QProcess watch;
    watch.start(watchProgram(), arguments);
    watch.waitForStarted();
    QElapsedTimer timer;
    timer.start();
    while (watch.state() != QProcess::NotRunning && timer.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        watch.waitForFinished(10);
    }
    if (exitCode) *exitCode = watch.exitCode();
    return QString::fromUtf8(watch.readAllStandardOutput());
}

// The app's elements as the bus reports them, once the app is on the bus.
QList<Element> tree() {
    QList<Element> elements;
    for (int attempt = 0; attempt < 50; ++attempt) {
        int exitCode = 0;
        const QString out = runWatch({QStringLiteral("tree"), QString::number(QCoreApplication::applicationPid())}, &exitCode);
        if (exitCode == 0) {
            for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                const QStringList f = line.split(QLatin1Char('\t'));
                if (f.size() < 5) continue;
                elements.append(Element{f[0].toInt(), f[1], f[2], f[3].split(QLatin1Char(','), Qt::SkipEmptyParts), f[4]});
            }
            return elements;
        }
        spin(200);
    }
    return elements;
}

QString dump(const QList<Element>& elements) {
    QString out;
    for (const Element& e : elements) {
        out += QString(e.depth * 2, QLatin1Char(' ')) + QStringLiteral("[%1] \"%2\" <%3> text=%4\n")
                                                          .arg(e.role, e.name, e.states.join(QLatin1Char(',')), e.text);
    }
    return out;
}

const Element* find(const QList<Element>& elements, const QString& role, const QString& name) {
    for (const Element& e : elements) {
        if (e.role == role && e.name == name) return &e;
    }
    return nullptr;
}

// The elements below the first one named `name` (its subtree, itself not included).
QList<Element> below(const QList<Element>& elements, const QString& name) {
    QList<Element> out;
    int depth = -1;
    for (const Element& e : elements) {
        if (depth < 0) {
            if (e.name == name) depth = e.depth;
            continue;
        }
        if (e.depth <= depth) break;
        out.append(e);
    }
    return out;
}

} // namespace

class AccessibilityBusTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            QSKIP("needs the xcb platform on a display with the accessibility bus (run through with-accessible-desktop)");
        }
        if (watchProgram().isEmpty()) {
            QSKIP("VELTRUNE_ATSPI_WATCH does not name the AT-SPI watcher");
        }
        int exitCode = 0;
        runWatch({QStringLiteral("tree"), QStringLiteral("0")}, &exitCode);
        if (exitCode == 1) {
            QSKIP("no accessibility bus");
        }
    }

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
        const QList<Element> elements = below(tree(), QStringLiteral("Decoration"));
        QVERIFY2(!elements.isEmpty(), "the window is not on the bus");
        // What carries meaning is there...
        QVERIFY2(find(elements, QStringLiteral("label"), QStringLiteral("Projects")), qPrintable(dump(elements)));
        QVERIFY2(find(elements, QStringLiteral("push button"), QStringLiteral("Remove")), qPrintable(dump(elements)));
        const Element* shareAgain = find(elements, QStringLiteral("push button"), QStringLiteral("Share this Mac again"));
        QVERIFY2(shareAgain, qPrintable(dump(elements)));
        // ...and no nameless, invisible element is left: every element is shown and either speaks
        // or holds something that does.
        for (int i = 0; i < elements.size(); ++i) {
            const Element& e = elements[i];
            const bool hasChildren = i + 1 < elements.size() && elements[i + 1].depth > e.depth;
            QVERIFY2(e.states.contains(QStringLiteral("visible")), qPrintable(dump(elements)));
            QVERIFY2(!e.name.isEmpty() || hasChildren, qPrintable(dump(elements)));
        }
        // The busy button's spinner is not a child of the button.
        const int at = int(shareAgain - elements.constData());
        QVERIFY2(at + 1 >= elements.size() || elements[at + 1].depth <= shareAgain->depth, qPrintable(dump(elements)));
    }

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
        env.advance(0.3);
        QList<Element> elements = below(tree(), QStringLiteral("Skeleton"));
        QVERIFY2(find(elements, QStringLiteral("label"), QStringLiteral("Loading")), qPrintable(dump(elements)));
        env.advance(9.7);
        elements = below(tree(), QStringLiteral("Skeleton"));
        QVERIFY2(find(elements, QStringLiteral("label"), QStringLiteral("Still loading\u2026")), qPrintable(dump(elements)));
        QVERIFY2(find(elements, QStringLiteral("push button"), QStringLiteral("Try again")), qPrintable(dump(elements)));
        QVERIFY2(!find(elements, QStringLiteral("label"), QStringLiteral("Loading")), qPrintable(dump(elements)));
    }

    void codeFieldSpeaksItsDigits() {
        TestUiEnv env;
        QWidget window;
        window.setWindowTitle(QStringLiteral("Code"));
        auto* column = new QVBoxLayout(&window);
        auto* field = new VTCodeField(6, QStringLiteral("Authenticator code"), [](const QString&) {});
        column->addWidget(field);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QList<Element> elements = below(tree(), QStringLiteral("Code"));
        const Element* entry = find(elements, QStringLiteral("text"), QStringLiteral("Authenticator code"));
        QVERIFY2(entry, qPrintable(dump(elements)));
        QCOMPARE(entry->text, QStringLiteral("Empty"));
        QVERIFY2(entry->states.contains(QStringLiteral("editable")), qPrintable(dump(elements)));
        field->setCode(QStringLiteral("123"));
        elements = below(tree(), QStringLiteral("Code"));
        entry = find(elements, QStringLiteral("text"), QStringLiteral("Authenticator code"));
        QVERIFY2(entry, qPrintable(dump(elements)));
        QCOMPARE(entry->text, QStringLiteral("1 2 3"));
    }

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
        const QList<Element> elements = below(tree(), QStringLiteral("Gates"));
        for (const QString& control : {QStringLiteral("Add folder"), QStringLiteral("Sign in")}) {
            const Element* gate = find(elements, QStringLiteral("push button"), control + QStringLiteral(", ") + reason);
            QVERIFY2(gate, qPrintable(dump(elements)));
            QVERIFY2(!gate->states.contains(QStringLiteral("enabled")), qPrintable(dump(elements)));
            QVERIFY2(!gate->states.contains(QStringLiteral("sensitive")), qPrintable(dump(elements)));
        }
        const Element* refresh = find(elements, QStringLiteral("push button"), QStringLiteral("Refresh"));
        QVERIFY2(refresh && refresh->states.contains(QStringLiteral("enabled")), qPrintable(dump(elements)));
    }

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
        QList<Element> elements = below(tree(), QStringLiteral("Banner"));
        for (const Element& e : elements) QVERIFY2(e.role != QLatin1String("status bar"), qPrintable(dump(elements)));
        banner->setState(ConnectionState::offline);
        elements = below(tree(), QStringLiteral("Banner"));
        QVERIFY2(find(elements, QStringLiteral("status bar"), QStringLiteral("You're offline \u2014 Veltrune keeps running on this Mac")),
                 qPrintable(dump(elements)));
        banner->setState(ConnectionState::unknown);
        elements = below(tree(), QStringLiteral("Banner"));
        for (const Element& e : elements) QVERIFY2(e.role != QLatin1String("status bar"), qPrintable(dump(elements)));
    }

    void announcementsReachTheScreenReader() {
        TestUiEnv env;
        QWidget window;
        window.setWindowTitle(QStringLiteral("Announcements"));
        auto* column = new QVBoxLayout(&window);
        column->addWidget(new VTButton(QStringLiteral("Copy link")));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        QVERIFY(!below(tree(), QStringLiteral("Announcements")).isEmpty());
        // A screen reader listens; the app posts while it does.
        QProcess watch;
        watch.start(watchProgram(), {QStringLiteral("listen"), QStringLiteral("6")});
        QVERIFY(watch.waitForStarted());
        QElapsedTimer timer;
        timer.start();
        while (!watch.readAllStandardOutput().contains("listening") && timer.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            watch.waitForReadyRead(10);
        }
        // The app learns that someone listens for these events over the bus.
        spin(1500);
        postAnnouncement(QStringLiteral("Folder added"), 50);
        spin(1500);
        postAnnouncement(QStringLiteral("Copied"), 50);
        while (watch.state() != QProcess::NotRunning && timer.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            watch.waitForFinished(10);
        }
        const QString events = QString::fromUtf8(watch.readAllStandardOutput());
        for (const QString& sentence : {QStringLiteral("Folder added"), QStringLiteral("Copied")}) {
            QVERIFY2(events.contains(QStringLiteral("object:state-changed:showing\t1\talert\t") + sentence + QLatin1Char('\t')),
                     qPrintable(events));
        }
        // Once read, nothing of it stays in the tree.
        QVERIFY(find(below(tree(), QStringLiteral("Announcements")), QStringLiteral("alert"), QStringLiteral("Copied")));
        env.advance(5.0);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<Element> after = below(tree(), QStringLiteral("Announcements"));
        for (const Element& e : after) {
            QVERIFY2(e.role != QLatin1String("alert") && e.name != QLatin1String("Copied") && e.name != QLatin1String("Folder added"),
                     qPrintable(dump(after)));
        }
    }
};

QTEST_MAIN(AccessibilityBusTest)
#include "tst_AccessibilityBus.moc"

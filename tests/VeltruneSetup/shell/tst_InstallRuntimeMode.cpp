// The headless "--install-runtime" mode: when it runs, its exit statuses and its one line.
#include "VeltruneSetup/shell/InstallRuntimeMode.h"

#include "hosted/client/HostedError.h"
#include "tests/support/FakeRuntime.h"

#include <QTest>
#include <QTimer>

using namespace veltrune;
using namespace veltrune::test;

class InstallRuntimeModeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Only an exact, case-sensitive "--install-runtime" counts, and not in the first entry, which
    // is taken as the program name. A "=value" form does not match, and neither does a link
    // argument.
    void requested_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("requested");
        QTest::addRow("alone") << QStringList{"Veltrune", "--install-runtime"} << true;
        QTest::addRow("among others") << QStringList{"Veltrune", "-v", "--install-runtime", "x"} << true;
        QTest::addRow("none") << QStringList{"Veltrune"} << false;
        QTest::addRow("a link") << QStringList{"Veltrune", "veltrune://verify-email?token=a"} << false;
        QTest::addRow("with a value") << QStringList{"Veltrune", "--install-runtime=1"} << false;
        QTest::addRow("other case") << QStringList{"Veltrune", "--Install-Runtime"} << false;
        QTest::addRow("program name only") << QStringList{"--install-runtime"} << false;
    }
    void requested() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, requested);
        QCOMPARE(InstallRuntimeMode::requested(arguments), requested);
    }

    // The first argument to run() says whether this build carries a runtime. When it is false,
    // run() returns 1 and prints one line without installing, even though the runtime is needed.
    void noRuntimeInThisBuild() {
        FakeRuntime runtime;
        runtime.needed = true;
        QStringList lines;
        QCOMPARE(InstallRuntimeMode::run(false, runtime, [&lines](const QString& line) { lines.append(line); }), 1);
        QCOMPARE(lines, QStringList{QStringLiteral("This build of Veltrune carries no runtime to install.")});
        QCOMPARE(runtime.installs(), 0);
    }

    // needed is left at its default here, and run() then returns 0 with no output and no install.
    void alreadyInstalled() {
        FakeRuntime runtime;
        QStringList lines;
        QCOMPARE(InstallRuntimeMode::run(true, runtime, [&lines](const QString& line) { lines.append(line); }), 0);
        QVERIFY(lines.isEmpty());
        QCOMPARE(runtime.installs(), 0);
    }

    void installs() {
        FakeRuntime runtime;
        runtime.needed = true;
        QStringList lines;
        QCOMPARE(InstallRuntimeMode::run(true, runtime, [&lines](const QString& line) { lines.append(line); }), 0);
        QVERIFY(lines.isEmpty());
        QCOMPARE(runtime.installs(), 1);
    }

    void failedInstallPrintsOneLine() {
        FakeRuntime runtime;
        runtime.needed = true;
        // The failure's message holds a newline, yet run() must still print exactly one line.
        runtime.failure = std::make_exception_ptr(HostedError::agent(QStringLiteral("Couldn't set up the service.\nexit 3")));
        QStringList lines;
        QCOMPARE(InstallRuntimeMode::run(true, runtime, [&lines](const QString& line) { lines.append(line); }), 1);
        QCOMPARE(lines.size(), 1);
        // The expected line is built the same way run() should build it: the error's copy for
        // "this Mac", taking its body when there is one and its title otherwise.
        const ErrorCopy copy = HostedError::from(runtime.failure).copy(QStringLiteral("this Mac"));
        QCOMPARE(lines.first(), copy.body.value_or(copy.title));
    }

    // hold is opened by a zero-delay timer, which fires only once the event loop runs. So run()
    // returns 0 after one install only if it lets events through while the install is held.
    void waitsForAnInstallThatTakesTurns() {
        FakeRuntime runtime;
        runtime.needed = true;
        runtime.hold.emplace();
        QTimer::singleShot(0, [&runtime] { runtime.hold->open(); });
        QCOMPARE(InstallRuntimeMode::run(true, runtime, [](const QString&) {}), 0);
        QCOMPARE(runtime.installs(), 1);
    }
};

// No widgets are needed, so a QCoreApplication suffices.
QTEST_GUILESS_MAIN(InstallRuntimeModeTest)
#include "tst_InstallRuntimeMode.moc"

// The program the tests of an area are built into: the test runs under its own name, a restart of
// the program with QTest's arguments only runs the same test, and a name the program does not
// hold is refused with the list of those it does.
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

class TestProgramTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runsUnderTheTestsName() {
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("support_TestProgram"));
        QCOMPARE(QFileInfo(QCoreApplication::arguments().constFirst()).fileName(),
                 QStringLiteral("support_TestProgram"));
    }

    void aRestartRunsTheSameTest() {
        QProcess again;
        again.start(QCoreApplication::applicationFilePath(), {QStringLiteral("runsUnderTheTestsName")});
        QVERIFY(again.waitForFinished(30000));
        const QString output = QString::fromUtf8(again.readAllStandardOutput());
        QCOMPARE(again.exitCode(), 0);
        QVERIFY2(output.contains(QStringLiteral("PASS   : TestProgramTest::runsUnderTheTestsName()")),
                 qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("aRestartRunsTheSameTest")), qPrintable(output));
    }

    void anUnknownTestIsRefused() {
        QProcess other;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("VELTRUNE_TEST_PROGRAM"));
        other.setProcessEnvironment(environment);
        other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("tst_Nowhere"), QStringLiteral("x")});
        QVERIFY(other.waitForFinished(30000));
        QCOMPARE(other.exitCode(), 2);
        const QString usage = QString::fromUtf8(other.readAllStandardError());
        QVERIFY2(usage.contains(QStringLiteral("tst_TestProgram")), qPrintable(usage));
    }
};

QTEST_GUILESS_MAIN(TestProgramTest)
#include "tst_TestProgram.moc"

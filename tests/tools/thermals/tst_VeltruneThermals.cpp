// Black-box test of veltrune-thermals on this machine: whatever sensors it has, the program
// prints one well-formed line, writes nothing to standard error and exits 0.
#include <QtTest>

#include <QProcess>
#include <QRegularExpression>

class tst_VeltruneThermals : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void printsOneLine()
    {
        const QString program = qEnvironmentVariable("VELTRUNE_THERMALS");
        QVERIFY2(QFileInfo(program).isExecutable(), "VELTRUNE_THERMALS must name the built program");

        QProcess process;
        process.start(program, {});
        QVERIFY(process.waitForStarted(5000));
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(process.readAllStandardError(), QByteArray());

        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        static const QRegularExpression form(
            "\\A\\{\"celsius\":(null|[0-9]{1,3}\\.[0-9]),\"pressure\":(null|[0-4])\\}\\n\\z");
        const QRegularExpressionMatch match = form.match(output);
        QVERIFY2(match.hasMatch(), qPrintable(output));
        if (match.captured(1) != "null") {
            const double celsius = match.captured(1).toDouble();
            QVERIFY(celsius > 1.0 && celsius < 150.0);
        }
    }
};

QTEST_GUILESS_MAIN(tst_VeltruneThermals)
#include "tst_VeltruneThermals.moc"

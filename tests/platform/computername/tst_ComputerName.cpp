/*
 * Checks that ComputerName pulls the PRETTY_HOSTNAME value out of machine-info text, undoing
 * shell-style quoting and reading UTF-8. It also checks that the name of the current computer is
 * never empty.
 */
#include "platform/ComputerName.h"

#include <QTest>

using namespace veltrune;

class ComputerNameTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void prettyHostName_data();
    void prettyHostName();
    void currentIsNeverEmpty();
};

void ComputerNameTest::prettyHostName_data() {
    QTest::addColumn<QByteArray>("machineInfo");
    QTest::addColumn<QString>("name");
    // Other keys in the text, such as CHASSIS, are skipped, and only PRETTY_HOSTNAME is read. The
    // single quote inside double quotes stays as it is.
    QTest::addRow("double quotes") << QByteArray("CHASSIS=laptop\nPRETTY_HOSTNAME=\"Ada's laptop\"\n")
                                   << QStringLiteral("Ada's laptop");
    QTest::addRow("escaped quote") << QByteArray("PRETTY_HOSTNAME=\"The \\\"big\\\" one\"\n")
                                   << QStringLiteral("The \"big\" one");
    QTest::addRow("single quotes") << QByteArray("PRETTY_HOSTNAME='Desk'\n") << QStringLiteral("Desk");
    QTest::addRow("bare") << QByteArray("PRETTY_HOSTNAME=Desk\n") << QStringLiteral("Desk");
    // The raw bytes must be read as UTF-8 to give the expected é, not one character per byte.
    QTest::addRow("UTF-8") << QByteArray("PRETTY_HOSTNAME=\"R\xc3\xa9my\"\n") << QStringLiteral("R\u00e9my");
    // A missing key and an empty value both expect an empty name, so neither case can be told
    // apart by the result.
    QTest::addRow("missing") << QByteArray("CHASSIS=desktop\n") << QString();
    QTest::addRow("empty value") << QByteArray("PRETTY_HOSTNAME=\n") << QString();
}

void ComputerNameTest::prettyHostName() {
    QFETCH(QByteArray, machineInfo);
    QFETCH(QString, name);
    QCOMPARE(ComputerName::prettyHostName(machineInfo), name);
}

void ComputerNameTest::currentIsNeverEmpty() {
    QVERIFY(!ComputerName::current().isEmpty());
}

QTEST_GUILESS_MAIN(ComputerNameTest)
#include "tst_ComputerName.moc"

/*
 * Checks ServiceManager, which builds systemctl argument lists for the user's service manager,
 * locates unit files in a given folder and reads the output of a show query. One test compares
 * each argument list, one probes for unit files in a temporary folder, and a table-driven test
 * feeds parseShow raw output. For each output the table checks the two optional states and the
 * loaded and running answers drawn from them.
 */
#include "platform/ServiceManager.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace veltrune;

class ServiceManagerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void commandsAddressTheUserManager() {
        // The folder is only joined into paths here, so it need not exist.
        const ServiceManager manager(QStringLiteral("/usr/bin/systemctl"), "/home/u/.config/systemd/user");
        const QString label = QStringLiteral("com.veltrune.sentinel");
        QCOMPARE(ServiceManager::defaultProgram(), QStringLiteral("/usr/bin/systemctl"));
        QCOMPARE(manager.program(), QStringLiteral("/usr/bin/systemctl"));
        // The unit name is the label with .service appended, and unitFile places that name in the
        // given folder.
        QCOMPARE(ServiceManager::unitName(label), QStringLiteral("com.veltrune.sentinel.service"));
        QCOMPARE(manager.unitFile(label), std::filesystem::path("/home/u/.config/systemd/user/com.veltrune.sentinel.service"));
        // Every command starts with --user, and show asks only for the two properties parseShow
        // reads.
        QCOMPARE(manager.printArguments(label),
                 QStringList({"--user", "show", "-p", "ActiveState,LoadState", "com.veltrune.sentinel.service"}));
        QCOMPARE(manager.enableArguments(label), QStringList({"--user", "enable", "com.veltrune.sentinel.service"}));
        QCOMPARE(manager.reloadArguments(), QStringList({"--user", "daemon-reload"}));
        QCOMPARE(manager.startArguments(label), QStringList({"--user", "start", "com.veltrune.sentinel.service"}));
        // Kickstart is a restart of the unit.
        QCOMPARE(manager.kickstartArguments(label), QStringList({"--user", "restart", "com.veltrune.sentinel.service"}));
    }

    void unitFiles() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const ServiceManager manager(ServiceManager::defaultProgram(), folder.path().toStdString());
        // Only the file's presence matters; an empty file is enough.
        QVERIFY(!manager.hasUnitFile(QStringLiteral("a")));
        QFile unit(folder.filePath(QStringLiteral("a.service")));
        QVERIFY(unit.open(QIODevice::WriteOnly));
        unit.close();
        QVERIFY(manager.hasUnitFile(QStringLiteral("a")));
        // A masked unit is a link to /dev/null, and a dangling link is still a unit file.
        QVERIFY(QFile::link(QStringLiteral("/nonexistent"), folder.filePath(QStringLiteral("b.service"))));
        QVERIFY(manager.hasUnitFile(QStringLiteral("b")));
    }

    void parseShow_data() {
        QTest::addColumn<QByteArray>("output");
        // A missing optional means the property never appeared, which differs from an empty value.
        QTest::addColumn<std::optional<QString>>("active");
        QTest::addColumn<std::optional<QString>>("load");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("running");
        const auto text = [](const char* value) { return std::optional<QString>(QString::fromUtf8(value)); };
        const std::optional<QString> none;
        QTest::addRow("running") << QByteArray("ActiveState=active\nLoadState=loaded\n") << text("active") << text("loaded")
                                 << true << true;
        QTest::addRow("systemd's own order") << QByteArray("LoadState=loaded\nActiveState=inactive\n") << text("inactive")
                                             << text("loaded") << true << false;
        QTest::addRow("no such unit") << QByteArray("ActiveState=inactive\nLoadState=not-found\n") << text("inactive")
                                      << text("not-found") << false << false;
        QTest::addRow("masked") << QByteArray("LoadState=masked\nActiveState=inactive") << text("inactive") << text("masked")
                                << false << false;
        // Whitespace around each line, tabs included, is trimmed, and blank lines are skipped.
        QTest::addRow("blank lines and tabs") << QByteArray("\n\n\tActiveState=active\t\n \n LoadState=loaded \n")
                                              << text("active") << text("loaded") << true << true;
        // The first value of a repeated key is kept, so loaded is false from LoadState=error while
        // running is true from ActiveState=active.
        QTest::addRow("first of each counts") << QByteArray("ActiveState=active\nActiveState=failed\nLoadState=error\nLoadState=loaded")
                                              << text("active") << text("error") << false << true;
        // An empty value gives an empty string, not a missing one, and counts as neither loaded
        // nor running.
        QTest::addRow("empty value") << QByteArray("ActiveState=\n") << text("") << none << false << false;
        // Only the first equals sign separates key from value.
        QTest::addRow("value with equals") << QByteArray("ActiveState=a=b\n") << text("a=b") << none << false << false;
        QTest::addRow("lines without equals") << QByteArray("ActiveState\nactive\n") << none << none << false << false;
        QTest::addRow("other properties") << QByteArray("SubState=running\nId=x.service\n") << none << none << false << false;
        QTest::addRow("empty") << QByteArray() << none << none << false << false;
        // One invalid UTF-8 byte at the end rejects the whole output: both states come back
        // missing even though valid lines precede it.
        QTest::addRow("not UTF-8") << QByteArray("ActiveState=active\nLoadState=loaded\n\xc3") << none << none << false << false;
    }
    void parseShow() {
        QFETCH(QByteArray, output);
        QFETCH(std::optional<QString>, active);
        QFETCH(std::optional<QString>, load);
        QFETCH(bool, loaded);
        QFETCH(bool, running);
        const auto state = ServiceManager::parseShow(output);
        QCOMPARE(state.activeState, active);
        QCOMPARE(state.loadState, load);
        QCOMPARE(state.loaded(), loaded);
        QCOMPARE(state.running(), running);
    }
};

QTEST_GUILESS_MAIN(ServiceManagerTest)
#include "tst_ServiceManager.moc"
